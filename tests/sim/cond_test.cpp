// The sixteen conditions on every combination of the condition bits.
#include <gtest/gtest.h>

#include "sim/core/cond.h"

namespace DSP_NS {
namespace {

TEST(SimCond, SixteenConditionsOnEveryFlagCombination) {
  for (uint32_t sr = 0; sr < 128; ++sr) {
    int c = sr & 1, v = (sr >> 1) & 1, z = (sr >> 2) & 1, n = (sr >> 3) & 1, u = (sr >> 4) & 1,
        e = (sr >> 5) & 1, l = (sr >> 6) & 1;
    // cc ge ne pl nn ec lc gt cs lt eq mi nr es ls le
    const int want[16] = {1 - c, (n ^ v) ^ 1, 1 - z, 1 - n, (1 - z) & (u | e), 1 - e, 1 - l,
                          (1 - z) & ((n ^ v) ^ 1), c, n ^ v, z, n, z | ((1 - u) & (1 - e)), e, l,
                          z | (n ^ v)};
    for (uint32_t cc = 0; cc < 16; ++cc) {
      // Bits above the condition bits play no part.
      EXPECT_EQ(core_test_cc(cc, sr | 0xFF80), want[cc]) << "cc " << cc << " sr " << sr;
      EXPECT_EQ(core_test_cc(cc, sr), want[cc]) << "cc " << cc << " sr " << sr;
    }
  }
}

}  // namespace
}  // namespace DSP_NS
