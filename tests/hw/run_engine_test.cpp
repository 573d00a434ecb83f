// The breakpoint engine's plantings on a defined 81022 over the emulated
// board, DSP conditions, and the wait command on the injected clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/brk.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "core/run.h"
#include "base/session.h"
#include "hw/board_ready.h"
#include "model/access.h"
#include "model/device.h"
#include "link/tgt_control.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace hw {
namespace {

constexpr uint32_t PROGRAM_WORD = 0x123456;
constexpr uint32_t AT = 5;

class RunEngine : public ::testing::Test {
 protected:
  plat::clock_source clk{0};
  break_rec rec{};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    poke(AT, PROGRAM_WORD);
    rec.type = BRK_TYPE_SW;
    rec.debug_word = RUN_DEBUG_WORD;
    rec.start = rec.end = AT;
    rec.count = 1;
    rec.enabled = 1;
  }
  void TearDown() override {
    board_test::devices_release();
  }
  void poke(uint32_t a, uint32_t w) { ASSERT_EQ(tgt_write_word(0, SP_P, a, &w), 1); }
  uint32_t peek(uint32_t a) {
    uint32_t w = 0;
    EXPECT_EQ(tgt_read_word(0, SP_P, a, &w), 1);
    return w;
  }
  void run(const char* text) { ses_run_command(text, cmd_execute); }
};

// A breakpoint and the temporary stop on one address, planted and removed
// in either order: each keeps the program word, and it comes back once both
// are gone.
TEST_F(RunEngine, StopsSharingAnAddressKeepTheProgramWord) {
  for (bool temp_first : {false, true}) {
    SCOPED_TRACE(temp_first ? "temporary stop first" : "breakpoint first");
    rec.saved_word = 0;
    if (temp_first) {
      ASSERT_EQ(brk_install_temporary(0, AT), 0);
    }
    ASSERT_EQ(brk_plant_software(0, &rec), 1);
    if (!temp_first) {
      ASSERT_EQ(brk_install_temporary(0, AT), 0);
    }
    EXPECT_EQ(rec.saved_word, PROGRAM_WORD);
    EXPECT_EQ(brk_temp_stop(0)->saved_word, PROGRAM_WORD);
    EXPECT_EQ(peek(AT), RUN_DEBUG_WORD);
    ASSERT_EQ(brk_remove_temporary(0), 0);
    EXPECT_EQ(peek(AT), RUN_DEBUG_WORD);  // the breakpoint is still planted
    uint32_t original = 0;
    ASSERT_EQ(brk_original_word(0, AT, &original), 1);
    EXPECT_EQ(original, PROGRAM_WORD);
    ASSERT_EQ(brk_remove_all(0), 0);
    EXPECT_EQ(peek(AT), PROGRAM_WORD);
    EXPECT_EQ(brk_planted_count(0), 0);
  }
}

TEST_F(RunEngine, RemovalKeepsWhatTheProgramWroteOverADebugWord) {
  ASSERT_EQ(brk_plant_software(0, &rec), 1);
  poke(AT, 0x0c0000);
  ASSERT_EQ(brk_remove_all(0), 0);
  EXPECT_EQ(peek(AT), 0x0c0000u);
}

// A redefined device starts with nothing planted: the old plantings are not
// written into its memory.
TEST_F(RunEngine, RedefinitionForgetsThePlantings) {
  ASSERT_EQ(brk_plant_software(0, &rec), 1);
  dev_reset_state();
  EXPECT_EQ(brk_planted_count(0), 0);
  poke(AT, 0x000111);
  ASSERT_EQ(brk_remove_all(0), 0);
  EXPECT_EQ(peek(AT), 0x000111u);
}

TEST_F(RunEngine, DspConditionsOnRegisters) {
  run("change x0 5");
  struct {
    const char* text;
    int expect;
  } cases[] = {
      {"", 1},          // no condition
      {"x0==5", 1},
      {"x0==4", 0},
      {"x0>3&&x0<6", 1},
      {"x0 ==", 1},     // a text that does not parse counts as true
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    snprintf(rec.condition, sizeof rec.condition, "%s", c.text);
    EXPECT_EQ(brk_eval_condition(&rec), c.expect);
  }
}

// A go that reaches a debug word while its own frame is still being
// acknowledged is seen stopped at a later poll, not lost.
TEST_F(RunEngine, StopWithinTheGoFrameIsSeen) {
  poke(2, RUN_DEBUG_WORD);
  run("change pc 0");
  ASSERT_EQ(tgt_go(0), 1);
  int polled = 0;
  for (int i = 0; i < 100 && polled == 0; i++) polled = tgt_poll_stopped(0);
  EXPECT_EQ(polled, 1);
}

// wait b serves a stop at once: a pass waits (a pass of the clock) only after
// one that found the device still running, so a note breakpoint's hits cost
// no wait each. 200 hits at one wait each would take a second of the clock.
TEST_F(RunEngine, WaitBServesEachStopWithoutWaiting) {
  for (const char* line : {"display off", "asm p:$40 do #$c8,$44", "asm p:$42 nop", "asm p:$43 move (r0)+",
                           "asm p:$44 debug", "change pc $40 r0 0", "break al p:$42 n", "go"})
    run(line);
  uint64_t start = clk.now_ms;
  run("wait b");
  uint32_t r0 = 0;
  ASSERT_TRUE(run_reg_read(0, "r0", &r0));
  EXPECT_EQ(r0, 200u);  // every hit served and passed
  EXPECT_EQ(cur_state->running, 0);
  EXPECT_LT(clk.now_ms - start, 100u);
}

// wait n returns once the clock's whole seconds pass the start plus n + 1.
TEST_F(RunEngine, WaitWithACountReturnsOnTheInjectedClock) {
  struct {
    uint64_t start_ms;
    const char* line;
    uint64_t end_ms;
  } cases[] = {{0, "wait 1", 3000}, {2500, "wait 1", 5000}, {0, "wait 3", 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    clk.now_ms = c.start_ms;
    run(c.line);
    EXPECT_GE(clk.now_ms, c.end_ms);
    EXPECT_LT(clk.now_ms, c.end_ms + 10);
  }
  // An interrupt ends the wait at once.
  clk.now_ms = 0;
  ses_interrupt_request = 1;
  run("wait 100");
  EXPECT_LT(clk.now_ms, 10u);
  cur_inst->abort = 0;
}

}  // namespace
}  // namespace hw
