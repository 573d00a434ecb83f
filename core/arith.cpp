/*
 * Carries out the operators of expressions on dsp_value operands, each held as up to three machine
 * words or as a double, and converts between the two forms. The fixed-mode operators join the
 * words into one 128-bit integer, compute there and cut the result back to the word widths; the
 * functions ending in _fc work on 32-bit words or on doubles. An operator leaves its result in its
 * left or sole operand and returns 1, or returns 0 after status_fail. The operators read
 * expr_mode, so it has to be set before they run, while the conversions take the mode as an
 * argument. A double result keeps its word-count flags, from which expr_to_word later picks the
 * word form to store.
 */
#include "core/arith.h"

#include <cmath>
#include <cstring>

#include "base/status.h"
#include "core/expr.h"

namespace DSP_NS {

// The mode the operators work in. It must describe the same word widths as the operands were built
// with, since pack and unpack place the words by it.
uint32_t expr_mode = 0;

namespace {

// The three words of a fixed-mode value are one two's-complement number of
// 2w + e bits (at most 72); a 128-bit integer holds it, so sums, products
// and quotients are exact before they are cut back to the words.
typedef unsigned __int128 u128;
typedef __int128 s128;

const char* const ERR_DIV0 = "Divide by 0";
const char* const ERR_FLOAT_OP = "Illegal operator for floating point element";
const char* const ERR_SHIFT = "Invalid shift amount";
const char* const ERR_COMPLEMENT = "Cannot apply '~' operator to floating point value";

int total_bits(const arith_geom& g) { return 2 * g.w + g.e; }

// A shift by the full 128 bits is undefined in C++, so that width gets its own case.
u128 bits_mask(int n) { return (n >= 128) ? ~static_cast<u128>(0) : ((static_cast<u128>(1) << n) - 1); }

// The words are added rather than ORed, so a word wider than w bits carries into the next. With w
// = 24, lo = 0x1000001 and mid = 2 stand for lo = 1 and mid = 3.
u128 pack(const arith_geom& g, const dsp_value* v) {
  u128 x = static_cast<u128>(v->lo) + (static_cast<u128>(v->mid) << g.w) +
           (static_cast<u128>(v->hi) << (2 * g.w));
  return x & bits_mask(total_bits(g));
}

// Bits above 2w + e are dropped here, which is what makes results wrap. The flags and fval stay as
// they were, so the caller decides the kind of the result.
void unpack(const arith_geom& g, dsp_value* v, u128 x) {
  v->lo = static_cast<uint32_t>(x & g.m);
  v->mid = static_cast<uint32_t>((x >> g.w) & g.m);
  v->hi = static_cast<uint32_t>((x >> (2 * g.w)) & g.em);
}

// Copies the top bit of the 2w + e bit number into the bits above it. With 56 bits in all, 2^56 -
// 1 becomes -1.
s128 to_signed(const arith_geom& g, u128 x) {
  int n = total_bits(g);
  x &= bits_mask(n);
  if (x >> (n - 1)) x |= ~bits_mask(n);
  return static_cast<s128>(x);
}

// The sign is the top bit of the extension word, so hi must be sign-extended even for a value that
// fits in lo.
bool is_negative(const arith_geom& g, const dsp_value* v) { return (v->hi & g.es) != 0; }

// Rounds to the nearest integer, ties to the even one; independent of the
// floating environment's rounding mode.
double round_even(double t) {
  // floor goes downward for negative numbers too, so diff lies in 0 to 1 for both signs: 2.5 gives
  // 2, 3.5 gives 4, and -2.5 has floor -3, which is odd, and gives -2.
  double f = std::floor(t);
  double diff = t - f;
  if (diff > 0.5) return f + 1.0;
  if (diff < 0.5) return f;
  return (std::fmod(f, 2.0) == 0.0) ? f : f + 1.0;
}

// memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
uint64_t dbits(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof b);
  return b;
}

double bits_d(uint64_t b) {
  double d;
  memcpy(&d, &b, sizeof d);
  return d;
}

// Fixed mode: an operation with a floating operand is done in doubles.
bool either_float(const dsp_value* l, const dsp_value* r) { return expr_is_float(l) || expr_is_float(r); }

// The words keep their old contents until expr_to_word refills them. The word-count flags are kept
// because they tell it which form to make.
void set_double(dsp_value* l, double d) {
  l->fval = d;
  l->flags |= DV_FLOAT;
}

// An integer operand of a double operation counts by its integer value (so
// 1.5*2 is 3.0); fractions reach the evaluator already as doubles.
double promote(const dsp_value* v) {
  if (expr_is_float(v)) return v->fval;
  arith_geom g = arith_geometry(expr_mode);
  s128 x = to_signed(g, pack(g, v));
  return static_cast<double>(x);
}

// Replaces the flags as a whole, so a comparison of two doubles still yields a one-word integer 0
// or 1 without DV_FLOAT.
void set_plain(dsp_value* v, int truth) {
  v->lo = truth ? 1 : 0;
  v->mid = 0;
  v->hi = 0;
  v->flags = DV_PLAIN | DV_INT | DV_W1;
}

// Floating core: doubles when either operand is floating or multi-word.
double value_double(uint32_t mode, const dsp_value* v);

bool fc_as_double(const dsp_value* l, const dsp_value* r) {
  return expr_is_float(l) || expr_is_float(r) || expr_word_count(l) > 1 || expr_word_count(r) > 1;
}

}  // namespace

