// Stand-in until the data-file streams are built: no stream is ever
// attached, so no request is served.
#include <cstdlib>

#include "core/io_file.h"

namespace DSP_NS {

int iof_service_input(int, int* serviced) { *serviced = 0; return 0; }
int iof_service_output(int, int* serviced) { *serviced = 0; return 0; }
void iof_remove(io_file*, const char*, int) {}
void iof_free_lists(dbg_state*) {}
void iof_register_written(int, int) {}

}  // namespace DSP_NS
