// A stop never changes what the program computes. Each program runs on the
// engine's chip behind the emulated board through the debugger's own run
// commands, stopped at every instruction boundary in turn (trace, step, a
// hardware or a software breakpoint at each address, until, next), and ends
// with the registers, stack, memory and peripheral registers of the same
// program run without any stop on the simulator engine alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/dbg_state.h"
#include "core/run.h"
#include "core/session.h"
#include "hw/board_ready.h"
#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "zelt/debug_port.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"

namespace hw {
namespace {

using zelt::EMU_SP_P;
using zelt::EMU_SP_X;
using zelt::EMU_SP_Y;

struct asm_line {
  uint32_t at;
  const char* text;
};

// A word the reference run must end with, from the arithmetic of the
// program: a register (space -1, board index) or a memory word, in a range.
struct result {
  int space;
  uint32_t address;
  uint32_t low, high;
};
constexpr int REG = -1;
constexpr uint32_t A1 = 2, R1 = 31, R2 = 32, R3 = 33, R4 = 34, R5 = 35;

struct program {
  const char* name;
  uint32_t start;
  uint32_t end;  // the closing debug instruction, reached once
  std::vector<const char*> data;
  std::vector<asm_line> code;
  std::vector<result> results;
};

// A 4-tap FIR over 8 samples: a DO loop with rep and mac in its body and a
// call whose return address is the loop's last word.
const program fir = {
    "fir", 0x40, 0x50,
    {"change y:$0 $0ccccd", "change y:$1 $e66666", "change y:$2 $266666", "change y:$3 $39999a",
     "change x:$80 $a7b82c", "change x:$81 $4e084f", "change x:$82 $acca38",
     "change x:$83 $1b552d", "change x:$84 $843e39", "change x:$85 $7d5ac5",
     "change x:$86 $9a3b9e", "change x:$87 $5eb55a"},
    {{0x40, "move #0,r0"},
     {0x41, "move #3,m0"},
     {0x42, "move #0,r4"},
     {0x43, "move #3,m4"},
     {0x44, "move #$80,r1"},
     {0x45, "move #$80,r5"},
     {0x46, "do #8,$50"},
     {0x48, "move x:(r1)+,x0"},
     {0x49, "move x0,x:(r0)"},
     {0x4a, "clr a x:(r0)+,x0 y:(r4)+,y0"},
     {0x4b, "rep #3"},
     {0x4c, "mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0"},
     {0x4d, "macr x0,y0,a (r0)-"},
     {0x4e, "jsr $60"},
     {0x4f, "move (r2)+"},
     {0x50, "debug"},
     {0x60, "move a,y:(r5)+"},
     {0x61, "rts"}},
    // The outputs are the simulator's (transcripts/sim_stops_fir.out).
    {{EMU_SP_Y, 0x80, 0xf72c04, 0xf72c04}, {EMU_SP_Y, 0x81, 0x197599, 0x197599},
     {EMU_SP_Y, 0x82, 0xcd969d, 0xcd969d}, {EMU_SP_Y, 0x83, 0x030f0b, 0x030f0b},
     {EMU_SP_Y, 0x84, 0xf84f31, 0xf84f31}, {EMU_SP_Y, 0x85, 0x080ac9, 0x080ac9},
     {EMU_SP_Y, 0x86, 0xc3ecce, 0xc3ecce}, {EMU_SP_Y, 0x87, 0x0bbd71, 0x0bbd71},
     {REG, R2, 8, 8}}};

// The timer's fast interrupt (vector $3c) counts and logs the loop's
// progress while a DO loop with a rep runs: what it logs depends on every
// clock.
const program timer_fast = {
    "timer with a fast interrupt", 0x40, 0x59, {},
    {{0x3c, "move (r2)+"},
     {0x3d, "move x0,y:(r3)+"},
     {0x40, "move #$90,r3"},
     {0x41, "move #>7,x0"},
     {0x43, "move x0,x:$ffdf"},
     {0x45, "move #$10000,x0"},
     {0x47, "move x0,x:$ffff"},
     {0x49, "andi #$fc,mr"},
     {0x4a, "move #>3,x0"},
     {0x4c, "move x0,x:$ffde"},
     {0x4e, "clr a"},
     {0x4f, "do #10,$56"},
     {0x51, "move (r1)+"},
     {0x52, "move r1,x0"},
     {0x53, "rep #3"},
     {0x54, "add x0,a"},
     {0x55, "move a,x:(r1)"},
     {0x56, "move #0,x0"},
     {0x57, "move x0,x:$ffde"},
     {0x59, "debug"}},
    // 16 passes, 3 + 6 + ... + 48 summed; the interrupt came many times.
    {{REG, R1, 16, 16}, {REG, A1, 408, 408}, {REG, R2, 10, 40}}};

// The timer's long interrupt (a call at its vector) and swi's fast one,
// around a DO loop that calls a subroutine.
const program timer_long = {
    "timer with a long interrupt", 0x40, 0x59, {},
    {{0x06, "move (r4)+"},
     {0x07, "move (r5)-"},
     {0x3c, "jsr $70"},
     {0x3d, "move (r7)+"},
     {0x40, "move #$a0,r3"},
     {0x41, "move #$c0,r6"},
     {0x42, "move #>17,x0"},
     {0x44, "move x0,x:$ffdf"},
     {0x46, "move #$10000,x0"},
     {0x48, "move x0,x:$ffff"},
     {0x4a, "andi #$fc,mr"},
     {0x4b, "move #>3,x0"},
     {0x4d, "move x0,x:$ffde"},
     {0x4f, "do #6,$56"},
     {0x51, "jsr $60"},
     {0x52, "swi"},
     {0x53, "rep #2"},
     {0x54, "inc a"},
     {0x55, "move a,x:(r3)+"},
     {0x56, "move #0,x0"},
     {0x57, "move x0,x:$ffde"},
     {0x59, "debug"},
     {0x60, "move (r1)+"},
     {0x61, "move r1,y:(r3)"},
     {0x62, "rts"},
     {0x70, "move (r2)+"},
     {0x71, "move a,y:(r6)+"},
     {0x72, "rti"}},
    // 6 calls and 6 swi; the timer's interrupt came a few times.
    {{REG, R1, 6, 6}, {REG, R4, 6, 6}, {REG, R5, 0xfffa, 0xfffa}, {REG, R2, 2, 20}}};

// Nested DO loops: each ends on a repeated instruction, a call returns into
// the outer body, and a DO of one pass sits inside.
const program nested_loops = {
    "nested DO loops", 0x40, 0x53, {},
    {{0x40, "move #$10,r4"},
     {0x41, "clr a"},
     {0x42, "move #>5,x0"},
     {0x44, "do #3,$52"},
     {0x46, "do #4,$4b"},
     {0x48, "move (r1)+"},
     {0x49, "rep #2"},
     {0x4a, "add x0,a"},
     {0x4b, "jsr $60"},
     {0x4c, "move (r2)+"},
     {0x4d, "do #1,$50"},
     {0x4f, "move (r3)+"},
     {0x50, "rep #3"},
     {0x51, "move (r5)+"},
     {0x52, "move a,x:(r4)+"},
     {0x53, "debug"},
     {0x60, "move a,y:(r4)+"},
     {0x61, "rts"}},
    // 3 outer passes of 4 inner ones, 2 adds of 5 each; 3 of rep #3.
    {{REG, R1, 12, 12}, {REG, R2, 3, 3}, {REG, R3, 3, 3}, {REG, R5, 9, 9}, {REG, A1, 120, 120},
     {EMU_SP_X, 0x13, 120, 120}}};

// What the programs may touch: the internal memory of the 81022 and the
// peripherals' registers.
constexpr uint32_t MEM_WORDS = 0x200;
constexpr uint32_t IO_BASE = 0xffc0;
constexpr int STACK_DEPTH = 15;
// Commands a method may give to reach the end, and polls of a run (each
// runs the chip a slice of clocks) before it counts as running away.
constexpr int COMMAND_LIMIT = 1000;
constexpr int POLL_LIMIT = 400;

// Everything of a chip the comparison looks at, read through the chip
// interface behind the debug port.
struct chip_state {
  std::vector<uint32_t> regs, stack, memory;
};

const char* space_name(int s) { return s == EMU_SP_P ? "p" : s == EMU_SP_X ? "x" : "y"; }

chip_state state_of(zelt::chip* c) {
  chip_state s;
  for (int r = 0; r < zelt::EMU_CORE_REGS; r++) s.regs.push_back(c->reg_read(r));
  uint32_t sp = c->reg_read(zelt::EMU_REG_SP);
  for (int level = 1; level <= STACK_DEPTH; level++) {
    c->reg_write(zelt::EMU_REG_SP, uint32_t(level));
    s.stack.push_back(c->reg_read(zelt::EMU_REG_SSH));
    s.stack.push_back(c->reg_read(zelt::EMU_REG_SSL));
  }
  c->reg_write(zelt::EMU_REG_SP, sp);
  for (int space : {EMU_SP_P, EMU_SP_X, EMU_SP_Y})
    for (uint32_t a = 0; a < MEM_WORDS; a++) s.memory.push_back(c->mem_read(space, a));
  for (uint32_t a = IO_BASE; a <= 0xffff; a++) s.memory.push_back(c->mem_read(EMU_SP_X, a));
  return s;
}

// The first difference, or "". The pc is left out: a chip stopped by the
// debug instruction at the end may have run it.
std::string difference(const chip_state& got, const chip_state& want) {
  char text[128];
  for (size_t r = 0; r < got.regs.size(); r++)
    if (r != zelt::EMU_REG_PC && got.regs[r] != want.regs[r]) {
      snprintf(text, sizeof text, "register %zu is $%06x, want $%06x", r, got.regs[r], want.regs[r]);
      return text;
    }
  for (size_t i = 0; i < got.stack.size(); i++)
    if (got.stack[i] != want.stack[i]) {
      snprintf(text, sizeof text, "stack level %zu %s is $%04x, want $%04x", i / 2 + 1,
               i % 2 ? "ssl" : "ssh", got.stack[i], want.stack[i]);
      return text;
    }
  for (size_t i = 0; i < got.memory.size(); i++)
    if (got.memory[i] != want.memory[i]) {
      size_t k = i / MEM_WORDS;
      int space = k < 3 ? int(k) : EMU_SP_X;
      uint32_t a = k < 3 ? uint32_t(i % MEM_WORDS) : IO_BASE + uint32_t(i - 3 * MEM_WORDS);
      snprintf(text, sizeof text, "%s:$%04x is $%06x, want $%06x", space_name(space), a,
               got.memory[i], want.memory[i]);
      return text;
    }
  return "";
}

// The reference run: nothing stops the chip before it reaches the end.
class free_port final : public zelt::chip_port {
 public:
  explicit free_port(uint32_t end) : end_(end) {}
  int fetch(uint32_t pc) override { return pc == end_; }
  void data(int, uint32_t, int) override {}
  int done(uint32_t, int) override { return 0; }
  void debug(uint32_t) override {}

