// Brings the emulated board up for tests that use devices without going
// through the start-up: every converter answers (with its monitor in ROM, so
// no download is needed), on the given virtual clock.
#pragma once
#include "core/config.h"
#include "platform/clock.h"
#include "platform/emu_board.h"
#include "platform/port.h"
#include "target/board.h"

namespace board_test {

inline void emu_ready(plat::clock_source* clk) {
  plat::clock_inject(clk);
  plat::port_set_path(plat::PORT_PATH_DIRECT);
  plat::emu_board_power_on();
  DSP_NS::hib_nt = 0;
  DSP_NS::hib_base = plat::EMU_BOARD_BASE;
  DSP_NS::hib_timeout_s = 1;
  for (int n = 0; n < plat::EMU_CONVERTERS; n++) {
    plat::emu_board_set_rom_monitor(n, 1);
    DSP_NS::hib_init_converter(n);
    DSP_NS::hib_set_family(n, 1);
  }
  plat::emu_trace_clear();
}

}  // namespace board_test
