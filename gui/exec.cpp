// Running command lines: gui_execute, the run events that poll running
// targets and continue command files line by line, the waits, and the
// modal runs that park both around a nested loop.
#include <cstdint>
#include <cstdio>

#include "base/alloc.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "cmd/entry.h"
#include "core/run.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "core/dev_life.h"
#include "cmd/macro.h"

namespace DSP_NS {

int gui_wait_flag = 0;
int gui_modal_flag = 0;
int gui_restoring = 0;
int gui_refresh_pending = 0;
int gui_error_seen = 0;
int gui_quitting = 0;
int gui_park_depth = 0;
int gui_file_refresh = 0;

namespace {

// The pending run event and command-file continuation: one chain of each,
// so that a line of a command file never runs while another waits.
kit::event* run_ev = nullptr;
kit::event* cont_ev = nullptr;

// While a command file's turn runs its lines, the devices whose windows a
// line left to refresh: they refresh once, at the turn's end. A refresh per
// line went over every open window for each line, so that a file opening
// N windows updated windows N*N/2 times.
bool turn_running = false;
bool turn_refresh_due[DEV_LIMIT];

bool running(int n) {
  dbg_state* st = n >= 0 && n < DEV_LIMIT ? dbg_state_table[n] : nullptr;
  return st && st->running;
}

// Everything idle: the any-device windows, every stopped device's windows
// (in the simulator every window: nothing advances between two commands).
void all_idle() {
  if (gui_cfg.sim_run_driver) {
    win_set_busy(0, FE_EVERY_DEVICE);
    return;
  }
  win_set_busy(0, -1);
  for (int n = 0; n < DEV_LIMIT; n++)
    if (dbg_state_table[n] && !dbg_state_table[n]->running) win_set_busy(0, n);
}

// Services a running device one time; a failure marks it failed (no more
// polls until a command runs on it) and is reported once: by the service,
// or here when the service said nothing.
void service_once(int n, dbg_state* st) {
  gui_error_seen = 0;
  if (run_service_device(n) != -1 || dbg_state_table[n] != st) return;
  st->service_failed = 1;
  if (!gui_error_seen) {
    char text[64];
    snprintf(text, sizeof text, "Error servicing device Dv%d", n);
    fe_report_error(text);
  }
}

// A command file has ended, at its last line or abandoned: the program is
// idle again as after a typed line, with the prompt shown. Every way a file
// ends comes here, so that none leaves the windows busy.
void macro_ended() {
  all_idle();
  dev_select(cur_device);
  ses_show_prompt();
  dev_make_current(cur_device);
  gui_command_file_ended();
}

void clear_interrupts() {
  ses_interrupt_request = 0;
  if (cur_inst) cur_inst->abort = 0;
}

}  // namespace

void gui_no_memory() {
  dsp_alloc_report("Insufficient memory");
  bool any = false;
  for (int n = 0; n < DEV_LIMIT && !any; n++) any = running(n);
  if (any) {
    // The run stops at its next boundary, as at a Stop. Asked with nothing
    // running, the stop waited for the command file's next line, which the
    // simulator takes for a Stop of the file: the file was left without a
    // word and the program waited for a user.
    ses_interrupt_request = 1;
    gui_post_run_event();
  } else if (macro_running) {
    gui_post_macro_continue();
  } else {
    all_idle();
    dev_select(cur_device);
    ses_show_prompt();
  }
}

void gui_post_run_event() {
  if (!gui_cfg.run_event || run_ev || gui_quitting) return;
  // The run event shows its counters in the main window's status bar.
  run_ev = kit::event_new(gui_cfg.run_event, gui_status_bar());
  kit::event_post(run_ev);
}

// The run event's handler took it (it posts it again or lets it go).
void gui_run_event_taken(kit::event* e) {
  if (e == run_ev) run_ev = nullptr;
}

void gui_run_event_repost(kit::event* e) {
  kit::event_post(e);
  run_ev = e;
}

void gui_post_macro_continue(kit::event* reuse) {
  if (gui_quitting) return;
  if (cont_ev && cont_ev != reuse) return;  // one is pending already
  kit::event* e = reuse ? reuse : kit::event_new(gui_macro_continue, nullptr);
  e->handler = gui_wait_flag ? gui_wait_event : gui_macro_continue;
  // A pending wait is looked at again after a short sleep, not at once:
  // nothing else is to be done meanwhile.
  if (gui_wait_flag)
    kit::event_post_ms(e, GUI_WAIT_CHECK_MS);
  else
    kit::event_post(e);
  cont_ev = e;
}

void gui_execute(char* line) {
  if (!cur_inst) dev_make_current(cur_device);
  if (gui_cfg.device_checks && ses_refuse_while_running()) return;
  bool had_line = cmd_ps.line != nullptr;
  // Nothing runs while a layout is restored: every window busy and idle
  // again for each replayed line would make the restore quadratic.
  if (!macro_running && !gui_restoring) win_set_busy(1, FE_EVERY_DEVICE);
  cmd_history_push();
  clear_interrupts();
  cmd_execute(cur_device, line);
  if (gui_quitting) return;

  dbg_state* st = cur_state;
  if (st && st->running) {
    gui_post_run_event();
    // The simulator's run event continues the command file at the stop.
    if (macro_running && !gui_cfg.sim_run_driver) gui_post_macro_continue();
  } else if (macro_running) {
    gui_post_macro_continue();
  } else {
    if (!gui_restoring) all_idle();
    dev_select(cur_device);
    ses_show_prompt();
  }
  bool refresh = had_line || gui_cfg.sim_run_driver;
  bool stopped = st && st == cur_state && !gui_wait_flag && !st->running;
  if (stopped && refresh && turn_running) turn_refresh_due[cur_device] = true;
  if (stopped && refresh && !turn_running) {
    gui_screen_set_hold(1);  // the Session window's update releases it: one refresh
    fe_data_changed(cur_device, 0);
  } else if (gui_cfg.sim_run_driver) {
    fe_refresh();
  } else {
    if (view_window* w = win_find(WIN_COMMAND)) {
      if (w->update) w->update(w->dialog, 0);
    }
    fe_refresh();
  }
  dev_make_current(cur_device);
}

namespace {

void run_on_device(int, char* line) {
  if (!gui_quitting) gui_execute(line);
}

// The core's walk of a line's devices, as the GUI takes it: the one
// session window stays as the commands left it, a quit ends the walk, and
// the simulator refuses nothing.
ses_walk_rules walk_rules() {
  ses_walk_rules r;
  r.refuse_running = gui_cfg.device_checks;
  r.show_session = false;
  r.stop = &gui_quitting;
  return r;
}

}  // namespace

void gui_run_checked(char* line) { ses_run_checked_line(line, run_on_device, walk_rules()); }

int gui_run_line(const char* text) {
  return ses_run_command(text ? text : "", run_on_device, walk_rules());
}

// ---- run events ----

int gui_run_poll(kit::event* e) {
  if (e == run_ev) run_ev = nullptr;
  // Parked devices read as stopped: the park's end posts the poll again.
  if (gui_quitting || gui_park_depth) return 1;
  int keep = cur_device;
  bool all_stopped = true;
  for (int n = 0; n < DEV_LIMIT; n++) {
    device_inst* inst = device_inst_table[n];
    dbg_state* st = dbg_state_table[n];
    if (!inst || (inst->flags & DEV_SWITCHED_OFF) || !st || !st->running || st->service_failed)
      continue;
    all_stopped = false;
    dev_select(n);
    service_once(n, st);
    if (gui_quitting) return 1;
    if (!running(n) && !macro_running) win_set_busy(0, n);
  }
  if (dev_defined(keep)) dev_select(keep);
  // The pass that saw the last device stop ends the run at once.
  if (!all_stopped) {
    all_stopped = true;
    for (int n = 0; n < DEV_LIMIT; n++) {
      device_inst* inst = device_inst_table[n];
      dbg_state* st = dbg_state_table[n];
      if (inst && !(inst->flags & DEV_SWITCHED_OFF) && st && st->running && !st->service_failed)
        all_stopped = false;
    }
  }
  if (all_stopped) {
    ses_show_prompt();
    if (macro_running)
      gui_post_macro_continue(e);
    else
      all_idle();
  } else {
    kit::event_post(e);
    run_ev = e;
  }
  return 1;
}

// The lines of a command file run one after another in one turn of the
// loop, for this long (longer where the loop's work between two turns
// takes longer: gui_turn_pacer): the toolkit paints every window between two
// turns, and the windows a line opens take the keyboard only at the end of
// the turn (each window activated goes over all the others). A turn per
// line did both for every line, so that a file opening N windows took a
// time that grew with N squared. Progress still shows, and Stop and Ctrl-C
// are still taken, between two turns. (On the kit's clock: in tests its
// virtual one, on which a turn runs to a line that waits or runs.)
constexpr int64_t macro_turn_us = 100000;
static gui_turn_pacer macro_pacer;

int gui_macro_continue(kit::event* e) {
  if (e == cont_ev) cont_ev = nullptr;
  if (gui_quitting || !macro_running) return 1;
  if (gui_wait_flag) {
    gui_post_macro_continue(e);
    return 1;
  }
  {
    const int64_t turn_end = macro_pacer.start(macro_turn_us);
    gui_activation_hold hold;
    struct turn_scope {
      bool was = turn_running;
      turn_scope() { turn_running = true; }
      ~turn_scope() { turn_running = was; }
    } turn;
    for (;;) {
      static char line[CMD_LINE_BYTES];
      int have = cmd_macro_run(cur_device, line);
      if (!macro_running || !have) break;
      gui_run_checked(line);
      if (gui_quitting) return 1;
      if (!cur_state) dev_make_current(cur_device);
      // A line refused for a running device ran nothing that would schedule
      // the next one: the file goes on. (The simulator's run event goes on
      // with the file when the run the line started stops.)
      bool run_continues = gui_cfg.sim_run_driver && cur_state && cur_state->running;
      if (macro_running && !run_continues) gui_post_macro_continue();
      // The next line at once only where it would come next anyway: an
      // event a line posted, a run's poll or a wait goes first.
      if (!cont_ev || gui_wait_flag || !kit::event_next_due(cont_ev)) break;
      if (kit::clock_us() >= turn_end) {
        macro_pacer.ended_with_more();
        break;
      }
      kit::event_cancel(cont_ev);
      cont_ev = nullptr;
    }
  }
  if (gui_quitting) return 1;
  bool refreshed = false;
  if (!turn_running) {
    // The refresh the turn's lines left, as the file's own: an error of a
    // window's update ends a file that quits on error, as it did when each
    // line refreshed, also after the file's last line.
    gui_file_refresh = 1;
    for (int n = 0; n < DEV_LIMIT; n++) {
      if (!turn_refresh_due[n]) continue;
      turn_refresh_due[n] = false;
      if (dbg_state_table[n] && !dbg_state_table[n]->running) {
        fe_data_changed(n, 0);
        refreshed = refreshed || n == cur_device;
      }
      if (gui_quitting) break;
    }
    gui_file_refresh = 0;
    if (gui_quitting) return 1;
  }
  if (!macro_running) macro_ended();
  // The current device's windows once a turn: those the turn's lines
  // refreshed just now show its values already.
  if (!refreshed && cur_state && !cur_state->running) fe_data_changed(cur_device, 0);
  return 1;
}

int gui_wait_event(kit::event* e) {
  if (e == cont_ev) cont_ev = nullptr;
  if (gui_quitting || !macro_running) return 1;
  if (fe_check_interrupt()) {
    gui_wait_flag = 0;
    gui_wait_end_box();
    cmd_macro_abort_all();
    fe_report_error("MACRO_ABORTED");
    if (gui_quitting || macro_running) return 1;
    macro_ended();
    if (cur_state && !cur_state->running) fe_data_changed(cur_device, 0);
    return 1;
  }
  gui_post_macro_continue(e);
  return 1;
}

int gui_wait_poll_event(kit::event* e) {
  if (gui_quitting || !gui_wait_flag) return 1;
  // A parked device is no stopped one: the wait goes on after the nested
  // loop, polled slowly meanwhile.
  if (gui_park_depth) {
    kit::event_post(e, 0, 6);
    return 1;
  }
  int n = cur_device;
  dbg_state* st = cur_state;
  if (st && st->running && !st->service_failed) service_once(n, st);
  ses_set_help_line("{Wait command: Press the <Stop> button to continue.}\t");
  bool interrupted = ses_interrupt_request.load() || (cur_inst && cur_inst->abort);
  if (interrupted || !running(n) || (st && st->service_failed)) {
    gui_wait_flag = 0;
    if (!macro_running && !gui_quitting) {
      all_idle();
      ses_show_prompt();
    }
  } else {
    // The run poll keeps the device going meanwhile.
    kit::event_post_ms(e, GUI_WAIT_CHECK_MS);
  }
  return 1;
}

int gui_quit_event(kit::event* e) {
  int status = int(reinterpret_cast<intptr_t>(e->data)) - 1;
  kit::quit(status >= 0 ? status : ses_quit_on_error ? ses_exit_status : 0);
  return 1;
}

// ---- modal runs ----

gui_park::gui_park(bool mark_busy) : macro_(false), busy_(mark_busy) {
  gui_park_depth++;
  for (int n = 0; n < DEV_LIMIT; n++) {
    running_[n] = running(n);
    if (!running_[n]) continue;
    dbg_state_table[n]->running = 0;
    if (mark_busy) win_set_busy(1, n);
  }
  if (macro_running) {
    macro_ = true;
    macro_running = 0;
  }
}

gui_park::~gui_park() {
  gui_park_depth--;
  for (int n = 0; n < DEV_LIMIT; n++) {
    if (!running_[n] || !dbg_state_table[n]) continue;
    dbg_state_table[n]->running = 1;
    if (!busy_) win_set_busy(1, n);
  }
  if (gui_quitting) return;
  // The run events let themselves go while parked; a run started inside
  // the nested loop needs its event too.
  bool any = false;
  for (int n = 0; n < DEV_LIMIT; n++) any = any || running(n);
  if (any && !gui_park_depth) gui_post_run_event();
  if (macro_) {
    macro_running = 1;
    if (!(any && gui_cfg.sim_run_driver)) gui_post_macro_continue();
  }
}

kit::button* gui_run_modal_keep(kit::dialog* d) {
  kit::button* b = nullptr;
  if (!d) return b;
  {
    gui_park park;
    int was = gui_modal_flag;
    gui_modal_flag = 1;
    try {
      b = d->run_modal();
    } catch (const kit::error&) {
      // A kit failure ends the modal run like its close box.
      b = nullptr;
    }
    gui_modal_flag = was;
  }
  if (gui_refresh_pending && !gui_modal_flag) fe_data_changed(cur_device, 0);
  return b;
}

std::string gui_run_modal(kit::dialog* d) {
  kit::dialog_ref keep = d;
  kit::button* b = gui_run_modal_keep(d);
  std::string answer = b ? b->name() : "";
  if (keep) d->destroy();
  return answer;
}

void gui_run_chooser(kit::file_chooser* c) {
  if (!c) return;
  kit::dialog_ref keep = c;
  dev_make_current(cur_device);
  {
    gui_park park(true);
    int was = gui_modal_flag;
    gui_modal_flag = 1;
    try {
      c->run_modal();
    } catch (const kit::error&) {
    }
    gui_modal_flag = was;
  }
  if (keep) c->destroy();
  if (gui_refresh_pending && !gui_modal_flag) fe_data_changed(cur_device, 0);
}

// Forgets the pending events (they die with the kit) for the next start.
void gui_exec_reset() {
  run_ev = nullptr;
  cont_ev = nullptr;
  gui_wait_flag = 0;
  gui_modal_flag = 0;
  gui_restoring = 0;
  gui_refresh_pending = 0;
  gui_error_seen = 0;
  gui_quitting = 0;
  gui_park_depth = 0;
}

}  // namespace DSP_NS
