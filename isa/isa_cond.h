// The sixteen conditions of the instruction set (CCCC, in isa_cc_name
// order: cc ge ne pl nn ec lc gt cs lt eq mi nr es ls le) tested on the
// condition bits of sr: the core's conditional instructions and debug
// stops, and the debugger's test of a software breakpoint's condition at
// its stop, ask here.
#pragma once
#include <array>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// For each combination of C V Z N U E L (sr bits 0-6), the conditions that
// hold, one bit per condition.
inline constexpr std::array<uint16_t, 128> isa_cc_table = [] {
  std::array<uint16_t, 128> t{};
  for (uint32_t f = 0; f < 128; ++f) {
    bool c = f & 0x01, v = f & 0x02, z = f & 0x04, n = f & 0x08, u = f & 0x10, e = f & 0x20,
         l = f & 0x40;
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

// Condition 0-15 against sr: 1 holds, 0 not.
inline int isa_cc_holds(uint32_t cond, uint32_t sr) {
  return (isa_cc_table[sr & 0x7F] >> (cond & 15)) & 1;
}

}  // namespace DSP_NS
