// A data-ALU reference on whole integers, written from the arithmetic and
// apart from the engine: accumulators are signed integers of 56 bits, the
// 24-bit registers signed fractions scaled into the accumulator's middle
// part, a product is 2·x·y, rounding is round half to even, and every flag
// comes from its definition on those integers. Operations are named by their
// mnemonic and operand names as the disassembler's table gives them.
#pragma once
#include <cstdint>
#include <cstring>

namespace ref {

using i128 = __int128;

constexpr i128 P2(int n) { return i128(1) << n; }
constexpr i128 ACC_MIN = -P2(55), ACC_MAX = P2(55) - 1;

inline bool fits(i128 v, int bits) { return v >= -P2(bits - 1) && v < P2(bits - 1); }
// The value an accumulator holds for an integer: its low 56 bits, signed.
inline i128 wrap56(i128 v) {
  i128 m = v & (P2(56) - 1);
  return m >= P2(55) ? m - P2(56) : m;
}
inline uint64_t bits56(i128 v) { return uint64_t(v & (P2(56) - 1)); }
inline int bit(i128 v, int n) { return int((bits56(v) >> n) & 1); }
inline i128 from_parts(uint32_t lo, uint32_t mid, uint32_t ext) {
  i128 u = i128(ext & 0xFF) << 48 | i128(mid & 0xFFFFFF) << 24 | (lo & 0xFFFFFF);
  return wrap56(u);
}
inline int32_t s24(uint32_t v) {
  v &= 0xFFFFFF;
  return v & 0x800000 ? int32_t(v) - 0x1000000 : int32_t(v);
}
inline i128 floor_div(i128 v, int p) {
  i128 d = P2(p), q = v / d;
  if (v % d != 0 && v < 0) --q;
  return q;
}
// Round half to even, keeping multiples of 2^p.
inline i128 round_even(i128 v, int p) {
  i128 q = floor_div(v, p), rem = v - q * P2(p), half = P2(p - 1);
  if (rem > half || (rem == half && (q & 1))) ++q;
  return q * P2(p);
}

constexpr uint32_t C = 1, V = 2, Z = 4, N = 8, U = 16, E = 32, L = 64, S = 128;
inline int scaling(uint32_t sr) { return (sr >> 10) & 3; }  // 0 none, 1 down, 2 up
// Rounding position and the width the value must fit for E, by scaling mode.
inline int round_bit(uint32_t sr) { return scaling(sr) == 1 ? 25 : scaling(sr) == 2 ? 23 : 24; }
inline int e_width(uint32_t sr) { return scaling(sr) == 1 ? 49 : scaling(sr) == 2 ? 47 : 48; }
inline int u_low_bit(uint32_t sr) { return scaling(sr) == 1 ? 47 : scaling(sr) == 2 ? 45 : 46; }

// Z N U E of a result (already wrapped to 56 bits).
inline uint32_t result_flags(i128 r, uint32_t sr) {
  uint32_t f = 0;
  if (r == 0) f |= Z;
  if (r < 0) f |= N;
  if (!fits(r, e_width(sr))) f |= E;
  int u = u_low_bit(sr);
  if (bit(r, u + 1) == bit(r, u)) f |= U;
  return f;
}

struct state {
  i128 a = 0, b = 0;
  uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  uint32_t sr = 0;
  uint16_t r[8] = {};
};

// Operands and operations, named as the disassembler's table names them and
// resolved once per instruction word.
enum operand_id : int { OPD_NONE, OPD_A, OPD_B, OPD_X, OPD_Y, OPD_X0, OPD_X1, OPD_Y0, OPD_Y1, OPD_IMM };
inline int operand_by_name(const char* n) {
  static const char* const names[] = {"", "a", "b", "x", "y", "x0", "x1", "y0", "y1"};
  if (!n) return OPD_NONE;
  if (n[0] == '-') ++n;
  for (int i = 1; i < 9; ++i)
    if (!std::strcmp(n, names[i])) return i;
  return OPD_NONE;
}
inline i128& acc(state& s, int id) { return id == OPD_B ? s.b : s.a; }
inline uint32_t reg24(const state& s, int id) {
  switch (id) {
    case OPD_X0: return s.x0;
    case OPD_X1: return s.x1;
    case OPD_Y0: return s.y0;
    default: return s.y1;
  }
}
// A source operand as a value on the accumulator's scale.
inline i128 operand(const state& s, int id) {
  switch (id) {
    case OPD_NONE:
    case OPD_IMM: return 0;
    case OPD_A: return s.a;
    case OPD_B: return s.b;
    case OPD_X: return i128(s24(s.x1)) * P2(24) + (s.x0 & 0xFFFFFF);
    case OPD_Y: return i128(s24(s.y1)) * P2(24) + (s.y0 & 0xFFFFFF);
    default: return i128(s24(reg24(s, id))) * P2(24);
  }
}

// sr with the bits in `clear` replaced by `set`; V also latches L.
inline void set_flags(state& s, uint32_t clear, uint32_t set) {
  s.sr = (s.sr & ~clear) | set;
  if (set & V) s.sr |= L;
}
constexpr uint32_t CVZNUE = C | V | Z | N | U | E, VZNUE = V | Z | N | U | E;

inline uint64_t u56(i128 v) { return bits56(v); }
// Carry out of a 56-bit unsigned sum, borrow of a 56-bit unsigned difference.
inline bool carry(i128 d, i128 a, int cin) { return i128(u56(d)) + i128(u56(a)) + cin >= P2(56); }
inline bool borrow(i128 d, i128 a, int bin) { return i128(u56(d)) < i128(u56(a)) + bin; }

inline void add_like(state& s, i128& d, i128 dm, i128 a, int cin, bool set_c, bool extra_v) {
  i128 t = dm + a + cin, r = wrap56(t);
  uint32_t f = result_flags(r, s.sr);
  if (extra_v || !fits(t, 56)) f |= V;
  if (set_c && carry(dm, a, cin)) f |= C;
  set_flags(s, set_c ? CVZNUE : VZNUE, f);
  d = r;
}
inline void sub_like(state& s, i128& d, i128 dm, i128 a, int bin, bool write, bool extra_v) {
  i128 t = dm - a - bin, r = wrap56(t);
  uint32_t f = result_flags(r, s.sr);
  if (extra_v || !fits(t, 56)) f |= V;
  if (borrow(dm, a, bin)) f |= C;
  set_flags(s, CVZNUE, f);
  if (write) d = r;
}
// Middle-part operations: only a1 (b1) changes; Z and N from it.
inline void middle(state& s, i128& d, uint32_t mid, uint32_t clear, uint32_t c, bool n) {
  mid &= 0xFFFFFF;
  uint64_t u = u56(d);
  u = (u & ~(uint64_t(0xFFFFFF) << 24)) | uint64_t(mid) << 24;
  d = wrap56(i128(u));
  uint32_t f = c;
  if (!mid) f |= Z;
  if (n && (mid & 0x800000)) f |= N;
  set_flags(s, clear, f);
}
inline uint32_t mid_of(i128 d) { return uint32_t(u56(d) >> 24) & 0xFFFFFF; }

// The product 2·x·y of two signed 24-bit fractions, negated on request.
inline i128 product(uint32_t x, uint32_t y, bool negate) {
  i128 p = 2 * i128(s24(x)) * i128(s24(y));
  return negate ? -p : p;
}

// One multiply-family operation: k is 0 mpy, 1 mpyr, 2 mac, 3 macr.
inline void multiply(state& s, int k, uint32_t x, uint32_t y, bool negate, int dst) {
  i128& d = acc(s, dst);
  i128 p = product(x, y, negate);
  bool acc_op = k >= 2, rnd = k & 1;
  i128 t = acc_op ? d + p : p;
  bool v = !fits(t, 56);
  i128 r = wrap56(t);
  if (rnd) {
    r = wrap56(round_even(r, round_bit(s.sr)));
    // macr: the rounding overflows only a sum of two non-negative values.
    if (acc_op && d >= 0 && p >= 0 && r < 0) v = true;
  }
  set_flags(s, VZNUE, result_flags(r, s.sr) | (v ? V : 0));
  d = r;
}

enum op_id : int {
  OP_UNKNOWN, OP_MOVE, OP_TFR, OP_ADD, OP_ADC, OP_INC, OP_ADDL, OP_ADDR, OP_SUB, OP_SBC, OP_DEC, OP_CMP,
  OP_SUBL, OP_SUBR, OP_CMPM, OP_ABS, OP_NEG, OP_TST, OP_CLR, OP_ASL, OP_ASR, OP_RND, OP_AND, OP_OR, OP_EOR,
  OP_NOT, OP_LSL, OP_LSR, OP_ROL, OP_ROR, OP_DIV, OP_MPY, OP_MPYR, OP_MAC, OP_MACR, OP_COUNT,
};
inline int op_by_name(const char* m) {
  static const char* const names[OP_COUNT] = {
      "",    "move", "tfr", "add", "adc", "inc", "addl", "addr", "sub", "sbc", "dec", "cmp",
      "subl", "subr", "cmpm", "abs", "neg", "tst", "clr", "asl", "asr", "rnd", "and", "or", "eor",
      "not", "lsl", "lsr", "rol", "ror", "div", "mpy", "mpyr", "mac", "macr"};
  for (int i = 1; i < OP_COUNT; ++i)
    if (m && !std::strcmp(m, names[i])) return i;
  return OP_UNKNOWN;
}

// One operation: src is the source (or the first multiply source; OPD_IMM
// with imm for a multiply by a power of two), src2 the second multiply
// source, dst the destination accumulator.
struct op {
  int id = OP_UNKNOWN, src = OPD_NONE, src2 = OPD_NONE, dst = OPD_A;
  bool negate = false;
  uint32_t imm = 0;
};
inline op prepare(const char* mnemonic, const char* src, const char* src2, const char* dst) {
  op o;
  o.id = op_by_name(mnemonic);
  o.src = operand_by_name(src);
  o.src2 = operand_by_name(src2);
  o.dst = operand_by_name(dst);
  o.negate = src && src[0] == '-';
  return o;
}

inline void run(state& s, const op& o) {
  i128& d = acc(s, o.dst);
  i128 sv = operand(s, o.src);
  int cin = s.sr & C;
  uint32_t dm = mid_of(d), sm = mid_of(sv);
  const uint32_t CVZN = C | V | Z | N, VZN = V | Z | N;
  switch (o.id) {
    case OP_MOVE: break;
    case OP_TFR: d = sv; break;
    case OP_ADD: add_like(s, d, d, sv, 0, true, false); break;
    case OP_ADC: add_like(s, d, d, sv, cin, true, false); break;
    case OP_INC: add_like(s, d, d, 1, 0, true, false); break;
    case OP_ADDL: add_like(s, d, wrap56(2 * d), sv, 0, true, !fits(2 * d, 56)); break;
    case OP_ADDR: add_like(s, d, floor_div(d, 1), sv, 0, true, false); break;
    case OP_SUB: sub_like(s, d, d, sv, 0, true, false); break;
    case OP_SBC: sub_like(s, d, d, sv, cin, true, false); break;
    case OP_DEC: sub_like(s, d, d, 1, 0, true, false); break;
    case OP_CMP: sub_like(s, d, d, sv, 0, false, false); break;
    case OP_SUBL: sub_like(s, d, wrap56(2 * d), sv, 0, true, !fits(2 * d, 56)); break;
    case OP_SUBR: sub_like(s, d, floor_div(d, 1), sv, 0, true, false); break;
    case OP_CMPM: {
      i128 ad = d < 0 ? -d : d, as = sv < 0 ? -sv : sv, t = ad - as, r = wrap56(t);
      uint32_t f = result_flags(r, s.sr);
      if (!fits(t, 56)) f |= V;
      if (ad < as) f |= C;
      set_flags(s, CVZNUE, f);
      break;
    }
    case OP_ABS:
    case OP_NEG: {
      i128 t = o.id == OP_NEG ? -d : d < 0 ? -d : d, r = wrap56(t);
      set_flags(s, VZNUE, result_flags(r, s.sr) | (fits(t, 56) ? 0 : V));
      d = r;
      break;
    }
    case OP_TST: set_flags(s, VZNUE, result_flags(d, s.sr)); break;
    case OP_CLR:
      d = 0;
      set_flags(s, VZNUE, result_flags(0, s.sr));
      break;
    case OP_ASL: {
      i128 t = 2 * d, r = wrap56(t);
      set_flags(s, CVZNUE, result_flags(r, s.sr) | (fits(t, 56) ? 0 : V) | (d < 0 ? C : 0));
      d = r;
      break;
    }
    case OP_ASR: {
      i128 r = floor_div(d, 1);
      set_flags(s, CVZNUE, result_flags(r, s.sr) | ((d & 1) ? C : 0));
      d = r;
      break;
    }
    case OP_RND: {
      i128 t = round_even(d, round_bit(s.sr)), r = wrap56(t);
      set_flags(s, VZNUE, result_flags(r, s.sr) | (fits(t, 56) ? 0 : V));
      d = r;
      break;
    }
    case OP_AND: middle(s, d, dm & sm, VZN, 0, true); break;
    case OP_OR: middle(s, d, dm | sm, VZN, 0, true); break;
    case OP_EOR: middle(s, d, dm ^ sm, VZN, 0, true); break;
    case OP_NOT: middle(s, d, ~dm, VZN, 0, true); break;
    case OP_LSL: middle(s, d, dm << 1, CVZN, dm >> 23, true); break;
    case OP_LSR: middle(s, d, dm >> 1, CVZN, dm & 1, false); break;
    case OP_ROL: middle(s, d, dm << 1 | uint32_t(cin), CVZN, dm >> 23, true); break;
    case OP_ROR: middle(s, d, dm >> 1 | uint32_t(cin) << 23, CVZN, dm & 1, true); break;
    case OP_DIV: {
      // The textbook non-restoring step: shift in the quotient bit, then
      // subtract the divisor when the partial remainder and the divisor
      // have the same sign, else add it; the new quotient bit is R >= 0.
      i128 t2 = 2 * d + cin, r = wrap56(wrap56(t2) + (((d < 0) == (sv < 0)) ? -sv : sv));
      set_flags(s, C | V, (fits(t2, 56) ? 0 : V) | (r >= 0 ? C : 0));
      d = r;
      break;
    }
    case OP_MPY:
    case OP_MPYR:
    case OP_MAC:
    case OP_MACR:
      multiply(s, o.id - OP_MPY, o.src == OPD_IMM ? o.imm : reg24(s, o.src), reg24(s, o.src2), o.negate, o.dst);
      break;
    default:
      break;
  }
}

// An accumulator read onto a bus: the value scaled, then limited to 24 bits
// (48 for a pair) of its sign when it does not fit.
struct bus_read {
  uint32_t hi, lo;
  bool limited;
};
inline bus_read readout(i128 d, uint32_t sr) {
  i128 v = scaling(sr) == 1 ? floor_div(d, 1) : scaling(sr) == 2 ? 2 * d : d;
  if (!fits(v, 48)) return v < 0 ? bus_read{0x800000, 0, true} : bus_read{0x7FFFFF, 0xFFFFFF, true};
  uint64_t u = uint64_t(v & (P2(48) - 1));
  return {uint32_t(u >> 24), uint32_t(u & 0xFFFFFF), false};
}

}  // namespace ref
