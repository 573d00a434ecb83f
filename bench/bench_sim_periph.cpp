// What a peripheral model costs the clock of its device: one 81022 device
// run by the run driver with the model's step taken out of the clock, with
// the model present but idle, and with the model at work. The core is
// whatever instruction stage the engine has.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "cmd/cmd.h"
#include "core/asm.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/engine/engine.h"
#include "sim/periph/periph_emi.h"
#include "sim/periph/periph_sai.h"
#include "sim/periph/periph_shi.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

sim_device& setup(const char* model) {
  dev_init_types();
  dev_define(0, model);
  dbg_state* st = dbg_state_table[0];
  st->run_mode = RUN_GO;
  st->run_count = 1;
  st->running = 1;
  cur_device = 0;
  dev_make_current(0);
  return *device_inst_table[0]->engine;
}

void teardown() {
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
}

// The device clocks without the step of group `name`.
void drop_step(sim_device& d, const char* name) {
  int kept = 0;
  for (int i = 0; i < d.step_count; i++)
    if (strcmp(d.type->groups[sim_index(d, *d.steps[i].g)].name, name) != 0)
      d.steps[kept++] = d.steps[i];
  d.step_count = kept;
}

void run(benchmark::State& state) {
  for (auto _ : state)
    if (!sim_run_slice()) state.SkipWithError("the run stopped");
  state.counters["clocks/s"] = benchmark::Counter(double(state.iterations()) * SIM_SLICE_CLOCKS,
                                                  benchmark::Counter::kIsRate);
}

enum { ABSENT = 0, IDLE = 1, ACTIVE = 2 };

// The SSI at its fastest bit clock (PM 0, no prescaler), sending and
// receiving 24-bit words in network mode on its own clock and frame sync.
void start_ssi(sim_device& d) {
  sim_bus_write(d, 0xffe1, 0x1f8, 1);
  sim_bus_write(d, 0xffec, 3u << 13 | 1u << 8, 1);
  sim_bus_write(d, 0xffed, 0x3000 | 0x800 | 0x200 | 0x20 | 0x10, 1);
  sim_bus_write(d, 0xffef, 0x123456, 1);
}
void BM_Ssi(benchmark::State& state) {
  sim_device& d = setup("81022");
  if (state.range(0) == ABSENT) drop_step(d, "ssi");
  if (state.range(0) == ACTIVE) start_ssi(d);
  run(state);
  teardown();
}
BENCHMARK(BM_Ssi)->Arg(ABSENT)->Arg(IDLE)->Arg(ACTIVE)->Unit(benchmark::kMicrosecond);

