// The simulator engine as the chip behind the emulated hardware: each chip
// is one simulated device of the simulator configuration, of the model the
// link names when it connects the device. This is the only code through
// which the debugger's process reaches the simulator configuration, so its
// header names the configuration's namespace itself: a program of the
// hardware configuration includes it.
#pragma once

#include "zelt/chip.h"

namespace sim {

// A chip whose behaviour is the engine's; null when every simulated device
// slot is taken.
zelt::chip* sim_chip_create();
// The emulated converters' chips become simulated ones (call before the
// emulated board first powers on).
void sim_chip_install();
// The simulated device behind a chip made here; -1 for another chip or while
// the chip has not been used since its power-on (tests).
int sim_chip_device(zelt::chip* chip);

}  // namespace sim
