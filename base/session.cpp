/*
 * Holds the session's shared state and carries text to the front end. Lines enter the ring through
 * ses_ring_push and come back through ses_ring_scroll, the two sharing current and below as the
 * position of the view. File errors end in ses_report_file_error, which escapes the path and
 * shortens it to fit before fe_report_error gets it; a failing log reaches it through the errno
 * variants.
 */
#include "base/session.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fe.h"
#include "base/alloc.h"

namespace DSP_NS {

ses_ring* ses_shared_ring = nullptr;
int scr_rows = 24;
int scr_cols = 80;
char ses_last_error[256];
int ses_quit_on_error = 0;
int ses_exit_status = 0;
int ses_paging = 0;
int ses_paging_count = 0;
std::atomic<int> ses_interrupt_request{0};
int ses_last_printing_device = 0;
FILE* ses_cmd_log = nullptr;
char ses_cmd_log_path[256];

ses_ring* ses_ring_create() {
  auto* ring = static_cast<ses_ring*>(dsp_alloc(sizeof(ses_ring), 1));
  if (!ring) return nullptr;
  ring->lines = static_cast<char (*)[SES_LINE_WIDTH]>(
      dsp_alloc(sizeof(char[SES_RING_LINES][SES_LINE_WIDTH]), 1));
  if (!ring->lines) {
    dsp_free(ring);
    return nullptr;
  }
  return ring;
}

void ses_ring_destroy(ses_ring* ring) {
  if (!ring) return;
  dsp_free(ring->lines);
  dsp_free(ring);
}

void ses_ring_clear(ses_ring* ring) {
  if (!ring) return;
  ring->current = 0;
  ring->below = 0;
  // Scrolling back can reach slots not written since, so old text has to go too.
  memset(ring->lines, 0, sizeof(char[SES_RING_LINES][SES_LINE_WIDTH]));
}

// A null text still reaches the front end, but the stored error stays.
void ses_set_error_line(const char* text) {
  // Passing ses_last_error itself skips the copy, as snprintf must not read from the buffer it
  // writes.
  if (text && text != ses_last_error) snprintf(ses_last_error, sizeof ses_last_error, "%s", text);
  fe_set_error_line(text);
}

void ses_set_help_line(const char* text) { fe_set_help_line(text); }

// The slot still holds the line from 100 pushes ago until the caller overwrites it.
char* ses_ring_push(ses_ring* ring) {
  ring->current = (ring->current + 1) % SES_RING_LINES;
  ring->below++;
  return ring->lines[ring->current];
}

void ses_ring_scroll(ses_ring* rg, int lines, int rows, int* first,
                     void (*draw)(void* ctx, int row, const char* text), void* ctx) {
  int s = rows;
  if (lines > 0) {
    int n = lines > rg->below ? rg->below : lines;
    // With 21 rows, 30 lines below and a move of 30, below drops to 21 at once and 21 lines are
    // drawn, ending at 0.
    if (n > s) {
      // Lines that would scroll out again at once are not drawn.
      rg->below -= n - s;
      n = s;
    }
    for (int i = 0; i < n; i++) {
      *first = (*first + 1) % s;
      rg->below--;
      // The bottom row shows the line below places behind current; the second modulo brings a
      // negative remainder back into 0..99.
      int idx = ((rg->current - rg->below) % SES_RING_LINES + SES_RING_LINES) % SES_RING_LINES;
      draw(ctx, s - 1, rg->lines[idx]);
    }
  } else if (lines < 0) {
    int d = -lines;
    // The screen's own rows count against the ring: 21 rows at the newest line leave 79 to go
    // back.
    int room = SES_RING_LINES - s - rg->below;
    if (d > room) d = room;
    if (d < 0) d = 0;
    if (d > s) {
      rg->below += d - s;
      d = s;
    }
    for (int i = 0; i < d; i++) {
      *first = (*first - 1 + s) % s;
      rg->below++;
      // The top row lies rows - 1 lines before the bottom one: current 5, below 1 and 21 rows give
      // -16, which wraps to 84.
      int idx = rg->current - rg->below - (s - 1);
      idx = (idx % SES_RING_LINES + SES_RING_LINES) % SES_RING_LINES;
      draw(ctx, 0, rg->lines[idx]);
    }
  }
}

std::string ses_literal(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; p++) {
    if (*p == '{' || *p == '}') out += '$';
    out += *p;
  }
  return out;
}

