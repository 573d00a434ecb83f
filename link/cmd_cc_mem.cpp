// cdisplay and cchange: the converter's memory and its sequence pointers,
// shown on the session and changed from the line or one word at a time.
#include <cstdio>
#include <cstring>

#include "cdb/cdb.h"
#include "core/arith.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/expr.h"
#include "base/fe.h"
#include "base/session.h"
#include "link/cmd_cc.h"
#include "model/device.h"
#include "link/tgt_control.h"
#include "platform/term.h"

namespace DSP_NS {

namespace {

// Values typed for the converter are converter words, whatever the chip.
constexpr uint32_t CC_PARSE_FLAGS = 0x04000000;
// Converter words are 24 bits wide; higher bits of a typed value are dropped, so $12345678 is
// stored as $345678.
constexpr uint32_t CC_WORD_MASK = 0xffffff;

// Both tables are indexed by the CC_SPACE codes: 0 is Y, 1 is X and 2 is P.
const char* const space_prefix[] = {"y:", "x:", "p:"};
const char* const space_letter[] = {"y", "x", "p"};

bool present(int i) { return i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

// The text is compared because the answer decides which operand check the token is given. The
// names must stay the same as those of cc_item_name.
bool is_item_token(int i) {
  const char* t = cmd_tok(i);
  return strcmp(t, "flag") == 0 || strcmp(t, "xptr") == 0 || strcmp(t, "yptr") == 0;
}

// Any space code above 2 falls back to Y, which also keeps the index inside the name tables.
int space_of(const dsp_value& v) { return v.space <= 2 ? int(v.space) : 0; }

// First and last address of a converter block operand; false when empty.
bool block_bounds(int i, uint32_t* first, uint32_t* last) {
  // A single address has no end of its own, so it is its own last address; a block keeps its end
  // in mid. Both are cut to 16 bits before the comparison.
  const dsp_value& v = cmd_ps.val[i];
  *first = v.lo & 0xffff;
  *last = (cmd_ps.kind[i] == TOK_ADDRESS ? v.lo : v.mid) & 0xffff;
  return *last >= *first;
}

// ------------------------------------------------------------------ cdisplay

// Counts the lines of one command: a full screen is shown and held again.
struct cc_pager {
  int lines = 0;
  void printed() {
    // The count restarts at each full screen, and the refresh and hold are done only while the
    // session view is showing.
    if (++lines < ses_rows()) return;
    lines = 0;
    if (cur_state->view_mode == VIEW_SESSION) {
      fe_refresh();
      fe_screen_hold();
    }
  }
};

// The sequence items live in X space, so no space is taken from the operand.
bool show_item(int dev, int item) {
  uint32_t w = 0;
  if (!tgt_cc_read_word(dev, CC_SPACE_X, cc_item_address(item), &w)) {
    fe_report_error("Error reading Command Converter memory");
    return false;
  }
  fe_printf_raw(1, "BORV#%d Command Converter %s=$%06lx", dev, cc_item_name(item),
                static_cast<unsigned long>(w));
  return true;
}

bool show_block(int dev, int i, cc_pager& pg) {
  uint32_t first, last;
  // An empty block counts as shown, so cdisplay goes on to its next operand; false is kept for a
  // failed read.
  if (!block_bounds(i, &first, &last)) return true;
  int space = space_of(cmd_ps.val[i]);
  // The inner loop advances the address, up to four words a line: $10 to $15 gives one line at $10
  // with four words and one at $14 with two. As last is at most $ffff, the 32-bit address passes
  // it and the loop ends.
  for (uint32_t a = first; a <= last;) {
    char line[LINE_MAX_CHARS];
    int len = snprintf(line, sizeof line, "BORV#%d Converter %s$%04lx ", dev, space_prefix[space],
                       static_cast<unsigned long>(a));
    for (int k = 0; k < 4 && a <= last; k++, a++) {
      uint32_t w = 0;
      if (!tgt_cc_read_word(dev, space, a, &w)) {
        fe_report_error("Error reading Command Converter memory");
        return false;
      }
      // snprintf returns the length it wanted, which can exceed the buffer, so the length is
      // checked before it is used as an offset.
      if (len >= 0 && size_t(len) < sizeof line)
        len += snprintf(line + len, sizeof line - size_t(len), "$%06lx ", static_cast<unsigned long>(w));
    }
    fe_print_raw(line, 1);
    pg.printed();
    if (fe_check_interrupt()) break;
  }
  return true;
}

void cdisplay_show(char*) {
  int dev = cur_inst->number;
  // The view is switched before any output because the pager holds the screen only in the session
  // view.
  cur_state->view_mode = VIEW_SESSION;
  cc_pager pg;
  for (int i = 2; present(i); i++) {
    bool ok = cmd_ps.kind[i] == TOK_CC_ITEM ? show_item(dev, int(cmd_ps.val[i].lo)) : show_block(dev, i, pg);
    if (!ok) return;
    if (cmd_ps.kind[i] == TOK_CC_ITEM) pg.printed();
  }
}

// ------------------------------------------------------------------- cchange

// A value as a converter word: a floating value becomes a 24-bit fraction.
uint32_t cc_word_of(dsp_value v) {
  // The value is a copy, so changing its flags to a one-word fraction leaves the parsed operand in
  // cmd_ps as it was.
  if (v.flags & DV_FLOAT) {
    v.flags = (v.flags & ~(DV_WORDS | DV_FORMAT_MASK)) | DV_W1 | VF_CLASS24;
    expr_to_word(CC_PARSE_FLAGS, &v);
  }
  return v.lo & CC_WORD_MASK;
}

// A typed value as a converter word; false with the error line set.
bool parse_typed(const char* text, uint32_t* word) {
  // The parser reads from the global cursor. Its result belongs to this function and is freed once
  // the word is taken; on failure there is nothing to free.
  expr_cursor = text;
  dsp_value* v = expr_parse(CC_PARSE_FLAGS);
  if (!v) {
    ses_set_error_line(cmd_error_text ? cmd_error_text : "Invalid parameter");
    return false;
  }
  *word = cc_word_of(*v);
  expr_free(v);
  return true;
}

void cchange_items(char*) {
  int dev = cur_inst->number;
  // Without an operand the dialogue starts at item 0, the flag.
  int item = cmd_ps.kind[2] == TOK_CC_ITEM ? int(cmd_ps.val[2].lo) : 0;
  for (;;) {
    ses_set_error_line(nullptr);
    uint32_t w = 0;
    if (!tgt_cc_read_word(dev, CC_SPACE_X, cc_item_address(item), &w)) {
      fe_report_error("Error reading Command Converter memory");
      return;
    }
    char text[2 * LINE_MAX_CHARS];
    snprintf(text, sizeof text, "cchange %s= ;Hex:$%lx  Dec:%ld", cc_item_name(item),
             static_cast<unsigned long>(w), static_cast<long>(w));
    // Editing starts just behind the equals sign: in "cchange xptr=" that sign is at index 12, so
    // the field begins at 13. The same index later marks where the typed value starts.
    int first = int(strchr(text, '=') - text) + 1;
    char before[sizeof text];
    snprintf(before, sizeof before, "%s", text);
    int key;
    for (;;) {
      ses_set_help_line("{CR}=change   {^U}=previous flag  {^N}=next flag  {ESC}=exit flag change");
      fe_refresh();
      key = ses_edit_field(text, first, first, "cchange");
      // Enter on an unchanged line writes nothing and just moves on, which is why the text is
      // copied before editing.
      if (key != plat::TERM_KEY_ENTER || strcmp(text, before) == 0) break;
      uint32_t value;
      // The user's text and the error line both survive this retry, since they are rebuilt or
      // cleared only in the outer loop.
      if (!parse_typed(text + first, &value)) continue;  // edit the field again
      if (!tgt_cc_write_word(dev, CC_SPACE_X, cc_item_address(item), &value)) {
        fe_report_error("Error writing Command Converter memory");
        return;
      }
      fe_printf_raw(0, "cchange %s $%lx ;Dec:%ld", cc_item_name(item),
                    static_cast<unsigned long>(value), static_cast<long>(value));
      if (fe_mode) fe_data_changed(dev, 1);
      break;
    }
    if (key == plat::TERM_KEY_ESCAPE) break;
    // The items form a ring. Adding 2 steps back without a negative remainder: from flag (0) to
    // yptr (2). Other keys step forward, so a completed change also leads to the next item.
    item = key == plat::TERM_KEY_LINE_UP ? (item + 2) % 3 : (item + 1) % 3;
  }
  ses_set_help_line(nullptr);
  ses_set_error_line(nullptr);
}

void cchange_memory(char*) {
  int dev = cur_inst->number;
  int space = space_of(cmd_ps.val[2]);
  uint32_t a = cmd_ps.val[2].lo & 0xffff;
  for (;;) {
    ses_set_error_line(nullptr);
    // The word is read again on each pass, so the line shows what the converter holds now, even
    // after a write and a full turn round the addresses.
    uint32_t w = 0;
    if (!tgt_cc_read_word(dev, space, a, &w)) {
      fe_report_error("Error reading Command Converter memory");
      return;
    }
    char text[2 * LINE_MAX_CHARS];
    snprintf(text, sizeof text, "cchange dv%d %s:$%04lx=  ;Hex %lx", dev, space_letter[space],
             static_cast<unsigned long>(a), static_cast<unsigned long>(w));
    int first = int(strchr(text, '=') - text) + 1;
    char before[sizeof text];
    snprintf(before, sizeof before, "%s", text);
    int key;
    for (;;) {
      ses_set_help_line("{CR}=change   {^U}=previous addr   {^N}=next addr   {ESC}=exit memory change");
      fe_refresh();
      key = ses_edit_field(text, first, first, "cchange");
      if (key != plat::TERM_KEY_ENTER || strcmp(text, before) == 0) break;
      uint32_t value;
      if (!parse_typed(text + first, &value)) continue;
      if (!tgt_cc_write_word(dev, space, a, &value)) {
        fe_report_error("Error writing Command Converter memory");
        return;
      }
      fe_printf_raw(0, "cchange dv%d %s:$%04lx %lx ", dev, space_letter[space],
                    static_cast<unsigned long>(a), static_cast<unsigned long>(value));
      if (fe_mode) fe_data_changed(dev, 1);
      break;
    }
    if (key == plat::TERM_KEY_ESCAPE) break;
    // Addresses wrap at 16 bits: one back from $0000 is $ffff, and one on from $ffff is $0000.
    a = (key == plat::TERM_KEY_LINE_UP ? a - 1 : a + 1) & 0xffff;
  }
  ses_set_help_line(nullptr);
  ses_set_error_line(nullptr);
}

void cchange_write(char*) {
  int dev = cur_inst->number;
  // Operands come in pairs of target and value. The first failure ends the loop, and pairs already
  // written stay written.
  for (int i = 2; present(i) && present(i + 1); i += 2) {
    uint32_t w = cc_word_of(cmd_ps.val[i + 1]);
    bool ok = true;
    if (cmd_ps.kind[i] == TOK_CC_ITEM) {
      ok = tgt_cc_write_word(dev, CC_SPACE_X, cc_item_address(int(cmd_ps.val[i].lo)), &w) != 0;
    } else {
      uint32_t first, last;
      // A block whose last address is below its first is empty, as cdisplay shows it.
      if (block_bounds(i, &first, &last))
        ok = tgt_cc_fill(dev, space_of(cmd_ps.val[i]), first, int(last - first + 1), &w) != 0;
    }
    if (!ok) {
      fe_report_error("Error writing Command Converter memory");
      break;
    }
  }
  // The view is refreshed after a failure too, because earlier pairs may have changed memory.
  if (cur_state->view_mode != VIEW_SESSION) src_refresh_view(0);
}

const cmd_action act_cdisplay = {cdisplay_show, 0};
// The two dialogues carry the interactive flag; cchange_write has all its values from the line and
// does without it.
const cmd_action act_items = {cchange_items, CMD_INTERACTIVE};
const cmd_action act_memory = {cchange_memory, CMD_INTERACTIVE};
const cmd_action act_write = {cchange_write, 0};

uint32_t cc_parse_flags() { return CC_PARSE_FLAGS; }

// The value of a pair is read as a converter word: the evaluator is given
// the converter's core flags for this one parse.
int cc_expression(int i) {
  // The copy keeps the evaluator's other callbacks. It lives on the stack, so expr_env must be put
  // back before returning, whether or not the parse succeeded.
  expr_env_ops env = *expr_env;
  env.core_flags = cc_parse_flags;
  const expr_env_ops* saved = expr_env;
  expr_env = &env;
  int ok = cmd_arg_expression(i);
  expr_env = saved;
  return ok;
}

}  // namespace

const cmd_action* cmd_cdisplay_recognise() {
  return cmd_arg_cc_blocks(2) ? &act_cdisplay : nullptr;
}

const cmd_action* cmd_cchange_recognise() {
  if (!present(2)) return cmd_arg_end(2) ? &act_items : nullptr;
  if (!present(3)) {
    if (is_item_token(2)) return cmd_arg_cc_item(2) ? &act_items : nullptr;
    const char* t = cmd_tok(2);
    // A lone plain address opens the memory dialogue. A lone operand with ".." or "#" is a block
    // and falls through to the pair loop, where a value is required after it.
    if (!strstr(t, "..") && !strchr(t, '#')) return cmd_arg_cc_address(2) ? &act_memory : nullptr;
  }
  // Each target must be followed by a value, so the write action finds complete pairs in cmd_ps.
  for (int i = 2; present(i); i += 2) {
    bool ok = is_item_token(i) ? cmd_arg_cc_item(i) : cmd_arg_cc_block(i);
    if (!ok || !cmd_arg_need(i + 1) || !cc_expression(i + 1)) return nullptr;
  }
  return &act_write;
}

}  // namespace DSP_NS
