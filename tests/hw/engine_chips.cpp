// The emulated converters' chips in these tests are the simulator engine's,
// as in debugger-console: the maker is installed before any test reaches the
// board.
#include "sim/chip/sim_chip.h"

namespace {

[[maybe_unused]] const bool installed = (sim::sim_chip_install(), true);

}  // namespace