// The same with the core running an 8-tap FIR kernel over a ring of
// samples from internal memory, the measure the SSI's cost is held to: the
// kernel alone, and with the SSI at work beside it.
void load_fir(int n) {
  static const char* const kernel[] = {
      "move #0,r0", "move #7,m0", "move #0,r4", "move #7,m4", "move #$80,r1", "move #$1f,m1",
      "move #$80,r5", "move #$1f,m5", "move x:(r1)+,x0", "move x0,x:(r0)",
      "clr a x:(r0)+,x0 y:(r4)+,y0", "rep #7", "mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "macr x0,y0,a (r0)-", "move a,y:(r5)+", "jmp $48"};
  uint32_t a = 0x40;
  for (const char* line : kernel) {
    asm_line(line);
    for (int i = 0; i < asm_count(); i++) tgt_write_word(n, SP_P, a++, &asm_result.words[i]);
  }
  for (uint32_t i = 0; i < 32; i++) {
    uint32_t c = 0x100000 * (i % 8 + 1), x = (i * 0x123457) & 0xffffff;
    tgt_write_word(n, SP_Y, i % 8, &c);
    tgt_write_word(n, SP_X, 0x80 + i, &x);
  }
  int g = -1, r = -1;
  dev_reg_find(n, "pc", &g, &r);
  uint32_t pc[4] = {0x40, 0, 0, 0};
  dev_reg_write(n, g, r, pc);
}
// WITH_STREAMS: the SSI at work takes each received word from an input
// stream (a group of words repeated for ever) and writes each sent word to
// an output stream. The SSI at work, with its streams, should cost the
// kernel at most 30 % of its rate: /3 at least 0.7 times /1 (on a shared
// machine, compare runs of the two taken in turn).
enum { WITH_STREAMS = 3 };
void BM_SsiFir(benchmark::State& state) {
  sim_device& d = setup("81022");
  load_fir(0);
  char dir[] = "/tmp/bench_ssiXXXXXX";
  bool streams = state.range(0) == WITH_STREAMS && mkdtemp(dir);
  std::string in = std::string(dir) + "/in.io", out = std::string(dir) + "/out.io";
  if (streams) {
    if (FILE* f = fopen(in.c_str(), "w")) {
      fputs("( 123456 abcdef 5a5a5a )\n", f);
      fclose(f);
    }
    std::string open_in = "input ssi " + in, open_out = "output ssi " + out + " -o";
    cmd_execute(0, open_in.data());
    cmd_execute(0, open_out.data());
    if (!d.st->input_streams || !d.st->output_streams) state.SkipWithError("no streams");
  }
  if (state.range(0) != IDLE) start_ssi(d);
  run(state);
  teardown();
  if (streams) {
    remove(in.c_str());
    remove(out.c_str());
    rmdir(dir);
  }
}
BENCHMARK(BM_SsiFir)->Arg(IDLE)->Arg(ACTIVE)->Arg(WITH_STREAMS)->Unit(benchmark::kMicrosecond);

// The SCI sending and receiving 10-bit frames at its fastest divider.
void BM_Sci(benchmark::State& state) {
  sim_device& d = setup("81022");
  if (state.range(0) == ABSENT) drop_step(d, "sci");
  if (state.range(0) == ACTIVE) {
    sim_bus_write(d, 0xffe1, 0x7, 1);
    sim_bus_write(d, 0xfff0, 0x300 | 2, 1);
  }
  run(state);
  teardown();
}
BENCHMARK(BM_Sci)->Arg(ABSENT)->Arg(IDLE)->Arg(ACTIVE)->Unit(benchmark::kMicrosecond);

// The DAX sending frames on its internal clock.
void BM_Dax(benchmark::State& state) {
  sim_device& d = setup("81111");
  if (state.range(0) == ABSENT) drop_step(d, "dax");
  if (state.range(0) == ACTIVE) sim_bus_write(d, 0xffde, 1, 1);
  run(state);
  teardown();
}
BENCHMARK(BM_Dax)->Arg(ABSENT)->Arg(IDLE)->Arg(ACTIVE)->Unit(benchmark::kMicrosecond);

// The serial host interface, serial audio interface and external memory
// interface of 81044: absent, idle (as a reset leaves them), at work, and
// idle with the skip of idle steps off (IDLE_FULL).
enum { IDLE_FULL = 3 };

// The external memory interface on DRAM with a refresh due every few clocks.
void BM_Emi(benchmark::State& state) {
  sim_device& d = setup("81044");
  if (state.range(0) == ABSENT) drop_step(d, "emi");
  emi_skip_idle = state.range(0) != IDLE_FULL;
  if (state.range(0) == ACTIVE) {
    sim_bus_write(d, 0xffef, 0x800000 | 3u << 18 | 3, 1);  // EREF, EPS 3, ECD 3
    sim_bus_write(d, 0xffeb, 0x800000 | 0x20 | 5, 1);       // EME, DRAM, three byte lanes
  }
  run(state);
  teardown();
}
BENCHMARK(BM_Emi)->Arg(ABSENT)->Arg(IDLE)->Arg(ACTIVE)->Arg(IDLE_FULL)->Unit(benchmark::kMicrosecond);

// The FIR kernel in internal memory of 81044, with the external memory
// interface absent and present but idle: the kernel's rate is the goal.
// IDLE_AWAKE keeps the idle interface from sleeping: its step runs every
// clock and finds it idle.
enum { IDLE_AWAKE = 4 };
void BM_EmiFir(benchmark::State& state) {
  sim_device& d = setup("81044");
  load_fir(0);
  if (state.range(0) == ABSENT) drop_step(d, "emi");
  sim_skip_idle = state.range(0) != IDLE_AWAKE;
  run(state);
  sim_skip_idle = true;
  teardown();
}
BENCHMARK(BM_EmiFir)->Arg(ABSENT)->Arg(IDLE)->Arg(IDLE_AWAKE)->Unit(benchmark::kMicrosecond);

// The SHI as an SPI master whose divider runs at its fastest.
void BM_Shi(benchmark::State& state) {
  sim_device& d = setup("81044");
  if (state.range(0) == ABSENT) drop_step(d, "shi");
  shi_skip_idle = state.range(0) != IDLE_FULL;
  if (state.range(0) == ACTIVE) {
    uint32_t* pins = sim_pins_write(d, 2);
    pins[0] |= 2;  // ss high: no other master
    pins[1] |= 2;
    sim_bus_write(d, 0xfff0, 0x5, 1);
    sim_bus_write(d, 0xfff1, 0x41, 1);
  }
  run(state);
  teardown();
}
BENCHMARK(BM_Shi)->Arg(ABSENT)->Arg(IDLE)->Arg(ACTIVE)->Arg(IDLE_FULL)->Unit(benchmark::kMicrosecond);

// The SAI with both sections masters at the fastest bit clock.
void BM_Sai(benchmark::State& state) {
  sim_device& d = setup("81044");
  if (state.range(0) == ABSENT) drop_step(d, "sai");
  sai_skip_idle = state.range(0) != IDLE_FULL;
  if (state.range(0) == ACTIVE) {
    sim_bus_write(d, 0xffe0, 0x100, 1);
    sim_bus_write(d, 0xffe1, 0x8 | 0x10 | 3, 1);
    sim_bus_write(d, 0xffe4, 0x8 | 0x10 | 7, 1);
  }
  run(state);
  teardown();
}
BENCHMARK(BM_Sai)->Arg(ABSENT)->Arg(IDLE)->Arg(ACTIVE)->Arg(IDLE_FULL)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
