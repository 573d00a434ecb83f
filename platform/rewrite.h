// Files rewritten safely: the new content is built in a temporary file made
// exclusively in the target's folder and renamed over the target only when
// complete, so a failed or interrupted write leaves the old file whole.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

struct rewrite_io;

struct rewrite {
  FILE* file = nullptr;  // the temporary file, open for update
  std::string temp;
  std::string target;    // the file replaced (a symbolic link's own target)
  rewrite_io* io = nullptr;  // what the file's writes met
};

// Only a regular file is rewritten: a rename would put a new file in place
// of a device or a named pipe (or of the folder's entry for it). What a
// target is, a symbolic link followed: 0 a regular file or nothing yet,
// REWRITE_FOLDER, or REWRITE_NOT_FILE for anything else.
enum { REWRITE_FOLDER = 1, REWRITE_NOT_FILE = 2 };
int rewrite_refusal(const char* target);

// 1 with the temporary file open ("w+b"), 0 failure with errno; a target
// that is not a regular file (EISDIR or EINVAL), that the user may not write
// (EACCES) or a link chain without end (ELOOP) is refused before any
// temporary file is made. A symbolic link's file is rewritten, and made
// where a dangling link points. It gets the permissions of the file it
// replaces, or those of a plain create.
int rewrite_open(rewrite* w, const char* target);
// Flushes, closes and renames: 1 success, 0 failure with errno (the target
// untouched, also when it has become something else than a regular file
// meanwhile). errno is the reason the first failed write met (ENOSPC on a
// full disk), however many calls came after it.
int rewrite_commit(rewrite* w);
// The reason the first failed write to the open file met, 0 while none has
// failed.
int rewrite_write_error(const rewrite* w);
// Closes and removes the temporary file.
void rewrite_abandon(rewrite* w);

// Removes the temporary files of the rewrites still open, for the handlers
// of the signals that end the process: only async-signal-safe calls.
void rewrite_remove_pending();

// For programs without a terminal of their own (the GUI programs): TERM,
// HUP and INT remove the temporary files of the rewrites still open, then
// end the process as they would have. A signal the process was started
// ignoring stays ignored.
void rewrite_clean_up_on_signals();

}  // namespace plat
