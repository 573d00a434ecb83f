// Operand recognisers that need no expression evaluation, the keyword tables
// and the text helpers of the command language.
#include "cmd/cmd_args.h"

#include <cctype>
#include <cstring>

#include "core/brk_kinds.h"
#include "cmd/cmd.h"
#include "model/device.h"

namespace DSP_NS {

// Checks the operands of a tokenized line by position and records what it takes in the shared
// cmd_ps: a kind letter and, for numbers and table words, a value. cmd_tokenize has to fill cmd_ps
// first. A recogniser of a required operand starts with cmd_arg_need, compares the token's text,
// and on a mismatch goes through refuse, which leaves the error text and column for the error
// line. The device recognisers instead return 0 quietly when the token is no device, so that the
// caller can try it as another operand. The keyword tables give the accepted words, some chosen by
// the core's debug port.
const char* const ERR_NEED_MORE = "Need more parameters";
const char* const ERR_TOO_MANY = "Too many parameters";
const char* const ERR_INVALID = "Invalid parameter";
const char* const ERR_NO_MEMORY = "Insufficient memory: line not run";

// The count comes from the array itself, so a word can be added without touching a number. The
// order matters: cmd_arg_keyword_table returns and stores a word's index, so moving a word changes
// the value its users see. Words must be lower case, as they are compared with the lower-cased
// copy of the line.
#define KW(name, kind, ...)                                           \
  static const char* const name##_words[] = {__VA_ARGS__};           \
  const kw_table name = {name##_words,                               \
                         int(sizeof name##_words / sizeof name##_words[0]), kind}

KW(kw_break_action, TOK_BREAK_ACTION, "h", "i1", "i2", "i3", "i4", "n", "s", "x");
KW(kw_access, TOK_ACCESS, "r", "rw", "w");
KW(kw_data_access, TOK_DATA_ACCESS, "dr", "drw", "dw");
KW(kw_comparison, TOK_COMPARISON, "!=", "==", "<", ">");
KW(kw_conjunction, TOK_CONJUNCTION, "and", "or", "then");
KW(kw_on_off, TOK_ON_OFF, "off", "on");
KW(kw_radix, TOK_RADIX, "b", "d", "f", "h", "u");
KW(kw_radix_cmd, TOK_RADIX_CMD, "b", "d", "f", "h", "u");
KW(kw_file_radix, TOK_RADIX, "-rb", "-rd", "-rf", "-rh", "-ru");
// "-rs" stands last so that the other five words keep the indexes they have in kw_file_radix.
KW(kw_file_radix_rs, TOK_RADIX, "-rb", "-rd", "-rf", "-rh", "-ru", "-rs");
KW(kw_pullup, TOK_PULLUP, "pullup");
KW(kw_open_mode, TOK_OPEN_MODE, "-a", "-c", "-o");
KW(kw_std_stream, TOK_STD_STREAM, "stdin", "stdout", "stderr");
KW(kw_op_mode, TOK_OP_MODE, "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8");
KW(kw_cc_item, TOK_CC_ITEM, "flag", "xptr", "yptr");
KW(kw_cc_space, TOK_CC_SPACE, "y:", "x:", "p:");
// The breakpoint kinds and conditions of each debug port (core/brk_kinds.h).
#define KW_PORT(name, port, list, kind) \
  const kw_table name = {BRK_KINDS[port].list.words, BRK_KINDS[port].list.count, kind}
KW_PORT(kw_cond_a, BRK_PORT_STD, sw, TOK_SW_PORT);
KW_PORT(kw_cond_float, BRK_PORT_FLOAT, sw, TOK_SW_PORT);
KW_PORT(kw_hwbp1, BRK_PORT_W, hw, TOK_HW_PORT);
KW_PORT(kw_hwbp2, BRK_PORT_EXT4, hw, TOK_HW_PORT);
KW_PORT(kw_hwbp3, BRK_PORT_FLOAT, hw, TOK_HW_PORT);
KW_PORT(kw_hwbp4, BRK_PORT_ADDR6, hw, TOK_HW_PORT);
KW_PORT(kw_hwbp5, BRK_PORT_TWO, hw, TOK_HW_PORT);
KW_PORT(kw_hwbp6, BRK_PORT_STD, hw, TOK_HW_PORT);
static KW_PORT(kw_al_only, BRK_PORT_EXT4, sw, TOK_SW_PORT);

const kw_table& kw_conditions_for(uint32_t core_flags) {
  const brk_port port = brk_port_for(core_flags);
  if (port == BRK_PORT_EXT4) return kw_al_only;
  if (port == BRK_PORT_FLOAT) return kw_cond_float;
  return kw_cond_a;
}
// kw_conditions_for falls back to kw_cond_a for these ports; the build stops if one of them gets a
// condition list of its own.
static_assert(BRK_KINDS[BRK_PORT_W].sw.words == BRK_SW_STD &&
                  BRK_KINDS[BRK_PORT_ADDR6].sw.words == BRK_SW_STD &&
                  BRK_KINDS[BRK_PORT_TWO].sw.words == BRK_SW_STD,
              "the other ports take the standard conditions");

// The array is indexed by the brk_port value, so its order has to follow that enum; the KW_PORT
// lines above show which port belongs to which table.
const kw_table& kw_hwbp_types_for(uint32_t core_flags) {
  static const kw_table* const by_port[BRK_PORTS] = {&kw_hwbp1, &kw_hwbp2, &kw_hwbp3,
                                                      &kw_hwbp4, &kw_hwbp5, &kw_hwbp6};
  return *by_port[brk_port_for(core_flags)];
}

// The index is checked against the table before kind is read. The test for TOK_END is needed
// besides the count, because a recogniser can put an end marker at a position within the count.
static inline bool tok_present(int i) {
  return i >= 1 && i < CMD_MAX_TOKENS && i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END;
}

static int line_end_col() { return cmd_ps.start[cmd_ps.count + 1]; }

// Puts the kind back to TOK_TEXT, since cmd_arg_need has usually marked the token TOK_GIVEN by
// now. A missing token is reported at the end of the line. The result is 0 so that recognisers can
// return it directly; those that return an index must return -1 themselves.
static int refuse(int i, const char* text) {
  cmd_set_error(text);
  cmd_ps.err_col = tok_present(i) ? cmd_ps.start[i] : line_end_col();
  if (tok_present(i)) cmd_ps.kind[i] = TOK_TEXT;
  return 0;
}

int cmd_arg_need(int i) {
  if (!tok_present(i)) {
    cmd_set_error(ERR_NEED_MORE);
    cmd_ps.err_col = line_end_col();
    return 0;
  }
  cmd_ps.kind[i] = TOK_GIVEN;
  return 1;
}

// Succeeds when nothing is left at position i, and sets the end marker there.
int cmd_arg_end(int i) {
  if (tok_present(i)) {
    cmd_set_error(ERR_TOO_MANY);
    cmd_ps.err_col = cmd_ps.start[i];
    return 0;
  }
  if (i >= 1 && i < CMD_MAX_TOKENS) cmd_ps.kind[i] = TOK_END;
  return 1;
}

int cmd_arg_name(int i) {
  if (!cmd_arg_need(i)) return 0;
  cmd_ps.kind[i] = TOK_NAME;
  return 1;
}

int cmd_arg_keyword(int i, const char* word) {
  if (!cmd_arg_need(i)) return 0;
  if (strcmp(cmd_tok(i), word) != 0) return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_KEYWORD;
  return 1;
}

// Failure is -1, not 0, because 0 is the index of the first word: "rw" in kw_access gives 1, "r"
// gives 0.
int cmd_arg_keyword_table(int i, const kw_table& table) {
  if (!cmd_arg_need(i)) return -1;
  const char* t = cmd_tok(i);
  for (int k = 0; k < table.count; k++) {
    if (strcmp(t, table.words[k]) == 0) {
      cmd_ps.kind[i] = table.kind;
      cmd_ps.val[i].lo = uint32_t(k);
      return k;
    }
  }
  refuse(i, ERR_INVALID);
  return -1;
}

// Reads a decimal number at *p; false when there is no digit or it overflows.
static bool read_decimal(const char*& p, uint32_t& out) {
  // isdigit is undefined for negative values other than EOF, so a char above 127 must be cast
  // first.
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t v = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + uint64_t(*p - '0');
    // Checked after each digit, so v cannot overflow its 64 bits: 4294967295 is accepted,
    // 4294967296 is refused. On failure out is left unset.
    if (v > 0xffffffffu) return false;
    p++;
  }
  out = uint32_t(v);
  return true;
}

int cmd_arg_present(int i) {
  return i >= 1 && i < CMD_MAX_TOKENS && i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END;
}
// Like cmd_arg_present and cmd_arg_index, this looks at a token without marking it or setting an
// error, so a recogniser can choose between forms before it commits to one.
int cmd_arg_is(int i, const char* word) { return cmd_arg_present(i) && strcmp(cmd_tok(i), word) == 0; }
int cmd_arg_index(int i, const kw_table& table) {
  if (!cmd_arg_present(i)) return -1;
  for (int k = 0; k < table.count; k++)
    if (strcmp(cmd_tok(i), table.words[k]) == 0) return k;
  return -1;
}

// Spreads one token over several positions: "#1,4..6" at position 2 gives position 2 the pair 1, 1
// and position 3 the pair 4, 6 (lo first, mid last), then an end marker at 4. The bounds are
// stored as typed, without ordering them. Entries are collected locally first, because writing
// them reuses the positions after i.
int cmd_arg_hash_list(int i) {
  if (!cmd_arg_need(i)) return 0;
  const char* p = cmd_tok(i);
  int start = cmd_ps.start[i];
  if (*p != '#') return refuse(i, ERR_INVALID);
  p++;
  uint32_t firsts[CMD_MAX_TOKENS], lasts[CMD_MAX_TOKENS];
  int n = 0;
  for (;;) {
    uint32_t a, b;
    if (!read_decimal(p, a)) return refuse(i, ERR_INVALID);
    b = a;
    if (p[0] == '.' && p[1] == '.') {
      p += 2;
      if (!read_decimal(p, b)) return refuse(i, ERR_INVALID);
    }
    // Leaves room for the end marker, which goes one position after the last entry.
    if (i + n + 1 >= CMD_MAX_TOKENS) return refuse(i, ERR_TOO_MANY);
    firsts[n] = a;
    lasts[n] = b;
    n++;
    if (*p == ',') {
      p++;
      continue;
    }
    if (*p != 0) return refuse(i, ERR_INVALID);
    break;
  }
  for (int k = 0; k < n; k++) {
    dsp_value& v = cmd_ps.val[i + k];
    memset(&v, 0, sizeof v);
    v.lo = firsts[k];
    v.mid = lasts[k];
    cmd_ps.kind[i + k] = TOK_HASH;
    cmd_ps.start[i + k] = start;
  }
  cmd_ps.kind[i + n] = TOK_END;
  if (i + n > cmd_ps.count + 1) cmd_ps.start[i + n] = line_end_col();
  return 1;
}

// "prefix" followed by decimal digits only; the number in out.
static bool prefixed_number(const char* t, const char* prefix, uint32_t& out) {
  size_t n = strlen(prefix);
  if (strncmp(t, prefix, n) != 0) return false;
  const char* p = t + n;
  if (!read_decimal(p, out)) return false;
  // Trailing text makes it fail, so "dv3" is a number but "dv3..5" is not; cmd_arg_dev_list relies
  // on this to go on to the list forms.
  return *p == 0;
}

int cmd_arg_dev_num(int i) {
  if (!tok_present(i)) return 0;
  uint32_t n;
  if (!prefixed_number(cmd_tok(i), "dv", n) || n >= uint32_t(DEV_LIMIT)) return 0;
  cmd_ps.kind[i] = TOK_DEV_NUM;
  cmd_ps.val[i].lo = n;
  cmd_ps.val[i].dev = uint16_t(n);
  cmd_ps.dev_count = 1;
  cmd_ps.dev_list[0] = int(n);
  return 1;
}

// Tells a list that is too long from a token that is no list, as cmd_arg_dev_list returns 0 for
// both. cmd_parse_line refuses the line in the first case and runs it on the current device in the
// second.
int cmd_dev_list_overflow = 0;

int cmd_arg_dev_list(int i) {
  cmd_dev_list_overflow = 0;
  if (cmd_arg_dev_num(i)) return 1;
  if (!tok_present(i)) return 0;
  const char* p = cmd_tok(i);
  if (strncmp(p, "dv", 2) != 0) return 0;
  p += 2;
  int list[CMD_MAX_DEVICES];
  int count = 0;
  uint32_t a, b;
  if (!read_decimal(p, a) || a >= uint32_t(DEV_LIMIT)) return 0;
  if (p[0] == '.' && p[1] == '.') {
    p += 2;
    if (!read_decimal(p, b) || b >= uint32_t(DEV_LIMIT) || *p) return 0;
    // A range may be typed backwards: "dv5..2" becomes 2, 3, 4, 5. The length is then checked
    // before the loop fills the fixed array.
    if (b < a) std::swap(a, b);
    if (b - a + 1 > uint32_t(CMD_MAX_DEVICES)) {
      cmd_dev_list_overflow = 1;
      return refuse(i, ERR_INVALID);
    }
    for (uint32_t k = a; k <= b; k++) list[count++] = int(k);
  } else {
    list[count++] = int(a);
    // Only the first number carries the "dv" prefix, as in "dv0,2,5". The order typed is kept, and
    // a device named twice is listed twice.
    while (*p == ',') {
      p++;
      if (!read_decimal(p, b) || b >= uint32_t(DEV_LIMIT)) return 0;
      // A list longer than the device list can hold is refused.
      if (count == CMD_MAX_DEVICES) {
        cmd_dev_list_overflow = 1;
        return refuse(i, ERR_INVALID);
      }
      list[count++] = int(b);
    }
    if (*p) return 0;
  }
  cmd_ps.kind[i] = TOK_DEV_LIST;
  // Copied only once the whole token has been accepted, so a failed attempt leaves the previous
  // device list in place.
  cmd_ps.dev_count = count;
  memcpy(cmd_ps.dev_list, list, sizeof(int) * size_t(count));
  return 1;
}

int cmd_arg_cc_num(int i) {
  if (!cmd_arg_need(i)) return 0;
  uint32_t n;
  if (!prefixed_number(cmd_tok(i), "cc", n) || n >= uint32_t(DEV_LIMIT))
    return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_CC_NUM;
  cmd_ps.val[i].lo = n;
  return 1;
}

int cmd_arg_tms_num(int i) {
  if (!cmd_arg_need(i)) return 0;
  const char* t = cmd_tok(i);
  if (strcmp(t, "tms0") != 0 && strcmp(t, "tms1") != 0) return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_TMS_NUM;
  cmd_ps.val[i].lo = uint32_t(t[3] - '0');
  return 1;
}

int cmd_arg_chain_pos(int i) {
  if (!cmd_arg_need(i)) return 0;
  uint32_t n;
  // Positions run from 0 to 23.
  if (!prefixed_number(cmd_tok(i), "pos", n) || n > 23) return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_CHAIN_POS;
  cmd_ps.val[i].lo = n;
  return 1;
}

int cmd_arg_device_type(int i) {
  if (!cmd_arg_need(i)) return 0;
  int slot = dev_type_find(cmd_tok(i));
  if (slot < 0) return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_DEV_TYPE;
  cmd_ps.val[i].lo = uint32_t(slot);
  return 1;
}

int cmd_arg_win_num(int i) {
  if (!cmd_arg_need(i)) return 0;
  uint32_t n;
  // Window numbers start at 1; no upper limit is checked here.
  if (!prefixed_number(cmd_tok(i), "win", n) || n == 0) return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_WIN_NUM;
  cmd_ps.val[i].lo = n;
  return 1;
}

// A memory block of the current device type by name (case-blind); the
// token's value holds the block's index and space code.
int cmd_arg_memory_block(int i) {
  if (!cmd_arg_need(i)) return 0;
  // With no current device type the loop does not run and the token is refused as invalid.
  for (int k = 0; cur_type && k < cur_type->block_count; k++) {
    const mem_block& b = cur_type->blocks[k];
    if (!b.name || strcmp(cmd_tok(i), b.name) != 0) continue;
    cmd_ps.kind[i] = TOK_BLOCK;
    cmd_ps.val[i].lo = uint32_t(k);
    cmd_ps.val[i].blk = uint16_t(k);
    cmd_ps.val[i].space = uint32_t(b.space);
    return 1;
  }
  return refuse(i, ERR_INVALID);
}

int cmd_arg_cexpr_token(int i) {
  if (!cmd_arg_need(i)) return 0;
  // Only the opening brace is tested. The tokenizer keeps blanks and semicolons inside braces
  // within one token, so the expression is whole here.
  if (cmd_tok_typed(i)[0] != '{') return refuse(i, ERR_INVALID);
  cmd_ps.kind[i] = TOK_CEXPR;
  return 1;
}

int cmd_arg_cc_item(int i) { return cmd_arg_keyword_table(i, kw_cc_item) >= 0; }

int cmd_find_char(const char* text, int c) {
  const char* p = strchr(text, c);
  // strchr finds the terminator when c is 0; the test of c turns that into -1.
  return p && c ? int(p - text) : -1;
}

int cmd_find_substring(const char* text, const char* sub) {
  const char* p = strstr(text, sub);
  return p ? int(p - text) : -1;
}

// A negative n means no limit, which util_strcasecmp uses. A string that ends first sorts lower:
// "ab" against "ABC" gives -1, but 0 when n is 2.
int util_strncasecmp(const char* a, const char* b, int n) {
  for (int k = 0; n < 0 || k < n; k++) {
    int ca = tolower(static_cast<unsigned char>(a[k]));
    int cb = tolower(static_cast<unsigned char>(b[k]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

int util_strcasecmp(const char* a, const char* b) { return util_strncasecmp(a, b, -1); }

}  // namespace DSP_NS
