// STAND-IN for the target C library service: no entries are looked up and
// no stop is a C library stop. The C library service replaces this file.
#include "cdb/cdb.h"

namespace DSP_NS {

void cio_find_entries() {}
int cio_service() { return 0; }
void cio_buffer_free(uint32_t*) {}

}  // namespace DSP_NS