 private:
  uint32_t end_;
};

class ChipStops : public ::testing::Test {
 protected:
  plat::clock_source clk{0};
  const program* prog = nullptr;
  std::vector<uint32_t> image[3];
  chip_state want;
  std::map<std::string, int> failures;  // by method

  void SetUp() override { ASSERT_TRUE(board_test::device_ready(&clk, "81022")); }
  void TearDown() override { board_test::devices_release(); }

  zelt::emu_chip* board_chip() { return zelt::emu_board_chip(0); }
  void cmd(const char* text) {
    char line[256];
    snprintf(line, sizeof line, "%s", text);
    cmd_execute(0, line);
  }
  void cmdf(const char* format, uint32_t value) {
    char line[64];
    snprintf(line, sizeof line, format, value);
    cmd(line);
  }
  // A run command and the wait for its stop (wait b's polls, but a run
  // that does not stop is stopped by force: false).
  bool run(const char* text) {
    cmd(text);
    for (int i = 0; i < POLL_LIMIT && cur_state->running; i++) run_drive_device(0);
    if (!cur_state->running) return true;
    cmd("force b");
    for (int i = 0; i < POLL_LIMIT && cur_state->running; i++) run_drive_device(0);
    return false;
  }
  // The chip stopped at the closing debug instruction.
  bool at_end() {
    const zelt::emu_chip* c = board_chip();
    return c->debug_mode && c->tesk[zelt::EMU_TESK_OPABF0] == prog->end;
  }

