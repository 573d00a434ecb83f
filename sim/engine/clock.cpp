// The simulator clock: one clock of one device, in its fixed order: input
// streams, the core, the peripherals in group order, pin outputs, pin
// history, the cycle count, the stop evaluation, the profiler, the stop.
#include <cstring>

#include "core/prof_hooks.h"
#include "core/run.h"
#include "base/session.h"
#include "sim/engine/count.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

namespace {

// The device becomes the current one: what the models' slots and the
// commands run from a breakpoint see.
inline void make_current(sim_device& d) {
  cur_inst = d.inst;
  cur_type = d.type;
  cur_ext = d.ext;
  cur_state = d.st;
}

// The device's globals made current where another device's clock moved
// them: what the models' slots, the stop evaluation and the commands it
// runs see. The fused path itself reads none of them.
inline void be_current(sim_device& d) {
  if (__builtin_expect(cur_inst != d.inst || cur_state != d.st, 0)) make_current(d);
}

// Phase 0 up to the core's step.
inline void phase0_inputs(sim_device& d) {
  d.st->running = 1;
  // A model given values by its input streams in this clock does not sleep
  // through it. Pins the streams write wake their watchers as they are
  // written, and the register and bus writes wake their models.
  d.asleep &= ~d.stream_wakers;
  if (d.clock_inputs) stream_service_inputs(d);
  if (prof_live) sim_prof_sample(d);
}

inline void sim_clock_phase0(sim_device& d) {
  make_current(d);
  phase0_inputs(d);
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
// Moves whenever a clock's stop evaluation went the full way or a core
// halted: only then may a device have stopped or a command have run, which
// is what sim_run_apart looks for after each device's turn.
uint64_t slow_stops = 0;

__attribute__((noinline)) bool sim_clock_halted(sim_device& d) {
  if (!(d.inst->flags & SIM_ST_HALT)) return false;
  slow_stops++;
  if (sim_chip_hooks) sim_chip_hooks->boundary(d);
  d.inst->flags &= ~SIM_ST_HALT;
  d.st->running = 0;
  return true;
}

// The steps of phase 3: the peripherals in group order.
inline void phase3_steps(sim_device& d) {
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
        if (s->fn == count_step) {
          count_step(d, *s->g);
        } else {
          d.step_at = s->bit;
          s->fn(d, *s->g);
        }
      }
    d.step_at = 0;
  }
}

// Phase 3 after the steps: pin outputs, pin history, the cycle count, the
// stop evaluation, the profiler, the stop.
__attribute__((always_inline)) inline bool stop_and_boundary(sim_device& d, int n);

__attribute__((always_inline)) inline void phase3_tail(sim_device& d, int n) {
  d.ticks++;
  if (d.inst->flags & SIM_ST_DONE) core_boundary(d);
  if (d.pin_outputs) stream_output_pins(d);
  copy_pin_history(d);
  d.inst->cyc++;
  stop_and_boundary(d, n);
}

// The stop evaluation and the boundary's end of a clock: false when a
// command freed or redefined the device.
__attribute__((always_inline)) inline bool stop_and_boundary(sim_device& d, int n) {
  device_inst* inst = d.inst;
  dbg_state* st = d.st;
  if (!sim_stop_quiet(d)) {
    // (in a stretch the device pauses before the evaluation, which then
    // comes in clock order, unless it only counts a hit)
    if (__builtin_expect(d.keep != nullptr, 0) && !sim_stretch_serves(d)) {
      sim_stretch_pause(d);
      return false;
    }
    slow_stops++;
    uint64_t serial = d.serial;
    uint64_t generation = sim_device_generation;
    be_current(d);
    sim_late_settle_all();
    sim_device_sync(d);
    int stop = sim_break_check(d);
    // A command of a breakpoint may have freed or redefined the device:
    // then nothing of it is touched any more. Only a definition or a
    // release moves the generation, so the table is looked at only then.
    if (__builtin_expect(generation != sim_device_generation, 0)) {
      device_inst* now = device_inst_table[n];
      if (!now || !now->engine || now->engine->serial != serial) return false;
    }
    if (stop) inst->flags |= SIM_ST_STOP;
  }
  if (!(inst->flags & SIM_ST_BOUNDARY)) return true;
  if (prof_live) sim_services.prof_boundary(d, n);
  if (sim_chip_hooks) sim_chip_hooks->boundary(d);
  inst->flags &= SIM_ST_STOP;
  if (inst->flags) {
    inst->flags = 0;
    st->running = 0;
  }
  return true;
}

