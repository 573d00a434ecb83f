#include "platform/rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace plat {

int rewrite_open(rewrite* w, const char* target) {
  w->file = nullptr;
  w->target = target;
  // A symbolic link stays a link: its target file is the one rewritten.
  struct stat ls;
  if (lstat(target, &ls) == 0 && S_ISLNK(ls.st_mode)) {
    if (char* real = realpath(target, nullptr)) {
      w->target = real;
      free(real);
    }
  }
  w->temp = w->target + ".XXXXXX";
  int fd = mkstemp(w->temp.data());
  if (fd < 0) {
    w->temp.clear();
    return 0;
  }
  struct stat st;
  mode_t mode;
  if (stat(w->target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  (void)fchmod(fd, mode);
  w->file = fdopen(fd, "w+b");
  if (!w->file) {
    close(fd);
    unlink(w->temp.c_str());
    w->temp.clear();
    return 0;
  }
  return 1;
}

int rewrite_commit(rewrite* w) {
  if (!w->file) return 0;
  bool ok = fflush(w->file) == 0 && !ferror(w->file);
  ok = fclose(w->file) == 0 && ok;
  w->file = nullptr;
  if (ok && rename(w->temp.c_str(), w->target.c_str()) == 0) {
    w->temp.clear();
    return 1;
  }
  unlink(w->temp.c_str());
  w->temp.clear();
  return 0;
}

void rewrite_abandon(rewrite* w) {
  if (w->file) fclose(w->file);
  w->file = nullptr;
  if (!w->temp.empty()) unlink(w->temp.c_str());
  w->temp.clear();
}

}  // namespace plat
