// The display command: immediate displays, display modes of registers and
// memory for later displays, labels in memory lines.
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/rmap.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "cmd/entry.h"
#include "core/fmt.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

// Mode keywords: register bits and memory mode. "off" and "on" come first:
// without the access modes they are all there is.
struct disp_mode_kw {
  const char* word;
  uint32_t reg_bits;
  uint32_t mem_mode;
};
const disp_mode_kw disp_modes[] = {
    {"off", 0, 0}, {"on", RFL_MODE_ON, 1}, {"r", RFL_MODE_READ, 2}, {"rw", 0x60, 3}, {"w", RFL_MODE_WRITE, 4}};

int mode_index(int i) {
  if (i > cmd_ps.count || cmd_ps.kind[i] == TOK_END) return -1;
  const int modes = cfg_rules.display_access_modes ? 5 : 2;
  for (int k = 0; k < modes; k++)
    if (strcmp(cmd_tok(i), disp_modes[k].word) == 0) return k;
  return -1;
}

uint32_t block_top(int b) {
  uint32_t k = cur_type->blocks[b].address_mask;
  if (dev_core_flags(cur_type) & CF_ADDR16) k &= 0xffff;
  return k;
}

bool row_hidden(int g, int r) { return cur_type->groups[g].desc->rows[r].format & VFMT_HIDDEN; }

// Calls f on every register of a register operand (single or range, in
// ascending order across groups) that is not hidden.
template <class F>
void each_register(const dsp_value& v, char kind, F f) {
  int g1 = v.blk, r1 = v.row, g2 = g1, r2 = r1;
  if (kind == TOK_REG_RANGE) {
    g2 = int(v.hi);
    r2 = int(v.lo);
  }
  if (g2 < g1 || (g2 == g1 && r2 < r1)) {
    std::swap(g1, g2);
    std::swap(r1, r2);
  }
  int g = g1, r = r1;
  for (int guard = 0; guard < 100000; guard++) {
    if (!row_hidden(g, r)) f(g, r);
    if (g == g2 && r == r2) break;
    reg_next(&r, &g);
  }
}

// Calls f on every register of the groups a group operand names.
template <class F>
void each_group_register(uint32_t sel, F f) {
  int n = cur_type->group_count;
  for (int g = 0; g < n; g++) {
    bool in = int(sel) < n ? g == int(sel) : int(sel) == n ? true : int(sel) == n + 1 ? g > 0 : g == 0;
    if (!in) continue;
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++)
      if (!row_hidden(g, r)) f(g, r);
  }
}

// The masked range of a memory operand.
void memory_range(int i, int* b, uint32_t* first, uint32_t* last) {
  const dsp_value& v = cmd_ps.val[i];
  *b = v.blk;
  uint32_t k = block_top(*b);
  *first = v.lo & k;
  *last = (cmd_ps.kind[i] == TOK_ADDRESS ? v.lo : v.mid) & k;
}

bool is_memory(char kind) { return kind == TOK_ADDRESS || kind == TOK_ADDR_RANGE || kind == TOK_ADDR_COUNT; }

uint32_t& flag_word(int g, int r) { return cur_state->group_marks_[g].row_flags[r]; }

bool not_running() {
  if (!ses_device_runs()) return true;
  fe_report_error("Device is not in debug mode");
  return false;
}

bool read_registers() {
  int n = cur_inst->number;
  if (dev_read_tesk_regs(n, 0) < 0 || dev_read_core_regs(n, 0) < 0) {
    fe_report_error("Error reading register");
    return false;
  }
  return true;
}

void display_show(char*) {
  if (!not_running()) return;
  if (!read_registers()) return;
  cur_state->view_mode = VIEW_SESSION;
  fmt_display_refresh(0);
}

void display_list(char*) {
  // A running device still gets the shown marks. Nothing is read from a
  // running chip: its debug port is not the host's until it stops. A
  // simulated device is read as it stands (no clock passes meanwhile).
  bool stopped = not_running() || !tgt_device_runs(cur_device);
  cur_state->view_mode = VIEW_SESSION;
  for (int b = 0; b < cur_type->block_count; b++)
    rmap_set(&cur_state->block_marks[b].shown_map, 0, 0xffffffffu, 0xffffffffu, 0);
  for (int g = 0; g < cur_type->group_count; g++)
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) flag_word(g, r) &= ~RFL_SHOWN;
  auto show = [](int g, int r) { flag_word(g, r) |= RFL_SHOWN; };
  for (int i = 2; i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END; i++) {
    char k = cmd_ps.kind[i];
    if (k == 'G' || k == 'g') {
      each_register(cmd_ps.val[i], k, show);
    } else if (k == 'v') {
      each_group_register(cmd_ps.val[i].lo, show);
      if (int(cmd_ps.val[i].lo) == cur_type->group_count) fmt_mark_memory();
    } else if (is_memory(k)) {
      int b;
      uint32_t first, last;
      memory_range(i, &b, &first, &last);
      rmap_set(&cur_state->block_marks[b].shown_map, first, last, block_top(b), 1);
    }
  }
  if (!stopped || !read_registers()) return;
  fmt_display_enabled(0);
}

void set_mode_bits(int g, int r, uint32_t bits) { flag_word(g, r) = (flag_word(g, r) & ~RFL_MODES) | bits; }

