/*
 * Finds the running executable's folder and loads libraries from it by absolute path; a handle
 * from either opener serves dl_symbol until dl_close.
 */
#include "platform/dl.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace plat {

bool dl_exe_dir(std::string* dir) {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // readlink cuts a long path without an error, so a result filling all 4095 bytes offered counts
  // as a failure.
  if (n <= 0 || size_t(n) >= buf.size() - 1) return false;
  std::string path(buf.data(), size_t(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  *dir = path.substr(0, slash);
  // For "/tool" the slash is at 0 and the cut leaves nothing, so the root is put back.
  if (dir->empty()) *dir = "/";
  return true;
}

void* dl_open_in(const char* dir, const char* file) {
  if (!dir || !file || !*file) return nullptr;
  // An absolute path keeps dlopen from searching anywhere else.
  std::string path(dir);
  if (path.empty() || path[0] != '/') return nullptr;
  if (path.back() != '/') path += '/';
  path += file;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* dl_open_beside_exe(const char* file) {
  std::string dir;
  if (!dl_exe_dir(&dir)) return nullptr;
  return dl_open_in(dir.c_str(), file);
}

void* dl_symbol(void* lib, const char* name) {
  if (!lib || !name) return nullptr;
  return dlsym(lib, name);
}

int dl_close(void* lib) {
  if (!lib) return 0;
  return dlclose(lib) == 0 ? 0 : 1;
}

}  // namespace plat
