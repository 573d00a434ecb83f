// Stand-in until the state file is built: nothing is written or read.
#include "core/state_file.h"

namespace DSP_NS {

int state_save(const char*) { return 1; }
int state_write(const char*, int, int) { return 1; }
int state_read(const char*) { return 1; }

}  // namespace DSP_NS
