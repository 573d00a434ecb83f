// The emulated board on a virtual clock, with the engine's chips behind its
// converters as in debugger-console, and an 81022 as device 0 on it, for the
// hardware-configuration benchmarks.
#pragma once
#include <cstdlib>

#include "base/session.h"
#include "platform/clock.h"
#include "sim/chip/sim_chip.h"
#include "zelt/emu_board.h"
#include "zelt/port.h"
#include "link/board.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace bench {

inline plat::clock_source clock_source{0};

inline void board_up() {
  plat::clock_inject(&clock_source);
  zelt::port_install_emulated();
  sim::sim_chip_install();
  zelt::port_set_path(plat::PORT_PATH_DIRECT);
  zelt::emu_board_power_on();
  hw::hib_nt = 0;
  hw::hib_base = zelt::EMU_BOARD_BASE;
  if (hw::hib_init_converter(0) < 0 || hw::hib_set_family(0, 1) < 0) abort();
}

inline void device_up() {
  board_up();
  hw::dev_init_types();
  if (!hw::ses_shared_ring) hw::ses_shared_ring = hw::ses_ring_create();
  if (hw::dev_define(0, "81022") != 1) abort();
  hw::dev_select(0);
}

}  // namespace bench
