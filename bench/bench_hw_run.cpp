// Run control on the emulated hardware through the command dispatch and the
// whole run service: trace steps per second (each a stop, a register read,
// a report and a restart) and breakpoint hits per second on a loop.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_device.h"
#include "cmd/cmd.h"
#include "base/session.h"
#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/port.h"
#include "link/board.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace {

void run(const char* text) {
  char line[256];
  snprintf(line, sizeof line, "%s", text);
  hw::cmd_execute(0, line);
}

constexpr int TRACE_STEPS = 1000;

void BM_trace_steps(benchmark::State& state) {
  bench::device_up();
  run("display off");
  run("change p:0 $0c0000");  // jmp 0
  for (auto _ : state) {
    run("trace 1000");
    run("wait b");
  }
  state.counters["steps/s"] =
      benchmark::Counter(double(TRACE_STEPS) * double(state.iterations()), benchmark::Counter::kIsRate);
  hw::dev_free(0);
}
BENCHMARK(BM_trace_steps)->Unit(benchmark::kMillisecond);

constexpr int LOOP_PASSES = 500;

// A loop of three words with a counting breakpoint on one word and a halting
// one (count 500) on another: two serviced hits per pass.
void BM_breakpoint_hits(benchmark::State& state) {
  bench::device_up();
  run("display off");
  run("asm p:0 move (r0)+");
  run("asm p:1 nop");
  run("asm p:2 jmp 0");
  run("break al p:$1 i1");
  run("break al p:$2 500");
  for (auto _ : state) {
    run("change pc 0");
    run("go");
    run("wait b");
  }
  state.counters["hits/s"] =
      benchmark::Counter(2.0 * LOOP_PASSES * double(state.iterations()), benchmark::Counter::kIsRate);
  hw::dev_free(0);
}
BENCHMARK(BM_breakpoint_hits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
