// The profiler's cost: one 81022 device running the 8-tap FIR kernel of
// bench_sim_fir (bench_fir.h) through the run driver, profiled (LOG p, every instruction
// boundary and memory access counted) and not profiled. The goal: profiled
// at most three times the plain cost, not profiled no cost to be measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_fir.h"
#include "bench_sim.h"
#include "sim/prof/prof.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

void BM_SimFirProfile(benchmark::State& state) {
  bool profiled = state.range(0) != 0;
  dev_init_types();
  dev_define(0, "81022");
  bench::fir_load(0);
  char dir[] = "/tmp/bench_prof_XXXXXX";
  if (!mkdtemp(dir)) abort();
  if (profiled) {
    dev_make_current(0);
    snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", dir);
    cmd_log_profile_on("prof", 3);  // overwrite
  }
  bench::sim_run_free(0);
  bench::sim_run_batches(state, 1);
  state.counters["instr/s"] = benchmark::Counter(double(device_inst_table[0]->ictr), benchmark::Counter::kIsRate);
  if (profiled) {
    dev_make_current(0);
    if (prof_select(false) && prof_cur->counters[PC_EXEC_INSTRS] == 0) state.SkipWithError("nothing counted");
    prof_cur->session = PSS_RESTORED;  // no report: only the collection is measured
    prof_end();
    prof_st->active = 0;
  }
  bench::sim_free_all();
  std::string rm = std::string("rm -rf ") + dir;
  if (system(rm.c_str()) != 0) abort();
}
BENCHMARK(BM_SimFirProfile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
