// A stop never changes what the program computes. Each program runs on the
// engine's chip behind the emulated board through the debugger's own run
// commands, stopped at every instruction boundary in turn (trace, step, a
// hardware or a software breakpoint at each address, with and without a
// condition, an action or a count, until, next), at its data accesses, and
// in every 512-clock slice of a long run; at each stop the pc shown may be
// written back. Every run ends with the registers, stack, memory and
// peripheral registers of the same program run without any stop on the
// simulator engine alone, and the breakpoints' counters count the passes the
// program's arithmetic gives; after a step or a data breakpoint's stop, a
// breakpoint that counts at the pc shown counts the passes the reference
// makes after that stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "core/run.h"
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
constexpr uint32_t A1 = 2, R1 = 31, R2 = 32, R3 = 33, R4 = 34, R5 = 35, R6 = 36;

// A data word the program reads or writes, for the data breakpoints.
struct watch {
  int space;
  uint32_t address;
};

// How often the instruction at an address begins in a run from the start,
// from the arithmetic of the program. The start itself counts none: a go
// from an address leaves it before any breakpoint there sees it.
struct passes {
  uint32_t at;
  uint32_t count;
};

struct program {
  const char* name;
  uint32_t start;
  uint32_t end;  // the closing debug instruction, reached once
  std::vector<const char*> data;
  std::vector<asm_line> code;
  std::vector<result> results;
  std::vector<watch> watches;
  std::vector<passes> counts;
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
     {REG, R2, 8, 8}},
    {{EMU_SP_X, 0x80}, {EMU_SP_X, 0x2}, {EMU_SP_Y, 0x1}, {EMU_SP_Y, 0x85}},
    // 8 passes of the loop and of the call.
    {{0x40, 0}, {0x48, 8}, {0x4e, 8}, {0x4f, 8}, {0x60, 8}, {0x61, 8}}};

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
    {{REG, R1, 16, 16}, {REG, A1, 408, 408}, {REG, R2, 10, 40}},
    {{EMU_SP_X, 0x3}, {EMU_SP_Y, 0x91}, {EMU_SP_X, 0xffde}},
    {{0x51, 16}, {0x52, 16}, {0x55, 16}, {0x57, 1}}};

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
    {{REG, R1, 6, 6}, {REG, R4, 6, 6}, {REG, R5, 0xfffa, 0xfffa}, {REG, R2, 2, 20}},
    {{EMU_SP_X, 0xa2}, {EMU_SP_Y, 0xa4}, {EMU_SP_Y, 0xc0}},
    {{0x51, 6}, {0x52, 6}, {0x60, 6}, {0x62, 6}, {0x06, 6}, {0x07, 6}}};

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
     {EMU_SP_X, 0x13, 120, 120}},
    {{EMU_SP_X, 0x13}, {EMU_SP_Y, 0x12}},
    {{0x48, 12}, {0x4b, 3}, {0x4c, 3}, {0x4f, 3}, {0x60, 3}, {0x61, 3}}};

// Each pass of a DO loop waits for the timer's fast interrupt; a REP and a
// few moves between the waits make the count of interrupts depend on every
// clock the program spends.
const program timer_waits = {
    "timer ending waits", 0x40, 0x58, {},
    {{0x3c, "move (r2)+"},
     {0x3d, "move (r6)+"},
     {0x40, "move #$90,r3"},
     {0x41, "move #>11,x0"},
     {0x43, "move x0,x:$ffdf"},
     {0x45, "move #$10000,x0"},
     {0x47, "move x0,x:$ffff"},
     {0x49, "andi #$fc,mr"},
     {0x4a, "move #>3,x0"},
     {0x4c, "move x0,x:$ffde"},
     {0x4e, "clr a"},
     {0x4f, "do #6,$58"},
     {0x51, "wait"},
     {0x52, "add x0,a"},
     {0x53, "move a,x:(r3)+"},
     {0x54, "move (r1)+"},
     {0x55, "rep #5"},
     {0x56, "move (r4)+"},
     {0x57, "move (r5)-"},
     {0x58, "debug"}},
    // 6 passes adding 3 each, 5 repeats each; an interrupt ends each wait.
    // (A breakpoint at the wait sees every clock it holds, as in the
    // simulator: not a count of passes.)
    {{REG, R1, 6, 6}, {REG, A1, 18, 18}, {REG, R4, 30, 30}, {EMU_SP_X, 0x95, 18, 18},
     {REG, R2, 6, 6}},
    {{EMU_SP_X, 0x92}, {EMU_SP_X, 0xffde}},
    {{0x52, 6}, {0x54, 6}, {0x57, 6}}};