  // The program goes in through the debugger's own asm and change; its
  // image is what the chip then holds. The reference is that image run from
  // the start on a chip of its own with nothing watching it.
  void load(const program& p) {
    prog = &p;
    for (const char* d : p.data) cmd(d);
    for (const asm_line& l : p.code) {
      char line[128];
      snprintf(line, sizeof line, "asm p:$%x %s", l.at, l.text);
      cmd(line);
      ASSERT_NE(board_chip()->impl->mem_read(EMU_SP_P, l.at), 0u) << l.text;
    }
    for (int s = 0; s < 3; s++) {
      image[s].clear();
      for (uint32_t a = 0; a < MEM_WORDS; a++) image[s].push_back(board_chip()->impl->mem_read(s, a));
    }
    zelt::chip* ref = sim::sim_chip_create();
    ASSERT_NE(ref, nullptr);
    ref->attach("81022", nullptr, 0);
    ref->power_on();
    for (int s = 0; s < 3; s++)
      for (uint32_t a = 0; a < MEM_WORDS; a++)
        if (image[s][a]) ref->mem_write(s, a, image[s][a]);
    ref->reg_write(zelt::EMU_REG_PC, p.start);
    free_port port(p.end);
    int halted = 0;
    for (int i = 0; i < 100 && !halted; i++) ref->run(10000, port, &halted);
    ASSERT_EQ(halted, 1);
    ASSERT_EQ(ref->reg_read(zelt::EMU_REG_PC), p.end);
    want = state_of(ref);
    for (const result& r : p.results) {
      uint32_t v = r.space == REG ? ref->reg_read(int(r.address)) : ref->mem_read(r.space, r.address);
      EXPECT_TRUE(v >= r.low && v <= r.high)
          << p.name << ": the reference ends with " << (r.space == REG ? "register " : "word ")
          << std::hex << r.address << " = $" << v;
    }
    delete ref;
  }

