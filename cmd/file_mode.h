// What a command does with an output file that exists already.
#pragma once
#include "base/config.h"

namespace DSP_NS {

// 0 ask, 1 append, 2 cancel, 3 overwrite -> 1 append, 0 overwrite, -1 cancel;
// asking goes to the front end (fe_ask_overwrite).
int cmd_ask_file_mode(const char* path, int mode);

}  // namespace DSP_NS
