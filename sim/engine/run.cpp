// The run driver: every defined device that is not switched off gets one
// clock per iteration, in device-number order, in batches; nothing is
// clocked while the current device is stopped, and the run ends as soon as
// any such device has stopped (that one becomes current). Every front end
// drives a run through it: the console in a loop while the current device
// runs, the GUI simulator one batch per posted event.
#include <cstdio>
#include <new>

#include "base/alloc.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "core/prof_hooks.h"
#include "core/run.h"
#include "sim/engine/engine.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

struct clock_list {
  int count = 0;
  int dev[DEV_LIMIT];
  sim_device* engine[DEV_LIMIT];  // dev's engines, resolved once per batch
  // The defined devices, which the stop rule looks at after every clock.
  int defined_count = 0;
  int defined[DEV_LIMIT];
  uint64_t generation = 0;
};

void take_devices(clock_list& l) {
  l.count = 0;
  l.defined_count = 0;
  l.generation = sim_device_generation;
  for (int n = 0; n < DEV_LIMIT; n++) {
    device_inst* inst = device_inst_table[n];
    if (inst && inst->engine && !(inst->flags & SIM_ST_HELD)) {
      l.engine[l.count] = inst->engine;
      l.dev[l.count++] = n;
    }
    if (dbg_state_table[n]) l.defined[l.defined_count++] = n;
  }
}

// One clock of every device of the list numbered above `after`, in number
// order. A breakpoint's command that defined or freed a device has the list
// taken again, going on after the device just clocked.
void clock_pass(clock_list& l, int after) {
  int k = 0;
  while (k < l.count && l.dev[k] <= after) k++;
  for (; k < l.count; k++) {
    sim_clock_engine(*l.engine[k], l.dev[k]);
    if (l.generation != sim_device_generation) {
      int last = l.dev[k];
      take_devices(l);
      k = -1;
      while (k + 1 < l.count && l.dev[k + 1] <= last) k++;
    }
  }
}

// How a batch clocks its devices.
enum batch_kind {
  BATCH_PASSES,  // clock by clock, every device in turn
  BATCH_LONE,    // one device clocked, the current one: fused instructions
  BATCH_APART,   // devices that cannot see each other: fused, pass order kept
  BATCH_STRETCH, // the same, one device after the other (sim_run_stretch)
};

// Clocks left to make in pass order after a take-back whose passes did not
// stop the run (a breakpoint that counts, an illegal word's interrupt):
// until then a take-back would come in every batch. A run's own: the run's
// end, or devices defined or freed, start anew. Counted in clocks, so that
// longer batches rest as long.
constexpr int STRETCH_REST = 16 * SIM_SLICE_CLOCKS;
int stretch_rest = 0;
uint64_t stretch_rest_devices = 0;  // the device generation it was set in
// A long stretch of the run found a device storing into more pages than it
// keeps: the run's stretches are a GUI batch long (SIM_SLICE_CLOCKS). A
// run's own, as stretch_rest.
bool stretch_short = false;
uint64_t stretch_short_devices = 0;

// What the batch may count on, for each device clocked, and how it clocks
// them: fused instructions where nothing needs each clock of a device; for
// several devices only where none can reach another (sim_device_apart) and
// nothing looks at them all in a clock (the profiler).
batch_kind begin_batch(const clock_list& l, int clocks) {
  bool quiet = true;
  for (int k = 0; k < l.count; k++) quiet = sim_batch_begin(*l.engine[k]) == 0 && quiet;
  if (!quiet) return BATCH_PASSES;
  if (l.count == 1 && l.dev[0] == cur_device) return BATCH_LONE;
  if (l.count < 2 || !(sim_fast & SIM_FAST_APART) || prof_live) return BATCH_PASSES;
  bool current = false, stretches = (sim_fast & SIM_FAST_STRETCH) != 0;
  for (int k = 0; k < l.count; k++) {
    if (!sim_device_apart(*l.engine[k])) return BATCH_PASSES;
    current = current || l.dev[k] == cur_device;
    stretches = stretches && sim_stretch_fits(*l.engine[k]);
  }
  if (!current) return BATCH_PASSES;
  if (!stretches) return BATCH_APART;
  if (stretch_rest_devices != sim_device_generation) stretch_rest = 0;
  if (stretch_rest > 0) {
    stretch_rest -= clocks;
    return BATCH_APART;
  }
  return BATCH_STRETCH;
}

int index_of(const clock_list& l, int n) {
  for (int k = 0; k < l.count; k++)
    if (l.dev[k] == n) return k;
  return -1;
}

