// STAND-IN for the source and assembly views: no view is drawn, so the
// session stays the only view. The views replace this file.
#include "cdb/cdb.h"

namespace DSP_NS {

void src_refresh_view(int) {}

}  // namespace DSP_NS
