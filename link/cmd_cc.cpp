// ctrace, cstep, cgo and cforce: the converter's sequence item by item or to
// its end, and the converter's reset and the chip's working mode.
#include "link/cmd_cc.h"

#include <cstdio>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "base/fe.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "link/tgt_control.h"
#include "base/session.h"

namespace DSP_NS {

// Runs the converter's item sequence one item at a time or freely, and reconnects or resets the
// converter. The recognisers check the line and choose an action; the run functions then take
// their operands from cmd_ps, starting at token 2, and the device from cur_inst. A single step is
// made by planting an end item behind the current one, running the sequence, servicing the
// converter, then restoring the overwritten word and moving the pointers on. A free run plants
// nothing and reads the pointers back afterwards.
const char* cc_item_name(int item) {
  static const char* const names[] = {"flag", "xptr", "yptr"};
  return item >= 0 && item < 3 ? names[item] : "";
}

uint32_t cc_item_address(int item) {
  static const uint32_t addresses[] = {CC_FLAG_ADDR, CC_XPTR_ADDR, CC_YPTR_ADDR};
  return item >= 0 && item < 3 ? addresses[item] : CC_FLAG_ADDR;
}

namespace {

// With no current type the flags are 0, so short_items answers false and force_mode writes the
// debug flag.
uint32_t core_flags() { return cur_type ? dev_core_flags(cur_type) : 0; }

// Cores whose sequence items carry one data word and a shorter write item.
bool short_items(uint32_t f) {
  // CF_W16 counts only without CF_W24; a core with both has the longer items unless CF_EXT4 is
  // set.
  return (f & CF_EXT4) || ((f & CF_W16) && !(f & CF_W24));
}

void print_pointers(int dev, uint32_t xptr, uint32_t yptr) {
  fe_printf(1, "BORV#%d Command Converter XPTR=$%lx", dev, static_cast<unsigned long>(xptr));
  fe_printf(1, "BORV#%d Command Converter YPTR=$%lx", dev, static_cast<unsigned long>(yptr));
}

}  // namespace

// The outputs must go unchanged to cc_seq_break_clear after the run: the item's address, the word
// replaced by the end item, where that was planted, and the XPTR value to leave behind.
int cc_seq_break_set(int dev, uint32_t* yptr, uint32_t* saved, uint32_t* brk, uint32_t* xptr) {
  uint32_t y = 0, x = 0, item = 0;
  if (!tgt_cc_read_word(dev, CC_SPACE_X, CC_YPTR_ADDR, &y) ||
      !tgt_cc_read_word(dev, CC_SPACE_X, CC_XPTR_ADDR, &x) ||
      !tgt_cc_read_word(dev, CC_SPACE_Y, y & 0xffff, &item)) {
    fe_report_error("Unable to set Command Converter breakpoint");
    return 0;
  }
  bool shorter = short_items(core_flags());
  uint32_t b = y;
  // The low byte of the item is its kind and decides how far the next item lies. With YPTR $10 and
  // kind 4, the end item goes to $13, or to $12 for short items. Kind 2 also moves XPTR past its
  // data, by two words or by one.
  switch (item & 0xff) {
    case 2:
      x += shorter ? 1 : 2;
      b = y + 1;
      break;
    case 4: b = y + (shorter ? 2 : 3); break;
    case 10: b = y + 1; break;
    default: break;  // kind 1 stops by itself; other kinds are not known here
  }
  *yptr = y;
  *xptr = x;
  *brk = b;
  *saved = 0;
  // When the address did not move there is nothing to plant, and brk equal to yptr tells
  // cc_seq_break_clear so. Otherwise the old word has to be read before the end item overwrites
  // it.
  if (b != y) {
    const uint32_t end_item = 1;
    if (!tgt_cc_read_word(dev, CC_SPACE_Y, b & 0xffff, saved) ||
        !tgt_cc_write_word(dev, CC_SPACE_Y, b & 0xffff, &end_item)) {
      fe_report_error("Unable to set Command Converter breakpoint");
      return 0;
    }
  }
  return 1;
}

int cc_seq_break_clear(int dev, uint32_t yptr, uint32_t saved, uint32_t brk, uint32_t xptr) {
  // Nothing was planted, so memory and both pointers are left as the run left them.
  if (brk == yptr) return 1;
  // The sequence word is restored first, then both pointers are set to the values worked out
  // before the run, so that the next step starts on the restored item.
  if (!tgt_cc_write_word(dev, CC_SPACE_Y, brk & 0xffff, &saved) ||
      !tgt_cc_write_word(dev, CC_SPACE_X, CC_XPTR_ADDR, &xptr) ||
      !tgt_cc_write_word(dev, CC_SPACE_X, CC_YPTR_ADDR, &brk)) {
    fe_report_error("Unable to clear command converter breakpoint");
    return 0;
  }
  return 1;
}

namespace {

// One item: plant, run, service, remove; the pointers the step leaves.
bool one_step(int dev, uint32_t* xptr, uint32_t* yptr) {
  // The pointers handed back are those computed by cc_seq_break_set, not read from the converter
  // after the run.
  uint32_t y, saved, brk, x;
  if (!cc_seq_break_set(dev, &y, &saved, &brk, &x)) return false;
  if (!tgt_cc_run_sequence(dev) || !tgt_cc_service(dev)) return false;
  if (!cc_seq_break_clear(dev, y, saved, brk, x)) return false;
  *xptr = x;
  *yptr = brk;
  return true;
}

// A missing count means one item.
long count_operand() { return cmd_ps.kind[2] == TOK_COUNT ? long(cmd_ps.val[2].lo) : 1; }

void ctrace_run(char*) {
  int dev = cur_inst->number;
  // The index is the number of items still to go, and it is what gets printed: a count of 3 shows
  // COUNT=2, 1 and 0. Registers are read and shown after each item, unlike cstep, which does so
  // once after the last.
  for (long i = count_operand() - 1; i >= 0; i--) {
    uint32_t x = 0, y = 0;
    if (!one_step(dev, &x, &y)) {
      fe_report_error("Error tracing Command Converter sequence");
      return;
    }
    if (dev_read_tesk_regs(dev, 1) < 0) {
      fe_report_error("Error reading Tesk registers");
      return;
    }
    fe_screen_hold();
    fe_printf(1, "{BORV#%d CTRACE COUNT=%ld}", dev, i);
    print_pointers(dev, x, y);
  }
}

void cstep_run(char*) {
  int dev = cur_inst->number;
  uint32_t x = 0, y = 0;
  for (long i = count_operand(); i > 0; i--) {
    if (!one_step(dev, &x, &y)) {
      fe_report_error("Error stepping Command Converter sequence");
      return;
    }
  }
  if (dev_read_tesk_regs(dev, 1) < 0) {
    fe_report_error("Error reading Tesk registers");
    return;
  }
  fe_screen_hold();
  print_pointers(dev, x, y);
}

void cgo_run(char*) {
  int dev = cur_inst->number;
  // A typed address becomes the new YPTR before the run; without one the sequence starts wherever
  // YPTR already points.
  if (cmd_ps.kind[2] == TOK_INTEGER) {
    uint32_t from = cmd_ps.val[2].lo;
    if (!tgt_cc_write_word(dev, CC_SPACE_X, CC_YPTR_ADDR, &from)) {
      fe_report_error("Error writing Command Converter memory");
      return;
    }
  }
  if (!tgt_cc_run_sequence(dev)) {
    fe_report_error("Error executing Command Converter sequence");
    return;
  }
  if (!tgt_cc_service(dev)) {
    fe_report_error("Error servicing Command Converter interrupt");
    return;
  }
  // A free run may pass many items, so the final pointers can only be learned by reading them
  // back.
  uint32_t x = 0, y = 0;
  if (!tgt_cc_read_word(dev, CC_SPACE_X, CC_XPTR_ADDR, &x) ||
      !tgt_cc_read_word(dev, CC_SPACE_X, CC_YPTR_ADDR, &y)) {
    fe_report_error("Error reading Command Converter memory");
    return;
  }
  if (dev_read_tesk_regs(dev, 1) < 0) {
    fe_report_error("Error reading tesk registers");
    return;
  }
  fe_screen_hold();
  fe_print_raw("Tesk sequence executed", 1);
  print_pointers(dev, x, y);
}

// Reconnects the converter with the reset text on the help line.
bool reconnect(int dev) {
  char text[80];
  snprintf(text, sizeof text, "Reseting Command Converter#%d...", dev);
  ses_set_help_line(text);
  // The refresh comes before the connect so that the text is on the screen while the connect is
  // under way.
  fe_refresh();
  return tgt_connect(dev) != 0;
}

// d and u: reconnect, then set the monitor's debug flag where the core has one.
bool force_mode(int dev, uint32_t debug) {
  if (!reconnect(dev)) return false;
  uint32_t f = core_flags();
  // Cores with CF_ADDR6, CF_EXT4, or both word-size flags skip the write, and for them the
  // reconnect alone counts as success.
  bool no_flag = (f & CF_ADDR6) || (f & CF_EXT4) || ((f & CF_W16) && (f & CF_W24));
  if (!no_flag && !tgt_cc_write_word(dev, CC_SPACE_X, CC_DEBUG_ADDR, &debug)) return false;
  return true;
}

void cforce_run(char*) {
  int dev = cur_inst->number;
  // The value is the keyword's index in force_words, so the cases and that table must keep the
  // same order.
  switch (cmd_ps.val[2].lo) {
    case 0:  // r
      if (!reconnect(dev)) {
        fe_report_error("Unable to reset Command Converter");
        ses_set_help_line(nullptr);
      }
      break;
    case 1:  // b
      if (!tgt_cc_reset(dev)) fe_report_error("Unable to stop Command Converter");
      break;
    case 2:  // d
      if (!force_mode(dev, 1)) {
        fe_report_error("Unable to reset Command Converter");
        ses_set_help_line(nullptr);
        break;
      }
      // The session state changes only after the converter accepted the mode. The device is marked
      // stopped before its registers are read.
      cur_inst->explicit_start = 0;
      cur_state->running = 0;
      if (!dev_read_all_regs(dev)) fe_report_error("Error reading registers");
      break;
    default:  // u
      if (!force_mode(dev, 0)) {
        fe_report_error("Unable to reset Command Converter");
        ses_set_help_line(nullptr);
        break;
      }
      cur_inst->explicit_start = 0;
      // User mode leaves the chip running, so the state is marked as a plain go and no registers
      // are read.
      cur_state->run_mode = RUN_GO;
      cur_state->running = 1;
      break;
  }
  ses_set_help_line(nullptr);
  fe_refresh();
}

const cmd_action act_ctrace = {ctrace_run, 0};
const cmd_action act_cstep = {cstep_run, 0};
const cmd_action act_cgo = {cgo_run, 0};
const cmd_action act_cforce = {cforce_run, 0};

// Both bounds are tested before kind is indexed, which keeps the read inside the token array.
bool present(int i) { return i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

const char* const force_words[] = {"r", "b", "d", "u"};
const kw_table kw_cforce = {force_words, 4, TOK_KEYWORD};

// An optional operand at token 2, then the end of the line.
const cmd_action* optional_then_end(int (*operand)(int), const cmd_action* action) {
  if (!present(2)) return cmd_arg_end(2) ? action : nullptr;
  if (!operand(2) || !cmd_arg_end(3)) return nullptr;
  return action;
}

}  // namespace

// The operand check also fills token 2 in cmd_ps, which count_operand and cgo_run read later.
const cmd_action* cmd_ctrace_recognise() { return optional_then_end(cmd_arg_count, &act_ctrace); }
const cmd_action* cmd_cstep_recognise() { return optional_then_end(cmd_arg_count, &act_cstep); }
const cmd_action* cmd_cgo_recognise() { return optional_then_end(cmd_arg_address_value, &act_cgo); }

const cmd_action* cmd_cforce_recognise() {
  if (cmd_arg_keyword_table(2, kw_cforce) < 0 || !cmd_arg_end(3)) return nullptr;
  return &act_cforce;
}

}  // namespace DSP_NS
