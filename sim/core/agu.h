// Address generation of the simulated core: effective addresses of memory
// moves and the updates of r0-r7 with n0-n7 and m0-m7 (linear, modulo,
// multiple wrap, reverse carry). Two identical halves: r0-r3 and r4-r7.
//
// The disassembler predicts addresses with rules of its own (dis.h); this is
// the core model's arithmetic, which differs for modifiers $8000-$FFFE.
#pragma once
#include <bit>
#include <cstdint>

#include "sim/device/core_state.h"

namespace DSP_NS {

// Modes of the six-bit effective-address field (bits 3-5).
enum : uint32_t {
  AGU_POST_DEC_N = 0,  // (Rn)-Nn
  AGU_POST_INC_N = 1,  // (Rn)+Nn
  AGU_POST_DEC = 2,    // (Rn)-
  AGU_POST_INC = 3,    // (Rn)+
  AGU_NO_UPDATE = 4,   // (Rn)
  AGU_INDEXED = 5,     // (Rn+Nn)
  AGU_ABSOLUTE = 6,    // absolute address or immediate ($30, $34)
  AGU_PRE_DEC = 7,     // -(Rn)
};

// Offset and direction by mode: the offset register, the constant 1 or
// nothing; subtraction complements the offset and carries in 1.
enum : uint8_t { AGU_OFF_N, AGU_OFF_ONE, AGU_OFF_ZERO };
constexpr uint8_t agu_mode_offset[8] = {AGU_OFF_N,    AGU_OFF_N, AGU_OFF_ONE,  AGU_OFF_ONE,
                                        AGU_OFF_ZERO, AGU_OFF_N, AGU_OFF_ZERO, AGU_OFF_ONE};
constexpr bool agu_mode_subtracts[8] = {true, false, true, false, false, false, false, true};

// Reverse carry (modifier 0): r plus the offset o and carry c with the
// carry running from the high bit down.
uint32_t core_agu_reverse(uint32_t r, uint32_t o, uint32_t c);

// The arithmetic of an update under one offset register, modifier and
// mode, worked out once for any number of updates of r under them
// (core_agu_step); kind: what the modifier makes of the sum.
enum : uint8_t { AGU_REVERSE, AGU_WRAP, AGU_MODULO };
struct agu_plan {
  uint32_t o, c;    // the offset, complemented where the mode subtracts, and the carry in
  uint32_t m, h;    // the modifier and its block's mask (multiple wrap: the low bits' mask)
  uint32_t len;     // modulo m+1
  uint8_t kind;
};
// v1: the 81000/81011 core (no multiple wrap).
[[gnu::always_inline]] inline agu_plan core_agu_plan(uint32_t n, uint32_t m, uint32_t mode, bool v1) {
  m &= 0xFFFF;
  mode &= 7;
  uint32_t off = agu_mode_offset[mode] == AGU_OFF_N     ? (n & 0xFFFF)
                 : agu_mode_offset[mode] == AGU_OFF_ONE ? 1u
                                                        : 0u;
  uint32_t c = agu_mode_subtracts[mode] ? 1u : 0u;
  uint32_t o = c ? off ^ 0xFFFF : off;
  if (m == 0) return {o, c, m, 0, 0, AGU_REVERSE};
  // Multiple wrap: the low bits wrap inside their block, the high bits of r stay.
  if (!v1 && (m & 0xC000) == 0x8000) return {o, c, m, m & 0x7FFF, 0, AGU_WRAP};
  // Modulo m+1 inside the smallest power-of-two block that covers m; $FFFF
  // makes the block the whole space, which is plain 16-bit wrap-around.
  return {o, c, m, (1u << std::bit_width(m)) - 1, m + 1, AGU_MODULO};
}

[[gnu::always_inline]] inline uint32_t core_agu_step(const agu_plan& p, uint32_t r) {
  r &= 0xFFFF;
  const uint32_t o = p.o, c = p.c, h = p.h;
  if (p.kind == AGU_REVERSE) return core_agu_reverse(r, o, c);
  uint32_t e = (r + o + c) & 0xFFFF;
  if (p.kind == AGU_WRAP) return (e & h) | (r & ~h & 0xFFFF);
  bool carry = (r & h) + (o & h) + c > h;
  if (o & 0x8000) return carry ? e : (e + p.len) & 0xFFFF;
  return (carry || (e & h) > (p.m & h)) ? (e - p.len) & 0xFFFF : e;
}

// The arithmetic: r updated by the mode's offset (n, 1 or 0) under the
// modifier m. All values 16 bits.
// Inline: every memory operand of the core runs it.
[[gnu::always_inline]] inline uint32_t core_agu_calc(uint32_t r, uint32_t n, uint32_t m, uint32_t mode,
                                                   bool v1) {
  return core_agu_step(core_agu_plan(n, m, mode, v1), r);
}

// The same for a mode known where it is called. (Rn)+ and (Rn)- under a
// linear or modulo modifier, the usual updates of a filter's pointers, fold
// to one comparison: with lo the bits of r inside the modifier's block, +1
// steps back by m from lo >= m (the buffer's last word, or beyond it) and
// -1 steps forward by m at lo 0; linear addressing is modulo $10000.
// (Rn) under them folds the same way.
template <uint32_t MODE>
[[gnu::always_inline]] inline uint32_t core_agu_calc_mode(uint32_t r, uint32_t n, uint32_t m, bool v1) {
  if constexpr (MODE == AGU_POST_INC || MODE == AGU_POST_DEC) {
    // (modifiers $8000-$BFFF, multiple wrap on one core and modulo on the
    // other, and reverse carry go the general way)
    const uint32_t mm = m & 0xFFFF;
    if (__builtin_expect(mm - 1 < 0x7FFF || mm >= 0xC000, 1)) {
      const uint32_t lo = r & ((2u << (std::bit_width(mm) - 1)) - 1);
      if constexpr (MODE == AGU_POST_INC) return (lo >= mm ? r - mm : r + 1) & 0xFFFF;
      else return (lo != 0 ? r - 1 : r + mm) & 0xFFFF;
    }
  }
  if constexpr (MODE == AGU_NO_UPDATE) {
    // (Rn) leaves r as it is under those modifiers, but where lo lies past
    // the buffer's last word: one length lower then. Reverse carry and
    // multiple wrap leave it as it is.
    const uint32_t mm = m & 0xFFFF;
    if (__builtin_expect(mm - 1 < 0x7FFF || mm >= 0xC000, 1)) {
      const uint32_t lo = r & ((2u << (std::bit_width(mm) - 1)) - 1);
      return (lo > mm ? r - mm - 1 : r) & 0xFFFF;
    }
  }
  return core_agu_calc(r, n, m, MODE, v1);
}

// Word numbers of a half's work words and latch.
constexpr int core_agu_word(uint32_t reg, int which) {
  return CS_AGU_BASE + CS_AGU_STRIDE * int((reg >> 2) & 1) + which;
}

// Loads r, m and n of the field's register into its half's work words
// (through the read bookkeeping when load is set) and runs core_agu_modify.
// Fields $30 and $34 (absolute, immediate) do nothing.
void core_agu_update(core_ctx& c, uint32_t field, bool load);
// Computes the updated address from the half's work words into its latch.
void core_agu_modify(core_ctx& c, uint32_t mode, uint32_t reg);
// Write-back: for modes 0-3 and 7, with write_back set, the half's latch
// becomes Rn and the change is noted.
void core_agu_operand(core_ctx& c, uint32_t field, bool write_back);

}  // namespace DSP_NS
