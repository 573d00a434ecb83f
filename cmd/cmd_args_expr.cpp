// Operand recognisers built on the expression evaluator: numbers, addresses,
// registers, groups, pins and ports, comparisons and C expressions.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdb/cdb.h"
#include "core/arith.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "core/asm.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

const char* const TXT_INVALID = "Invalid parameter";
const char* const TXT_NEED = "Need more parameters";
const char* const TXT_EXTRA = "Extra characters beyond expression";
const char* const TXT_NOT_INT = "Expression result must be integer";
const char* const TXT_TOO_LARGE = "Expression result too large";
const char* const TXT_BREAK_RANGE = "Range of Break Number is 1-99";
const char* const TXT_FRAME = "Frame number must be positive";

// The bounds are tested before kind[i] is read, so an index of 0, past the last token or beyond
// the arrays gives false instead of a stray read.
bool present(int i) { return i >= 1 && i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

// Common exit for every refusal: sets text and column, demotes the token to TOK_TEXT so no kind
// from an earlier attempt survives, and returns 0 so callers can return it directly. The end
// marker keeps its kind, because present() relies on it to stop.
int refuse(int i, const char* text, int col) {
  cmd_set_error(text);
  cmd_ps.err_col = col;
  if (i >= 0 && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END) cmd_ps.kind[i] = TOK_TEXT;
  return 0;
}

// Reads start[i] without a bounds check, so call it only once present() has passed for i.
int refuse_at(int i, const char* text) { return refuse(i, text, cmd_ps.start[i]); }

// Puts the error column at the end of the line. When the tokens fill the arrays, the last slot is
// read instead of one past it.
int missing(int i) {
  // The end marker's start is where the line ends.
  int end = cmd_ps.start[cmd_ps.count + 1 < CMD_MAX_TOKENS ? cmd_ps.count + 1 : CMD_MAX_TOKENS - 1];
  return refuse(i, TXT_NEED, end);
}

// Asked afresh on each call and not cached, since dev_make_current may have changed the current
// device in between.
uint32_t mode() { return expr_env->core_flags(); }

int16_t to16(int x) { return static_cast<int16_t>(x); }

// Evaluates the as-typed text at offset off up to its end; the whole text
// must be used. Returns the value (the caller frees it) or null with the
// error text and the column where the evaluator stopped.
dsp_value* eval_at(int i, int off, dsp_value* (*entry)(uint32_t, uint32_t), uint32_t arg) {
  // The evaluator reads through this shared cursor and stops at a NUL, so cutting a token is what
  // limits it to one operand. Offsets count from the start of the line, not of the token, which
  // makes the cursor difference below usable directly as the error column.
  expr_cursor = cmd_ps.typed + off;
  dsp_value* v = entry(mode(), arg);
  int col = static_cast<int>(expr_cursor - cmd_ps.typed);
  // A value with text left over is still a refusal: the evaluator took a valid beginning, but the
  // token as a whole is no expression.
  if (v && *expr_cursor != '\0') {
    expr_free(v);
    refuse(i, TXT_EXTRA, col);
    return nullptr;
  }
  if (!v) {
    refuse(i, cmd_error_text ? cmd_error_text : TXT_INVALID, col);
    return nullptr;
  }
  return v;
}

// These two adapters give both evaluator entries the one signature that eval_at takes; the plain
// parse ignores its second argument.
dsp_value* entry_parse(uint32_t m, uint32_t) { return expr_parse(m); }
dsp_value* entry_masked(uint32_t m, uint32_t mask) { return expr_parse_masked(m, mask); }

dsp_value* eval_token(int i) { return eval_at(i, cmd_ps.start[i], entry_parse, 0); }

// Copies the whole value into the parse state, so the caller still owns v and frees it afterwards.
void store(int i, const dsp_value* v, char kind) {
  cmd_ps.val[i] = *v;
  cmd_ps.kind[i] = kind;
}

int32_t int_of(const dsp_value* v) { return static_cast<int32_t>(expr_int_value(mode(), v)); }

// A count is kept in one signed 32-bit word: null when the whole value is
// above 0 and fits, else the refusal text, so no count is cut to its low bits.
const char* count_of(const dsp_value* v, int32_t* out) {
  // The test is made on the wide value before the cast. 2147483648 is refused as too large where a
  // cast would have made it negative, and 0 or below is invalid. On refusal *out is left
  // unwritten.
  int64_t x = expr_int_wide(mode(), v);
  if (x <= 0) return TXT_INVALID;
  if (x > INT32_MAX) return TXT_TOO_LARGE;
  *out = static_cast<int32_t>(x);
  return nullptr;
}

// The actions read a count from the low word: the whole count goes there.
void store_count(int i, const dsp_value* v, char kind, int32_t n) {
  // The order matters: store() copies all of the evaluator's words, and only then are lo, mid and
  // hi replaced by the plain 32-bit count.
  store(i, v, kind);
  cmd_ps.val[i].lo = static_cast<uint32_t>(n);
  cmd_ps.val[i].mid = cmd_ps.val[i].hi = 0;
}

// A masked integer from offset off of token i, stored with the kind.
int masked_at(int i, int off, uint32_t mask, char kind) {
  // The offset lets callers skip a lead such as '#' or a two-character space prefix while the
  // result still lands in token i.
  dsp_value* v = eval_at(i, off, entry_masked, mask);
  if (!v) return 0;
  store(i, v, kind);
  expr_free(v);
  return 1;
}

// Splitting a token: both copies get a NUL at the split and the start
// offset moves; restore puts everything back.
struct token_cut {
  // One pending cut. Cuts may nest, as when cmd_arg_condition calls cmd_arg_compare, and must then
  // be restored innermost first.
  int i;
  int saved_start;
  // Offset in the line buffers, not within the token.
  int pos;
  char saved_work, saved_typed;
};

// Saves the characters and the start before writing the NULs. It does not move the start itself; a
// caller may do so afterwards, and restore() undoes that too.
token_cut cut_at(int i, int pos) {
  token_cut c{i, cmd_ps.start[i], pos, cmd_ps.work[pos], cmd_ps.typed[pos]};
  cmd_ps.work[pos] = '\0';
  cmd_ps.typed[pos] = '\0';
  return c;
}

void restore(const token_cut& c) {
  cmd_ps.work[c.pos] = c.saved_work;
  cmd_ps.typed[c.pos] = c.saved_typed;
  cmd_ps.start[c.i] = c.saved_start;
}

// Returns the index of the first block with this name, ignoring case, or -1. Blocks may share a
// name, so address_here uses it only to learn whether the name exists and searches again by
// address.
int block_by_name_count(const char* name) {
  int n = expr_env->block_count();
  for (int b = 0; b < n; b++) {
    expr_block_info bi{};
    if (expr_env->block_get(b, &bi) && bi.name && strcasecmp(bi.name, name) == 0) return b;
  }
  return -1;
}

// Trims a mask or bound to 16 bits when the current device has 16-bit addresses; otherwise it
// passes through unchanged.
uint32_t addr_mask(uint32_t m) { return (mode() & MODE_ADDR16) ? (m & 0xFFFF) : m; }

// Token i as file@line: the line's address as an operand, or the error at
// the token.
int file_line_at(int i) {
  dsp_value v{};
  // Three outcomes: above 0 the operand is filled in, 0 means the token is not of this form, below
  // 0 it is but failed. Both of the latter return 0, so address_here asks src_is_file_line to tell
  // whether to go on.
  int r = src_file_line_operand(cmd_tok_typed(i), &v);
  if (r < 0) cmd_ps.err_col = cmd_ps.start[i];
  if (r <= 0) return 0;
  cmd_ps.val[i] = v;
  cmd_ps.kind[i] = TOK_ADDRESS;
  return 1;
}

// The address forms on the current device.
int address_here(int i, int dev) {
  // Works on the current device's blocks and only stamps dev into the result, so dev must already
  // be current; cmd_arg_address_on sees to that.
  if (!present(i)) return missing(i);
  if (file_line_at(i)) return 1;
  // A line of a loaded source file without code is no expression either:
  // the line's own error stands.
  if (src_is_file_line(cmd_tok_typed(i))) return 0;
  const char* tok = cmd_tok_typed(i);
  int colon = cmd_find_char(tok, ':');
  if (colon < 0) {
    dsp_value* v = eval_token(i);
    if (!v) return 0;
    // Without a colon the evaluator itself must have recognised a memory reference; a bare number
    // names no block and is refused.
    if (!(v->flags & DV_MEMREF)) {
      expr_free(v);
      return refuse_at(i, TXT_INVALID);
    }
    // Users of an address operand read it from lo, so the reference's address replaces whatever lo
    // held.
    v->lo = v->addr;
    v->dev = to16(dev);
    store(i, v, TOK_ADDRESS);
    expr_free(v);
    return 1;
  }
  // block:expression, the block chosen by name and by the address.
  int start = cmd_ps.start[i];
  // The cut isolates the block name just long enough to copy it. It is undone at once, so the
  // returns below need no cleanup.
  token_cut c = cut_at(i, start + colon);
  char name[LINE_MAX_CHARS];
  snprintf(name, sizeof name, "%s", cmd_ps.typed + start);
  restore(c);
  // Checked before the expression is evaluated, so an unknown block name is reported as such and
  // not as an expression error.
  if (block_by_name_count(name) < 0) return refuse_at(i, TXT_INVALID);
  dsp_value* v = eval_at(i, start + colon + 1, entry_parse, 0);
  if (!v) return 0;
  if (v->flags & DV_FLOAT) {
    expr_free(v);
    return refuse_at(i, TXT_NOT_INT);
  }
  // An address is one 32-bit word; a wider number is no address.
  if (!expr_int_fits_word(mode(), v)) {
    expr_free(v);
    return refuse_at(i, TXT_TOO_LARGE);
  }
  int32_t a = int_of(v);
  int count = expr_env->block_count();
  int block = -1;
  expr_block_info b{};
  // Fixed before the loop, because a is overwritten with the resolved address once a block
  // matches.
  bool from_end = a < 0;
  for (int k = 0; k < count; k++) {
    expr_block_info bi{};
    if (!expr_env->block_get(k, &bi) || !bi.name || strcasecmp(bi.name, name) != 0) continue;
    uint32_t addr = static_cast<uint32_t>(a);
    // With high = $ffff, -1 becomes $ffffffff + $10000, which wraps to $ffff, the last address; -2
    // gives $fffe.
    if (from_end) addr += bi.high + 1;   // a negative address counts from the block's end
    addr &= addr_mask(bi.mask);
    // Same-named blocks are tried in index order and the first whose range holds the address wins.
    // If none does, block stays -1 and the operand is refused.
    if (addr >= addr_mask(bi.low) && addr <= addr_mask(bi.high)) {
      block = k;
      b = bi;
      a = static_cast<int32_t>(addr);
      break;
    }
    if (from_end) break;   // only the first block of the name has that end
  }
  if (block < 0) {
    expr_free(v);
    return refuse_at(i, TXT_INVALID);
  }
  // The evaluator's value object is reused for the result, so its number words and flags are
  // cleared first; otherwise parts of the offset expression would remain in the address.
  memset(v, 0, sizeof *v);
  v->lo = static_cast<uint32_t>(a);
  v->addr = static_cast<uint32_t>(a);
  v->space = static_cast<uint32_t>(b.space);
  // Only the width bits come from the block's format. DV_MEMREF marks the result as a reference,
  // like one the evaluator returns.
  v->flags = (b.format & (DV_W1 | DV_W2)) | DV_INT | DV_MEMREF;
  v->blk = to16(block);
  v->dev = to16(dev);
  store(i, v, TOK_ADDRESS);
  expr_free(v);
  return 1;
}

// Looks up the text from off to the next NUL, so a name followed by ".." or an operator needs a
// cut first. An empty name fails, also after a bare "reg:".
int reg_at(int off, int* group, int* row) {
  const char* t = cmd_ps.typed + off;
  if (strncasecmp(t, "reg:", 4) == 0) t += 4;
  return *t && expr_env->reg_find(expr_device(), t, group, row);
}

// The name after an optional "prefix:" of token i (as typed).
const char* after_prefix(int i, const char* prefix) {
  const char* t = cmd_tok_typed(i);
  size_t n = strlen(prefix);
  return strncasecmp(t, prefix, n) == 0 ? t + n : t;
}

// Index of the first group whose name matches without regard to case, or -1; groups without a name
// are skipped.
int group_find(const char* name) {
  int n = expr_env->group_count();
  for (int g = 0; g < n; g++) {
    const char* gn = expr_env->group_name(g);
    if (gn && strcasecmp(gn, name) == 0) return g;
  }
  return -1;
}

// Looks the name up on the current device and only records dev, so callers switch devices first.
// The pin index goes into both lo and row.
int pin_here(int i, int dev) {
  if (!present(i)) return missing(i);
  int p = expr_env->pin_find(after_prefix(i, "pin:"));
  if (p < 0) return refuse_at(i, TXT_INVALID);
  dsp_value v{};
  v.lo = static_cast<uint32_t>(p);
  v.row = to16(p);
  v.dev = to16(dev);
  store(i, &v, TOK_PIN);
  return 1;
}

// Each position from i to the last token must pass; an empty run is refused.
int run_of(int i, int (*member)(int)) {
  // Without this test an empty run would pass the loop untouched and count as accepted.
  if (!present(i)) return missing(i);
  for (int k = i; present(k); k++) {
    // Stops at the first bad token and leaves that token's error; tokens before it keep the kinds
    // and values already stored.
    if (!member(k)) return 0;
  }
  return 1;
}

// The order decides ambiguous names: a register wins over an address, and an address over a group.
// Each failed try overwrites the error, so a token that fits none reports the group refusal.
int range_or_block_or_group(int i) {
  if (cmd_arg_register_range(i)) return 1;
  if (cmd_arg_address_block(i)) return 1;
  return cmd_arg_group_or_all(i);
}

int range_or_block(int i) { return cmd_arg_reg_or_block(i); }

int cexpr_checked(int i, const char* call_text) {
  if (!present(i)) return missing(i);
  const char* t = cmd_tok_typed(i);
  // The tree serves only to check the text and is freed on both paths. Success sets just the kind;
  // val[i] is not written, so users of TOK_CEXPR must go back to the token's text.
  cdb_node* tree = cdb_parse_expression(t);
  // The parser counts columns from the start of its own text, so the token's start is added to get
  // a line column.
  if (!tree) return refuse(i, cmd_error_text ? cmd_error_text : TXT_INVALID, cmd_ps.start[i] + cdb_expr_error_column());
  // A null call_text means that function calls are allowed, as in cmd_arg_cexpr.
  if (call_text && cdb_tree_has_call(tree)) {
    cdb_free_tree(tree);
    cdb_user_error(call_text);
    cmd_ps.err_col = cmd_ps.start[i];
    cmd_ps.kind[i] = TOK_TEXT;
    return 0;
  }
  cdb_free_tree(tree);
  cmd_ps.kind[i] = TOK_CEXPR;
  return 1;
}

// Tells whether the text is one plain literal, digits only, without evaluating it. Radix 3 is
// hexadecimal and is assumed without a current state; '$' forces hex and a backquote decimal. "1f"
// passes under radix 3 but not under radix 1, "$1f" passes under both, and a lone "$" fails.
bool is_number_in_radix(const char* t) {
  int radix = cur_state ? cur_state->default_radix : 3;
  bool hex = *t == '$' || radix == 3;
  if (*t == '$') t++;
  else if (*t == '`') {
    t++;
    hex = false;
  } else if (!hex && radix == 0) {
    return false;   // binary and the other radixes need the backquote for decimals
  }
  if (!*t) return false;
  for (; *t; t++) {
    if (hex ? !isxdigit(static_cast<unsigned char>(*t)) : !isdigit(static_cast<unsigned char>(*t))) return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------------ numbers

int cmd_arg_expression(int i) {
  // Takes floats, integers and memory references alike. The conversion call for the other form
  // runs before store(), because store() copies the value as it stands at that moment.
  if (!present(i)) return missing(i);
  dsp_value* v = eval_token(i);
  if (!v) return 0;
  if (v->flags & DV_FLOAT) {
    expr_to_word(mode(), v);
    store(i, v, TOK_FLOAT);
  } else {
    expr_to_double(mode(), v);
    store(i, v, TOK_INTEGER);
  }
  expr_free(v);
  return 1;
}

int cmd_arg_integer(int i) {
  if (!present(i)) return missing(i);
  dsp_value* v = eval_token(i);
  if (!v) return 0;
  if (v->flags & DV_FLOAT) {
    expr_free(v);
    return refuse_at(i, TXT_NOT_INT);
  }
  // A memory reference also evaluates to a number, but here it is refused; cmd_arg_memref is the
  // counterpart that demands one.
  if (v->flags & DV_MEMREF) {
    expr_free(v);
    return refuse_at(i, TXT_INVALID);
  }
  store(i, v, TOK_INTEGER);
  expr_free(v);
  return 1;
}

int cmd_arg_memref(int i) {
  if (!present(i)) return missing(i);
  dsp_value* v = eval_token(i);
  if (!v) return 0;
  if (!(v->flags & DV_MEMREF)) {
    expr_free(v);
    return refuse_at(i, TXT_INVALID);
  }
  // The kind is TOK_INTEGER, not TOK_ADDRESS: the token stands for an operand value, and only the
  // DV_MEMREF flag tells it from a plain integer.
  store(i, v, TOK_INTEGER);
  expr_free(v);
  return 1;
}

int cmd_arg_masked(int i, uint32_t mask) {
  if (!present(i)) return missing(i);
  return masked_at(i, cmd_ps.start[i], mask, TOK_INTEGER);
}

int cmd_arg_need_integer(int i) { return cmd_arg_need(i) && cmd_arg_integer(i); }

int cmd_arg_count(int i) {
  if (!cmd_arg_integer(i)) return 0;
  int32_t n = 0;
  // cmd_arg_integer has already marked the token TOK_INTEGER; the refusal takes that back to
  // TOK_TEXT.
  if (const char* refusal = count_of(&cmd_ps.val[i], &n)) return refuse_at(i, refusal);
  dsp_value v = cmd_ps.val[i];
  store_count(i, &v, TOK_COUNT, n);
  return 1;
}

int cmd_arg_address_value(int i) {
  if (!present(i)) return missing(i);
  expr_block_info b{};
  // The mask is the highest address of block 0, or all 32 bits when there is no such block, then
  // cut to 16 bits on devices with 16-bit addresses.
  uint32_t mask = expr_env->block_get(0, &b) ? b.high : 0xFFFFFFFFu;
  if (mode() & MODE_ADDR16) mask &= 0xFFFF;
  return masked_at(i, cmd_ps.start[i], mask, TOK_INTEGER);
}

namespace {
// '#' and a masked integer: 0 refused, 1 accepted; the value is checked by
// the caller.
int hash_value(int i, uint32_t mask, char kind) {
  if (!present(i)) return missing(i);
  if (cmd_tok_typed(i)[0] != '#') return refuse_at(i, TXT_INVALID);
  return masked_at(i, cmd_ps.start[i] + 1, mask, kind);
}
}  // namespace

int cmd_arg_hash_number(int i) {
  if (!hash_value(i, 0xFFFF, TOK_HASH)) return 0;
  // The value is already stored and marked at this point, so a number of 0 or below has to go
  // through refuse_at to demote the token again.
  if (int_of(&cmd_ps.val[i]) <= 0) return refuse_at(i, TXT_BREAK_RANGE);
  // mid repeats lo, the form in which a single pin or converter address is also kept: a range of
  // one.
  cmd_ps.val[i].mid = cmd_ps.val[i].lo;
  return 1;
}

int cmd_arg_watch_number(int i) {
  if (!hash_value(i, 0xFF, TOK_WATCH_NUM)) return 0;
  if (int_of(&cmd_ps.val[i]) <= 0) return refuse_at(i, TXT_BREAK_RANGE);
  return 1;
}

int cmd_arg_frame_number(int i) {
  if (!hash_value(i, 0xFFFF, 'f')) return 0;
  // Unlike break and watch numbers, 0 is accepted here.
  if (int_of(&cmd_ps.val[i]) < 0) return refuse_at(i, TXT_FRAME);
  return 1;
}

int cmd_arg_occurrence(int i) {
  if (!present(i)) return missing(i);
  if (cmd_tok_typed(i)[0] != ':') return refuse_at(i, TXT_INVALID);
  dsp_value* v = eval_at(i, cmd_ps.start[i] + 1, entry_parse, 0);
  if (!v) return 0;
  bool number = !(v->flags & DV_FLOAT) && !(v->flags & DV_MEMREF);
  // A float or memory reference leaves x at 0 and so ends in the same refusal as a literal 0.
  // Negative numbers pass: ":-2" is stored with lo = $fffffffe and mid and hi 0.
  int64_t x = number ? expr_int_wide(mode(), v) : 0;
  bool fits = x >= INT32_MIN && x <= INT32_MAX;
  // Must come before expr_free, as store_count copies from v; the refusals are left until after it
  // so that every path frees the value once.
  if (number && fits && x != 0) store_count(i, v, ':', static_cast<int32_t>(x));
  expr_free(v);
  if (!fits) return refuse_at(i, TXT_TOO_LARGE);
  return x != 0 ? 1 : refuse_at(i, TXT_INVALID);
}

// ---------------------------------------------------------------- addresses

int cmd_arg_address_on(int i, int dev) {
  // Address lookup depends on the current device, so dev is made current for the parse and the
  // former one is put back whether or not the token was accepted. Keep any new exit behind the
  // second switch.
  int here = expr_device();
  if (dev != here) dev_make_current(dev);
  int r = address_here(i, dev);
  if (dev != here) dev_make_current(here);
  return r;
}

int cmd_arg_address(int i) { return cmd_arg_address_on(i, expr_device()); }

int cmd_arg_dev_address(int i) {
  if (!present(i)) return missing(i);
  const char* t = cmd_tok_typed(i);
  // Requires a digit after "dv", so other names that begin with these letters go on to the plain
  // address parse.
  if (strncasecmp(t, "dv", 2) == 0 && isdigit(static_cast<unsigned char>(t[2]))) {
    int k = 2, n = 0;
    while (isdigit(static_cast<unsigned char>(t[k])) && k < 5) n = n * 10 + (t[k++] - '0');
    // At most three digits are read. "dv12:..." stops at k = 4 with n = 12 and the address starts
    // 5 characters in; "dv1234:..." stops on the '4', finds no colon and is tried as an ordinary
    // address.
    if (t[k] == ':' && k >= 3 && k <= 5) {
      if (n >= DEV_LIMIT) return refuse_at(i, TXT_INVALID);
      int saved = cmd_ps.start[i];
      // Moving the start hides the device prefix from the address parser, while error columns
      // still count from the start of the line. It is put back on success and failure alike.
      cmd_ps.start[i] = saved + k + 1;
      int r = cmd_arg_address_on(i, n);
      cmd_ps.start[i] = saved;
      return r;
    }
  }
  return cmd_arg_address(i);
}

namespace {
// Where a block operand a..b or a#n splits: the token's start and the
// offsets of ".." and '#' in it (-1 where absent).
struct block_split {
  int start, dots, hash;
};

// dots and hash are offsets within the token, while start is an offset in the line; add them
// before cutting or evaluating.
block_split split_of(int i) {
  const char* t = cmd_tok_typed(i);
  return {cmd_ps.start[i], cmd_find_substring(t, ".."), cmd_find_char(t, '#')};
}

// The first operand of a block, parsed by `first_of` on the token cut at the
// split.
int block_first(int i, const block_split& b, int (*first_of)(int), dsp_value* first) {
  // At least one separator must be present, or the cut would land before the token. When both are,
  // ".." takes precedence.
  token_cut c = cut_at(i, b.start + (b.dots >= 0 ? b.dots : b.hash));
  int ok = first_of(i);
  *first = cmd_ps.val[i];
  // The operand is copied out first because parsing the second half may overwrite val[i]. The copy
  // is meaningful only when the result is 1.
  restore(c);
  return ok;
}

// The count after '#' is decimal whatever the default radix: a#16 is the
// same range as a..a+$f.
dsp_value* decimal_count_at(int i, int at) {
  int32_t radix = cur_state ? cur_state->default_radix : 0;
  // Radix code 1 is decimal. The old radix is put back before the result is looked at, so a failed
  // count cannot leave the user's default changed.
  if (cur_state) cur_state->default_radix = 1;
  dsp_value* v = eval_at(i, at, entry_parse, 0);
  if (cur_state) cur_state->default_radix = radix;
  return v;
}
}  // namespace

int cmd_arg_address_block(int i) {
  if (!present(i)) return missing(i);
  const block_split split = split_of(i);
  const int start = split.start, dots = split.dots, hash = split.hash;
  // Without a separator this is a single address and keeps the kind TOK_ADDRESS, so callers must
  // expect three kinds from here.
  if (dots < 0 && hash < 0) return cmd_arg_address(i);
  dsp_value first;
  if (!block_first(i, split, cmd_arg_address, &first)) return 0;
  expr_block_info b{};
  expr_env->block_get(first.blk, &b);
  // The end is trimmed with the mask of the block the first operand fell in, since the second
  // operand is a bare number without a block.
  uint32_t mask = addr_mask(b.mask);
  uint32_t begin = first.lo & mask;
  uint32_t end;
  char kind;
  if (dots >= 0) {
    dsp_value* v = eval_at(i, start + dots + 2, entry_parse, 0);
    if (!v) return 0;
    if (v->flags & (DV_FLOAT | DV_MEMREF)) {
      bool f = v->flags & DV_FLOAT;
      expr_free(v);
      return refuse_at(i, f ? TXT_NOT_INT : TXT_INVALID);
    }
    if (!expr_int_fits_word(mode(), v)) {
      expr_free(v);
      return refuse_at(i, TXT_TOO_LARGE);
    }
    // An integer's low words are joined into one address: with 16-bit words lo = $2345 and mid = 1
    // give $12345; with 24-bit words mid supplies the bits from 24 up.
    end = (v->lo | (v->mid << ((mode() & MODE_W16) ? 16 : 24))) & mask;
    expr_free(v);
    kind = TOK_ADDR_RANGE;
  } else {
    dsp_value* v = decimal_count_at(i, start + hash + 1);
    if (!v) return 0;
    int32_t n = 0;
    const char* refusal = (v->flags & DV_FLOAT) ? TXT_INVALID : count_of(v, &n);
    expr_free(v);
    if (refusal) return refuse_at(i, refusal);
    // The end is inclusive, hence the -1: a start of $100 and a count of 16 end at $10f.
    end = begin + static_cast<uint32_t>(n) - 1;
    kind = TOK_ADDR_COUNT;
  }
  // Block, space and device stay those of the first operand; only lo and mid change, to the first
  // and last address. The kind records which form was typed.
  first.lo = begin;
  first.mid = end;
  store(i, &first, kind);
  return 1;
}

// ------------------------------------------------ command-converter operands

namespace {
// The converter's space prefix "y:", "x:" or "p:" (space 0, 1, 2), or -1.
int cc_space_of(const char* t) {
  // The position in this table is the space number that is returned, so the order is part of the
  // result.
  static const char letters[] = {'y', 'x', 'p'};
  for (int s = 0; s < 3; s++)
    if (tolower(static_cast<unsigned char>(t[0])) == letters[s] && t[1] == ':') return s;
  return -1;
}
}  // namespace

int cmd_arg_cc_address(int i) {
  if (!present(i)) return missing(i);
  int space = cc_space_of(cmd_tok_typed(i));
  if (space < 0) return refuse_at(i, TXT_INVALID);
  if (!masked_at(i, cmd_ps.start[i] + 2, 0xFFFF, TOK_ADDRESS)) return 0;
  // A single address is kept as a range of one, lo equal to mid, so block users can read both ends
  // without testing the kind.
  cmd_ps.val[i].lo &= 0xFFFF;
  cmd_ps.val[i].mid = cmd_ps.val[i].lo;
  cmd_ps.val[i].space = uint32_t(space);
  return 1;
}

// A converter address, a..b (kind TOK_ADDR_RANGE) or a#n (kind TOK_ADDR_COUNT): lo the first
// address, mid the last, both within 16 bits; space the converter space.
int cmd_arg_cc_block(int i) {
  if (!present(i)) return missing(i);
  const block_split split = split_of(i);
  const int start = split.start, dots = split.dots, hash = split.hash;
  if (dots < 0 && hash < 0) return cmd_arg_cc_address(i);
  dsp_value first;
  if (!block_first(i, split, cmd_arg_cc_address, &first)) return 0;
  uint32_t end;
  char kind;
  if (dots >= 0) {
    // This stores the end value over val[i]; the first operand survives only in the local copy,
    // which is written back below.
    if (!masked_at(i, start + dots + 2, 0xFFFF, TOK_ADDR_RANGE)) return 0;
    end = cmd_ps.val[i].lo & 0xFFFF;
    kind = TOK_ADDR_RANGE;
  } else {
    dsp_value* v = decimal_count_at(i, start + hash + 1);
    if (!v) return 0;
    int32_t n = 0;
    bool counted = !(v->flags & (DV_FLOAT | DV_MEMREF)) && !count_of(v, &n);
    expr_free(v);
    // A count may cover the whole 16-bit space: start 0 with 65536 gives an end of $ffff. Larger
    // counts are refused, and an end past $ffff wraps to 16 bits.
    if (!counted || n > 0x10000) return refuse_at(i, TXT_INVALID);
    end = (first.lo + static_cast<uint32_t>(n) - 1) & 0xFFFF;
    kind = TOK_ADDR_COUNT;
  }
  first.mid = end;
  store(i, &first, kind);
  return 1;
}

int cmd_arg_cc_blocks(int i) {
  if (!present(i)) return missing(i);
  for (int k = i; present(k); k++) {
    const char* t = cmd_tok(k);
    // These words have no space prefix and would fail as blocks, so they go to cmd_arg_cc_item.
    // The comparison is exact because cmd_tok gives the lower-cased token.
    bool item = strcmp(t, "flag") == 0 || strcmp(t, "xptr") == 0 || strcmp(t, "yptr") == 0;
    if (!(item ? cmd_arg_cc_item(k) : cmd_arg_cc_block(k))) return 0;
  }
  return 1;
}

// ---------------------------------------------- registers, groups, pins, ports

int cmd_arg_register(int i) {
  if (!present(i)) return missing(i);
  int g, r;
  if (!reg_at(cmd_ps.start[i], &g, &r)) return refuse_at(i, TXT_INVALID);
  // A register is identified by group in blk and row in row; the number words stay 0 since no
  // register value is read here.
  dsp_value v{};
  v.row = to16(r);
  v.blk = to16(g);
  v.dev = to16(expr_device());
  store(i, &v, TOK_REGISTER);
  return 1;
}

int cmd_arg_register_flag(int i, uint32_t flag) {
  if (!cmd_arg_register(i)) return 0;
  const dsp_value& v = cmd_ps.val[i];
  if (!(expr_env->reg_display_flags(v.blk, v.row) & flag)) {
    // A separate kind, with no error text set, lets a caller tell a register that lacks the flag
    // from a token that is no register at all.
    cmd_ps.kind[i] = TOK_REG_NO_FLAG;
    return 0;
  }
  return 1;
}

int cmd_arg_register_range(int i) {
  if (!present(i)) return missing(i);
  const char* t = cmd_tok_typed(i);
  int dots = cmd_find_substring(t, "..");
  if (dots < 0) {
    if (!cmd_arg_register(i)) return 0;
    dsp_value& v = cmd_ps.val[i];
    // Ranges keep the first register in row and blk and the last in lo and hi; a single register
    // fills both ends with itself.
    v.lo = v.row;   // a range of one
    v.hi = v.blk;
    cmd_ps.kind[i] = TOK_REG_RANGE;
    return 1;
  }
  int start = cmd_ps.start[i];
  token_cut c = cut_at(i, start + dots);
  int g1, r1, g2, r2;
  int ok = reg_at(start, &g1, &r1);
  restore(c);
  // The second name runs to the token's own NUL and needs no cut. If the first lookup failed, the
  // second is skipped and its outputs are never read.
  if (!ok || !reg_at(start + dots + 2, &g2, &r2)) return refuse_at(i, TXT_INVALID);
  dsp_value v{};
  v.row = to16(r1);
  v.blk = to16(g1);
  v.dev = to16(expr_device());
  v.lo = static_cast<uint32_t>(r2);
  v.hi = static_cast<uint32_t>(g2);
  store(i, &v, TOK_REG_RANGE);
  return 1;
}

int cmd_arg_peripheral(int i) {
  if (!present(i)) return missing(i);
  int g = group_find(after_prefix(i, "per:"));
  if (g < 0) return refuse_at(i, TXT_INVALID);
  dsp_value v{};
  v.lo = static_cast<uint32_t>(g);
  v.blk = to16(g);
  v.dev = to16(expr_device());
  store(i, &v, TOK_PERIPHERAL);
  return 1;
}

int cmd_arg_data_group(int i) {
  if (!cmd_arg_peripheral(i)) return 0;
  // The group index is taken from the value just stored by cmd_arg_peripheral; a refusal here
  // demotes the token from TOK_PERIPHERAL.
  if (!(expr_env->group_flags(cmd_ps.val[i].blk) & GRPF_STREAMS)) return refuse_at(i, TXT_INVALID);
  return 1;
}

int cmd_arg_group_or_all(int i) {
  if (!present(i)) return missing(i);
  static const char* const extra[] = {"all", "io", "dsp"};
  int n = expr_env->group_count();
  int g = group_find(cmd_tok_typed(i));
  for (int k = 0; g < 0 && k < 3; k++) {
    // The special words are numbered just past the real groups: with 5 groups "all" is 5, "io" 6
    // and "dsp" 7. Compare with group_count() before using the value as a group index. A real
    // group of the same name wins, as it is looked up first.
    if (strcmp(cmd_tok(i), extra[k]) == 0) g = n + k;
  }
  if (g < 0) return refuse_at(i, TXT_INVALID);
  dsp_value v{};
  v.lo = static_cast<uint32_t>(g);
  v.blk = to16(g);
  v.dev = to16(expr_device());
  store(i, &v, TOK_GROUP);
  return 1;
}

int cmd_arg_port(int i) {
  if (!present(i)) return missing(i);
  int p = expr_env->port_find(after_prefix(i, "port:"));
  if (p < 0) return refuse_at(i, TXT_INVALID);
  dsp_value v{};
  v.lo = static_cast<uint32_t>(p);
  v.row = to16(p);
  v.dev = to16(expr_device());
  store(i, &v, TOK_PORT);
  return 1;
}

int cmd_arg_pin(int i, int dev) {
  // Pins are looked up per device, so this switches and switches back just as cmd_arg_address_on
  // does.
  int here = expr_device();
  if (dev != here) dev_make_current(dev);
  int r = pin_here(i, dev);
  if (dev != here) dev_make_current(here);
  return r;
}

int cmd_arg_pin_range(int i) {
  if (!present(i)) return missing(i);
  const char* t = cmd_tok_typed(i);
  int dots = cmd_find_substring(t, "..");
  if (dots < 0) {
    if (!cmd_arg_pin(i, expr_device())) return 0;
    cmd_ps.val[i].mid = cmd_ps.val[i].lo;
    cmd_ps.kind[i] = TOK_PIN_RANGE;
    return 1;
  }
  int start = cmd_ps.start[i];
  token_cut c = cut_at(i, start + dots);
  int ok = pin_here(i, expr_device());
  // Saved now because the second pin_here overwrites val[i].
  uint32_t first = cmd_ps.val[i].lo;
  restore(c);
  if (!ok) return 0;
  // The second pin needs only a moved start, as the token already ends in a NUL. Either pin may
  // carry its own "pin:" prefix.
  cmd_ps.start[i] = start + dots + 2;
  ok = pin_here(i, expr_device());
  cmd_ps.start[i] = start;
  if (!ok) return refuse_at(i, TXT_INVALID);
  dsp_value& v = cmd_ps.val[i];
  // At this point lo holds the last pin; it moves to mid before lo and row are set to the first.
  v.mid = v.lo;
  v.lo = first;
  v.row = to16(static_cast<int>(first));
  cmd_ps.kind[i] = TOK_PIN_RANGE;
  return 1;
}

// Row display flags of the registers that a data file may feed or record.
constexpr uint32_t ROW_INPUT_TARGET = 0x800, ROW_OUTPUT_TARGET = 0x1000;

int cmd_arg_input_target(int i) {
  // The forms are tried in turn until one fits, each overwriting the kind left by the one before.
  // The flagged register comes last, so after a complete failure TOK_REG_NO_FLAG can still show
  // that the name was a register.
  return cmd_arg_address_block(i) || cmd_arg_data_group(i) || cmd_arg_port(i) || cmd_arg_pin_range(i) ||
         cmd_arg_register_flag(i, ROW_INPUT_TARGET);
}

int cmd_arg_output_target(int i) {
  return cmd_arg_address_block(i) || cmd_arg_data_group(i) || cmd_arg_port(i) || cmd_arg_pin_range(i) ||
         cmd_arg_register_flag(i, ROW_OUTPUT_TARGET);
}

// Registers are tried first, so a name that would also evaluate as an address is taken as a
// register.
int cmd_arg_reg_or_block(int i) { return cmd_arg_register_range(i) || cmd_arg_address_block(i); }

int cmd_arg_display_run(int i) { return run_of(i, range_or_block_or_group); }

int cmd_arg_radix_run(int i) { return run_of(i, range_or_block); }

// ----------------------------------------------- comparisons and C expressions

int cmd_arg_compare(int i) {
  if (!present(i)) return missing(i);
  const char* t = cmd_tok_typed(i);
  int start = cmd_ps.start[i];
  // Finds the first operator character. At position 0 there is no left side, so the register form
  // is skipped.
  int op_pos = static_cast<int>(strcspn(t, "!<=>"));
  if (t[op_pos] != '\0' && op_pos > 0) {
    const char* o = t + op_pos;
    int code = -1, len = 0;
    // Two-character operators are tested before their one-character beginnings, or "<=" would be
    // read as "<". A '!' without '=' leaves code at -1 and falls through to the address forms.
    if (o[0] == '!' && o[1] == '=') code = 0, len = 2;
    else if (o[0] == '<' && o[1] == '=') code = 1, len = 2;
    else if (o[0] == '<') code = 2, len = 1;
    else if (o[0] == '>' && o[1] == '=') code = 3, len = 2;
    else if (o[0] == '>') code = 4, len = 1;
    else if (o[0] == '=' && o[1] == '=') code = 5, len = 2;
    else if (o[0] == '=') code = 6, len = 1;
    token_cut c = cut_at(i, start + op_pos);
    int g, r;
    bool is_reg = reg_at(start, &g, &r);
    restore(c);
    if (code >= 0 && is_reg) {
      uint32_t fmt = expr_env->reg_format(g, r);
      // Only one-word registers qualify, and those of the 32-bit class only in the matching mode.
      bool comparable =
          (fmt & VF_WORDS_MASK) == 1 && (!(fmt & VF_CLASS32) || (mode() & MODE_CLASS32));
      const char* rhs = t + op_pos + len;
      int g2, r2;
      // The right side must be a plain literal and not a register name. Anything else, such as
      // "<2" left over from a shift, falls through and is judged as a whole expression.
      if (comparable && !reg_at(start + op_pos + len, &g2, &r2) && is_number_in_radix(rhs)) {
        cmd_ps.start[i] = start + op_pos + len;
        int ok = cmd_arg_integer(i);
        cmd_ps.start[i] = start;
        if (ok) {
          // The value words hold the right-hand number; row and blk are then set to the register
          // on the left and op to the operator code.
          dsp_value& v = cmd_ps.val[i];
          v.row = to16(r);
          v.op = static_cast<uint16_t>(code);
          v.blk = to16(g);
          v.dev = to16(expr_device());
          cmd_ps.kind[i] = TOK_REG_COMPARE;
          return 1;
        }
        cmd_ps.kind[i] = TOK_TEXT;
      }
    }
  }
  // A whole-token address in a block marked for comparison.
  if (cmd_arg_address(i)) {
    expr_block_info b{};
    if (expr_env->block_get(cmd_ps.val[i].blk, &b) && (b.attributes & 0x1000)) {
      cmd_ps.kind[i] = TOK_PC_COMPARE;
      return 1;
    }
    // The address was accepted but its block is not marked, so the kind is cleared before the
    // token is evaluated again as a memory reference.
    cmd_ps.kind[i] = TOK_TEXT;
  }
  return cmd_arg_memref(i);
}

int cmd_arg_condition(int i) {
  if (!present(i)) return missing(i);
  const char* t = cmd_tok_typed(i);
  size_t n = strlen(t);
  if (n < 3 || tolower(static_cast<unsigned char>(t[0])) != 't' || t[1] != '(' || t[n - 1] != ')')
    return refuse_at(i, TXT_INVALID);
  int start = cmd_ps.start[i];
  // Hides the closing parenthesis, and the moved start hides "t(", so the recognisers below see
  // only the inner text. Their own cuts nest inside this one and are undone before it.
  token_cut c = cut_at(i, start + static_cast<int>(n) - 1);
  cmd_ps.start[i] = start + 2;
  int ok = cmd_arg_compare(i);
  char kind = TOK_CONDITION;
  // A C expression is tried only after the comparison has failed and only when the inner text
  // opens with a brace.
  if (!ok && cmd_ps.typed[start + 2] == '{') {
    ok = cexpr_checked(i, "breakpoint expressions cannot contain function calls");
    kind = TOK_C_CONDITION;
  }
  dsp_value v = cmd_ps.val[i];
  restore(c);
  if (!ok) {
    // Every failure is reported at the first character inside the parentheses, replacing the
    // column the inner recognisers left.
    cmd_ps.err_col = start + 2;
    cmd_ps.kind[i] = TOK_TEXT;
    return 0;
  }
  cmd_ps.val[i] = v;
  cmd_ps.kind[i] = kind;
  return 1;
}

int cmd_arg_cexpr(int i) { return cexpr_checked(i, nullptr); }
int cmd_arg_break_cexpr(int i) { return cexpr_checked(i, "breakpoint expressions cannot contain function calls"); }
int cmd_arg_type_cexpr(int i) { return cexpr_checked(i, "type expressions cannot contain function calls"); }
int cmd_arg_watch_cexpr(int i) { return cexpr_checked(i, "watch expressions cannot contain function calls"); }

int cmd_arg_asm_operand(int i) {
  if (!present(i)) return missing(i);
  // The rest of the line from token i, its separators blanks again.
  char text[LINE_MAX_CHARS];
  int from = cmd_ps.start[i];
  // The end marker's start gives the end of the line, so this one token takes in all that follow
  // it.
  int to = cmd_ps.start[cmd_ps.count + 1 < CMD_MAX_TOKENS ? cmd_ps.count + 1 : CMD_MAX_TOKENS - 1];
  int n = 0;
  for (int k = from; k < to && k < LINE_MAX_CHARS - 1 && n < LINE_MAX_CHARS - 1; k++) {
    // Tokens are separated by NULs in the typed buffer; turning them into blanks gives the
    // assembler one continuous string.
    text[n++] = cmd_ps.typed[k] ? cmd_ps.typed[k] : ' ';
  }
  text[n] = '\0';
  // Must precede asm_line. When the command has an address as token 2 and the instruction comes
  // after it, that address becomes the state's next assembly address.
  if (cur_state && i > 2 && cmd_ps.kind[2] == TOK_ADDRESS) cur_state->asm_next_address = cmd_ps.val[2].lo;
  asm_line(text);
  // A negative count is the assembler's failure signal; only the column and kind are set here, not
  // the text.
  if (asm_count() < 0) {
    cmd_ps.err_col = from;
    cmd_ps.kind[i] = TOK_TEXT;
    return 0;
  }
  cmd_ps.kind[i] = TOK_ASM;
  return 1;
}

}  // namespace DSP_NS
