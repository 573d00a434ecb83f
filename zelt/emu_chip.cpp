#include "zelt/emu_chip.h"

#include <cstdlib>
#include <cstring>

namespace plat {

// Widths of the core registers by board index: the chip keeps only the bits
// that exist, as the hardware does.
static uint32_t core_mask(int index) {
  switch (index) {
    case 3: case 7: return 0xff;                 // a2, b2
    case EMU_REG_OMR: return 0xff;
    case EMU_REG_SP: return 0x3f;
    default: break;
  }
  if (index >= 10 && index <= 41) return 0xffff;  // la .. ssl
  return 0xffffff;
}

static const uint8_t tesk_16bit[EMU_TESK_REGS] = {1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1};
static const uint8_t tesk_writable[EMU_TESK_REGS] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};

int emu_tesk_is_16bit(int index) {
  return index >= 0 && index < EMU_TESK_REGS && tesk_16bit[index];
}

int emu_chip_init(emu_chip* chip) {
  memset(chip, 0, sizeof *chip);
  emu_chip_reset(chip, 1);
  return 1;
}

void emu_chip_free(emu_chip* chip) {
  emu_chip_clear_memory(chip);
  for (int s = 0; s < EMU_SPACES; s++) {
    free(chip->mapped[s]);
    chip->mapped[s] = nullptr;
  }
}

void emu_chip_clear_memory(emu_chip* chip) {
  for (int s = 0; s < EMU_SPACES; s++) {
    free(chip->mem[s]);
    chip->mem[s] = nullptr;
  }
}

// Without memory for the emulated chip there is no emulated system at all.
static void* or_abort(void* p) {
  if (!p) abort();
  return p;
}

uint32_t* emu_chip_words(emu_chip* chip, int space) {
  uint32_t*& w = chip->mem[space];
  if (!w) w = static_cast<uint32_t*>(or_abort(calloc(EMU_MEM_WORDS, sizeof(uint32_t))));
  return w;
}

// 1 when the regions of the space leave no address out.
static bool covers_space(const emu_region* regions, int count, int space) {
  uint64_t next = 0;  // the first address not yet known to be covered
  for (bool grew = true; grew && next < EMU_MEM_WORDS;) {
    grew = false;
    for (int i = 0; i < count; i++) {
      const emu_region& r = regions[i];
      if (r.space == space && r.low <= next && r.high >= next) {
        next = uint64_t(r.high) + 1;
        grew = true;
      }
    }
  }
  return next >= EMU_MEM_WORDS;
}

void emu_chip_set_map(emu_chip* chip, const emu_region* regions, int count) {
  if (count < 0 || !regions) count = 0;
  for (int s = 0; s < EMU_SPACES; s++) {
    // A space mapped whole keeps no map at all.
    if (count == 0 || covers_space(regions, count, s)) {
      free(chip->mapped[s]);
      chip->mapped[s] = nullptr;
      continue;
    }
    uint8_t*& m = chip->mapped[s];
    if (!m) m = static_cast<uint8_t*>(or_abort(malloc(EMU_MEM_WORDS)));
    memset(m, 0, EMU_MEM_WORDS);
    for (int i = 0; i < count; i++) {
      const emu_region& r = regions[i];
      if (r.space != s || r.low > r.high || r.low >= EMU_MEM_WORDS) continue;
      uint32_t high = r.high < EMU_MEM_WORDS ? r.high : EMU_MEM_WORDS - 1;
      memset(m + r.low, 1, high - r.low + 1);
    }
  }
}

void emu_chip_reset(emu_chip* chip, int debug_mode) {
  memset(chip->core, 0, sizeof chip->core);
  // A reset leaves the modifier registers at $ffff (linear addressing) and
  // sr with the interrupt mask at 3, as the silicon does.
  for (int m = EMU_REG_M0; m < EMU_REG_M0 + 8; m++) chip->core[m] = 0xffff;
  chip->core[EMU_REG_SR] = 0x300;
  memset(chip->stack_hi, 0, sizeof chip->stack_hi);
  memset(chip->stack_lo, 0, sizeof chip->stack_lo);
  memset(chip->tesk, 0, sizeof chip->tesk);
  chip->debug_mode = debug_mode ? 1 : 0;
  chip->service_request = 0;
}