inline void sim_clock_phase3(sim_device& d, int n) {
  if (d.ticks >= d.wake_tick) {
    sim_step_nap_over(d);
    if (sim_clock_halted(d)) return;
  }
  phase3_steps(d);
  phase3_tail(d, n);
}

// ---- fused instructions ----

// Clocks k = 0 to L-2 of a fused instruction of L clocks, after its begin,
// and the counter group's step of the last: the counter steps (the only
// step awake), the clock counts, and the stop checks off the boundary,
// which come to clearing the pc-written flag and counting a step of cycles
// down.
inline void fused_middle(sim_device& d, int L) {
  device_inst* inst = d.inst;
  // The counter group's steps, one a clock: the line inverted, the shown
  // words left until someone looks.
  d.sig[SIG_CLOCK] ^= uint32_t(L) & 1;
  if (d.count_group) d.count_stale = true;
  inst->cyc += uint32_t(L) - 1;
  d.ticks += uint64_t(L) - 1;
  inst->flags &= ~SIM_ST_PC;
  sim_step_count_clocks(d.st, L - 1);
}

// Whether the device's clocks in [cyc + 1, cyc + L - 1] reach a multiple
// of 1000, where a status line is shown.
inline bool thousand_inside(uint32_t cyc, int L) {
  return (cyc % 1000) + uint32_t(L) - 1 >= 1000;
}

}  // namespace

void sim_count_sync(sim_device& d) {
  d.count_stale = false;
  if (d.count_group) count_update(d, *d.count_group);
}

void sim_marks_fold(sim_device& d) {
  uint32_t* at = d.core_group->attr;
  for (uint64_t b = d.lazy_marks.read; b; b &= b - 1) at[__builtin_ctzll(b)] |= ATTR_TAKEN;
  for (uint64_t b = d.lazy_marks.change; b; b &= b - 1) at[__builtin_ctzll(b)] |= ATTR_CHANGE;
  d.lazy_marks = {};
}

namespace {

// A step (or a run that waits for an address) whose clocks may pass untold
// for a batch: nothing of the step is shown before it stops, and nothing
// else looks at its clocks (sim_step_passes).
bool step_may_be_quiet(const sim_device& d) {
  const dbg_state* st = d.st;
  const int mode = st->run_mode;
  return (sim_fast & SIM_FAST_QUIET_STEPS) &&
         (mode == RUN_STEP || mode == RUN_STEP_CYCLES || sim_waits_for_address(mode)) &&
         !(st->h_option && st->break_head) && !prof_live && !st->input_streams && !st->input_streams_timed &&
         !st->output_streams && !st->output_streams_timed && !d.periph_streams && !d.clock_inputs &&
         !d.pin_outputs && !d.history_outputs && !d.stream_wakers;
}

}  // namespace

