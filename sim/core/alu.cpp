/*
 * Decodes and executes the data operations of the simulated core. sim_alu_decode_parallel turns an
 * opcode into a descriptor; in phase 1 the execute functions copy the operands into work words,
 * and in phase 2 a handler computes from those words, writes the accumulator and updates a working
 * copy of sr, which is then copied back unless the handler cancels that. The joined functions run
 * both phases in one call. The gathered ones compute the same but differ in how register reads and
 * changes are marked, or leave the marks to the caller. core_acc_readout stands apart: it scales
 * and limits an accumulator for the bus.
 */
#include "sim/core/alu.h"
#include "sim/core/alu_mul.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "base/dsp_value.h"
#include "sim/core/agu.h"

namespace DSP_NS {

using namespace alu_arith;

namespace {

// L is left out: set_sr clears just the bits of such a mask, so an L once set by an overflow
// survives the operations that follow.
constexpr uint32_t FLAGS_CVZNUE = SR_C | SR_V | SR_Z | SR_N | SR_U | SR_E;

// ---- 56-bit values (packed as alu_mul.h describes) ---------------------------
inline uint64_t pack(uint32_t lo, uint32_t mid, uint32_t ext) {
  // The extension lands in bits 48-55, the middle part in 24-47 and the low part in 0-23:
  // extension $FF, middle $800000 and low 0 give $FF800000000000, which is -2^47.
  return uint64_t(ext & 0xFF) << 48 | uint64_t(mid & WORD24_MASK) << 24 | (lo & WORD24_MASK);
}
inline uint32_t bit(uint64_t v, int n) { return uint32_t(v >> n) & 1; }
inline uint64_t asr1(uint64_t v) { return uint64_t(signed56(v) >> 1) & M56; }
inline uint64_t sext24(uint32_t v) {
  v &= WORD24_MASK;
  return (v & 0x800000) ? (uint64_t(v) | ~uint64_t(WORD24_MASK)) : v;
}
// -2^55 has no positive counterpart in 56 bits and comes back as the bit pattern 2^55. Read as an
// unsigned magnitude, as h_cmpm does, that is still right.
inline uint64_t abs56(uint64_t v) { return bit(v, 55) ? (0 - v) & M56 : v; }

// ---- flags (U and E by scaling mode: alu_mul.h) ----------------------------
// (a zero result, as a test of a cleared accumulator leaves, at once)
[[gnu::always_inline]] inline uint32_t result_flags(uint64_t r, uint32_t sr) {
  // Callers may pass a sum with a carry above bit 55; without the cut a zero result with carry
  // would not be seen as zero.
  r &= M56;
  if (r == 0) return SR_Z | SR_U;
  return flags_at(r, u_at(sr));
}
inline uint32_t overflow(bool v) { return v ? SR_V | SR_L : 0; }
// Overflow of a sum: both operands have the same sign and the result has the other. 2^54 + 2^54
// gives 2^55, whose bit 55 is set, so it counts.
inline bool add_overflow(uint64_t d, uint64_t a, uint64_t r) { return bit(~(d ^ a) & (d ^ r), 55); }
// For a difference the operands must differ in sign, and the result must differ from the minuend.
inline bool sub_overflow(uint64_t d, uint64_t a, uint64_t r) { return bit((d ^ a) & (d ^ r), 55); }
// Doubling moves bit 54 into the sign, so the sign survives when the top two bits agree. It takes
// the value before the shift.
inline bool shift_overflow(uint64_t d) { return bit(d, 55) != bit(d, 54); }

inline uint64_t round56(uint64_t r, uint32_t sr) { return round_at(r, u_at(sr)); }

// 2·x·y of two 24-bit fractions: the magnitudes are multiplied exactly and a
// negative product is the 56-bit two's complement of the positive one.
inline uint64_t magnitude24(uint32_t v) {
  v &= WORD24_MASK;
  return (v & 0x800000) ? 0x1000000u - v : v;
}
uint64_t product(uint32_t x, uint32_t y, bool negate) {
  // The factor 2 aligns the fractions: $400000 times $400000, a half by a half, gives 2^45, a
  // quarter of the 2^47 that stands for 1. $800000 times itself gives +2^47, which fits thanks to
  // the extension.
  uint64_t p = 2 * magnitude24(x) * magnitude24(y);
  // The signs of the factors decide the sign of the product, and negate turns it round.
  bool negative = (bit(x ^ y, 23) != 0) != negate;
  return negative ? (0 - p) & M56 : p;
}

// ---- work words ------------------------------------------------------------
inline uint64_t d_value(const uint32_t* w) { return pack(w[CS_ALU_D_LOW], w[CS_ALU_D_MID], w[CS_ALU_D_EXT]); }
inline uint64_t s_value(const uint32_t* w) { return pack(w[CS_ALU_S_LOW], w[CS_ALU_S_MID], w[CS_ALU_S_EXT]); }

// ext_mask decides how much survives above bit 47: $FF keeps the 56-bit value, $1FF also the carry
// in bit 56.
inline void store_parts(uint32_t* w, int lo, int mid, int ext, uint64_t v, uint32_t ext_mask) {
  w[lo] = uint32_t(v) & WORD24_MASK;
  w[mid] = uint32_t(v >> 24) & WORD24_MASK;
  w[ext] = uint32_t(v >> 48) & ext_mask;
}
// R keeps the carry out of the extension until the write-back cuts it.
inline void store_r(uint32_t* w, uint64_t r) { store_parts(w, CS_ALU_R_LOW, CS_ALU_R_MID, CS_ALU_R_EXT, r, 0x1FF); }
inline void store_dm(uint32_t* w, uint64_t v) { store_parts(w, CS_ALU_DM_LOW, CS_ALU_DM_MID, CS_ALU_DM_EXT, v, 0xFF); }
inline void store_a(uint32_t* w, uint64_t v) { store_parts(w, CS_ALU_A_LOW, CS_ALU_A_MID, CS_ALU_A_EXT, v, 0xFF); }

// The marks of the operand and result rows (G): noted, left to the caller
// (sim_alu_execute_gathered, the one-step multiply), or or-ed in where the
// caller found every row the operation reaches plain and without a stream
// in a batch that gathers them (sim_alu_execute_joined_gathered).
enum : int { MARKS_NOTED = 0, MARKS_CALLER = 1, MARKS_GATHERED = 2 };
template <int G>
[[gnu::always_inline]] inline void note_read(core_ctx& c, int row) {
  // With MARKS_CALLER neither branch runs: the function that chose it, or its caller, has to make
  // the marks.
  if (G == MARKS_GATHERED) core_mark_read_gathered(c, row);
  else if (G == MARKS_NOTED) core_note_read(c, row);
}
template <int G>
[[gnu::always_inline]] inline void note_changed(core_ctx& c, int row) {
  if (G == MARKS_GATHERED) core_mark_changed_gathered(c, row);
  else if (G == MARKS_NOTED) core_note_changed(c, row);
}

// The write-back of R to the destination of the descriptor.
template <int G = MARKS_NOTED>
[[gnu::always_inline]] inline void write_acc(core_ctx& c, uint32_t dst, uint64_t r) {
  uint32_t* w = c.w;
  // Full accumulators are written in three parts and marked as one row, while a1 and b1 leave the
  // extension and low part alone. Another code, such as CS_NONE_CODE, writes nothing; compare and
  // test rely on that.
  switch (dst) {
    case CS_CODE_A:
      store_parts(w, CS_A0, CS_A1, CS_A2, r, 0xFF);
      note_changed<G>(c, CS_A);
      break;
    case CS_CODE_B:
      store_parts(w, CS_B0, CS_B1, CS_B2, r, 0xFF);
      note_changed<G>(c, CS_B);
      break;
    case CS_A1:
      w[CS_A1] = uint32_t(r >> 24) & WORD24_MASK;
      note_changed<G>(c, CS_A1);
      break;
    case CS_B1:
      w[CS_B1] = uint32_t(r >> 24) & WORD24_MASK;
      note_changed<G>(c, CS_B1);
      break;
    default:
      break;
  }
}

// Sets the working sr: the bits of clear go, then flags and, with V, L.
inline void set_sr(uint32_t* w, uint32_t clear, uint32_t flags) {
  w[CS_ALU_SR] = (w[CS_ALU_SR] & ~clear) | flags;
}

// Finishes an operation with a full 56-bit result: R, the flags and the
// write-back. clear: the sr bits the operation recomputes; extra: C and V.
template <int G = MARKS_NOTED>
[[gnu::always_inline]] inline void finish_to(core_ctx& c, uint64_t r, uint32_t clear, uint32_t extra,
                                             uint32_t dst) {
  uint32_t* w = c.w;
  // R is stored before the cut to 56 bits, so its ninth extension bit still shows the carry.
  store_r(w, r);
  r &= M56;
  set_sr(w, clear, extra | result_flags(r, w[CS_ALU_SR]));
  write_acc<G>(c, dst, r);
}
template <int G = MARKS_NOTED>
[[gnu::always_inline]] inline void finish(core_ctx& c, uint64_t r, uint32_t clear, uint32_t extra, bool write) {
  // Without write the destination is replaced by a code that write_acc ignores: the flags and R
  // are computed, the accumulator stays.
  finish_to<G>(c, r, clear, extra, write ? c.w[CS_ALU_DST] : CS_NONE_CODE);
}

// R = D' + A + carry-in. set_c: the operation computes C from the carry.
template <int G>
void add_op(core_ctx& c, uint64_t dm, uint64_t a, uint32_t cin, bool set_c, bool extra_v = false) {
  // Two 56-bit values and a carry fit easily in 64 bits, so the carry out is simply bit 56. For
  // example $FFFFFFFFFFFFFF + 1 gives 2^56: C is set and the 56-bit result is zero.
  uint64_t r = dm + a + cin;
  store_dm(c.w, dm);
  store_a(c.w, a);
  uint32_t f = overflow(extra_v || add_overflow(dm, a, r));
  if (set_c && bit(r, 56)) f |= SR_C;
  // If the operation does not compute C, the mask must not contain it either, or the old C would
  // be lost.
  finish<G>(c, r, set_c ? FLAGS_CVZNUE : FLAGS_VZNUE, f, true);
}

// R = D' - S - borrow-in. Borrow and overflow come from the subtrahend's own
// sign (the borrow out of bit 55), not from the sign of its complement.
template <int G>
void sub_op(core_ctx& c, uint64_t dm, uint64_t s, uint32_t bin, bool write, bool extra_v = false) {
  // The subtraction wraps in 64 bits, so bit 63 is set exactly when s plus the borrow exceeds dm:
  // 0 - 1 gives all ones and sets C.
  uint64_t r = dm - s - bin;
  store_dm(c.w, dm);
  store_a(c.w, (0 - s) & M56);
  uint32_t f = overflow(extra_v || sub_overflow(dm, s, r));
  if (bit(r, 63)) f |= SR_C;
  finish<G>(c, r, FLAGS_CVZNUE, f, write);
}

// Operations on the middle part only (a1 or b1): Z and N from it.
template <int G>
void logic_op(core_ctx& c, uint32_t mid, uint32_t clear, uint32_t carry, bool n_from_result) {
  uint32_t* w = c.w;
  mid &= WORD24_MASK;
  uint64_t d = d_value(w);
  // R shows D with its middle part replaced; the extension and the low part pass through
  // unchanged.
  store_r(w, (d & ~(uint64_t(WORD24_MASK) << 24)) | uint64_t(mid) << 24);
  // carry is or-ed in as a plain 0 or 1, which works because C is bit 0 of sr.
  uint32_t f = carry;
  if (mid == 0) f |= SR_Z;
  if (n_from_result && (mid & 0x800000)) f |= SR_N;
  set_sr(w, clear, f);
  // The destination is a1 or b1 here, and write_acc takes just bits 24-47 of the value, so the
  // zeros around mid do not reach the accumulator.
  write_acc<G>(c, w[CS_ALU_DST], uint64_t(mid) << 24);
}

// The masked bit serves directly as the number 0 or 1 in sums and shifts.
inline uint32_t carry_in(const uint32_t* w) { return w[CS_ALU_SR] & SR_C; }
inline uint32_t d_mid(const uint32_t* w) { return w[CS_ALU_D_MID] & WORD24_MASK; }
inline uint32_t s_mid(const uint32_t* w) { return w[CS_ALU_S_MID] & WORD24_MASK; }

// ---- handlers --------------------------------------------------------------
template <int G>
void h_abs(core_ctx& c) {
  uint64_t d = d_value(c.w);
  // Negation is done as complement plus 1 so that the overflow test of add_op covers the one bad
  // case: -2^55 becomes (2^55 - 1) + 1, two positive operands with a negative sum, and sets V. C
  // is kept.
  if (bit(d, 55)) add_op<G>(c, ~d & M56, 1, 0, false);
  else finish<G>(c, d, FLAGS_VZNUE, 0, true);
}
template <int G>
void h_adc(core_ctx& c) { add_op<G>(c, d_value(c.w), s_value(c.w), carry_in(c.w), true); }
template <int G>
void h_add(core_ctx& c) { add_op<G>(c, d_value(c.w), s_value(c.w), 0, true); }
template <int G>
void h_inc(core_ctx& c) { add_op<G>(c, d_value(c.w), 1, 0, true); }
template <int G>
void h_addl(core_ctx& c) {
  uint64_t d = d_value(c.w);
  // V reports an overflow of the doubling as well as one of the addition, since the addition alone
  // would see just the value already cut.
  add_op<G>(c, (d << 1) & M56, s_value(c.w), 0, true, shift_overflow(d));
}
template <int G>
void h_addr(core_ctx& c) { add_op<G>(c, asr1(d_value(c.w)), s_value(c.w), 0, true); }

template <int G>
void h_sub(core_ctx& c) { sub_op<G>(c, d_value(c.w), s_value(c.w), 0, true); }
template <int G>
void h_sbc(core_ctx& c) { sub_op<G>(c, d_value(c.w), s_value(c.w), carry_in(c.w), true); }
template <int G>
void h_dec(core_ctx& c) { sub_op<G>(c, d_value(c.w), 1, 0, true); }
// The same subtraction as h_sub with the write-back off, so it leaves flags and R but not a new
// accumulator.
template <int G>
void h_cmp(core_ctx& c) { sub_op<G>(c, d_value(c.w), s_value(c.w), 0, false); }
template <int G>
void h_subl(core_ctx& c) {
  uint64_t d = d_value(c.w);
  sub_op<G>(c, (d << 1) & M56, s_value(c.w), 0, true, shift_overflow(d));
}
template <int G>
void h_subr(core_ctx& c) { sub_op<G>(c, asr1(d_value(c.w)), s_value(c.w), 0, true); }

// |D| - |S| with the magnitudes one bit wider than the accumulator: only
// |D| = 2^55 against |S| = 0 leaves the range, and that is the overflow.
template <int G>
void h_cmpm(core_ctx& c) {
  uint64_t ad = abs56(d_value(c.w)), as = abs56(s_value(c.w));
  uint64_t r = ad - as;
  store_dm(c.w, ad);
  store_a(c.w, (0 - as) & M56);
  uint32_t f = 0;
  // Neither magnitude exceeds 2^55, so bit 63 means that |S| is the larger: 1 - 2 wraps to all
  // ones and sets C.
  if (bit(r, 63)) f |= SR_C;
  bool v = ((r >> 48) & 0x1FF) == 0x80 && (r & ((uint64_t(1) << 48) - 1)) == 0 && (ad >> 48) != 0;
  f |= overflow(v);
  finish<G>(c, r, FLAGS_CVZNUE, f, false);
}

template <int G>
void h_neg(core_ctx& c) {
  uint64_t d = d_value(c.w), r = (0 - d) & M56;
  // Just -2^55 is still negative after negation, which is how V is found. C is not in the mask and
  // stays.
  finish<G>(c, r, FLAGS_VZNUE, overflow(bit(d, 55) && bit(r, 55)), true);
}
// The zero result sets Z and U and clears V, N and E; C stays as it was.
template <int G>
void h_clr(core_ctx& c) { finish<G>(c, 0, FLAGS_VZNUE, 0, true); }
template <int G>
void h_tst(core_ctx& c) { finish<G>(c, d_value(c.w), FLAGS_VZNUE, 0, false); }
template <int G>
void h_asl(core_ctx& c) {
  uint64_t d = d_value(c.w);
  // Both flags come from the value before the shift: 2^54 becomes 2^55, so V is set because the
  // sign changed, while C is clear because bit 55 was 0.
  finish<G>(c, (d << 1) & M56, FLAGS_CVZNUE, (bit(d, 55) ? SR_C : 0) | overflow(shift_overflow(d)), true);
}
template <int G>
void h_asr(core_ctx& c) {
  uint64_t d = d_value(c.w);
  finish<G>(c, asr1(d), FLAGS_CVZNUE, bit(d, 0) ? SR_C : 0, true);
}
template <int G>
void h_rnd(core_ctx& c) {
  uint64_t d = d_value(c.w), r = round56(d, c.w[CS_ALU_SR]) & M56;
  // Rounding adds, so the overflow to look for is a positive value that turns negative.
  finish<G>(c, r, FLAGS_VZNUE, overflow(!bit(d, 55) && bit(r, 55)), true);
}

// Division step: shift D left with C into bit 0, then subtract S when D and
// S have the same sign, else add it. C is the new quotient bit.
template <int G>
void h_div(core_ctx& c) {
  uint32_t* w = c.w;
  uint64_t d = d_value(w), s = s_value(w);
  // The quotient bit of the previous step enters at bit 0, so repeated steps collect the quotient
  // in the low part while the remainder moves up. C must therefore survive between the steps.
  uint64_t dm = ((d << 1) | carry_in(w)) & M56;
  // The signs compared are those before the shift. With D = 2^45, S = 2^46 and C = 0 the shifted D
  // is 2^46, the subtraction leaves 0, and C becomes 1.
  uint64_t r = (bit(d, 55) == bit(s, 55) ? dm - s : dm + s) & M56;
  store_dm(w, dm);
  store_a(w, s);
  store_r(w, r);
  uint32_t f = overflow(shift_overflow(d));
  if (!bit(r, 55)) f |= SR_C;
  // Z, N, U and E are not recomputed by a division step, and V tells of the shift alone, not of
  // the addition or subtraction.
  set_sr(w, SR_C | SR_V, f);
  write_acc<G>(c, w[CS_ALU_DST], r);
}

template <int G>
void h_and(core_ctx& c) { logic_op<G>(c, d_mid(c.w) & s_mid(c.w), SR_V | SR_Z | SR_N, 0, true); }
template <int G>
void h_or(core_ctx& c) { logic_op<G>(c, d_mid(c.w) | s_mid(c.w), SR_V | SR_Z | SR_N, 0, true); }
template <int G>
void h_eor(core_ctx& c) { logic_op<G>(c, d_mid(c.w) ^ s_mid(c.w), SR_V | SR_Z | SR_N, 0, true); }
template <int G>
void h_not(core_ctx& c) { logic_op<G>(c, ~d_mid(c.w), SR_V | SR_Z | SR_N, 0, true); }
template <int G>
void h_lsl(core_ctx& c) {
  uint32_t m = d_mid(c.w);
  // U and E are taken out of the mask because a logic operation on the middle part leaves them
  // alone. The bit shifted out becomes C: $800001 gives $000002 with C set.
  logic_op<G>(c, m << 1, FLAGS_CVZNUE & ~(SR_U | SR_E), (m >> 23) & 1, true);
}
template <int G>
void h_lsr(core_ctx& c) {
  uint32_t m = d_mid(c.w);
  // Bit 23 of the result is 0 after this shift, so N is just cleared. $000001 gives 0 with both C
  // and Z set.
  logic_op<G>(c, m >> 1, FLAGS_CVZNUE & ~(SR_U | SR_E), m & 1, false);
}
template <int G>
void h_rol(core_ctx& c) {
  uint32_t m = d_mid(c.w);
  // The old C enters at bit 0 and bit 23 leaves into C, a rotation through 25 bits.
  logic_op<G>(c, (m << 1) | carry_in(c.w), FLAGS_CVZNUE & ~(SR_U | SR_E), (m >> 23) & 1, true);
}
template <int G>
void h_ror(core_ctx& c) {
  uint32_t m = d_mid(c.w);
  // With the middle part 0 and C set the result is $800000: N is set and C becomes 0, the bit that
  // left.
  logic_op<G>(c, (m >> 1) | (carry_in(c.w) << 23), FLAGS_CVZNUE & ~(SR_U | SR_E), m & 1, true);
}

// Cancels the write-back of sr, so that the caller neither stores sr nor marks it as changed.
template <int G>
void h_move(core_ctx& c) { c.w[CS_ALU_SR_WB] = 0; }
template <int G>
void h_tfr(core_ctx& c) {
  // The source goes straight to the destination without passing through R or the flags. A 24-bit
  // source arrives sign-extended with a zero low part, as load_source left it.
  write_acc<G>(c, c.w[CS_ALU_DST], s_value(c.w));
  c.w[CS_ALU_SR_WB] = 0;
}

// The multiply family. Double-precision mode (sr bit 14, not on the
// 81000/81011 core) corrects the products of the four steps of a 48 x 48
// multiply so that the low halves count as unsigned.
template <bool accumulate, bool rounding, bool immediate, int G = MARKS_NOTED>
[[gnu::always_inline]] inline void multiply(core_ctx& c) {
  uint32_t* w = c.w;
  uint32_t sr = w[CS_ALU_SR];
  uint32_t src1 = w[CS_ALU_SRC1];
  uint32_t s1 = s_mid(w), s2 = w[CS_ALU_S2] & WORD24_MASK;
  bool negate = w[CS_ALU_PSIGN] == 0;
  bool dp = !c.v1 && (sr & SR_DP) && !immediate;
  // Without accumulation the sum starts at 0, although the fetch has loaded the destination into
  // D.
  uint64_t dm = accumulate ? d_value(w) : 0;
  bool x0_cleared = false, y0_fix = false;
  if (dp && accumulate) {
    // In the steps that start with x1 or y1 the sum so far is moved down 24 bits, so that it lines
    // up with a product of higher weight.
    if (src1 == CS_X1 || src1 == CS_Y1) dm = uint64_t(signed56(dm) >> 24) & M56;
    // x0 is a low half, so its bit 23 is worth +2^23. The bit is dropped from the factor and its
    // share, 2·2^23·s2 = s2·2^24, is added to the sum beforehand, with s2 keeping its sign.
    if (src1 == CS_X0 && (s1 & 0x800000)) {
      s1 &= 0x7FFFFF;
      dm = (dm + (sext24(s2) << 24)) & M56;
      x0_cleared = true;
    }
  } else if (dp && src1 == CS_Y0 && (s2 & 0x800000)) {
    // The first step, y0 by x0, treats the top bit of x0 the same way, but adds the share to the
    // product. y0 is still taken as signed here; the later steps make up for it.
    s2 &= 0x7FFFFF;
    y0_fix = true;
  }
  uint64_t p = product(s1, s2, negate);
  if (y0_fix) p = (p + (sext24(s1) << 24)) & M56;
  uint64_t r = dm + p;
  // A y0 with its top bit set was taken 2^24 too small in the steps y0·x0 and x1·y0. The missing
  // 2·2^24·x0 and 2·2^24·x1 are made up after the next shift by 24 bits, where they weigh 2·x0 and
  // 2·x1: first in the x0 step, with the dropped top bit restored as 2^24, then in the y1 step.
  if (dp && accumulate && (w[CS_Y0] & 0x800000)) {
    if (src1 == CS_X0) r += (x0_cleared ? uint64_t(1) << 24 : 0) + 2 * uint64_t(s1);
    if (src1 == CS_Y1) r += 2 * sext24(s2);
  }
  r &= M56;
  store_dm(w, dm);
  store_a(w, p);
  // Overflow is judged on the exact sum, since rounding afterwards could hide or add a change of
  // sign.
  bool v = accumulate && add_overflow(dm, p, r);
  if (rounding) {
    r = round56(r, sr) & M56;
    // Rounding can push a sum of two positive operands over the top; this catches it when the
    // exact sum still fitted.
    if (accumulate && !bit(dm, 55) && !bit(p, 55) && bit(r, 55)) v = true;
  }
  finish<G>(c, r, FLAGS_VZNUE, overflow(v), true);
}
template <int G>
void h_mpy(core_ctx& c) { multiply<false, false, false, G>(c); }
template <int G>
void h_mpyr(core_ctx& c) { multiply<false, true, false, G>(c); }
template <int G>
void h_mac(core_ctx& c) { multiply<true, false, false, G>(c); }
template <int G>
void h_macr(core_ctx& c) { multiply<true, true, false, G>(c); }
template <int G>
void h_mpyi(core_ctx& c) { multiply<false, false, true, G>(c); }
template <int G>
void h_mpyri(core_ctx& c) { multiply<false, true, true, G>(c); }
template <int G>
void h_maci(core_ctx& c) { multiply<true, false, true, G>(c); }
template <int G>
void h_macri(core_ctx& c) { multiply<true, true, true, G>(c); }

// NORM: with E set shift right and count Rn up; with U set and Z clear shift
// left and count it down; the sr bits are those from before the step.
void norm_step(core_ctx& c) {
  uint32_t* w = c.w;
  // The operation works from the opcode in the pipeline and not from a descriptor: bits 8-10 name
  // the address register, bit 3 selects b.
  uint32_t word = w[CS_PIPE_ALU_WORD];
  uint32_t reg = (word >> 8) & 7;
  bool to_b = word & 8;
  int acc = to_b ? CS_B : CS_A;
  core_note_read(c, acc);
  uint64_t d = to_b ? pack(w[CS_B0], w[CS_B1], w[CS_B2]) : pack(w[CS_A0], w[CS_A1], w[CS_A2]);
  store_parts(w, CS_ALU_D_LOW, CS_ALU_D_MID, CS_ALU_D_EXT, d, 0xFF);
  uint32_t sr = w[CS_ALU_SR];
  // A reference into the address unit's work words: Rn must have been loaded there before this
  // step, and the copy and Rn are both updated below.
  uint32_t& count = w[core_agu_word(reg, CS_AGU_R)];
  uint64_t r = d;
  bool v = false, counted = true;
  // The extension is in use, so the value moves down: without scaling $01 000000 000000 becomes
  // $00 800000 000000 and Rn grows by 1, wrapping from $FFFF to 0.
  if (sr & SR_E) {
    r = asr1(d);
    count = (count + 1) & 0xFFFF;
  } else if ((sr & SR_U) && !(sr & SR_Z)) {
    // Zero is unnormalised too but has Z set, so it does not come here and Rn is not counted down
    // for it.
    r = (d << 1) & M56;
    v = shift_overflow(d);
    count = (count - 1) & 0xFFFF;
  } else {
    // Nothing to shift: Rn is not written or marked, while the flags and the accumulator are still
    // written with the same value.
    counted = false;
  }
  if (counted) {
    w[CS_R0 + reg] = count;
    core_note_changed(c, CS_R0 + int(reg));
  }
  finish_to(c, r, FLAGS_VZNUE, overflow(v), to_b ? CS_CODE_B : CS_CODE_A);
}

typedef void (*alu_handler)(core_ctx& c);
// The position is the operation number, so the order must follow the SIM_ALU_ numbers used by the
// decoder. Entry 0 is null and must not be called. norm_step has no variant by G and notes its
// marks in whichever table it is called from.
template <int G>
constexpr alu_handler handlers_of[SIM_ALU_OPS] = {
    nullptr,    h_abs<G>,  h_adc<G>,  h_add<G>,  h_addl<G>, h_addr<G>, h_and<G>,  h_asl<G>,
    h_asr<G>,   h_clr<G>,  h_cmp<G>,  h_cmpm<G>, h_div<G>,  h_eor<G>,  h_lsl<G>,  h_lsr<G>,
    h_mac<G>,   h_macr<G>, h_move<G>, h_mpy<G>,  h_mpyr<G>, h_neg<G>,  norm_step, h_not<G>,
    h_or<G>,    h_rnd<G>,  h_rol<G>,  h_ror<G>,  h_sbc<G>,  h_sub<G>,  h_subl<G>, h_subr<G>,
    h_tfr<G>,   h_tst<G>,  h_inc<G>,  h_dec<G>,  h_mpyi<G>, h_mpyri<G>, h_maci<G>, h_macri<G>,
};
constexpr const alu_handler* handlers = handlers_of<MARKS_NOTED>;

// ---- operand fetch ---------------------------------------------------------
inline bool is_immediate_multiply(uint32_t code) { return (code & 0xFF00C0) == 0x0100C0; }
// 2^(23-n) for n = opcode bits 8-12; n outside 1-23 is an illegal opcode and
// gives 0 here.
inline uint32_t immediate_power(uint32_t opcode) {
  uint32_t n = (opcode >> 8) & 31;
  // n = 1 gives $400000, a half; n = 23 gives 1, the smallest positive fraction.
  return n >= 1 && n <= 23 ? 1u << (23 - n) : 0;
}

template <int G = MARKS_NOTED>
[[gnu::always_inline]] inline void load_acc(core_ctx& c, bool b, int lo, int mid, int ext) {
  uint32_t* w = c.w;
  note_read<G>(c, b ? CS_B : CS_A);
  // Relies on the low, middle and extension rows of an accumulator being consecutive.
  int base = b ? CS_B0 : CS_A0;
  w[lo] = w[base] & WORD24_MASK;
  w[mid] = w[base + 1] & WORD24_MASK;
  w[ext] = w[base + 2] & 0xFF;
}

template <int G = MARKS_NOTED>
[[gnu::always_inline]] inline void load_source(core_ctx& c, uint32_t code) {
  uint32_t* w = c.w;
  uint32_t mid = 0, low = 0;
  switch (code) {
    case CS_X0:
    case CS_X1:
    case CS_Y0:
    case CS_Y1:
      note_read<G>(c, int(code));
      mid = w[code] & WORD24_MASK;
      break;
    case CS_CODE_X:
      note_read<G>(c, CS_X);
      mid = w[CS_X1] & WORD24_MASK;
      low = w[CS_X0] & WORD24_MASK;
      break;
    case CS_CODE_Y:
      note_read<G>(c, CS_Y);
      mid = w[CS_Y1] & WORD24_MASK;
      low = w[CS_Y0] & WORD24_MASK;
      break;
    case CS_CODE_A:
    case CS_CODE_B:
      // The accumulator brings its own extension, so the sign extension below must be skipped.
      load_acc<G>(c, code == CS_CODE_B, CS_ALU_S_LOW, CS_ALU_S_MID, CS_ALU_S_EXT);
      return;
    default:
      // For an immediate multiply the source code is the whole opcode word, from which the factor
      // is worked out. A code that matches nothing leaves S at zero.
      if (is_immediate_multiply(code)) mid = immediate_power(code);
      break;
  }
  w[CS_ALU_S_MID] = mid;
  w[CS_ALU_S_LOW] = low;
  // Extends the sign of the middle word: $800000 gets the extension $FF, $7FFFFF gets 0.
  w[CS_ALU_S_EXT] = (mid & 0x800000) ? 0xFF : 0;
}

template <int G = MARKS_NOTED>
[[gnu::always_inline]] inline void fetch(core_ctx& c) {
  uint32_t* w = c.w;
  uint32_t dst = w[CS_ALU_DST];
  // The destination is also the first operand, so it is read even for operations that then ignore
  // it. For a1 and b1 the whole accumulator is loaded, because R shows its other parts.
  if (dst == CS_CODE_A || dst == CS_A1) load_acc<G>(c, false, CS_ALU_D_LOW, CS_ALU_D_MID, CS_ALU_D_EXT);
  else if (dst == CS_CODE_B || dst == CS_B1) load_acc<G>(c, true, CS_ALU_D_LOW, CS_ALU_D_MID, CS_ALU_D_EXT);
  uint32_t src1 = w[CS_ALU_SRC1], src2 = w[CS_ALU_SRC2];
  load_source<G>(c, src1);
  // The bound keeps codes that are not register rows from being used as an index; S2 then keeps
  // its earlier value.
  if (src2 < uint32_t(CS_REG_ROWS)) {
    // x0,x0 and y0,y0 read the register once.
    if (src2 != src1) note_read<G>(c, int(src2));
    w[CS_ALU_S2] = w[src2] & WORD24_MASK;
  }
}

// Both phases of the operation of handler H in one call with its marks
// gathered, as sim_alu_execute_joined_gathered makes them from the first
// phase on: the fetch, the handler and the write-back of sr in one body,
// the work words written as the two calls write them.
template <alu_handler H>
[[gnu::flatten]] void joined_gathered(core_ctx& c) {
  uint32_t* w = c.w;
  fetch<MARKS_GATHERED>(c);
  w[CS_ALU_PHASE] = 2;
  w[CS_ALU_SR] = w[CS_SR];
  w[CS_ALU_SR_WB] = 1;
  H(c);
  if (w[CS_ALU_SR_WB]) {
    w[CS_SR] = w[CS_ALU_SR];
    core_mark_changed_gathered(c, CS_SR);
  }
}
template <int... I>
constexpr std::array<alu_handler, SIM_ALU_OPS> joined_table(std::integer_sequence<int, I...>) {
  // Slot 0 stays null, so the number must be checked against SIM_ALU_NONE before the call.
  return {(I == 0 ? nullptr : joined_gathered<handlers_of<MARKS_GATHERED>[I]>)...};
}
constexpr std::array<alu_handler, SIM_ALU_OPS> joined_ops =
    joined_table(std::make_integer_sequence<int, int(SIM_ALU_OPS)>());

// ---- decode ----------------------------------------------------------------
enum : uint8_t { DST_ACC, DST_ACC1, DST_NONE };
struct byte_entry {
  uint8_t op;
  uint8_t dst;
  uint16_t src;
};
// The row is the high digit of the operation byte, with the last row shared by 4 to 7; the column
// is bits 0-2. Bit 3 selects the accumulator: $13 and $1B both find the clear operation, for a and
// for b.
constexpr uint8_t op_grid[5][8] = {
    {SIM_ALU_MOVE, SIM_ALU_TFR, SIM_ALU_ADDR, SIM_ALU_TST, SIM_ALU_NONE, SIM_ALU_CMP, SIM_ALU_SUBR, SIM_ALU_CMPM},
    {SIM_ALU_ADD, SIM_ALU_RND, SIM_ALU_ADDL, SIM_ALU_CLR, SIM_ALU_SUB, SIM_ALU_NONE, SIM_ALU_SUBL, SIM_ALU_NOT},
    {SIM_ALU_ADD, SIM_ALU_ADC, SIM_ALU_ASR, SIM_ALU_LSR, SIM_ALU_SUB, SIM_ALU_SBC, SIM_ALU_ABS, SIM_ALU_ROR},
    {SIM_ALU_ADD, SIM_ALU_ADC, SIM_ALU_ASL, SIM_ALU_LSL, SIM_ALU_SUB, SIM_ALU_SBC, SIM_ALU_NEG, SIM_ALU_ROL},
    {SIM_ALU_ADD, SIM_ALU_TFR, SIM_ALU_OR, SIM_ALU_EOR, SIM_ALU_SUB, SIM_ALU_CMP, SIM_ALU_AND, SIM_ALU_CMPM},
};
constexpr uint16_t SRC_NONE = 0xFFFF;

constexpr uint16_t byte_source(uint32_t b) {
  // These bytes take the other accumulator as source, the opposite of the one bit 3 selects: $10
  // adds b to a, $18 adds a to b.
  switch (b) {
    case 0x01: case 0x02: case 0x05: case 0x06: case 0x07:
    case 0x10: case 0x12: case 0x14: case 0x16:
      return CS_CODE_B;
    case 0x09: case 0x0A: case 0x0D: case 0x0E: case 0x0F:
    case 0x18: case 0x1A: case 0x1C: case 0x1E:
      return CS_CODE_A;
    default:
      break;
  }
  uint32_t k = b & 7;
  // Columns 0, 1, 4 and 5 of rows 2 and 3 are the additions and subtractions with x or y. The
  // other columns there work on the destination alone and have no source.
  bool pairs = k == 0 || k == 1 || k == 4 || k == 5;
  switch (b >> 4) {
    case 2: return pairs ? CS_CODE_X : SRC_NONE;
    case 3: return pairs ? CS_CODE_Y : SRC_NONE;
    case 4: return CS_X0;
    case 5: return CS_Y0;
    case 6: return CS_X1;
    case 7: return CS_Y1;
    default: return SRC_NONE;
  }
}

constexpr bool is_logic(uint8_t op) {
  return op == SIM_ALU_NOT || op == SIM_ALU_AND || op == SIM_ALU_OR || op == SIM_ALU_EOR ||
         op == SIM_ALU_LSL || op == SIM_ALU_LSR || op == SIM_ALU_ROL || op == SIM_ALU_ROR;
}

// The operation byte with bit 7 clear, by value.
constexpr std::array<byte_entry, 128> byte_table = [] {
  std::array<byte_entry, 128> t{};
  for (uint32_t b = 0; b < 128; ++b) {
    uint32_t row = b >> 4;
    // For $56 the row is 5, so the shared last row applies; column 6 gives the and operation, with
    // y0 as source and a1 as destination.
    uint8_t op = op_grid[row < 4 ? row : 4][b & 7];
    // $08 falls on the same grid cell as $00 and would otherwise be taken for a move.
    if (b == 0x04 || b == 0x08 || b == 0x0C) op = SIM_ALU_NONE;
    // move has no operands: fetching would consume input streams for nothing.
    uint8_t dst = op == SIM_ALU_NONE || op == SIM_ALU_MOVE ? DST_NONE : is_logic(op) ? DST_ACC1 : DST_ACC;
    uint16_t src = op == SIM_ALU_NONE || op == SIM_ALU_MOVE ? SRC_NONE : byte_source(b);
    t[b] = {op, dst, src};
  }
  return t;
}();

// Multiply operand pairs by bits 4-6: first, second.
constexpr uint8_t mul_pairs[8][2] = {{CS_X0, CS_X0}, {CS_Y0, CS_Y0}, {CS_X1, CS_X0}, {CS_Y1, CS_Y0},
                                     {CS_X0, CS_Y1}, {CS_Y0, CS_X0}, {CS_X1, CS_Y0}, {CS_Y1, CS_X1}};
// Bit 0 of the index asks for rounding, bit 1 for accumulation; the immediate table keeps the same
// order.
constexpr uint8_t mul_ops[4] = {SIM_ALU_MPY, SIM_ALU_MPYR, SIM_ALU_MAC, SIM_ALU_MACR};
constexpr uint8_t mul_imm_ops[4] = {SIM_ALU_MPYI, SIM_ALU_MPYRI, SIM_ALU_MACI, SIM_ALU_MACRI};
constexpr uint8_t div_sources[4] = {CS_X0, CS_Y0, CS_X1, CS_Y1};


}  // namespace

void sim_alu_decode_parallel(uint32_t word, uint32_t* desc, bool v1) {
  word &= WORD24_MASK;
  uint32_t b = word & 0xFF;
  uint32_t acc = (b & 8) ? CS_CODE_B : CS_CODE_A;
  desc[D_PHASE] = 1;
  desc[D_SRC2] = CS_NONE_CODE;
  desc[D_PSIGN] = 1;
  // The whole word is compared, before the byte table, because here bit 0 selects the accumulator
  // and not bit 3: 8 and 9 increment a and b, 10 and 11 decrement them.
  if (!v1 && word >= 8 && word <= 11) {
    desc[D_OP] = word < 10 ? SIM_ALU_INC : SIM_ALU_DEC;
    desc[D_SRC1] = CS_NONE_CODE;
    desc[D_DST] = (word & 1) ? CS_CODE_B : CS_CODE_A;
  } else if ((word & 0xFFC0C0) == 0x018040) {
    // Has to come before the byte table: $018050 divides a by y0, but its low byte $50 alone would
    // read as an addition of y0.
    desc[D_OP] = SIM_ALU_DIV;
    desc[D_SRC1] = div_sources[(b >> 4) & 3];
    desc[D_DST] = acc;
  } else if (b & 0x80) {
    const uint8_t* pair = mul_pairs[(b >> 4) & 7];
    bool imm = is_immediate_multiply(word);
    desc[D_OP] = (imm ? mul_imm_ops : mul_ops)[b & 3];
    // The opcode itself is passed on as the source, so that load_source can work out the power of
    // two; the register factor is the second of the pair.
    desc[D_SRC1] = imm ? word : pair[0];
    desc[D_SRC2] = pair[1];
    desc[D_DST] = acc;
    // For the byte $D6 bits 4-6 are 5, the pair y0 and x0, bits 0-1 give the accumulating
    // multiply, and bit 2 makes the product negative.
    desc[D_PSIGN] = (b & 4) ? 0 : 1;
  } else {
    const byte_entry& e = byte_table[b];
    desc[D_OP] = e.op;
    desc[D_SRC1] = e.src == SRC_NONE ? CS_NONE_CODE : e.src;
    desc[D_DST] = e.dst == DST_NONE ? CS_NONE_CODE : e.dst == DST_ACC1 ? (acc == CS_CODE_B ? uint32_t(CS_B1) : uint32_t(CS_A1)) : acc;
  }
}

void sim_alu_execute(core_ctx& c) {
  uint32_t* w = c.w;
  uint32_t op = w[CS_ALU_OP];
  if (op == SIM_ALU_NONE || op >= SIM_ALU_OPS) return;
  // sr is copied anew in both phases, so the handler works on sr as it is at the second call, not
  // as it was at the fetch.
  w[CS_ALU_SR] = w[CS_SR];
  w[CS_ALU_SR_WB] = 1;
  if (w[CS_ALU_PHASE] == 1) {
    fetch(c);
    w[CS_ALU_PHASE] = 2;
    // The first call ends before sr is written back; the next one computes from the fetched words,
    // even if the registers have changed since.
    return;
  }
  handlers[op](c);
  if (w[CS_ALU_SR_WB]) {
    w[CS_SR] = w[CS_ALU_SR];
    core_note_changed(c, CS_SR);
  }
}

void sim_alu_execute_joined(core_ctx& c) {
  uint32_t* w = c.w;
  uint32_t op = w[CS_ALU_OP];
  if (op == SIM_ALU_NONE || op >= SIM_ALU_OPS) return;
  // An operation whose fetch was already done by a separate call is in phase 2 and is not fetched
  // again.
  if (w[CS_ALU_PHASE] == 1) {
    fetch(c);
    w[CS_ALU_PHASE] = 2;
  }
  // (the fetch reads neither, and sets them as the computation does)
  w[CS_ALU_SR] = w[CS_SR];
  w[CS_ALU_SR_WB] = 1;
  handlers[op](c);
  if (w[CS_ALU_SR_WB]) {
    w[CS_SR] = w[CS_ALU_SR];
    core_note_changed(c, CS_SR);
  }
}

// An entry runs its fetch without looking at the phase, so it suits a descriptor that is still in
// phase 1; entry 0 is null.
const std::array<sim_alu_joined_fn, SIM_ALU_OPS> sim_alu_joined_gathered_ops = joined_ops;

void sim_alu_execute_joined_gathered(core_ctx& c) {
  uint32_t* w = c.w;
  const uint32_t op = w[CS_ALU_OP];
  if (op == SIM_ALU_NONE || op >= SIM_ALU_OPS) return;
  // Phase 1 takes the combined body; an operation already fetched goes on below with the handler
  // alone.
  if (w[CS_ALU_PHASE] == 1) return joined_ops[op](c);
  w[CS_ALU_SR] = w[CS_SR];
  w[CS_ALU_SR_WB] = 1;
  handlers_of<MARKS_GATHERED>[op](c);
  if (w[CS_ALU_SR_WB]) {
    w[CS_SR] = w[CS_ALU_SR];
    core_mark_changed_gathered(c, CS_SR);
  }
}

void sim_alu_execute_gathered(core_ctx& c) {
  uint32_t* w = c.w;
  w[CS_ALU_SR] = w[CS_SR];
  w[CS_ALU_SR_WB] = 1;
  if (w[CS_ALU_PHASE] == 1) {
    fetch<MARKS_CALLER>(c);
    w[CS_ALU_PHASE] = 2;
    return;
  }
  // Meant for the four register multiplies: another operation number would end in the default and
  // run as the rounding accumulate.
  switch (w[CS_ALU_OP]) {
    case SIM_ALU_MPY: multiply<false, false, false, MARKS_CALLER>(c); break;
    case SIM_ALU_MPYR: multiply<false, true, false, MARKS_CALLER>(c); break;
    case SIM_ALU_MAC: multiply<true, false, false, MARKS_CALLER>(c); break;
    default: multiply<true, true, false, MARKS_CALLER>(c); break;
  }
  // sr is stored without a mark, as the marks belong to the caller here.
  w[CS_SR] = w[CS_ALU_SR];
}

// The double-precision multiply: the two phases' own computation on the
// words the fetch leaves.
template <bool accumulate, bool rounding>
void sim_alu_mul_dp(core_ctx& c, uint32_t ext) {
  // The other operand words, the source codes and the working sr must be in place already; the
  // extension of D comes from the caller.
  c.w[CS_ALU_D_EXT] = ext;
  multiply<accumulate, rounding, false, MARKS_CALLER>(c);
  c.w[CS_SR] = c.w[CS_ALU_SR];
}
template void sim_alu_mul_dp<false, false>(core_ctx&, uint32_t);
template void sim_alu_mul_dp<false, true>(core_ctx&, uint32_t);
template void sim_alu_mul_dp<true, false>(core_ctx&, uint32_t);
template void sim_alu_mul_dp<true, true>(core_ctx&, uint32_t);

void sim_alu_mul_gathered(core_ctx& c, const uint32_t* desc) {
  // The accumulator is chosen here once and becomes a template argument, so mul_one_step is
  // compiled for a and b separately. Operations outside the first three cases run as the rounding
  // accumulate.
  const bool b = desc[D_DST] == CS_CODE_B;
  switch (desc[D_OP]) {
    case SIM_ALU_MPY: return b ? mul_one_step<false, false, CS_B0>(c, desc) : mul_one_step<false, false, CS_A0>(c, desc);
    case SIM_ALU_MPYR: return b ? mul_one_step<false, true, CS_B0>(c, desc) : mul_one_step<false, true, CS_A0>(c, desc);
    case SIM_ALU_MAC: return b ? mul_one_step<true, false, CS_B0>(c, desc) : mul_one_step<true, false, CS_A0>(c, desc);
    default: return b ? mul_one_step<true, true, CS_B0>(c, desc) : mul_one_step<true, true, CS_A0>(c, desc);
  }
}

void sim_alu_norm(core_ctx& c) {
  uint32_t* w = c.w;
  w[CS_ALU_SR] = w[CS_SR];
  // One call does the whole step: there is no phase to observe, as norm_step reads the accumulator
  // itself.
  norm_step(c);
  w[CS_SR] = w[CS_ALU_SR];
  core_note_changed(c, CS_SR);
}

acc_bus_value core_acc_readout(const uint32_t* acc, uint32_t sr, bool pair, bool set_s) {
  // acc points at the low, middle and extension words in that order.
  int64_t v = signed56(pack(acc[0], acc[1], acc[2]));
  switch (scale_mode(sr)) {
    case 1: v >>= 1; break;
    case 2: v *= 2; break;  // |v| < 2^55: no overflow
    default: break;
  }
  uint64_t u = uint64_t(v);
  acc_bus_value out{uint32_t(u >> 24) & WORD24_MASK, uint32_t(u) & WORD24_MASK, sr};
  // S is judged on the scaled value before limiting, and is set when bits 22 and 21 of the high
  // word differ, as in $400000 or $200000. It is or-ed in and not cleared here.
  if (set_s && bit(out.hi, 22) != bit(out.hi, 21)) out.sr |= SR_S;
  // The bus takes 48 bits (24 of them for a single word): a value beyond
  // them is limited to the largest of its sign.
  constexpr int64_t lim = int64_t(1) << 47;
  // Without scaling $00 800000 000000 is 2^47, one step too large: the bus gets $7FFFFF and
  // $FFFFFF, and L is set. -2^47 still fits and passes unchanged.
  if (v >= lim || v < -lim) {
    out.sr |= SR_L;
    out.hi = v < 0 ? 0x800000 : 0x7FFFFF;
    out.lo = v < 0 ? 0 : WORD24_MASK;
  }
  // A single word is cut off, not rounded, so the low part is dropped after the limiting.
  if (!pair) out.lo = 0;
  return out;
}

}  // namespace DSP_NS