// A run of about 4,000 clocks, past the slices the board's polls run while
// it still exchanges the go frame: a DO loop of 192 passes whose compare
// moves the condition bits through lt, eq and gt, with a two-word move in
// its body, X writes and Y reads, and the timer's fast interrupt at $3c.
const program long_run = {
    "long run", 0x40, 0x5c, {},
    {{0x3c, "move (r2)+"},
     {0x3d, "move (r6)+"},
     {0x40, "move #$80,r3"},
     {0x41, "move #$c0,r4"},
     {0x42, "move #>$1f,x0"},
     {0x44, "move x0,x:$ffdf"},
     {0x46, "move #$10000,x0"},
     {0x48, "move x0,x:$ffff"},
     {0x4a, "andi #$fc,mr"},
     {0x4b, "move #>3,x0"},
     {0x4d, "move x0,x:$ffde"},
     {0x4f, "clr a"},
     {0x50, "move #>$30,y1"},
     {0x52, "do #$c0,$5c"},
     {0x54, "move (r1)+"},
     {0x55, "move r1,b"},
     {0x56, "cmp y1,b"},
     {0x57, "move #>2,x0"},
     {0x59, "add x0,a"},
     {0x5a, "move a,x:(r3)+"},
     {0x5b, "move y:(r4)+,y0"},
     {0x5c, "debug"}},
    // 192 passes adding 2 each; the interrupt came many times.
    {{REG, R1, 0xc0, 0xc0}, {REG, A1, 0x180, 0x180}, {REG, R3, 0x140, 0x140},
     {REG, R4, 0x180, 0x180}, {EMU_SP_X, 0x80, 2, 2}, {EMU_SP_X, 0x13f, 0x180, 0x180},
     {REG, R2, 20, 400}},
    {{EMU_SP_X, 0x90}, {EMU_SP_Y, 0xc5}, {EMU_SP_Y, 0x17f}},
    {{0x4f, 1}, {0x54, 192}, {0x57, 192}, {0x5b, 192}}};

// Sixteen pushes overflow the hardware stack: the stack-error interrupt
// (a fast one at $02) comes once, and a DO loop then runs on the stack in
// error, whose pointer wraps inside its four bits. Reading the registers
// at a stop (ssh among them) must not raise the error again.
const program stack_overflow = {
    "stack overflow", 0x40, 0x4e, {},
    {{0x02, "move (r5)+"},
     {0x03, "move (r7)+"},
     {0x40, "move #$10,r6"},
     {0x41, "rep #$10"},
     {0x42, "move r6,ssh"},
     {0x43, "move #$80,r1"},
     {0x44, "clr a"},
     {0x45, "move #>3,x0"},
     {0x47, "do #8,$4e"},
     {0x49, "add x0,a"},
     {0x4a, "move (r1)+"},
     {0x4b, "move a,x:(r1)"},
     {0x4c, "move (r3)+"},
     {0x4d, "move (r2)+"},
     {0x4e, "debug"}},
    // One stack error; 8 passes adding 3 each; sp in error, back at level 0.
    {{REG, R5, 1, 1}, {REG, A1, 24, 24}, {REG, R1, 0x88, 0x88}, {REG, R2, 8, 8}, {REG, R3, 8, 8},
     {EMU_SP_X, 0x88, 24, 24}, {REG, uint32_t(zelt::EMU_REG_SP), 0x10, 0x10}},
    {{EMU_SP_X, 0x83}, {EMU_SP_X, 0x88}},
    {{0x02, 1}, {0x44, 1}, {0x49, 8}, {0x4d, 8}}};

