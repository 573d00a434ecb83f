// Until run control exists nothing is ever started, so a running device can
// only be one that was found running at start-up; it is left alone.
#include "core/run.h"

namespace DSP_NS {
int run_service_device(int) { return 0; }
}  // namespace DSP_NS
