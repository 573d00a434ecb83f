// The evaluate command: a DSP expression printed in every radix that applies,
// or a C expression in braces handed to the C layer.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/dsp_value.h"
#include "base/fe.h"
#include "base/text.h"
#include "cdb/cdb.h"
#include "core/arith.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "core/fmt.h"
#include "model/device.h"

namespace DSP_NS {

void cmd_evaluate_run(char* line);
const cmd_action* cmd_evaluate_recognise();
void cmd_evaluate_format(const dsp_value& v, int radix, char* out, size_t size);

namespace {

const cmd_action evaluate_actions[] = {{cmd_evaluate_run, 0}};

const char* const radix_words[] = {"b", "d", "f", "h", "u"};

bool present(int i) { return i >= 1 && i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

int radix_index(int i) {
  if (!present(i)) return -1;
  for (int k = 0; k < 5; k++) {
    if (strcmp(cmd_tok(i), radix_words[k]) == 0) return k;
  }
  return -1;
}

// Position of the expression token and the radix code (-1 for none) of the
// line in the parse state.
int expression_pos(int* radix) {
  *radix = (cmd_ps.kind[2] == TOK_RADIX) ? static_cast<int>(cmd_ps.val[2].lo) : -1;
  return *radix >= 0 ? 3 : 2;
}

// Appends to a bounded line.
struct line_buf {
  char text[LINE_MAX_CHARS];
  size_t n = 0;
  void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void put(const char* piece) { fmt_append(text, sizeof text, &n, piece); }
  // "%0*lx"
  void put_hex(uint32_t v, int digits) {
    char hex[16];
    fmt_hex(hex, v, digits);
    put(hex);
  }
};

void line_buf::add(const char* fmt, ...) {
  if (n >= sizeof text - 1) return;
  va_list ap;
  va_start(ap, fmt);
  int k = vsnprintf(text + n, sizeof text - n, fmt, ap);
  va_end(ap);
  if (k > 0) n += static_cast<size_t>(k);
  if (n > sizeof text - 1) n = sizeof text - 1;
}

void add_bits(line_buf& b, uint32_t word, int bits) {
  for (int k = bits - 1; k >= 0 && b.n < sizeof b.text - 1; k--) b.text[b.n++] = ((word >> k) & 1) ? '1' : '0';
  b.text[b.n] = 0;
}

}  // namespace

// The session line of a DSP value in one radix (-1: every part that applies).
void cmd_evaluate_format(const dsp_value& v, int radix, char* out, size_t size) {
  uint32_t mode = expr_env->core_flags();
  bool w16 = mode & MODE_W16, w24 = mode & MODE_W24, ext4 = mode & MODE_EXT4;
  bool core32 = mode & MODE_CLASS32;
  int words = expr_word_count(&v);
  unsigned long lo = v.lo, mid = v.mid, hi = v.hi;
  line_buf b;
  b.text[0] = '\0';

  if (radix < 0 || radix == RADIX_HEX) {
    if (words == 3) {
      b.add(ext4 ? " Hex:%01lx%04lx%04lx" : w16 ? " Hex:%02lx%04lx%04lx" : w24 ? " Hex:%02lx%06lx%06lx"
                                                                              : " Hex:%08lx%08lx%08lx",
            hi, mid, lo);
    } else if (words == 2) {
      b.add(w16 ? " Hex:%04lx%04lx" : w24 ? " Hex:%06lx%06lx" : " Hex:%08lx%08lx", mid, lo);
    } else {
      b.put(" Hex:");
      b.put_hex(v.lo, w16 ? 4 : w24 ? 6 : 8);
    }
  }

  if (radix < 0 || radix == RADIX_DEC || radix == RADIX_UNS) {
    uint32_t out[2];
    if (words >= 2 && core32) {
      if (radix >= 0) {
        if (words == 3) b.add(" Hex:%08lx%08lx%08lx", hi, mid, lo);
        else b.add(" Hex:%08lx%08lx", mid, lo);
      }
    } else if (words >= 2) {
      expr_split_value_decimal(mode, v, out);
      b.add(" Dec:%06lu%09lu", static_cast<unsigned long>(out[1]), static_cast<unsigned long>(out[0]));
    } else if (radix == RADIX_DEC) {
      // Sign-extended from the width class; a value without one is a data
      // word of the core.
      int n = vf_width_bits(v.flags, arith_geometry(mode).w);
      int64_t x = v.lo & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1));
      if (x & (int64_t{1} << (n - 1))) x -= int64_t{1} << n;
      b.add(" Dec:%05ld", static_cast<long>(x));
    } else {
      char digits[16];
      fmt_udec(digits, v.lo, 5);
      b.put(" Uns:");
      b.put(digits);
    }
  }

