// The change command: registers and memory from the command line, or one
// register or address at a time in the interactive modes.
#include <cstdio>
#include <cstring>

#include "base/dsp_value.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "core/arith.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/expr.h"
#include "core/fmt.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "platform/term.h"

namespace DSP_NS {

namespace {

// Writes registers and memory of the current device, either from target and value pairs on the
// command line or through an edit field that walks from one register or address to the next. The
// recogniser leaves the parsed targets in cmd_ps and picks one of three actions, which read them
// back. Each path passes its value through value_words, which shapes it to the target's format
// before the write. A register write may move the program counter, so the register paths compare
// it with a copy taken at the start and free the debugger's frames if it differs.
constexpr int FILL_CHUNK = 256;

uint32_t words_flag(uint32_t format) {
  switch (format & VF_WORDS_MASK) {
    case 2: return DV_W2;
    case 4: return DV_W3;
    default: return DV_W1;
  }
}

// The words of a value for a register or block of the given format: a
// floating value is converted in that format.
void value_words(dsp_value v, uint32_t format, uint32_t* w) {
  uint32_t cf = dev_core_flags(cur_type);
  if (v.flags & DV_FLOAT) {
    // The size and format bits of the target replace those from parsing before the conversion. v
    // is a copy, so one typed value can be converted again for a register of another format.
    v.flags = (v.flags & ~(DV_WORDS | DV_FORMAT_MASK)) | words_flag(format) | (format & DV_FORMAT_MASK);
    expr_to_word(cf, &v);
    if ((cf & MODE_SPLIT16) && (v.flags & DV_W2)) {
      // Regroups 8 + 24 bits as 16 + 16: mid 0x12 and lo 0x345678 make 0x12345678, then mid 0x1234
      // and lo 0x5678.
      uint32_t x = (v.mid << 24) | v.lo;
      v.mid = x >> 16;
      v.lo = x & 0xffff;
    }
  }
  // Cores with both mode bits take the two parts joined in one word: mid 0x12 and lo 0x3456 become
  // lo 0x123456.
  if ((cf & MODE_W16) && (cf & MODE_W24) && (v.flags & DV_W2)) {
    v.lo = ((v.mid & 0xff) << 16) | (v.lo & 0xffff);
    v.mid = 0;
  }
  // Lowest word first; the caller's array must hold three words whatever the format.
  w[0] = v.lo;
  w[1] = v.mid;
  w[2] = v.hi;
}

uint32_t block_mask(int b) {
  uint32_t k = cur_type->blocks[b].address_mask;
  // The mask also serves as the wrap point for address stepping, so it must be cut to 16 bits here
  // as well.
  if (dev_core_flags(cur_type) & CF_ADDR16) k &= 0xffff;
  return k;
}

void after_change(uint32_t pc_before) {
  bool pc_changed = cur_inst->pc != pc_before;
  // pc_before has to be read before the first write, or a change of the program counter goes
  // unnoticed.
  if (pc_changed) cdb_frames_free();
  if (cur_state->view_mode == VIEW_ASM || cur_state->view_mode == VIEW_SOURCE) src_refresh_view(pc_changed ? SRC_VIEW_FOLLOW : 0);
}

bool write_registers(int i, const dsp_value& v) {
  const dsp_value& op = cmd_ps.val[i];
  int g1 = op.blk, r1 = op.row, g2 = g1, r2 = r1;
  // A range keeps its end in the same value, group in hi and row in lo; a single register ends
  // where it starts.
  if (cmd_ps.kind[i] == TOK_REG_RANGE) {
    g2 = int(op.hi);
    r2 = int(op.lo);
  }
  // A range typed backwards is swapped, because reg_next walks forward and would not meet the end.
  if (g2 < g1 || (g2 == g1 && r2 < r1)) {
    std::swap(g1, g2);
    std::swap(r1, r2);
  }
  int g = g1, r = r1;
  // The guard bounds the walk should reg_next not reach the last register.
  for (int guard = 0; guard < 100000; guard++) {
    uint32_t w[3];
    // Converted again for each register, as formats can differ within a range.
    value_words(v, cur_type->groups[g].desc->rows[r].format, w);
    if (!dev_reg_write(cur_inst->number, g, r, w)) {
      fe_report_error("Error writing register");
      return false;
    }
    if (g == g2 && r == r2) break;
    reg_next(&r, &g);
  }
  return true;
}

bool fill_memory(int i, const dsp_value& v) {
  const dsp_value& op = cmd_ps.val[i];
  int b = op.blk;
  uint32_t mask = block_mask(b);
  uint32_t first = op.lo & mask;
  // A single address is a range whose end equals its start.
  uint32_t last = (cmd_ps.kind[i] == TOK_ADDRESS ? op.lo : op.mid) & mask;
  int space = cur_type->blocks[b].space;
  uint32_t w[3];
  value_words(v, cur_type->blocks[b].format & ~VF_W48, w);
  // A whole block is every word: the count is taken before the mask.
  uint64_t count = uint64_t((last - first) & mask) + 1;
  // The subtraction is masked, so a range may wrap: with mask 0xffff, first 0xfff0 and last 0x000f
  // give 0x1f + 1 = 32 words. A full range gives 0x10000, and 64 bits keep the count from
  // overflowing even with a 32-bit mask.
  uint64_t done = 0;
  while (done < count) {
    uint32_t a = uint32_t((first + done) & mask);
    uint64_t chunk = count - done;
    if (chunk > FILL_CHUNK) chunk = FILL_CHUNK;
    // A chunk also stops at the top of the address range: from 0xfff0 under mask 0xffff at most 16
    // words go out, and the next chunk starts at 0.
    if (chunk > uint64_t(mask - a) + 1) chunk = uint64_t(mask - a) + 1;
    if (!cur_type->ops->fill(space, a, int(chunk), w)) {
      fe_report_error("Error writing memory");
      return false;
    }
    done += chunk;
    // Polled between chunks, so up to FILL_CHUNK words are written before an interrupt is noticed.
    // Words already filled stay changed.
    if (done < count && fe_check_interrupt()) break;
  }
  return true;
}

void change_write(char*) {
  uint32_t pc = cur_inst->pc;
  // Targets sit at even positions from 2 with their values right after. A failed write ends the
  // loop, but after_change still runs for the pairs already done.
  for (int i = 2; i + 1 <= cmd_ps.count && cmd_ps.kind[i] != TOK_END; i += 2) {
    const dsp_value& v = cmd_ps.val[i + 1];
    char k = cmd_ps.kind[i];
    bool ok = (k == 'G' || k == 'g') ? write_registers(i, v) : fill_memory(i, v);
    if (!ok) break;
  }
  after_change(pc);
}

// Parses the text after the prompt's "="; null with the error line set.
dsp_value* parse_typed(const char* text) {
  // The parser reads from this shared cursor, so it must be set right before the call. The caller
  // releases the result with expr_free.
  expr_cursor = text;
  dsp_value* v = expr_parse(dev_core_flags(cur_type));
  if (!v) ses_set_error_line(cmd_error_text ? cmd_error_text : "Invalid parameter");
  return v;
}

const char* frac_label() { return (dev_core_flags(cur_type) & MODE_FLOAT_CORE) ? "Flt" : "Fract"; }

bool reg_texts(int g, int r, char* hex, char* dec, char* frac) {
  // The buffers must hold at least 64 characters each; false means one of the three formats
  // failed.
  return fmt_register_value(g, r, RADIX_HEX, hex, 64) && fmt_register_value(g, r, RADIX_DEC, dec, 64) &&
         fmt_register_value(g, r, RADIX_FRAC, frac, 64);
}

void change_registers(char*) {
  uint32_t pc = cur_inst->pc;
  int g = 0, r = 0;
  // With no register on the line the walk starts at group 0, row 0.
  if (cmd_ps.kind[2] == TOK_REGISTER) {
    g = cmd_ps.val[2].blk;
    r = cmd_ps.val[2].row;
  }
  auto hidden = [](int gg, int rr) { return (cur_type->groups[gg].desc->rows[rr].format & VFMT_HIDDEN) != 0; };
  // Skips forward to the first visible register; the guard bounds the search when none is found.
  for (int guard = 0; hidden(g, r) && guard < 10000; guard++) reg_next(&r, &g);
  bool fc = dev_core_flags(cur_type) & MODE_FLOAT_CORE;
  for (;;) {
    const reg_row& row = cur_type->groups[g].desc->rows[r];
    const char* sfx = cur_type->groups[g].suffix ? cur_type->groups[g].suffix : "";
    int nw = (row.format & VF_WORDS_MASK) == 4 ? 3 : (row.format & VF_WORDS_MASK) == 2 ? 2 : 1;
    char hex[64], dec[64], frac[64], text[2 * LINE_MAX_CHARS];
    if (!reg_texts(g, r, hex, dec, frac)) break;
    // On a floating-point core the decimal text is shown for one-word registers alone, and
    // three-word registers show just the floating value in the prompt.
    if (!fc)
      snprintf(text, sizeof text, "change %s%s= ;Hex:%s  Dec:%s  %s:%s", row.name, sfx, hex, dec, frac_label(), frac);
    else if (nw == 1)
      snprintf(text, sizeof text, "change %s%s= ;Hex:%s Dec:%s  %s:%s", row.name, sfx, hex, dec, frac_label(), frac);
    else if (nw == 2)
      snprintf(text, sizeof text, "change %s%s= ;Hex:%s  %s:%s", row.name, sfx, hex, frac_label(), frac);
    else
      snprintf(text, sizeof text, "change %s%s= ;%s:%s", row.name, sfx, frac_label(), frac);
    // The offset just after "=", used both for the edit field and as the start of the text to
    // parse.
    int first = int(strchr(text, '=') - text) + 1;
    char before[sizeof text];
    // This copy lets Enter on an untouched line move on without writing.
    snprintf(before, sizeof before, "%s", text);
    ses_set_help_line("{CR}=change   {^U}=previous reg   {^N}=next reg   {ESC}=exit register change");
    // The screen is held while a command runs: show the session first.
    fe_refresh();
    int key = ses_edit_field(text, first, first, "change");
    ses_set_error_line(nullptr);
    if (key == plat::TERM_KEY_ESCAPE) break;
    if (key == plat::TERM_KEY_LINE_UP) {
      do reg_prev(&r, &g);
      while (hidden(g, r));
      continue;
    }
    if (key == plat::TERM_KEY_ENTER && strcmp(text, before) != 0) {
      dsp_value* v = parse_typed(text + first);
      // A parse error keeps the same register: the prompt is rebuilt, and the message stays up
      // until the next key clears it.
      if (!v) continue;
      uint32_t w[3];
      value_words(*v, row.format, w);
      expr_free(v);
      if (!dev_reg_write(cur_inst->number, g, r, w)) {
        fe_report_error("Error writing register");
        break;
      }
      // Read back after the write, so the logged line shows what the register now holds and not
      // the text typed.
      if (!reg_texts(g, r, hex, dec, frac)) break;
      char done[2 * LINE_MAX_CHARS];
      if (!fc || nw == 1)
        snprintf(done, sizeof done, "change %s%s %s ;Dec:%s  %s:%s", row.name, sfx, hex, dec, frac_label(), frac);
      else if (nw == 2)
        snprintf(done, sizeof done, "change %s%s %s ;%s:%s", row.name, sfx, hex, frac_label(), frac);
      else
        snprintf(done, sizeof done, "change %s%s %s", row.name, sfx, hex);
      fe_print_raw(done, 0);
      if (fe_mode) fe_data_changed(cur_inst->number, 0);
    }
    // Reached after a successful change, an unchanged Enter or the next key; hidden registers are
    // stepped over.
    do reg_next(&r, &g);
    while (hidden(g, r));
  }
  // Compared once on leaving, which covers all changes made during the walk.
  if (cur_inst->pc != pc) cdb_frames_free();
}

void change_memory(char*) {
  int b = cmd_ps.val[2].blk;
  const mem_block& mb = cur_type->blocks[b];
  int space = mb.space;
  uint32_t mask = block_mask(b);
  uint32_t a = cmd_ps.val[2].lo & mask;
  bool fc = dev_core_flags(cur_type) & MODE_FLOAT_CORE;
  bool long_class = mb.class_flags & MB_LONG;
  for (;;) {
    char hex[48], dec[48], frac[48], at[32], text[2 * LINE_MAX_CHARS];
    // The hexadecimal call also returns how many addresses the value takes, and that becomes the
    // step for both directions.
    int step = dev_format_memory_value(space, a, RADIX_HEX, hex, sizeof hex);
    if (step <= 0 || !dev_format_memory_value(space, a, RADIX_DEC, dec, sizeof dec) ||
        !dev_format_memory_value(space, a, RADIX_FRAC, frac, sizeof frac))
      break;
    dev_format_address(a, at, sizeof at);
    // Long memory leaves out the decimal text and pads or cuts the fraction to 25 characters.
    if (long_class)
      snprintf(text, sizeof text, "change %s:$%s=  ;Hex:%s  %s:%25.25s", mb.name, at, hex, frac_label(), frac);
    else if (fc)
      snprintf(text, sizeof text, "change %s:$%s=  ;Hex:%s  Dec:%s  %s:%14.14s", mb.name, at, hex, dec, frac_label(), frac);
    else
      snprintf(text, sizeof text, "change %s:$%s=  ;Hex:%s  Dec:%s  %s:%s", mb.name, at, hex, dec, frac_label(), frac);
    int first = int(strchr(text, '=') - text) + 1;
    char before[sizeof text];
    snprintf(before, sizeof before, "%s", text);
    ses_set_help_line("{CR}=change   {^U}=previous addr   {^N}=next addr   {ESC}=exit memory change");
    // The screen is held while a command runs: show the session first.
    fe_refresh();
    int key = ses_edit_field(text, first, first, "change");
    ses_set_error_line(nullptr);
    if (key == plat::TERM_KEY_ESCAPE) break;
    if (key == plat::TERM_KEY_LINE_DOWN) {
      // Moving down or up discards text typed but not entered.
      a = (a + uint32_t(step)) & mask;
      continue;
    }
    if (key == plat::TERM_KEY_LINE_UP) {
      // The unsigned subtraction wraps through the mask: from address 0 with step 1 and mask
      // 0xffff the next address is 0xffff.
      a = (a - uint32_t(step)) & mask;
      continue;
    }
    if (key == plat::TERM_KEY_ENTER && strcmp(text, before) != 0) {
      dsp_value* v = parse_typed(text + first);
      if (!v) continue;
      uint32_t w[3];
      value_words(*v, mb.format & ~VF_W48, w);
      // The words are already copied into w, so the parsed value can go before the write is tried.
      expr_free(v);
      if (!cur_type->ops->write(space, a, 1, w)) {
        fe_report_error("Error writing memory");
        break;
      }
      // Formatted again from memory, so the log line carries the stored value.
      if (dev_format_memory_value(space, a, RADIX_HEX, hex, sizeof hex) <= 0 ||
          !dev_format_memory_value(space, a, RADIX_DEC, dec, sizeof dec) ||
          !dev_format_memory_value(space, a, RADIX_FRAC, frac, sizeof frac))
        break;
      char done[2 * LINE_MAX_CHARS];
      if (long_class)
        snprintf(done, sizeof done, "change %s:$%s %s ;%s:%25.25s", mb.name, at, hex, frac_label(), frac);
      else if (fc)
        snprintf(done, sizeof done, "change %s:$%s %s ;Dec:%s  %s:%14.14s", mb.name, at, hex, dec, frac_label(), frac);
      else
        snprintf(done, sizeof done, "change %s:$%s %s ;Dec:%s  %s:%s", mb.name, at, hex, dec, frac_label(), frac);
      fe_print_raw(done, 0);
      if (fe_mode) fe_data_changed(cur_inst->number, 1);
    }
    a = (a + uint32_t(step)) & mask;
  }
}

const cmd_action act_registers = {change_registers, CMD_INTERACTIVE};
const cmd_action act_memory = {change_memory, CMD_INTERACTIVE};
const cmd_action act_write = {change_write, 0};

bool present(int i) { return i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

}  // namespace

const cmd_action* cmd_change_recognise() {
  // Decided by the number of arguments: none walks the registers, one opens the register or memory
  // walk at that place, and more are taken as pairs.
  if (cmd_arg_end(2)) return &act_registers;
  if (!present(3)) {
    // A register is tried before an address, so a word that fits both is taken as a register.
    if (cmd_arg_register(2)) return &act_registers;
    if (cmd_arg_address(2)) return &act_memory;
    return nullptr;
  }
  for (int i = 2; present(i); i += 2) {
    if (!cmd_arg_reg_or_block(i)) return nullptr;
    // A target without a value rejects the whole line, before anything has been written.
    if (!cmd_arg_need(i + 1) || !cmd_arg_expression(i + 1)) return nullptr;
  }
  return &act_write;
}

}  // namespace DSP_NS
