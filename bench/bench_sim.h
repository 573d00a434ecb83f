// Shared pieces of the simulator benchmarks: devices that run until freed.
#pragma once
#include <benchmark/benchmark.h>

#include "model/device.h"
#include "sim/engine/engine.h"
#include "core/dev_life.h"

namespace bench {

// go on device n: never stops by itself.
inline void sim_run_free(int n) {
  sim::dbg_state* st = sim::dbg_state_table[n];
  st->run_mode = sim::RUN_GO;
  st->run_count = 1;
  st->running = 1;
}

inline void sim_free_all() {
  for (int n = 0; n < sim::DEV_LIMIT; n++) sim::dev_free(n);
}

// Batches of the run driver over the devices; how fast each advances and
// the clocks of all devices together per second.
// clocks: the batch's, the GUI's by default (SIM_CONSOLE_SLICE_CLOCKS: the
// consoles').
inline void sim_run_batches(benchmark::State& state, int devices, int batch = sim::SIM_SLICE_CLOCKS) {
  sim::cur_device = 0;
  sim::dev_make_current(0);
  for (auto _ : state) {
    if (!sim::sim_run_slice(nullptr, nullptr, batch)) state.SkipWithError("the run stopped");
  }
  double clocks = double(state.iterations()) * batch;
  state.counters["clocks/s per device"] = benchmark::Counter(clocks, benchmark::Counter::kIsRate);
  state.counters["device clocks/s"] =
      benchmark::Counter(clocks * devices, benchmark::Counter::kIsRate);
}

}  // namespace bench
