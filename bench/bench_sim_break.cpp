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

void setup(int breakpoints_kind) {
  if (keys[0] < 0 && pipe(keys) == 0) con_test_plain(keys[0]);
  dev_init_types();
  dev_define(0, "81022");
  dev_select(0);
  sim_device& d = *device_inst_table[0]->engine;
  d.steps[d.step_count++] = {program_step, d.core_group, 0};  // no asleep bit: always stepped
  // What the commands print goes nowhere; the benchmark's own lines stay.
  fflush(stdout);
  int saved = dup(1);
  FILE* quiet = fopen("/dev/null", "w");
  if (quiet) dup2(fileno(quiet), 1);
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
  fflush(stdout);
  if (saved >= 0) {
    dup2(saved, 1);
    close(saved);
  }
  if (quiet) fclose(quiet);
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
  fflush(stdout);
  int saved = dup(1);
  FILE* quiet = fopen("/dev/null", "w");
  if (quiet) dup2(fileno(quiet), 1);
  command("load " DSP_SOURCE_DIR "/tests/transcripts/sim_fir.dir/fir");
  double clocks = 0;
  for (auto _ : state) {
    command("change pc $40");
    uint32_t before = d.inst->cyc;
    dbg_state_table[0]->run_mode = RUN_GO;
    dbg_state_table[0]->run_count = 1;
    dbg_state_table[0]->running = 1;
    while (sim_run_slice()) {
    }
    clocks += double(d.inst->cyc - before);
  }
  fflush(stdout);
  if (saved >= 0) {
    dup2(saved, 1);
    close(saved);
  }
  if (quiet) fclose(quiet);
  state.counters["clocks/s"] = benchmark::Counter(clocks, benchmark::Counter::kIsRate);
  teardown();
  sim_break_fast = true;
}

}  // namespace

// The second argument: 1 the clock's summary of the list skips walks that
// cannot hit, 0 every clock walks the list (what it cost before).
BENCHMARK(BM_SimBreakFir)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}});
// 0 none, 1 ten memory reads, 2 ten register writes, 3 a parsed expression
// over cyc, 4 a register comparison of cyc.
BENCHMARK(BM_SimBreak)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK_MAIN();
