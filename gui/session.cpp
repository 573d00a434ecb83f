// The GUI's session output: lines go into the session ring and an
// in-memory screen whose size follows the Session window; the window draws
// from a copy of the screen taken at each refresh. Paging stops on a
// modal "More" box instead of a key prompt.
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/session.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "cmd/macro.h"

namespace DSP_NS {

namespace {

// Keeps session text in two stages: an output line is stored in the current device's ring, drawn
// from there into a circular screen buffer, and copied in screen order to what the window paints.
// Drawing calls raise a hold count and lower it again, and the copy is made when the last hold
// goes. A page's worth of lines opens the modal box, whose refusal is left as an interrupt request
// for fe_check_interrupt to turn into an abort.
constexpr int ATTR_NORMAL = 7;
constexpr int ATTR_BRIGHT = 15;

struct ses_screen {
  char text[SCREEN_ROWS_MAX][SCREEN_COLS_MAX + 1];
  unsigned char attr[SCREEN_ROWS_MAX][SCREEN_COLS_MAX];
  // Buffer row that holds screen row 0; buf_row needs it within 0 to rows - 1.
  int first = 0;
  int rows = 24;
  int cols = 80;
  int page = 21;
  int cur_row = 0;
  int cur_col = 0;
  // Nested holds on refreshing; fe_refresh sets it to 0 whatever its depth.
  int hold = 0;
  // What the Session window draws: rows in screen order.
  char shown_text[SCREEN_ROWS_MAX][SCREEN_COLS_MAX];
  unsigned char shown_attr[SCREEN_ROWS_MAX][SCREEN_COLS_MAX];
};
ses_screen scr;

kit::dialog_ref more_box;

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The buffer row of a screen row: rows are used circularly from the first.
int buf_row(int row) {
  int r = clamp(row, 0, scr.rows - 1) + scr.first;
  return r >= scr.rows ? r - scr.rows : r;
}

// Blanks to the full storage width, not just the visible columns, so a later widening shows no old
// text.
void blank_from(int b, int col) {
  for (int c = clamp(col, 0, SCREEN_COLS_MAX); c < SCREEN_COLS_MAX; c++) {
    scr.text[b][c] = ' ';
    scr.attr[b][c] = ATTR_NORMAL;
  }
  scr.text[b][SCREEN_COLS_MAX] = 0;
}

void log_line(FILE* f, const char* text) {
  if (!f) return;
  fputs(text, f);
  fputc('\n', f);
  fflush(f);
}

void page_pause() {
  ses_paging_count = 0;
  // Shows the lines held so far before the box blocks; the reference is empty again if the box was
  // destroyed, and then a new one is made.
  fe_refresh();
  kit::dialog* box = more_box.get();
  if (!box) {
    kit::notice_spec spec;
    spec.title = gui_product_title();
    spec.cancel = true;
    more_box = box = kit::notice_new("More: Press OK to continue", spec);
  }
  // Over the main window, where the session it pages is read.
  box->place(kit::place_at::centre, kit::place_at::centre, gui_main_dialog());
  kit::button* b = gui_run_modal_keep(box);
  if (!b || b->role() != kit::role::ok) ses_interrupt_request = 1;
  // The refresh left no hold. With this one, fe_scroll goes from 1 to 2 and back to 1, so the
  // lines after a pause do not each cause a refresh.
  fe_screen_hold();
}

void print_line(const char* text, int no_cmd_log, int raw) {
  if (!text) text = "";
  if (gui_cfg.device_line && cur_state && cur_device != ses_last_printing_device) {
    // The header goes out when the printing device changes, straight through fe_output_line so
    // that it cannot ask for a header itself. It stays out of the command log.
    ses_last_printing_device = cur_device;
    char header[32];
    snprintf(header, sizeof header, "{BORV #%d}", cur_device);
    fe_output_line(header, 1, 0);
  }
  fe_output_line(text, no_cmd_log, raw);
}

}  // namespace

// ---- printing ----

int fe_output_line(const char* text, int no_cmd_log, int raw) {
  if (!cur_state || !cur_state->ring) return 0;
  ses_ring* rg = cur_state->ring;
  char* dst = ses_ring_push(rg);
  size_t n = strnlen(text, SES_LINE_WIDTH - 1);
  memcpy(dst, text, n);
  dst[n] = 0;
  // Markup is rewritten in place, which works because the result is never longer: "{ab}" becomes
  // byte 15, "ab", byte 7, and "${" becomes a plain "{". The logs below still get the text as
  // passed in.
  if (!raw && strpbrk(dst, "{}")) {
    char* w = dst;
    for (const char* p = dst; *p; p++) {
      char c = *p;
      if (c == '$' && (p[1] == '{' || p[1] == '}'))
        c = *++p;
      else if (c == '{')
        c = ATTR_BRIGHT;
      else if (c == '}')
        c = ATTR_NORMAL;
      *w++ = c;
    }
    *w = 0;
  }
  dbg_state* st = cur_state;
  // A line for a device or view that is not on the screen goes to the ring and logs only.
  if (cur_inst && cur_inst == device_inst_table[cur_device] && st->view_mode == VIEW_SESSION) {
    fe_scroll(rg->below);
    if (ses_paging && !macro_running && ++ses_paging_count >= scr.page) page_pause();
  }
  if (!no_cmd_log) log_line(ses_cmd_log, text);
  // The modal box may have let the current state change, so the saved pointer is compared before
  // it is used.
  if (st == cur_state) log_line(st->session_log, text);
  return 1;
}

void fe_print(const char* text, int no_cmd_log) { print_line(text, no_cmd_log, 0); }
void fe_print_raw(const char* text, int no_cmd_log) { print_line(text, no_cmd_log, 1); }

// ---- the screen ----

void fe_screen_hold() { scr.hold++; }

void fe_screen_release() {
  // The last hold ends in a refresh, which itself clears the count; an inner one only steps it
  // down.
  if (scr.hold <= 1)
    fe_refresh();
  else
    scr.hold--;
}

void gui_screen_set_hold(int n) { scr.hold = n; }

void fe_screen_init() { scr.hold++; }
void fe_screen_restore() {}

void fe_refresh() {
  // While the current instance is not the current device's own, the old copy stays, yet the hold
  // is still cleared and a repaint asked for.
  if (!cur_inst || cur_inst == device_inst_table[cur_device]) {
    for (int r = 0; r < scr.rows; r++) {
      int b = buf_row(r);
      memcpy(scr.shown_text[r], scr.text[b], size_t(scr.cols));
      memcpy(scr.shown_attr[r], scr.attr[b], size_t(scr.cols));
    }
  }
  scr.hold = 0;
  // The window repaints from the copy when the loop is next idle; no
  // events are processed here, in the middle of a command.
  gui_session_repaint();
}

void fe_set_cursor(int row, int col) {
  if (scr.hold <= 0) fe_refresh();
  scr.cur_row = clamp(row, 0, scr.rows - 1);
  scr.cur_col = clamp(col, 0, scr.cols - 1);
}

// Mode 1 obeys the attribute bytes 7 and 15, mode 2 is bright throughout and mode 3 reads braces
// as markup; the attribute bytes are never stored as text.
void fe_write_text(const char* text, int mode) {
  int b = buf_row(scr.cur_row);
  int col = scr.cur_col;
  int bright = mode == 2;
  for (const char* p = text ? text : ""; *p; p++) {
    char c = *p;
    if (c == '\t' || c == '\n') {
      // The column does not move, so text after a tab or newline continues where it stopped:
      // "ab\ncd" shows as "abcd".
      blank_from(b, col);
      continue;
    }
    if (c == ATTR_BRIGHT || c == ATTR_NORMAL) {
      if (mode == 1) bright = c == ATTR_BRIGHT;
      continue;
    }
    if (c == '$' && (p[1] == '{' || p[1] == '}')) {
      c = *++p;
    } else if (mode == 3 && (c == '{' || c == '}')) {
      bright = c == '{';
      continue;
    }
    if (col < SCREEN_COLS_MAX) {
      scr.text[b][col] = c;
      scr.attr[b][col] = bright ? ATTR_BRIGHT : ATTR_NORMAL;
      col++;
    }
  }
  blank_from(b, col);
  // Text may be stored past the visible width, but the cursor stops at the last visible column.
  scr.cur_col = col < scr.cols - 1 ? col : scr.cols - 1;
}

void fe_put_char(int c) {
  fe_screen_hold();
  int b = buf_row(scr.cur_row);
  if (scr.cur_col < SCREEN_COLS_MAX) {
    scr.text[b][scr.cur_col] = char(c);
    scr.attr[b][scr.cur_col] = ATTR_NORMAL;
  }
  if (scr.cur_col < scr.cols - 1) scr.cur_col++;
  fe_screen_release();
}

void fe_put_text_at(int row, int col, const char* text, int mode) {
  fe_screen_hold();
  scr.cur_row = clamp(row, 0, scr.rows - 1);
  // Limited by storage, not by the visible width: column 100 on an 80-column screen is written out
  // of sight instead of over column 79.
  scr.cur_col = clamp(col, 0, SCREEN_COLS_MAX - 1);
  fe_write_text(text, mode);
  fe_screen_release();
}

void fe_scroll(int lines) {
  if (!cur_state || !cur_state->ring) return;
  // The callback draws by moving the shared cursor, so the caller's position is saved here and put
  // back afterwards.
  int row = scr.cur_row, col = scr.cur_col;
  fe_screen_hold();
  ses_ring_scroll(cur_state->ring, lines, scr.rows, &scr.first,
                  [](void*, int r, const char* text) {
                    scr.cur_row = r;
                    scr.cur_col = 0;
                    fe_write_text(text, 1);
                  }, nullptr);
  scr.cur_row = row;
  scr.cur_col = col;
  fe_screen_release();
}

void fe_show_view(const fe_view_row* rows) {
  fe_screen_hold();
  // With no offset, screen rows and buffer rows are the same and the loop can index directly. Null
  // rows blank the screen.
  scr.first = 0;
  for (int r = 0; r < scr.rows; r++) {
    int n = 0;
    if (rows && r < 100)
      for (; n < scr.cols && rows[r][n]; n++) {
        scr.text[r][n] = rows[r][n];
        scr.attr[r][n] = ATTR_NORMAL;
      }
    blank_from(r, n);
  }
  fe_screen_release();
}

void fe_select_session(int dev) {
  if (dev < 0 || dev >= DEV_LIMIT || !dbg_state_table[dev]) return;
  // Must come before cur_state is read, as the rest works on the newly chosen device.
  dev_make_current(dev);
  dbg_state* st = cur_state;
  if (st->ring) st->ring->below = scr.rows;
  if (st->view_mode == VIEW_ASM || st->view_mode == VIEW_SOURCE) {
    src_refresh_view(SRC_VIEW_FOLLOW);
    gui_session_scroll_range(0, st->view_file_lines, st->view_first_line);
  } else {
    gui_session_scroll_range(0, SES_RING_LINES, SES_RING_LINES);
    fe_scroll(SES_RING_LINES);
  }
}

int fe_check_interrupt() {
  if (!cur_inst) return ses_interrupt_request.load();
  // The exchange consumes the request once, while abort stays set on the instance. Without an
  // instance the request is only read and stays pending.
  if (ses_interrupt_request.exchange(0)) cur_inst->abort = 1;
  return cur_inst->abort;
}

// ---- what the Session window uses ----

void gui_screen_layout(int rows, int cols) {
  scr.rows = clamp(rows, 1, SCREEN_ROWS_MAX);
  scr.cols = clamp(cols, 1, SCREEN_COLS_MAX);
  scr.page = scr.rows;
  // The core's views and listings size themselves by the session area.
  scr_rows = scr.rows + 3;
  scr_cols = scr.cols < 255 ? scr.cols : 255;
  scr.hold++;
  // An offset from a taller screen could lie outside the new row count, for example 20 with 10
  // rows.
  scr.first = 0;
  for (int r = 0; r < SCREEN_ROWS_MAX; r++) blank_from(r, 0);
  scr.cur_row = clamp(scr.cur_row, 0, scr.rows - 1);
  scr.cur_col = clamp(scr.cur_col, 0, scr.cols - 1);
}

void gui_screen_move_cursor(int drow) {
  scr.cur_row = clamp(scr.cur_row + drow, 0, scr.rows - 1);
  scr.cur_col = clamp(scr.cur_col, 0, scr.cols - 1);
}

int gui_screen_rows() { return scr.rows; }
int gui_screen_cols() { return scr.cols; }

const char* gui_screen_shown_text(int row) { return scr.shown_text[clamp(row, 0, SCREEN_ROWS_MAX - 1)]; }
const unsigned char* gui_screen_shown_attr(int row) {
  return scr.shown_attr[clamp(row, 0, SCREEN_ROWS_MAX - 1)];
}

// Reads the copy, so text written since the last refresh is not in it.
std::string gui_screen_row_text(int row) {
  if (row < 0 || row >= scr.rows) return "";
  std::string s(scr.shown_text[row], size_t(scr.cols));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void gui_more_box_forget() {
  if (more_box) more_box->destroy();
  more_box = nullptr;
}

void gui_session_reset() {
  // Only the reference is dropped: gui_reset has shut the kit down by the time it calls this.
  more_box = nullptr;
  scr.first = 0;
  scr.cur_row = scr.cur_col = 0;
  scr.hold = 0;
  for (int r = 0; r < SCREEN_ROWS_MAX; r++) blank_from(r, 0);
  memset(scr.shown_text, ' ', sizeof scr.shown_text);
  memset(scr.shown_attr, ATTR_NORMAL, sizeof scr.shown_attr);
}

}  // namespace DSP_NS
