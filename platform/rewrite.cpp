#include "platform/rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

namespace {

// The temporary files being written, where a signal handler can read them:
// fixed slots, the name written before the slot is marked used. A name that
// does not fit, or a ninth rewrite at once, is not registered (the rewrite
// itself still works).
constexpr int PENDING_MAX = 8;
struct pending_temp {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
};
pending_temp pending[PENDING_MAX];

void pending_add(const std::string& path) {
  if (path.size() >= sizeof pending[0].path) return;
  for (pending_temp& p : pending) {
    if (p.used) continue;
    memcpy(p.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    p.used = 1;
    return;
  }
}

// After the rename or the removal: a signal in between removes a name that
// is gone already.
void pending_drop(const std::string& path) {
  for (pending_temp& p : pending)
    if (p.used && path == p.path) p.used = 0;
}

}  // namespace

void rewrite_remove_pending() {
  for (pending_temp& p : pending)
    if (p.used) {
      unlink(p.path);
      p.used = 0;
    }
}

namespace {

void on_ending_signal(int sig) {
  rewrite_remove_pending();
  // The handler was reset on entry: the signal now ends the process.
  raise(sig);
}

}  // namespace

void rewrite_clean_up_on_signals() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_ending_signal;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
  }
}

int rewrite_refusal(const char* target) {
  struct stat st;
  if (stat(target, &st) != 0 || S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? REWRITE_FOLDER : REWRITE_NOT_FILE;
}

namespace {

// The file at the end of a chain of symbolic links, whether it exists or
// not: 1 with its path, 0 (errno ELOOP) for a chain that does not end.
bool link_target(const char* path, std::string* out) {
  std::string at = path;
  for (int hops = 0; hops < 40; hops++) {
    struct stat ls;
    if (lstat(at.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) {
      *out = at;
      return true;
    }
    std::string to(size_t(ls.st_size > 0 ? ls.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = readlink(at.c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (size_t(n) >= to.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    to.resize(size_t(n));
    if (to.empty() || to[0] != '/') {
      size_t slash = at.rfind('/');
      if (slash != std::string::npos) to = at.substr(0, slash + 1) + to;
    }
    at = to;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

// The temporary file's stream writes through here, so that the reason of
// the first write that fails is kept: stdio keeps only an error flag, and
// by the time the writer looks, errno has long been overwritten (a full
// disk read as "Input/output error").
struct rewrite_io {
  int fd;
  int error;
};

namespace {

ssize_t io_read(void* cookie, char* buf, size_t n) {
  ssize_t r;
  do r = read(static_cast<rewrite_io*>(cookie)->fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

ssize_t io_write(void* cookie, const char* buf, size_t n) {
  rewrite_io* io = static_cast<rewrite_io*>(cookie);
  for (size_t done = 0; done < n;) {
    ssize_t r = write(io->fd, buf + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      if (!io->error) io->error = errno;
      return 0;  // stdio's error flag
    }
    done += size_t(r);
  }
  return ssize_t(n);
}

int io_seek(void* cookie, off64_t* at, int whence) {
  off_t r = lseek(static_cast<rewrite_io*>(cookie)->fd, off_t(*at), whence);
  if (r < 0) return -1;
  *at = r;
  return 0;
}

int io_close(void* cookie) {
  rewrite_io* io = static_cast<rewrite_io*>(cookie);
  int r = close(io->fd);
  if (r != 0 && !io->error) io->error = errno;
  return r;
}

// A stream over fd that keeps its first write failure in io; null (fd
// still open) when none could be made.
FILE* open_stream(int fd, rewrite_io** io) {
  *io = new (std::nothrow) rewrite_io{fd, 0};
  if (!*io) return nullptr;
  FILE* f = fopencookie(*io, "w+", cookie_io_functions_t{io_read, io_write, io_seek, io_close});
  if (!f) {
    delete *io;
    *io = nullptr;
  }
  return f;
}

}  // namespace

int rewrite_write_error(const rewrite* w) { return w->io ? w->io->error : 0; }

int rewrite_open(rewrite* w, const char* target) {
  w->file = nullptr;
  w->io = nullptr;
  w->temp.clear();
  w->target = target;
  if (int why = rewrite_refusal(target)) {
    errno = why == REWRITE_FOLDER ? EISDIR : EINVAL;
    return 0;
  }
  // A symbolic link stays a link: the file it names is the one rewritten,
  // made where the link points when it does not exist yet.
  if (!link_target(target, &w->target)) return 0;
  // A file its owner made read-only stays as it is, although its folder
  // would let a rename replace it.
  if (faccessat(AT_FDCWD, w->target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return 0;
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
  w->file = open_stream(fd, &w->io);
  if (!w->file) {
    close(fd);
    unlink(w->temp.c_str());
    w->temp.clear();
    return 0;
  }
  pending_add(w->temp);
  return 1;
}

namespace {

// After the stream is closed (the close callback used it last).
void release_io(rewrite* w) {
  delete w->io;
  w->io = nullptr;
}

}  // namespace

int rewrite_commit(rewrite* w) {
  if (!w->file) {
    errno = EBADF;
    return 0;
  }
  // The reason of the first step that fails, kept through the clean-up.
  errno = 0;
  int err = fflush(w->file) == 0 && !ferror(w->file) ? 0 : errno ? errno : EIO;
  if (fclose(w->file) != 0 && !err) err = errno ? errno : EIO;
  w->file = nullptr;
  if (err && w->io->error) err = w->io->error;
  release_io(w);
  if (!err) {
    if (int why = rewrite_refusal(w->target.c_str())) err = why == REWRITE_FOLDER ? EISDIR : EINVAL;
  }
  if (!err) {
    if (rename(w->temp.c_str(), w->target.c_str()) == 0) {
      pending_drop(w->temp);
      w->temp.clear();
      return 1;
    }
    err = errno;
  }
  unlink(w->temp.c_str());
  pending_drop(w->temp);
  w->temp.clear();
  errno = err;
  return 0;
}

void rewrite_abandon(rewrite* w) {
  if (w->file) fclose(w->file);
  w->file = nullptr;
  release_io(w);
  if (!w->temp.empty()) {
    unlink(w->temp.c_str());
    pending_drop(w->temp);
  }
  w->temp.clear();
}

}  // namespace plat
