// Paths: building them in a working directory, finding files along the
// alternate source paths, and opening only regular files.
#pragma once
#include <cstdio>
#include <string>

#include "base/config.h"

namespace DSP_NS {

// dir/name, with ext appended when the name's last part has none; a name
// that starts with a separator is taken as it is.
std::string path_join(const char* dir, const char* name, const char* ext);
// path_join into out (256 characters): 1, or 0 when the path is longer
// than 255 characters, and out is empty: a path cut short names another
// file, or none.
int path_make(const char* dir, const char* name, const char* ext, char* out);
// Finds a readable file: name in dir, then in each folder of the alternate
// list, then the same for the last part of a name with folders. 1 with the
// path in out (256 characters), 0 when none is found.
int path_find_in(const char* dir, const char* name, const char* ext, char* out);
// The same, with the path whole in out: where none is found, the last path
// tried, however long, for the message that names it.
int path_find_in(const char* dir, const char* name, const char* ext, std::string* out);
// Where path_find_in finds none: the first name along the same search that
// is there but cannot be read (a link to nothing, a link loop, a file
// without the read right), or that is too long for a path (ENAMETOOLONG:
// the search does not go on to the last part of the name, which would find
// another file). 1 with the path, whole, in out and the reason in err.
int path_find_unreadable_in(const char* dir, const char* name, const char* ext, std::string* out, int* err);
// "Error reading file:" with the path and the system's reason.
void path_report_unreadable(const char* path, int err);
// "Error opening file:" with the path and the system's reason, for a file
// that was to be written.
void path_report_unwritable(const char* path, int err);
// For a command that was to read a file at path: 1 when path names
// something other than a regular file, reported ("Is a folder, not a file:"
// for a folder, else "Not a regular file:"); 0 for a regular file, or none.
int path_refuse_non_file(const char* path);
// For a command that is to write a file at path by rewriting it (through a
// temporary file and a rename): 1 when path names something other than a
// regular file (a symbolic link followed), reported as above; 0 for a
// regular file, or none.
int path_refuse_rewrite(const char* path);
// Opens path for reading (mode "r" or "rb") only when it is a regular file;
// a pipe is not opened at all. Null otherwise.
FILE* path_open_regular(const char* path, const char* mode);
// The alternate source path list (comma-separated), owned by the path command.
extern char* path_alt_list;

}  // namespace DSP_NS
