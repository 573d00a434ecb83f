#include "platform/emu_cc_face.h"

namespace plat {

// Status bits of oscr: stopped on a debug instruction, hardware breakpoint,
// counted trace or step finished.
constexpr uint32_t EMU_OSCR_STOP_BITS = 0x700;
constexpr uint32_t EMU_OSCR_TRACE_DONE = 0x400;

void emu_cc_chip_go(emu_chip* chip, uint32_t opilr, uint32_t opdbr) {
  chip->tesk[EMU_TESK_OSCR] &= ~EMU_OSCR_STOP_BITS;
  emu_chip_go(chip, opilr, opdbr);
  if (chip->tesk[EMU_TESK_OSCR] & EMU_TRACE_BIT) {
    // The trace counter keeps the count it was loaded with.
    chip->tesk[EMU_TESK_OSCR] |= EMU_OSCR_TRACE_DONE;
    emu_chip_raise_service(chip);
  }
}

void emu_cc_chip_step(emu_chip* chip, uint32_t count) {
  chip->tesk[EMU_TESK_OSCR] |= EMU_TRACE_BIT;
  chip->tesk[EMU_TESK_OTC] = count ? count - 1 : 0;
  emu_cc_chip_go(chip, chip->tesk[EMU_TESK_OPILR], chip->tesk[EMU_TESK_OPDBR]);
}

void emu_cc_chip_stop(emu_chip* chip) { emu_chip_raise_service(chip); }

}  // namespace plat
