// The engine's fast paths change nothing behind the emulated hardware
// either: programs run on a chip in polls of a hundred clocks or so, traced
// and free, with the fast paths off (the clock-by-clock engine) and on,
// leave the same device state after every poll and the same stops as the
// host sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "hw/chip_view.h"
#include "sim/chip/sim_chip.h"
#include "sim/engine/engine.h"
#include "tools/sim_digest.h"
#include "zelt/debug_port.h"
#include "zelt/emu_cc_face.h"

namespace {

using namespace zelt;

constexpr uint32_t DEBUG = 0x000200, JMP_ABS = 0x0af080;
constexpr int R0 = 30, M0 = 12, X0 = 43;

std::vector<std::string>* seen = nullptr;
void observe(int stopped) { seen->push_back((stopped ? "stopped\n" : "") + sim::sim_digest_lines()); }

using program_words = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;  // address, words

// A chip of the engine with the program, data in X:$0-$3F, x0, and r0
// stepping through a modulo buffer of 32 words.
void load(emu_chip& chip, const program_words& program) {
  sim::sim_chip_install();
  EXPECT_EQ(emu_chip_init(&chip), 1);
  emu_chip_attach(&chip, "81022", nullptr, 0);
  for (auto& [at, words] : program) {
    uint32_t a = at;
    for (uint32_t w : words) emu_chip_mem_write(&chip, EMU_SP_P, a++, w);
  }
  for (uint32_t a = 0; a < 0x40; a++) emu_chip_mem_write(&chip, EMU_SP_X, a, a * 0x10101);
  board_test::set_chip_reg(&chip, X0, 0x123456);
  board_test::set_chip_reg(&chip, M0, 0x1f);
  board_test::set_chip_reg(&chip, R0, 3);
}

struct program_case {
  const char* name;
  program_words words;
  int traced;  // instructions of a traced run first; then a free run
};

// A REP inside a DO; a DO around a subroutine call and moves through r0;
// each ends at a debug instruction.
const program_case cases[] = {
    // do #$40,$44 / rep #$20 / add x0,a / debug
    {"do rep", {{0x40, {0x064080, 0x000043, 0x0620a0, 0x200040, DEBUG}}}, 0},
    // do #$40,$46 / jsr $60 / move x:(r0)+,x0 / add x0,a / move a,y:(r0)+ /
    // debug; $60: move (r0)+ / rts
    {"moves and a subroutine",
     {{0x40, {0x064080, 0x000045, 0x0d0060, 0x44d800, 0x200040, 0x5e5800, DEBUG}},
      {0x60, {0x205800, 0x00000c}}},
     7},
};

class ChipFastDiff : public ::testing::Test {
 protected:
  void TearDown() override {
    sim::sim_fast = sim::SIM_FAST_ALL;
    sim::sim_batch_observer = nullptr;
    seen = nullptr;
    chip_set_maker(nullptr);
  }

