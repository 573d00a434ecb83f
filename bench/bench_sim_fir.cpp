// Simulated clocks per second of 81022 devices running an 8-tap FIR kernel
// from internal memory (no streams, no breakpoints, no profiler), through
// the run driver: 1, 2, 4, 8, 16 and 32 devices, each on the same program,
// in the GUI's batches and in the consoles' longer ones.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench_fir.h"
#include "bench_sim.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

void setup(int devices) {
  dev_init_types();
  for (int n = 0; n < devices; n++) {
    dev_define(n, "81022");
    bench::fir_load(n);
    bench::sim_run_free(n);
  }
}

void BM_SimFir(benchmark::State& state) {
  int devices = int(state.range(0));
  setup(devices);
  bench::sim_run_batches(state, devices);
  state.counters["instr/s per device"] =
      benchmark::Counter(double(device_inst_table[0]->ictr), benchmark::Counter::kIsRate);
  bench::sim_free_all();
}
BENCHMARK(BM_SimFir)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// The same through the consoles' batches, which are longer: 1 and 32 devices.
void BM_SimFirConsole(benchmark::State& state) {
  int devices = int(state.range(0));
  setup(devices);
  bench::sim_run_batches(state, devices, SIM_CONSOLE_SLICE_CLOCKS);
  state.counters["instr/s per device"] =
      benchmark::Counter(double(device_inst_table[0]->ictr), benchmark::Counter::kIsRate);
  bench::sim_free_all();
}
BENCHMARK(BM_SimFirConsole)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
