// Command files: running a file's lines as commands, nested, and how an
// input line becomes a command line.
#pragma once
#include <cstddef>

#include "base/config.h"

namespace DSP_NS {

// 1 while a command file runs.
extern int macro_running;
// How an input line becomes a command line, for command files and for
// standard input in plain mode alike: leading white space is skipped, then
// the characters are kept, at most LINE_MAX_CHARS - 1 of them (UTF-8 code
// points: a letter beyond ASCII is one character of several bytes) in at
// most size - 1 bytes; a line with more is marked too long (a command line
// is never run cut short). A CR before the
// newline ends the line. Characters beyond ASCII are kept as they are (a
// file name may hold them); a control character other than a tab stands as
// '?' and marks the line refused, since without it the line would be
// another command. In a comment line control characters are dropped. Fed
// the characters of one line, without its newline.
struct cmd_line_cut {
  char* line;
  size_t size;
  size_t n = 0;      // bytes kept
  size_t chars = 0;  // characters kept
  bool started = false;
  bool too_long = false;
  bool comment = false;
  bool cr = false;       // a CR read: the line's end, unless more follows
  int control_col = -1;  // column of the first control character
  cmd_line_cut(char* buf, size_t buf_size);
  void put(int c);
  // The refusal text of the line, or null when it may be run.
  const char* refusal() const;

 private:
  void keep(int c);
  void control();
};
// The refusal of a line longer than a command line may be.
extern const char* const cmd_line_too_long_text;
// The refusal of a line that held a control character.
extern const char* const cmd_line_control_text;
void cmd_macro_start(char* line);
// Reads the next line of the running command file into line, which holds
// CMD_LINE_BYTES.
int cmd_macro_run(int dev, char* line);
int cmd_macro_push(const char* path);
void cmd_macro_pop();
void cmd_macro_abort_all();

}  // namespace DSP_NS
