// The hardware configuration has no profiler and no simulator front end:
// its hook record is empty.
#include "core/prof_hooks.h"

namespace DSP_NS {

const prof_hook_record prof_hooks = {};

}  // namespace DSP_NS
