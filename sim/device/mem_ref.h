// A data reference of an instruction as the profiler notes it: the device
// record keeps the current ones (sim_prof_refs), the instruction-set
// descriptor fills them in its analysis record.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct isa_mem_ref {
  uint32_t mem_class, region, address, value, direction;
};

}  // namespace DSP_NS
