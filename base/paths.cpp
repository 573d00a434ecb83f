// Building paths in a working directory, finding files along the alternate
// source paths, and opening only regular files.
#include "base/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/session.h"
#include "platform/regular.h"
#include "platform/rewrite.h"

namespace DSP_NS {

char* path_alt_list = nullptr;

// Appends text to out (capacity 256) as far as it fits.
static void append(char* out, const char* text) {
  size_t n = strlen(out);
  while (*text && n < 255) out[n++] = *text++;
  out[n] = 0;
}

void path_make(const char* dir, const char* name, const char* ext, char* out) {
  out[0] = 0;
  if (name[0] != '/' && name[0] != '\\' && dir && dir[0]) {
    append(out, dir);
    size_t n = strlen(out);
    if (n && out[n - 1] != '/' && out[n - 1] != '\\') append(out, "/");
  }
  append(out, name);
  // Names written with backslashes as separators still work here.
  for (char* p = out + 1; *p; p++)
    if (*p == '\\') *p = '/';
  const char* last = strrchr(out, '/');
  last = last ? last + 1 : out;
  if (ext && !strchr(last, '.')) append(out, ext);
}

// Asked without opening: opening a pipe to read waits for a writer. The
// search takes the readable names, or the names that are there but cannot
// be read (a link to nothing, a link loop, no read right).
static bool wanted(const char* path, bool blocked) {
  if (!blocked) return access(path, R_OK) == 0;
  struct stat st;
  return lstat(path, &st) == 0 && access(path, R_OK) != 0;
}

static int find_in_dirs(const char* dir, const char* name, const char* ext, char* out, bool blocked) {
  path_make(dir, name, ext, out);
  if (wanted(out, blocked)) return 1;
  if (!path_alt_list) return 0;
  const char* p = path_alt_list;
  while (*p) {
    char alt[256];
    size_t n = 0;
    while (*p && *p != ',') {
      if (n < 255) alt[n++] = *p;
      p++;
    }
    alt[n] = 0;
    if (*p == ',') p++;
    path_make(alt, name, ext, out);
    if (wanted(out, blocked)) return 1;
  }
  return 0;
}

static int find_in(const char* dir, const char* name, const char* ext, char* out, bool blocked) {
  if (find_in_dirs(dir, name, ext, out, blocked)) return 1;
  const char* slash = nullptr;
  for (const char* p = name + (name[0] ? 1 : 0); *p; p++)
    if (*p == '/' || *p == '\\') slash = p;
  if (slash && slash[1]) return find_in_dirs(dir, slash + 1, ext, out, blocked);
  return 0;
}

int path_find_in(const char* dir, const char* name, const char* ext, char* out) {
  return find_in(dir, name, ext, out, false);
}

int path_find_unreadable_in(const char* dir, const char* name, const char* ext, char* out, int* err) {
  char at[256];
  if (!find_in(dir, name, ext, at, true)) return 0;
  errno = 0;
  *err = access(at, R_OK) == 0 ? 0 : errno ? errno : EACCES;
  memcpy(out, at, strlen(at) + 1);
  return 1;
}

void path_report_unreadable(const char* path, int err) {
  ses_report_file_errno("Error reading file:", path, err);
}

void path_report_unwritable(const char* path, int err) {
  ses_report_file_errno("Error opening file:", path, err);
}

// Only a regular file is read: a folder opens like a file and then reads as
// an error, which the readers would take for an empty or a bad file; a pipe
// waits for a writer; a device may never end.
static void report_non_file(const char* path, bool folder) {
  ses_report_file_error(folder ? "Is a folder, not a file:" : "Not a regular file:", path, nullptr);
}

int path_refuse_non_file(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || S_ISREG(st.st_mode)) return 0;
  report_non_file(path, S_ISDIR(st.st_mode));
  return 1;
}

int path_refuse_rewrite(const char* path) {
  int why = plat::rewrite_refusal(path);
  if (why) report_non_file(path, why == plat::REWRITE_FOLDER);
  return why ? 1 : 0;
}

FILE* path_open_regular(const char* path, const char* mode) {
  int fd = plat::open_regular(path);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

}  // namespace DSP_NS
