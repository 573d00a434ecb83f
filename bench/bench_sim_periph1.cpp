// What an idle peripheral model costs a device running an 8-tap FIR kernel:
// the device clocked with the model in its step list, as the reset left it
// (its step asleep) or switched on with nothing to do, against the same
// device with the model's step taken out. Types 81022, 81055 and 81111, one
// model at a time; ports and GPIO have no step and cost nothing. A model
// switched on is also measured with every step in full (no skip), as it
// cost before counting models slept until their events. Run with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true so
// that the cases alternate and share the machine's load. On a loaded
// machine the instructions per clock tell the cost apart from the noise:
// run one case under valgrind --tool=callgrind and divide sim_run_slice's
// inclusive count by its calls times SIM_SLICE_CLOCKS.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/asm.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/engine/engine.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

struct model_case {
  const char* type;
  const char* group;  // nullptr: every model of this bench absent
  bool on;            // switched on, else as the reset left it (asleep)
  bool full = false;  // every step in full: no step sleeps
};
const model_case cases[] = {
    {"81022", nullptr, false}, {"81022", "timer", false}, {"81022", "timer", true},
    {"81022", "host", false},  {"81022", "host", true},   {"81055", nullptr, false},
    {"81055", "timer", false}, {"81055", "timer", true},  {"81055", "host", false},
    {"81055", "host", true},   {"81055", "wdg", false},   {"81055", "wdg", true},
    {"81055", "pwm", false},   {"81055", "pwm", true},    {"81111", nullptr, false},
    {"81111", "host", false},  {"81111", "host", true},
    {"81022", "timer", true, true}, {"81055", "timer", true, true},
    {"81055", "wdg", true, true},   {"81055", "pwm", true, true},
    {"81022", "ssi", false}, {"81022", "ssi", true}, {"81022", "sci", false},
    {"81022", "sci", true},  {"81044", nullptr, false}, {"81044", "shi", false},
    {"81044", "shi", true},  {"81044", "sai", false}, {"81044", "sai", true},
};
const char* const measured[] = {"timer", "host", "wdg", "pwm", "ssi", "sci", "shi", "sai"};

bool is_measured(const char* name) {
  for (const char* m : measured)
    if (strcmp(m, name) == 0) return true;
  return false;
}

void xwrite(sim_device& d, uint32_t a, uint32_t v) { sim_bus_write(d, a, v, 1); }

// The kernel at $40: a sample from a ring in x:$80, the delay line in x:0,
// the coefficients in y:0, the outputs to a ring in y:$80; forever.
void load_fir(int n) {
  static const char* const kernel[] = {
      "move #0,r0", "move #7,m0", "move #0,r4", "move #7,m4", "move #$80,r1", "move #$1f,m1",
      "move #$80,r5", "move #$1f,m5", "move x:(r1)+,x0", "move x0,x:(r0)",
      "clr a x:(r0)+,x0 y:(r4)+,y0", "rep #7", "mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "macr x0,y0,a (r0)-", "move a,y:(r5)+", "jmp $48"};
  dev_make_current(n);
  uint32_t a = 0x40;
  for (const char* line : kernel) {
    asm_line(line);
    for (int i = 0; i < asm_count(); i++) tgt_write_word(n, SP_P, a++, &asm_result.words[i]);
  }
  for (uint32_t i = 0; i < 8; i++) {
    uint32_t c = 0x100000 * (i + 1);
    tgt_write_word(n, SP_Y, i, &c);
  }
  int g = -1, r = -1;
  dev_reg_find(n, "pc", &g, &r);
  uint32_t v[4] = {0x40, 0, 0, 0};
  dev_reg_write(n, g, r, v);
}

// Switched on, with nothing to do: a timer counting from the largest
// reload, the host owning its pins without a host on the bus, a watchdog
// with the longest period, the PWM with its prescalers on the peripheral
// clock and no channel enabled; the SSI owning its pins with its receiver
// on, waiting for an outside bit clock; the SCI owning its pins with its
// divider set, transmitter and receiver off; the SHI a slave that no master
// selects; the SAI's receiver on as a slave, no word select coming.
void switch_on(sim_device& d, const char* group) {
  if (strcmp(group, "timer") == 0) {
    xwrite(d, 0xffdf, 0xffffff);
    xwrite(d, 0xffde, 0x1);
  } else if (strcmp(group, "host") == 0) {
    xwrite(d, d.model == 0x1000 ? 0xffec : 0xffe0, 1);
  } else if (strcmp(group, "wdg") == 0) {
    xwrite(d, 0xffe7, 0xffff);
    xwrite(d, 0xffe6, 0x27);
  } else if (strcmp(group, "pwm") == 0) {
    xwrite(d, 0xffd9, 0x08);
    xwrite(d, 0xffd5, 0x08);
  } else if (strcmp(group, "ssi") == 0) {
    xwrite(d, 0xffe1, 0x1f8);
    xwrite(d, 0xffec, 3u << 13);
    xwrite(d, 0xffed, 0x2000);
  } else if (strcmp(group, "sci") == 0) {
    xwrite(d, 0xffe1, 0x7);
    xwrite(d, 0xfff2, 0x20);
  } else if (strcmp(group, "shi") == 0) {
    xwrite(d, 0xfff1, 0x1);
  } else if (strcmp(group, "sai") == 0) {
    xwrite(d, 0xffe1, 0x1);
  }
}

void BM_PeriphIdle(benchmark::State& state) {
  const model_case& c = cases[state.range(0)];
  sim_skip_idle = !c.full;
  dev_init_types();
  dev_define(0, c.type);
  load_fir(0);
  sim_device& d = *device_inst_table[0]->engine;
  int kept = 0;
  for (int i = 0; i < d.step_count; i++) {
    const char* name = d.type->groups[sim_index(d, *d.steps[i].g)].name;
    if (is_measured(name) && !(c.group && strcmp(name, c.group) == 0)) continue;
    d.steps[kept++] = d.steps[i];
  }
  d.step_count = kept;
  if (c.group && c.on) switch_on(d, c.group);
  dbg_state* st = dbg_state_table[0];
  st->run_mode = RUN_GO;
  st->run_count = 1;
  st->running = 1;
  cur_device = 0;
  dev_make_current(0);
  for (auto _ : state) {
    if (!sim_run_slice()) state.SkipWithError("the run stopped");
  }
  state.SetLabel(std::string(c.type) + " " + (c.group ? c.group : "none") +
                 (c.group ? (c.on ? " on" : " reset") : "") + (c.full ? " full" : ""));
  state.counters["clocks/s"] =
      benchmark::Counter(double(state.iterations()) * SIM_SLICE_CLOCKS, benchmark::Counter::kIsRate);
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  sim_skip_idle = true;
}
BENCHMARK(BM_PeriphIdle)->DenseRange(0, int(std::size(cases)) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
