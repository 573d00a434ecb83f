// What the simulator's breakpoints and streams cost in the clock: one device
// of 81022 running go through the run driver while a step does what a
// program's instructions would (two X reads and a register write per
// clock), with no breakpoint and no stream, with ten memory or ten register
// breakpoints that never hit, and with an expression breakpoint over cyc,
// which is evaluated in every clock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "model/device.h"
#include "sim/core/core_regs.h"
#include "sim/core/memory.h"
#include "sim/debug/sim_break.h"
#include "sim/engine/engine.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

void program_step(sim_device& d, sim_group&) {
  core_mem_read(d, SP_XI, 0x10);
  core_mem_read(d, SP_XI, 0x11);
  core_write_row(d, CS_X0, d.inst->cyc & 0xff);
}

int keys[2] = {-1, -1};

void command(const char* text) {
  char line[256];
  snprintf(line, sizeof line, "%s", text);
  if (cmd_parse_line(line, 1)) cmd_execute(0, line);
}

// What the commands print goes nowhere while one stands; the benchmark's
// own lines stay.
struct quiet_stdout {
  int saved;
  FILE* quiet;
  quiet_stdout() {
    fflush(stdout);
    saved = dup(1);
    quiet = fopen("/dev/null", "w");
    if (quiet) dup2(fileno(quiet), 1);
  }
  ~quiet_stdout() {
    fflush(stdout);
    if (saved >= 0) {
      dup2(saved, 1);
      close(saved);
    }
    if (quiet) fclose(quiet);
  }
  quiet_stdout(const quiet_stdout&) = delete;
  quiet_stdout& operator=(const quiet_stdout&) = delete;
};

// The program from p:$40 to its debug instruction: its clocks.
double run_to_debug(sim_device& d) {
  command("change pc $40");
  uint32_t before = d.inst->cyc;
  dbg_state_table[0]->run_mode = RUN_GO;
  dbg_state_table[0]->run_count = 1;
  dbg_state_table[0]->running = 1;
  while (sim_run_slice()) {
  }
  return double(d.inst->cyc - before);
}

void setup(int breakpoints_kind) {
  if (keys[0] < 0 && pipe(keys) == 0) con_test_plain(keys[0]);
  dev_init_types();
  dev_define(0, "81022");
  dev_select(0);
  sim_device& d = *device_inst_table[0]->engine;
  d.steps[d.step_count++] = {program_step, d.core_group, 0};  // no asleep bit: always stepped
  quiet_stdout quiet;
  char text[64];
  for (int k = 0; k < 10 && breakpoints_kind == 1; k++) {
    snprintf(text, sizeof text, "break r x:$%x", 0x20 + k);
    command(text);
  }
  static const char* const regs[10] = {"r2", "r3", "r6", "r7", "n2", "n3", "n6", "n7", "m2", "m3"};
  for (int k = 0; k < 10 && breakpoints_kind == 2; k++) {
    snprintf(text, sizeof text, "break w %s", regs[k]);
    command(text);
  }
  if (breakpoints_kind == 3) command("break cyc>=`2000000000&&x0==1");
  if (breakpoints_kind == 4) command("break cyc>=`2000000000");
  dbg_state* st = dbg_state_table[0];
  st->run_mode = RUN_GO;
  st->run_count = 1;
  st->running = 1;
}

void teardown() {
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
}

void BM_SimBreak(benchmark::State& state) {
  setup(int(state.range(0)));
  for (auto _ : state) {
    if (!sim_run_slice()) state.SkipWithError("the run stopped");
  }
  double clocks = double(state.iterations()) * SIM_SLICE_CLOCKS;
  state.counters["clocks/s"] = benchmark::Counter(clocks, benchmark::Counter::kIsRate);
  teardown();
}

// The 8-tap FIR of the transcripts, run from its start to its debug
// instruction again and again: the rate of a real program, without and with
// breakpoints (the memory ones watch X words the program does not touch,
// the register ones registers it does not write).
void BM_SimBreakFir(benchmark::State& state) {
  sim_break_fast = state.range(1) != 0;
  setup(int(state.range(0)));
  sim_device& d = *device_inst_table[0]->engine;
  d.step_count--;  // no extra accesses: the program makes its own
  double clocks = 0;
  {
    quiet_stdout quiet;
    command("load " DSP_SOURCE_DIR "/tests/transcripts/sim_fir.dir/fir");
    for (auto _ : state) clocks += run_to_debug(d);
  }
  state.counters["clocks/s"] = benchmark::Counter(clocks, benchmark::Counter::kIsRate);
  teardown();
  sim_break_fast = true;
}

// The do-loop FIR of the engine's speed figures: an outer loop of $20
// passes over 4095 passes of the 8-tap filter, to its debug instruction,
// free and with a breakpoint of each kind that never hits. bench/fir_instructions
// counts the same kernel's instructions per clock.
const char* const kernel_lines[] = {
    "asm p:$40 move #0,r0", "asm p:$41 move #7,m0", "asm p:$42 move #0,r4", "asm p:$43 move #7,m4",
    "asm p:$44 move #$80,r1", "asm p:$45 move #$1f,m1", "asm p:$46 move #$80,r5", "asm p:$47 move #$1f,m5",
    "asm p:$48 do #$20,$53", "asm p:$4a do #$fff,$52", "asm p:$4c move x:(r1)+,x0", "asm p:$4d move x0,x:(r0)",
    "asm p:$4e clr a x:(r0)+,x0 y:(r4)+,y0", "asm p:$4f rep #7", "asm p:$50 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
    "asm p:$51 macr x0,y0,a (r0)-", "asm p:$52 move a,y:(r5)+", "asm p:$53 nop", "asm p:$54 debug",
};
const char* const kernel_breaks[] = {
    nullptr, "break x0==$654321&&a1==$abcdef", "break r1+r5==$1000", "break w n3",
    "break r1==$ffff||r5==$ffff", "break r5==$1234",
};

void BM_SimBreakKernel(benchmark::State& state) {
  setup(0);
  sim_device& d = *device_inst_table[0]->engine;
  d.step_count--;  // no extra accesses: the program makes its own
  double clocks = 0;
  {
    quiet_stdout quiet;
    for (const char* line : kernel_lines) command(line);
    char text[64];
    for (uint32_t i = 0; i < 8; i++) {
      snprintf(text, sizeof text, "change y:$%x $%x", i, 0x100000 * (i + 1));
      command(text);
    }
    for (uint32_t i = 0; i < 32; i++) {
      snprintf(text, sizeof text, "change x:$%x $%x", 0x80 + i, (i * 0x123457) & 0xFFFFFF);
      command(text);
    }
    if (const char* b = kernel_breaks[state.range(0)]) command(b);
    for (auto _ : state) clocks += run_to_debug(d);
  }
  state.counters["clocks/s"] = benchmark::Counter(clocks, benchmark::Counter::kIsRate);
  teardown();
}

}  // namespace

// 0 free, then one breakpoint that never hits: 1 a conjunction naming a1,
// 2 a sum, 3 a register never written, 4 a disjunction, 5 one comparison.
BENCHMARK(BM_SimBreakKernel)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
// The second argument: 1 the clock's summary of the list skips walks that
// cannot hit, 0 every clock walks the list (what it cost before).
BENCHMARK(BM_SimBreakFir)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}});
// 0 none, 1 ten memory reads, 2 ten register writes, 3 a parsed expression
// over cyc, 4 a register comparison of cyc.
BENCHMARK(BM_SimBreak)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK_MAIN();
