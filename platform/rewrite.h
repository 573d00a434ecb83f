// Files rewritten safely: the new content is built in a temporary file made
// exclusively in the target's folder and renamed over the target only when
// complete, so a failed or interrupted write leaves the old file whole.
#pragma once
#include <cstdio>
#include <string>

namespace plat {

struct rewrite {
  FILE* file;          // the temporary file, open for update
  std::string temp;
  std::string target;  // the file replaced (a symbolic link's own target)
};

// 1 with the temporary file open ("w+b"), 0 failure. It gets the
// permissions of the file it replaces, or those of a plain create.
int rewrite_open(rewrite* w, const char* target);
// Flushes, closes and renames: 1 success, 0 failure (the target untouched).
int rewrite_commit(rewrite* w);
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
