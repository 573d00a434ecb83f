// HOST: shows and changes the link settings while the program runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "base/fe.h"
#include "base/session.h"
#include "link/cc_client.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "link/tgt_control.h"

namespace DSP_NS {

// Handles the HOST command in two stages. The recogniser checks the typed tokens, leaves a checked
// number in cmd_ps.val and picks a static action; the action's function later reads cmd_ps again
// and prints or changes the settings. Token 2 names the setting and token 3 carries its value or
// interface word, with a further name in token 4 for ethernet and parallel. Frequencies are
// written straight into cur_inst, the rest goes through tgt_ calls or cc_select_interface. The
// action functions do not check operand kinds again, so they must run only after their own
// recogniser path.
static bool present(int i) { return i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END; }
static bool token_is(int i, const char* word) { return present(i) && strcmp(cmd_tok(i), word) == 0; }

// A number operand (time-out, address, frequency): the whole token is an
// integer expression (not a memory reference) above 0 that fits the signed
// 32-bit word it is kept in; kind TOK_COUNT.
static int host_number(int i) {
  if (!cmd_arg_need(i)) return 0;
  uint32_t mode = cur_type ? dev_core_flags(cur_type) : 0;
  expr_cursor = cmd_tok(i);
  dsp_value* v = expr_parse(mode);
  // The parser must have stopped at the terminating zero, so an operand with text left over is
  // refused. A null result ends the test before v is read.
  bool ok = v && *expr_cursor == 0 && !(v->flags & (DV_FLOAT | DV_MEMREF));
  // Kept in 64 bits so that the range check sees the value before narrowing: a result of
  // 4294967297 cut to 32 bits would pass as 1.
  int64_t value = ok ? expr_int_wide(mode, v) : 0;
  if (v) expr_free(v);
  // A refused expression arrives here as 0 and fails as well; 2147483647 is the largest number
  // accepted.
  if (value <= 0 || value > INT32_MAX) ok = false;
  if (!ok) {
    cmd_set_error(ERR_INVALID);
    cmd_ps.err_col = cmd_ps.start[i];
    cmd_ps.kind[i] = TOK_TEXT;
    return 0;
  }
  // Lies between 1 and INT32_MAX, so the action functions can cast it back to a signed 32-bit type
  // without changing it.
  cmd_ps.val[i].lo = uint32_t(value);
  cmd_ps.kind[i] = TOK_COUNT;
  return 1;
}

// Needs a current device, because the clock lines read cur_inst directly.
void cmd_host_show(char*) {
  ses_paging_count = 0;
  fe_printf(1, "Host timeout = %d", tgt_get_timeout());
  fe_printf(1, "Target Clock Frequency = %ld kHz", long(cur_inst->clock_khz));
  fe_printf(1, "Target Debug Clock Frequency = %ld kHz", long(cur_inst->debug_clock_khz));
  fe_printf(1, "Target Debug Clock is %s", cur_inst->debug_clock_enabled ? "enabled" : "disabled");
  if (tgt_link_cc) {
    int code = 0;
    const char *name = "", *address = "";
    // When the query fails only the address line is left out; the settings above are already
    // printed.
    if (cc_link_info(&code, &name, &address) == CC_OK)
      fe_printf(1, "%s Command Converter address: %s", name, address);
  } else {
    fe_printf(1, "Host interface io address = $%x", unsigned(tgt_get_io_address()));
  }
}

void cmd_host_timeout(char*) { tgt_set_timeout(int(cmd_ps.val[3].lo)); }

void cmd_host_clock(char*) {
  // While the debug clock is enabled neither frequency may change: this function and the next
  // print a message and keep the old value.
  if (cur_inst->debug_clock_enabled) {
    fe_print("Cannot set HostClock when DebugClock feature is enabled.", 1);
    return;
  }
  cur_inst->clock_khz = int32_t(cmd_ps.val[3].lo);
}

void cmd_host_debug_clock(char*) {
  if (cur_inst->debug_clock_enabled) {
    fe_print("Cannot set DebugClock when DebugClock feature is enabled.", 1);
    return;
  }
  int32_t f = int32_t(cmd_ps.val[3].lo);
  // A frequency below the target clock is dropped without a message: with clock_khz at 16000, 8000
  // leaves the old value and 16000 is stored.
  if (f >= cur_inst->clock_khz) cur_inst->debug_clock_khz = f;
}

void cmd_host_debug_clock_enable(char*) {
  // The recogniser admits four words here, so anything other than e or enable means disable.
  tgt_set_debug_clock(token_is(3, "e") || token_is(3, "enable") ? 1 : 0);
}

void cmd_host_ethernet(char*) {
  std::string text = std::string("ethernet:") + cmd_tok_typed(4);
  if (cc_select_interface(text.c_str()) != CC_OK) fe_report_error("Error connecting to Ethernet CC");
}

void cmd_host_pci(char*) {
  if (cc_select_interface("pci") != CC_OK) fe_report_error("Error connecting to PCI CC ");
}

// The two tables are paired by index: lpt3 selects parallel:3. A name outside the list reaches the
// message at the end and the link is not touched.
void cmd_host_parallel(char*) {
  static const char* const ports[] = {"lpt1", "lpt2", "lpt3", "lpt4"};
  static const char* const texts[] = {"parallel:1", "parallel:2", "parallel:3", "parallel:4"};
  for (int i = 0; i < 4; i++) {
    if (strcmp(cmd_tok(4), ports[i]) == 0) {
      if (cc_select_interface(texts[i]) != CC_OK)
        fe_report_error("Error connecting to Parallel Port CC ");
      // Returns after a failed connection too, so that a valid port name is not also reported as
      // incorrect.
      return;
    }
  }
  fe_report_error("Incorrect Port Specified");
}

void cmd_host_isa(char*) {
  if (cc_select_interface("isa") != CC_OK) fe_report_error("Error connecting to ISA CC ");
}

void cmd_host_io_address(char*) { tgt_set_io_address(cmd_ps.val[3].lo); }

static const cmd_action host_show = {cmd_host_show, 0};
static const cmd_action host_timeout = {cmd_host_timeout, 0};
static const cmd_action host_clock = {cmd_host_clock, 0};
static const cmd_action host_debug_clock = {cmd_host_debug_clock, 0};
static const cmd_action host_debug_clock_enable = {cmd_host_debug_clock_enable, 0};
static const cmd_action host_ethernet = {cmd_host_ethernet, 0};
static const cmd_action host_pci = {cmd_host_pci, 0};
static const cmd_action host_parallel = {cmd_host_parallel, 0};
static const cmd_action host_isa = {cmd_host_isa, 0};
static const cmd_action host_io_address = {cmd_host_io_address, 0};

// Operands from token 3 on, then the end of the line.
static const cmd_action* host_io() {
  if (!cmd_arg_need(3)) return nullptr;
  if (token_is(3, "ethernet") || token_is(3, "parallel")) {
    cmd_arg_keyword(3, cmd_tok(3));
    if (!cmd_arg_name(4) || !cmd_arg_end(5)) return nullptr;
    return token_is(3, "ethernet") ? &host_ethernet : &host_parallel;
  }
  if (token_is(3, "pci") || token_is(3, "isa")) {
    cmd_arg_keyword(3, cmd_tok(3));
    if (!cmd_arg_end(4)) return nullptr;
    return token_is(3, "pci") ? &host_pci : &host_isa;
  }
  // A word that names none of the four interfaces is tried as a port address expression.
  if (!host_number(3) || !cmd_arg_end(4)) return nullptr;
  return &host_io_address;
}

const cmd_action* cmd_host_recognise() {
  if (!present(2)) return &host_show;
  if (token_is(2, "timeout")) {
    cmd_arg_keyword(2, "timeout");
    // A failure of either check returns null before any link setting has changed, since
    // recognition writes only parse state.
    if (!host_number(3) || !cmd_arg_end(4)) return nullptr;
    return &host_timeout;
  }
  if (token_is(2, "clock")) {
    cmd_arg_keyword(2, "clock");
    if (!host_number(3) || !cmd_arg_end(4)) return nullptr;
    return &host_clock;
  }
  if (token_is(2, "debugclock")) {
    cmd_arg_keyword(2, "debugclock");
    if (!cmd_arg_need(3)) return nullptr;
    // The keywords come before numbers: "e" and "d" are hexadecimal digits too.
    if (token_is(3, "e") || token_is(3, "d") || token_is(3, "enable") || token_is(3, "disable")) {
      cmd_arg_keyword(3, cmd_tok(3));
      if (!cmd_arg_end(4)) return nullptr;
      return &host_debug_clock_enable;
    }
    if (!host_number(3) || !cmd_arg_end(4)) return nullptr;
    return &host_debug_clock;
  }
  if (token_is(2, "io")) {
    cmd_arg_keyword(2, "io");
    return host_io();
  }
  cmd_arg_keyword(2, "timeout");  // leaves "Invalid parameter" at the token
  return nullptr;
}

}  // namespace DSP_NS
