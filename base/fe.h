// Front-end hooks. The shared core reaches the screen, the keyboard and the
// windows only through these functions (and the line editor's hooks of
// cmd/editor.h); every front end (console, quiet, GUI) defines its own
// version of each under the same name, and each program links one.
#pragma once
#include <cstddef>

#include "base/config.h"

namespace DSP_NS {

// 0 under the console front end, 1 under a GUI front end.
extern int fe_mode;
// 1 when the front end allocates for the core (fe_alloc): a front end with
// no user never pages memory images out.
extern const int fe_owns_alloc;

// Rows of a source or assembly view handed to fe_show_view.
typedef char fe_view_row[257];

// One session line. The command log replays as a command file, so only a
// command line (the echo of a typed line, or a line of the interactive
// change and asm modes) may reach it: every other line passes no_cmd_log 1.
void fe_print(const char* text, int no_cmd_log);
void fe_print_raw(const char* text, int no_cmd_log);
// fe_print and fe_print_raw of a line built from a format of our own (user
// text only ever enters through %s); a line longer than 600 characters is cut.
// Defined once over the hooks, in base/session.cpp.
void fe_printf(int no_cmd_log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void fe_printf_raw(int no_cmd_log, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void fe_report_error(const char* text);
void fe_select_session(int dev);
void fe_scroll(int lines);
void fe_refresh();
void fe_screen_hold();
void fe_screen_release();
void fe_set_cursor(int row, int col);
void fe_put_char(int c);
void fe_put_text_at(int row, int col, const char* text, int mode);
void fe_write_text(const char* text, int mode);
void fe_show_view(const fe_view_row* rows);
int fe_read_key();
void fe_wait_key();
int fe_check_interrupt();
void fe_screen_init();
void fe_screen_restore();
// The error line, the help line and the prompt (ses_prompt) as the front end
// shows them; the core keeps their texts (ses_last_error, ses_prompt).
int fe_set_error_line(const char* text);
int fe_set_help_line(const char* text);
void fe_show_prompt();
// The front end's own key hints, which the help line shows after the
// general ones: a null-terminated list.
extern const char* const fe_key_hints[];
int fe_edit_field(char* text, int first_col);
// Edits a field of the interactive modes; the key that ended the edit.
int ses_edit_field(char* text, int cursor, int first_column, const char* topic);
void* fe_alloc(size_t size, int zero);
void* fe_realloc(void* block, size_t size);
void fe_free(void* block);
int fe_ask_overwrite();
// GUI only; the console versions do nothing. dev FE_EVERY_DEVICE: the
// windows of every device.
constexpr int FE_EVERY_DEVICE = -2;
void fe_data_changed(int dev, int kind);
void fe_close_windows(int dev);
void fe_default_path();
void fe_wait_box();
void fe_wait_poll();
// The quit command, once the profiler's reports are written: the console
// ends the process, a GUI closes its windows and then ends.
void fe_quit();
// The system command: runs the text (null: a shell) through the shell; wait
// is 1 for the form that waits. The console gives the shell its terminal
// and waits for it; a GUI runs it without holding itself up, and a command
// file waits for the waiting form.
void fe_system(const char* text, int wait);

}  // namespace DSP_NS
