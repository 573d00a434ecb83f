#include "sim/core/cond.h"

#include <array>

#include "sim/core/core_state.h"

namespace DSP_NS {

namespace {

// For each combination of C V Z N U E L (sr bits 0-6), the conditions that
// hold, one bit per condition.
constexpr std::array<uint16_t, 128> cc_holds = [] {
  std::array<uint16_t, 128> t{};
  for (uint32_t f = 0; f < 128; ++f) {
    bool c = f & SR_C, v = f & SR_V, z = f & SR_Z, n = f & SR_N, u = f & SR_U, e = f & SR_E,
         l = f & SR_L;
    const bool holds[16] = {
        !c,                  // cc (hs)
        n == v,              // ge
        !z,                  // ne
        !n,                  // pl
        !z && (u || e),      // nn
        !e,                  // ec
        !l,                  // lc
        !z && n == v,        // gt
        c,                   // cs (lo)
        n != v,              // lt
        z,                   // eq
        n,                   // mi
        z || (!u && !e),     // nr
        e,                   // es
        l,                   // ls
        z || n != v,         // le
    };
    uint16_t bits = 0;
    for (int k = 0; k < 16; ++k)
      if (holds[k]) bits = uint16_t(bits | (1u << k));
    t[f] = bits;
  }
  return t;
}();

}  // namespace

int core_test_cc(uint32_t cond, uint32_t sr) { return (cc_holds[sr & 0x7F] >> (cond & 15)) & 1; }

}  // namespace DSP_NS
