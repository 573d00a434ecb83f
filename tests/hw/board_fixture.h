// A powered emulated board with converter 0 started, on a virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/kdrv.h"
#include "zelt/port.h"
#include "link/board.h"
#include "process_reset.h"

namespace board_test {

struct board_fixture : ::testing::Test {
  plat::clock_source clk{1000};

  void SetUp() override {
    process_reset();
    plat::clock_inject(&clk);
    zelt::port_set_path(plat::PORT_PATH_DIRECT);
    zelt::emu_board_power_on();
    zelt::kdrv_set_version_word(plat::KDRV_VERSION_WORD);
    hw::hib_driver_close();
    hw::hib_nt = 0;
    hw::hib_base = 0x100;
    hw::hib_timeout_s = 1;
    unsetenv("CC81000");
  }
  void TearDown() override {
    hw::hib_driver_close();
    hw::hib_nt = 0;
    plat::clock_inject(nullptr);
  }
  // Starts converter dev with the built-in monitor and selects the family.
  void start(int dev) {
    ASSERT_EQ(hw::hib_init_converter(dev), 0);
    ASSERT_EQ(hw::hib_set_family(dev, 1), 0);
    zelt::emu_trace_clear();
  }
  // Commands of the frames seen since the last clear.
  static std::vector<int> commands() {
    std::vector<int> c;
    for (int i = 0; i < zelt::emu_trace_count(); i++) c.push_back(zelt::emu_trace_at(i)->cmd);
    return c;
  }
};

}  // namespace board_test