uint32_t sim_batch_begin(sim_device& d) {
  dbg_state* st = d.st;
  sim_device_sync(d);
  d.check_quiet = SIM_QUIET_NONE;
  d.quiet_step = step_may_be_quiet(d);
  if ((sim_fast & SIM_FAST_QUIET) && ((st->run_mode == RUN_GO && st->run_count != 0) || d.quiet_step) &&
      !prof_hooks.status_line)
    d.check_quiet = !st->break_head               ? SIM_QUIET_ALL
                    : sim_services.break_prepare(d) ? SIM_QUIET_BREAK
                                                    : SIM_QUIET_NONE;
  // The marks gather from here on, but those of rows with streams; only in
  // a quiet batch, as any other folds them at every clock's stop check.
  d.cc.lazy = nullptr;
  if ((sim_fast & SIM_FAST_MARKS) && d.check_quiet && d.cc.marks) {
    uint64_t in = 0, out = 0;
    // A row is marked only while a stream of the device names it: with no
    // stream at all, none is (a chip's device never has one).
    if (st->input_streams || st->input_streams_timed || st->output_streams || st->output_streams_timed) {
      const uint32_t* at = d.core_group->attr;
      int rows = sim_rows(*d.core_group) < CS_REG_ROWS ? sim_rows(*d.core_group) : CS_REG_ROWS;
      for (int r = 0; r < rows; r++) {
        if (at[r] & ATTR_IN) in |= uint64_t(1) << r;
        if (at[r] & ATTR_OUT) out |= uint64_t(1) << r;
      }
    }
    d.cc.lazy_in = in;
    d.cc.lazy_out = out;
    d.cc.lazy = &d.lazy_marks;
  }
  if (!d.check_quiet) d.quiet_step = false;
  bool cio = st->cio_enabled;
  d.cio_at[0] = cio && st->cio_send_address ? uint32_t(st->cio_send_address) : 0x10000;
  d.cio_at[1] = cio && st->cio_receive_address ? uint32_t(st->cio_receive_address) : 0x10000;
  return sim_clock_needs(d);
}

void sim_batch_end() {
  sim_late_settle_all();
  for (int n = 0; n < DEV_LIMIT; n++)
    if (sim_device* d = sim_dev(n)) {
      sim_device_sync(*d);
      d->check_quiet = SIM_QUIET_NONE;
      d->quiet_step = false;
      d->cc.lazy = nullptr;
    }
}

uint32_t sim_clock_needs(sim_device& d) {
  uint32_t needs = 0;
  if (!(sim_fast & SIM_FAST_FUSE)) needs |= SIM_NEED_OFF;
  if (d.clock_inputs || d.pin_outputs || d.stream_wakers) needs |= SIM_NEED_STREAMS;
  if (!sim_services.break_boundary_only(d)) needs |= SIM_NEED_BREAK;
  int mode = d.st->run_mode;
  // (a quiet step's clocks off its boundaries need nothing, whatever mode
  // it goes on in: only a trace, which never is one, shows them)
  if (mode != RUN_GO && mode != RUN_STEP && mode != RUN_STEP_CYCLES && !d.quiet_step) needs |= SIM_NEED_MODE;
  if (d.core_step != core_step) needs |= SIM_NEED_STEPS;
  // Every peripheral step can sleep, and the counter group's, which runs in
  // every clock, is made by the fused instruction itself.
  d.fuse_sleepers = 0;
  d.count_group = nullptr;
  for (int k = 0; k < d.step_count; k++) {
    const sim_step& s = d.steps[k];
    if (s.fn == count_step && !d.count_group) {
      d.count_group = s.g;
      continue;
    }
    if (!s.bit || s.g == d.core_group || !sim_skip_idle) needs |= SIM_NEED_STEPS;
    d.fuse_sleepers |= s.bit;
  }
  d.clock_needs = needs;
  return needs;
}

