// Bridges to pieces that are being written alongside (paged memory image,
// reset of the link into debug mode). Weak, so the real definitions win as
// soon as they are linked in; removed once they are on the main line.
#include "target/device.h"

namespace DSP_NS {
__attribute__((weak)) int mem_image_init() { return 1; }
__attribute__((weak)) void mem_image_free(int) {}
__attribute__((weak)) int tgt_reset_debug(int n) { return dev_defined(n); }
}  // namespace DSP_NS
