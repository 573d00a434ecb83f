// What the console front end offers beyond the fe_ hooks: plain mode, the
// rows of the bottom area, and the test seams of the screen.
#pragma once
#include <cstddef>

#include "base/config.h"
#include "base/session.h"

namespace DSP_NS {

// 1 when the console runs without screen control: standard input or output
// is not a terminal. Set by fe_screen_init. Keys then come from standard
// input and session lines go to standard output, markup rendered as text.
extern int con_plain;

// The line editor inserts (0) or overwrites (1) what is typed; a key
// toggles it.
extern int ses_overwrite;

// Defined by the console loop: standard input has ended; it runs the line
// "quit" so that logs close and the process ends with status 0.
void console_end_of_input();
// Likewise when standard output was closed (con_output_closed), but the
// process ends with status 1.
void console_output_closed();
// 1 once a write to standard output found it closed (its reader gone).
int con_output_closed();

// Rows of the bottom area: command line, error line, help line.
inline int con_command_row() { return ses_rows(); }
inline int con_error_row() { return scr_rows - 2; }
inline int con_help_row() { return scr_rows - 1; }

// Plain mode: text written to standard output as it is (no newline added).
void con_plain_text(const char* text);

// Key codes: waits for one key (0..255), keeping the screen in step with
// resizes; 3 when an interrupt request arrives while waiting. In plain mode
// every key read takes one whole line of standard input: its first key, or
// Enter (13) for an empty line.
int con_wait_key();

// The console's own key read (fe_read_key on a terminal): waits for a key
// while running devices are serviced; 0 when every running device stopped
// before a key came. In plain mode it takes one whole line, as
// con_wait_key does. The core's key reads (fe_read_key, fe_wait_key) are
// prompts to go on: in plain mode they take only an empty line (below).
int con_read_key();

// Plain mode: a question whose answers are the keys in answers takes the
// next line only when it is one of them (the line's one character; an
// empty line when answers holds 13) and returns it. Any other line stays
// for the command line: the session says that the question was not
// answered, and the result is -1. 0 when every running device stopped
// before a line was whole.
int con_plain_answer(const char* answers);

// Plain mode: reads one whole line as con_read_key does (running devices are
// serviced meanwhile) and returns its key, with the line's text, cut as a
// command file's line is, in text (refusal, when given, is the text that
// refuses the line, too long or holding a control character, or null); 0
// (and no text) when every running device stopped before the line was
// whole. The line read so far is kept for the next call.
int con_read_line(char* text, size_t size, const char** refusal = nullptr);

// Redraws the newest screenful of the current device's session (or its
// view) without changing the current device.
void con_redraw_session();

// Test seams: a terminal on the given descriptors without changing any
// terminal settings, or plain mode reading keys from in_fd.
void con_test_terminal(int in_fd, int out_fd, int rows, int cols);
void con_test_plain(int in_fd);
// Screen buffer contents of a screen row (text with trailing blanks cut,
// and the attribute byte of one cell), and the first-row index.
const char* con_screen_row(int row);
int con_screen_attr(int row, int col);
int con_first_row();

}  // namespace DSP_NS