// MODE_W16 is tested before MODE_W24, so a mode with both has 16-bit words. With MODE_W24 alone
// the result is w = 24, m = 0xFFFFFF, s = 0x800000, e = 8, em = 0xFF and es = 0x80. The floating
// core has three full 32-bit words, 96 bits in all.
arith_geom arith_geometry(uint32_t mode) {
  arith_geom g;
  if (mode & MODE_FLOAT_CORE) {
    g.w = 32;
    g.e = 32;
  } else {
    g.w = (mode & MODE_W16) ? 16 : (mode & MODE_W24) ? 24 : 32;
    g.e = (mode & MODE_EXT4) ? 4 : 8;
  }
  // Shifting a 32-bit 1 by 32 is undefined, so the full-width masks are written out.
  g.m = (g.w == 32) ? 0xFFFFFFFFu : ((1u << g.w) - 1);
  g.s = 1u << (g.w - 1);
  g.em = (g.e == 32) ? 0xFFFFFFFFu : ((1u << g.e) - 1);
  g.es = 1u << (g.e - 1);
  return g;
}

// Operators that OR the flags of both operands can leave several width flags set; testing the
// widest first lets the wider operand decide.
int expr_word_count(const dsp_value* v) {
  if (v->flags & DV_W3) return 3;
  if (v->flags & DV_W2) return 2;
  return 1;
}

// The order of the tests settles mixed flags: the classes 4, 8 and 12 win over MODE_SPLIT16, which
// in turn wins over the classes 20, 24 and 32. Without a class the width follows the mode's word,
// 16 or 24 bits.
int expr_frac_width(uint32_t mode, uint32_t flags) {
  if (flags & VF_CLASS4) return 4;
  if (flags & VF_CLASS8) return 8;
  if (flags & VF_CLASS12) return 12;
  if ((flags & VF_CLASS16) || (mode & MODE_SPLIT16)) return 16;
  if (flags & VF_CLASS20) return 20;
  if (flags & VF_CLASS24) return 24;
  if (flags & VF_CLASS32) return 32;
  return (mode & MODE_W16) ? 16 : 24;
}

// Gives the low 32 bits of the integer, with hi left out. With 24-bit words, mid = 0x12 and lo =
// 0x345678 give 0x12345678; higher bits of mid fall off the top.
uint32_t expr_int_value(uint32_t mode, const dsp_value* v) {
  if (mode & MODE_W16) return v->lo | (v->mid << 16);
  if (mode & MODE_W24) return v->lo | (v->mid << 24);
  return v->lo;
}

