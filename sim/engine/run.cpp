// The run driver: every defined device that is not held gets one clock per
// iteration, in device-number order, in batches; when one device stops, all
// stop together and the stopped one becomes current. Front ends call it
// between their own events (the console while it waits for a key or a wait
// command; later the GUI simulator from its event loop).
#include "cdb/cdb.h"
#include "core/run.h"
#include "sim/debug/streams.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

namespace {

struct clock_list {
  int count = 0;
  int dev[DEV_LIMIT];
  uint64_t generation = 0;
};

void take_devices(clock_list& l) {
  l.count = 0;
  l.generation = sim_device_generation;
  for (int n = 0; n < DEV_LIMIT; n++) {
    device_inst* inst = device_inst_table[n];
    if (inst && inst->engine && !(inst->flags & SIM_ST_HELD)) l.dev[l.count++] = n;
  }
}

// The run is over for every device; the one that stopped it (or, when none
// did, the current device) is current. A call of a target function that did
// not reach its own return by now is given up, on its own device.
void end_run(int stopped) {
  stream_flush_outputs();
  int current = stopped >= 0 && dev_defined(stopped) ? stopped : cur_device;
  for (int n = 0; n < DEV_LIMIT; n++) {
    if (dbg_state_table[n]) dbg_state_table[n]->running = 0;
    if (device_inst_table[n] && device_inst_table[n]->engine) core_run_stopped(*device_inst_table[n]->engine);
  }
  cdb_frames_free_all();
  for (int n = 0; n < DEV_LIMIT; n++)
    if (dev_defined(n) && cdb_call_pending(n)) {
      dev_select(n);
      cdb_call_abandon(n, 0);
    }
  dev_select(current);
}

}  // namespace

int sim_run_slice() {
  int current = cur_device;
  int batch = dev_defined(current) && dbg_state_table[current]->run_mode == RUN_TRACE
                  ? 1
                  : SIM_SLICE_CLOCKS;
  clock_list l;
  take_devices(l);
  bool any = false;
  for (int k = 0; k < l.count; k++) {
    any |= dbg_state_table[l.dev[k]]->running != 0;
    // Commands between batches may have changed any pins, and a loaded
    // state the stream lists.
    sim_pins_touch_all(*device_inst_table[l.dev[k]]->engine);
    stream_refresh_marks(*device_inst_table[l.dev[k]]->engine);
  }
  if (!any) {
    end_run(-1);
    return 0;
  }
  for (int i = 0; i < batch; i++) {
    for (int k = 0; k < l.count; k++) {
      sim_clock_device(l.dev[k]);
      if (l.generation != sim_device_generation) {
        // A breakpoint's command defined or freed a device: the list is
        // taken again, going on after the device just clocked.
        int last = l.dev[k];
        take_devices(l);
        k = -1;
        while (k + 1 < l.count && l.dev[k + 1] <= last) k++;
      }
    }
    if (l.count == 0) {
      end_run(-1);
      return 0;
    }
    for (int k = 0; k < l.count; k++)
      if (!dbg_state_table[l.dev[k]]->running) {
        end_run(l.dev[k]);
        return 0;
      }
  }
  stream_flush_outputs();
  dev_make_current(cur_device);
  return 1;
}

int sim_run_alone(int n, int budget) {
  if (!dev_defined(n) || !device_inst_table[n]->engine) return 0;
  dbg_state* st = dbg_state_table[n];
  uint64_t generation = sim_device_generation;
  // A device that stopped goes on: the host may have changed it meanwhile.
  if (!st->running) core_run_stopped(*device_inst_table[n]->engine);
  sim_pins_touch_all(*device_inst_table[n]->engine);
  stream_refresh_marks(*device_inst_table[n]->engine);
  int done = 0;
  while (done < budget) {
    sim_clock_device(n);
    done++;
    if (generation != sim_device_generation || !st->running) break;
  }
  stream_flush_outputs();
  return done;
}

int run_drive_device(int) {
  while (sim_run_slice()) {
  }
  return 0;
}

}  // namespace DSP_NS