  if (radix < 0 || radix == RADIX_FRAC) {
    double d = v.fval;
    if (core32) {
      b.add(words >= 2 ? " Float:%25.25s" : " Float:%14.14s",
            fmt_float_text(words >= 2 ? "%25.25s" : "%14.14s", d));
    } else {
      b.add(words >= 2 ? " Fract:%13.10g" : " Fract:%10.7g", d);
    }
  }

  if (radix == RADIX_BIN || (radix < 0 && words == 1 && !core32)) {
    int bits = core32 ? 32 : w16 ? 16 : w24 ? 24 : 32;
    b.put(" Bin:");
    if (words == 3) add_bits(b, v.hi, core32 ? 32 : 8);
    if (words >= 2) add_bits(b, v.mid, bits);
    add_bits(b, v.lo, bits);
  }
  size_t len = 0;
  if (size) out[0] = 0;
  fmt_append(out, size, &len, b.text);
}

namespace {

void print_c_value(const char* text, int radix) {
  cdb_node* tree = cdb_parse_expression(text);
  if (!tree) return;
  if (!cdb_call_begin(radix)) {
    cdb_free_tree(tree);
    return;
  }
  int r = cdb_eval(tree);
  if (r == 1) {
    cdb_node* node = cdb_stack_pop();
    const cdb_value* value = node ? cdb_node_value(node) : nullptr;
    if (value) cdb_print_value(radix, value);
    cdb_frame* frame = cdb_frame_selected();
    if (frame) cdb_frame_refresh_args(frame);
  }
  // A call of a target function runs: its record keeps the tree, and the
  // run engine prints the value when the call returns.
  if (r != 2) cdb_free_tree(tree);
}

}  // namespace

const cmd_action* cmd_evaluate_recognise() {
  int pos = 2;
  // A radix keyword counts as one only when an expression follows it.
  int radix = radix_index(2);
  if (radix >= 0 && present(3)) {
    cmd_ps.kind[2] = TOK_RADIX;
    cmd_ps.val[2].lo = static_cast<uint32_t>(radix);
    pos = 3;
  }
  if (!present(pos)) {
    cmd_set_error("Need more parameters");
    cmd_ps.err_col = cmd_ps.start[pos < CMD_MAX_TOKENS ? pos : CMD_MAX_TOKENS - 1];
    return nullptr;
  }
  if (cmd_tok_typed(pos)[0] == '{') {
    if (!cmd_arg_cexpr(pos)) return nullptr;
  } else if (!cmd_arg_expression(pos)) {
    return nullptr;
  }
  if (present(pos + 1)) {
    cmd_set_error("Too many parameters");
    cmd_ps.err_col = cmd_ps.start[pos + 1];
    return nullptr;
  }
  return &evaluate_actions[0];
}

void cmd_evaluate_run(char*) {
  if (cur_state) cur_state->view_mode = VIEW_SESSION;
  int radix;
  int pos = expression_pos(&radix);
  if (cmd_ps.kind[pos] == TOK_CEXPR) {
    print_c_value(cmd_tok_typed(pos), radix);
    return;
  }
  char text[LINE_MAX_CHARS];
  cmd_evaluate_format(cmd_ps.val[pos], radix, text, sizeof text);
  fe_print_raw(text, 1);
}

}  // namespace DSP_NS
