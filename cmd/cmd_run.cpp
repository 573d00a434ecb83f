// The run commands go, step, trace, next, until and finish: each fills the
// run request of the device and starts it; the run service sees the stops.
#include <cstring>

#include "base/fe.h"
#include "cdb/cdb.h"
#include "core/brk.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/expr.h"
#include "core/run.h"
#include "core/step.h"
#include "model/device.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

enum run_cmd { RC_GO, RC_STEP, RC_TRACE, RC_NEXT, RC_UNTIL, RC_FINISH };

bool present(int i) {
  return i >= 1 && i < CMD_MAX_TOKENS && i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END;
}
bool is_word(int i, const char* w) { return present(i) && strcmp(cmd_tok(i), w) == 0; }

// Unit keyword of step, trace and next: 0 none, 1 "in", 2 "li".
int line_unit() {
  for (int i = 2; present(i); i++) {
    if (cmd_ps.kind[i] == TOK_TEXT) return int(cmd_ps.val[i].lo);
  }
  return 0;
}
bool line_has(char kind) {
  for (int i = 2; present(i); i++)
    if (cmd_ps.kind[i] == kind) return true;
  return false;
}
int32_t line_count() {
  return cmd_ps.kind[2] == TOK_COUNT ? int32_t(cmd_ps.val[2].lo) : 1;
}

// Start of every run command after the request is filled: frames freed on
// every device, change marks cleared, the device marked running.
void run_prepare(int dev) {
  // A new run gives up a call of a target function that has not returned.
  if (cdb_call_pending(dev)) cdb_call_abandon(dev, 0);
  // Frames are rebuilt on demand from where each device stops.
  cdb_frames_free_all();
  // A run a command starts itself is the user's: any run an action set
  // before is over.
  if (brk_action_dev != dev) cur_state->action_run = 0;
  if (!run_options.command_starts) {
    cur_state->running = 1;
    return;
  }
  dev_clear_change_marks();
  cur_state->running = 1;
  if (cur_state->view_mode != VIEW_SESSION) src_refresh_view(SRC_VIEW_FOLLOW);
}

// A start that failed: the device stays stopped with nothing planted.
void run_start_failed(int dev, const char* text) {
  if (text) fe_report_error(text);
  cur_state->running = 0;
  brk_remove_all(dev);
}

// Starts the device in its run mode: to the temporary stop for the modes
// that run over a call, else one instruction (count instructions in mode 3).
void run_start_stepping(int dev, const char* error) {
  // (in a breakpoint's action the run is the action's to go on with)
  if (!run_command_starts(dev)) return;
  int m = cur_state->run_mode;
  int ok;
  if (m == RUN_NEXT_OVER || m == RUN_NEXT_LINE_OVER || m == RUN_FINISH_OVER || m == RUN_CALL_OVER ||
      m == RUN_UNTIL) {
    int r = brk_install_temporary(dev, cur_state->temp_stop_address);
    if (r < 0) run_start_failed(dev, nullptr);
    if (r != 0) return;
    ok = tgt_go(dev);
  } else if (m == RUN_STEP) {
    run_step_start(dev);
    return;
  } else {
    ok = tgt_step(dev, 1);
  }
  if (!ok) run_start_failed(dev, error);
}

void cmd_go_run(char*) {
  int dev = cur_inst->number;
  dbg_state* st = cur_state;
  st->run_count = 1;
  st->run_stop_break = 0;
  st->run_mode = RUN_GO;
  bool reset = false;
  for (int i = 2; present(i); i++) {
    switch (cmd_ps.kind[i]) {
      case TOK_RESET: reset = true; break;
      case TOK_INTEGER:
        if (!run_reg_write(dev, "pc", cmd_ps.val[i].lo)) {
          fe_report_error("Error writing register");
          return;
        }
        break;
      case TOK_HASH: st->run_stop_break = int32_t(cmd_ps.val[i].lo); break;
      case ':': st->run_count = int32_t(cmd_ps.val[i].lo); break;
      default: break;
    }
  }
  run_prepare(dev);
  if (!run_options.command_starts) {
    // The driver's target reset is then a hardware reset of every group.
    if (reset) tgt_reset_user(dev);
    return;
  }
  // In a breakpoint's action the go only sets its request (a reset leaves
  // the device stopped, reset).
  if (brk_action_dev == dev) {
    if (reset && !tgt_reset_debug(dev)) run_start_failed(dev, "Unable to reset device");
    return;
  }
  if (reset) {
    if (!tgt_reset_user(dev)) run_start_failed(dev, "Unable to reset device");
    return;
  }
  int r = brk_install_all(dev);
  if (r < 0) run_start_failed(dev, nullptr);
  if (r != 0) return;
  if (!tgt_go(dev)) run_start_failed(dev, "Error executing go");
}

// Fills the count and the h flag of step, trace and next.
void take_count_and_h() {
  cur_state->run_count = line_count();
  cur_state->run_stop_break = 0;
  cur_state->h_option = line_has(TOK_HALT) ? 1 : 0;
}