// DO loops whose last word is a conditional call or jump that is not taken:
// one-word (jsmi, jeq) and two-word (jset, jsclr) forms. The loop goes on at
// its start behind each of them, not at the word behind the loop.
const program loop_jumps = {
    "jumps not taken at a loop's last word", 0x40, 0x57, {"change x:$11 1"},
    {{0x40, "move #$80,r4"},
     {0x41, "move #>1,x0"},
     {0x43, "clr a"},
     {0x44, "do #8,$48"},
     {0x46, "add x0,a"},
     {0x47, "jsmi $70"},
     {0x48, "do #5,$4d"},
     {0x4a, "move (r1)+"},
     {0x4b, "jset #0,x:$10,$70"},
     {0x4d, "do #6,$52"},
     {0x4f, "move (r2)+"},
     {0x50, "jsclr #0,x:$11,$70"},
     {0x52, "do #4,$56"},
     {0x54, "move (r3)+"},
     {0x55, "jeq $70"},
     {0x56, "move a,x:(r4)+"},
     {0x57, "debug"},
     {0x70, "move (r6)+"},
     {0x71, "rts"}},
    // 8 adds of 1, 5 + 6 + 4 passes; nothing reaches $70.
    {{REG, A1, 8, 8}, {REG, R1, 5, 5}, {REG, R2, 6, 6}, {REG, R3, 4, 4}, {REG, R4, 0x81, 0x81},
     {EMU_SP_X, 0x80, 8, 8}, {REG, R6, 0, 0}},
    {{EMU_SP_X, 0x10}, {EMU_SP_X, 0x11}, {EMU_SP_X, 0x80}},
    {{0x46, 8}, {0x4a, 5}, {0x4f, 6}, {0x54, 4}, {0x56, 1}, {0x70, 0}}};

// A self-jump polls the timer's status bit inside a DO loop (the read
// clears the bit), then a call and a jump on its other bits; a breakpoint
// at the poll sees it fetched again at every pass of the self-jump.
const program timer_poll = {
    "self-jump polling the timer", 0x40, 0x53, {},
    {{0x40, "move #>9,x0"},
     {0x42, "move x0,x:$ffdf"},
     {0x44, "move #>1,x0"},
     {0x46, "move x0,x:$ffde"},
     {0x48, "do #5,$52"},
     {0x4a, "jclr #7,x:$ffde,$4a"},
     {0x4c, "move (r1)+"},
     {0x4d, "jsclr #1,x:$ffde,$60"},
     {0x4f, "jset #0,x:$ffde,$51"},
     {0x51, "move (r3)+"},
     {0x52, "bclr #0,x:$ffde"},
     {0x53, "debug"},
     {0x60, "move (r2)+"},
     {0x61, "rts"}},
    // 5 passes, each calling and jumping.
    {{REG, R1, 5, 5}, {REG, R2, 5, 5}, {REG, R3, 5, 5}},
    {{EMU_SP_X, 0xffde}, {EMU_SP_X, 0xffdf}},
    {{0x4c, 5}, {0x4d, 5}, {0x51, 5}, {0x60, 5}, {0x61, 5}}};

// What the programs may touch: the internal memory of the 81022 and the
// peripherals' registers.
constexpr uint32_t MEM_WORDS = 0x200;
constexpr uint32_t IO_BASE = 0xffc0;
constexpr int STACK_DEPTH = 15;
// Commands a method may give to reach the end, and polls of a run (each
// runs the chip a slice of clocks) before it counts as running away.
constexpr int COMMAND_LIMIT = 4000;
constexpr int POLL_LIMIT = 4000;
// The clocks a running chip runs per poll of the board's status.
constexpr uint32_t SLICE = uint32_t(zelt::EMU_EXEC_SLICE);

// What is done with the pc shown at each stop before the run goes on.
enum pc_back {
  PC_KEPT,      // nothing
  PC_CHANGED,   // change pc to it
  PC_GO_FROM,   // go from it (the command takes it as its address)
};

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
  void debug(uint32_t, uint32_t) override {}

 private:
  uint32_t end_;
};

// The reference run stopped at every pass of an address or at every read
// of Y: the clocks from the start to each stop.
class pass_port final : public zelt::chip_port {
 public:
  pass_port(uint32_t end, uint32_t at, bool y_reads) : end_(end), at_(at), y_reads_(y_reads) {}
  int fetch(uint32_t pc) override {
    ended_ = pc == end_;
    if (!y_reads_ && pc == at_) passed_ = true;
    return ended_ || passed_;
  }
  void data(int space, uint32_t, int write) override { read_ |= space == EMU_SP_Y && !write; }
  int watches_data() override { return y_reads_; }
  int done(uint32_t, int) override {
    bool stop = read_;
    read_ = false;
    passed_ = passed_ || stop;
    return stop;
  }
  void debug(uint32_t, uint32_t) override {}
  bool ended() const { return ended_; }
  // A pass stopped the run since the last call (the read behind which the
  // end's fetch comes, at the same boundary, too).
  bool take_pass() {
    bool p = passed_;
    passed_ = false;
    return p;
  }

