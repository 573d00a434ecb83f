/*
 * Forwards the condition test to isa_cc_holds, keeping no state of its own.
 */
#include "sim/core/cond.h"

#include "isa/isa_cond.h"

namespace DSP_NS {

int core_test_cc(uint32_t cond, uint32_t sr) { return isa_cc_holds(cond, sr); }

}  // namespace DSP_NS