// The run is over: nothing is clocked any more. The devices keep their
// running flags (a device that holds a run request goes on with the next
// run), and so does a device other than the current one that stopped for
// want of memory: the shortage stopped the run, not the device's own run,
// and left stopped it ended every later run at once by the stop rule, with
// nothing said (a step after a step refused memory did nothing). A call
// of a target function that did not reach its own return by now is given
// up, on its own device. The current device is kept.
void end_run() {
  sim_services.flush_outputs();
  stretch_rest = 0;
  stretch_short = false;
  mem_swap_report_again();
  int current = cur_device;
  for (int n = 0; n < DEV_LIMIT; n++) {
    device_inst* inst = device_inst_table[n];
    if (!inst || !inst->engine || !inst->engine->stopped_short) continue;
    inst->engine->stopped_short = false;
    if (n != current && dbg_state_table[n]) dbg_state_table[n]->running = 1;
  }
  for (int n = 0; n < DEV_LIMIT; n++)
    if (device_inst_table[n] && device_inst_table[n]->engine)
      core_run_stopped(*device_inst_table[n]->engine);
  cdb_frames_free_all();
  for (int n = 0; n < DEV_LIMIT; n++)
    if (dev_defined(n) && cdb_call_pending(n)) {
      dev_select(n);
      cdb_call_abandon(n, 0);
    }
  dev_select(current);
}

bool runs(int n) {
  dbg_state* st = dbg_state_table[n];
  return st && st->running;
}

// The stop rule: the first defined device, in number order, that is
// switched on and not running becomes current and its session is shown.
// It runs after every clock, so it looks only at the defined devices.
bool stop_rule(const clock_list& l) {
  for (int k = 0; k < l.defined_count; k++) {
    int n = l.defined[k];
    dbg_state* st = dbg_state_table[n];
    device_inst* inst = device_inst_table[n];
    if (!st || st->running || !inst || (inst->flags & DEV_SWITCHED_OFF)) continue;
    dev_select(n);
    fe_select_session(n);
    return true;
  }
  return false;
}

}  // namespace

uint32_t sim_fast = SIM_FAST_ALL;
uint64_t sim_world_epoch = 0;
void (*sim_batch_observer)(int stopped) = nullptr;

namespace {

int run_slice(void (*status)(void* data, const char* text), void* data, int clocks) {
  if (!runs(cur_device)) {
    // The current device stopped (or went) between two slices.
    end_run();
    if (sim_batch_observer) sim_batch_observer(1);
    return 0;
  }
  const int mode = dbg_state_table[cur_device]->run_mode;
  const int batch = mode == RUN_TRACE ? 1 : clocks > 0 ? clocks : SIM_SLICE_CLOCKS;
  clock_list l;
  take_devices(l);
  for (int k = 0; k < l.count; k++) {
    // Commands between batches may have changed any pins, and a loaded
    // state the stream lists.
    sim_pins_touch_all(*l.engine[k]);
    stream_refresh_marks(*l.engine[k]);
    // A pc they wrote was written before the run's clocks: no breakpoint
    // over pc sees it in the first (as the program-address kinds do not
    // see the instruction a run begins with).
    l.engine[k]->inst->flags &= ~SIM_ST_PC;
  }
  bool stopped = false;
  bool thousands = status || prof_hooks.status_line;
  uint64_t epoch = sim_world_epoch;
  batch_kind kind = begin_batch(l, batch);
  bool taken_back = false;
  for (int i = 0; i < batch && !stopped;) {
    // The stop rule passes over a current device that runs: with it the only
    // defined device, nothing is left for the rule to find.
    if (!runs(cur_device) ||
        ((l.defined_count != 1 || l.defined[0] != cur_device) && stop_rule(l))) {
      stopped = true;
      break;
    }
    if (kind == BATCH_LONE) {
      // The only device defined: the stop rule has nothing to find, and
      // the engine runs its instructions on until something below has to
      // be looked at.
      if (l.defined_count == 1) i += sim_run_fused(*l.engine[0], l.dev[0], batch - i, thousands);
      else i += sim_clock_fused(*l.engine[0], l.dev[0], batch - i, thousands);
      if (l.generation != sim_device_generation) {
        // The devices a breakpoint's command defined get the pass's clock.
        int last = l.dev[0];
        take_devices(l);
        clock_pass(l, last);
        kind = BATCH_PASSES;
      }
    } else if (kind == BATCH_APART || kind == BATCH_STRETCH) {
      bool back = false;
      if (kind == BATCH_STRETCH) {
        if (stretch_short_devices != sim_device_generation) stretch_short = false;
        int span = batch - i;
        if (stretch_short && span > SIM_SLICE_CLOCKS) span = SIM_SLICE_CLOCKS;
        bool too_long = false;
        i += sim_run_stretch(l.engine, l.dev, l.count, span, index_of(l, cur_device), thousands, &back, &too_long);
        if (too_long) {
          stretch_short = true;
          stretch_short_devices = sim_device_generation;
        }
      } else
        i += sim_run_apart(l.engine, l.dev, l.count, batch - i, index_of(l, cur_device), thousands);
      if (back) {
        // (the rest of the batch goes in pass order)
        taken_back = true;
        kind = BATCH_APART;
      }
      if (l.generation != sim_device_generation) {
        take_devices(l);
        kind = BATCH_PASSES;
      }
    } else {
      i++;
      clock_pass(l, -1);
    }
    if (epoch != sim_world_epoch) {
      epoch = sim_world_epoch;
      batch_kind again = begin_batch(l, 0);
      if (again != kind) kind = BATCH_PASSES;
    }
    // With every device switched off nothing would ever stop the run (not
    // even the user, whose request a clock takes in): it ends here.
    if (l.count == 0) {
      stopped = true;
      break;
    }
    dbg_state* st = dbg_state_table[cur_device];
    if (!st || !st->running) {
      stopped = true;
      break;
    }
    device_inst* inst = device_inst_table[cur_device];
    bool long_run = st->run_mode == RUN_GO || st->run_mode > RUN_STEP_CYCLES;
    if (status && inst->cyc % 1000 == 0 && long_run) {
      char text[64];
      snprintf(text, sizeof text, "dev:%d pc:$%04lx cyc:%lu", cur_device, (unsigned long)inst->pc,
               (unsigned long)inst->cyc);
      status(data, text);
    }
    // A trace by lines ends its batch when the trace moves on to its next
    // stage; a trace by instructions has a batch of one clock.
    if ((mode == RUN_TRACE_LINE || mode == RUN_TRACE_LINE_CALL || mode == RUN_TRACE_LINE_BODY) &&
        st->run_mode != mode)
      break;
  }
  sim_batch_end();
  if (taken_back && !stopped) {
    stretch_rest = STRETCH_REST;
    stretch_rest_devices = sim_device_generation;
  }
  if (stopped) {
    end_run();
    if (sim_batch_observer) sim_batch_observer(1);
    return 0;
  }
  sim_services.flush_outputs();
  dev_make_current(cur_device);
  if (sim_batch_observer) sim_batch_observer(0);
  return 1;
}

}  // namespace