namespace {

__attribute__((always_inline)) inline int fused_begun(sim_device& d, int n, int L, int budget,
                                                      bool thousands);

// The first clock of device n's next instruction: where the instruction may
// run fused (see sim_clock_fused), it is begun and its clocks L are
// answered, for fused_finish to make; else the clock is made in full and 0
// is answered.
__attribute__((always_inline)) inline int fused_begin(sim_device& d, int n, int budget, bool thousands) {
  if (!core_before_instruction(d) || ses_interrupt_request.load(std::memory_order_relaxed)) {
    sim_clock_engine(d, n);
    return 0;
  }
  // Phase 0 as the clock makes it: with nothing that needs every clock, no
  // stream waits for a turn or wakes a model.
  d.st->running = 1;
  if (prof_live) sim_prof_sample(d);
  return fused_begun(d, n, core_begin_fused(d), budget, thousands);
}

// fused_begin after the core began the instruction (L as core_begin_fused
// answers).
__attribute__((always_inline)) inline int fused_begun(sim_device& d, int n, int L, int budget,
                                                      bool thousands) {
  if (L == 0 || L < 0) {
    // Made as an ordinary clock, or halted before a debug instruction.
    be_current(d);
    sim_clock_phase1(d);
    sim_clock_phase2(d);
    sim_clock_phase3(d, n);
    return 0;
  }
  // What the begin may have moved: a model woken by an access, pins
  // written, a nap that ends within the instruction.
  if (L > budget || (d.asleep & d.fuse_sleepers) != d.fuse_sleepers || d.pins_dirty ||
      d.ticks + uint64_t(L) > d.wake_tick || (thousands && thousand_inside(d.inst->cyc, L))) {
    be_current(d);
    core_begin_rest(d);
    sim_clock_phase3(d, n);
    return 0;
  }
  return L;
}

// The rest of a begun fused instruction of L clocks.
__attribute__((always_inline)) inline void fused_finish(sim_device& d, int n, int L) {
  fused_middle(d, L);
  // The last clock: the core completes the instruction, then phase 3 as
  // every clock makes it after its steps.
  core_complete_fused(d);
  phase3_tail(d, n);
}

// A begun fused instruction made clock by clock after all: the rest of its
// first clock.
inline void fused_abandon(sim_device& d, int n) {
  make_current(d);
  core_begin_rest(d);
  sim_clock_phase3(d, n);
}

}  // namespace

int sim_clock_fused(sim_device& d, int n, int budget, bool thousands) {
  be_current(d);
  int L = fused_begin(d, n, budget, thousands);
  if (!L) return 1;
  fused_finish(d, n, L);
  return L;
}

int sim_run_fused(sim_device& d, int n, int budget, bool thousands) {
  // Only a breakpoint's command defines or frees a device in a run, and it
  // moves the epoch: the device is looked at only while the epoch stands.
  // A quiet step's clock that went the full way ends the call there: it may
  // have changed the mode (a trace by lines ends its batch then) or the
  // counters (a call of a target function that returned).
  const uint64_t epoch = sim_world_epoch, seen = slow_stops;
  dbg_state* st = d.st;
  device_inst* inst = d.inst;
  // A thousandth cycle ends the clocks, which count one cycle each: the
  // budget ends there, and no fused instruction passes over it.
  if (thousands) {
    int to = int(1000 - inst->cyc % 1000);
    if (to < budget) budget = to;
  }
  be_current(d);
  // The lean loop while what it rests on stands over the batch.
  const bool lean = (sim_fast & (SIM_FAST_LEAN | SIM_FAST_RECORDS)) == (SIM_FAST_LEAN | SIM_FAST_RECORDS) &&
                    d.clock_needs == 0 && !d.clock_inputs && !d.pin_outputs && !d.history_outputs &&
                    !d.stream_wakers &&
                    ((sim_fast & SIM_FAST_CHIP_LEAN) || (!sim_chip_hooks && !d.debug_halts));
  // Every clock's phase 0 sets it; the lean loop counts on it before its
  // first clock (a chip's run begins with it clear).
  if (lean) st->running = 1;
  int done = 0;
  do {
    int L;
    if (lean) {
      int made = 0;
      L = core_run_lean(d, n, budget - done, &made);
      done += made;
      if (L == CORE_LEAN_NONE) {
        if (done >= budget || epoch != sim_world_epoch || !st->running || (d.quiet_step && slow_stops != seen))
          break;
        L = fused_begin(d, n, budget - done, false);
      } else {
        L = fused_begun(d, n, L, budget - done, false);
      }
    } else {
      L = fused_begin(d, n, budget - done, false);
    }
    if (L) fused_finish(d, n, L);
    done += L ? L : 1;
  } while (done < budget && epoch == sim_world_epoch && st->running && !(d.quiet_step && slow_stops != seen));
  return done;
}

