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

std::string path_join(const char* dir, const char* name, const char* ext) {
  std::string out;
  if (name[0] != '/' && name[0] != '\\' && dir && dir[0]) {
    out = dir;
    if (out.back() != '/' && out.back() != '\\') out += '/';
  }
  out += name;
  // Names written with backslashes as separators still work here.
  for (size_t k = 1; k < out.size(); k++)
    if (out[k] == '\\') out[k] = '/';
  size_t slash = out.rfind('/');
  if (ext && out.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) out += ext;
  return out;
}

int path_make(const char* dir, const char* name, const char* ext, char* out) {
  std::string p = path_join(dir, name, ext);
  if (p.size() >= LINE_MAX_CHARS) {
    out[0] = 0;
    return 0;
  }
  memcpy(out, p.c_str(), p.size() + 1);
  return 1;
}

namespace {

// A place of the search: readable, unreadable but there (a link to
// nothing, a link loop, no read right), too long for a path but there, or
// nothing found.
enum found { NONE, READABLE, UNREADABLE, TOO_LONG };

// Asked without opening: opening a pipe to read waits for a writer.
found look(const std::string& path) {
  struct stat st;
  if (path.size() >= LINE_MAX_CHARS) {
    // Taken only where it is there: a name that is not stands for nothing
    // here either, and the search goes on as for any missing file.
    if (lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return NONE;
    return TOO_LONG;
  }
  if (access(path.c_str(), R_OK) == 0) return READABLE;
  return lstat(path.c_str(), &st) == 0 ? UNREADABLE : NONE;
}

// Whether the search stops at a place: the readable search (blocked
// false) passes over a name that is there but cannot be read, so that a
// readable one further on is taken; the search for what blocks it stops
// there. A name too long for a path that is there stops both: the next
// places, and the name's last part alone, would be another file.
bool stops(found f, bool blocked) { return f == READABLE || f == TOO_LONG || (blocked && f == UNREADABLE); }

// dir, then the alternate folders: where the search stops, with its path
// in out, or NONE with the last path tried.
found find_in_dirs(const char* dir, const char* name, const char* ext, std::string* out, bool blocked) {
  *out = path_join(dir, name, ext);
  found f = look(*out);
  for (const char* p = path_alt_list; p && *p && !stops(f, blocked);) {
    const char* end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    *out = path_join(std::string(p, end).c_str(), name, ext);
    p = *end ? end + 1 : end;
    f = look(*out);
  }
  return stops(f, blocked) ? f : NONE;
}

// The same, then for the last part of a name with folders.
found find_in(const char* dir, const char* name, const char* ext, std::string* out, bool blocked) {
  found f = find_in_dirs(dir, name, ext, out, blocked);
  if (f != NONE) return f;
  const char* slash = nullptr;
  for (const char* p = name + (name[0] ? 1 : 0); *p; p++)
    if (*p == '/' || *p == '\\') slash = p;
  if (!slash || !slash[1]) return NONE;
  return find_in_dirs(dir, slash + 1, ext, out, blocked);
}

}  // namespace

int path_find_in(const char* dir, const char* name, const char* ext, std::string* out) {
  return find_in(dir, name, ext, out, false) == READABLE;
}

int path_find_in(const char* dir, const char* name, const char* ext, char* out) {
  std::string p;
  found f = find_in(dir, name, ext, &p, false);
  // (the last path tried, for the caller's message; empty where it does
  // not fit, since cut short it would name another file)
  snprintf(out, LINE_MAX_CHARS, "%s", p.size() < LINE_MAX_CHARS ? p.c_str() : "");
  return f == READABLE;
}

int path_find_unreadable_in(const char* dir, const char* name, const char* ext, std::string* out, int* err) {
  std::string at;
  found f = find_in(dir, name, ext, &at, true);
  if (f != UNREADABLE && f != TOO_LONG) return 0;
  errno = 0;
  *err = f == TOO_LONG ? ENAMETOOLONG : access(at.c_str(), R_OK) == 0 ? 0 : errno ? errno : EACCES;
  *out = at;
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
