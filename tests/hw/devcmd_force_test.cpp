// Device and force commands on the emulated board where the session text
// alone does not show the behaviour: progress texts on the help line, link
// failures, the trace-mode break and the converter reset of "force s".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "base/dbg_state.h"
#include "cmd/entry.h"
#include "base/session.h"
#include "hw/board_ready.h"
#include "zelt/emu_board.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

using namespace hw;

namespace {

struct DevCmdTest : ::testing::Test {
  plat::clock_source clk{0};

  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    con_plain = 0;  // the help line is drawn into the screen buffers
    ses_interrupt_request = 0;
    ses_last_printing_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_bring_up(0);
    dev_select(0);
    ASSERT_EQ(cur_state->running, 0);
  }
  void TearDown() override { process_reset(); }

  // Runs one line as the command loop does and returns the error it
  // reported, "" when none. (Defining a device empties the shared session
  // ring, so the ring cannot be read back across a command that defines one.)
  std::string run(const char* text) {
    ses_last_error[0] = 0;
    EXPECT_TRUE(ses_run_command(text, cmd_execute)) << text;
    return ses_last_error;
  }
  static std::string help_row() { return con_screen_row(con_help_row()); }
};

TEST_F(DevCmdTest, ProgressTextsAndLinkFailures) {
  struct {
    const char* line;
    int mute;
    const char* help;
    const char* error;  // null: none reported
  } cases[] = {
      {"force r", 0, "Reseting Target#0...", nullptr},
      {"force j", 0, "Reseting JTAG state machine #0...", nullptr},
      {"force s", 0, "Reseting Target#0...", nullptr},
      {"force r", 1, "Reseting Target#0...", "Unable to reset device"},
      {"force ru", 1, "Reseting Target#0...", "Unable to reset device"},
      {"force s", 1, "Reseting Command Converter#0...", "Unable to reset command converter"},
      {"force j", 1, "Reseting JTAG state machine #0...", "Unable to reset JTAG state machine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.mute ? " (mute)" : ""));
    zelt::emu_board_set_mute(0, c.mute);
    ses_set_help_line("");
    auto out = run(c.line);
    EXPECT_EQ(help_row(), c.help);
    EXPECT_EQ(out, c.error ? c.error : "");
  }
  zelt::emu_board_set_mute(0, 0);
}

TEST_F(DevCmdTest, ResetsBringTheChipThroughResetIntoDebugMode) {
  zelt::emu_chip* chip = zelt::emu_board_chip(0);
  EXPECT_EQ(run("force ru"), "");
  EXPECT_EQ(chip->debug_mode, 0);
  EXPECT_EQ(cur_state->running, 1);
  EXPECT_EQ(cur_state->run_mode, RUN_GO);
  EXPECT_EQ(cur_state->run_count, 1);
  // the debug clock goes off with a reset
  cur_inst->debug_clock_enabled = 1;
  EXPECT_EQ(run("force r"), "");
  EXPECT_EQ(chip->debug_mode, 1);
  EXPECT_EQ(cur_state->running, 0);
  EXPECT_EQ(cur_inst->debug_clock_enabled, 0);
  EXPECT_EQ(run("force b"), "Device is already in debug mode");
}

TEST_F(DevCmdTest, ResetLeavesASwitchedOffDeviceUnrefreshed) {
  run("force ru");
  run("device dv0 off");
  EXPECT_EQ(run("force r"), "");
  EXPECT_EQ(zelt::emu_board_chip(0)->debug_mode, 1);
  EXPECT_EQ(cur_state->running, 1);  // its registers were not read back
  run("device dv0 on");
  EXPECT_EQ(run("force r"), "");
  EXPECT_EQ(cur_state->running, 0);
}

TEST_F(DevCmdTest, BreakDuringTraceOnlyRaisesTheInterrupt) {
  zelt::emu_chip* chip = zelt::emu_board_chip(0);
  run("force ru");
  cur_state->run_mode = RUN_TRACE;
  EXPECT_EQ(run("force b"), "");
  EXPECT_EQ(ses_interrupt_request.load(), 1);
  EXPECT_EQ(chip->debug_mode, 0);
  EXPECT_EQ(cur_state->running, 1);
  ses_interrupt_request = 0;
  cur_state->run_mode = RUN_GO;
  EXPECT_EQ(run("force b"), "");
  EXPECT_EQ(chip->debug_mode, 1);
  EXPECT_EQ(cur_state->running, 0);
}

TEST_F(DevCmdTest, BreakOnAMuteConverterFails) {
  run("force ru");
  zelt::emu_board_set_mute(0, 1);
  EXPECT_EQ(run("force b"), "Unable to stop device");
  EXPECT_EQ(cur_state->running, 1);
  zelt::emu_board_set_mute(0, 0);
}

TEST_F(DevCmdTest, SystemResetStartsEachConverterOncePerCommand) {
  auto inits = [] {
    int n = 0;
    for (int i = 0; i < zelt::emu_trace_count(); i++)
      n += zelt::emu_trace_at(i)->cmd == zelt::EMU_EV_BOOTSTRAP;
    return n;
  };
  // converters that must download their monitor show each start-up
  zelt::emu_board_set_rom_monitor(0, 0);
  zelt::emu_trace_clear();
  EXPECT_EQ(run("force dv0,0 s"), "");
  EXPECT_EQ(inits(), 1);
  zelt::emu_trace_clear();
  run("force s");
  run("force s");
  EXPECT_EQ(inits(), 2);
}

TEST_F(DevCmdTest, BringingUpDevicesKeepsTheCurrentOne) {
  zelt::emu_board_set_mute(1, 1);
  EXPECT_EQ(run("device dv1 on"), "Unable to communicate with device Dv1");
  EXPECT_TRUE(dev_defined(1));
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(cur_inst, device_inst_table[0]);
  zelt::emu_board_set_mute(1, 0);

  zelt::emu_board_chip(2)->debug_mode = 0;  // the chip runs its program
  ses_set_help_line("");
  EXPECT_EQ(run("device dv2 cc0 tms0 pos0 81044"), "");
  EXPECT_EQ(help_row(), "Configuring Command Converter#2...");
  ASSERT_TRUE(dev_defined(2));
  EXPECT_STREQ(device_type_table[device_inst_table[2]->type_index]->name, "81044");
  EXPECT_EQ(dbg_state_table[2]->running, 1);
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(cur_inst, device_inst_table[0]);
}

// The hardware configuration's device commands with no device current (a
// definition again and its fallback both refused for want of memory, and
// memory still short): each is refused at dispatch, once, on the error
// stream, and touches no device; the device command defines it again once
// memory is there.
TEST_F(DevCmdTest, WithNoDeviceCommandsThatNeedOneAreRefused) {
  dsp_alloc_fail_hook = [](size_t) { return 1; };
  testing::internal::CaptureStderr();
  ses_run_command("device dv0 81044", cmd_execute);
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(dev_defined(0));
  ASSERT_EQ(cur_inst, nullptr);
  const char* lines[] = {"asm p:$40 nop", "break p:$40", "cchange x:$10 1", "cdisplay x:$10",
                         "cforce r", "cgo", "cload m nofile", "csave x:$0..$3 f -o", "cstep",
                         "ctrace", "change pc $40", "display pc", "evaluate pc", "force b", "go",
                         "load m nofile", "save s st -o", "step", "watch pc", "where", "view a"};
  for (const char* line : lines) {
    testing::internal::CaptureStderr();
    ses_run_command(line, cmd_execute);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string said = "Insufficient memory: line not run\n";
    // (once; the selection's definitions again, refused, say theirs)
    size_t at = err.find(said);
    EXPECT_TRUE(at != std::string::npos && err.find(said, at + 1) == std::string::npos) << line << ": " << err;
    EXPECT_EQ(cur_inst, nullptr) << line;
  }
  dsp_alloc_fail_hook = nullptr;
  run("device dv0 81044");
  ASSERT_TRUE(dev_defined(0));
  EXPECT_EQ(cur_inst, device_inst_table[0]);
}

}  // namespace
