// Loading shared libraries that ship beside the program. Only the program's
// own directory is searched (never the current directory or the loader's
// path), so a library planted in a working directory is never run.
#pragma once
#include <string>

namespace plat {

// Directory of the running executable (from /proc/self/exe), without the
// trailing '/'; false when it cannot be read.
bool dl_exe_dir(std::string* dir);

// Loads dir/file; null on failure.
void* dl_open_in(const char* dir, const char* file);
// Loads the named library from the executable's directory; null on failure.
void* dl_open_beside_exe(const char* file);
// Address of an export, null when the library has none of that name.
void* dl_symbol(void* lib, const char* name);
// Unloads; 0 on success, 1 when the loader refused.
int dl_close(void* lib);

}  // namespace plat