 private:
  uint32_t end_, at_;
  bool y_reads_;
  bool read_ = false;
  bool ended_ = false;
  bool passed_ = false;
};

// The reference run stopped after its kth instruction, or after the first
// instruction that accesses a word (as a data breakpoint stops it): the pc
// it goes on at, and the passes of an address after that stop (the
// instruction it goes on with is not one: a run leaves the address it
// stands at).
class after_port final : public zelt::chip_port {
 public:
  after_port(uint32_t end, uint32_t at, uint32_t k, const watch* w)
      : end_(end), at_(at), k_(k), w_(w) {}
  int fetch(uint32_t pc) override {
    if (stopped_ && !resumed_) {
      resumed_ = true;
      resume_pc_ = pc;
    } else if (stopped_ && pc == at_) {
      passes_++;
    }
    return pc == end_;
  }
  void data(int space, uint32_t address, int) override {
    hit_ |= w_ && space == w_->space && address == w_->address;
  }
  int done(uint32_t, int) override {
    dones_++;
    if (w_ ? hit_ : dones_ == k_) stopped_ = true;
    return 0;
  }
  void debug(uint32_t, uint32_t) override {}
  uint32_t resume_pc() const { return resume_pc_; }
  uint32_t passes() const { return passes_; }

 private:
  uint32_t end_, at_, k_;
  const watch* w_;
  uint32_t dones_ = 0, passes_ = 0, resume_pc_ = ~0u;
  bool hit_ = false, stopped_ = false, resumed_ = false;
};

// The reference run to the end: the instructions that access a word (a
// data breakpoint's hits).
class access_port final : public zelt::chip_port {
 public:
  access_port(uint32_t end, const watch& w) : end_(end), w_(w) {}
  int fetch(uint32_t pc) override { return pc == end_; }
  void data(int space, uint32_t address, int) override {
    hit_ |= space == w_.space && address == w_.address;
  }
  int done(uint32_t, int) override {
    hits_ += hit_ ? 1 : 0;
    hit_ = false;
    return 0;
  }
  void debug(uint32_t, uint32_t) override {}
  uint32_t hits() const { return hits_; }

 private:
  uint32_t end_;
  watch w_;
  bool hit_ = false;
  uint32_t hits_ = 0;
};

// The sixteen condition keywords of a software breakpoint, al aside.
const char* const conditions[16] = {"cc", "cs", "ec", "eq", "es", "ge", "gt", "lc",
                                    "le", "ls", "lt", "mi", "ne", "pl", "nr", "nn"};

class ChipStops : public ::testing::Test {
 protected:
  plat::clock_source clk{0};
  const program* prog = nullptr;
  std::vector<uint32_t> image[3];
  chip_state want;
  uint32_t reference_clocks = 0;
  std::map<std::string, int> failures;  // by method
  std::unique_ptr<zelt::chip> ref_;

  void SetUp() override { ASSERT_TRUE(board_test::device_ready(&clk, "81022")); }
  void TearDown() override {
    ref_.reset();
    board_test::devices_release();
  }

