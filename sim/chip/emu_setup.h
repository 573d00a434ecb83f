// The emulated Zelt hardware as a hardware debugger's process sets it up,
// with simulated chips behind its converters: one set-up for both
// debugger programs and the tests and benchmarks that run them.
#pragma once

#include <cstddef>

namespace sim {

// In order: the chips' time (full speed while the debugger waits, unless
// ZELT_CLOCK=virtual), the board link's ports and driver requests onto the
// emulated board (which registers its reset, platform/port_io.h), every
// converter's chip a simulated device (before the board first powers on),
// and the converters' TCP face when ZELT_EMU_TCP names a port. A port that
// cannot be served is said on standard output; the program goes on.
void sim_emulated_hardware_setup();

// For a GUI debugger, whose toolkit does not survive a request of its own
// refused: while a chip runs, its requests leave bytes of room under an
// address-space limit, and a refusal is said through report (a line of the
// debugger's session), the run stopped.
void sim_emulated_hardware_leave_room(size_t bytes, void (*report)(const char* text));

}  // namespace sim
