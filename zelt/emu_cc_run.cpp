#include "zelt/emu_cc_face.h"
#include "zelt/debug_port.h"

namespace zelt {

void emu_cc_chip_go(emu_chip* chip, uint32_t opilr, uint32_t opdbr) {
  // A resumed chip has nothing left to ask for.
  chip->service_request = 0;
  chip->tesk[EMU_TESK_OSCR] &= ~EMU_OSCR_STOP_BITS;
  emu_chip_go(chip, opilr, opdbr);
  emu_exec_start(chip);
  // A trace finishes at once in host time; a free run goes on at each poll.
  if (chip->tesk[EMU_TESK_OSCR] & EMU_TRACE_BIT) emu_exec_run(chip, EMU_EXEC_TRACE_AT_ONCE);
}

void emu_cc_chip_step(emu_chip* chip, uint32_t count) {
  chip->tesk[EMU_TESK_OSCR] |= EMU_TRACE_BIT;
  chip->tesk[EMU_TESK_OTC] = count ? count - 1 : 0;
  emu_cc_chip_go(chip, chip->tesk[EMU_TESK_OPILR], chip->tesk[EMU_TESK_OPDBR]);
}

void emu_cc_chip_stop(emu_chip* chip) {
  if (!chip->debug_mode) emu_exec_halt(chip);
  emu_chip_raise_service(chip);
}

}  // namespace zelt
