/*
 * Updates the address registers in two stages. core_agu_update copies r, m and n of one register
 * into its half's work words, and core_agu_modify leaves the new address in that half's latch;
 * core_agu_operand later moves the latch into Rn. Another update in the same half before the
 * write-back replaces the latch.
 */
#include "sim/core/agu.h"

#include <array>
#include <cstddef>

namespace DSP_NS {

namespace {

constexpr std::array<uint8_t, 256> rev8_table = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int x = 0;
    for (int i = 0; i < 8; ++i) x |= ((v >> i) & 1) << (7 - i);
    t[std::size_t(v)] = uint8_t(x);
  }
  return t;
}();

inline uint32_t rev16(uint32_t v) {
  return uint32_t(rev8_table[v & 0xFF]) << 8 | rev8_table[(v >> 8) & 0xFF];
}

constexpr bool is_ext_field(uint32_t field) { return field == 0x30 || field == 0x34; }

}  // namespace

uint32_t core_agu_reverse(uint32_t r, uint32_t o, uint32_t c) {
  // Mirroring the operands makes a carry towards the low bits an ordinary one: r and o both $8000
  // become 1 + 1 = 2, which mirrors back to $4000.
  return rev16((rev16(r) + rev16(o) + c) & 0xFFFF);
}

void core_agu_modify(core_ctx& c, uint32_t mode, uint32_t reg) {
  uint32_t* half = c.w + core_agu_word(reg, 0);
  half[CS_AGU_LATCH] = core_agu_calc(half[CS_AGU_R], half[CS_AGU_N], half[CS_AGU_M], mode, c.v1);
}

void core_agu_update(core_ctx& c, uint32_t field, bool load) {
  field &= 0x3F;
  if (is_ext_field(field)) return;
  uint32_t reg = field & 7;
  if (load) {
    // The three plain rows without an input stream: their read marks at once.
    if (!core_mark_agu_read(c, reg, false)) {
      core_note_read(c, CS_R0 + int(reg));
      core_note_read(c, CS_M0 + int(reg));
      core_note_read(c, CS_N0 + int(reg));
    }
  }
  uint32_t* half = c.w + core_agu_word(reg, 0);
  half[CS_AGU_R] = c.w[CS_R0 + reg];
  half[CS_AGU_M] = c.w[CS_M0 + reg];
  half[CS_AGU_N] = c.w[CS_N0 + reg];
  core_agu_modify(c, field >> 3, reg);
}

void core_agu_operand(core_ctx& c, uint32_t field, bool write_back) {
  field &= 0x3F;
  if (!write_back || is_ext_field(field)) return;
  uint32_t mode = field >> 3;
  // These modes leave Rn as it is, so no change may be noted for it.
  if (mode == AGU_NO_UPDATE || mode == AGU_INDEXED || mode == AGU_ABSOLUTE) return;
  uint32_t reg = field & 7;
  uint32_t row = CS_R0 + reg;
  c.w[row] = c.w[core_agu_word(reg, CS_AGU_LATCH)];
  // A plain r without an output stream: its change marks at once.
  if (c.agu_plain &&
      !(c.lazy ? ((uint64_t(1) << row) & c.lazy_out) != 0 : (c.attr[row] & ATTR_OUT) != 0)) {
    core_mark_agu_changed(c, reg);
    return;
  }
  core_note_changed(c, int(row));
}

}  // namespace DSP_NS
