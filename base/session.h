// Session state shared by the core and the front ends: the session ring, the
// screen geometry, the error and paging state, the interrupt request.
#pragma once
#include <atomic>
#include <cstdio>
#include <string>

#include "base/config.h"

namespace DSP_NS {

constexpr int SES_RING_LINES = 100;
constexpr int SES_LINE_WIDTH = 256;

// A device's session history. On the hardware one ring serves every device.
struct ses_ring {
  int current;        // index of the newest line, 0..99
  int below;          // stored lines newer than the bottom row shown
  char (*lines)[SES_LINE_WIDTH];
};

ses_ring* ses_ring_create();
void ses_ring_destroy(ses_ring* ring);
void ses_ring_clear(ses_ring* ring);

// The slot of a new newest line (one more line below the screen's bottom).
char* ses_ring_push(ses_ring* ring);

// Moves a screen of `rows` rows over the ring by `lines` (newer > 0, older
// < 0), turning *first (the ring row shown on the screen's top row) and
// calling draw(ctx, row, text) for every line that enters the screen, at the
// bottom row (rows - 1) or the top row (0). A front end keeps its own cursor
// and drawing around it.
void ses_ring_scroll(ses_ring* ring, int lines, int rows, int* first,
                     void (*draw)(void* ctx, int row, const char* text), void* ctx);

// The one ring of the hardware configuration, created when the link opens.
extern ses_ring* ses_shared_ring;

// Screen geometry: rows (at most 99) and columns (at most 255); the session
// area is rows - 3.
extern int scr_rows;
extern int scr_cols;
inline int ses_rows() { return scr_rows - 3; }

// Last error text (also the error-line text), quit-on-error and exit status.
extern char ses_last_error[256];
// The error line (the text is kept in ses_last_error) and the help line,
// shown through fe_set_error_line and fe_set_help_line; null empties them.
void ses_set_error_line(const char* text);
void ses_set_help_line(const char* text);
extern int ses_quit_on_error;
extern int ses_exit_status;

// Paging (the more command) and its line counter.
extern int ses_paging;
extern int ses_paging_count;

// Set by Ctrl-C, Ctrl-Break or Ctrl-C at the paging prompt; moved to the
// current device's abort flag by fe_check_interrupt.
extern std::atomic<int> ses_interrupt_request;

// The device whose header line was printed last.
extern int ses_last_printing_device;

// The command log (one for the program) and its path.
extern FILE* ses_cmd_log;
extern char ses_cmd_log_path[256];

// Session text is markup: "{" and "}" switch the highlight, "$" before a
// brace makes it a character. User text (a file name) goes into session
// text through ses_literal, so that it shows as it is; ses_plain_text gives
// session text as it shows, for places without the markup (a message box).
std::string ses_literal(const char* text);
std::string ses_plain_text(const char* text);

// The longest error text that shows whole in its session line ("{" TEXT "}").
constexpr size_t SES_ERROR_TEXT_MAX = SES_LINE_WIDTH - 3;
// Reports what went wrong with a file: what (session text, ending in its
// ':'), the path as it is, then ": " and the reason when there is one. A
// text too long for the error line loses the middle of its path, never the
// reason or the path's beginning and end.
void ses_report_file_error(const char* what, const char* path, const char* reason);
// The same with the system's reason for err (an input or output error for 0).
void ses_report_file_errno(const char* what, const char* path, int err);
// Reports a file of the session (a log, an output stream) that the system
// refused to write: its name and the system's reason.
void ses_report_write_error(const char* path, int err);
// One line to a log (the command log, a session log), flushed. The first
// failure closes the log and clears its path, then is reported: nothing
// more goes to that file.
void ses_log_line(FILE** log, char* path, const char* text);

}  // namespace DSP_NS