void display_mode_list(char*) {
  not_running();
  const disp_mode_kw& m = disp_modes[mode_index(2)];
  auto mode = [&m](int g, int r) { set_mode_bits(g, r, m.reg_bits); };
  for (int i = 3; i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END; i++) {
    char k = cmd_ps.kind[i];
    if (k == 'G' || k == 'g') {
      each_register(cmd_ps.val[i], k, mode);
    } else if (k == 'v') {
      each_group_register(cmd_ps.val[i].lo, mode);
    } else if (is_memory(k)) {
      int c;
      uint32_t first, last;
      memory_range(i, &c, &first, &last);
      if (m.mem_mode == 1) {
        rmap_set(&cur_state->block_marks[c].mode_map, first, last, block_top(c), 1);
        continue;
      }
      // Other modes reach the concrete blocks of the space as well.
      uint32_t cls = cur_type->blocks[c].class_flags;
      for (int g = 0; g < cur_type->block_count; g++) {
        const mem_block& mb = cur_type->blocks[g];
        if ((mb.class_flags & cls) != mb.class_flags || (mb.class_flags & 0xff) != (cls & 0xff)) continue;
        if (!(mb.attributes & 0x2000) && m.mem_mode != 0) continue;
        rmap_set(&cur_state->block_marks[g].mode_map, first, last, block_top(g), m.mem_mode);
      }
    }
  }
}

void display_mode_all(char*) {
  not_running();
  const disp_mode_kw& m = disp_modes[mode_index(2)];
  for (int g = 0; g < cur_type->group_count; g++)
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) set_mode_bits(g, r, m.reg_bits);
  // "on" shows memory only once it was accessed: stored as read/write.
  uint32_t mem = m.mem_mode == 1 ? 3 : m.mem_mode;
  for (int b = 0; b < cur_type->block_count; b++) {
    uint32_t top = block_top(b);
    uint32_t value = (cur_type->blocks[b].attributes & 0x4000) ? mem : 0;
    rmap_set(&cur_state->block_marks[b].mode_map, 0, top, top, value);
  }
}

void display_labels_on(char*) { cur_state->show_labels = 1; }
void display_labels_off(char*) { cur_state->show_labels = 0; }

// The link's version text (the converter's monitor revision or the client's
// software line), then the program's banner as it stands.
void display_version(char*) {
  cur_state->view_mode = VIEW_SESSION;
  if (cfg_rules.link_version_line) {
    char text[128];
    if (!tgt_version_text(cur_device, text, sizeof text)) {
      fe_report_error("Error reading Command Converter revision");
    } else {
      fe_print(text, 1);
    }
  }
  fe_print_raw(dev_banner, 1);
}

// The working mode of every device. The cores whose mode cannot be asked
// (every built-in type) only report that a running device executes a user
// program; the state query of the other cores belongs to the target control
// operations, which this build does not have, so it counts as failed.
void display_working_mode(char*) {
  for (int n = 0; n < DEV_LIMIT; n++) {
    if (!dev_defined(n) || (device_inst_table[n]->flags & DEV_SWITCHED_OFF)) continue;
    const device_type* t = device_type_table[device_inst_table[n]->type_index];
    uint32_t cf = dev_core_flags(t);
    bool unasked = ((cf & CF_W24) && (cf & CF_ADDR4)) || ((cf & CF_W16) && !(cf & CF_W24) && !(cf & CF_EXT4)) ||
                   (cf & CF_FLOAT);
    if (!unasked) {
      fe_report_error("Error reading working mode");
      return;
    }
    if (dbg_state_table[n]->running) {
      char line[64];
      snprintf(line, sizeof line, "Dv%d is executing a user program", n);
      fe_print(line, 1);
    }
  }
}

const cmd_action act_show = {display_show, 0};
const cmd_action act_list = {display_list, 0};
const cmd_action act_mode_list = {display_mode_list, 0};
const cmd_action act_mode_all = {display_mode_all, 0};
const cmd_action act_version = {display_version, 0};
const cmd_action act_labels_on = {display_labels_on, 0};
const cmd_action act_labels_off = {display_labels_off, 0};
const cmd_action act_working = {display_working_mode, 0};

}  // namespace

const cmd_action* cmd_display_recognise() {
  if (cmd_arg_end(2)) return &act_show;
  const char* t = cmd_tok(2);
  if (strcmp(t, "v") == 0) {
    cmd_ps.kind[2] = TOK_KEYWORD;
    return cmd_arg_end(3) ? &act_version : nullptr;
  }
  if (strcmp(t, "l") == 0) {
    cmd_ps.kind[2] = TOK_KEYWORD;
    if (cmd_arg_end(3)) return &act_labels_on;
    if (cmd_arg_keyword(3, "off") && cmd_arg_end(4)) return &act_labels_off;
    return nullptr;
  }
  if (cfg_rules.working_mode_display && strcmp(t, "w") == 0) {
    cmd_ps.kind[2] = TOK_KEYWORD;
    return cmd_arg_end(3) ? &act_working : nullptr;
  }
  if (mode_index(2) >= 0) {
    cmd_ps.kind[2] = TOK_DISPLAY_MODE;
    if (cmd_arg_end(3)) return &act_mode_all;
    return cmd_arg_display_run(3) ? &act_mode_list : nullptr;
  }
  return cmd_arg_display_run(2) ? &act_list : nullptr;
}

}  // namespace DSP_NS