  // The chip powered on with the program's image, pc at its start, no
  // breakpoint.
  void restart() {
    zelt::emu_chip_power_on(board_chip());
    for (int s = 0; s < 3; s++)
      for (uint32_t a = 0; a < MEM_WORDS; a++)
        if (image[s][a]) board_chip()->impl->mem_write(s, a, image[s][a]);
    cmd("break off");
    cmdf("change pc $%x", prog->start);
  }

  // Runs the command until the program reached its end; the commands given.
  int until_end(const char* text) {
    int n = 0;
    while (!at_end() && n < COMMAND_LIMIT && run(text)) n++;
    return n;
  }

  // The chip at the end holds what the reference does. A method reports its
  // first few failures only.
  void check(const char* method, uint32_t at = 0) {
    std::string d = at_end() ? difference(state_of(board_chip()->impl), want)
                             : "the program did not reach its end";
    if (d.empty() || ++failures[method] > 3) return;
    ADD_FAILURE() << prog->name << ", " << method << " $" << std::hex << at << ": " << d;
  }

  void stop_everywhere(const program& p) {
    load(p);
    if (HasFatalFailure()) return;

    restart();
    EXPECT_EQ(until_end("go"), 1);
    check("go without stops");

    restart();
    int boundaries = until_end("trace 1");
    EXPECT_GT(boundaries, 50);
    check("trace 1 at every boundary");

    char line[32];
    for (int k = 1; k < boundaries; k++) {
      restart();
      snprintf(line, sizeof line, "step $%x", k);
      if (run(line)) until_end("go");
      check("step, then go, after instructions", uint32_t(k));
    }

    for (const asm_line& l : p.code) {
      restart();
      cmdf("break p:$%x", l.at);
      until_end("go");
      check("hardware breakpoint", l.at);

      restart();
      cmdf("break al p:$%x", l.at);
      until_end("go");
      check("software breakpoint", l.at);

      restart();
      snprintf(line, sizeof line, "until p:$%x", l.at);
      until_end(line);
      check("until", l.at);

      // Noting breakpoints: one go runs through all their stops. (Not on
      // the closing debug instruction: the debugger's step over a noting
      // breakpoint passes the program's own debug instruction there.)
      if (l.at == p.end) continue;
      restart();
      cmdf("break p:$%x n", l.at);
      EXPECT_LE(until_end("go"), 1);
      check("hardware breakpoint that notes", l.at);

      restart();
      cmdf("break al p:$%x n", l.at);
      EXPECT_LE(until_end("go"), 1);
      check("software breakpoint that notes", l.at);
    }

    restart();
    until_end("next");
    check("next at every line");
  }

  // A counted software breakpoint whose passes are served by the console's
  // key read (one poll) and by a wait with a count, and whose stop force b
  // may find before anything served it: every pass counts, and the chip goes
  // on from the breakpoint's address, not from behind it.
  void served_elsewhere(const program& p) {
    load(p);
    if (HasFatalFailure()) return;
    for (const asm_line& l : p.code) {
      if (l.at == p.end) continue;
      for (bool wait : {false, true}) {
        restart();
        cmdf("break al p:$%x `3", l.at);
        cmd("go");
        run_drive_device(0);
        if (wait) cmd("wait 1");
        cmd("force b");
        until_end("go");
        check(wait ? "counted software breakpoint, a poll, wait 1, force b"
                   : "counted software breakpoint, a poll, force b",
              l.at);
      }
    }
  }
};

TEST_F(ChipStops, Fir) { stop_everywhere(fir); }
TEST_F(ChipStops, TimerWithAFastInterrupt) { stop_everywhere(timer_fast); }
TEST_F(ChipStops, TimerWithALongInterrupt) { stop_everywhere(timer_long); }
TEST_F(ChipStops, NestedLoops) { stop_everywhere(nested_loops); }
TEST_F(ChipStops, PassesServedElsewhere) {
  for (const program* p : {&fir, &timer_fast, &timer_long, &nested_loops}) served_elsewhere(*p);
}

}  // namespace
}  // namespace hw
