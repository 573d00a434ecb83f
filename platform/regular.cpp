/*
 * Opens a path for reading only if it is a regular file both before and after the open.
 */
#include "platform/regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

static bool refused(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return false;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return true;
}

int open_regular(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0 || refused(st)) return -1;
  // O_NONBLOCK keeps open from waiting if a pipe took the name since the stat.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || refused(st)) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

}  // namespace plat
