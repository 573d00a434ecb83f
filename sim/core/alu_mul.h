// The one-step multiply of two of x0-y1 into a or b (mpy, mpyr, mac, macr)
// with the arithmetic it needs: inline here, so that a move handler that
// knows its operation when its record is made runs it without a dispatch.
// The data ALU's own file (alu.cpp) shares the arithmetic.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/dsp_value.h"
#include "sim/core/alu.h"

namespace DSP_NS {

// The double-precision form, out of line: the two phases' computation on the
// words the one step leaves.
template <bool accumulate, bool rounding>
void sim_alu_mul_dp(core_ctx& c, uint32_t ext);

namespace alu_arith {

// ---- 56-bit values ---------------------------------------------------------
// The three words of a value are packed into one unsigned 64-bit word for the
// arithmetic: carries between the parts fall out of the sum, the carry out of
// bit 55 lands in bit 56, and nothing is signed until a shift needs it.
constexpr uint64_t M56 = (uint64_t(1) << 56) - 1;
constexpr uint32_t FLAGS_VZNUE = SR_V | SR_Z | SR_N | SR_U | SR_E;

inline int64_t signed56(uint64_t v) { return int64_t(v << 8) >> 8; }

// ---- flags -----------------------------------------------------------------
// U and E by scaling mode (sr bits 10-11; the unused mode 3 counts as none):
// U when the bit at u_bit+1 equals the one at u_bit; E unless the bits from
// u_bit+1 up to 55 are all equal. Rounding adds half at u_bit - 23.
constexpr int u_bit[4] = {46, 47, 45, 46};

inline uint32_t scale_mode(uint32_t sr) { return (sr >> 10) & 3; }
inline int u_at(uint32_t sr) { return u_bit[scale_mode(sr)]; }

// Z, N, U and E of a 56-bit value, without branches: the value shifted
// down to u keeps U in its two lowest bits and is 0 or -1 above them
// exactly when E is clear.
[[gnu::always_inline]] inline uint32_t flags_at(uint64_t r, int u) {
  const int64_t t = signed56(r) >> u;
  return uint32_t(r == 0) * SR_Z | uint32_t(r >> 55) * SR_N | uint32_t(~(t ^ (t >> 1)) & 1) * SR_U |
         uint32_t(uint64_t((t >> 1) + 1) > 1) * SR_E;
}

// Convergent rounding with half at bit h = u - 23: add half, and on an
// exact half clear the lowest kept bit (round half to even).
[[gnu::always_inline]] inline uint64_t round_at(uint64_t r, int u) {
  const int h = u - 23;
  const uint64_t low = (uint64_t(2) << h) - 1;
  r += uint64_t(1) << h;
  const uint64_t exact = (r & low) == 0;
  return r & ~(low | exact << (h + 1));
}

// The words of a descriptor (sim_alu_decode_parallel).
enum { D_OP, D_PHASE, D_SRC1, D_SRC2, D_DST, D_PSIGN };
static_assert(CS_ALU_PHASE - CS_ALU_OP == D_PHASE && CS_ALU_PSIGN - CS_ALU_OP == D_PSIGN);

// Two neighbouring work words in one store (the words are little-endian
// halves of it).
static_assert(std::endian::native == std::endian::little);
[[gnu::always_inline]] inline void put2(uint32_t* w, int k, uint32_t first, uint32_t second) {
  const uint64_t v = first | uint64_t(second) << 32;
  memcpy(w + k, &v, sizeof v);
}

// The descriptor's words and the fetched operands as the operand fetch
// leaves them (but D's extension); the computation's words follow.
[[gnu::always_inline]] inline void mul_words(uint32_t* w, const uint32_t* desc, uint32_t sr, uint32_t s1,
                                             uint32_t s2, uint32_t lo, uint32_t mid) {
  memcpy(w + CS_ALU_OP, desc, sizeof(uint32_t) * SIM_ALU_DESC_WORDS);
  w[CS_ALU_PHASE] = 2;
  static_assert(CS_ALU_SRC1 == CS_ALU_OP + int(D_SRC1) && CS_ALU_S2 == CS_ALU_OP + SIM_ALU_DESC_WORDS);
  static_assert(CS_ALU_SR == CS_ALU_S2 + 1 && CS_ALU_SR_WB == CS_ALU_S2 + 2 && CS_ALU_S_MID == CS_ALU_S2 + 3 &&
                CS_ALU_S_LOW == CS_ALU_S2 + 4 && CS_ALU_S_EXT == CS_ALU_S2 + 5 && CS_ALU_D_LOW == CS_ALU_S2 + 6 &&
                CS_ALU_D_MID == CS_ALU_S2 + 7 && CS_ALU_D_EXT == CS_ALU_S2 + 8);
  put2(w, CS_ALU_S2, s2, sr);
  put2(w, CS_ALU_SR_WB, 1, s1);
  put2(w, CS_ALU_S_LOW, 0, (0 - (s1 >> 23)) & 0xFF);
  put2(w, CS_ALU_D_LOW, lo, mid);
}

// Without double precision the product is the plain signed one: 2·x·y of
// two 24-bit fractions lies within 2^47, and its 56-bit two's complement is
// what product() builds from the magnitudes. The product p, the result r
// and the new sr of the operands.
struct mul_result {
  uint64_t p, r;
  uint32_t sr;
};
// The sum alone, without the flags but V: the product p, the result r and
// the overflow v (0 or 1) of the accumulator dm packed, under the sign
// neg of the descriptor (0 or -1) and the scaling's u.
struct mul_sum_result {
  uint64_t p, r;
  uint32_t v;
};
template <bool accumulate, bool rounding>
[[gnu::always_inline]] inline mul_sum_result mul_sum(int64_t neg, uint32_t s1, uint32_t s2, uint64_t dm, int u) {
  int64_t prod = int64_t(int32_t(s1 << 8) >> 8) * int64_t(int32_t(s2 << 8) >> 8) * 2;
  const uint64_t p = uint64_t((prod ^ neg) - neg) & M56;
  if (!accumulate) dm = 0;
  uint64_t r = (dm + p) & M56;
  uint64_t v = accumulate ? (~(dm ^ p) & (dm ^ r)) >> 55 : 0;
  if (rounding) {
    r = round_at(r, u) & M56;
    if (accumulate) v |= (~dm & ~p & r) >> 55;
  }
  return {p, r, uint32_t(v)};
}

template <bool accumulate, bool rounding>
[[gnu::always_inline]] inline mul_result mul_compute(const uint32_t* desc, uint32_t sr, uint32_t s1, uint32_t s2,
                                                     uint32_t lo, uint32_t mid, uint32_t ext) {
  const int64_t neg = int64_t(desc[D_PSIGN]) - 1;  // 0 or -1
  const uint64_t dm = accumulate ? uint64_t(ext) << 48 | uint64_t(mid) << 24 | lo : 0;
  const int u = u_at(sr);
  const mul_sum_result m = mul_sum<accumulate, rounding>(neg, s1, s2, dm, u);
  const uint32_t flags = m.v * (SR_V | SR_L) | flags_at(m.r, u);
  return {m.p, m.r, (sr & ~FLAGS_VZNUE) | flags};
}

// The computation's work words after the operand fetch's (mul_words).
template <bool accumulate>
[[gnu::always_inline]] inline void mul_result_words(uint32_t* w, uint32_t lo, uint32_t mid, uint32_t ext,
                                                    const mul_result& m) {
  static_assert(CS_ALU_DM_LOW == CS_ALU_D_EXT + 1 && CS_ALU_DM_EXT == CS_ALU_DM_LOW + 2 &&
                CS_ALU_R_LOW == CS_ALU_DM_LOW + 3 && CS_ALU_A_MID == CS_ALU_R_LOW + 3 &&
                CS_ALU_A_LOW == CS_ALU_A_MID + 1 && CS_ALU_A_EXT == CS_ALU_A_MID + 2);
  const uint64_t r = m.r, p = m.p;
  put2(w, CS_ALU_D_EXT, ext, accumulate ? lo : 0);
  put2(w, CS_ALU_DM_MID, accumulate ? mid : 0, accumulate ? ext : 0);
  put2(w, CS_ALU_R_LOW, uint32_t(r) & WORD24_MASK, uint32_t(r >> 24) & WORD24_MASK);
  put2(w, CS_ALU_R_EXT, uint32_t(r >> 48), uint32_t(p >> 24) & WORD24_MASK);
  put2(w, CS_ALU_A_LOW, uint32_t(p) & WORD24_MASK, uint32_t(p >> 48));
  w[CS_ALU_SR] = m.sr;
}

// The work words of a one-step multiply that the lean loop owes (its
// operands and the accumulator and sr it found): in a REP's passes before
// its last, each of which the next pass writes all over again, they are
// written only when the loop pays what it owes (pay null: nothing owed).
// With late flags (mul_pay_flags), sr's Z, N, U and E of the result are
// owed too: sr holds them clear until the payment sets them under m_sr (the
// mask of sr's marks). Only a multiply of this kind runs before the payment,
// and it writes all four over again and reads none of them.
struct mul_owed {
  void (*pay)(uint32_t* w, const mul_owed& o) = nullptr;
  const uint32_t* desc;
  uint32_t sr, s1, s2, lo, mid, ext;
  uint32_t m_sr;
};
template <bool accumulate, bool rounding>
void mul_pay(uint32_t* w, const mul_owed& o) {
  mul_words(w, o.desc, o.sr, o.s1, o.s2, o.lo, o.mid);
  mul_result_words<accumulate>(w, o.lo, o.mid, o.ext,
                               mul_compute<accumulate, rounding>(o.desc, o.sr, o.s1, o.s2, o.lo, o.mid, o.ext));
}
template <bool accumulate, bool rounding>
void mul_pay_flags(uint32_t* w, const mul_owed& o) {
  const mul_result m = mul_compute<accumulate, rounding>(o.desc, o.sr, o.s1, o.s2, o.lo, o.mid, o.ext);
  mul_words(w, o.desc, o.sr, o.s1, o.s2, o.lo, o.mid);
  mul_result_words<accumulate>(w, o.lo, o.mid, o.ext, m);
  constexpr uint32_t znue = SR_Z | SR_N | SR_U | SR_E;
  w[CS_SR] = (w[CS_SR] & ~znue) | (m.sr & znue & o.m_sr);
}

// mk (not null): the marks' masks of the accumulator's parts and of sr
// applied to what it writes there, as a caller gathering the marks would
// apply them after it. owed (not null): where the lean loop keeps what it
// owes; with owe, the work words are owed there (but in double precision,
// which works on them), else they are written over what was owed. LATE
// (with mk): where they are owed, sr's Z, N, U and E are owed with them
// (mul_pay_flags), for a lean loop whose boundaries look at none of sr.
// w: c's words, where the caller holds them already.
template <bool accumulate, bool rounding, int base, bool LATE = false>
[[gnu::always_inline]] inline void mul_one_step_in(core_ctx& c, uint32_t* w, const uint32_t* desc,
                                                   const core_mark_row* mk = nullptr, mul_owed* owed = nullptr,
                                                   bool owe = false) {
  const uint32_t sr = w[CS_SR];
  const uint32_t lo = w[base] & WORD24_MASK, mid = w[base + 1] & WORD24_MASK, ext = w[base + 2] & 0xFF;
  const uint32_t s1 = w[desc[D_SRC1]] & WORD24_MASK, s2 = w[desc[D_SRC2]] & WORD24_MASK;
  const bool dp = !c.v1 && (sr & SR_DP);
  // (double precision works on the words: what an earlier one owes is
  // written first)
  if (dp && owed && owed->pay) [[unlikely]] {
    owed->pay(w, *owed);
    owed->pay = nullptr;
  }
  owe = owe && owed && !dp;
  if (LATE && owe) {
    *owed = {mul_pay_flags<accumulate, rounding>, desc, sr, s1, s2, lo, mid, ext, mk[CS_SR].mask};
    const mul_sum_result m = mul_sum<accumulate, rounding>(int64_t(desc[D_PSIGN]) - 1, s1, s2,
                                                           accumulate ? uint64_t(ext) << 48 | uint64_t(mid) << 24 | lo : 0,
                                                           u_at(sr));
    w[CS_SR] = ((sr & ~FLAGS_VZNUE) | m.v * (SR_V | SR_L)) & mk[CS_SR].mask;
    w[base] = uint32_t(m.r) & WORD24_MASK & mk[base].mask;
    w[base + 1] = uint32_t(m.r >> 24) & WORD24_MASK & mk[base + 1].mask;
    w[base + 2] = uint32_t(m.r >> 48) & mk[base + 2].mask;
    return;
  }
  if (owe) {
    *owed = {mul_pay<accumulate, rounding>, desc, sr, s1, s2, lo, mid, ext, 0};
  } else {
    if (owed) owed->pay = nullptr;
    mul_words(w, desc, sr, s1, s2, lo, mid);
  }
  if (dp) [[unlikely]] {
    sim_alu_mul_dp<accumulate, rounding>(c, ext);
    if (mk) {
      w[base] &= mk[base].mask;
      w[base + 1] &= mk[base + 1].mask;
      w[base + 2] &= mk[base + 2].mask;
      w[CS_SR] &= mk[CS_SR].mask;
    }
    return;
  }
  const mul_result m = mul_compute<accumulate, rounding>(desc, sr, s1, s2, lo, mid, ext);
  if (!owe) mul_result_words<accumulate>(w, lo, mid, ext, m);
  const uint32_t out = m.sr;
  const uint32_t rlo = uint32_t(m.r) & WORD24_MASK, rmid = uint32_t(m.r >> 24) & WORD24_MASK,
                 rext = uint32_t(m.r >> 48);
  if (mk) {
    const uint32_t m_sr = mk[CS_SR].mask, m0 = mk[base].mask, m1 = mk[base + 1].mask, m2 = mk[base + 2].mask;
    w[CS_SR] = out & m_sr;
    w[base] = rlo & m0;
    w[base + 1] = rmid & m1;
    w[base + 2] = rext & m2;
    return;
  }
  w[CS_SR] = out;
  w[base] = rlo;
  w[base + 1] = rmid;
  w[base + 2] = rext;
}
template <bool accumulate, bool rounding, int base, bool LATE = false>
[[gnu::always_inline]] inline void mul_one_step(core_ctx& c, const uint32_t* desc,
                                                const core_mark_row* mk = nullptr, mul_owed* owed = nullptr,
                                                bool owe = false) {
  mul_one_step_in<accumulate, rounding, base, LATE>(c, c.w, desc, mk, owed, owe);
}


}  // namespace alu_arith
}  // namespace DSP_NS
