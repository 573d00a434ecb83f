// What the emulated converter's monitor keeps in its X memory for the
// converter commands: the revision a monitor in ROM announces, and the debug
// flag that holds the chip in debug mode or lets it run.
#include <gtest/gtest.h>

#include <string>

#include "hw/board_fixture.h"
#include "zelt/emu_chip.h"

using namespace hw;
using board_test::board_fixture;

namespace {

struct CcMonitor : board_fixture {};

TEST_F(CcMonitor, RevisionOfTheMonitor) {
  char text[80];
  start(0);  // the downloaded built-in monitor
  ASSERT_EQ(hib_monitor_revision(0, text, sizeof text), 0);
  EXPECT_STREQ(text, "Command Converter monitor revision {1.30}");
  zelt::emu_board_set_rom_monitor(1, 1);
  ASSERT_EQ(hib_init_converter(1), 0);
  uint32_t w = 0;
  ASSERT_EQ(hib_read_cc_mem(1, HIB_CC_X, 8, 1, &w), 0);
  EXPECT_EQ(w, 0x0d2u);
  ASSERT_EQ(hib_monitor_revision(1, text, sizeof text), 0);
  EXPECT_STREQ(text, "Command Converter monitor revision {2.10}");
}

TEST_F(CcMonitor, DebugFlagSetsTheChipsMode) {
  start(0);
  zelt::emu_chip* chip = zelt::emu_board_chip(0);
  ASSERT_EQ(chip->debug_mode, 1);
  const uint32_t user = 0, debug = 1;
  ASSERT_EQ(hib_write_cc_mem(0, HIB_CC_X, 1, 1, &user), 0);
  EXPECT_EQ(chip->debug_mode, 0);
  int flag = -1;
  ASSERT_EQ(hib_in_debug_mode(0, &flag), 1);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(hib_write_cc_mem(0, HIB_CC_X, 1, 1, &debug), 0);
  EXPECT_EQ(chip->debug_mode, 1);
  // Held as the host asked: nothing stopped by itself, so no request.
  EXPECT_EQ(hib_poll_service(0), 0);
  ASSERT_EQ(hib_in_debug_mode(0, &flag), 1);
  EXPECT_EQ(flag, 1);
}

}  // namespace
