// The simulator's reset and history commands: RESET d resets the hardware
// of the device, RESET s everything of it; HISTORY disassembles the newest
// instructions of the execution history ring (history.cpp), oldest first.
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/fmt.h"
#include "model/device.h"
#include "model/devtype.h"
#include "sim/debug/sim_break.h"
#include "sim/debug/streams.h"

namespace DSP_NS {

namespace {

// The width of the session's lines: a longer history line goes on in a
// further line.
constexpr int SESSION_COLUMNS = 80;

void reset_run(char*);
void history_run(char*);
const cmd_action reset_action = {reset_run, 0};
const cmd_action history_action = {history_run, 0};

bool present(int i) { return cmd_arg_present(i); }

// The line's reset: 'd' or 's', and the mode (-1 without).
char reset_what;
int reset_mode;

void reset_run(char*) {
  int mode = reset_mode;
  if (reset_what == 'd') {
    sim_reset_periphs(RESET_HARDWARE, mode);
  } else {
    int n = cur_inst ? cur_inst->number : -1;
    sim_device* d = sim_dev(n);
    if (!d) return;
    // The streams give back their ranges and register marks first.
    stream_close_all(d->st);
    sim_break_free_all();
    sim_reset_device(n, mode);
  }
  dev_clear_change_marks();
}

void history_run(char*) {
  if (!cur_inst || !cur_inst->engine) return;
  sim_device& d = sim_cur();
  dbg_state* st = d.st;
  if (!st->history) return;
  int n = st->history_size < HIST_SIZE ? st->history_size : HIST_SIZE;
  for (int k = 0; k < n; k++) {
    int at = ((st->history_index - n + 1 + k) % HIST_SIZE + HIST_SIZE) % HIST_SIZE;
    char line[300];
    sim_history_line(d, st->history + at * HIST_ENTRY_WORDS, line, sizeof line);
    fmt_print_wide(line, SESSION_COLUMNS, true);
  }
}

}  // namespace

const cmd_action* cmd_reset_recognise() {
  static const char* const what[2] = {"d", "s"};
  static const kw_table kw_reset = {what, 2, TOK_KEYWORD};
  static const char* const modes[9] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};
  static const kw_table kw_mode = {modes, 9, TOK_OP_MODE};
  if (!cmd_arg_need(2)) return nullptr;
  int k = cmd_arg_keyword_table(2, kw_reset);
  if (k < 0) return nullptr;
  reset_what = what[k][0];
  reset_mode = -1;
  int i = 3;
  if (present(i)) {
    int m = cmd_arg_keyword_table(i, kw_mode);
    if (m < 0) return nullptr;
    reset_mode = m;
    i++;
  }
  return cmd_arg_end(i) ? &reset_action : nullptr;
}

const cmd_action* cmd_history_recognise() { return cmd_arg_end(2) ? &history_action : nullptr; }

}  // namespace DSP_NS
