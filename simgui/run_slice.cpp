// The run driver in the kit's event loop: one posted event advances every
// simulated device by one batch of the engine's run driver and posts itself
// again, so that menus, dialogs and typed commands are handled between two
// batches. At the stop every window updates, the prompt shows, and a
// running command file goes on.
#include "base/alloc.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/editor.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "sim/engine/engine.h"
#include "simgui/sim_gui.h"
#include "cmd/macro.h"

namespace DSP_NS {

namespace {

// A request of the run's was refused: said at its end.
bool run_refused = false;
// The devices that ran on where the refusal asked the run to stop: their
// stop is the program's, not their own, and their run requests stand for
// the next run (left stopped, the next step or go ended at once by the stop
// rule, where the first of them was found stopped, with nothing said).
bool ran_on[DEV_LIMIT];

// The counters in the status bar; the kit repaints it when the loop next
// paints, never here.
void show_status(void* bar, const char* text) {
  static_cast<kit::status_bar*>(bar)->set_text(text);
}

}  // namespace

int sim_gui_run_event(kit::event* e) {
  gui_run_event_taken(e);
  // Parked devices read as stopped: the park's end posts the run again.
  if (gui_quitting || gui_park_depth) return 1;
  gui_screen_set_hold(0);
  // The status bar goes with the main window: a run started before it
  // exists, or outliving it, shows no counters.
  kit::status_bar* bar = static_cast<kit::status_bar*>(e->data);
  if (bar && bar != gui_status_bar()) {
    bar = nullptr;
    e->data = nullptr;
  }
  bool more;
  {
    // (the run stops while the toolkit still has room to show why)
    const dsp_alloc_room room(DSP_ROOM_RUN);
    // A refusal stops the run at its next boundary and is said once, at
    // its end: each word that met the shortage said it again, hundreds of
    // lines in a row in one step command.
    const dsp_alloc_watch watch(true);
    more = sim_run_slice(bar ? show_status : nullptr, bar);
    if (watch.refused()) {
      if (more && !run_refused)
        for (int n = 0; n < DEV_LIMIT; n++) ran_on[n] = dbg_state_table[n] && dbg_state_table[n]->running;
      run_refused = true;
      if (more) ses_interrupt_request = 1;
    }
  }
  if (more) {
    gui_run_event_repost(e);
    return 1;
  }
  if (run_refused) {
    run_refused = false;
    for (int n = 0; n < DEV_LIMIT; n++) {
      if (ran_on[n] && n != cur_device && dbg_state_table[n]) dbg_state_table[n]->running = 1;
      ran_on[n] = false;
    }
    dsp_alloc_report("Insufficient memory: dsp_alloc");
  }
  // A Stop asked of the run (a user's, or the one a refused request asks)
  // ends with it: a device takes it only at a boundary of its own, and the
  // run's end can hold a device that took it before that boundary. Left
  // there, it ended the command file without a word at the first line after
  // that device was selected.
  ses_interrupt_request = 0;
  for (device_inst* inst : device_inst_table)
    if (inst) inst->abort = 0;
  fe_data_changed(FE_EVERY_DEVICE, 0);
  ses_show_prompt();
  if (bar) bar->set_text("");
  if (macro_running) {
    gui_post_macro_continue(e);
  } else {
    win_set_busy(0, FE_EVERY_DEVICE);  // the event is freed after it returns
  }
  return 1;
}

}  // namespace DSP_NS
