// Session state shared by the core and the front ends: the session ring, the
// screen geometry, the error and paging state, the interrupt request.
#pragma once
#include <atomic>
#include <cstdio>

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

// Reports a file of the session (a log, an output stream) that the system
// refused to write: its name and the system's reason.
void ses_report_write_error(const char* path, int err);
// One line to a log (the command log, a session log), flushed. The first
// failure closes the log and clears its path, then is reported: nothing
// more goes to that file.
void ses_log_line(FILE** log, char* path, const char* text);

}  // namespace DSP_NS
