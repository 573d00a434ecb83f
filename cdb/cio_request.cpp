// The request protocol of the target C library service and the host files
// it opens for the target. A request comes in one or two parts (a header,
// then a name or data); every request gets an answer of two words, a read
// first its data. A request the service cannot carry out is answered with
// an error, never left without an answer: the target's next receive would
// otherwise take the answer of the request before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "cdb/cio.h"
#include "base/alloc.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

constexpr int CIO_STD = CIO_STD_FILES;  // descriptors 0-2: the standard streams

// ---------------------------------------------------------------- answers

int answer(dbg_state* st, uint32_t result, int32_t code) {
  cio_words* r = &st->cio_receive_buffer;
  if (!cio_buffer_reserve(r, 2)) return 0;
  r->words[0] = result;
  r->words[1] = uint32_t(code);
  r->count = 2;
  r->ready = 1;
  return 1;
}

int answer_errno(dbg_state* st, int64_t result, int host_errno) {
  return answer(st, result < 0 ? 0xffffffffu : uint32_t(result), cio_errno_to_target(host_errno));
}

int answer_error(dbg_state* st, int host_errno) { return answer_errno(st, -1, host_errno); }

// ------------------------------------------------------------------ names

// The name a request part carries: at most announced characters (the low
// eight bits of each word). Empty names, names longer than CIO_NAME_MAX and
// names with NUL or control characters are refused.
bool take_name(const cio_words* req, int64_t announced, char* out) {
  if (announced < 1 || announced > CIO_NAME_MAX) return false;
  int64_t n = req->count < announced ? req->count : announced;
  if (n < 1) return false;
  for (int64_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(req->words[i] & 0xff);
    if (c < 0x20 || c == 0x7f) return false;
    out[i] = char(c);
  }
  out[n] = 0;
  return true;
}

// The host path of a name: relative names lie in the device's working
// directory. False when the path would not fit.
bool host_path(const char* name, char* out, size_t size) {
  const char* dir = cur_inst ? cur_inst->workdir : "./";
  int n;
  if (name[0] == '/' || !dir[0])
    n = snprintf(out, size, "%s", name);
  else
    n = snprintf(out, size, "%s%s%s", dir, dir[strlen(dir) - 1] == '/' ? "" : "/", name);
  return n >= 0 && size_t(n) < size;
}

