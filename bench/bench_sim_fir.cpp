// Simulated clocks per second of 81022 devices running an 8-tap FIR kernel
// from internal memory (no streams, no breakpoints, no profiler), through
// the run driver: 1, 2, 4, 8, 16 and 32 devices, each on the same program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "isa/asm.h"
#include "model/access.h"
#include "bench_sim.h"
#include "model/regs.h"

using namespace sim;

namespace {

// The kernel: a new sample from a ring of 32 in x:$80, the delay line
// (modulo 8) in x:0, the coefficients (modulo 8) in y:0, the outputs to a
// ring of 32 in y:$80; forever.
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
  uint32_t pc = 0x40;
  int g = -1, r = -1;
  dev_reg_find(n, "pc", &g, &r);
  uint32_t v[4] = {pc, 0, 0, 0};
  dev_reg_write(n, g, r, v);
}

void setup(int devices) {
  dev_init_types();
  for (int n = 0; n < devices; n++) {
    dev_define(n, "81022");
    load(n);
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

}  // namespace

BENCHMARK_MAIN();
