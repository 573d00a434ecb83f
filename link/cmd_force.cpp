// FORCE: resets or stops devices from outside the program's control. The
// hardware debuggers only; the simulator has no such command.
#include <cstdio>
#include <cstring>

#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "base/fe.h"
#include "core/run.h"
#include "base/session.h"
#include "link/board.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "link/tgt_control.h"
#include "core/dev_life.h"

namespace DSP_NS {

enum force_kind { FK_RESET, FK_BREAK, FK_RESET_USER, FK_SYSTEM, FK_JTAG };
static const char* const force_words[] = {"r", "b", "ru", "s", "j"};
static const kw_table kw_force = {force_words, 5, TOK_KEYWORD};

// Shows a progress text on the help line at once: the operation that follows
// may take a whole board time-out.
static void force_progress(const char* format, int number) __attribute__((format(printf, 1, 0)));
static void force_progress(const char* format, int number) {
  char text[64];
  snprintf(text, sizeof text, format, number);
  ses_set_help_line(text);
  fe_refresh();
}

static bool reg_by_name(int n, const char* name, uint32_t* value, bool write) {
  int group = 0, row = 0;
  if (!dev_reg_find(n, name, &group, &row)) return false;
  return write ? dev_reg_write(n, group, row, value) : dev_reg_read(n, group, row, value);
}

// After a reset some cores do not start at the reset vector by themselves:
// their pc is set from the debug port or from the operating mode.
static bool force_start_pc(int n) {
  uint32_t f = dev_core_flags(cur_type);
  uint32_t pc = 0;
  if ((f & CF_ADDR6) || ((f & CF_W16) && (f & CF_W24))) {
    if (!reg_by_name(n, "opabfr", &pc, false)) {
      fe_report_error("Error reading opabfr register");
      return false;
    }
  } else if (f & CF_EXT4) {
    uint32_t omr = 0;
    if (!reg_by_name(n, "omr", &omr, false)) {
      fe_report_error("Error reading omr register");
      return false;
    }
    pc = (omr & 0x2) ? 0xe000 : 0;
  } else {
    return true;
  }
  if (!reg_by_name(n, "pc", &pc, true)) {
    fe_report_error("Error writing new program counter");
    return false;
  }
  return true;
}

static bool switched_on_with(int m, int n) {
  return dev_defined(m) && !(device_inst_table[m]->flags & DEV_SWITCHED_OFF) &&
         tgt_converter_of(m) == tgt_converter_of(n);
}

// Reset into debug mode; the devices of the converter are stopped afterwards.
static void force_reset_debug(int n) {
  force_progress("{Reseting Target#%d... }\t", n);
  if (!tgt_reset_debug(n)) {
    fe_report_error("Unable to reset device");
    return;
  }
  for (int m = 0; m < DEV_LIMIT; m++) {
    if (!switched_on_with(m, n)) continue;
    dev_select(m);
    if (!dev_read_all_regs(m)) {
      fe_report_error("Error reading registers");
      return;
    }
    if (!force_start_pc(m)) return;
    if (cur_state->running) {
      brk_remove_all(m);
      cur_state->running = 0;
    }
  }
  dev_select(n);
  tgt_set_debug_clock(0);
}

// A stop the device made by itself before the break reached it is served
// first, as a poll would have served it: a breakpoint's pass counts.
static void force_serve_pending(int n) {
  if (!cur_state->running || cur_state->run_mode == RUN_TRACE || cur_state->service_failed) return;
  int failed = run_drive_device(n) == -1;
  if (!dev_defined(n)) return;  // a breakpoint's command removed it
  dev_select(n);
  if (failed) {
    cur_state->running = 0;
    brk_remove_all(n);
  }
}

// A chip that halted at one of the run service's debug words before the
// break reached it has not run the program's word there: it goes on from
// that word's address, not from behind it, and the pass counts.
static bool force_stop_address(int n) {
  uint32_t oscr = 0, at = 0;
  if (!reg_by_name(n, "oscr", &oscr, false) || !(oscr & RUN_OSCR_DEBUG)) return true;
  if (!reg_by_name(n, "opabf0", &at, false)) return false;
  return !brk_planted_at(n, at) || run_forced_pass(n, at) == 0;
}

static void force_break(int n) {
  bool builtin = dev_core_flags(cur_type) == CF_BUILTIN;
  force_serve_pending(n);
  if (!dev_defined(n)) return;
  if (builtin) {
    if (!cur_state->running) {
      fe_report_error("Device is already in debug mode");
      return;
    }
  } else {
    int in_debug = 0;
    if (!tgt_in_debug_mode(n, &in_debug)) {
      fe_report_error("Unable to stop device");
      return;
    }
    if (in_debug && !cur_state->running) return;
  }
  if (cur_state->run_mode == RUN_TRACE) {
    // The trace loop stops by itself at the next instruction.
    ses_interrupt_request = 1;
    return;
  }
  if (!tgt_stop(n)) {
    fe_report_error("Unable to stop device");
    return;
  }
  if (!dev_read_all_regs(n) || !force_stop_address(n)) {
    fe_report_error("Error reading registers");
    return;
  }
  brk_remove_all(n);
  cur_state->running = 0;
}

static void force_reset_user(int n) {
  force_progress("{Reseting Target#%d... }\t", n);
  if (!tgt_reset_user(n)) {
    fe_report_error("Unable to reset device");
    return;
  }
  for (int m = 0; m < DEV_LIMIT; m++) {
    if (!switched_on_with(m, n)) continue;
    dbg_state* st = dbg_state_table[m];
    st->run_count = 1;
    st->run_stop_break = 0;
    st->run_mode = RUN_GO;
    st->running = 1;
  }
  tgt_set_debug_clock(0);
}

// The converter is reset once per command even when several of its devices
// are listed.
static void force_reset_system(int n, bool* converter_done) {
  int cc = tgt_converter_of(n);
  if (cc >= 0 && cc < DEV_LIMIT && !converter_done[cc]) {
    converter_done[cc] = true;
    force_progress("{Reseting Command Converter#%d... }\t", cc);
    if (!tgt_connect(n)) {
      fe_report_error("Unable to reset command converter");
      return;
    }
  }
  force_reset_debug(n);
  if (fe_mode) fe_data_changed(FE_EVERY_DEVICE, 1);
}

static void force_reset_jtag(int n) {
  int cc = tgt_converter_of(n);
  force_progress("{Reseting JTAG state machine #%d... }\t", cc);
  tgt_note_change();
  if (hib_reset_jtag(cc, 1) < 0) fe_report_error("Unable to reset JTAG state machine");
}

void cmd_force_run(char*) {
  int at = (cmd_ps.kind[2] == TOK_DEV_NUM || cmd_ps.kind[2] == TOK_DEV_LIST) ? 3 : 2;
  int kind = int(cmd_ps.val[at].lo);
  int count = cmd_ps.dev_count;
  int list[CMD_MAX_DEVICES];
  memcpy(list, cmd_ps.dev_list, sizeof list);
  bool converter_done[DEV_LIMIT] = {};
  int keep = cur_device;
  for (int k = 0; k < count; k++) {
    int n = list[k];
    dev_select(n);
    if (!dev_defined(n)) continue;
    cdb_frames_free();
    switch (kind) {
      case FK_RESET: force_reset_debug(n); break;
      case FK_BREAK: force_break(n); break;
      case FK_RESET_USER: force_reset_user(n); break;
      case FK_SYSTEM: force_reset_system(n, converter_done); break;
      case FK_JTAG: force_reset_jtag(n); break;
      default: break;
    }
  }
  dev_select(keep);
}

static const cmd_action force_action = {cmd_force_run, 0};

// force [dev_list] r|b|ru|s|j
const cmd_action* cmd_force_recognise() {
  int at = 2;
  if (cmd_arg_dev_list(2)) {
    at = 3;
  } else {
    if (cmd_dev_list_overflow) return nullptr;
    cmd_ps.dev_count = 1;
    cmd_ps.dev_list[0] = cur_device;
  }
  if (cmd_arg_keyword_table(at, kw_force) < 0 || !cmd_arg_end(at + 1)) return nullptr;
  return &force_action;
}

}  // namespace DSP_NS
