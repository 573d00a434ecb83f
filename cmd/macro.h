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
// printable characters and tabs are kept, at most size - 1 of them; a line
// with more is marked too long (a command line is never run cut short). Fed
// the characters of one line, without its newline.
struct cmd_line_cut {
  char* line;
  size_t size;
  size_t n = 0;
  bool started = false;
  bool too_long = false;
  cmd_line_cut(char* buf, size_t buf_size);
  void put(int c);
};
// The refusal of a line longer than a command line may be.
extern const char* const cmd_line_too_long_text;
void cmd_macro_start(char* line);
int cmd_macro_run(int dev, char* line);
int cmd_macro_push(const char* path);
void cmd_macro_pop();
void cmd_macro_abort_all();

}  // namespace DSP_NS
