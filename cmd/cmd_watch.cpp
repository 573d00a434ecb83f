// The watch command: a numbered list of registers, addresses, DSP expressions
// and C expressions per device, printed with their current values on demand
// and by the display after every stop.
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "base/dsp_value.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "base/alloc.h"
#include "core/arith.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "core/fmt.h"
#include "core/watch.h"
#include "model/device.h"
#include "model/regs.h"
#include "cmd/watch_cmd.h"

namespace DSP_NS {

namespace {

// Keeps a numbered list of watch items for each device and works out an item's value afresh
// whenever it is printed. The recogniser classifies the tokens and picks one of three actions; the
// handler then reads the same tokens back from cmd_ps through line_operands, so no other line may
// be parsed in between. Registers and DSP expressions are kept as text and looked up or parsed at
// each print, while a C expression is parsed once, when its item is filled, and evaluated at each
// print. The display reaches the same printing code through the fmt_watch_printer hook.
void cmd_watch_set(char*);
void cmd_watch_off(char*);
void cmd_watch_show(char*);
const cmd_action watch_actions[] = {{cmd_watch_set, 0}, {cmd_watch_off, 0}, {cmd_watch_show, 0}};

// A word's position here is the radix stored in the item, so "h" is 3; the order has to agree with
// the RADIX_ constants, and watch_print_item uses it to get the letter back.
const char* const radix_words[] = {"b", "d", "f", "h", "u"};
constexpr int LABEL_COLUMN = 40;

bool present(int i) { return i >= 1 && i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

int radix_index(int i) {
  if (!present(i)) return -1;
  for (int k = 0; k < 5; k++)
    if (strcmp(cmd_tok(i), radix_words[k]) == 0) return k;
  return -1;
}

const cmd_action* refuse(const char* text, int i) {
  cmd_set_error(text);
  cmd_ps.err_col = cmd_ps.start[i < CMD_MAX_TOKENS ? i : CMD_MAX_TOKENS - 1];
  return nullptr;
}

// The operands of an accepted line: item number (0 for none), radix (-1 for
// none) and the position of the expression token (0 for none).
struct watch_line {
  int number;
  int radix;
  int expr;
};

// Walks the token kinds the recogniser left behind: for "#2 h" and an expression, tokens 2, 3 and
// 4 give number 2, radix 3 and expr 4. A missing operand does not advance pos, so the next one is
// looked for in the same place.
watch_line line_operands() {
  watch_line l{0, -1, 0};
  int pos = 2;
  if (cmd_ps.kind[pos] == TOK_WATCH_NUM) l.number = static_cast<int>(cmd_ps.val[pos++].lo);
  if (cmd_ps.kind[pos] == TOK_RADIX) l.radix = static_cast<int>(cmd_ps.val[pos++].lo);
  if (present(pos) && cmd_ps.kind[pos] != TOK_KEYWORD) l.expr = pos;
  return l;
}

// The expression token: a C expression in braces, a register, an address or
// a DSP expression; the error of the last attempt stays when none fits.
int expression_token(int i) {
  if (cmd_tok_typed(i)[0] == '{') return cmd_arg_watch_cexpr(i);
  // A register is tried before the general forms because the kind set here decides whether the
  // item is later printed by register_text or evaluated as an expression.
  if (cmd_arg_register(i)) return 1;
  if (cmd_arg_address(i)) return 1;
  return cmd_arg_expression(i);
}

// An address has no case of its own: it becomes WATCH_EXPR and its text is evaluated again at each
// print.
int32_t kind_of_token(char k) {
  switch (k) {
    case TOK_CEXPR: return WATCH_C;
    case TOK_REGISTER: return WATCH_REG;
    case TOK_FLOAT: return WATCH_FLOAT;
    default: return WATCH_EXPR;
  }
}

void cmd_watch_set(char*) {
  if (!cur_state) return;
  watch_line l = line_operands();
  if (!l.expr) return;
  // A number already in the list has its item refilled in place; an unknown number creates an item
  // under that number, and no number takes the next one from the list.
  watch_item* w = l.number ? watch_find(cur_state->watch_head, l.number) : nullptr;
  bool fresh = w == nullptr;
  if (fresh) {
    w = static_cast<watch_item*>(dsp_alloc(sizeof(watch_item), 1));
    if (!w) return;
    w->number = l.number ? l.number : watch_next_number(cur_state->watch_head);
  }
  // watch_fill_item tests the old c_expression, so a fresh item has to come from the allocator
  // with that pointer null. The item joins the list only once it is complete.
  watch_fill_item(w, l.radix, l.expr);
  if (fresh) watch_insert(cur_state, w);
}

void cmd_watch_off(char*) {
  if (!cur_state) return;
  watch_line l = line_operands();
  if (l.number)
    watch_remove(cur_state, l.number);
  else
    watch_clear(cur_state);
}

void cmd_watch_show(char*) {
  if (!cur_state) return;
  cur_state->view_mode = VIEW_SESSION;
  watch_line l = line_operands();
  if (!l.number) {
    watch_print_all();
    return;
  }
  if (const watch_item* w = watch_find(cur_state->watch_head, l.number)) watch_print_item(w);
}

// Digits of the low `bits` bits of a word, highest first.
size_t add_bits(char* out, size_t n, size_t size, uint32_t word, int bits) {
  // Stops while one byte is still left for the terminator, so a short buffer loses the lowest
  // digits.
  for (int k = bits - 1; k >= 0 && n + 1 < size; k--) out[n++] = ((word >> k) & 1) ? '1' : '0';
  out[n] = 0;
  return n;
}

// A one-word value sign-extended from its width class (the core's data word
// when it has none).
long signed_word(uint32_t mode, const dsp_value& v) {
  int n = vf_width_bits(v.flags, arith_geometry(mode).w);
  // The 32-bit mask is written out because shifting a 32-bit 1 by 32 is undefined. With a width of
  // 24, 0xFFFFFF has bit 23 set and becomes 16777215 - 16777216 = -1.
  int64_t x = v.lo & (n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1));
  if (x & (int64_t{1} << (n - 1))) x -= int64_t{1} << n;
  return static_cast<long>(x);
}

// The word count selects the layout within each radix. An item without a radix carries -1, which
// matches no case and so prints as hexadecimal.
void dsp_value_text(uint32_t mode, dsp_value& v, int radix, char* out, size_t size) {
  int words = expr_word_count(&v);
  unsigned long lo = v.lo, mid = v.mid, hi = v.hi;
  switch (radix) {
    case RADIX_DEC:
    case RADIX_UNS:
      if (words >= 2) {
        uint32_t parts[2];
        // The low part is padded to nine digits to keep its place value: parts of 12 and 345 print
        // as 000012000000345.
        expr_split_value_decimal(mode, v, parts);
        snprintf(out, size, "%06lu%09lu", static_cast<unsigned long>(parts[1]),
                 static_cast<unsigned long>(parts[0]));
      } else if (radix == RADIX_DEC) {
        snprintf(out, size, "%05ld", signed_word(mode, v));
      } else {
        snprintf(out, size, "%05lu", lo);
      }
      return;
    case RADIX_FRAC:
      snprintf(out, size, words >= 2 ? "%13.10g" : "%10.7g", v.fval);
      return;
    case RADIX_BIN: {
      size_t n = 0;
      out[0] = 0;
      // Each call continues at the end the last one returned, so three words join into 8 + 24 + 24
      // = 56 digits.
      if (words == 3) n = add_bits(out, n, size, v.hi, 8);
      if (words >= 2) n = add_bits(out, n, size, v.mid, 24);
      add_bits(out, n, size, v.lo, 24);
      return;
    }
    default:
      if (words == 3)
        snprintf(out, size, "$%02lx%06lx%06lx", hi, mid, lo);
      else if (words == 2)
        snprintf(out, size, "$%06lx%06lx", mid, lo);
      else
        snprintf(out, size, "$%06lx", lo);
      return;
  }
}

void register_text(const watch_item* w, char* out, size_t size) {
  int g, r;
  // The name is looked up at each print, so one the current expression device does not have shows
  // as invalid while the item stays in the list.
  if (!dev_reg_find(expr_device(), w->text, &g, &r)) {
    snprintf(out, size, "Invalid Expression");
    return;
  }
  char text[128];
  if (!fmt_register_value(g, r, w->radix < 0 ? RADIX_HEX : w->radix, text, sizeof text)) {
    out[0] = 0;
    return;
  }
  snprintf(out, size, "%s", text[0] == ' ' ? text + 1 : text);
}

void expression_text(const watch_item* w, char* out, size_t size) {
  uint32_t mode = expr_env->core_flags();
  expr_cursor = w->text;
  dsp_value* v = expr_parse(mode);
  if (v) {
    // The whole text must be the expression.
    const char* rest = expr_cursor ? expr_cursor : "";
    while (*rest == ' ' || *rest == '\t') rest++;
    // Text left after a parsed value makes the whole item invalid; the value is freed here and
    // nulled so that the refusal below covers both failures.
    if (*rest) {
      expr_free(v);
      v = nullptr;
    }
  }
  if (!v) {
    snprintf(out, size, "Invalid Expression");
    return;
  }
  if (w->kind == WATCH_FLOAT || (v->flags & DV_FLOAT))
    expr_to_word(mode, v);
  else
    expr_to_double(mode, v);
  dsp_value_text(mode, *v, w->radix, out, size);
  expr_free(v);
}

void c_text(const watch_item* w, char* out, size_t size) {
  // Scope is checked against the function and block saved when the expression was parsed, before
  // anything is evaluated.
  if (!cdb_pc_in_scope(w->scope_function, w->scope_block)) {
    snprintf(out, size, "Expression out of scope");
    return;
  }
  const char* text = nullptr;
  if (w->c_expression) {
    // Quiet mode spans the evaluation and the formatting, and is switched off again on success and
    // failure alike; a failure shows only as the text below.
    cdb_set_quiet(1);
    if (cdb_eval(w->c_expression) == 1) {
      cdb_node* node = cdb_stack_pop();
      const cdb_value* value = node ? cdb_node_value(node) : nullptr;
      if (value) text = cdb_value_text(value, w->radix);
    }
    cdb_set_quiet(0);
  }
  snprintf(out, size, "%s", text ? text : "Error evaluating C expression");
}

}  // namespace

void watch_fill_item(watch_item* w, int32_t radix, int token) {
  w->radix = radix;
  snprintf(w->text, sizeof w->text, "%s", cmd_tok_typed(token));
  w->kind = kind_of_token(cmd_ps.kind[token]);
  // The old tree is released whatever the new kind is, so an item changed from C to a register
  // keeps no stale tree.
  if (w->c_expression) {
    cdb_free_tree(w->c_expression);
    w->c_expression = nullptr;
  }
  if (w->kind == WATCH_C) {
    w->c_expression = cdb_parse_expression(w->text);
    // The scope comes from globals describing the last parse, so it must be copied before another
    // C expression is parsed.
    w->scope_function = cdb_last_scope_function;
    w->scope_block = cdb_last_scope_block;
  }
}

void watch_value_text(const watch_item* w, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!w) return;
  switch (w->kind) {
    case WATCH_REG: register_text(w, out, size); break;
    case WATCH_C: c_text(w, out, size); break;
    default: expression_text(w, out, size); break;
  }
}

