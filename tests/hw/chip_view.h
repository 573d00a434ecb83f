// What a test reads and writes of a chip of the emulated board behind the
// debugger's back: through the chip interface (zelt/chip.h), past the debug
// port, so that reading ssh does not pop and writing it does not push.
#pragma once
#include <cstdint>
#include <vector>

#include "zelt/emu_chip.h"

namespace board_test {

inline uint32_t chip_reg(zelt::emu_chip* c, int index) { return c->impl->reg_read(index); }
inline void set_chip_reg(zelt::emu_chip* c, int index, uint32_t v) { c->impl->reg_write(index, v); }

// The high (ssh) and low (ssl) half of stack entry level; sp is kept.
inline uint32_t chip_stack(zelt::emu_chip* c, int level, int index) {
  uint32_t sp = chip_reg(c, zelt::EMU_REG_SP);
  set_chip_reg(c, zelt::EMU_REG_SP, uint32_t(level));
  uint32_t v = chip_reg(c, index);
  set_chip_reg(c, zelt::EMU_REG_SP, sp);
  return v;
}
inline uint32_t chip_ssh(zelt::emu_chip* c, int level) { return chip_stack(c, level, zelt::EMU_REG_SSH); }
inline uint32_t chip_ssl(zelt::emu_chip* c, int level) { return chip_stack(c, level, zelt::EMU_REG_SSL); }
inline void set_chip_ssh(zelt::emu_chip* c, int level, uint32_t v) {
  uint32_t sp = chip_reg(c, zelt::EMU_REG_SP);
  set_chip_reg(c, zelt::EMU_REG_SP, uint32_t(level));
  set_chip_reg(c, zelt::EMU_REG_SSH, v);
  set_chip_reg(c, zelt::EMU_REG_SP, sp);
}

// Every word of a space as the chip answers the debug path.
inline std::vector<uint32_t> chip_words(zelt::emu_chip* c, int space) {
  std::vector<uint32_t> w(zelt::EMU_MEM_WORDS);
  for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a++) w[a] = zelt::emu_chip_mem_read(c, space, a);
  return w;
}

}  // namespace board_test
