// DEVICE: lists, selects, defines, switches on and off and deletes devices,
// places a device on a converter's chain and declares the instruction-register
// length of foreign chain members. Without the chain forms only the
// single-device forms are taken, and no device is brought up on a link.
#include <cstdio>
#include <cstring>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/target.h"
#include "core/dev_life.h"

namespace DSP_NS {

static bool present(int i) { return i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END; }
static bool starts(int i, const char* prefix) {
  return present(i) && strncmp(cmd_tok(i), prefix, strlen(prefix)) == 0;
}
static int invalid_at(int i) {
  cmd_set_error(ERR_INVALID);
  cmd_ps.err_col = cmd_ps.start[i];
  cmd_ps.kind[i] = TOK_TEXT;
  return 0;
}

// The devices the line names, copied before anything can parse another line.
struct dev_list_copy {
  int count;
  int dev[CMD_MAX_DEVICES];
  dev_list_copy() : count(cmd_ps.dev_count) { memcpy(dev, cmd_ps.dev_list, sizeof dev); }
};

static void print_plain(const char* text) { fe_print_raw(text, 1); }

static const char* model_name(int n) {
  return device_type_table[device_inst_table[n]->type_index]->name;
}
static const char* on_off(int n) {
  return (device_inst_table[n]->flags & DEV_SWITCHED_OFF) ? "off" : "on ";
}

static void list_models() {
  print_plain("");
  print_plain("--Possible device types--");
  for (int k = 0; k < DEV_TYPE_SLOTS && device_type_table[k]; k++) print_plain(device_type_table[k]->name);
}

static void list_short() {
  print_plain("DEVICE STATUS TYPE      DEVICE STATUS TYPE    ");
  print_plain("------ ------ --------  ------ ------ --------");
  const int half = (DEV_LIMIT + 1) / 2;
  for (int j = 0; j < half; j++) {
    char line[80];
    if (dev_defined(j))
      snprintf(line, sizeof line, "dv%02d   %s    %s     ", j, on_off(j), model_name(j));
    else
      snprintf(line, sizeof line, "dv%02d   unused           ", j);
    line[24] = 0;  // a long model name does not push the right column
    int r = j + half;
    if (r < DEV_LIMIT) {
      size_t at = strlen(line);
      if (dev_defined(r))
        snprintf(line + at, sizeof line - at, "dv%02d   %s    %s", r, on_off(r), model_name(r));
      else
        snprintf(line + at, sizeof line - at, "dv%02d   unused", r);
    }
    print_plain(line);
  }
  list_models();
}

static void list_extended() {
  print_plain("DEVICE STATUS TYPE      CC     TMS    POSITION");
  print_plain("------ ------ --------  ------ ------ --------");
  for (int n = 0; n < DEV_LIMIT; n++) {
    char line[96];
    if (dev_defined(n)) {
      int cc = 0, chain = 0, pos = 0;
      tgt_chain_position(n, &cc, &chain, &pos);
      snprintf(line, sizeof line, "dv%02d   %s    %s     cc%02d   tms%d   pos%d", n, on_off(n),
               model_name(n), cc, chain, pos);
    } else {
      snprintf(line, sizeof line, "dv%02d   unused           ", n);
    }
    print_plain(line);
  }
  list_models();
  print_plain("--Command Converter Info--");
  for (int cc = 0; cc < 8; cc++) {
    char line[80];
    snprintf(line, sizeof line, "cc%02d  tms0 chain length %d  tms1 chain length %d", cc,
             tgt_chain_length(cc, 0), tgt_chain_length(cc, 1));
    print_plain(line);
  }
}

void cmd_device_list(char*) {
  ses_paging_count = 0;
  uint32_t f = dev_core_flags(cur_type);
  bool extended = (f & CF_ADDR6) || ((f & CF_W16) && (f & CF_W24)) || (f & CF_EXT4);
  if (extended)
    list_extended();
  else
    list_short();
}

// A plain go: count 1, no stop breakpoint, run mode go; the device runs.
static void plain_go_request(dbg_state* st) {
  st->run_count = 1;
  st->run_stop_break = 0;
  st->run_mode = RUN_GO;
  st->running = 1;
}

// Where devices run together, the device left behind keeps running and the
// selected one waits in debug mode.
static void select_running_together(int n) {
  int prev = cur_device;
  {
    dev_scope keep;
    if (!dev_defined(n) && !dev_define(n, device_type_table[0]->name)) return;
  }
  if (dev_defined(prev)) plain_go_request(dbg_state_table[prev]);
  dbg_state_table[n]->running = 0;
  dev_select(n);
}

void cmd_device_select(char*) {
  int n = cmd_ps.dev_list[0];
  if (cfg_rules.devices_run_together)
    select_running_together(n);
  else
    dev_select(n);
}

void cmd_device_off(char*) {
  dev_list_copy l;
  for (int k = 0; k < l.count; k++)
    if (dev_defined(l.dev[k])) device_inst_table[l.dev[k]]->flags |= DEV_SWITCHED_OFF;
}

void cmd_device_on(char*) {
  dev_list_copy l;
  int keep = cur_device;
  for (int k = 0; k < l.count; k++) {
    int n = l.dev[k];
    if (dev_defined(n)) {
      device_inst_table[n]->flags &= ~DEV_SWITCHED_OFF;
    } else if (dev_define(n, device_type_table[0]->name) && cfg_rules.brings_up_devices) {
      dev_bring_up(n);
    }
  }
  dev_select(keep);
}

void cmd_device_delete(char*) {
  dev_list_copy l;
  tgt_chain_clear();
  for (int k = 0; k < l.count; k++) {
    int a = l.dev[k];
    if (!dev_defined(a)) continue;  // nothing to delete, and no reason to stop
    if (a == cur_device) {
      int other = -1;
      for (int n = 0; n < DEV_LIMIT && other < 0; n++)
        if (n != a && dev_defined(n)) other = n;
      if (other < 0) {
        fe_print("{Can't delete the only device.}", 1);
        return;
      }
      dev_select(other);
      dbg_state_table[other]->running = 0;
    }
    if (fe_mode) fe_close_windows(a);
    dev_free(a);
  }
}

void cmd_device_chain(char*) {
  dev_list_copy l;
  int cc = 0, chain = 0, pos = l.dev[0], slot = 0;
  bool pos_given = false;
  for (int i = 3; present(i); i++) {
    switch (cmd_ps.kind[i]) {
      case TOK_CC_NUM: cc = int(cmd_ps.val[i].lo); break;
      case TOK_TMS_NUM: chain = int(cmd_ps.val[i].lo); break;
      case TOK_CHAIN_POS: pos = int(cmd_ps.val[i].lo); pos_given = true; break;
      case TOK_DEV_TYPE: slot = int(cmd_ps.val[i].lo); break;
      default: break;
    }
  }
  if (pos_given) {
    int length = tgt_chain_length(cc, chain);
    if (length < 0) {
      fe_report_error("Error reading TMS chain length");
      return;
    }
    if (pos > length - 1) {
      fe_report_error("Requested TMS chain position exceeds number of devices on the chain");
      return;
    }
  }
  int keep = cur_device;
  for (int k = 0; k < l.count; k++) {
    int n = l.dev[k];
    const int was = dev_defined(n) ? device_inst_table[n]->type_index : -1;
    // A definition meets the shortage at each request it makes: refused,
    // it is said once, after it (quiet: the requests say nothing).
    bool made, refused;
    {
      const dsp_alloc_watch quiet(true);
      made = dev_define(n, device_type_table[slot]->name);
      refused = quiet.refused();
    }
    if (!made) {
      // The definition again frees the device first: refused, it is made
      // again as the model it was (reset), so that the session keeps a
      // device to go on with. It takes back what it gave back, so the
      // toolkit's room is not looked for (at the smallest limit the room
      // refused even that, and a command file went on with no device at
      // all: its next lines were refused where no session could say so,
      // and the file was left). The refusal is said after that, so that
      // the current device's session says it.
      if (was >= 0) {
        const dsp_alloc_watch quiet(true);
        const dsp_alloc_room lent(DSP_ROOM_NONE);
        dev_define(n, device_type_table[was]->name);
        refused = refused || quiet.refused();
      }
      if (refused) dsp_alloc_report("Insufficient memory: dsp_alloc");
      continue;
    }
    if (!cfg_rules.brings_up_devices) continue;
    if (l.count == 1) tgt_set_chain_position(n, cc, chain, pos);
    char text[64];
    snprintf(text, sizeof text, "{Configuring Command Converter#%d... }\t", tgt_converter_of(n));
    ses_set_help_line(text);
    fe_refresh();
    dev_bring_up(n);
  }
  dev_select(keep);
}

void cmd_device_ir_length(char*) {
  if (!tgt_set_jtag_ir_length(int(cmd_ps.val[2].lo), int(cmd_ps.val[3].lo), int(cmd_ps.val[4].lo),
                              int(cmd_ps.val[6].lo)))
    fe_report_error("Error setting JTAG instruction register length");
}

static const cmd_action device_actions[] = {
    {cmd_device_list, 0}, {cmd_device_select, 0}, {cmd_device_off, 0},      {cmd_device_on, 0},
    {cmd_device_delete, 0}, {cmd_device_chain, 0}, {cmd_device_ir_length, 0},
};
enum { DA_LIST, DA_SELECT, DA_OFF, DA_ON, DA_DELETE, DA_CHAIN, DA_IR };

// "off", "on" or "x" at token i: the action, or -1.
static int switch_action(int i) {
  static const struct {
    const char* word;
    int action;
  } words[] = {{"off", DA_OFF}, {"on", DA_ON}, {"x", DA_DELETE}};
  if (!present(i)) return -1;
  for (const auto& w : words)
    if (strcmp(cmd_tok(i), w.word) == 0) {
      cmd_ps.kind[i] = TOK_KEYWORD;
      return w.action;
    }
  return -1;
}

static const cmd_action* finish(int end, int action) {
  return cmd_arg_end(end) ? &device_actions[action] : nullptr;
}

// device ccN tmsN posN ir count
static const cmd_action* recognise_ir_length() {
  if (!cmd_arg_cc_num(2) || !cmd_arg_tms_num(3) || !cmd_arg_chain_pos(4) || !cmd_arg_keyword(5, "ir") ||
      !cmd_arg_need(6) || !cmd_arg_count(6))
    return nullptr;
  return finish(7, DA_IR);
}

// device dvN [ccN] [tmsN] [posN] [model], in this order, at least one.
static const cmd_action* recognise_placement() {
  int i = 3;
  if (starts(i, "cc") && !cmd_arg_cc_num(i++)) return nullptr;
  if (starts(i, "tms") && !cmd_arg_tms_num(i++)) return nullptr;
  if (starts(i, "pos") && !cmd_arg_chain_pos(i++)) return nullptr;
  if (present(i) && !cmd_arg_device_type(i++)) return nullptr;
  return finish(i, DA_CHAIN);
}

const cmd_action* cmd_device_recognise() {
  if (!present(2)) return &device_actions[DA_LIST];
  if (cfg_rules.device_chain_forms && starts(2, "cc")) return recognise_ir_length();
  bool single = cmd_arg_dev_num(2);
  if (!single) {
    if (cfg_rules.device_chain_forms && cmd_arg_dev_list(2)) {
      if (!cmd_arg_need(3)) return nullptr;
    } else {
      if (!cmd_dev_list_overflow) invalid_at(2);
      return nullptr;
    }
  }
  if (!present(3)) return &device_actions[DA_SELECT];
  int act = switch_action(3);
  if (act >= 0) return finish(4, act);
  if (single && cfg_rules.device_chain_forms) return recognise_placement();
  if (!cmd_arg_device_type(3)) return nullptr;
  return finish(4, DA_CHAIN);
}

}  // namespace DSP_NS
