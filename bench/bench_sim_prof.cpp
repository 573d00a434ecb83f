// The profiler's cost: one 81022 device running the 8-tap FIR kernel of
// bench_sim_fir through the run driver, profiled (LOG p, every instruction
// boundary and memory access counted) and not profiled. The goal: profiled
// at most three times the plain cost, not profiled no cost to be measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_sim.h"
#include "isa/asm.h"
#include "model/access.h"
#include "model/regs.h"
#include "sim/prof.h"

using namespace sim;

namespace {

const char* const kernel[] = {
    "move #0,r0", "move #7,m0", "move #0,r4", "move #7,m4", "move #$80,r1", "move #$1f,m1",
    "move #$80,r5", "move #$1f,m5",
    "move x:(r1)+,x0",  // $48: the loop
    "move x0,x:(r0)", "clr a x:(r0)+,x0 y:(r4)+,y0", "rep #7",
    "mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "macr x0,y0,a (r0)-", "move a,y:(r5)+", "jmp $48",
};

void load(int n) {
  dev_make_current(n);
  uint32_t a = 0x40;
  for (const char* line : kernel) {
    asm_line(line);
    int count = asm_count();
    if (count < 1) {
      fprintf(stderr, "cannot assemble %s\n", line);
      abort();
    }
    for (int i = 0; i < count; i++) tgt_write_word(n, SP_P, a++, &asm_result.words[i]);
  }
  for (uint32_t i = 0; i < 8; i++) {
    uint32_t c = 0x100000 * (i + 1);
    tgt_write_word(n, SP_Y, i, &c);
  }
  for (uint32_t i = 0; i < 32; i++) {
    uint32_t x = (i * 0x123457) & 0xFFFFFF;
    tgt_write_word(n, SP_X, 0x80 + i, &x);
  }
  int g = -1, r = -1;
  dev_reg_find(n, "pc", &g, &r);
  uint32_t v[4] = {0x40, 0, 0, 0};
  dev_reg_write(n, g, r, v);
}

void BM_SimFirProfile(benchmark::State& state) {
  bool profiled = state.range(0) != 0;
  dev_init_types();
  dev_define(0, "81022");
  load(0);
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
