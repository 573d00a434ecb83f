/*
 * Runs the monitor's item lists against a chip's debug registers. Each pass fetches the item at
 * YPTR, acts on it and moves YPTR past it, while latch items also consume two data words at XPTR.
 * Both pointers live in converter X memory, so a later call resumes where this one stopped.
 */
#include "zelt/emu_cc_seq.h"

namespace zelt {

namespace {

uint32_t& word(uint32_t* m, uint32_t size, uint32_t a) { return m[a % size]; }

int tesk_index(uint32_t item) {
  int r = int((item >> 8) & 0xff);
  return r < EMU_TESK_REGS ? r : -1;
}

}  // namespace

int emu_cc_run_sequence(emu_cc_mem mem, emu_chip* chip, int max_items) {
  uint32_t& yptr = word(mem.x, mem.size, EMU_CC_YPTR);
  uint32_t& xptr = word(mem.x, mem.size, EMU_CC_XPTR);
  int done = 0;
  // The item count bounds a sequence that never reaches an end item.
  for (; done < max_items; done++) {
    uint32_t y = yptr & 0xffff;
    uint32_t item = word(mem.y, mem.size, y);
    int r = tesk_index(item);
    switch (item & 0xff) {
      case EMU_SEQ_LATCH:
        chip->tesk[EMU_TESK_OPILR] = word(mem.x, mem.size, xptr) & 0xffffff;
        chip->tesk[EMU_TESK_OPDBR] = word(mem.x, mem.size, xptr + 1) & 0xffffff;
        xptr = (xptr + 2) & 0xffff;
        yptr = (y + 1) & 0xffff;
        break;
      case EMU_SEQ_WRITE: {
        // Returning before YPTR moves leaves it on the item with the bad register, which is not
        // counted as done.
        if (r < 0) return done;
        uint32_t value = word(mem.y, mem.size, y + 1);
        uint32_t mask = word(mem.y, mem.size, y + 2);
        uint32_t old = emu_chip_tesk_read(chip, r);
        // Only bits set in the mask change: old 0x12, value 0x05 and mask 0x0F give 0x15.
        emu_chip_tesk_write(chip, r, (old & ~mask) | (value & mask));
        yptr = (y + 3) & 0xffff;
        break;
      }
      case EMU_SEQ_STATUS:
        if (r < 0) return done;
        word(mem.x, mem.size, EMU_CC_FLAG) = emu_chip_tesk_read(chip, r) & 0xffffff;
        yptr = (y + 1) & 0xffff;
        break;
      default:  // an end item, or one the monitor does not know: stop on it
        return done;
    }
  }
  return done;
}

}  // namespace zelt