// A number beyond 64 bits is clamped to the nearest limit instead of wrapping, so range checks
// made on the result still reject it.
int64_t expr_int_wide(uint32_t mode, const dsp_value* v) {
  arith_geom g = arith_geometry(mode);
  s128 x = to_signed(g, pack(g, v));
  if (x > INT64_MAX) return INT64_MAX;
  if (x < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(x);
}

bool expr_int_fits_word(uint32_t mode, const dsp_value* v) {
  int64_t x = expr_int_wide(mode, v);
  // Accepts what fits a 32-bit word read either as signed or as unsigned, from -2147483648 to
  // 4294967295.
  return x >= INT32_MIN && x <= int64_t(UINT32_MAX);
}

// ---------------------------------------------------------------- fixed mode

void expr_normalize(dsp_value* v) {
  arith_geom g = arith_geometry(expr_mode);
  unpack(g, v, pack(g, v));
}

// The sum wraps at 2w + e bits. With 24-bit words, lo = 0xFFFFFF plus 1 gives lo = 0 and mid = 1.
// In the integer case the flags of the left operand stand.
int expr_add(dsp_value* l, dsp_value* r) {
  if (either_float(l, r)) {
    set_double(l, promote(l) + promote(r));
    return 1;
  }
  arith_geom g = arith_geometry(expr_mode);
  unpack(g, l, pack(g, l) + pack(g, r));
  return 1;
}

int expr_negate(dsp_value* v) {
  if (expr_is_float(v)) {
    v->fval = -v->fval;
    return 1;
  }
  arith_geom g = arith_geometry(expr_mode);
  // The most negative number has no positive counterpart in 2w + e bits and comes back unchanged.
  unpack(g, v, static_cast<u128>(0) - pack(g, v));
  return 1;
}

int expr_sub(dsp_value* l, dsp_value* r) {
  if (either_float(l, r)) {
    set_double(l, promote(l) - promote(r));
    return 1;
  }
  arith_geom g = arith_geometry(expr_mode);
  unpack(g, l, pack(g, l) - pack(g, r));
  return 1;
}

// Each word is masked after the inversion, since ~ also sets the host bits above the word's width,
// and pack would carry those into the next word.
int expr_complement(dsp_value* v) {
  if (expr_is_float(v)) {
    status_fail(ERR_COMPLEMENT);
    return 0;
  }
  arith_geom g = arith_geometry(expr_mode);
  v->hi = g.em & ~v->hi;
  v->mid = g.m & ~v->mid;
  v->lo = g.m & ~v->lo;
  return 1;
}

int expr_mul(dsp_value* l, dsp_value* r) {
  if (either_float(l, r)) {
    set_double(l, promote(l) * promote(r));
    return 1;
  }
  // The product of the magnitudes, negated for unlike signs, is the product
  // of the two's-complement patterns modulo 2^(2w+e).
  arith_geom g = arith_geometry(expr_mode);
  // The 128-bit product may itself overflow, but unsigned arithmetic wraps modulo 2^128, which
  // leaves the low 2w + e bits exact.
  unpack(g, l, pack(g, l) * pack(g, r));
  // Merging the flags lets the product take the larger word count of the two operands.
  l->flags |= r->flags;
  return 1;
}

namespace {
// Magnitude division with the signs handled as for multiply.
void fixed_divide(const arith_geom& g, dsp_value* l, const dsp_value* r) {
  bool ln = is_negative(g, l), rn = is_negative(g, r);
  u128 mask = bits_mask(total_bits(g));
  u128 a = pack(g, l), b = pack(g, r);
  if (ln) a = (0 - a) & mask;
  if (rn) b = (0 - b) & mask;
  u128 q = a / b;
  if (ln != rn) q = (0 - q) & mask;
  unpack(g, l, q);
}
bool all_zero(const dsp_value* v) { return v->lo == 0 && v->mid == 0 && v->hi == 0; }
}  // namespace

int expr_div(dsp_value* l, dsp_value* r) {
  if (either_float(l, r)) {
    // The divisor is tested before the left operand is written, so on failure the left operand is
    // unchanged.
    double d = promote(r);
    if (d == 0.0) {
      status_fail(ERR_DIV0);
      return 0;
    }
    set_double(l, promote(l) / d);
    return 1;
  }
  arith_geom g = arith_geometry(expr_mode);
  // The test is on the packed number, the very value fixed_divide divides by.
  if (pack(g, r) == 0) {
    status_fail(ERR_DIV0);
    return 0;
  }
  fixed_divide(g, l, r);
  return 1;
}

int expr_mod(dsp_value* l, dsp_value* r) {
  if (either_float(l, r)) {
    double d = promote(r);
    if (d == 0.0) {
      status_fail(ERR_DIV0);
      return 0;
    }
    set_double(l, std::fmod(promote(l), d));
    return 1;
  }
  // The remainder of the unsigned patterns, without sign handling.
  arith_geom g = arith_geometry(expr_mode);
  u128 b = pack(g, r);
  if (b == 0) {
    status_fail(ERR_DIV0);
    return 0;
  }
  unpack(g, l, pack(g, l) % b);
  return 1;
}

namespace {
// op is 0 for OR and 1 for AND; other values mean XOR. Doubles are refused because their words
// need not match fval. The merged flags give the result the larger word count.
int bitwise(dsp_value* l, const dsp_value* r, int op) {
  if (either_float(l, r)) {
    status_fail(ERR_FLOAT_OP);
    return 0;
  }
  if (op == 0) {
    l->lo |= r->lo, l->mid |= r->mid, l->hi |= r->hi;
  } else if (op == 1) {
    l->lo &= r->lo, l->mid &= r->mid, l->hi &= r->hi;
  } else {
    l->lo ^= r->lo, l->mid ^= r->mid, l->hi ^= r->hi;
  }
  l->flags |= r->flags;
  return 1;
}

// Shift count of a fixed-mode shift, or -1 after setting the error.
int shift_count(const dsp_value* l, const dsp_value* r) {
  if (either_float(l, r)) {
    status_fail(ERR_FLOAT_OP);
    return -1;
  }
  int64_t n = expr_int_wide(expr_mode, r);
  int limit = (expr_mode & MODE_W16) ? 48 : 56;
  if (n < 0 || n > limit) {
    status_fail(ERR_SHIFT);
    return -1;
  }
  return int(n);
}
}  // namespace

int expr_or(dsp_value* l, dsp_value* r) { return bitwise(l, r, 0); }
int expr_and(dsp_value* l, dsp_value* r) { return bitwise(l, r, 1); }
int expr_xor(dsp_value* l, dsp_value* r) { return bitwise(l, r, 2); }

int expr_shl(dsp_value* l, dsp_value* r) {
  int n = shift_count(l, r);
  if (n < 0) return 0;
  arith_geom g = arith_geometry(expr_mode);
  // Bits pushed past the extension word are lost. With 24-bit words, lo = 0x800000 shifted by 1
  // gives lo = 0 and mid = 1.
  unpack(g, l, pack(g, l) << n);
  return 1;
}

int expr_shr(dsp_value* l, dsp_value* r) {
  int n = shift_count(l, r);
  if (n < 0) return 0;
  arith_geom g = arith_geometry(expr_mode);
  // The number is sign-extended to 128 bits before the shift, so sign bits move in from above and
  // -8 >> 1 gives -4.
  unpack(g, l, static_cast<u128>(to_signed(g, pack(g, l)) >> n));
  return 1;
}

// Returns the sign as -1, 0 or 1; the logic operators test it for nonzero. A NaN fails both
// comparisons and counts as 1, so it is true.
int expr_truth(const dsp_value* v) {
  if (expr_is_float(v)) {
    if (v->fval == 0.0) return 0;
    return v->fval < 0.0 ? -1 : 1;
  }
  if (all_zero(v)) return 0;
  arith_geom g = arith_geometry(expr_mode);
  return is_negative(g, v) ? -1 : 1;
}

namespace {
// The logic operators over a truth rule: the fixed mode's or the floating
// core's.
using truth_fn = int (*)(const dsp_value*);
// The truth rule is a template argument, so both modes share these bodies. The operands' truth is
// worked out before set_plain overwrites the left one, and both operands have been evaluated by
// then.
template <truth_fn truth>
int logic_not(dsp_value* v) {
  set_plain(v, truth(v) == 0);
  return 1;
}
template <truth_fn truth>
int logic_and(dsp_value* l, dsp_value* r) {
  set_plain(l, truth(l) != 0 && truth(r) != 0);
  return 1;
}
template <truth_fn truth>
int logic_or(dsp_value* l, dsp_value* r) {
  set_plain(l, truth(l) != 0 || truth(r) != 0);
  return 1;
}
}  // namespace

int expr_not(dsp_value* v) { return logic_not<expr_truth>(v); }
int expr_land(dsp_value* l, dsp_value* r) { return logic_and<expr_truth>(l, r); }
int expr_lor(dsp_value* l, dsp_value* r) { return logic_or<expr_truth>(l, r); }

namespace {
// Turns a three-way result c, below, equal to or above zero, into the truth of one operator. An op
// not listed is treated as not-equal.
int order_result(int c, int op) {
  switch (op) {
    case EXPR_LT: return c < 0;
    case EXPR_GT: return c > 0;
    case EXPR_LE: return c <= 0;
    case EXPR_GE: return c >= 0;
    case EXPR_EQ: return c == 0;
    default: return c != 0;
  }
}

// Compares instead of subtracting, since an unsigned difference wraps and would lose the order.
int cmp_u32(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A 16-bit-word value compared with memory of a 16-and-24-bit core is taken
// as one 24-bit word.
void join_24(dsp_value* v) {
  // The low 8 bits of mid move above the 16 bits of lo: mid = 0x0012 and lo = 0x3456 become lo =
  // 0x123456. hi stays, so the sign test still works.
  v->lo = (v->lo & 0xFFFF) | ((v->mid & 0xFF) << 16);
  v->mid = 0;
}
}  // namespace

int expr_compare(dsp_value* l, dsp_value* r, int op) {
  int c;
  // Doubles are compared operator by operator, without a three-way result, because a NaN is
  // neither below, equal nor above: with one present just the not-equal test is true.
  if (either_float(l, r)) {
    double a = promote(l), b = promote(r);
    int res;
    switch (op) {
      case EXPR_LT: res = a < b; break;
      case EXPR_GT: res = a > b; break;
      case EXPR_LE: res = a <= b; break;
      case EXPR_GE: res = a >= b; break;
      case EXPR_EQ: res = a == b; break;
      default: res = a != b; break;
    }
    set_plain(l, res);
    return 1;
  }
  // The joining must come before the word-by-word comparison below, which reads lo directly and so
  // can take a 24-bit value there. It changes the operand in place, the right one included.
  if ((expr_mode & MODE_W16) && (expr_mode & MODE_W24)) {
    if (r->flags & DV_MEMREF) join_24(l);
    if (l->flags & DV_MEMREF) join_24(r);
  }
  arith_geom g = arith_geometry(expr_mode);
  bool ln = is_negative(g, l), rn = is_negative(g, r);
  // Unlike signs settle the order. For like signs two's-complement patterns sort as unsigned
  // numbers, so comparing from hi down to lo is enough: -1 ends in 0xFFFFFF and -2 in 0xFFFFFE
  // with 24-bit words.
  if (ln != rn) {
    c = ln ? -1 : 1;
  } else {
    c = cmp_u32(l->hi, r->hi);
    if (c == 0) c = cmp_u32(l->mid, r->mid);
    if (c == 0) c = cmp_u32(l->lo, r->lo);
  }
  set_plain(l, order_result(c, op));
  return 1;
}

// ------------------------------------------------------------ floating core

int expr_add_fc(dsp_value* l, dsp_value* r) {
  if (fc_as_double(l, r)) {
    set_double(l, expr_to_double(expr_mode, l) + expr_to_double(expr_mode, r));
    return 1;
  }
  l->lo += r->lo;
  return 1;
}

int expr_sub_fc(dsp_value* l, dsp_value* r) {
  if (fc_as_double(l, r)) {
    set_double(l, expr_to_double(expr_mode, l) - expr_to_double(expr_mode, r));
    return 1;
  }
  l->lo -= r->lo;
  return 1;
}

int expr_mul_fc(dsp_value* l, dsp_value* r) {
  if (fc_as_double(l, r)) {
    set_double(l, expr_to_double(expr_mode, l) * expr_to_double(expr_mode, r));
    return 1;
  }
  l->lo *= r->lo;
  return 1;
}

int expr_div_fc(dsp_value* l, dsp_value* r) {
  if (fc_as_double(l, r)) {
    double d = expr_to_double(expr_mode, r);
    if (d == 0.0) {
      status_fail(ERR_DIV0);
      return 0;
    }
    set_double(l, expr_to_double(expr_mode, l) / d);
    return 1;
  }
  // Signed division truncates toward zero, so -7 / 2 gives -3.
  int32_t a = static_cast<int32_t>(l->lo), b = static_cast<int32_t>(r->lo);
  if (b == 0) {
    status_fail(ERR_DIV0);
    return 0;
  }
  // INT32_MIN / -1 wraps as the target would, without host overflow.
  l->lo = (b == -1) ? 0u - l->lo : static_cast<uint32_t>(a / b);
  return 1;
}

int expr_mod_fc(dsp_value* l, dsp_value* r) {
  if (fc_as_double(l, r)) {
    double d = expr_to_double(expr_mode, r);
    if (d == 0.0) {
      status_fail(ERR_DIV0);
      return 0;
    }
    set_double(l, std::fmod(expr_to_double(expr_mode, l), d));
    return 1;
  }
  int32_t a = static_cast<int32_t>(l->lo), b = static_cast<int32_t>(r->lo);
  if (b == 0) {
    status_fail(ERR_DIV0);
    return 0;
  }
  // A remainder by -1 is 0 for each dividend; taking it directly avoids INT32_MIN % -1, which
  // overflows on the host. Otherwise the sign follows the dividend: -7 % 2 gives -1.
  l->lo = (b == -1) ? 0u : static_cast<uint32_t>(a % b);
  return 1;
}

namespace {
// Works on the raw words, also of a floating operand, and marks the result as an integer. fval is
// not read, so such an operand's words must hold its pattern beforehand, as expr_to_word leaves
// them.
int bitwise_fc(dsp_value* l, const dsp_value* r, int op) {
  if (op == 0) {
    l->lo |= r->lo, l->mid |= r->mid, l->hi |= r->hi;
  } else if (op == 1) {
    l->lo &= r->lo, l->mid &= r->mid, l->hi &= r->hi;
  } else {
    l->lo ^= r->lo, l->mid ^= r->mid, l->hi ^= r->hi;
  }
  l->flags = (l->flags | r->flags) & ~DV_FLOAT;
  l->flags |= DV_INT;
  return 1;
}

u128 pack96(const dsp_value* v) {
  return static_cast<u128>(v->lo) | (static_cast<u128>(v->mid) << 32) | (static_cast<u128>(v->hi) << 64);
}

void unpack96(dsp_value* v, u128 x) {
  v->lo = static_cast<uint32_t>(x);
  v->mid = static_cast<uint32_t>(x >> 32);
  v->hi = static_cast<uint32_t>(x >> 64);
  v->flags = (v->flags & ~DV_FLOAT) | DV_INT;
}

// Just the low word is read, as a signed number, so 0x80000000 and above count as negative and are
// refused. A count of 96 is allowed and moves out all the bits.
int shift_count_fc(const dsp_value* r) {
  int32_t n = static_cast<int32_t>(r->lo);
  if (n < 0 || n > 96) {
    status_fail(ERR_SHIFT);
    return -1;
  }
  return n;
}
}  // namespace

int expr_or_fc(dsp_value* l, dsp_value* r) { return bitwise_fc(l, r, 0); }
int expr_and_fc(dsp_value* l, dsp_value* r) { return bitwise_fc(l, r, 1); }
int expr_xor_fc(dsp_value* l, dsp_value* r) { return bitwise_fc(l, r, 2); }

int expr_shl_fc(dsp_value* l, dsp_value* r) {
  int n = shift_count_fc(r);
  if (n < 0) return 0;
  unpack96(l, (pack96(l) << n) & bits_mask(96));
  return 1;
}

int expr_shr_fc(dsp_value* l, dsp_value* r) {
  int n = shift_count_fc(r);
  if (n < 0) return 0;
  u128 x = pack96(l);
  // Bit 95, the top bit of hi, is the sign. Extending it to 128 bits first makes the shift
  // arithmetic.
  if (x >> 95) x |= ~bits_mask(96);
  unpack96(l, static_cast<u128>(static_cast<s128>(x) >> n));
  return 1;
}

int expr_negate_fc(dsp_value* v) {
  // A value of two or three words stands for a floating number in this core, so it is decoded to a
  // double before its sign is changed.
  if (!expr_is_float(v) && expr_word_count(v) > 1) {
    v->fval = expr_to_double(expr_mode, v);
    v->flags |= DV_FLOAT;
  }
  if (expr_is_float(v)) {
    // Flipping the sign bit negates zeros and NaNs as well: 0.0 becomes -0.0.
    v->fval = bits_d(dbits(v->fval) ^ 0x8000000000000000ull);
    return 1;
  }
  // The negation covers mid and lo as one 64-bit number, so lo = 1 with mid = 0 becomes 0xFFFFFFFF
  // in both.
  uint64_t x = (static_cast<uint64_t>(v->mid) << 32) | v->lo;
  x = 0 - x;
  v->lo = static_cast<uint32_t>(x);
  v->mid = static_cast<uint32_t>(x >> 32);
  return 1;
}

int expr_complement_fc(dsp_value* v) {
  v->lo = ~v->lo;
  v->mid = ~v->mid;
  v->hi = ~v->hi;
  v->flags = (v->flags & ~DV_FLOAT) | DV_INT;
  return 1;
}

int expr_truth_fc(const dsp_value* v) {
  if (expr_is_float(v) || expr_word_count(v) > 1) {
    double d = value_double(expr_mode, v);
    uint64_t b = dbits(d);
    // Masking off the sign bit makes -0.0 false like 0.0. A NaN is nonzero here and takes its
    // result from its sign bit.
    if ((b & 0x7FFFFFFFFFFFFFFFull) == 0) return 0;
    return (b >> 63) ? -1 : 1;
  }
  if (v->lo == 0) return 0;
  return static_cast<int32_t>(v->lo) < 0 ? -1 : 1;
}

int expr_not_fc(dsp_value* v) { return logic_not<expr_truth_fc>(v); }
int expr_land_fc(dsp_value* l, dsp_value* r) { return logic_and<expr_truth_fc>(l, r); }
int expr_lor_fc(dsp_value* l, dsp_value* r) { return logic_or<expr_truth_fc>(l, r); }

int expr_compare_fc(dsp_value* l, dsp_value* r, int op) {
  int c;
  if (fc_as_double(l, r)) {
    double a = expr_to_double(expr_mode, l), b = expr_to_double(expr_mode, r);
    // Two NaNs count as equal here, whereas expr_compare finds them unequal. 0.0 and -0.0 differ
    // in their bits but fall through to the last branch, where neither is smaller, so they are
    // equal too.
    if ((std::isnan(a) && std::isnan(b)) || dbits(a) == dbits(b)) {
      c = 0;
    } else if (std::isnan(a) || std::isnan(b)) {
      set_plain(l, op == EXPR_NE);   // unordered
      return 1;
    } else {
      c = a < b ? -1 : (a > b ? 1 : 0);
    }
  } else {
    int32_t a = static_cast<int32_t>(l->lo), b = static_cast<int32_t>(r->lo);
    c = a < b ? -1 : (a > b ? 1 : 0);
  }
  set_plain(l, order_result(c, op));
  return 1;
}

// -------------------------------------------------------- fixed conversions

double expr_frac_to_double(uint32_t mode, const dsp_value* v) {
  int n = expr_frac_width(mode, v->flags);
  int64_t x = v->lo & static_cast<uint32_t>(bits_mask(n));
  if (x & (int64_t{1} << (n - 1))) x -= int64_t{1} << n;
  return std::ldexp(static_cast<double>(x), -(n - 1));
}

void expr_double_to_frac(uint32_t mode, double d, dsp_value* v) {
  arith_geom g = arith_geometry(mode);
  int n = expr_frac_width(mode, v->flags);
  int64_t a = (int64_t{1} << (n - 1)) - 1;
  int64_t t;
  // A NaN would fail both range tests and reach the cast to an integer, which is undefined for it.
  if (std::isnan(d)) {
    t = 0;   // no fraction stands for a NaN
  } else if (d <= -1.0) {
    t = -(int64_t{1} << (n - 1));
  } else if (d >= 1.0) {
    t = a;
  } else {
    double r = round_even(std::ldexp(d, n - 1));
    t = static_cast<int64_t>(r);
    // A number just below 1.0 can round up to 2^(n-1), one more than the largest fraction, which
    // would read back as -1.0.
    if (t > a) t = a;
  }
  v->lo = static_cast<uint32_t>(static_cast<uint64_t>(t) & static_cast<uint64_t>(bits_mask(n)));
  if (t < 0) {
    v->mid = static_cast<uint32_t>(bits_mask(n));
    v->hi = g.em;
  } else {
    v->mid = 0;
    v->hi = 0;
  }
}

double expr_long_frac_to_double(uint32_t mode, const dsp_value* v) {
  if (mode & MODE_SPLIT16) {
    // mid = 0x40 with lo = 0 makes 0x40000000, which is 0.5 once scaled by 2^-31.
    int32_t x = static_cast<int32_t>(((v->mid & 0xFF) << 24) | (v->lo & WORD24_MASK));
    return std::ldexp(static_cast<double>(x), -31);
  }
  arith_geom g = arith_geometry(mode);
  int bits = 2 * g.w;
  u128 x = (static_cast<u128>(v->mid & g.m) << g.w) | (v->lo & g.m);
  bool neg = (x >> (bits - 1)) & 1;
  // The magnitude is converted and the sign put back afterwards. With 32-bit words the magnitude
  // can be 2^63, which fits an unsigned 64-bit integer but not a signed one.
  if (neg) x = (0 - x) & bits_mask(bits);
  double d = std::ldexp(static_cast<double>(static_cast<uint64_t>(x)), -(bits - 1));
  return neg ? -d : d;
}

// Writes mid and lo, and leaves hi for expr_to_word to fill. The magnitude is cut off rather than
// rounded, so results lean toward zero for both signs.
void expr_double_to_long_frac(uint32_t mode, double d, dsp_value* v) {
  arith_geom g = arith_geometry(mode);
  if (mode & MODE_SPLIT16) {
    // An 8-bit middle part above a 24-bit low part: 1.31 in all.
    uint32_t x;
    if (std::isnan(d)) {
      x = 0;
    } else if (d <= -1.0) {
      x = 0x80000000u;
    } else if (d >= 1.0) {
      x = 0x7FFFFFFFu;
    } else {
      // Scaling by 2^15 gives the upper 16 bits, and the fraction left over, times 2^16, the lower
      // 16. For 0.5 the upper part is 0x4000 and the lower 0, so mid = 0x40 and lo = 0.
      double t = std::fabs(d) * 32768.0;
      double ip = std::floor(t);
      uint32_t i = static_cast<uint32_t>(ip);
      uint32_t f = static_cast<uint32_t>(std::floor((t - ip) * 65536.0));
      x = (i << 16) | f;
      if (d < 0) x = 0u - x;
    }
    v->mid = x >> 24;
    v->lo = x & WORD24_MASK;
  } else {
    int bits = 2 * g.w;
    u128 x;
    if (std::isnan(d)) {
      x = 0;
    } else if (d <= -1.0) {
      // A set sign bit with nothing below it is -1.0; the d >= 1.0 case has each bit but the sign
      // set, the largest fraction.
      x = static_cast<u128>(g.s) << g.w;
    } else if (d >= 1.0) {
      x = (static_cast<u128>(g.s - 1) << g.w) | g.m;
    } else {
      // The whole part of |d| * 2^(w-1) is the middle word, and what remains, times 2^w, is the
      // low word. With w = 24, 0.5 gives mid = 0x400000 and lo = 0.
      double t = std::ldexp(std::fabs(d), g.w - 1);
      double ip = std::floor(t);
      u128 mid = static_cast<u128>(static_cast<uint64_t>(ip));
      u128 lo = static_cast<u128>(static_cast<uint64_t>(std::floor(std::ldexp(t - ip, g.w))));
      x = (mid << g.w) | lo;
      if (d < 0) x = (0 - x) & bits_mask(bits);
    }
    v->mid = static_cast<uint32_t>((x >> g.w) & g.m);
    v->lo = static_cast<uint32_t>(x & g.m);
  }
}

double expr_acc_to_double(uint32_t mode, const dsp_value* v) {
  if (mode & MODE_SPLIT16) {
    // 16-bit middle above a 24-bit low word: 8-bit extension and 2 x 16 bits.
    int64_t x = (static_cast<int64_t>(v->mid & 0xFFFF) << 24) | (v->lo & WORD24_MASK);
    // Bit 39 is the sign of the 40-bit number, so taking off 2^40 makes it negative. mid = 0x0080
    // with lo = 0 is 2^31 and gives 1.0.
    if (x & (int64_t{1} << 39)) x -= int64_t{1} << 40;
    return std::ldexp(static_cast<double>(x), -31);
  }
  arith_geom g = arith_geometry(mode);
  s128 x = to_signed(g, pack(g, v));
  bool neg = x < 0;
  u128 mag = neg ? static_cast<u128>(-x) : static_cast<u128>(x);
  // At most 72 bits: convert in two parts so that no bit is lost before
  // the final rounding to double.
  double d = std::ldexp(static_cast<double>(static_cast<uint64_t>(mag >> 64)), 64) +
             static_cast<double>(static_cast<uint64_t>(mag));
  // There are 2w - 1 bits after the point, so the extension word adds whole numbers: with 24-bit
  // words, mid = 0x800000 and hi = 0 give 1.0.
  d = std::ldexp(d, -(2 * g.w - 1));
  return neg ? -d : d;
}

void expr_double_to_acc(uint32_t mode, double d, dsp_value* v) {
  arith_geom g = arith_geometry(mode);
  if (mode & MODE_SPLIT16) {
    uint64_t x;
    if (std::isnan(d)) {
      x = 0;
    } else if (d <= -256.0) {
      x = uint64_t{0x8000} << 24;
    } else if (d >= 256.0) {
      x = (uint64_t{0x7FFF} << 24) | WORD24_MASK;
    } else {
      double t = std::fabs(d) * 32768.0;
      double ip = std::floor(t);
      uint64_t i = static_cast<uint64_t>(ip);
      uint64_t f = static_cast<uint64_t>(std::floor((t - ip) * 65536.0));
      x = (i << 16) | f;
      // The mask holds the negative number to 40 bits. For -1.0, x is 0x80000000 before and
      // 0xFF80000000 after, so mid = 0xFF80 and lo = 0.
      if (d < 0) x = (0 - x) & ((uint64_t{1} << 40) - 1);
    }
    v->hi = 0;
    v->mid = static_cast<uint32_t>((x >> 24) & 0xFFFF);
    v->lo = static_cast<uint32_t>(x & WORD24_MASK);
    return;
  }
  // The limit is 2^e, the range an e-bit extension gives. Values at or beyond it are clamped to
  // the most negative or most positive pattern.
  double e = (g.e == 4) ? 16.0 : 256.0;
  if (std::isnan(d)) {
    v->hi = v->mid = v->lo = 0;
  } else if (d <= -e) {
    v->hi = g.es;
    v->mid = v->lo = 0;
  } else if (d >= e) {
    v->hi = g.es - 1;
    v->mid = v->lo = g.m;
  } else {
    // With w = 24, 1.5 gives a middle word of 0xC00000. For -1.5 the negated number unpacks to hi
    // = 0xFF, mid = 0x400000 and lo = 0.
    double t = std::ldexp(std::fabs(d), g.w - 1);
    double ip = std::floor(t);
    u128 i = static_cast<u128>(static_cast<uint64_t>(ip));
    u128 lo = static_cast<u128>(static_cast<uint64_t>(std::floor(std::ldexp(t - ip, g.w))));
    u128 x = (i << g.w) | lo;
    if (d < 0) x = 0 - x;
    unpack(g, v, x);
  }
}

// ----------------------------------------------------- floating-core forms

double expr_single_to_double(uint32_t bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return static_cast<double>(f);
}

// Works on the bits, so the result does not depend on the host's rounding mode. Results in the
// normal single range round to nearest, ties to even; smaller ones are cut off, and those below
// the least denormal become a signed zero.
uint32_t expr_double_to_single(double d) {
  uint64_t b = dbits(d);
  uint32_t sign = static_cast<uint32_t>(b >> 63) << 31;
  int exp = static_cast<int>((b >> 52) & 0x7FF);
  uint64_t mant = b & 0xFFFFFFFFFFFFFull;
  if (exp == 0x7FF) {
    if (mant == 0) return sign | 0x7F800000u;
    // Setting the top mantissa bit keeps the NaN quiet, and keeps it a NaN even if the bits that
    // survive the shift are all zero.
    return sign | 0x7FC00000u | static_cast<uint32_t>(mant >> 29);
  }
  if (exp == 0) return sign;   // double zeros and denormals are below the single range
  int e = exp - 1023;
  uint64_t m = mant | (uint64_t{1} << 52);
  if (e > 127) return sign | 0x7F800000u;
  if (e >= -126) {
    // A double has 29 more mantissa bits than a single. rem holds those dropped, and a tie rounds
    // up if the last kept bit is odd.
    uint64_t keep = m >> 29;
    uint64_t rem = m & ((uint64_t{1} << 29) - 1);
    uint64_t half = uint64_t{1} << 28;
    if (rem > half || (rem == half && (keep & 1))) keep++;
    // Rounding up a mantissa of all ones carries into bit 24, so it is halved and the exponent
    // raised. That may pass 127, hence the second test for infinity below.
    if (keep == (uint64_t{1} << 24)) {
      keep >>= 1;
      e++;
    }
    if (e > 127) return sign | 0x7F800000u;
    return sign | (static_cast<uint32_t>(e + 127) << 23) | static_cast<uint32_t>(keep & 0x7FFFFF);
  }
  // Below 2^-126 the exponent field is 0 and the mantissa moves right by more than 29: by 30 for e
  // = -127 and by 52 for e = -149, where just the lowest bit is left.
  if (e >= -149) return sign | static_cast<uint32_t>(m >> (-97 - e));   // truncating denormal
  return sign;
}

double expr_ext_float_to_double(const dsp_value* v) {
  uint64_t sign = (v->hi >> 31) & 1;
  if (v->hi & 0x40000000u) {
    // Single-precision mark: exponent bit 10 then bits 0-6, mantissa from
    // middle bits 8-30.
    uint32_t exp8 = ((v->hi >> 10) & 1) << 7 | (v->hi & 0x7F);
    uint32_t bits = static_cast<uint32_t>(sign) << 31 | exp8 << 23 | ((v->mid >> 8) & 0x7FFFFF);
    return expr_single_to_double(bits);
  }
  // The exponent is already biased as in a double. The fraction takes 31 bits from mid and the top
  // 21 from lo, 52 in all; bit 31 of mid is the leading one, which a double leaves implicit.
  uint64_t exp = v->hi & 0x7FF;
  uint64_t frac = (static_cast<uint64_t>(v->mid & 0x7FFFFFFF) << 21) | (v->lo >> 11);
  return bits_d(sign << 63 | exp << 52 | frac);
}

// Writes the form without the single-precision mark, which expr_ext_float_to_double reads back to
// the same bits. 1.0 gives hi = 0x3FF, mid = 0x80000000 and lo = 0. A denormal gets no leading one
// and is marked in bit 29 of hi.
void expr_double_to_ext_float(double d, dsp_value* v) {
  uint64_t b = dbits(d);
  uint32_t sign = static_cast<uint32_t>(b >> 63);
  uint32_t exp = static_cast<uint32_t>((b >> 52) & 0x7FF);
  uint64_t frac = b & 0xFFFFFFFFFFFFFull;
  v->mid = static_cast<uint32_t>(frac >> 21) | (exp != 0 ? 0x80000000u : 0);
  v->lo = static_cast<uint32_t>(frac & 0x1FFFFF) << 11;
  v->hi = sign << 31 | exp | ((exp == 0 && frac != 0) ? 0x20000000u : 0);
}

namespace {
// Picks the reading by mode and word count without changing v. In the floating core one word is
// taken as the bits of a single, not as an integer: 0x3F800000 gives 1.0. In fixed mode the words
// are read as a fraction, a long fraction or an accumulator.
double value_double(uint32_t mode, const dsp_value* v) {
  if (expr_is_float(v)) return v->fval;
  int n = expr_word_count(v);
  double d;
  if (mode & MODE_FLOAT_CORE) {
    if (n == 1) {
      d = expr_single_to_double(v->lo);
    } else if (n == 2) {
      d = bits_d(static_cast<uint64_t>(v->mid) << 32 | v->lo);
    } else {
      d = expr_ext_float_to_double(v);
    }
  } else {
    d = (n == 1) ? expr_frac_to_double(mode, v)
        : (n == 2) ? expr_long_frac_to_double(mode, v)
                   : expr_acc_to_double(mode, v);
  }
  return d;
}
}  // namespace

// Stores the double in fval but does not set DV_FLOAT, so the value still counts as words
// afterwards.
double expr_to_double(uint32_t mode, dsp_value* v) {
  v->fval = value_double(mode, v);
  return v->fval;
}

// Fills the words from fval in the form the word count calls for; a value without DV_FLOAT already
// has its words and is left alone. DV_FLOAT stays set.
void expr_to_word(uint32_t mode, dsp_value* v) {
  if (!expr_is_float(v)) return;
  int n = expr_word_count(v);
  if (mode & MODE_FLOAT_CORE) {
    if (n == 1) {
      v->lo = expr_double_to_single(v->fval);
      v->mid = v->hi = 0;
    } else if (n == 2) {
      uint64_t b = dbits(v->fval);
      v->mid = static_cast<uint32_t>(b >> 32);
      v->lo = static_cast<uint32_t>(b);
      v->hi = 0;
    } else {
      expr_double_to_ext_float(v->fval, v);
    }
    return;
  }
  if (n == 3) {
    expr_double_to_acc(mode, v->fval, v);
  } else if (n == 1) {
    expr_double_to_frac(mode, v->fval, v);
  } else {
    arith_geom g = arith_geometry(mode);
    expr_double_to_long_frac(mode, v->fval, v);
    v->hi = (v->mid & g.s) ? g.em : 0;
  }
}

// ------------------------------------------------------------ decimal split

namespace {
// Splits at 10^9, so the low nine decimal digits land in out[0] and the rest in out[1]:
// 281474976710655 gives 976710655 and 281474.
void split_value(u128 x, uint32_t out[2]) {
  out[0] = static_cast<uint32_t>(x % 1000000000u);
  out[1] = static_cast<uint32_t>(x / 1000000000u);
}
}  // namespace

// The words come lowest first and are taken as one unsigned pattern. In the floating core just the
// first word is used.
void expr_split_decimal3(uint32_t mode, const uint32_t* words, uint32_t out[2]) {
  if (mode & MODE_FLOAT_CORE) {
    out[0] = words[0];
    out[1] = 0;
    return;
  }
  arith_geom g = arith_geometry(mode);
  dsp_value v{};
  v.lo = words[0];
  v.mid = words[1];
  v.hi = words[2];
  split_value(pack(g, &v), out);
}

void expr_split_decimal2(uint32_t mode, const uint32_t* words, uint32_t out[2], uint32_t value_flags) {
  if (mode & MODE_FLOAT_CORE) {
    out[0] = words[0];
    out[1] = 0;
    return;
  }
  arith_geom g = arith_geometry(mode);
  u128 x;
  // The 32-bit join is needed where the mode's word is narrower, since masking with g.m would cut
  // off the upper bits of both words.
  if ((value_flags & VF_CLASS32) && g.w != 32) {
    // Two 32-bit words: a 64-bit number.
    x = static_cast<u128>(words[1]) << 32 | words[0];
  } else {
    x = (static_cast<u128>(words[1] & g.m) << g.w) | (words[0] & g.m);
  }
  split_value(x, out);
}

void expr_split_value_decimal(uint32_t mode, const dsp_value& v, uint32_t out[2]) {
  const uint32_t w[3] = {v.lo, v.mid, v.hi};
  // VF_CLASS32 is taken out for the shorter values, so their two words are joined at the mode's
  // word width and not as a 64-bit pair.
  if (expr_word_count(&v) >= 3)
    expr_split_decimal3(mode, w, out);
  else
    expr_split_decimal2(mode, w, out, v.flags & ~VF_CLASS32);
}

}  // namespace DSP_NS
