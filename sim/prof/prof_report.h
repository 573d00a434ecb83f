// The profiler's report writer: one stream of formatted output becomes a
// plain text report and its PostScript twin, both paginated with a header on
// every page. Each piece of output says by its first byte whether it is for
// both files, one of them, or raw PostScript, and may carry field commands
// (a PostScript column, a repeated fill character, a number of fixed width).
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/config.h"

namespace DSP_NS {

// First bytes of formatted output (string literals, to be joined with a format).
#define PROF_TEXT_ONLY "\x80"
#define PROF_PS_ONLY "\x81"
#define PROF_PS_RAW "\x82"
// Field commands are enclosed in a pair of these.
#define PROF_FIELD "\x83"

enum prof_font_index : int {
  PF_HELVETICA = 0,
  PF_HELVETICA_OBLIQUE = 1,
  PF_HELVETICA_BOLD = 2,
  PF_COURIER = 3,
  PF_COURIER_BOLD = 4,
  PF_COURIER_OBLIQUE = 5,
  PF_TIMES_ITALIC = 6,
};

// Font operations of prof_font.
enum : int {
  PF_PUSH = 0,           // (font, size)
  PF_PUSH_SIZE = 1,      // (size): the current font
  PF_PUSH_FONT = 2,      // (font): the current size
  PF_SELECT = 3,         // (font, size), no push
  PF_SELECT_SIZE = 4,    // (size)
  PF_SELECT_FONT = 5,    // (font)
  PF_POP = 6,
  PF_RESELECT = 7,
};

// Lines a page holds: text (header included) and PostScript.
constexpr int PROF_TEXT_PAGE_LINES = 59;
constexpr int PROF_PS_PAGE_LINES = 63;
// Characters of one PostScript text line before escaping.
constexpr int PROF_PS_LINE_MAX = 120;
// Characters of Courier 10 (6 points each) that the page holds between its
// left margin and as wide a margin on the right: (612 - 2 x 25) / 6.
constexpr int PROF_PS_NOTE_COLUMNS = 93;

// Opens both reports for a profile (the PostScript one is always rewritten
// whole; the text one appends with mode "r+"). 0 when open, -1 when a file
// could not be opened (reported with severity 1 by the file routine).
int prof_report_open(const char* object_path, const char* report_name, const char* mode);
// Closes both reports; nothing when none is open.
void prof_report_close();
// The files of the last report that were cut, each as "file: reason" with
// the reason of its first failed write, in the order they failed; false
// when both were written whole. Taken once.
bool prof_report_take_failures(std::vector<std::string>* files);

// Starts a report on streams the caller opened (the writer then owns and
// closes them). The object path names the program in the page headers.
void prof_report_attach(FILE* text, FILE* ps, const char* object_path, const char* text_name = "",
                        const char* ps_name = "");

// The time of the page headers and the seed of the call graph's jitter.
// Fixed values make reports reproducible; unfixed, both come from the clock
// when the report is opened.
void prof_report_fix_time(bool fixed, time_t when, uint32_t seed);
// The next jitter number, below the limit (0 when the limit is not positive).
int prof_report_random(int below);

void prof_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void prof_font(int operation, int a = 0, int b = 0);
void prof_title(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line of its own in both reports (severity-3 profiler messages too).
void prof_report_line(const char* line);

// Field commands for both files: n blanks; a rule of n dashes (drawn in
// PostScript); the PostScript x position; a number field of width w
// (formatted text given, left-justified with left set).
void prof_pad(int n);
void prof_fill(char fill, int n);
void prof_rule(int n);
void prof_column(int x);
void prof_num(int width, bool left, const char* formatted);
void prof_num_u(int width, bool left, unsigned long value);
// Text only: the same fields for the text file alone.
void prof_pad_text(int n);

// A text made safe for a PostScript string: cut to PROF_PS_LINE_MAX
// characters, then '\', '(' and ')' escaped.
std::string prof_ps_string(const char* text);

// The writer's page bookkeeping, for tests.
struct prof_report_pages {
  int text_page, text_lines, ps_page, ps_lines, font_depth;
};
prof_report_pages prof_report_state();

// What fails the report (font stack overflow or underflow): raised through
// the profiler's recovery point by the report's owner. Tests may replace it.
typedef void (*prof_report_fail_fn)();
void prof_report_on_fail(prof_report_fail_fn fail);

}  // namespace DSP_NS
