// The first selection of a device number on the hardware connects it and
// asks whether the chip is in debug mode.
#include <gtest/gtest.h>

#include <cstring>

#include "base/session.h"
#include "hw/board_ready.h"
#include "zelt/emu_chip.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace hw {
namespace {

class DevSelectLink : public ::testing::Test {
 protected:
  plat::clock_source clk_{0};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk_);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    ses_last_error[0] = 0;
  }
  void TearDown() override {
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    plat::clock_inject(nullptr);
    ses_ring_destroy(ses_shared_ring);
    ses_shared_ring = nullptr;
  }
};

TEST_F(DevSelectLink, AChipInDebugModeIsReadAndNotRunning) {
  dev_select(2);
  EXPECT_EQ(cur_device, 2);
  EXPECT_EQ(cur_state->running, 0);
  EXPECT_STREQ(ses_last_error, "");
  EXPECT_GT(zelt::emu_trace_count(), 0);  // connected and read
  // Selecting a defined device does not touch the target.
  zelt::emu_trace_clear();
  dev_select(0);
  dev_select(2);
  EXPECT_EQ(zelt::emu_trace_count(), 0);
  EXPECT_EQ(cur_device, 2);
}

TEST_F(DevSelectLink, ARunningChipMarksTheDeviceRunning) {
  zelt::emu_chip_reset(zelt::emu_board_chip(4), 0);
  dev_select(4);
  EXPECT_EQ(cur_device, 4);
  EXPECT_EQ(cur_state->running, 1);
  EXPECT_STREQ(ses_last_error, "");
}

TEST_F(DevSelectLink, ASilentConverterIsReportedAndTheDeviceStillBecomesCurrent) {
  zelt::emu_board_set_mute(3, 1);
  dev_select(3);
  EXPECT_STREQ(ses_last_error, "Unable to communicate with device Dv3");
  EXPECT_EQ(cur_device, 3);
  ASSERT_NE(device_inst_table[3], nullptr);
  EXPECT_EQ(cur_inst, device_inst_table[3]);
  EXPECT_EQ(cur_state->running, 0);
}

}  // namespace
}  // namespace hw
