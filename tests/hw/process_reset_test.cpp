// The one reset of process state: nothing a session leaves behind reaches
// the next, in the core or in the emulated hardware.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/paths.h"
#include "base/session.h"
#include "cmd/editor.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "model/device.h"
#include "process_reset.h"
#include "zelt/emu_board.h"
#include "core/dev_life.h"
#include "cmd/macro.h"

using namespace hw;

namespace {

struct ProcessReset : ::testing::Test {
  plat::clock_source clk{0};
  std::string dir;
  char old_dir[512] = {};

  void SetUp() override {
    process_reset();
    char tmpl[] = "/tmp/process_reset_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    process_reset();
    EXPECT_EQ(chdir(old_dir), 0);
    std::string rm = "rm -rf '" + dir + "'";
    (void)!system(rm.c_str());
  }
  void start_session() {
    board_test::emu_ready(&clk);
    dev_init_types();
    ses_shared_ring = ses_ring_create();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
  }
};

TEST_F(ProcessReset, NothingOfTheSessionBeforeRemains) {
  start_session();
  FILE* f = fopen("rest.cmd", "w");
  ASSERT_NE(f, nullptr);
  fputs("radix\nradix\n", f);
  fclose(f);
  ASSERT_EQ(mkdir("src", 0700), 0);
  for (const char* l : {"device dv2 cc0 tms0 pos0 81044", "log c cmds -o", "path + src", "rest"})
    EXPECT_TRUE(ses_run_command(l, cmd_execute)) << l;
  ASSERT_TRUE(dev_defined(2));
  ASSERT_EQ(macro_running, 1);
  ASSERT_NE(ses_cmd_log, nullptr);
  ASSERT_NE(path_alt_list, nullptr);
  zelt::emu_chip* chip2 = zelt::emu_board_chip(2);
  zelt::emu_chip_mem_write(chip2, zelt::EMU_SP_P, 0x10, 0x123456);
  chip2->debug_mode = 0;  // its program runs

  process_reset();
  for (int n = 0; n < DEV_LIMIT; n++) EXPECT_FALSE(dev_defined(n)) << n;
  EXPECT_EQ(cur_inst, nullptr);
  EXPECT_EQ(cur_state, nullptr);
  EXPECT_EQ(macro_running, 0);
  EXPECT_EQ(ses_cmd_log, nullptr);
  EXPECT_EQ(ses_shared_ring, nullptr);
  EXPECT_EQ(path_alt_list, nullptr);
  EXPECT_STREQ(cmd_history_entry(0), "");
  // The chip is a fresh one: halted, memory cleared, and of the model every
  // chip starts as (an 81044 would come out of its reset with another omr).
  EXPECT_EQ(chip2->debug_mode, 1);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip2, zelt::EMU_SP_P, 0x10), 0u);
  zelt::emu_chip* chip3 = zelt::emu_board_chip(3);
  EXPECT_EQ(board_test::chip_reg(chip2, zelt::EMU_REG_OMR), board_test::chip_reg(chip3, zelt::EMU_REG_OMR));
}

}  // namespace
