// The emulated hardware in these tests is debugger-console's: the link's
// ports reach the emulated board, and its converters' chips are the
// simulator engine's. Both are installed before any test reaches the board.
#include "sim/chip/sim_chip.h"
#include "zelt/port.h"

namespace {

[[maybe_unused]] const bool installed = (zelt::port_install_emulated(), sim::sim_chip_install(), true);

}  // namespace