uint32_t emu_chip_mem_read(const emu_chip* chip, int space, uint32_t address) {
  if (space < 0 || space >= EMU_SPACES || address >= EMU_MEM_WORDS) return 0;
  const uint8_t* m = chip->mapped[space];
  const uint32_t* w = chip->mem[space];
  return w && (!m || m[address]) ? w[address] : 0;
}

void emu_chip_mem_write(emu_chip* chip, int space, uint32_t address, uint32_t word) {
  if (space < 0 || space >= EMU_SPACES || address >= EMU_MEM_WORDS) return;
  const uint8_t* m = chip->mapped[space];
  if (!m || m[address]) emu_chip_words(chip, space)[address] = word & 0xffffff;
}

// The stack pointer's low four bits index the stack; an underflow wraps the
// six-bit register like the chip's error bits do.
uint32_t emu_chip_reg_read(emu_chip* chip, int index) {
  if (index < 0 || index >= EMU_CORE_REGS) return 0;
  uint32_t sp = chip->core[EMU_REG_SP];
  switch (index) {
    case EMU_REG_SSH: {
      uint32_t v = chip->stack_hi[sp % EMU_STACK_DEPTH];
      chip->core[EMU_REG_SP] = (sp - 1) & 0x3f;
      return v;
    }
    case EMU_REG_SSL: return chip->stack_lo[sp % EMU_STACK_DEPTH];
    case EMU_REG_BCR: return emu_chip_mem_read(chip, EMU_SP_X, 0xfffe);
    case EMU_REG_IPR: return emu_chip_mem_read(chip, EMU_SP_X, 0xffff);
    default: return chip->core[index];
  }
}

void emu_chip_reg_write(emu_chip* chip, int index, uint32_t value) {
  if (index < 0 || index >= EMU_CORE_REGS) return;
  value &= core_mask(index);
  uint32_t sp = chip->core[EMU_REG_SP];
  switch (index) {
    case EMU_REG_SSH:
      sp = (sp + 1) & 0x3f;
      chip->core[EMU_REG_SP] = sp;
      chip->stack_hi[sp % EMU_STACK_DEPTH] = value;
      break;
    case EMU_REG_SSL: chip->stack_lo[sp % EMU_STACK_DEPTH] = value; break;
    case EMU_REG_BCR: emu_chip_mem_write(chip, EMU_SP_X, 0xfffe, value); break;
    case EMU_REG_IPR: emu_chip_mem_write(chip, EMU_SP_X, 0xffff, value); break;
    default: chip->core[index] = value; break;
  }
}

uint32_t emu_chip_tesk_read(const emu_chip* chip, int index) {
  if (index < 0 || index >= EMU_TESK_REGS) return 0;
  return chip->tesk[index];
}

void emu_chip_tesk_write(emu_chip* chip, int index, uint32_t value) {
  if (index < 0 || index >= EMU_TESK_REGS || !tesk_writable[index]) return;
  chip->tesk[index] = value & (tesk_16bit[index] ? 0xffff : 0xffffff);
}

void emu_chip_go(emu_chip* chip, uint32_t opilr, uint32_t opdbr) {
  chip->tesk[EMU_TESK_OPILR] = opilr & 0xffffff;
  chip->tesk[EMU_TESK_OPDBR] = opdbr & 0xffffff;
  chip->debug_mode = 0;
}

void emu_chip_stop(emu_chip* chip) { chip->debug_mode = 1; }

void emu_chip_raise_service(emu_chip* chip) {
  chip->debug_mode = 1;
  chip->service_request = 1;
}

}  // namespace plat
