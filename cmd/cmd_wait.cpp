// The wait command: pauses the command stream for some seconds, until a key,
// or until the listed devices stop, servicing their stops meanwhile.
#include <cstring>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "base/fe.h"
#include "core/run.h"
#include "base/session.h"
#include "platform/clock.h"
#include "model/device.h"
#include "model/target.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

// Milliseconds slept per pass of a wait loop.
constexpr unsigned WAIT_PASS_MS = 5;

const char* const WAIT_KEY_TEXT = "{Wait command: Type any Key to continue. }\t";
const char* const WAIT_CTRL_C_TEXT = "{Wait command: Type <CTRL-C> to continue. }\t";

void cmd_wait_time(char*) {
  if (fe_mode) {
    fe_wait_box();
    return;
  }
  fe_refresh();
  if (cmd_ps.kind[2] != TOK_COUNT) {
    ses_set_help_line(WAIT_KEY_TEXT);
    fe_read_key();
    return;
  }
  ses_set_help_line(WAIT_CTRL_C_TEXT);
  uint64_t start = plat::clock_ms() / 1000;
  uint64_t end = start + uint64_t(cmd_ps.val[2].lo) + 1;
  while (plat::clock_ms() / 1000 <= end) {
    if (fe_check_interrupt()) break;
    // Running devices are served meanwhile, as the key read serves them.
    if (run_options.serves_while_waiting) run_drive_running();
    tgt_wait_pass(WAIT_PASS_MS);
  }
}

void cmd_wait_break(char*) {
  if (fe_mode) {
    fe_wait_poll();
    return;
  }
  int list[CMD_MAX_DEVICES];
  int count = 0;
  if (cmd_ps.kind[2] == TOK_DEV_NUM || cmd_ps.kind[2] == TOK_WAIT_LIST) {
    count = cmd_ps.dev_count;
    memcpy(list, cmd_ps.dev_list, sizeof list);
  } else {
    list[count++] = cur_device;
  }
  // A pass waits only after one that found its device running: a stop is
  // served at once, and the device may have stopped again already.
  for (bool wait = false;;) {
    int found = -1;
    for (int k = 0; k < count && found < 0; k++) {
      int n = list[k];
      if (dev_defined(n) && dbg_state_table[n]->running) found = n;
    }
    if (found < 0) break;
    // The running chips go on meanwhile.
    if (wait) tgt_wait_pass(WAIT_PASS_MS);
    int prev = cur_device;
    dev_select(found);
    int r = run_drive_device(found);
    int failed = r == -1;
    wait = r == 0;
    // An interrupt seen while the device was serviced is the user's too.
    int interrupted = fe_check_interrupt();
    if (dev_defined(found)) {
      device_inst_table[found]->abort = 0;
      if (failed) {
        dbg_state_table[found]->running = 0;
        brk_remove_all(found);
      }
    }
    if (failed) fe_report_error("Error checking service request");
    dev_select(prev);
    ses_set_help_line(WAIT_CTRL_C_TEXT);
    fe_refresh();
    if (fe_check_interrupt() || interrupted) {
      cur_inst->abort = 0;
      break;
    }
  }
}

const cmd_action wait_actions[] = {{cmd_wait_time, 0}, {cmd_wait_break, 0}};

}  // namespace

const cmd_action* cmd_wait_recognise() {
  int i = 2;
  bool operand = i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END;
  // Without device lists there is a key or a time to wait for only: "b"
  // goes with the device lists ("b" is no count there either).
  if (!cfg_rules.device_lists) {
    if (operand && strcmp(cmd_tok(i), "b") != 0) {
      if (!cmd_arg_count(i)) return nullptr;
      i++;
    }
    return cmd_arg_end(i) ? &wait_actions[0] : nullptr;
  }
  if (operand && strcmp(cmd_tok(i), "b") != 0) {
    if (cmd_arg_dev_list(i)) {
      cmd_ps.kind[i] = TOK_WAIT_LIST;
      if (!cmd_arg_keyword(i + 1, "b")) return nullptr;
      return cmd_arg_end(i + 2) ? &wait_actions[1] : nullptr;
    }
    if (cmd_dev_list_overflow || !cmd_arg_count(i)) return nullptr;
    return cmd_arg_end(i + 1) ? &wait_actions[0] : nullptr;
  }
  if (operand) {
    cmd_arg_keyword(i, "b");
    return cmd_arg_end(i + 1) ? &wait_actions[1] : nullptr;
  }
  return cmd_arg_end(i) ? &wait_actions[0] : nullptr;
}

}  // namespace DSP_NS
