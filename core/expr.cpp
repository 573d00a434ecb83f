#include "core/expr.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "base/alloc.h"
#include "core/arith.h"
#include "base/status.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "model/access.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"

namespace DSP_NS {

const char* expr_cursor = nullptr;

namespace {

const char* const ERR_NULL = "sv_optr pointing to NULL address";
const char* const ERR_MISSING = "Missing expression";
const char* const ERR_EXTRA = "Extra characters beyond expression";
const char* const ERR_PAREN = "Missing ')' in expression";
const char* const ERR_REGNAME = "Invalid register name";
const char* const ERR_OFFSET = "Address offset expected";
const char* const ERR_ADDR = "Address too large";
const char* const ERR_HEX = "Hex constant expected";
const char* const ERR_INVALID = "Invalid expression";
const char* const ERR_NOT_INT = "Expression result must be integer";
const char* const ERR_TOO_LARGE = "Expression result too large";

// Nesting of parentheses and unary operators; far beyond any command line,
// it keeps a hostile text from exhausting the stack.
constexpr int EXPR_MAX_DEPTH = 256;
int depth = 0;

// Block formats copied into a memory-reference value: word count, the
// bit 0x400000 and the width class.
constexpr uint32_t BLOCK_FMT_BITS = 0x3u | 0x400000u | 0xFF000000u;
constexpr uint32_t ROW_FMT_BITS = DV_WORDS | DV_FORMAT_MASK;

// Register flag word bits read here.
constexpr uint32_t REGF_FRACTION = 0x2000;
constexpr uint32_t REGF_PLAIN = 0x2000000;

dsp_value* new_value() {
  auto* v = static_cast<dsp_value*>(dsp_alloc(sizeof(dsp_value), 1));
  if (v) v->flags = DV_INT | DV_W1;
  return v;
}

void skip_blanks() {
  while (*expr_cursor == ' ' || *expr_cursor == '\t') expr_cursor++;
}

bool is_name_start(int c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(int c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// --------------------------------------------------------------- operators

typedef int (*binary_fn)(dsp_value*, dsp_value*);

struct op_row {
  char text[3];
  int level;
  binary_fn fixed;
  binary_fn fc;
  int cmp;   // comparison code, or -1
};

// Longer operators first, so that "<<" is found before "<".
const op_row op_table[] = {
    {"<<", 3, expr_shl, expr_shl_fc, -1},
    {">>", 3, expr_shr, expr_shr_fc, -1},
    {"<=", 4, nullptr, nullptr, EXPR_LE},
    {">=", 4, nullptr, nullptr, EXPR_GE},
    {"==", 5, nullptr, nullptr, EXPR_EQ},
    {"!=", 5, nullptr, nullptr, EXPR_NE},
    {"&&", 9, expr_land, expr_land_fc, -1},
    {"||", 10, expr_lor, expr_lor_fc, -1},
    {"*", 1, expr_mul, expr_mul_fc, -1},
    {"/", 1, expr_div, expr_div_fc, -1},
    {"%", 1, expr_mod, expr_mod_fc, -1},
    {"+", 2, expr_add, expr_add_fc, -1},
    {"-", 2, expr_sub, expr_sub_fc, -1},
    {"<", 4, nullptr, nullptr, EXPR_LT},
    {">", 4, nullptr, nullptr, EXPR_GT},
    {"=", 5, nullptr, nullptr, EXPR_EQ},
    {"&", 6, expr_and, expr_and_fc, -1},
    {"^", 7, expr_xor, expr_xor_fc, -1},
    {"|", 8, expr_or, expr_or_fc, -1},
};

// The operator at the cursor (after blanks), without stepping over it.
const op_row* scan_operator() {
  skip_blanks();
  const char* p = expr_cursor;
  if (p[0] == '+' && p[1] == '+') return nullptr;
  for (const op_row& o : op_table) {
    if (o.text[0] == p[0] && (o.text[1] == '\0' || o.text[1] == p[1])) return &o;
  }
  return nullptr;
}

int apply_operator(const op_row* o, dsp_value* l, dsp_value* r) {
  bool fc = (expr_mode & MODE_FLOAT_CORE) != 0;
  if (o->cmp >= 0) return fc ? expr_compare_fc(l, r, o->cmp) : expr_compare(l, r, o->cmp);
  return fc ? o->fc(l, r) : o->fixed(l, r);
}

dsp_value* parse_primary();

dsp_value* parse_binary(dsp_value* left, int limit) {
  for (;;) {
    const op_row* o = scan_operator();
    if (!o || o->level >= limit) return left;
    expr_cursor += o->text[1] ? 2 : 1;
    dsp_value* right = parse_primary();
    if (!right) {
      expr_free(left);
      return nullptr;
    }
    const op_row* next = scan_operator();
    if (next && next->level < o->level) {
      right = parse_binary(right, o->level);
      if (!right) {
        expr_free(left);
        return nullptr;
      }
    }
    int ok = apply_operator(o, left, right);
    expr_free(right);
    if (!ok) {
      expr_free(left);
      return nullptr;
    }
  }
}

// ----------------------------------------------------------------- numbers

arith_geom geom() { return arith_geometry(expr_mode); }

int word_count_for_bits(int bits, int w) {
  if (bits <= w) return 1;
  if (bits > 2 * w) return 3;
  return 2;
}

void set_words(dsp_value* v, int count) {
  v->flags = DV_INT | (count == 3 ? DV_W3 : count == 2 ? DV_W2 : DV_W1);
}

// Shifts digits of 1 or 4 bits in across the three words; a bit leaving a
// word's top enters the next one, and the extension word keeps its width.
dsp_value* parse_shifted(int bits_per_digit) {
  arith_geom g = geom();
  int total = 2 * g.w + g.e;
  unsigned __int128 x = 0;
  unsigned __int128 mask = (static_cast<unsigned __int128>(1) << total) - 1;
  int digits = 0;
  for (;;) {
    int d = (bits_per_digit == 1) ? ((*expr_cursor == '0' || *expr_cursor == '1') ? *expr_cursor - '0' : -1)
                                  : hex_digit(*expr_cursor);
    if (d < 0) break;
    x = ((x << bits_per_digit) | static_cast<unsigned>(d)) & mask;
    digits++;
    expr_cursor++;
  }
  dsp_value* v = new_value();
  if (!v) return nullptr;
  v->lo = static_cast<uint32_t>(x & g.m);
  v->mid = static_cast<uint32_t>((x >> g.w) & g.m);
  v->hi = static_cast<uint32_t>((x >> (2 * g.w)) & g.em);
  // A digit count larger than an int is no concern: lines are short, and
  // the count only decides one, two or three words.
  set_words(v, word_count_for_bits(digits > 1000 ? 1000 : digits * bits_per_digit, g.w));
  return v;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// A C floating constant from the cursor: digits, an optional fraction and an
// optional exponent, read in the C locale. Callers come here only at a digit
// or at "." and a digit, so the hexadecimal, infinity and NaN forms of the
// library's reader cannot start.
dsp_value* parse_float_literal() {
  dsp_value* v = new_value();
  if (!v) return nullptr;
  char* end = nullptr;
  v->fval = strtod_l(expr_cursor, &end, c_locale());
  v->flags = DV_FLOAT | DV_W3;
  if (end && end > expr_cursor) expr_cursor = end;
  return v;
}

dsp_value* parse_decimal() {
  // Four 28-bit limbs: the literal is exact to 112 bits and wraps above.
  arith_geom g = geom();
  unsigned __int128 x = 0;
  const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << 112) - 1;
  while (isdigit(static_cast<unsigned char>(*expr_cursor))) {
    x = (x * 10 + static_cast<unsigned>(*expr_cursor - '0')) & mask;
    expr_cursor++;
  }
  dsp_value* v = new_value();
  if (!v) return nullptr;
  v->lo = static_cast<uint32_t>(x & g.m);
  v->mid = static_cast<uint32_t>((x >> g.w) & g.m);
  v->hi = static_cast<uint32_t>((x >> (2 * g.w)) & (g.w == 32 ? 0xFFFFFFFFu : g.em));
  set_words(v, v->hi ? 3 : v->mid ? 2 : 1);
  return v;
}

int default_radix() {
  if (!cur_state) return 3;
  return cur_state->default_radix;
}

dsp_value* parse_number() {
  int radix = default_radix();   // 0 binary, 1 decimal, 2 fraction, 3 hex, 4 unsigned
  if (*expr_cursor == '%') {
    expr_cursor++;
    if (*expr_cursor == '0' || *expr_cursor == '1') return parse_shifted(1);
  } else if (radix == 0 && (*expr_cursor == '0' || *expr_cursor == '1')) {
    const char* digits = expr_cursor;
    dsp_value* v = parse_shifted(1);
    if (v && *expr_cursor == '.') {
      expr_free(v);
      expr_cursor = digits;
      return parse_float_literal();
    }
    return v;
  }
  if (*expr_cursor == '$') {
    expr_cursor++;
    if (hex_digit(*expr_cursor) >= 0) return parse_shifted(4);
    if (*expr_cursor != '`') {
      status_fail(ERR_HEX);
      return nullptr;
    }
  } else if (radix == 3 && hex_digit(*expr_cursor) >= 0) {
    const char* digits = expr_cursor;
    dsp_value* v = parse_shifted(4);
    if (v && *expr_cursor == '.') {
      expr_free(v);
      expr_cursor = digits;
      return parse_float_literal();
    }
    return v;
  }
  bool grave = false;
  if (*expr_cursor == '`') {
    expr_cursor++;
    grave = true;
  }
  if ((grave || radix == 1 || radix == 2 || radix == 4) && isdigit(static_cast<unsigned char>(*expr_cursor))) {
    const char* digits = expr_cursor;
    dsp_value* v = parse_decimal();
    if (v && (*expr_cursor == '.' || *expr_cursor == 'e')) {
      expr_free(v);
      expr_cursor = digits;
      return parse_float_literal();
    }
    return v;
  }
  if (*expr_cursor == '.' && isdigit(static_cast<unsigned char>(expr_cursor[1]))) return parse_float_literal();
  status_fail(ERR_INVALID);
  return nullptr;
}

// ------------------------------------------------------------------ primaries

uint32_t block_mask(const expr_block_info& b) {
  return (expr_mode & MODE_ADDR16) ? (b.mask & 0xFFFF) : b.mask;
}

// A memory block holds the value: the block's format, and a floating value
// when the address is tagged for fraction display.
void set_memref(dsp_value* v, int block, const expr_block_info& b, uint32_t address, int space) {
  v->blk = static_cast<uint16_t>(block);
  v->addr = address;
  v->space = static_cast<uint32_t>(space);
  v->flags = (b.format & BLOCK_FMT_BITS) | DV_INT | DV_MEMREF;
  if (expr_env->address_tag(block, address) == 2) {
    expr_to_double(expr_mode, v);
    v->flags = (b.format & BLOCK_FMT_BITS) | DV_FLOAT | DV_MEMREF;
  }
}

// Form block:primary. Returns 1 with *out set (null on failure), or 0 when
// the text names no memory block.
int parse_memory_ref(dsp_value** out) {
  const char* p = expr_cursor;
  int colon = -1;
  for (int i = 1; i <= 4; i++) {
    if (p[i - 1] == '\0') break;
    if (p[i] == ':') {
      colon = i;
      break;
    }
  }
  if (colon < 0) return 0;
  int count = expr_env->block_count();
  int block = -1;
  expr_block_info b{};
  for (int i = 0; i < count; i++) {
    expr_block_info bi{};
    if (!expr_env->block_get(i, &bi) || !bi.name) continue;
    if (strlen(bi.name) == static_cast<size_t>(colon) && strncasecmp(bi.name, p, colon) == 0) {
      block = i;
      b = bi;
      break;
    }
  }
  if (block < 0) return 0;
  expr_cursor = p + colon + 1;
  *out = nullptr;
  dsp_value* a = parse_primary();
  if (!a) return 1;
  // The mask keeps the address bits of a 32-bit address; a wider number is
  // no address and is not cut down to one.
  if (!expr_int_fits_word(expr_mode, a)) {
    status_fail(ERR_ADDR);
    expr_free(a);
    return 1;
  }
  uint32_t address = expr_int_value(expr_mode, a) & block_mask(b);
  // A long space gives two words per address (Y first): read both so that
  // nothing is written past the value.
  uint32_t words[2] = {0, 0};
  if (!expr_env->read_word(expr_device(), b.space, address, words)) {
    expr_free(a);
    return 1;
  }
  dsp_value* v = a;
  memset(v, 0, sizeof *v);
  v->lo = words[0];
  if ((b.format & (DV_W1 | DV_W2)) == DV_W2) v->mid = words[1];
  set_memref(v, block, b, address, b.space);
  *out = v;
  return 1;
}

// Register form. Returns 1 with *out set (null on failure), or 0 when the
// text names no register and carried no "reg:" prefix.
int parse_register(dsp_value** out) {
  const char* start = expr_cursor;
  bool prefix = (*expr_cursor | 0x20) == 'r' && strncasecmp(expr_cursor, "reg:", 4) == 0;
  if (prefix) expr_cursor += 4;
  char name[LINE_MAX_CHARS];
  int n = 0;
  bool found = false;
  int group = 0, row = 0;
  if (is_name_start(*expr_cursor)) {
    const char* p = expr_cursor;
    while (is_name_char(p[n])) n++;
    if (n < LINE_MAX_CHARS) {
      memcpy(name, p, n);
      name[n] = '\0';
      found = expr_env->reg_find(expr_device(), name, &group, &row) != 0;
    }
  }
  if (!found) {
    expr_cursor = start;
    if (prefix) {
      status_fail(ERR_REGNAME);
      *out = nullptr;
      return 1;
    }
    return 0;
  }
  expr_cursor += n;
  *out = nullptr;
  uint32_t words[4] = {0, 0, 0, 0};
  if (!expr_env->reg_read(expr_device(), group, row, words)) {
    fe_report_error("Error reading register");
    return 1;
  }
  dsp_value* v = new_value();
  if (!v) return 1;
  v->lo = words[0];
  v->mid = words[1];
  v->hi = words[2];
  v->row = static_cast<uint16_t>(row);
  v->blk = static_cast<uint16_t>(group);
  v->dev = static_cast<uint16_t>(expr_device());
  uint32_t fmt = expr_env->reg_format(group, row);
  v->flags = (fmt & ROW_FMT_BITS) | DV_INT;
  uint32_t cls = fmt & VF_CLASSES;   // no width class is 32 bits
  if ((expr_mode & (MODE_W16 | MODE_W24)) && (fmt & VF_WORDS_MASK) == 1 &&
      (cls == 0 || cls == VF_CLASS32)) {
    // A 32-bit register on a core of narrower words: two data words.
    arith_geom g = geom();
    uint32_t x = v->lo;
    v->lo = x & g.m;
    v->mid = x >> g.w;
    v->flags = VF_CLASS32 | DV_W2 | DV_INT;
  }
  if (expr_env->reg_flag_word(group, row) & REGF_PLAIN) {
    v->flags |= DV_PLAIN;
  } else if (expr_reg_reads_fraction(group, row)) {
    expr_to_double(expr_mode, v);
    v->flags |= DV_FLOAT;
  }
  *out = v;
  return 1;
}

// Symbol, file@line or @line. Returns 1 with *out set (null on failure), or
// 0 when nothing was found (the text is then read as a number).
int parse_symbol(dsp_value** out) {
  const char* start = expr_cursor;
  const char* p = expr_cursor;
  if (*p == '@') {
    p++;
  } else if (!(is_name_start(*p) && expr_env->symbol_count() != 0)) {
    return 0;
  }
  const char* name_start = p;
  while (is_name_char(*p) && !(p[0] == '.' && p[1] == '.')) p++;
  if (*p == '@') {
    p++;
    while (isalnum(static_cast<unsigned char>(*p)) || *p == '_') p++;
  }
  size_t n = static_cast<size_t>(p - name_start);
  if (n == 0 || n >= LINE_MAX_CHARS) return 0;
  char name[LINE_MAX_CHARS];
  memcpy(name, name_start, n);
  name[n] = '\0';
  dsp_value found{};
  int code = 0;
  if (!expr_env->lookup_label(name, &found) && !expr_env->file_line_value(name, &found, &code)) {
    expr_cursor = start;
    return 0;
  }
  expr_cursor = p;
  *out = nullptr;
  arith_geom g = geom();
  dsp_value* v = new_value();
  if (!v) return 1;
  if (found.space == 4) {
    uint32_t x = found.addr;
    if (g.w < 32 && (x & g.s)) x |= ~g.m;
    v->lo = x;
    v->flags = DV_INT | DV_W1 | (expr_mode & 0x16100000u);
    v->addr = found.addr;
    v->space = 4;
    *out = v;
    return 1;
  }
  int block = expr_env->block_for(static_cast<int>(found.space), found.addr);
  expr_block_info b{};
  if (!expr_env->block_get(block, &b)) b.mask = 0xFFFFFFFFu;
  // The whole offset takes part in the range check: an offset wider than a
  // word is not cut to its low bits first.
  int64_t address = found.addr;
  bool overflow = false;
  if (*expr_cursor == '+' || *expr_cursor == '-') {
    char sign = *expr_cursor++;
    dsp_value* off = parse_primary();
    if (!off) {
      status_fail(ERR_OFFSET);
      expr_free(v);
      return 1;
    }
    int64_t n = expr_int_wide(expr_mode, off);
    expr_free(off);
    overflow = sign == '+' ? __builtin_add_overflow(address, n, &address)
                           : __builtin_sub_overflow(address, n, &address);
  }
  uint64_t outside = ~uint64_t(block_mask(b));
  uint64_t above = uint64_t(address) & outside;
  if (overflow || (above != 0 && above != outside)) {
    status_fail(ERR_ADDR);
    expr_free(v);
    return 1;
  }
  // The words stay within the data word width; the address keeps all bits.
  v->lo = uint32_t(address) & g.m;
  set_memref(v, block, b, uint32_t(address), static_cast<int>(found.space));
  *out = v;
  return 1;
}

dsp_value* parse_primary_body() {
  skip_blanks();
  char c = *expr_cursor;
  if (c == '+' || c == '-' || c == '~' || c == '!') {
    expr_cursor++;
    dsp_value* v = parse_primary();
    if (!v) return nullptr;
    bool fc = (expr_mode & MODE_FLOAT_CORE) != 0;
    int ok = 1;
    if (c == '-') ok = fc ? expr_negate_fc(v) : expr_negate(v);
    if (c == '~') ok = fc ? expr_complement_fc(v) : expr_complement(v);
    if (c == '!') ok = fc ? expr_not_fc(v) : expr_not(v);
    if (!ok) {
      expr_free(v);
      return nullptr;
    }
    return v;
  }
  if (c == '(') {
    expr_cursor++;
    dsp_value* v = parse_primary();
    if (!v) return nullptr;
    v = parse_binary(v, 11);
    if (!v) return nullptr;
    skip_blanks();
    if (*expr_cursor != ')') {
      expr_free(v);
      status_fail(ERR_PAREN);
      return nullptr;
    }
    expr_cursor++;
    return v;
  }
  dsp_value* v = nullptr;
  if (parse_memory_ref(&v)) return v;
  if (!(expr_mode & MODE_NO_REGS) && parse_register(&v)) return v;
  if (parse_symbol(&v)) return v;
  if (c == '*') {
    expr_cursor++;
    v = new_value();
    if (v && cur_state) v->lo = cur_state->asm_next_address;
    return v;
  }
  return parse_number();
}

dsp_value* parse_primary() {
  if (depth >= EXPR_MAX_DEPTH) {
    status_fail(ERR_INVALID);
    return nullptr;
  }
  depth++;
  dsp_value* v = parse_primary_body();
  depth--;
  return v;
}

bool int_in_range(int64_t x, int64_t lo, int64_t hi) { return x >= lo && x <= hi; }

// The one range check of a forced operand, in one measure of width: an
// integer from -2^bits to 2^bits - 1, or with bits 0 one that fits the
// 32-bit word it is kept in. Out of range, v is freed with "too large".
bool forced_in_range(uint32_t mode, dsp_value* v, int bits) {
  bool ok = bits ? int_in_range(expr_int_wide(mode, v), -(int64_t(1) << bits), (int64_t(1) << bits) - 1)
                 : expr_int_fits_word(mode, v);
  if (!ok) {
    expr_free(v);
    status_fail(ERR_TOO_LARGE);
  }
  return ok;
}

}  // namespace

dsp_value* expr_parse(uint32_t mode) {
  if (!expr_cursor) {
    status_fail(ERR_NULL);
    return nullptr;
  }
  expr_mode = mode;
  depth = 0;
  skip_blanks();
  if (*expr_cursor == '\0') {
    status_fail(ERR_MISSING);
    return nullptr;
  }
  dsp_value* v = parse_primary();
  if (!v) return nullptr;
  v = parse_binary(v, 11);
  if (!v) return nullptr;
  char c = *expr_cursor;
  if (c != '\0' && c != ',' && c != ')' && c != ';') {
    expr_free(v);
    status_fail(ERR_EXTRA);
    return nullptr;
  }
  return v;
}

dsp_value* expr_parse_forced_int(uint32_t mode) {
  uint32_t mark = 0;
  if (expr_cursor) {
    skip_blanks();
    if (strncmp(expr_cursor, "<<", 2) == 0) {
      mark = DV_FORCE_IO;
      expr_cursor += 2;
    } else if (*expr_cursor == '<') {
      mark = DV_FORCE_SHORT;
      expr_cursor++;
    } else if (*expr_cursor == '>') {
      mark = DV_FORCE_LONG;
      expr_cursor++;
    }
  }
  dsp_value* v = expr_parse(mode);
  if (!v) return nullptr;
  if (expr_is_float(v)) {
    expr_free(v);
    status_fail(ERR_NOT_INT);
    return nullptr;
  }
  // The 20-bit field is signed; the others take their width signed or
  // unsigned.
  int bits = (mode & MODE_FORCE20) ? 19 : (mode & MODE_FORCE24) ? 24 : (mode & MODE_FORCE16) ? 16 : 0;
  if (!forced_in_range(mode, v, bits)) return nullptr;
  v->flags |= mark;
  return v;
}

dsp_value* expr_parse_forced_value(uint32_t mode) {
  uint32_t mark = 0;
  if (expr_cursor) {
    skip_blanks();
    if (*expr_cursor == '<') {
      mark = DV_FORCE_SHORT;
      expr_cursor++;
    } else if (*expr_cursor == '>') {
      mark = DV_FORCE_LONG;
      expr_cursor++;
    }
  }
  dsp_value* v = expr_parse(mode);
  if (!v) return nullptr;
  // A floating value is kept whole; the word width bounds an integer.
  if (!expr_is_float(v)) {
    int bits = (mode & MODE_W16) ? 16 : (mode & MODE_W24) ? 24 : 0;
    if (!forced_in_range(mode, v, bits)) return nullptr;
  }
  v->flags |= mark;
  return v;
}

dsp_value* expr_parse_masked(uint32_t mode, uint32_t mask) {
  dsp_value* v = expr_parse(mode);
  if (!v) return nullptr;
  if (expr_is_float(v)) {
    expr_free(v);
    status_fail(ERR_NOT_INT);
    return nullptr;
  }
  uint64_t outside = ~uint64_t(mask);
  uint64_t above = uint64_t(expr_int_wide(mode, v)) & outside;
  if (above != 0 && above != outside) {
    expr_free(v);
    status_fail(ERR_TOO_LARGE);
    return nullptr;
  }
  return v;
}

int expr_name_compare(const char* a, const char* b) {
  for (;; a++, b++) {
    int ca = toupper(static_cast<unsigned char>(*a));
    int cb = toupper(static_cast<unsigned char>(*b));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

int expr_char_position(int c, const char* text) {
  for (int i = 0; text[i]; i++) {
    if (static_cast<unsigned char>(text[i]) == c) return i + 1;
  }
  return 0;
}

void expr_free(dsp_value* v) {
  if (v) dsp_free(v);
}

// ------------------------------------------------ the current device's facts

namespace {

const reg_row* env_row(int group, int row) {
  if (!cur_type || group < 0 || group >= cur_type->group_count) return nullptr;
  const reg_group_desc* d = cur_type->groups[group].desc;
  if (!d || row < 0 || row >= d->row_count) return nullptr;
  return &d->rows[row];
}

uint32_t env_core_flags() { return cur_type ? dev_core_flags(cur_type) : CF_BUILTIN; }
int env_block_count() { return cur_type ? cur_type->block_count : 0; }
int env_block_get(int b, expr_block_info* out) {
  if (!cur_type || b < 0 || b >= cur_type->block_count) return 0;
  const mem_block& m = cur_type->blocks[b];
  *out = {m.name, m.space, m.low, m.high, m.address_mask, m.format, m.attributes};
  return 1;
}
uint32_t env_reg_format(int group, int row) {
  const reg_row* r = env_row(group, row);
  return r ? r->format : 0;
}
uint32_t env_reg_display(int group, int row) {
  const reg_row* r = env_row(group, row);
  return r ? r->display_flags : 0;
}
uint32_t env_reg_flag_word(int group, int row) {
  if (cur_state && cur_state->group_marks_ && env_row(group, row)) {
    const uint32_t* f = cur_state->group_marks_[group].row_flags;
    if (f) return f[row];
  }
  return env_reg_display(group, row);
}
int env_group_count() { return cur_type ? cur_type->group_count : 0; }
const char* env_group_name(int group) {
  return (cur_type && group >= 0 && group < cur_type->group_count) ? cur_type->groups[group].name : "";
}
uint32_t env_group_flags(int group) {
  if (!cur_type || group < 0 || group >= cur_type->group_count || !cur_type->groups[group].desc) return 0;
  return cur_type->groups[group].desc->flags;
}
int env_port_find(const char* name) {
  if (!cur_type) return -1;
  for (int p = 0; p < cur_type->port_count; p++) {
    if (cur_type->ports[p].name && strcasecmp(cur_type->ports[p].name, name) == 0) return p;
  }
  return -1;
}
int env_pin_find(const char* name) {
  if (!cur_type) return -1;
  for (int p = 0; p < cur_type->pin_count; p++) {
    const pin_row& r = cur_type->pins[p];
    if (!(r.models & cur_type->model_bits)) continue;
    for (const char* n : r.names) {
      if (n && strcasecmp(n, name) == 0) return p;
    }
  }
  return -1;
}

}  // namespace

bool expr_reg_reads_fraction(int group, int row) {
  const uint32_t fw = expr_env->reg_flag_word(group, row);
  return !(fw & REGF_PLAIN) && (fw & REGF_FRACTION);
}

int expr_device() { return cur_inst ? cur_inst->number : cur_device; }

const expr_env_ops expr_env_default = {
    env_core_flags,    env_block_count,  env_block_get,     dev_block_for,       dev_address_tag,
    tgt_read_word,     dev_reg_find,     dev_reg_read,      env_reg_format,      env_reg_flag_word,
    env_reg_display,   symbol_count,     coff_lookup_label, src_file_line_value, env_group_count,
    env_group_name,    env_group_flags,  env_port_find,     env_pin_find,
};
const expr_env_ops* expr_env = &expr_env_default;

}  // namespace DSP_NS