  std::vector<std::string> run(const program_case& pc, uint32_t fast) {
    std::vector<std::string> out;
    emu_chip chip{};
    load(chip, pc.words);
    seen = &out;
    sim::sim_batch_observer = observe;
    sim::sim_fast = fast;
    if (pc.traced) emu_cc_chip_step(&chip, uint32_t(pc.traced));
    out.push_back("traced: pc " + std::to_string(board_test::chip_reg(&chip, EMU_REG_PC)));
    chip.tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
    emu_cc_chip_go(&chip, JMP_ABS, 0x40);
    for (int poll = 0; poll < 2000 && !chip.debug_mode; poll++) emu_exec_run(&chip, 97);
    out.push_back("stop: oscr " + std::to_string(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS) + " pc " +
                  std::to_string(board_test::chip_reg(&chip, EMU_REG_PC)));
    sim::sim_batch_observer = nullptr;
    sim::sim_fast = sim::SIM_FAST_ALL;
    emu_chip_free(&chip);
    return out;
  }
};

TEST_F(ChipFastDiff, ProgramsLeaveTheSameStateAfterEveryPoll) {
  for (const program_case& pc : cases) {
    std::vector<std::string> off = run(pc, 0), on = run(pc, sim::SIM_FAST_ALL);
    ASSERT_EQ(off.size(), on.size()) << pc.name;
    EXPECT_GT(off.size(), 10u) << pc.name;
    for (size_t i = 0; i < off.size(); i++) ASSERT_EQ(off[i], on[i]) << pc.name << ": poll " << i;
  }
}


// What the host does to a chip, in order: the port's own work (its
// comparators, trace counter and halt requests) between polls.
struct host_act {
  enum kind { GO, RESUME, STEP, ARM, RUN, REG } k;
  // GO: the start pair's jump to a. STEP: a trace of a instructions from
  // where the chip stopped. ARM: comparator control a (oscr bits 0-3),
  // range b to c, count d. RUN: polls until the chip stops, a halt request
  // after a polls. REG: register a written b.
  uint32_t a = 0, b = 0, c = 0, d = 0;
};

struct session_case {
  const char* name;
  program_words words;
  std::vector<host_act> acts;
};

using A = host_act;
constexpr uint32_t NOP = 0;
constexpr uint32_t CTL_P = 0x2, CTL_X_READ = 0xa, CTL_Y_WRITE = 0xd, CTL_X_ANY = 0x8;
// $40 do #$30,$47 / rep #$10 / add x0,a / move x:(r0)+,x0 / add x0,a /
// move a,y:(r0)+ / nop / $48 debug: data moves through a modulo buffer of
// 32 words (m0), a REP in a DO.
const std::pair<uint32_t, std::vector<uint32_t>> loop_program = {
    0x40, {0x063080, 0x000047, 0x0610a0, 0x200040, 0x44d800, 0x200040, 0x5e5800, NOP, DEBUG}};
// The same going round for ever: $48 jmp $40.
const std::pair<uint32_t, std::vector<uint32_t>> endless_program = {
    0x40, {0x063080, 0x000047, 0x0610a0, 0x200040, 0x44d800, 0x200040, 0x5e5800, NOP, 0x0c0040}};
// $40 do #$20,$44 / rep #$8 / add x0,a / $44 debug at the loop's end.
const std::pair<uint32_t, std::vector<uint32_t>> debug_program = {
    0x40, {0x062080, 0x000044, 0x0608a0, 0x200040, DEBUG}};

// $40 debugcc cc / $41 add x0,a / $42 jmp $41.
const std::pair<uint32_t, std::vector<uint32_t>> debugcc_program = {0x40, {0x000300, 0x200040, 0x0c0041}};
constexpr uint32_t SR_C = 1;

// $40 rep #$200 / add x0,a / jmp $40: long REPs, going round for ever.
const std::pair<uint32_t, std::vector<uint32_t>> rep_program = {0x40, {0x0600a2, 0x200040, 0x0c0040}};

// $40 do #$30,$45 / clr a x:(r0)+,x0 y:(r4)+,y0 / rep #$f / mac x0,y0,a
// x:(r0)+,x0 y:(r4)+,y0 / move a,y:(r5)+ / $46 jmp $40: a REP's multiplies
// whose passes run in a row, going round for ever.
const std::pair<uint32_t, std::vector<uint32_t>> mac_program = {
    0x40, {0x063080, 0x000044, 0xf09813, 0x060fa0, 0xf098d2, 0x5e5d00, 0x0c0040}};

const session_case sessions[] = {
    // The multiplies' rows behind the port: halt requests and traces that
    // end inside them, a program comparator on the repeated word (every
    // pass told) and beside it (counting the loop's ends), a data
    // comparator on the words they read (every read told), free runs
    // between.
    {"rows of a rep's multiplies",
     {mac_program},
     {{A::GO, 0x40}, {A::RUN, 3}, {A::STEP, 5}, {A::STEP, 40}, {A::STEP, 3}, {A::RESUME}, {A::RUN, 4},
      {A::ARM, CTL_P, 0x44, 0x44, 9}, {A::RESUME}, {A::RUN, 100}, {A::ARM, CTL_P, 0x45, 0x45, 2},
      {A::RESUME}, {A::RUN, 100}, {A::RESUME}, {A::RUN, 100}, {A::ARM, 0, 0, 0, 0}, {A::STEP, 300},
      {A::RESUME}, {A::RUN, 5}, {A::ARM, CTL_X_READ, 0x10, 0x11, 30}, {A::RESUME}, {A::RUN, 50},
      {A::ARM, 0, 0, 0, 0}, {A::STEP, 77}, {A::RESUME}, {A::RUN, 9}}},
    // Halt requests and traces that end in the middle of a REP's passes,
    // and a comparator on the repeated instruction.
    {"halts and traces inside a long rep",
     {rep_program},
     {{A::GO, 0x40}, {A::RUN, 3}, {A::STEP, 5}, {A::RESUME}, {A::RUN, 7}, {A::ARM, CTL_P, 0x41, 0x41, 1},
      {A::RESUME}, {A::RUN, 100}, {A::ARM, 0, 0, 0, 0}, {A::STEP, 300}, {A::RESUME}, {A::RUN, 2}}},
    {"p comparator armed mid-program",
     {loop_program},
     {{A::GO, 0x40}, {A::RUN, 3}, {A::ARM, CTL_P, 0x45, 0x45, 2}, {A::RESUME}, {A::RUN, 100},
      {A::RESUME}, {A::RUN, 100}, {A::ARM, CTL_P, 0x43, 0x43, 0}, {A::RESUME}, {A::RUN, 100},
      {A::RESUME}, {A::RUN, 100}}},
    // r0 steps by two a pass: X reads odd addresses, Y writes even ones.
    {"x and y comparators armed mid-program",
     {endless_program},
     {{A::GO, 0x40}, {A::RUN, 2}, {A::ARM, CTL_X_READ, 0x8, 0x9, 1}, {A::RESUME}, {A::RUN, 40},
      {A::RESUME}, {A::RUN, 40}, {A::ARM, CTL_Y_WRITE, 0x10, 0x10, 0}, {A::RESUME}, {A::RUN, 40},
      {A::RESUME}, {A::RUN, 40}, {A::ARM, CTL_X_ANY, 0x1e, 0x1f, 0}, {A::RESUME}, {A::RUN, 40},
      {A::ARM, 0, 0, 0, 0}, {A::RESUME}, {A::RUN, 5}}},
    {"traces ending inside a plain stretch",
     {loop_program},
     {{A::GO, 0x40}, {A::RUN, 1}, {A::STEP, 700}, {A::STEP, 1}, {A::STEP, 3}, {A::STEP, 17},
      {A::RESUME}, {A::RUN, 4}, {A::STEP, 2}, {A::RESUME}, {A::RUN, 100}}},
    {"halt requests and a debug instruction at the loop's end",
     {debug_program},
     {{A::GO, 0x40}, {A::RUN, 1}, {A::RESUME}, {A::RUN, 100}, {A::RESUME}, {A::RUN, 100},
      {A::STEP, 5}, {A::RESUME}, {A::RUN, 2}, {A::RESUME}, {A::RUN, 100}, {A::ARM, CTL_P, 0x44, 0x44, 1},
      {A::RESUME}, {A::RUN, 100}, {A::RESUME}, {A::RUN, 100}, {A::RESUME}, {A::RUN, 100}}},
    // Each pass of $43 is told to the comparator, which counts it down
    // without firing, while the trace counts on.
    {"traces past a counting program comparator",
     {loop_program},
     {{A::GO, 0x40}, {A::RUN, 1}, {A::ARM, CTL_P, 0x43, 0x43, 200}, {A::STEP, 60}, {A::STEP, 45},
      {A::RESUME}, {A::RUN, 3}}},
    // Resumed at a conditional debug instruction whose condition the host
    // made false: it runs as an instruction, done at the stop already.
    {"a conditional debug instruction resumed with its condition false",
     {debugcc_program},
     {{A::GO, 0x40}, {A::RUN, 5}, {A::REG, EMU_REG_SR, SR_C}, {A::RESUME}, {A::RUN, 2}, {A::STEP, 5},
      {A::STEP, 3}, {A::REG, EMU_REG_PC, 0x40}, {A::REG, EMU_REG_SR, 0}, {A::RESUME}, {A::RUN, 2},
      {A::REG, EMU_REG_SR, SR_C}, {A::RESUME}, {A::RUN, 2}}},
    // Traces while the X comparator watches the loop's reads (counting down
    // without firing): each read is told at once, after the boundaries
    // passed untold before it.
    {"traces with a data comparator armed",
     {loop_program},
     {{A::GO, 0x40}, {A::RUN, 1}, {A::ARM, CTL_X_READ, 0x8, 0x9, 40}, {A::STEP, 60}, {A::STEP, 45},
      {A::STEP, 7}, {A::RESUME}, {A::RUN, 3}}},
};

// The stop as the host reads it: the status bits, where the chip goes on,
// the last address done, the comparator's count, the trace counter's copy.
std::string stop_view(emu_chip& chip) {
  const uint32_t* t = chip.tesk;
  char line[160];
  snprintf(line, sizeof line, "stop: oscr %x pc %x opabdr %x opabf0 %x ombc %x trace %x",
           t[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, board_test::chip_reg(&chip, EMU_REG_PC),
           t[EMU_TESK_OPABDR], t[EMU_TESK_OPABF0], t[EMU_TESK_OMBC], chip.exec_trace_left);
  return line;
}

std::vector<std::string> run_session(const session_case& sc, uint32_t fast) {
  std::vector<std::string> out;
  emu_chip chip{};
  load(chip, sc.words);
  seen = &out;
  sim::sim_batch_observer = observe;
  sim::sim_fast = fast;
  for (const host_act& act : sc.acts) {
    uint32_t* t = chip.tesk;
    switch (act.k) {
      case host_act::GO:
        t[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
        emu_cc_chip_go(&chip, JMP_ABS, act.a);
        break;
      case host_act::RESUME:
        t[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
        emu_cc_chip_go(&chip, t[EMU_TESK_OPILR], t[EMU_TESK_OPDBR]);
        break;
      case host_act::STEP:
        emu_cc_chip_step(&chip, act.a);
        out.push_back(stop_view(chip));
        break;
      case host_act::ARM:
        t[EMU_TESK_OSCR] = (t[EMU_TESK_OSCR] & ~0x0fu) | act.a;
        t[EMU_TESK_OMLLR] = act.b;
        t[EMU_TESK_OMULR] = act.c;
        t[EMU_TESK_OMBC] = act.d;
        break;
      case host_act::REG:
        board_test::set_chip_reg(&chip, int(act.a), act.b);
        break;
      case host_act::RUN:
        for (uint32_t poll = 0; poll < act.a && !chip.debug_mode; poll++) emu_exec_run(&chip, 97);
        if (!chip.debug_mode) emu_cc_chip_stop(&chip);
        out.push_back(stop_view(chip));
        break;
    }
  }
  sim::sim_batch_observer = nullptr;
  sim::sim_fast = sim::SIM_FAST_ALL;
  emu_chip_free(&chip);
  return out;
}

// The port's own work between polls (comparators on P, X and Y armed while
// the program runs, traces, halt requests, resumes at a debug instruction)
// meets the same state with the fast paths off and on; the stops are the
// ones the port's rules give.
TEST_F(ChipFastDiff, TheDebugPortsWorkLeavesTheSameStateAfterEveryPoll) {
  for (const session_case& sc : sessions) {
    std::vector<std::string> off = run_session(sc, 0), on = run_session(sc, sim::SIM_FAST_ALL);
    ASSERT_EQ(off.size(), on.size()) << sc.name;
    for (size_t i = 0; i < off.size(); i++) ASSERT_EQ(off[i], on[i]) << sc.name << ": line " << i;
  }
}

}  // namespace