std::string ses_plain_text(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; p++) {
    // A "$" not followed by a brace is ordinary text and stays.
    if (*p == '$' && (p[1] == '{' || p[1] == '}'))
      out += *++p;
    else if (*p != '{' && *p != '}')
      out += *p;
  }
  return out;
}

namespace {

// The characters of path, from the front (or from the back), whose session
// text takes at most room characters.
size_t literal_fit(const char* path, size_t len, size_t room, bool from_back) {
  size_t used = 0, n = 0;
  for (; n < len; n++) {
    char c = path[from_back ? len - 1 - n : n];
    // A brace takes two places because ses_literal puts "$" before it; counting both keeps the
    // pair from being split.
    size_t w = c == '{' || c == '}' ? 2 : 1;
    if (used + w > room) break;
    used += w;
  }
  return n;
}

}  // namespace

void ses_report_file_error(const char* what, const char* path, const char* reason) {
  std::string end = reason && *reason ? std::string(": ") + reason : std::string();
  std::string name = ses_literal(path);
  size_t fixed = strlen(what) + end.size();
  static const char gap[] = "...";
  if (fixed + name.size() > SES_ERROR_TEXT_MAX && fixed + sizeof gap + 8 <= SES_ERROR_TEXT_MAX) {
    // A third of the room for the path's beginning, the rest for its end,
    // where the file's own name is.
    size_t room = SES_ERROR_TEXT_MAX - fixed - (sizeof gap - 1);
    size_t len = strlen(path);
    size_t head = literal_fit(path, len, room / 3, false);
    std::string front = ses_literal(std::string(path, head).c_str());
    // Measured against the front's escaped size, so places the front could not fill go to the end.
    size_t tail = literal_fit(path, len, room - front.size(), true);
    name = front + gap + ses_literal(path + len - tail);
  }
  fe_report_error((what + name + end).c_str());
}

void ses_report_file_errno(const char* what, const char* path, int err) {
  ses_report_file_error(what, path, strerror(err ? err : EIO));
}

void ses_report_write_error(const char* path, int err) { ses_report_file_errno("Error writing file:", path, err); }

void ses_log_line(FILE** log, char* path, const char* text) {
  FILE* f = *log;
  if (!f) return;
  // Cleared first, so a failure that sets no errno is reported as EIO and not with a stale reason.
  errno = 0;
  if (fputs(text, f) >= 0 && fputc('\n', f) != EOF && fflush(f) == 0) return;
  // Saved before the calls below can change it.
  int err = errno;
  char name[sizeof ses_cmd_log_path];
  // Copied because path is emptied before the report needs the name.
  snprintf(name, sizeof name, "%s", path);
  // Closed before the report, which is itself a session line.
  *log = nullptr;
  path[0] = 0;
  fclose(f);
  ses_report_write_error(name, err);
}

namespace {
constexpr size_t FE_PRINTF_CHARS = 600;
}  // namespace

namespace {
// The line formatted, then printed as it is or through the markup.
void fe_vprintf(bool raw, int no_cmd_log, const char* fmt, va_list ap) {
  char text[FE_PRINTF_CHARS];
  // Longer output is cut to 599 characters.
  vsnprintf(text, sizeof text, fmt, ap);
  if (raw) fe_print_raw(text, no_cmd_log);
  else fe_print(text, no_cmd_log);
}
}  // namespace

void fe_printf(int no_cmd_log, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fe_vprintf(false, no_cmd_log, fmt, ap);
  va_end(ap);
}

void fe_printf_raw(int no_cmd_log, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fe_vprintf(true, no_cmd_log, fmt, ap);
  va_end(ap);
}

}  // namespace DSP_NS
