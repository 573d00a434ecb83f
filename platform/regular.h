// Reading only regular files: a named pipe opened to read waits for a
// writer, and a device may never end, so neither is opened.
#pragma once

namespace plat {

// A descriptor open for reading when path names a regular file (a symbolic
// link followed), looked at before it is opened and again once open, in
// case the name changed in between; -1 otherwise (errno EISDIR for a
// folder, EINVAL for anything else that is not a regular file).
int open_regular(const char* path);

}  // namespace plat
