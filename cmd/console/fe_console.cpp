// Console versions of the front-end hooks: the session ring, the screen
// buffers and their drawing on the terminal, paging, errors and keys.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "cmd/entry.h"
#include "core/run.h"
#include "base/session.h"
#include "platform/term.h"
#include "model/device.h"
#include "cmd/macro.h"

namespace DSP_NS {

int con_plain = 0;

namespace {

constexpr int BUF_ROWS = 100;
constexpr int BUF_COLS = 256;
constexpr int ATTR_NORMAL = 7;
constexpr int ATTR_BRIGHT = 15;
constexpr int MAX_ROWS = 99;
constexpr int MAX_COLS = 255;
// The bottom rows live in fixed buffer rows, apart from the session ring.
constexpr int BOTTOM_BUF_ROW = 97;

char scr_text[BUF_ROWS][BUF_COLS + 1];
unsigned char scr_attr[BUF_ROWS][BUF_COLS];
int scr_first = 0;
int scr_cur_row = 0;
int scr_cur_col = 0;
int scr_hold = 0;

// What the terminal shows now, per screen row, so a refresh sends only the
// rows that changed.
char shown_text[BUF_ROWS][BUF_COLS];
unsigned char shown_attr[BUF_ROWS][BUF_COLS];
int shown_valid = 0;

int con_terminal = 0;   // a terminal (real or a test's) is being drawn
int con_fake = 0;       // a test's terminal: no terminal settings to change
int con_polling = 0;    // a polling key read is active
int plain_line_open = 0;  // plain mode: a prompt waits for the rest of its line

// Standard output went away (the reader of the pipe ended): nothing more is
// written to it, and the session ends at the next line it would read, as at
// the end of input but with status 1. The command running goes on to its
// end, into the logs.
int output_closed = 0;

// After a failed write to standard output.
void output_failed() {
  if (errno == EPIPE) output_closed = 1;
}

// Plain mode: the view last written to standard output, so that a view shown
// again unchanged is not written again; -1 rows while the session shows.
char plain_view_text[BUF_ROWS][BUF_COLS + 1];
int plain_view_rows = -1;

int buf_row(int row) {
  int s = ses_rows();
  if (row < 0) row = 0;
  if (row < s) return (scr_first + row) % s;
  int k = row - s;
  return BOTTOM_BUF_ROW + (k > 2 ? 2 : k);
}

void blank_row(int b, int from) {
  for (int c = from; c < BUF_COLS; c++) {
    scr_text[b][c] = ' ';
    scr_attr[b][c] = ATTR_NORMAL;
  }
  scr_text[b][BUF_COLS] = 0;
}

void clear_buffers() {
  for (int b = 0; b < BUF_ROWS; b++) blank_row(b, 0);
  scr_first = 0;
  scr_hold = 0;
  shown_valid = 0;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Takes the window size; the session area needs at least one row.
void take_size(int rows, int cols) {
  scr_rows = clamp(rows, 4, MAX_ROWS);
  scr_cols = clamp(cols, 10, MAX_COLS);
}

// One cell to the terminal: control characters never reach it, and Latin-1
// letters travel as UTF-8.
void emit_cell(unsigned char c) {
  char b[2];
  if (c < 32 || c == 127 || (c >= 128 && c < 160)) {
    plat::term_out(" ", 1);
  } else if (c < 128) {
    b[0] = char(c);
    plat::term_out(b, 1);
  } else {
    b[0] = char(0xc0 | (c >> 6));
    b[1] = char(0x80 | (c & 0x3f));
    plat::term_out(b, 2);
  }
}

void draw_row(int row) {
  int b = buf_row(row);
  int cols = scr_cols;
  if (shown_valid && memcmp(shown_text[row], scr_text[b], size_t(cols)) == 0 &&
      memcmp(shown_attr[row], scr_attr[b], size_t(cols)) == 0)
    return;
  plat::term_move(row, 0);
  int bright = 0;
  plat::term_attr(0);
  for (int c = 0; c < cols; c++) {
    int hi = scr_attr[b][c] == ATTR_BRIGHT;
    if (hi != bright) {
      plat::term_attr(hi);
      bright = hi;
    }
    emit_cell(static_cast<unsigned char>(scr_text[b][c]));
  }
  if (bright) plat::term_attr(0);
  memcpy(shown_text[row], scr_text[b], size_t(cols));
  memcpy(shown_attr[row], scr_attr[b], size_t(cols));
}

void draw_screen() {
  for (int r = 0; r < scr_rows; r++) draw_row(r);
  shown_valid = 1;
  plat::term_move(scr_cur_row, scr_cur_col);
  plat::term_flush();
}

// A line as the session shows it, to standard output: markup switches are
// not characters.
void plain_line(const char* line) {
  // (a raw line may be longer than a screen row: a command line of 255
  // letters beyond ASCII)
  char out[CMD_LINE_BYTES + 1];
  size_t n = strnlen(line, CMD_LINE_BYTES);
  if (!memchr(line, 7, n) && !memchr(line, 15, n)) {
    memcpy(out, line, n);
  } else {
    n = 0;
    for (const char* p = line; *p && n < size_t(CMD_LINE_BYTES); p++)
      if (*p != 7 && *p != 15) out[n++] = *p;
  }
  out[n++] = '\n';
  if (!output_closed && fwrite(out, 1, n, stdout) != n) output_failed();
  plain_line_open = 0;
}

// Step 2 of printing: into the ring, markup converted unless raw.
int store_line(const char* text, int raw) {
  if (!cur_state || !cur_state->ring) return 0;
  char* dst = ses_ring_push(cur_state->ring);
  int n = 0;
  // Most lines carry no markup (no brace where the copy reads one): they
  // are copied as they are.
  size_t whole = strnlen(text, SES_LINE_WIDTH - 1);
  // (a line cut for the ring is cut between two characters: a command
  // line of 255 letters beyond ASCII holds more bytes than a ring line)
  if (text[whole])
    while (whole > 0 && (static_cast<unsigned char>(text[whole]) & 0xc0) == 0x80) whole--;
  size_t brace = raw ? 0 : strcspn(text, "{}");
  if (raw || !text[brace] || brace > whole) {
    memcpy(dst, text, whole);
    dst[whole] = 0;
  } else {
    for (const char* p = text; *p && n < SES_LINE_WIDTH - 1; p++) {
      char c = *p;
      if (c == '$' && (p[1] == '{' || p[1] == '}')) {
        c = *++p;
      } else if (c == '{') {
        c = 15;
      } else if (c == '}') {
        c = 7;
      }
      dst[n++] = c;
    }
    dst[n] = 0;
  }
  if (con_plain) {
    // (a raw line, a command line's echo among them, goes out whole)
    plain_line(raw ? text : dst);
    if (cur_state->view_mode == VIEW_SESSION) plain_view_rows = -1;
  }
  return 1;
}

// Plain mode: a view as the screen shows it, rows without their trailing
// blanks and without the empty rows at its end, when it differs from the
// one written last.
void plain_view(const fe_view_row* rows, int count) {
  char text[BUF_ROWS][BUF_COLS + 1];
  int used = 0;
  for (int r = 0; r < count; r++) {
    int n = 0;
    for (; n < BUF_COLS && rows[r][n]; n++) text[r][n] = rows[r][n];
    while (n > 0 && text[r][n - 1] == ' ') n--;
    text[r][n] = 0;
    if (n > 0) used = r + 1;
  }
  bool same = used == plain_view_rows;
  for (int r = 0; same && r < used; r++) same = strcmp(text[r], plain_view_text[r]) == 0;
  if (same) return;
  for (int r = 0; r < used; r++) {
    memcpy(plain_view_text[r], text[r], sizeof text[r]);
    con_plain_text(text[r]);
    con_plain_text("\n");
  }
  plain_view_rows = used;
  plain_line_open = 0;
}

void page_pause() {
  ses_paging_count = 0;
  fe_put_text_at(con_help_row(), 0, "{More: Type any key to continue.}\t", 3);
  fe_refresh();
  if (con_wait_key() == plat::TERM_KEY_INTERRUPT) ses_interrupt_request = 1;
  fe_put_text_at(con_help_row(), 0, "", 0);
  fe_screen_hold();
}

void print_line(const char* text, int no_cmd_log, int raw) {
  if (!text) text = "";
  // Device lines tell the devices apart in a ring they share.
  if (!cfg_rules.ring_per_device && cur_device != ses_last_printing_device && cur_state) {
    ses_last_printing_device = cur_device;
    char header[32];
    snprintf(header, sizeof header, "{BORV #%d}", cur_device);
    store_line(header, 0);
  }
  if (!store_line(text, raw)) return;
  if (!con_plain && cur_inst && cur_inst == device_inst_table[cur_device] &&
      cur_state->view_mode == VIEW_SESSION) {
    fe_scroll(cur_state->ring->below);
    if (ses_paging && ++ses_paging_count >= ses_rows()) page_pause();
  }
  if (!no_cmd_log) ses_log_line(&ses_cmd_log, ses_cmd_log_path, text);
  ses_log_line(&cur_state->session_log, cur_state->session_log_path, text);
}

void input_ended() {
  if (con_plain && plain_line_open) con_plain_text("\n");
  console_end_of_input();
  // The loop's quit ends the process; should it return, end here.
  fe_screen_restore();
  exit(0);
}

// Plain mode reads standard input in whole lines: the line being read, kept
// across reads that end early (a signal, a time-out while devices run).
struct plain_input {
  unsigned char head[8];  // the first bytes as they came, for the line's key
  int head_len = 0;
  char text[CMD_LINE_BYTES];
  cmd_line_cut cut{text, sizeof text};
  bool complete = false;
  bool kept = false;  // a question did not take it: it is read again
};
plain_input plain_in;
unsigned plain_lines_taken = 0;  // whole lines handed out, kept ones again

void plain_reset() {
  plain_in.head_len = 0;
  plain_in.cut = cmd_line_cut(plain_in.text, sizeof plain_in.text);
  plain_in.complete = false;
  plain_in.kept = false;
}

// Reads on with the current line; 1 once it is whole. The end of input
// ends a last line that has no newline, and then the session.
int plain_read_line(int timeout_ms) {
  if (plain_in.complete && plain_in.kept) {
    plain_in.kept = false;
    plain_lines_taken++;
    return 1;
  }
  if (plain_in.complete) plain_reset();
  for (;;) {
    int b = plat::term_read_byte(timeout_ms);
    if (b == plat::TERM_KEY_EOF && plain_in.head_len == 0) input_ended();
    if (b == plat::TERM_KEY_EOF || b == '\n') {
      plain_in.complete = true;
      plain_lines_taken++;
      return 1;
    }
    if (b < 0) return 0;
    if (plain_in.head_len < int(sizeof plain_in.head)) plain_in.head[plain_in.head_len++] = (unsigned char)b;
    plain_in.cut.put(b);
  }
}

// The answer a whole line can be: Enter for an empty line, its character
// for a line of one, else none (-1). Blanks around it do not count.
int plain_line_answer() {
  size_t n = plain_in.cut.n;
  while (n > 0 && (plain_in.text[n - 1] == ' ' || plain_in.text[n - 1] == '\t')) n--;
  if (plain_in.cut.refusal() || n > 1) return -1;
  return n == 0 ? plat::TERM_KEY_ENTER : static_cast<unsigned char>(plain_in.text[0]);
}

// The line just read was no answer: it stays for the command line.
void plain_not_answered(const char* outcome) {
  plain_in.kept = true;
  char text[96];
  snprintf(text, sizeof text, "Not an answer: %s; the line runs as the next command", outcome);
  fe_print(text, 1);
}

// Plain mode: the core's prompts to go on take an empty line; any other
// line goes on as the key would and stays for the command line. taken:
// the count of lines handed out before the key was read.
int plain_go_on(int key, unsigned taken) {
  if (key <= 0 || plain_lines_taken == taken) return key;
  if (plain_line_answer() != plat::TERM_KEY_ENTER) plain_not_answered("going on");
  return plat::TERM_KEY_ENTER;
}

// The key of a whole line: its first key, Enter for an empty line.
int plain_line_key() {
  int n = plain_in.head_len;
  while (n > 0 && plain_in.head[n - 1] == '\r') n--;  // CR LF line ends
  int used;
  int k = plat::term_decode(plain_in.head, n, &used, 0);
  return k > 0 ? k : 13;
}

// One key, or TERM_KEY_NONE after a signal or time-out; resizes are
// handled here. In plain mode a key is one whole line.
int next_key(int timeout_ms) {
  if (con_plain) {
    if (!output_closed && fflush(stdout) != 0) output_failed();
    if (output_closed) console_output_closed();
    return plain_read_line(timeout_ms) ? plain_line_key() : plat::TERM_KEY_NONE;
  }
  plat::term_flush();
  int k = plat::term_read_key(timeout_ms);
  if (k == plat::TERM_KEY_EOF) input_ended();
  if (k == plat::TERM_KEY_NONE && plat::term_take_resize() && con_terminal && !con_fake) {
    int rows, cols;
    if (plat::term_get_size(&rows, &cols) == 0) {
      take_size(rows, cols);
      for (int r = 0; r < BOTTOM_BUF_ROW; r++) blank_row(r, 0);
      scr_first = 0;
      shown_valid = 0;
      plat::term_clear();
      con_redraw_session();
      fe_refresh();
    }
    return 0;  // tells the line editor to draw its line again
  }
  return k;
}

}  // namespace

// ---- printing ----

void fe_print(const char* text, int no_cmd_log) { print_line(text, no_cmd_log, 0); }

void fe_print_raw(const char* text, int no_cmd_log) { print_line(text, no_cmd_log, 1); }

void fe_report_error(const char* text) {
  if (cur_state) cur_state->view_mode = VIEW_SESSION;
  snprintf(ses_last_error, sizeof ses_last_error, "%s", text ? text : "");
  char line[sizeof ses_last_error + 2];
  snprintf(line, sizeof line, "{%s}", ses_last_error);
  fe_print(line, 1);
  fe_refresh();
  if (macro_running && ses_quit_on_error) {
    ses_exit_status = 1;
    char quit_line[] = "quit ;on error";
    cmd_execute(cur_device, quit_line);
  }
}

// ---- session and scrolling ----

void fe_scroll(int lines) {
  if (!cur_state || !cur_state->ring) return;
  int row = scr_cur_row, col = scr_cur_col;
  fe_screen_hold();
  ses_ring_scroll(cur_state->ring, lines, ses_rows(), &scr_first,
                  [](void*, int r, const char* text) {
                    scr_cur_row = r;
                    scr_cur_col = 0;
                    fe_write_text(text, 1);
                  }, nullptr);
  scr_cur_row = row;
  scr_cur_col = col;
  fe_screen_release();
}

void con_redraw_session() {
  if (!cur_state || !cur_state->ring) return;
  if (con_plain && !con_terminal && cur_state->view_mode == VIEW_SESSION) {
    // Nothing shows the screen in plain mode: the newest lines are on it.
    cur_state->ring->below = 0;
    return;
  }
  cur_state->ring->below = ses_rows();
  if (cur_state->view_mode == VIEW_SESSION) {
    plain_view_rows = -1;
    fe_scroll(SES_RING_LINES);
  } else {
    src_refresh_view(SRC_VIEW_FOLLOW);
  }
}

void fe_select_session(int dev) {
  if (dev < 0 || dev >= DEV_LIMIT || !dbg_state_table[dev]) return;
  dev_make_current(dev);
  con_redraw_session();
}

// ---- screen buffers ----

void fe_refresh() {
  if (con_terminal && !con_plain && cur_inst == device_inst_table[cur_device]) draw_screen();
  scr_hold = 0;
}

void fe_screen_hold() { scr_hold++; }

void fe_screen_release() {
  if (scr_hold <= 1)
    fe_refresh();
  else
    scr_hold--;
}

void fe_set_cursor(int row, int col) {
  if (scr_hold <= 0) fe_refresh();
  scr_cur_row = clamp(row, 0, scr_rows - 1);
  scr_cur_col = clamp(col, 0, scr_cols - 1);
  if (con_terminal && !con_plain) {
    plat::term_move(scr_cur_row, scr_cur_col);
    plat::term_flush();
  }
}

void fe_put_char(int c) {
  int b = buf_row(scr_cur_row);
  if (scr_cur_col < BUF_COLS) {
    scr_text[b][scr_cur_col] = char(c);
    scr_attr[b][scr_cur_col] = ATTR_NORMAL;
  }
  if (scr_cur_col < scr_cols - 1) scr_cur_col++;
}

void fe_put_text_at(int row, int col, const char* text, int mode) {
  scr_cur_row = clamp(row, 0, scr_rows - 1);
  scr_cur_col = clamp(col, 0, BUF_COLS - 1);
  fe_write_text(text, mode);
}

void fe_write_text(const char* text, int mode) {
  int b = buf_row(scr_cur_row);
  int col = scr_cur_col;
  int bright = mode == 2;
  auto put = [&](char c) {
    if (col < BUF_COLS) {
      scr_text[b][col] = c;
      scr_attr[b][col] = bright ? ATTR_BRIGHT : ATTR_NORMAL;
      col++;
    }
  };
  for (const char* p = text ? text : ""; *p; p++) {
    char c = *p;
    if (c == '\t' || c == '\n') {
      blank_row(b, col);
      continue;
    }
    switch (mode) {
      case 0:
        if (c != 7 && c != 15) put(c);
        break;
      case 1:
        if (c == 15)
          bright = 1;
        else if (c == 7)
          bright = 0;
        else
          put(c);
        break;
      case 3:
        if (c == '$' && (p[1] == '{' || p[1] == '}'))
          put(*++p);
        else if (c == '{')
          bright = 1;
        else if (c == '}')
          bright = 0;
        else
          put(c);
        break;
      default:
        put(c);
        break;
    }
  }
  blank_row(b, col);
  scr_cur_col = col < scr_cols - 1 ? col : scr_cols - 1;
}

void fe_show_view(const fe_view_row* rows) {
  scr_first = 0;
  int s = ses_rows();
  for (int r = 0; r < s; r++) {
    int n = 0;
    if (rows)
      for (; n < BUF_COLS && rows[r][n]; n++) {
        scr_text[r][n] = rows[r][n];
        scr_attr[r][n] = ATTR_NORMAL;
      }
    blank_row(r, n);
  }
  if (con_plain && rows) plain_view(rows, s);
  if (scr_hold <= 0) fe_refresh();
}

// ---- keys ----

int con_wait_key() {
  for (;;) {
    int k = next_key(-1);
    if (k > 0) return k;
    if (ses_interrupt_request.load()) return plat::TERM_KEY_INTERRUPT;
  }
}

void fe_wait_key() {
  unsigned taken = plain_lines_taken;
  int k = con_wait_key();
  if (con_plain) plain_go_on(k, taken);
}

int con_read_line(char* text, size_t size, const char** refusal) {
  int k = con_read_key();
  if (text && size) snprintf(text, size, "%s", k > 0 ? plain_in.text : "");
  if (refusal) *refusal = k > 0 ? plain_in.cut.refusal() : nullptr;
  return k;
}

int fe_read_key() {
  unsigned taken = plain_lines_taken;
  int k = con_read_key();
  return con_plain ? plain_go_on(k, taken) : k;
}

int con_plain_answer(const char* answers) {
  unsigned taken = plain_lines_taken;
  int k = con_read_key();
  if (k <= 0 || plain_lines_taken == taken) return k;
  int a = plain_line_answer();
  if (a > 0 && strchr(answers, a)) return a;
  plain_not_answered("cancelled");
  return -1;
}

int con_read_key() {
  int any = 0;
  for (int i = 0; i < DEV_LIMIT; i++)
    if (dbg_state_table[i] && dbg_state_table[i]->running) any = 1;
  if (any && !con_polling) {
    con_polling = 1;
    int key = 0;
    for (;;) {
      // The run driver leaves the device current that the session is to
      // show next.
      int ran = run_drive_running();
      // A short wait per pass instead of spinning.
      int k = next_key(5);
      if (k > 0) {
        key = k;
        break;
      }
      if (!ran || k == 0) break;
    }
    con_polling = 0;
    return key;
  }
  for (;;) {
    int k = next_key(-1);
    if (k >= 0) return k;
  }
}

int fe_check_interrupt() {
  if (!cur_inst) return ses_interrupt_request.load();
  if (ses_interrupt_request.exchange(0)) cur_inst->abort = 1;
  return cur_inst->abort;
}

// ---- terminal set-up ----

void fe_screen_init() {
  plat::term_install_signals(&ses_interrupt_request);
  if (con_fake) {
    clear_buffers();
    return;
  }
  con_plain = !plat::term_is_interactive() || plat::term_open() != 0;
  con_terminal = !con_plain;
  clear_buffers();
  if (con_plain) return;
  plat::term_title("Tavrik DSP");
  int rows, cols;
  if (plat::term_get_size(&rows, &cols) == 0) take_size(rows, cols);
  plat::term_clear();
  plat::term_flush();
}

void fe_screen_restore() {
  fflush(stdout);
  if (con_fake) return;
  plat::term_close();
  con_terminal = 0;
}

void con_plain_text(const char* text) {
  if (!con_plain || !text || !*text) return;
  if (!output_closed && fputs(text, stdout) < 0) output_failed();
  plain_line_open = text[strlen(text) - 1] != '\n';
}

int con_output_closed() { return output_closed; }

// ---- test seams ----

void con_test_terminal(int in_fd, int out_fd, int rows, int cols) {
  plat::term_set_fds(in_fd, out_fd);
  plat::term_install_signals(&ses_interrupt_request);
  con_fake = 1;
  con_plain = 0;
  con_terminal = 1;
  take_size(rows, cols);
  clear_buffers();
  scr_cur_row = scr_cur_col = 0;
}

void con_test_plain(int in_fd) {
  plat::term_set_fds(in_fd, 1);
  plain_reset();
  plat::term_install_signals(&ses_interrupt_request);
  con_fake = 1;
  con_plain = 1;
  con_terminal = 0;
  take_size(24, 80);
  clear_buffers();
}

const char* con_screen_row(int row) {
  static char out[BUF_COLS + 1];
  int b = buf_row(row);
  memcpy(out, scr_text[b], BUF_COLS);
  int n = BUF_COLS;
  while (n > 0 && out[n - 1] == ' ') n--;
  out[n] = 0;
  return out;
}

int con_screen_attr(int row, int col) { return scr_attr[buf_row(row)][clamp(col, 0, BUF_COLS - 1)]; }

int con_first_row() { return scr_first; }

// The shell and the end of the session take the terminal.
void fe_system(const char* text, int wait) { ses_terminal_system(text, wait); }
void fe_quit() { ses_terminal_quit(); }

// ---- stubs of the GUI front end's hooks ----

int fe_edit_field(char*, int) { return 1; }
void* fe_alloc(size_t, int) { return nullptr; }
void* fe_realloc(void*, size_t) { return nullptr; }
void fe_free(void*) {}
void fe_data_changed(int, int) {}
void fe_close_windows(int) {}
void fe_default_path() {}
void fe_wait_box() {}
void fe_wait_poll() {}

}  // namespace DSP_NS