int sim_run_slice(void (*status)(void* data, const char* text), void* data, int clocks) {
  try {
    return run_slice(status, data, clocks);
  } catch (const std::bad_alloc&) {
    // A request of the standard library's that the heap refused in a clock
    // (a peripheral noting an access), which no service met itself: every
    // device stops where it stands, the refusal is said once, and the run
    // ends as at any stop.
    for (int n = 0; n < DEV_LIMIT; n++) {
      dbg_state* st = dbg_state_table[n];
      if (sim_device* d = sim_dev(n)) {
        d->keep = nullptr;
        if (st && st->running) d->stopped_short = true;
      }
      if (st) st->running = 0;
    }
    sim_batch_end();
    dsp_alloc_refused_new();
    end_run();
    if (sim_batch_observer) sim_batch_observer(1);
    return 0;
  }
}

int sim_run_alone(int n, int budget) {
  if (!dev_defined(n) || !device_inst_table[n]->engine) return 0;
  dbg_state* st = dbg_state_table[n];
  sim_device& d = *device_inst_table[n]->engine;
  uint64_t generation = sim_device_generation;
  // A device that stopped goes on: the host may have changed it meanwhile.
  if (!st->running) core_run_stopped(d);
  sim_pins_touch_all(d);
  stream_refresh_marks(d);
  bool thousands = prof_hooks.status_line != nullptr;
  uint64_t epoch = sim_world_epoch;
  bool fused = sim_batch_begin(d) == 0;
  int done = 0;
  while (done < budget) {
    if (fused) {
      done += sim_run_fused(d, n, budget - done, thousands);
    } else {
      sim_clock_engine(d, n);
      done++;
    }
    if (generation != sim_device_generation || !st->running) break;
    if (epoch != sim_world_epoch) {
      epoch = sim_world_epoch;
      fused = sim_batch_begin(d) == 0;
    }
  }
  // Only this device's batch began: it alone ends it, where the devices
  // stand as they stood (a chip's run is short, and ends at every stop).
  if (generation == sim_device_generation) {
    sim_late_settle_all();
    sim_device_sync(d);
    d.check_quiet = SIM_QUIET_NONE;
    d.quiet_step = false;
    d.cc.lazy = nullptr;
  } else {
    sim_batch_end();
  }
  sim_services.flush_outputs();
  if (sim_batch_observer) sim_batch_observer(!dev_defined(n) || !dbg_state_table[n]->running);
  return done;
}

int run_drive_device(int) {
  // The console between two keys: the run goes on while the current device
  // runs; a user interrupt reaches the devices through their clocks' stop
  // check, so it is only moved into the current device here.
  while (runs(cur_device) && sim_run_slice(nullptr, nullptr, SIM_CONSOLE_SLICE_CLOCKS)) fe_check_interrupt();
  return 0;
}

}  // namespace DSP_NS
