// What a command does with an output file that exists already.
#pragma once
#include "base/config.h"

namespace DSP_NS {

// 0 ask, 1 append, 2 cancel, 3 overwrite -> 1 append, 0 overwrite, -1 cancel;
// asking goes to the front end (fe_ask_overwrite).
int cmd_ask_file_mode(const char* path, int mode);
// The file a save writes: name in the current device's working directory
// (with ext where it has none) into path (256 characters), shown as
// "Output file:". 0 when it cannot be written there (reported): a path too
// long is refused whole rather than cut to another file's name, and only a
// regular file is rewritten.
int cmd_output_path(const char* name, const char* ext, char* path);

}  // namespace DSP_NS
