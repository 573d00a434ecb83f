// The run service: a started device runs on its own; the host learns that it
// stopped by polling. Each stop is serviced here: the C library and data-file
// requests, the breakpoints of go, the counted steps and traces, the step
// engine's stops; then the stop is shown or the device restarted.
#include <cstdio>

#include "base/fe.h"
#include "cdb/cdb.h"
#include "core/brk.h"
#include "core/fmt.h"
#include "core/io_file.h"
#include "core/run.h"
#include "core/step.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/regs_owed.h"
#include "model/target.h"

namespace DSP_NS {

// Polls without a stop before a single step is given up.
constexpr int RUN_STEP_POLLS = 0x10000;
// The operating mode register's index on the debug path.
constexpr int RUN_CORE_OMR = 28;

namespace {

// The registers every stop reads, looked up once per model.
dev_reg_name reg_oscr{"oscr", nullptr, 0, 0, 0};
dev_reg_name reg_pc{"pc", nullptr, 0, 0, 0};
dev_reg_name reg_opabf0{"opabf0", nullptr, 0, 0, 0};
dev_reg_name reg_sr{"sr", nullptr, 0, 0, 0};
dev_reg_name reg_omr{"omr", nullptr, 0, 0, 0};

int known_read(int dev, dev_reg_name& reg, uint32_t* value) { return dev_reg_read_found(dev, &reg, value); }

int known_write(int dev, dev_reg_name& reg, uint32_t value) {
  int g = 0, r = 0;
  return dev_reg_find_known(dev, &reg, &g, &r) && dev_reg_write(dev, g, r, &value);
}

uint32_t oscr_of(int dev) {
  uint32_t v = 0;
  known_read(dev, reg_oscr, &v);
  return v;
}

// A run that ends by a failure takes its planted words out, so that no
// display, save or copy shows them.
void stop_after_failure(int dev, dbg_state* st) {
  st->running = 0;
  st->action_run = 0;
  brk_remove_all(dev);
}

int fail(int dev, dbg_state* st, const char* text, bool stop) {
  fe_report_error(text);
  if (stop) stop_after_failure(dev, st);
  return -1;
}

void print_trace_count(int dev, dbg_state* st) {
  char text[64];
  snprintf(text, sizeof text, "Trace Count = %ld; dev:%d", long(st->run_count), dev);
  fe_print_raw(text, 1);
}

// Where a stop left the chip. A planted debug word stops it before that
// word: it stands at the word's address, where the program's word under it
// is still to run. The program's own debug word stops it before that word
// too, but the pc it shows is where the run goes on behind it. Any other
// stop leaves it before the word at the pc it shows.
enum { STOP_OTHER, STOP_PLANTED, STOP_OWN };

struct stop_view {
  int kind;
  uint32_t at;  // the address it stands at (the debug word's, for STOP_OWN)
};

// The C library request where the chip stands (the pc): 1 served, 0 none,
// -1 failure (reported by the caller).
int service_cio() {
  int r = cio_service();
  return r == 0 || r == 1 ? r : -1;
}

// Data-file requests at a debug-instruction stop: 0 / -1.
int service_io(int dev, dbg_state* st, int* serviced) {
  st->input_eof = 0;
  if (!(oscr_of(dev) & RUN_OSCR_DEBUG)) return 0;
  if (iof_service_input(dev, serviced) != 0) return -1;
  if (iof_service_output(dev, serviced) != 0) return -1;
  return 0;
}

int service_passes(int dev, dbg_state* st, const stop_view& v, int* serviced);

// A breakpoint's action ran a command that started a run of its own (a
// step, a next): the stop being served is over, and the new run's stops
// are served as they come.
bool taken_over[DEV_LIMIT];

// The program's own debug word stopped the run where the chip stands: an
// action's run command there does not go on with it.
bool program_stops_here[DEV_LIMIT];

// The step over a planted word in a go that goes on at once: a plain step
// leaves the core registers owed to the go's next stop (run_single_step_wait).
bool defer_step_core[DEV_LIMIT];

// Go: the end-of-file, software and hardware passes, with the screen held
// so that a breakpoint's line and the display of its stop come together.
int service_breaks(int dev, dbg_state* st, const stop_view& v, int* serviced) {
  fe_screen_hold();
  int r = service_passes(dev, st, v, serviced);
  fe_screen_release();
  return r;
}

enum { P_EOF, P_SW, P_HW };

// The breakpoints of one pass that qualify for the stop are tried in number
// order; the first whose conditions hold is applied. A software breakpoint
// qualifies where the chip stands (at, the pc). 1 when any qualified, 0 when
// none, -1 on a failure.
int apply_pass(int dev, dbg_state* st, int pass, uint32_t at, int* halt, int* show, int* no_display) {
  bool any = false;
  uint32_t sr = 0;
  for (break_rec* b = st->break_head; b; b = b->next) {
    if (!b->enabled) continue;
    bool kind = pass == P_EOF ? brk_is_eof(b) : pass == P_SW ? brk_is_sw(b) && b->start == at
                                                              : brk_is_hw(b);
    if (!kind) continue;
    if (!any && pass == P_SW && !known_read(dev, reg_sr, &sr)) return -1;
    any = true;
    // A condition keyword that does not hold passes the breakpoint as a
    // false condition does: the program's instruction under it still runs.
    if (pass == P_SW && !brk_condition_holds(b, sr)) continue;
    if (!brk_eval_c_condition(b) || !brk_eval_condition(b)) continue;
    // The action may change the list: the walk ends here.
    int hit = brk_hit(dev, b, halt, show, no_display);
    if (hit < 0) return -1;
    if (hit > 0) taken_over[dev] = true;
    break;
  }
  return any ? 1 : 0;
}

bool still_ours(int dev, dbg_state* st) { return dev_defined(dev) && dbg_state_table[dev] == st; }

// A run that ends with the chip standing at the address: the C library
// request there is served and, in a go, the passes of the software
// breakpoints there count, as when the run goes on over them. 0 / -1
// (reported).
int serve_standing(int dev, dbg_state* st, uint32_t at, int* halt, int* show, int* no_display) {
  if (service_cio() < 0) {
    fe_report_error("Error servicing host io");
    return -1;
  }
  if (st->run_mode != RUN_GO) return 0;
  if (apply_pass(dev, st, P_SW, at, halt, show, no_display) < 0) {
    if (still_ours(dev, st)) fe_report_error("Error servicing breakpoints");
    return -1;
  }
  return 0;
}

int service_passes(int dev, dbg_state* st, const stop_view& v, int* serviced) {
  uint32_t oscr = oscr_of(dev);
  int halt = 0, show = 0, no_display = 0;
  int any = 0;
  for (int pass = P_EOF; pass <= P_HW; pass++) {
    if (pass == P_EOF && !((oscr & RUN_OSCR_DEBUG) && st->input_eof)) continue;
    // The program's own debug word is no breakpoint's: what stands behind
    // it counts when its stop ends the run.
    if (pass == P_SW && v.kind == STOP_OWN) continue;
    if (pass == P_HW && !(oscr & RUN_OSCR_HW)) continue;
    int r = apply_pass(dev, st, pass, v.at, &halt, &show, &no_display);
    if (r < 0 || !still_ours(dev, st)) return -1;
    any |= r;
    if (taken_over[dev]) {
      *serviced = 1;
      return 0;
    }
  }
  if (any) *serviced = 1;
  // (a stop that nothing served is the program's own: it ends the run)
  if (!*serviced) return 0;
  if (halt) {
    st->running = 0;
    if (brk_remove_all(dev) != 0) return -1;
    if (show) run_show_stop(dev, no_display);
    return 0;
  }
  // The run goes on: where it stops at its own debug word, the chip passes
  // that word itself when resumed.
  if (v.kind == STOP_OWN) {
    if (show) run_show_stop(dev, no_display);
    return 0;
  }
  // (a go follows at once: the core registers wait for its stop)
  defer_step_core[dev] = true;
  int r = run_go_on_from(dev, v.at, show, no_display);
  defer_step_core[dev] = false;
  return r < 0 ? -1 : 0;
}

int service_trace(int dev, dbg_state* st, const stop_view&, int* serviced) {
  if (!(oscr_of(dev) & RUN_OSCR_TRACE)) return 0;
  *serviced = 1;
  if (--st->run_count <= 0) st->running = 0;
  fe_screen_hold();
  print_trace_count(dev, st);
  run_show_stop(dev, 0);
  fe_screen_release();
  return 0;
}

// The C library stops planted for a step of several instructions come out
// with its end.
int end_step(int dev, dbg_state* st) {
  st->running = 0;
  int r = st->cio_stops_planted ? brk_remove_temporary(dev) : 0;
  run_show_stop(dev, 0);
  return r;
}

int service_step(int dev, dbg_state* st, const stop_view& v, int* serviced) {
  if (!(oscr_of(dev) & RUN_OSCR_TRACE)) {
    // A C library entry the step ran into before its count ran out, served
    // already: the step counts on from the count the trace counter has left
    // (it stopped before the entry's word, which is still to run).
    if (v.kind == STOP_PLANTED && *serviced) {
      uint32_t left = 0;
      if (!run_reg_read(dev, "otc", &left) && !run_reg_read(dev, "ocntr", &left)) return -1;
      st->run_count = int32_t(left) + 1;
    }
    return 0;
  }
  *serviced = 1;
  return end_step(dev, st);
}

int service_source(int dev, dbg_state* st, const stop_view& v, int* serviced) {
  uint32_t oscr = oscr_of(dev);
  bool step_stop = false;
  break_rec* temp = st->temp_stop;
  if (oscr & RUN_OSCR_TRACE) {
    step_stop = true;
  } else if (oscr & RUN_OSCR_DEBUG) {
    // (the pc is the temporary stop's address already: the chip stands there)
    if (temp && temp->enabled && v.kind == STOP_PLANTED && v.at == st->temp_stop_address) {
      if (brk_remove_temporary(dev) != 0) return -1;
      step_stop = true;
    } else if (temp && temp->enabled) {
      if (brk_remove_temporary(dev) != 0) return -1;
    }
  }
  if (!step_stop) return 0;
  *serviced = 1;
  int show = 0, stop = 0;
  run_step_decide(&show, &stop);
  if (stop) {
    st->running = 0;
    // Whatever the engine planted goes with the end of the run.
    if (temp && temp->enabled && brk_remove_temporary(dev) != 0) return -1;
    if (st->h_option && brk_remove_all(dev) != 0) return -1;
  }
  if (show) {
    int m = st->run_mode;
    fe_screen_hold();
    if (m == RUN_TRACE_LINE || m == RUN_TRACE_LINE_CALL || m == RUN_TRACE_LINE_BODY)
      print_trace_count(dev, st);
    run_show_stop(dev, 0);
    fe_screen_release();
  }
  return 0;
}

// A boundary of the run an action set: the chip stands at the pc after one
// instruction. As the simulator at every boundary: the software breakpoints
// at the pc (and a hardware breakpoint the step met) are applied first,
// with their actions; then the run request counts the boundary, unless an
// action's run command took it over. 0 / -1 (reported by the caller).
int service_action_boundary(int dev, dbg_state* st, const stop_view& v) {
  int halt = 0, show = 0, no_display = 0;
  fe_screen_hold();
  int r = apply_pass(dev, st, P_SW, v.at, &halt, &show, &no_display);
  if (r >= 0 && still_ours(dev, st) && !taken_over[dev] && (oscr_of(dev) & RUN_OSCR_HW))
    r = apply_pass(dev, st, P_HW, 0, &halt, &show, &no_display);
  if (r < 0 || !still_ours(dev, st) || taken_over[dev]) {
    fe_screen_release();
    return r < 0 || !still_ours(dev, st) ? -1 : 0;
  }
  // (the user's interrupt ends it where it stands, shown)
  if (halt || fe_check_interrupt()) {
    st->running = 0;
    st->action_run = 0;
    r = brk_remove_all(dev);
    if (show || !halt) run_show_stop(dev, no_display);
    fe_screen_release();
    return r;
  }
  if (show) run_show_stop(dev, no_display);
  fe_screen_release();
  return run_action_go_on(dev, 0);
}

struct mode_service {
  int (*fn)(int, dbg_state*, const stop_view&, int*);
  const char* error;
};

const mode_service& service_for(int mode) {
  static const mode_service go = {service_breaks, "Error servicing breakpoints"};
  static const mode_service trace = {service_trace, "Error tracing"};
  static const mode_service step = {service_step, "Error steping"};
  static const mode_service source = {service_source, "Error servicing source debug"};
  return mode == RUN_GO ? go : mode == RUN_TRACE ? trace : mode == RUN_STEP ? step : source;
}

}  // namespace

int run_single_step_wait(int dev, int* hw_hit) {
  const bool defer_core = dev >= 0 && dev < DEV_LIMIT && defer_step_core[dev];
  if (defer_core) defer_step_core[dev] = false;
  uint32_t oscr = 0, from = 0;
  if (!known_read(dev, reg_oscr, &oscr) || !known_read(dev, reg_pc, &from)) return -1;
  // The step operation itself takes the start pair of a written pc.
  if (!tgt_step(dev, 1)) return -1;
  int r = 0;
  for (int polls = 0; polls < RUN_STEP_POLLS; polls++) {
    r = tgt_poll_stopped(dev);
    if (r != 0) break;
    if (fe_check_interrupt()) break;
  }
  if (r != 1) return -1;
  if (!defer_core && !dev_read_all_regs(dev)) return -1;
  if (defer_core && dev_read_tesk_regs(dev, 1) != 0) return -1;
  // A debug instruction stops the device before it runs, not as a finished
  // step: at the pc stepped from, the program's own stop.
  uint32_t status = 0, at = 0;
  if (!known_read(dev, reg_oscr, &status)) return -1;
  bool own = (status & RUN_OSCR_DEBUG) && !(status & RUN_OSCR_TRACE) &&
             known_read(dev, reg_opabf0, &at) && at == from;
  if (hw_hit) *hw_hit = (status & RUN_OSCR_HW) ? 1 : 0;
  if (defer_core) {
    // What the stop is served with reads them all, as does a step that
    // changed the operating mode, by which the host reaches memory.
    uint32_t omr = 0, was = 0;
    if (own || (status & RUN_OSCR_HW) || !known_read(dev, reg_omr, &was) ||
        !tgt_core_read(dev, RUN_CORE_OMR, 1, &omr) || omr != was) {
      if (dev_read_core_regs(dev, 1) != 0) return -1;
    } else {
      dev_owe_core_regs(dev);
    }
  }
  if (!known_write(dev, reg_oscr, oscr)) return -1;
  return own ? 1 : 0;
}

int run_step_on(int dev) {
  dbg_state* st = dbg_state_table[dev];
  uint32_t pc = 0;
  if (!known_read(dev, reg_pc, &pc)) return -1;
  if (brk_planted_at(dev, pc)) {
    // The program's word under the C library stop runs first, one of the
    // count; its request was served when the chip came to it.
    int r = run_go_on_from(dev, pc, 0, 0);
    if (r != 0) return r;
    if (--st->run_count <= 0) {
      // The count ends behind it: a request where the chip stands now is
      // served, as at the end of any step.
      int halt = 0, show = 0, no_display = 0;
      if (!known_read(dev, reg_pc, &pc) || serve_standing(dev, st, pc, &halt, &show, &no_display) != 0)
        return -1;
      return end_step(dev, st) != 0 ? -1 : 1;
    }
  }
  return tgt_step(dev, st->run_count) ? 0 : -1;
}

int run_step_start(int dev) {
  dbg_state* st = dbg_state_table[dev];
  // The step stops at the C library's entries as go does, so that a request
  // it runs through is served.
  if (st->cio_enabled && (st->cio_send_address || st->cio_receive_address) &&
      !st->cio_stops_planted && !brk_plant_cio_stops(dev)) {
    fe_report_error("Unable to initialize Host IO");
    stop_after_failure(dev, st);
    return -1;
  }
  int r = run_step_on(dev);
  if (r < 0 && still_ours(dev, st)) {
    fe_report_error("Error stepping");
    stop_after_failure(dev, st);
  }
  return r;
}

int run_go_on_from(int dev, uint32_t at, int show, int no_display) {
  dbg_state* st = dbg_state_table[dev];
  taken_over[dev] = false;
  if (!brk_planted_at(dev, at)) {
    if (show) run_show_stop(dev, no_display);
    return 0;
  }
  brk_step what;
  if (brk_step_over(dev, at, &what, show, no_display) != 0) return -1;
  if (what.own) return run_program_stop(dev, 1) != 0 ? -1 : 1;
  if (!what.hw_hit || st->run_mode != RUN_GO) return 0;
  // The hardware breakpoint fired in the step: its pass, as at a stop of
  // the run behind that word, where the chip stands now.
  int halt = 0, no_display_hw = 0;
  show = 0;
  fe_screen_hold();
  int r = apply_pass(dev, st, P_HW, 0, &halt, &show, &no_display_hw);
  if (taken_over[dev]) {
    fe_screen_release();
    return 1;
  }
  if (r > 0 && halt && still_ours(dev, st)) {
    uint32_t pc = 0;
    if (!known_read(dev, reg_pc, &pc) ||
        serve_standing(dev, st, pc, &halt, &show, &no_display_hw) != 0)
      r = -1;
    if (still_ours(dev, st)) {
      st->running = 0;
      if (brk_remove_all(dev) != 0) r = -1;
    }
  }
  if (r > 0 && show && still_ours(dev, st)) run_show_stop(dev, no_display_hw);
  fe_screen_release();
  // An action's command that removed the device ended the run.
  if (!still_ours(dev, st)) return 1;
  return r < 0 ? -1 : halt ? 1 : 0;
}

int run_program_stop(int dev, int before_debug) {
  dbg_state* st = dbg_state_table[dev];
  taken_over[dev] = false;
  if (before_debug) {
    // The chip runs the debug word now, as a run that goes on would: what it
    // ends (the loop's pass at a loop's last word, a fast interrupt's
    // vector) is made before the stop shows the state. Where the chip then
    // stands, the run's breakpoints see the fetch with this stop: the
    // hardware one's comparator, the C library's and the software ones here;
    // a go from there leaves that pc first.
    int hw_hit = 0, halt = 0, show = 0, no_display = 0;
    uint32_t pc = 0;
    if (run_single_step_wait(dev, &hw_hit) < 0 || !known_read(dev, reg_pc, &pc)) {
      stop_after_failure(dev, st);
      fe_report_error("Error stepping");
      return -1;
    }
    fe_screen_hold();
    program_stops_here[dev] = true;
    int r = hw_hit && st->run_mode == RUN_GO
                ? apply_pass(dev, st, P_HW, 0, &halt, &show, &no_display)
                : 0;
    if (r < 0 && still_ours(dev, st)) fe_report_error("Error servicing breakpoints");
    if (r >= 0 && still_ours(dev, st) && !taken_over[dev])
      r = serve_standing(dev, st, pc, &halt, &show, &no_display);
    program_stops_here[dev] = false;
    // A run command of an action here only set its request: the program's
    // stop ends the run all the same, shown, as the simulator's does.
    if (taken_over[dev]) {
      taken_over[dev] = false;
      show = 1;
    }
    if (r >= 0 && show && still_ours(dev, st)) run_show_stop(dev, no_display);
    fe_screen_release();
    if (!still_ours(dev, st)) return -1;  // an action's command removed it
    if (r < 0) {
      stop_after_failure(dev, st);
      return -1;
    }
  }
  if ((st->run_mode == RUN_GO || st->h_option) && brk_remove_all(dev) != 0) {
    fe_report_error("Error removing breakpoints");
    return -1;
  }
  // (the comparator an action's run programmed goes with its end)
  if (st->action_run && st->run_mode != RUN_GO && cfg_rules.hardware_breakpoints)
    brk_clear_hardware(dev);
  st->running = 0;
  // The step engine's planted words never outlive the run.
  if ((st->temp_stop && st->temp_stop->enabled) || st->cio_stops_planted) brk_remove_temporary(dev);
  fe_report_error("Stopped at debug instruction in user program");
  if (fe_mode) fe_data_changed(dev, 0);
  return 0;
}

void run_show_stop(int dev, int no_display) {
  dbg_state* st = dbg_state_table[dev];
  fe_screen_hold();
  if (!no_display) fmt_display_refresh(1);
  if (fe_mode) {
    int was = st->running;
    st->running = 0;
    fe_data_changed(dev, 0);
    st->running = was;
  } else {
    fe_refresh();
  }
  if (st->view_mode == VIEW_ASM || st->view_mode == VIEW_SOURCE) src_refresh_view(SRC_VIEW_FOLLOW);
  fe_screen_release();
}

// The run an action set sees the hardware breakpoint as a go does: the
// comparator of the enabled one (the action may have set, changed or taken
// it out) is programmed for the run's single steps, and cleared with the
// run's end, so that a later step of the user's is not stopped by it.
// 1 success, 0 failure.
static int program_action_hardware(int dev, dbg_state* st) {
  if (!cfg_rules.hardware_breakpoints) return 1;
  for (break_rec* b = st->break_head; b; b = b->next)
    if (b->enabled && brk_is_hw(b)) return brk_program_hardware(dev, b);
  return brk_clear_hardware(dev);
}

int run_action_go_on(int dev, int planted_out) {
  dbg_state* st = dbg_state_table[dev];
  taken_over[dev] = true;
  if (program_stops_here[dev]) {
    st->action_run = 0;
    return 0;
  }
  st->running = 1;
  if (st->run_mode == RUN_GO) {
    // A go past an occurrence goes on as any go, its breakpoints planted.
    st->action_run = 0;
    int r = brk_install_all(dev);
    if (r > 0) return 0;  // the program stopped on its own in the step over the pc
    if (r == 0 && tgt_go(dev)) return 0;
    if (r == 0) fe_report_error("Error executing go");
    stop_after_failure(dev, st);
    return -1;
  }
  st->action_run = 1;
  int show = 0, stop = 0;
  bool trace = st->run_mode == RUN_TRACE;
  if (trace) {
    show = 1;
    if (--st->run_count <= 0) stop = 1;
  } else if (st->run_mode == RUN_STEP) {
    if (--st->run_count <= 0) stop = show = 1;
  } else {
    run_step_decide(&show, &stop);
  }
  if (stop) {
    st->running = 0;
    st->action_run = 0;
    if (st->temp_stop && st->temp_stop->enabled && brk_remove_temporary(dev) != 0) return -1;
    if (cfg_rules.hardware_breakpoints && !brk_clear_hardware(dev)) return -1;
  }
  if (show) {
    int m = st->run_mode;
    fe_screen_hold();
    if (trace || m == RUN_TRACE_LINE || m == RUN_TRACE_LINE_CALL || m == RUN_TRACE_LINE_BODY)
      print_trace_count(dev, st);
    run_show_stop(dev, 0);
    fe_screen_release();
  }
  if (stop) return 0;
  // One instruction: nothing is planted, so that every boundary is seen.
  if ((planted_out && !program_action_hardware(dev, st)) || !tgt_step(dev, 1)) {
    fe_report_error("Error stepping");
    st->action_run = 0;
    stop_after_failure(dev, st);
    return -1;
  }
  return 0;
}

int run_restart(int dev) {
  dbg_state* st = dbg_state_table[dev];
  int ok = 0;
  switch (st->run_mode) {
    case RUN_GO:
      ok = tgt_go(dev);
      break;
    case RUN_NEXT_OVER: case RUN_NEXT_LINE_OVER: case RUN_FINISH_OVER: case RUN_CALL_OVER:
    case RUN_STEP_LINE_BODY: case RUN_TRACE_LINE_BODY: {
      uint32_t pc = 0;
      if (!known_read(dev, reg_pc, &pc)) break;
      // (a word planted at the pc is stepped over where the temporary stop
      // is planted)
      if (st->temp_stop_address == pc + 1 && !brk_planted_at(dev, pc)) {
        ok = tgt_step(dev, 1);
        break;
      }
      int r = brk_install_temporary(dev, st->temp_stop_address);
      // The program stopped on its own in the step over the pc: reported.
      if (r > 0) return 1;
      ok = r == 0 && tgt_go(dev);
      break;
    }
    case RUN_STEP: {
      int r = run_step_on(dev);
      if (r > 0) return 1;  // it ended in the step over the pc (shown)
      ok = r == 0;
      break;
    }
    default:
      ok = tgt_step(dev, 1);
      break;
  }
  st->running = ok ? 1 : 0;
  if (!ok) brk_remove_all(dev);
  return ok;
}

namespace {

// 1 a stop was serviced, 0 still running, -1 error (reported).
int service_device(int dev) {
  brk_temp_stop(dev);
  dbg_state* st = dbg_state_table[dev];
  int polled = tgt_poll_stopped(dev);
  if (polled < 0) {
    fe_report_error("Error checking for service request");
    return -1;
  }
  if (polled == 0) return 0;
  taken_over[dev] = false;
  cdb_frames_free();
  if (dev_read_tesk_regs(dev, 1) < 0) return fail(dev, st, "Error reading tesk registers", false);
  if (dev_read_core_regs(dev, 1) < 0) return fail(dev, st, "Error reading core registers", false);

  stop_view v{STOP_OTHER, 0};
  if (oscr_of(dev) & RUN_OSCR_DEBUG) {
    if (!known_read(dev, reg_opabf0, &v.at))
      return fail(dev, st, "Error reading tesk registers", false);
    v.kind = brk_planted_at(dev, v.at) ? STOP_PLANTED : STOP_OWN;
    // The chip stands at the planted word, where the program's word under
    // it is still to run: the C library, the conditions and the actions see
    // that pc.
    if (v.kind == STOP_PLANTED && !known_write(dev, reg_pc, v.at))
      return fail(dev, st, "Error writing register", false);
  } else if (!known_read(dev, reg_pc, &v.at)) {
    return fail(dev, st, "Error reading core registers", false);
  }

  int serviced = 0;
  // A C library request where the chip stands is served at any stop; behind
  // the program's own debug word, when its stop ends the run.
  if (v.kind != STOP_OWN) {
    int c = service_cio();
    if (c < 0) return fail(dev, st, "Error servicing host io", true);
    if (c == 1) serviced = 1;
  }
  if (service_io(dev, st, &serviced) != 0) return fail(dev, st, "Error servicing io", true);

  // (the run an action set: its single steps end at each boundary; its own
  // stop of the program's debug word ends it as any run's)
  if (st->action_run && st->run_mode != RUN_GO && v.kind == STOP_OTHER &&
      (oscr_of(dev) & RUN_OSCR_TRACE)) {
    if (service_action_boundary(dev, st, v) != 0) {
      if (!still_ours(dev, st)) return -1;
      return fail(dev, st, "Error servicing breakpoints", true);
    }
    return still_ours(dev, st) ? 1 : -1;
  }
  const mode_service& ms = service_for(st->run_mode);
  if (ms.fn(dev, st, v, &serviced) != 0) {
    if (!still_ours(dev, st)) return -1;  // an action removed it
    dev_pay_core_regs(dev);
    return fail(dev, st, ms.error, false);
  }
  if (!still_ours(dev, st)) return -1;

  if (!serviced && run_program_stop(dev, v.kind == STOP_OWN) != 0) return -1;
  if (!st->running) st->action_run = 0;
  // Core registers a step over left owed are read unless the go follows.
  bool go_on = st->running && !taken_over[dev] && st->run_mode == RUN_GO;
  if (!go_on && dev_pay_core_regs(dev) != 0)
    return fail(dev, st, "Error reading core registers", false);
  // (an action's run command started the device again itself)
  if (st->running && !taken_over[dev]) {
    if (st->run_mode == RUN_GO || !fe_check_interrupt()) {
      if (!run_restart(dev)) {
        dev_pay_core_regs(dev);
        return fail(dev, st, "Error restarting execution", false);
      }
    } else {
      stop_after_failure(dev, st);
    }
  }
  return 1;
}

}  // namespace

int run_forced_pass(int dev, uint32_t at) {
  dbg_state* st = dbg_state_table[dev];
  if (!known_write(dev, reg_pc, at)) return -1;
  int halt = 0, show = 0, no_display = 0;
  fe_screen_hold();
  int r = serve_standing(dev, st, at, &halt, &show, &no_display);
  if (r == 0 && show && still_ours(dev, st)) run_show_stop(dev, no_display);
  fe_screen_release();
  return r;
}

int run_drive_running() {
  int ran = 0;
  for (int i = 0; i < DEV_LIMIT; i++) {
    dbg_state* st = dbg_state_table[i];
    if (!st || !st->running || st->service_failed) continue;
    ran = 1;
    if (run_drive_device(i) == -1 && dbg_state_table[i] == st) st->service_failed = 1;
  }
  return ran;
}

int run_service_poll(int dev) {
  if (!run_options.polls_stops || !dev_defined(dev)) return 0;
  int r = service_device(dev);
  // A run that ends before a call of a target function returned gives the
  // call up.
  if (dev_defined(dev) && cdb_call_pending(dev) && (r < 0 || !dbg_state_table[dev]->running))
    cdb_call_abandon(dev, 0);
  return r;
}

int run_service_device(int dev) { return run_service_poll(dev) < 0 ? -1 : 0; }

}  // namespace DSP_NS