  // The chip as a test looks at it: the board keeps polling only what its
  // own frames started, as in a session.
  zelt::emu_chip* board_chip() { return zelt::emu_board_chip_state(0); }
  void cmd(const char* text) {
    char line[256];
    snprintf(line, sizeof line, "%s", text);
    cmd_execute(0, line);
  }
  void cmdf(const char* format, uint32_t value) {
    char line[128];
    snprintf(line, sizeof line, format, value);
    cmd(line);
  }
  void cmdf(const char* format, uint32_t value, uint32_t more) {
    char line[128];
    snprintf(line, sizeof line, format, value, more);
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
  // The pc as the debugger shows it.
  uint32_t shown_pc() {
    uint32_t pc = 0;
    EXPECT_TRUE(run_reg_read(0, "pc", &pc));
    return pc;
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
    zelt::chip* ref = reference();
    ASSERT_NE(ref, nullptr);
    free_port port(p.end);
    int halted = 0;
    reference_clocks = 0;
    for (int i = 0; i < 100 && !halted; i++)
      reference_clocks += uint32_t(ref->run(10000, port, &halted));
    ASSERT_EQ(halted, 1);
    ASSERT_EQ(ref->reg_read(zelt::EMU_REG_PC), p.end);
    want = state_of(ref);
    for (const result& r : p.results) {
      uint32_t v = r.space == REG ? ref->reg_read(int(r.address)) : ref->mem_read(r.space, r.address);
      EXPECT_TRUE(v >= r.low && v <= r.high)
          << p.name << ": the reference ends with " << (r.space == REG ? "register " : "word ")
          << std::hex << r.address << " = $" << v;
    }
  }

  // A chip of its own with the program's image, pc at its start: one chip
  // for the test, powered on afresh for each reference run.
  zelt::chip* reference() {
    if (!ref_) ref_.reset(sim::sim_chip_create());
    zelt::chip* ref = ref_.get();
    if (!ref) return nullptr;
    ref->attach("81022", nullptr, 0);
    ref->power_on();
    for (int s = 0; s < 3; s++)
      for (uint32_t a = 0; a < MEM_WORDS; a++)
        if (image[s][a]) ref->mem_write(s, a, image[s][a]);
    ref->reg_write(zelt::EMU_REG_PC, prog->start);
    return ref;
  }

  // The clocks from the start to each pass of the address (or each read of
  // Y) in the run without stops.
  std::vector<uint32_t> clocks_of_passes(uint32_t at, bool y_reads) {
    std::vector<uint32_t> at_clock;
    zelt::chip* ref = reference();
    pass_port port(prog->end, at, y_reads);
    uint32_t clocks = 0;
    for (int i = 0; i < 100000; i++) {
      int halted = 0;
      clocks += uint32_t(ref->run(10000, port, &halted));
      if (halted && port.take_pass()) at_clock.push_back(clocks);
      if (port.ended()) break;
    }
    return at_clock;
  }

  // The passes of the address after the reference stopped as after_port
  // says, and the pc it went on at.
  uint32_t passes_after(uint32_t at, uint32_t k, const watch* w, uint32_t* resume_pc) {
    zelt::chip* ref = reference();
    after_port port(prog->end, at, k, w);
    int halted = 0;
    for (int i = 0; i < 100 && !halted; i++) ref->run(10000, port, &halted);
    *resume_pc = port.resume_pc();
    return port.passes();
  }

  // A stop after an instruction (a step, a data breakpoint), then a go with
  // a hardware breakpoint that counts at the pc shown: the go leaves that
  // address before the comparator sees it, as a go of the simulator does,
  // and the breakpoint counts the passes the reference makes after the stop.
  void count_after_stop(const char* method, uint32_t k, const watch* w) {
    uint32_t pc = shown_pc(), resume = 0;
    uint32_t want_passes = passes_after(pc, k, w, &resume);
    if (resume != pc) {
      fail_once(method, k, "the reference went on elsewhere");
      return;
    }
    cmdf("break p:$%x i1", pc);
    int gos = until_end("go");
    check(method, k);
    if (gos != 1) fail_once(method, k, "took " + std::to_string(gos) + " gos");
    if (cur_state->cnt[0] != want_passes)
      fail_once(method, k, "counted " + std::to_string(cur_state->cnt[0]) + " passes, want " +
                               std::to_string(want_passes));
  }

  // The chip powered on with the program's image, pc at its start, no
  // breakpoint, the counters of the actions at 0.
  void restart() {
    zelt::emu_chip_power_on(board_chip());
    for (int s = 0; s < 3; s++)
      for (uint32_t a = 0; a < MEM_WORDS; a++)
        if (image[s][a]) board_chip()->impl->mem_write(s, a, image[s][a]);
    cmd("break off");
    for (uint32_t& n : cur_state->cnt) n = 0;
    cmdf("change pc $%x", prog->start);
  }

  // Runs the command until the program reached its end, doing with the pc
  // shown at each stop what back says; the commands given.
  int until_end(const char* text, pc_back back = PC_KEPT) {
    int n = 0;
    while (!at_end() && n < COMMAND_LIMIT) {
      char line[64];
      snprintf(line, sizeof line, "%s", text);
      if (back == PC_CHANGED) cmdf("change pc $%x", shown_pc());
      if (back == PC_GO_FROM) snprintf(line, sizeof line, "%s $%x", text, shown_pc());
      if (!run(line)) break;
      n++;
    }
    return n;
  }

  // The chip at the end holds what the reference does. A method reports its
  // first few failures only.
  void check(const char* method, uint32_t at = 0) {
    std::string d = at_end() ? difference(state_of(board_chip()->impl), want)
                             : "the program did not reach its end";
    fail_once(method, at, d);
  }
  void fail_once(const char* method, uint32_t at, const std::string& d) {
    if (d.empty() || ++failures[method] > 3) return;
    ADD_FAILURE() << prog->name << ", " << method << " $" << std::hex << at << ": " << d;
  }
  // One breakpoint defined by the command, then go to the end: the result,
  // and the number of gos it took (want: 0 for any).
  void break_then_go(const char* method, const char* definition, uint32_t at, int gos = 0,
                     pc_back back = PC_KEPT) {
    restart();
    cmdf(definition, at);
    int n = until_end("go", back);
    check(method, at);
    if (gos && n != gos) fail_once(method, at, "took " + std::to_string(n) + " gos");
  }

  // Stops at every instruction boundary: trace, step then go, until, next,
  // with the pc written back or not.
  void stop_at_boundaries() {
    restart();
    EXPECT_EQ(until_end("go"), 1);
    check("go without stops");

    restart();
    int boundaries = until_end("trace 1");
    EXPECT_GT(boundaries, 50);
    check("trace 1 at every boundary");

    restart();
    until_end("trace 1", PC_CHANGED);
    check("trace 1, the pc written back at every stop");

    // Every boundary of a short program; of a long one, a sample spread
    // over the whole run.
    int stride = boundaries > 200 ? boundaries / 64 : 1;
    char line[32];
    for (int k = 1; k < boundaries; k += stride) {
      restart();
      snprintf(line, sizeof line, "step $%x", k);
      if (run(line)) until_end("go");
      check("step, then go, after instructions", uint32_t(k));

      // The same with the pc shown written back: change pc, or go from it.
      restart();
      if (run(line)) until_end("go", k % 2 ? PC_CHANGED : PC_GO_FROM);
      check("step, then go from the pc shown, after instructions", uint32_t(k));

      restart();
      if (run(line) && !at_end())
        count_after_stop("step, then go with a breakpoint that counts at the pc shown",
                         uint32_t(k), nullptr);
    }

    restart();
    until_end("next");
    check("next at every line");

    restart();
    until_end("next", PC_CHANGED);
    check("next at every line, the pc written back");
  }

  // Breakpoints at every address of the program: hardware and software,
  // plain, counted, with a condition, with actions that go on, under the
  // condition keywords (all sixteen, or for a long program a few in turn,
  // with the plainer kinds that the short ones cover left out); until
  // there.
  void stop_at_addresses(int keywords) {
    const program& p = *prog;
    bool full = keywords == 16;
    for (size_t i = 0; i < p.code.size(); i++) {
      uint32_t at = p.code[i].at;
      break_then_go("hardware breakpoint, the pc written back", "break p:$%x", at, 0,
                    i % 2 ? PC_CHANGED : PC_GO_FROM);
      break_then_go("software breakpoint, the pc written back", "break al p:$%x", at, 0,
                    i % 2 ? PC_GO_FROM : PC_CHANGED);
      // Never reached: the count outlasts the run.
      break_then_go("hardware breakpoint counted past the end", "break p:$%x $7fff", at, 1);
      if (full) {
        break_then_go("hardware breakpoint", "break p:$%x", at);
        break_then_go("software breakpoint", "break al p:$%x", at);
        break_then_go("hardware breakpoint every second pass", "break p:$%x 2", at);
        break_then_go("hardware breakpoint with a condition", "break p:$%x t(r1&1)", at);
      }

      restart();
      char line[32];
      snprintf(line, sizeof line, "until p:$%x", at);
      until_end(line);
      check("until", at);

      // Breakpoints that let the run go on past them: one go runs through
      // all their stops. On the closing debug instruction the step over a
      // software one ends with the program's own stop there.
      break_then_go("software breakpoint counted past the end", "break al p:$%x $7fff", at, 1);
      break_then_go("hardware breakpoint that notes", "break p:$%x n", at, 1);
      break_then_go("hardware breakpoint that counts", "break p:$%x i1", at, 1);
      break_then_go("software breakpoint that counts", "break al p:$%x i2", at, 1);
      if (full) {
        break_then_go("software breakpoint every second pass", "break al p:$%x 2", at);
        break_then_go("software breakpoint with a condition", "break al p:$%x t(r1&1)", at);
        break_then_go("software breakpoint that notes", "break al p:$%x n", at, 1);
        break_then_go("hardware breakpoint that shows", "break p:$%x s", at, 1);
      }

      // One that does not hold passes, and the instruction under it runs
      // all the same.
      for (int k = 0; k < keywords; k++) {
        char definition[32];
        const char* cc = conditions[(i * size_t(keywords) + size_t(k)) % 16];
        snprintf(definition, sizeof definition, "break %s p:$%%x", cc);
        break_then_go("software breakpoint under a condition keyword", definition, at);
      }
    }
  }


  // The counters of the actions count every pass the program makes, a
  // counted breakpoint halts at its last pass and not before, and a go
  // that names a breakpoint halts at its nth hit.
  void count_passes(bool full) {
    for (const passes& c : prog->counts) {
      char what[64];
      snprintf(what, sizeof what, "$%x, %u passes", c.at, c.count);
      restart();
      cmdf("break p:$%x i1", c.at);
      cmdf("break al p:$%x i2", c.at);
      until_end("go");
      check("counting breakpoints", c.at);
      EXPECT_EQ(cur_state->cnt[0], c.count) << prog->name << ": hardware, " << what;
      EXPECT_EQ(cur_state->cnt[1], c.count) << prog->name << ": software, " << what;

      // With software breakpoints that go on everywhere else, the run goes
      // on after each of their stops from the instruction behind, whose
      // fetch the hardware one sees as well. (A long program's thousands of
      // such stops are left to the short ones.)
      if (full) {
        restart();
        cmdf("break p:$%x i1", c.at);
        for (const asm_line& l : prog->code)
          if (l.at != c.at) cmdf("break al p:$%x i2", l.at);
        until_end("go");
        check("counting among software breakpoints", c.at);
        EXPECT_EQ(cur_state->cnt[0], c.count) << prog->name << ": among software ones, " << what;
      }
      if (c.count == 0) continue;
      counted("hardware breakpoint at its last pass", "break p:$%x $%x", c.at, c.count, 2);
      counted("software breakpoint at its last pass", "break al p:$%x $%x", c.at, c.count, 2);
      counted("hardware breakpoint one pass more", "break p:$%x $%x", c.at, c.count + 1, 1);
      counted("software breakpoint one pass more", "break al p:$%x $%x", c.at, c.count + 1, 1);
      counted("go naming a breakpoint at its last pass", "break p:$%x", c.at, c.count, 2, true);
    }
  }

  // A breakpoint at the address with the count (or, named by go, with that
  // occurrence count), then go to the end: the result, and the gos it took.
  void counted(const char* method, const char* definition, uint32_t at, uint32_t count, int gos,
               bool named = false) {
    restart();
    char line[40];
    if (named) {
      cmdf(definition, at);
      snprintf(line, sizeof line, "go #1 :$%x", count);
    } else {
      cmdf(definition, at, count);
      snprintf(line, sizeof line, "go");
    }
    int n = run(line) ? 1 : 0;
    if (n) n += until_end("go");
    check(method, at);
    if (n != gos) fail_once(method, at, "took " + std::to_string(n) + " gos");
  }

  // A long run stopped once in each of its 512-clock slices: by a counted
  // hardware breakpoint at the loop's first word, and by a counted data
  // breakpoint on the program's Y reads. Every stop is reported, where
  // ever it falls, and the run goes on from it.
  void stop_in_every_slice(uint32_t loop, uint32_t passes) {
    ASSERT_GT(reference_clocks, 4 * SLICE);
    for (int kind = 0; kind < 2; kind++) {
      std::vector<uint32_t> at_clock = clocks_of_passes(loop, kind == 1);
      ASSERT_EQ(at_clock.size(), passes);
      const char* method =
          kind == 0 ? "a program breakpoint in each slice" : "a data breakpoint in each slice";
      std::vector<int> slices(reference_clocks / SLICE + 1, 0);
      for (uint32_t n = 1 + uint32_t(kind); n <= passes; n += 3) {
        restart();
        if (kind == 0) cmdf("break p:$%x $%x", loop, n);
        else cmdf("break r y:$0..$1ff $%x", n);
        bool stopped = run("go");
        if (!stopped || at_end()) {
          fail_once(method, n, stopped ? "the stop never came" : "the run did not stop");
          continue;
        }
        slices[at_clock[n - 1] / SLICE]++;
        until_end("go");
        check(method, n);
      }
      for (size_t k = 0; k + 1 < slices.size(); k++)
        EXPECT_GT(slices[k], 0) << method << ": none fell in slice " << k;
    }
  }

  // Data breakpoints on the words the program reads and writes, and on the
  // program's own addresses in X and Y, which no data access reaches.
  void stop_at_data() {
    const program& p = *prog;
    for (const watch& w : p.watches)
      for (const char* access : {"r", "w", "rw"}) {
        char definition[40];
        snprintf(definition, sizeof definition, "break %s %s:$%%x", access, space_name(w.space));
        break_then_go("data breakpoint", definition, w.address);
        break_then_go("data breakpoint, the pc written back", definition, w.address, 0, PC_CHANGED);
      }
    // The first access stops the run; a go with a breakpoint that counts at
    // the pc shown then takes the data breakpoint's place.
    for (const watch& w : p.watches) {
      restart();
      char definition[40];
      snprintf(definition, sizeof definition, "break %s:$%x", space_name(w.space), w.address);
      cmd(definition);
      if (run("go") && !at_end())
        count_after_stop("data breakpoint, then go with a breakpoint that counts at the pc shown",
                         w.address, &w);
    }
    uint32_t first = p.code.front().at, last = p.code.back().at;
    for (const char* space : {"x", "y"}) {
      restart();
      char line[64];
      snprintf(line, sizeof line, "break %s:$%x..$%x", space, first, last);
      cmd(line);
      EXPECT_EQ(until_end("go"), 1) << p.name << ": " << line;
      check("data breakpoint over the program's addresses", first);
    }
  }

  // The accesses of the word in the run without stops.
  uint32_t accesses_of(const watch& w) {
    zelt::chip* ref = reference();
    access_port port(prog->end, w);
    int halted = 0;
    for (int i = 0; i < 100 && !halted; i++) ref->run(10000, port, &halted);
    return port.hits();
  }

  // Data breakpoints with a software breakpoint at each address that goes
  // on: the instruction its step over runs may access the word. A halting
  // data breakpoint stops the run right behind the first access, where the
  // reference goes on after it (and a breakpoint that counts there then
  // counts the reference's passes); one that counts counts every access.
  void data_in_step_overs() {
    const program& p = *prog;
    for (const watch& w : p.watches) {
      uint32_t accesses = accesses_of(w);
      char data[48];
      for (const asm_line& l : p.code) {
        if (l.at == p.end) continue;
        restart();
        cmdf("break al p:$%x n", l.at);
        snprintf(data, sizeof data, "break rw %s:$%x", space_name(w.space), w.address);
        cmd(data);
        if (!run("go") || at_end()) {
          fail_once("data breakpoint beside a software one", l.at, "the data breakpoint never stopped");
          continue;
        }
        count_after_stop("data breakpoint beside a software one, then go with a breakpoint that "
                         "counts at the pc shown",
                         l.at, &w);

        restart();
        cmdf("break al p:$%x i2", l.at);
        snprintf(data, sizeof data, "break rw %s:$%x i3", space_name(w.space), w.address);
        cmd(data);
        until_end("go");
        check("counting data breakpoint beside a counting software one", l.at);
        if (cur_state->cnt[2] != accesses)
          fail_once("counting data breakpoint beside a counting software one", l.at,
                    "counted " + std::to_string(cur_state->cnt[2]) + " accesses of $" +
                        std::to_string(w.address) + ", want " + std::to_string(accesses));
      }
    }
  }

  void stop_everywhere(const program& p, int keywords = 16) {
    load(p);
    if (HasFatalFailure()) return;
    stop_at_boundaries();
    stop_at_addresses(keywords);
    count_passes(keywords == 16);
    stop_at_data();
    if (keywords == 16) data_in_step_overs();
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
TEST_F(ChipStops, TimerEndingWaits) { stop_everywhere(timer_waits); }
TEST_F(ChipStops, LongRun) { stop_everywhere(long_run, 2); }
TEST_F(ChipStops, StackOverflow) { stop_everywhere(stack_overflow); }
TEST_F(ChipStops, JumpsNotTakenAtALoopsLastWord) { stop_everywhere(loop_jumps); }
TEST_F(ChipStops, SelfJumpPollingTheTimer) { stop_everywhere(timer_poll); }
TEST_F(ChipStops, LongRunStopsInEverySlice) {
  load(long_run);
  if (!HasFatalFailure()) stop_in_every_slice(0x54, 192);
}
TEST_F(ChipStops, PassesServedElsewhere) {
  for (const program* p : {&fir, &timer_fast, &timer_long, &nested_loops}) served_elsewhere(*p);
}

}  // namespace
}  // namespace hw
