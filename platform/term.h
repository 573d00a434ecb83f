// The Linux terminal: raw key input with escape-sequence decoding, ANSI
// output for screen, cursor and the two attributes, window size and resize,
// and the signals. The terminal is given back on every way out of the
// process (normal exit, fatal signals) and around shell commands.
#pragma once
#include <atomic>
#include <cstddef>

namespace plat {

// Results of the key reader besides key codes (0..255).
constexpr int TERM_KEY_NONE = -1;  // nothing within the time given, or a signal came
constexpr int TERM_KEY_EOF = -2;   // end of input
constexpr int TERM_KEY_MORE = -3;  // term_decode: the bytes so far start a sequence

// The editing keys as the key reader gives them: the control character of
// each, which the escape sequences of the arrow and page keys map to as well.
// The field editors end with Enter, Escape or a line key.
constexpr int TERM_KEY_DEL_EOL = 1;       // ^A, keypad 5: delete to the end of the line
constexpr int TERM_KEY_HISTORY_BACK = 2;  // ^B
constexpr int TERM_KEY_INTERRUPT = 3;     // ^C
constexpr int TERM_KEY_EOL = 5;           // ^E: to the end of the line
constexpr int TERM_KEY_HISTORY_FWD = 6;   // ^F
constexpr int TERM_KEY_DEL_LEFT = 8;      // ^H, Backspace
constexpr int TERM_KEY_TAB = 9;           // ^I
constexpr int TERM_KEY_DEL_RIGHT = 11;    // ^K, Delete
constexpr int TERM_KEY_LEFT = 12;         // ^L, left arrow
constexpr int TERM_KEY_ENTER = 13;        // Return, line feed
constexpr int TERM_KEY_LINE_DOWN = 14;    // ^N, Page Down
constexpr int TERM_KEY_OVERWRITE = 15;    // ^O, Insert: overwrite or insert
constexpr int TERM_KEY_RIGHT = 18;        // ^R, right arrow
constexpr int TERM_KEY_PAGE_UP = 20;      // ^T, up arrow
constexpr int TERM_KEY_LINE_UP = 21;      // ^U, Page Up
constexpr int TERM_KEY_PAGE_DOWN = 22;    // ^V, down arrow
constexpr int TERM_KEY_VIEW = 23;         // ^W: the next view
constexpr int TERM_KEY_ESCAPE = 27;
constexpr int TERM_KEY_DEL = 127;         // read as TERM_KEY_DEL_LEFT

// 1 when standard input and standard output are both terminals.
int term_is_interactive();

// Signals: SIGINT only sets *interrupt (and wakes a waiting key read);
// SIGWINCH notes a resize; SIGPIPE leaves the failed write to tell (EPIPE);
// fatal signals give the terminal back first, and TERM and HUP remove the
// temporary files of unfinished rewrites. Safe to call more than once.
void term_install_signals(std::atomic<int>* interrupt);

// Raw mode on the terminal: no echo, no line input, Ctrl-C still a signal,
// Ctrl-Z and Ctrl-\ delivered as keys; alternate screen, no line wrap.
// Returns 0, or -1 when the terminal cannot be set up.
int term_open();
// Gives the terminal back as it was found; does nothing when not open.
void term_close();

// Window size; 0 on success.
int term_get_size(int* rows, int* cols);
// 1 once after each resize of the window.
int term_take_resize();

// Reads one key, waiting at most timeout_ms (-1: no limit).
int term_read_key(int timeout_ms);
// Reads one byte of input as it is (0..255), for input read in whole lines;
// TERM_KEY_NONE and TERM_KEY_EOF as for keys.
int term_read_byte(int timeout_ms);

// Decodes the first key of n bytes (a table of escape sequences); *used gets
// the bytes taken. With more_may_follow set, a prefix of a sequence gives
// TERM_KEY_MORE; otherwise a lone Escape is taken as the Escape key.
int term_decode(const unsigned char* s, int n, int* used, int more_may_follow);

// Output, collected and written in one piece by term_flush.
void term_out(const char* s, size_t n);
void term_out_str(const char* s);
void term_move(int row, int col);   // 0-based
void term_attr(int highlight);      // 0 normal, 1 highlight
void term_clear();
void term_title(const char* title);
void term_flush();

// Tests put pipes in place of the terminal's descriptors.
void term_set_fds(int in_fd, int out_fd);

}  // namespace plat
