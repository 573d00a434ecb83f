// Clocks per second of the simulator's frame on a program of nops: the four
// phases, the core, the counter group, an idle step of every peripheral, the
// pin-state history and the stop evaluation, through the run driver. One
// device and 32 devices of type 81022.
#include <benchmark/benchmark.h>

#include "bench_sim.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

// What a peripheral's step costs while it has nothing to do: it looks at the
// reset and stop signals and at its enable bit, and returns.
void idle_step(sim_device& d, sim_group& g) {
  if (d.sig[SIG_RESET] | d.sig[SIG_STOP]) return;
  if (!(g.regs[0] & 1)) return;
  g.regs[sim_words(g) - 1]++;
}

void setup(int devices) {
  dev_init_types();
  for (int n = 0; n < devices; n++) {
    dev_define(n, "81022");
    sim_device& d = *device_inst_table[n]->engine;
    // Every peripheral group steps: the models still to come get the idle one.
    d.step_count = 0;
    for (int g = 1; g < d.group_count; g++) {
      sim_step_fn fn = d.groups[g].ops->clock_step ? d.groups[g].ops->clock_step : idle_step;
      d.steps[d.step_count++] = {fn, &d.groups[g], 0};  // no asleep bit: always stepped
    }
    bench::sim_run_free(n);
  }
}

void BM_SimClock(benchmark::State& state) {
  int devices = int(state.range(0));
  setup(devices);
  bench::sim_run_batches(state, devices);
  bench::sim_free_all();
}
BENCHMARK(BM_SimClock)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