bool sim_boundary_stop(sim_device& d, int n) {
  return stop_and_boundary(d, n) && d.st->running;
}

bool sim_device_apart(const sim_device& d) {
  const dbg_state* st = d.st;
  return d.check_quiet && d.clock_needs == 0 && !st->input_streams && !st->input_streams_timed &&
         !st->output_streams && !st->output_streams_timed && !d.periph_streams && !d.clock_inputs &&
         !d.pin_outputs && !d.history_outputs && !d.stream_wakers;
}

namespace {

// The devices of fresh (by number) below `below`, each clocked as it stands
// now: a breakpoint's command defined them in the middle of a pass, after
// the device it ran on, and the clock-by-clock engine clocks them in it.
// Those left.
__attribute__((noinline)) uint32_t clock_fresh(uint32_t fresh, int below) {
  while (fresh && __builtin_ctz(fresh) < below) {
    int n = __builtin_ctz(fresh);
    fresh &= fresh - 1;
    const device_inst* inst = device_inst_table[n];
    if (inst && inst->engine && !(inst->flags & SIM_ST_HELD)) sim_clock_engine(*inst->engine, n);
  }
  return fresh;
}

}  // namespace

int sim_run_apart(sim_device* const* engine, const int* dev, int count, int budget, int current,
                  bool thousands) {
  // Each device's next action waits in the bucket of the pass that it ends
  // in: a clock, or a begun fused instruction (held) that ends its last
  // clock there. Actions run pass by pass, devices in number order within a
  // pass, so whatever any of them shows (a stop, the C I/O service's files
  // and lines) comes in the order of the clock-by-clock engine; what a
  // device does in between is its own. An instruction that would end
  // beyond the ring is made clock by clock.
  constexpr int RING = 64;
  uint32_t bucket[RING] = {};
  int t[DEV_LIMIT], held[DEV_LIMIT];
  // (what tells a device a command freed, or freed and defined again, from
  // the one the passes began with)
  uint64_t serial[DEV_LIMIT];
  for (int k = 0; k < count; k++) t[k] = held[k] = 0, serial[k] = engine[k]->serial;
  bucket[1] = count >= 32 ? ~0u : (1u << count) - 1;
  int end = budget;
  // The current device's thousandth cycle ends the passes (its status
  // line): it counts one cycle a pass.
  if (thousands && current >= 0) {
    int to = int(1000 - engine[current]->inst->cyc % 1000);
    if (to < end) end = to;
  }
  const uint64_t epoch = sim_world_epoch, generation = sim_device_generation;
  uint64_t seen = slow_stops;
  // Plain instructions the lean way (core_lean_begin), the others fused;
  // the held ones begun lean are marked.
  const bool lean = (sim_fast & (SIM_FAST_LEAN | SIM_FAST_RECORDS)) == (SIM_FAST_LEAN | SIM_FAST_RECORDS) &&
                    !sim_chip_hooks;
  // (a device's debug halts are set when it is attached as a chip: they
  // stand over the passes)
  uint32_t lean_held = 0, lean_ok = 0, fresh = 0;
  if (lean)
    for (int k = 0; k < count; k++)
      if (!engine[k]->debug_halts) lean_ok |= 1u << k;
  for (int p = 1; p <= end; p++) {
    // Nothing is put in the pass's own bucket while it runs (every action
    // puts its device in a later one): it is taken whole.
    uint32_t& slot = bucket[p & (RING - 1)];
    uint32_t due = slot, next = 0, later = 0;
    slot = 0;
    for (;;) {
      while (due) {
        int k = __builtin_ctz(due);
        uint32_t bit = 1u << k;
        due &= due - 1;
        sim_device& d = *engine[k];
        // What its instruction reaches of the model's hooks (an omr write
        // that switches memory blocks) works on the current device.
        be_current(d);
        if (lean_held & bit) {
          lean_held &= ~bit;
          core_lean_complete(d, dev[k]);
          held[k] = 0;
        } else if (held[k]) {
          fused_finish(d, dev[k], held[k]);
          held[k] = 0;
        } else {
          int L;
          if (lean_ok & bit) {
            int begun;
            L = core_lean_begin(d, end - t[k] < RING - 1 ? end - t[k] : RING - 1, &begun);
            if (L > 0) {
              lean_held |= bit;
              held[k] = L;
              bucket[(t[k] + L) & (RING - 1)] |= bit;
              continue;
            }
            L = begun == CORE_LEAN_NONE ? fused_begin(d, dev[k], end - t[k], false)
                                        : fused_begun(d, dev[k], begun, end - t[k], false);
          } else {
            L = fused_begin(d, dev[k], end - t[k], false);
          }
          if (L > 0 && L < RING) {
            held[k] = L;
            bucket[(t[k] + L) & (RING - 1)] |= bit;
            continue;
          }
          if (L > 0) fused_abandon(d, dev[k]);
        }
        t[k] = p;
        // A stop, a command or a quiet step's full evaluation ends the
        // passes here: every device is brought to this pass, the held ones
        // clock by clock (no instruction of theirs ends before it). A command may have freed devices, this one
        // too: those are not touched again, nor reached later in the pass;
        // those it defined after this one get their clock of the pass.
        if (__builtin_expect(seen != slow_stops, 0) &&
            (seen = slow_stops, epoch != sim_world_epoch || generation != sim_device_generation ||
                                    !d.st->running || d.quiet_step)) {
          uint32_t gone = 0;
          if (generation != sim_device_generation) {
            uint32_t listed = 0;
            for (int j = 0; j < count; j++) {
              const sim_device* e = sim_dev(dev[j]);
              if (e != engine[j] || e->serial != serial[j]) gone |= 1u << j;
              else listed |= 1u << dev[j];
            }
            for (int n = dev[k] + 1; n < DEV_LIMIT; n++) {
              const device_inst* inst = device_inst_table[n];
              if (inst && inst->engine && !(inst->flags & SIM_ST_HELD) && !(listed >> n & 1))
                fresh |= 1u << n;
            }
            // The rest of the pass goes one device at a time, with those
            // defined clocked among them in number order.
            later = (later | due) & ~gone;
            due = 0;
          }
          if (p < end) {
            end = p;
            for (int j = 0; j < count; j++) {
              if (!held[j] || t[j] + held[j] <= p) continue;
              bucket[(t[j] + held[j]) & (RING - 1)] &= ~(1u << j);
              held[j] = 0;
              lean_held &= ~(1u << j);
              if (gone & (1u << j)) continue;
              fused_abandon(*engine[j], dev[j]);
              for (t[j]++; t[j] < p; t[j]++) sim_clock_engine(*engine[j], dev[j]);
            }
          }
        }
        // (after the last pass no bucket is looked at: no test of the end)
        next |= bit;
      }
      if (__builtin_expect(!(later | fresh), 1)) break;
      fresh = clock_fresh(fresh, later ? dev[__builtin_ctz(later)] : DEV_LIMIT);
      due = later & -later;
      later &= later - 1;
    }
    bucket[(p + 1) & (RING - 1)] |= next;
  }
  return end;
}

const sim_chip_hook_record* sim_chip_hooks = nullptr;
int32_t prof_live = 0;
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