void watch_print_item(const watch_item* w) {
  if (!w) return;
  char radix = w->radix >= 0 && w->radix < 5 ? radix_words[w->radix][0] : ' ';
  char line[2 * LINE_MAX_CHARS];
  int n = snprintf(line, sizeof line, "#%d %c %s", static_cast<int>(w->number), radix, w->text);
  if (n < 0) return;
  // A label of 12 characters gets 28 blanks, so values line up at column 40; a label longer than
  // 40 puts its value on the next line.
  if (n > LABEL_COLUMN) {
    line[n++] = '\n';
  } else {
    while (n < LABEL_COLUMN) line[n++] = ' ';
  }
  watch_value_text(w, line + n, sizeof line - static_cast<size_t>(n));
  cdb_print_lines(line, "", "", LABEL_COLUMN, 0);
}

void watch_print_all() {
  if (!cur_state) return;
  for (const watch_item* w = cur_state->watch_head; w; w = w->next) watch_print_item(w);
}

// The display prints the list after every stop.
static const bool watch_printer_set = (fmt_watch_printer = watch_print_all, true);

// Tries the forms in a fixed order: an optional item number, then nothing more (show), then "off",
// then an optional radix and an expression (set). The number thus applies to all three actions.
const cmd_action* cmd_watch_recognise() {
  (void)watch_printer_set;
  int pos = 2;
  if (present(pos) && cmd_tok_typed(pos)[0] == '#') {
    if (!cmd_arg_watch_number(pos)) return nullptr;
    pos++;
  }
  if (!present(pos)) return &watch_actions[2];
  if (cmd_arg_keyword(pos, "off")) {
    if (present(pos + 1)) return refuse(ERR_TOO_MANY, pos + 1);
    return &watch_actions[1];
  }
  // A radix keyword counts as one only when an expression follows it.
  int radix = radix_index(pos);
  if (radix >= 0 && present(pos + 1)) {
    cmd_ps.kind[pos] = TOK_RADIX;
    cmd_ps.val[pos].lo = static_cast<uint32_t>(radix);
    pos++;
  }
  if (!expression_token(pos)) return nullptr;
  if (present(pos + 1)) return refuse(ERR_TOO_MANY, pos + 1);
  return &watch_actions[0];
}

}  // namespace DSP_NS