// Name and path of a request part; false (errno set) when refused.
bool name_path(const cio_words* req, int64_t announced, char* path, size_t size) {
  char name[CIO_NAME_MAX + 1];
  if (!take_name(req, announced, name)) {
    errno = EINVAL;
    return false;
  }
  if (!host_path(name, path, size)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

// ------------------------------------------------------------ descriptors

bool in_use(const dbg_state* st, int64_t fd) {
  return st->cio_files && fd >= 0 && fd < st->cio_capacity && (fd < CIO_STD || st->cio_files[fd].name);
}

bool text_mode(const dbg_state* st, int64_t fd) { return fd >= 0 && fd < CIO_FDS && st->cio_text_mode[fd]; }

// Host open flags of target flags (no line-end translation: the binary bit
// only selects the packing); -1 for an access mode that does not exist.
int host_flags(uint32_t f) {
  static const int access[4] = {O_RDONLY, O_WRONLY, O_RDWR, -1};
  int h = access[f & CIO_O_ACCESS];
  if (h < 0) return -1;
  if (f & CIO_O_APPEND) h |= O_APPEND;
  if (f & CIO_O_CREATE) h |= O_CREAT;
  if (f & CIO_O_TRUNC) h |= O_TRUNC;
  return h | O_CLOEXEC;
}

// ---------------------------------------------------------------- packing

// Target words to host bytes: one character per word in text mode, else
// bpw bytes per word, the most significant first.
void words_to_bytes(const uint32_t* w, int64_t count, int bpw, bool text, unsigned char* out) {
  for (int64_t i = 0; i < count; i++) {
    if (text) {
      out[i] = static_cast<unsigned char>(w[i] & 0xff);
      continue;
    }
    for (int k = 0; k < bpw; k++) out[i * bpw + k] = static_cast<unsigned char>(w[i] >> (8 * (bpw - 1 - k)));
  }
}

void bytes_to_words(const unsigned char* b, int64_t words, int bpw, bool text, uint32_t* out) {
  for (int64_t i = 0; i < words; i++) {
    if (text) {
      out[i] = b[i];
      continue;
    }
    uint32_t v = 0;
    for (int k = 0; k < bpw; k++) v = v << 8 | b[i * bpw + k];
    out[i] = v;
  }
}

// -------------------------------------------------------------- transfers

// Bytes read into buf (up to n), -1 with errno on failure. Standard input
// comes from its redirect file; without one the whole count is delivered
// as zero bytes.
int64_t host_read(dbg_state* st, int32_t fd, unsigned char* buf, int64_t n) {
  errno = 0;
  if (fd == 0) {
    FILE* f = st->redirect_flag[0] ? st->redirect_file[0] : nullptr;
    if (!f) {
      memset(buf, 0, size_t(n));
      return n;
    }
    size_t got = fread(buf, 1, size_t(n), f);
    return got == 0 && ferror(f) ? -1 : int64_t(got);
  }
  // An interrupted read, like one that would wait, ends with what it has.
  int64_t done = 0;
  while (done < n) {
    ssize_t k = read(st->cio_files[fd].host_fd, buf + done, size_t(n - done));
    if (k < 0) return done > 0 ? done : -1;
    if (k == 0) break;
    done += k;
  }
  return done;
}

// Bytes written, -1 with errno on failure. Standard output and error go to
// their redirect files; without one the data is dropped and counts as
// written. A redirect file's data is only written at the flush, so the
// flush decides: when it fails, how much of the data reached the file is
// unknown and the write failed.
int64_t host_write(dbg_state* st, int32_t fd, const unsigned char* buf, int64_t n) {
  errno = 0;
  if (fd == 1 || fd == 2) {
    FILE* f = st->redirect_flag[fd] ? st->redirect_file[fd] : nullptr;
    if (!f) return n;
    size_t put = fwrite(buf, 1, size_t(n), f);
    if (fflush(f) != 0 || put < size_t(n)) {
      int e = errno ? errno : EIO;
      clearerr(f);  // the next write tries again
      errno = e;
      return -1;
    }
    return int64_t(put);
  }
  int64_t done = 0;
  while (done < n) {
    ssize_t k = write(st->cio_files[fd].host_fd, buf + done, size_t(n - done));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return done > 0 ? done : -1;
    done += k;
  }
  return done;
}

// The family's word width, for sign-extending seek offsets.
int word_bits() {
  switch (cur_type ? cur_type->family : 0) {
    case 709: case 712: return 24;
    case 710: return 32;
    default: return 16;
  }
}

int64_t sign_extend(uint32_t v, int bits) {
  if (bits >= 32) return int32_t(v);
  uint32_t m = 1u << (bits - 1);
  v &= (1u << bits) - 1;
  return int64_t(int32_t((v ^ m) - m));
}

// ---------------------------------------------------------- the requests

int do_read(dbg_state* st, int32_t fd, uint32_t count) {
  cio_words* r = &st->cio_receive_buffer;
  r->count = 0;
  r->ready = 1;
  st->cio_state = CIO_READ_TAKEN;
  // A refused read still answers in the read's two parts: no data, then
  // the error.
  int err = 0;
  if (!in_use(st, fd) || fd == 1 || fd == 2)
    err = EBADF;
  else if (count > uint32_t(CIO_MAX_WORDS))
    err = EINVAL;
  if (err) {
    st->cio_scratch[0] = 0xffffffffu;
    st->cio_scratch[1] = uint32_t(cio_errno_to_target(err));
    return 1;
  }
  bool text = text_mode(st, fd);
  int bpw = cio_bytes_per_word();
  int64_t bytes = text ? int64_t(count) : int64_t(count) * bpw;
  auto* buf = static_cast<unsigned char*>(dsp_alloc(size_t(bytes) + 1, 0));
  if (!buf || !cio_buffer_reserve(r, int32_t(count))) {
    dsp_free(buf);
    return 0;
  }
  int64_t got = host_read(st, fd, buf, bytes);
  int e = errno;
  int64_t words = got < 0 ? 0 : text ? got : got / bpw;
  bytes_to_words(buf, words, bpw, text, r->words);
  dsp_free(buf);
  r->count = int32_t(words);
  st->cio_scratch[0] = got < 0 ? 0xffffffffu : uint32_t(words);
  st->cio_scratch[1] = uint32_t(cio_errno_to_target(e));
  return 1;
}

// The data part of a write: the smaller of the announced count and the
// words that came.
int do_write(dbg_state* st, const cio_words* req) {
  int32_t fd = int32_t(st->cio_scratch[0]);
  uint32_t announced = st->cio_scratch[1];
  if (!in_use(st, fd) || fd == 0) return answer_error(st, EBADF);
  if (announced > uint32_t(CIO_MAX_WORDS)) return answer_error(st, EINVAL);
  int64_t n = req->count < int64_t(announced) ? req->count : int64_t(announced);
  bool text = text_mode(st, fd);
  int bpw = cio_bytes_per_word();
  int64_t bytes = text ? n : n * bpw;
  auto* buf = static_cast<unsigned char*>(dsp_alloc(size_t(bytes) + 1, 0));
  if (!buf) return 0;
  words_to_bytes(req->words, n, bpw, text, buf);
  int64_t put = host_write(st, fd, buf, bytes);
  int e = errno;
  dsp_free(buf);
  return answer_errno(st, put < 0 ? -1 : text ? put : put / bpw, e);
}

int do_seek(dbg_state* st, int32_t fd, uint32_t offset, uint32_t origin) {
  if (!in_use(st, fd)) return answer_error(st, EBADF);
  // The standard streams are the debugger's own: they do not move.
  if (fd < CIO_STD) return answer_error(st, ESPIPE);
  static const int whence[4] = {SEEK_SET, SEEK_CUR, SEEK_END, -1};
  int w = whence[origin & 3];
  if (w < 0) return answer_error(st, EINVAL);
  bool text = text_mode(st, fd);
  int bpw = cio_bytes_per_word();
  int64_t off = sign_extend(offset, word_bits());
  if (!text) off *= bpw;
  errno = 0;
  off_t pos = lseek(st->cio_files[fd].host_fd, off_t(off), w);
  int e = errno;
  return answer_errno(st, pos < 0 ? -1 : text ? int64_t(pos) : int64_t(pos) / bpw, e);
}

int do_open(dbg_state* st, const cio_words* req) {
  char path[2 * LINE_MAX_CHARS];
  if (!name_path(req, st->cio_scratch[1], path, sizeof path))
    return answer(st, 0xffffffffu, cio_open_error_code(errno));
  int fd = cio_open(st, path, st->cio_scratch[0]);
  if (fd == -2) return 0;
  if (fd < 0) return answer(st, 0xffffffffu, cio_open_error_code(errno));
  return answer_errno(st, fd, errno);
}

int do_remove(dbg_state* st, const cio_words* req) {
  char path[2 * LINE_MAX_CHARS];
  if (!name_path(req, st->cio_scratch[1], path, sizeof path)) return answer_error(st, errno);
  errno = 0;
  int r = remove(path);
  return answer_errno(st, r, errno);
}

// Renames without replacing: an existing destination is refused.
int rename_new(const char* from, const char* to) {
  errno = 0;
  int r = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (r == 0 || (errno != EINVAL && errno != ENOSYS)) return r;
  // A file system without the no-replace rename.
  if (access(to, F_OK) == 0) {
    errno = EEXIST;
    return -1;
  }
  errno = 0;
  return rename(from, to);
}

int do_rename(dbg_state* st, const cio_words* req) {
  char to[2 * LINE_MAX_CHARS];
  // The old name was refused when its part came: nothing is held.
  if (!st->cio_held_name[0]) return answer_error(st, EINVAL);
  if (!name_path(req, req->count, to, sizeof to)) return answer_error(st, errno);
  char from[2 * LINE_MAX_CHARS];
  if (!host_path(st->cio_held_name, from, sizeof from)) return answer_error(st, ENAMETOOLONG);
  st->cio_held_name[0] = 0;
  int r = rename_new(from, to);
  return answer_errno(st, r, errno);
}

int do_access(dbg_state* st, const cio_words* req) {
  char path[2 * LINE_MAX_CHARS];
  if (!name_path(req, st->cio_scratch[1], path, sizeof path)) return answer_error(st, errno);
  uint32_t mode = st->cio_scratch[0];
  // The C run time's access modes: 0 exists, 2 write, 4 read, 6 both.
  uint32_t m = (mode & 2) ? 6 : ((mode >> 2) & 3) * 2;
  int how = (m & 4 ? R_OK : 0) | (m & 2 ? W_OK : 0);
  errno = 0;
  int r = access(path, how ? how : F_OK);
  return answer_errno(st, r, errno);
}

// The first part of a request. Parts still to come are waited for even
// when the header is refused, so that a name or data part is never taken
// for a request; the error answer is ready at once.
int take_header(dbg_state* st, const cio_words* req) {
  static const int32_t words_of[8] = {3, 2, 3, 3, 4, 2, 2, 3};
  uint32_t code = req->count > 0 ? req->words[0] : 0xffffffffu;
  if (code > CIO_ACCESS) return answer_error(st, EINVAL);
  if (req->count < words_of[code]) return answer_error(st, EINVAL);
  const uint32_t* w = req->words;
  auto expect = [st](int32_t state, uint32_t scratch0, uint32_t length) {
    st->cio_state = state;
    st->cio_scratch[0] = scratch0;
    st->cio_scratch[1] = length;
    if (length < 1 || length > uint32_t(CIO_NAME_MAX)) return answer_error(st, EINVAL);
    return 1;
  };
  switch (code) {
    case CIO_OPEN: return expect(CIO_OPEN_NAME, w[1], w[2]);
    case CIO_CLOSE: {
      int r = cio_close(st, int32_t(w[1]));
      return answer_errno(st, r, errno);
    }
    case CIO_READ: return do_read(st, int32_t(w[1]), w[2]);
    case CIO_WRITE: {
      st->cio_state = CIO_WRITE_DATA;
      st->cio_scratch[0] = w[1];
      st->cio_scratch[1] = w[2];
      int32_t fd = int32_t(w[1]);
      if (!in_use(st, fd) || fd == 0) return answer_error(st, EBADF);
      if (w[2] > uint32_t(CIO_MAX_WORDS)) return answer_error(st, EINVAL);
      return 1;
    }
    case CIO_SEEK: return do_seek(st, int32_t(w[1]), w[2], w[3]);
    case CIO_REMOVE: return expect(CIO_REMOVE_NAME, 0, w[1]);
    case CIO_RENAME: return expect(CIO_RENAME_OLD, 0, w[1]);
    default: return expect(CIO_ACCESS_NAME, w[1], w[2]);
  }
}

}  // namespace

int cio_bytes_per_word() {
  switch (cur_type ? cur_type->family : 0) {
    case 709: case 712: return 3;
    case 710: return 4;
    case 711: case 713: case 714: return 2;
    case 715: return 1;
    default: return 0;
  }
}

int32_t cio_errno_to_target(int e) {
  switch (e) {
    case ENOENT: return 6;
    case EBADF: return 8;
    case ENOMEM: return 3;
    case EACCES: return 7;
    case EINVAL: return 9;
    case ESPIPE: return 10;
    case EDOM: return 1;
    case ERANGE: return 2;
    default: return -1;
  }
}

int32_t cio_open_error_code(int e) {
  int32_t code = cio_errno_to_target(e);
  if (code != -1) return code;
  switch (e) {
    // a FIFO without a reader, a device that is not there, a path that
    // leads nowhere
    case ENXIO: case ENODEV: case ENOTDIR: case ELOOP: case ENAMETOOLONG: return cio_errno_to_target(ENOENT);
    case EMFILE: case ENFILE: case ENOSPC: return cio_errno_to_target(ENOMEM);
    case EPERM: case EISDIR: case EROFS: case ETXTBSY: case EEXIST: return cio_errno_to_target(EACCES);
    default: return cio_errno_to_target(EINVAL);
  }
}

int cio_buffer_reserve(cio_words* b, int32_t words) {
  if (words < 1) words = 1;
  if (words <= b->capacity && b->words) return 1;
  auto* w = static_cast<uint32_t*>(dsp_realloc(b->words, sizeof(uint32_t) * size_t(words)));
  if (!w) return 0;
  memset(w, 0, sizeof(uint32_t) * size_t(words));
  b->words = w;
  b->capacity = words;
  if (b->count > words) b->count = words;
  return 1;
}

int cio_open(dbg_state* st, const char* path, uint32_t target_flags) {
  int flags = host_flags(target_flags);
  if (flags < 0) {
    errno = EINVAL;
    return -1;
  }
  int slot = -1;
  for (int i = st->cio_first_free < CIO_STD ? CIO_STD : st->cio_first_free; i < st->cio_capacity; i++)
    if (!st->cio_files[i].name) {
      slot = i;
      break;
    }
  if (slot < 0) {
    // The table grows one entry at a time up to the descriptors that have
    // a text-mode flag.
    if (!st->cio_files || st->cio_capacity >= CIO_FDS) {
      errno = EMFILE;
      return -1;
    }
    auto* t = static_cast<cio_file*>(dsp_realloc(st->cio_files, sizeof(cio_file) * size_t(st->cio_capacity + 1)));
    if (!t) return -2;
    st->cio_files = t;
    slot = st->cio_capacity++;
    st->cio_files[slot] = cio_file{-1, nullptr, 0, 0};
  }
  size_t len = strlen(path);
  auto* name = static_cast<char*>(dsp_alloc(len + 1, 0));
  if (!name) return -2;
  errno = 0;
  int h = cio_host_open(path, flags, 0666);
  if (h < 0) {
    dsp_free(name);
    return -1;
  }
  memcpy(name, path, len + 1);
  st->cio_files[slot] = cio_file{h, name, flags, 0666};
  st->cio_text_mode[slot] = (target_flags & CIO_O_BINARY) ? 0 : 1;
  return slot;
}

int cio_host_open(const char* path, int flags, int mode) {
  int h = open(path, flags | O_NONBLOCK, mode);
  if (h < 0) return -1;
  struct stat st;
  if (fstat(h, &st) == 0 && S_ISREG(st.st_mode)) {
    int fl = fcntl(h, F_GETFL);
    if (fl >= 0) fcntl(h, F_SETFL, fl & ~O_NONBLOCK);
  }
  errno = 0;
  return h;
}

int cio_close(dbg_state* st, int32_t fd) {
  errno = 0;
  // The standard streams stay open.
  if (fd >= 0 && fd < CIO_STD) return -1;
  if (!in_use(st, fd)) {
    errno = EBADF;
    return -1;
  }
  cio_file* e = &st->cio_files[fd];
  int r = close(e->host_fd);
  dsp_free(e->name);
  *e = cio_file{-1, nullptr, 0, 0};
  if (fd < st->cio_first_free) st->cio_first_free = fd;
  return r;
}

void cio_console_put(dbg_state* st, unsigned char c) { host_write(st, 1, &c, 1); }

int32_t cio_console_get(dbg_state* st) {
  unsigned char c = 0;
  return host_read(st, 0, &c, 1) == 1 ? c : -1;
}

int cio_service_request(dbg_state* st) {
  cio_words* req = &st->cio_send_buffer;
  if (st->cio_state == CIO_READ_TAKEN) {
    if (st->cio_receive_buffer.ready) return 1;
    st->cio_state = CIO_IDLE;
    return answer(st, st->cio_scratch[0], int32_t(st->cio_scratch[1]));
  }
  if (!req->ready) return 1;
  req->ready = 0;
  int32_t state = st->cio_state;
  st->cio_state = CIO_IDLE;
  switch (state) {
    case CIO_IDLE: return take_header(st, req);
    case CIO_OPEN_NAME: return do_open(st, req);
    case CIO_WRITE_DATA: return do_write(st, req);
    case CIO_REMOVE_NAME: return do_remove(st, req);
    case CIO_RENAME_OLD: {
      // The old name is held until the new one comes; a refused one holds
      // nothing and the rename is answered with an error then.
      st->cio_state = CIO_RENAME_NEW;
      if (!take_name(req, st->cio_scratch[1], st->cio_held_name)) st->cio_held_name[0] = 0;
      return 1;
    }
    case CIO_RENAME_NEW: return do_rename(st, req);
    case CIO_ACCESS_NAME: return do_access(st, req);
    default: return answer_error(st, EINVAL);
  }
}

}  // namespace DSP_NS
