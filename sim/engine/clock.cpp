// The simulator clock: one clock of one device, in its fixed order: input
// streams, the core, the peripherals in group order, pin outputs, pin
// history, the cycle count, the stop evaluation, the profiler, the stop.
#include <cstring>

#include "sim/core/count.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

// The device becomes the current one: what the models' slots and the
// commands run from a breakpoint see.
inline void sim_clock_phase0(sim_device& d) {
  cur_inst = d.inst;
  cur_type = d.type;
  cur_ext = d.ext;
  cur_state = d.st;
  d.st->running = 1;
  // A model given values by its input streams in this clock does not sleep
  // through it. Pins the streams write wake their watchers as they are
  // written, and the register and bus writes wake their models.
  d.asleep &= ~d.stream_wakers;
  if (d.clock_inputs) stream_service_inputs(d);
  if (prof_live) prof_sample(d);
  d.core_step(d, *d.core_group);
}

// The fixed points between the core and the peripherals: no model works here.
inline void sim_clock_phase1(sim_device&) {}
inline void sim_clock_phase2(sim_device&) {}

// A pin-state group that nothing wrote in this clock already equals its
// previous half; only the written ones are copied.
inline void copy_pin_history(sim_device& d) {
  uint32_t dirty = d.pins_dirty;
  if (!dirty) return;
  d.pins_dirty = 0;
  while (dirty) {
    int p = __builtin_ctz(dirty);
    dirty &= dirty - 1;
    uint32_t* cur = d.pins + p * PIN_STATE_WORDS;
    memcpy(cur + PIN_HALF_WORDS, cur, sizeof(uint32_t) * PIN_HALF_WORDS);
  }
}

// A chip's core that halted before a debug instruction in this clock's
// first phase (it asks for the nap check's attention): the clock is not made
// (no peripheral steps, no cycle), and the device stops at the boundary it
// was at.
__attribute__((noinline)) bool sim_clock_halted(sim_device& d) {
  if (!(d.inst->flags & SIM_ST_HALT)) return false;
  if (sim_chip_hooks) sim_chip_hooks->boundary(d);
  d.inst->flags &= ~SIM_ST_HALT;
  d.st->running = 0;
  return true;
}

inline void sim_clock_phase3(sim_device& d, int n) {
  if (d.ticks >= d.wake_tick) {
    sim_step_nap_over(d);
    if (sim_clock_halted(d)) return;
  }
  // A step may wake a later group or put itself to sleep: asleep is read
  // again for each. The counter group's step, in every model's list and
  // run every clock, is taken in without the call through the list.
  const sim_step* end = d.steps + d.step_count;
  if ((d.asleep & d.early_steps) == d.early_steps && d.step_count &&
      end[-1].fn == count_step) {
    // The usual clock: every step before the counter group's (the last)
    // asleep; as none of them runs, none wakes another.
    if (!(d.asleep & end[-1].bit)) count_step(d, *end[-1].g);
  } else {
    for (const sim_step* s = d.steps; s != end; s++)
      if (!(d.asleep & s->bit)) {
        if (s->fn == count_step) count_step(d, *s->g);
        else s->fn(d, *s->g);
      }
  }
  d.ticks++;
  if (d.inst->flags & SIM_ST_DONE) core_boundary(d);
  if (d.pin_outputs) stream_output_pins(d);
  copy_pin_history(d);
  device_inst* inst = d.inst;
  dbg_state* st = d.st;
  uint64_t serial = d.serial;
  uint64_t generation = sim_device_generation;
  inst->cyc++;
  int stop = sim_break_check(d);
  // A command of a breakpoint may have freed or redefined the device: then
  // nothing of it is touched any more. Only a definition or a release moves
  // the generation, so the table is looked at only then.
  if (__builtin_expect(generation != sim_device_generation, 0)) {
    device_inst* now = device_inst_table[n];
    if (!now || !now->engine || now->engine->serial != serial) return;
  }
  if (stop) inst->flags |= SIM_ST_STOP;
  if (!(inst->flags & SIM_ST_BOUNDARY)) return;
  if (prof_live) prof_collect(n);
  if (sim_chip_hooks) sim_chip_hooks->boundary(d);
  inst->flags &= SIM_ST_STOP;
  if (inst->flags) {
    inst->flags = 0;
    st->running = 0;
  }
}

}  // namespace

const sim_chip_hook_record* sim_chip_hooks = nullptr;
void (*sim_chip_mem_ref)(sim_device& d, int space, uint32_t address, int write) = nullptr;

void sim_clock_device(int n) {
  if (n < 0 || n >= DEV_LIMIT) return;
  device_inst* inst = device_inst_table[n];
  if (!inst || !inst->engine) return;
  sim_clock_engine(*inst->engine, n);
}

void sim_clock_engine(sim_device& d, int n) {
  sim_clock_phase0(d);
  sim_clock_phase1(d);
  sim_clock_phase2(d);
  sim_clock_phase3(d, n);
}

}  // namespace DSP_NS
