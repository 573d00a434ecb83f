// The sixteen conditions of the instruction set, tested on the condition
// bits of sr: the core's conditional transfers, jumps and debug stops, and the
// analysis descriptor's taken flag all ask here.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Condition 0-15 (the CCCC field: cc ge ne pl nn ec lc gt cs lt eq mi nr es
// ls le) against sr: 1 holds, 0 not.
int core_test_cc(uint32_t cond, uint32_t sr);

}  // namespace DSP_NS
