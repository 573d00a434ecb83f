// Build configuration of the shared core. The same sources are compiled once
// per configuration; each compilation puts its code in its own namespace.
#pragma once

#if defined(DSP_CFG_SIM)
#define DSP_NS sim
#define DSP_SIM 1
#elif defined(DSP_CFG_HW)
#define DSP_NS hw
#define DSP_SIM 0
#else
#error "build the core with DSP_CFG_HW or DSP_CFG_SIM"
#endif

namespace DSP_NS {
// Number of device slots: dv0..dv7 on the hardware, dv0..dv31 in the simulator.
constexpr int DEV_LIMIT = DSP_SIM ? 32 : 8;
// Text buffers of the design: command lines and paths are 256 characters.
constexpr int LINE_MAX_CHARS = 256;
}  // namespace DSP_NS