namespace {
// step and trace: the count in instructions, source lines or cycles.
void step_or_trace(int mode, int cycles_mode, const char* error) {
  int dev = cur_inst->number;
  take_count_and_h();
  int unit = line_unit();
  bool lines = unit == 2 || (unit == 0 && run_counts_lines());
  cur_state->run_mode = unit == 3 ? cycles_mode : lines ? run_line_step_mode(mode) : mode;
  if (cur_state->run_mode < 0) return;
  run_prepare(dev);
  run_start_stepping(dev, error);
}
}  // namespace

void cmd_step_run(char*) { step_or_trace(RUN_STEP, RUN_STEP_CYCLES, "Error stepping"); }

void cmd_trace_run(char*) { step_or_trace(RUN_TRACE, RUN_TRACE_CYCLES, "Error tracing"); }

void cmd_next_run(char*) {
  int dev = cur_inst->number;
  take_count_and_h();
  int unit = line_unit();
  cur_state->count_unit = unit == 2 ? 2 : unit == 1 ? 1 : 0;
  cur_state->run_mode = -1;
  run_next_mode();
  if (cur_state->run_mode < 0) return;  // the instruction could not be read
  run_prepare(dev);
  run_start_stepping(dev, "Error nexting");
}

void cmd_until_run(char*) {
  int dev = cur_inst->number;
  cur_state->run_count = 0;
  cur_state->run_stop_break = 0;
  cur_state->h_option = line_has(TOK_HALT) ? 1 : 0;
  cur_state->run_mode = RUN_UNTIL;
  cur_state->temp_stop_address = cmd_ps.val[2].lo;
  expr_block_info b{};
  int space = expr_env->block_get(cmd_ps.val[2].blk, &b) ? b.space : SP_P;
  cur_state->temp_stop_space = space == SP_P ? 0 : uint32_t(space);
  run_prepare(dev);
  run_start_stepping(dev, "Error untilling");
}

void cmd_finish_run(char*) {
  int dev = cur_inst->number;
  cur_state->run_count = 1;
  cur_state->run_stop_break = 0;
  cur_state->run_mode = RUN_FINISH;
  int m = run_finish_mode(cur_inst->pc);
  if (m < 0) return;
  cur_state->run_mode = m;
  run_prepare(dev);
  if (!run_command_starts(dev)) return;
  if (!tgt_step(dev, 1)) run_start_failed(dev, "Error finishing");
}

const cmd_action run_actions[] = {{cmd_go_run, 0},    {cmd_step_run, 0},  {cmd_trace_run, 0},
                                  {cmd_next_run, 0},  {cmd_until_run, 0}, {cmd_finish_run, 0}};

// [count] [li or in] [h], each optional, in that order.
const cmd_action* count_unit_h(run_cmd c) {
  int i = 2;
  if (present(i) && !is_word(i, "li") && !is_word(i, "in") && !is_word(i, "h") &&
      !(run_options.counts_cycles && is_word(i, "cy"))) {
    if (!cmd_arg_count(i)) return nullptr;
    i++;
  }
  // A driver that counts clock cycles takes "cy" in step and trace.
  bool cycles = run_options.counts_cycles && c != RC_NEXT && is_word(i, "cy");
  if (is_word(i, "in") || is_word(i, "li") || cycles) {
    cmd_ps.val[i].lo = is_word(i, "in") ? 1 : cycles ? 3 : 2;
    cmd_ps.kind[i] = TOK_TEXT;
    i++;
  }
  if (is_word(i, "h")) {
    cmd_ps.kind[i] = TOK_HALT;
    i++;
  }
  return cmd_arg_end(i) ? &run_actions[c] : nullptr;
}

}  // namespace

const cmd_action* cmd_go_recognise() {
  int i = 2;
  if (present(i) && cmd_tok(i)[0] != '#' && cmd_tok(i)[0] != ':') {
    if (is_word(i, "r")) {
      cmd_ps.kind[i] = TOK_RESET;
    } else if (!cmd_arg_address_value(i)) {
      return nullptr;
    }
    i++;
  }
  if (present(i) && cmd_tok(i)[0] == '#') {
    if (!cmd_arg_hash_number(i)) return nullptr;
    i++;
  }
  if (present(i)) {
    if (!cmd_arg_occurrence(i)) return nullptr;
    i++;
  }
  return cmd_arg_end(i) ? &run_actions[RC_GO] : nullptr;
}

const cmd_action* cmd_step_recognise() { return count_unit_h(RC_STEP); }
const cmd_action* cmd_trace_recognise() { return count_unit_h(RC_TRACE); }
const cmd_action* cmd_next_recognise() { return count_unit_h(RC_NEXT); }

const cmd_action* cmd_until_recognise() {
  if (!cmd_arg_address(2)) return nullptr;
  int i = 3;
  if (is_word(i, "h")) {
    cmd_ps.kind[i] = TOK_HALT;
    i++;
  }
  return cmd_arg_end(i) ? &run_actions[RC_UNTIL] : nullptr;
}

const cmd_action* cmd_finish_recognise() {
  return cmd_arg_end(2) ? &run_actions[RC_FINISH] : nullptr;
}

}  // namespace DSP_NS
