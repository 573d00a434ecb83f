// Address generation of the simulated core: effective addresses of memory
// moves and the updates of r0-r7 with n0-n7 and m0-m7 (linear, modulo,
// multiple wrap, reverse carry). Two identical halves: r0-r3 and r4-r7.
//
// The disassembler predicts addresses with rules of its own (dis.h); this is
// the core model's arithmetic, which differs for modifiers $8000-$FFFE.
#pragma once
#include <cstdint>

#include "sim/core/core_state.h"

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

// The arithmetic: r updated by the mode's offset (n, 1 or 0) under the
// modifier m. All values 16 bits. v1: the 81000/81011 core (no multiple wrap).
uint32_t core_agu_calc(uint32_t r, uint32_t n, uint32_t m, uint32_t mode, bool v1);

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
