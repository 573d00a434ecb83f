// Bridge to a piece that is being written alongside (reset of the link into
// debug mode). Weak, so the real definition wins as soon as it is linked in;
// removed once it is on the main line.
#include "target/device.h"

namespace DSP_NS {
__attribute__((weak)) int tgt_reset_debug(int n) { return dev_defined(n); }
}  // namespace DSP_NS
