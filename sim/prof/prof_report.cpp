// The profiler's report writer: text report and PostScript twin from one
// stream of formatted output.
#include "sim/prof/prof_report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <random>

#include "model/devtype.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

const char* const font_names[] = {
    "Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Courier",
    "Courier-Bold", "Courier-Oblique", "Times-Italic",
};
constexpr int font_count = int(sizeof(font_names) / sizeof(font_names[0]));
constexpr int font_stack_max = 20;

// The prolog's procedures; CHARHIGHT is the line height of the current font.
const char* const prolog_lines[] = {
    "%!PS-Adobe-1.0",
    "%%PageOrder: Ascend",
    "%%BeginProlog",
    "/TM 770 def /BM 0 def /LM 25 def /RM 612 def",
    "/sh {show} def",
    "/sp {showpage} def",
    "/sg {LM TM moveto} def",
    "/nl {currentpoint exch pop CHARHIGHT sub LM exch moveto} def",
    "/li {newpath moveto lineto stroke} def",
    "/hl {currentpoint exch pop CHARHIGHT 2 idiv sub LM exch moveto} def",
    "/sc {currentpoint exch pop moveto} def",
    "/nf {2 add /CHARHIGHT exch def findfont CHARHIGHT 2 sub      scalefont setfont} def",
    "/da {dup /s exch string def 1 sub -1 0 {s exch 45 put} for s stringwidth      "
    "0 CHARHIGHT 3 idiv rmoveto rlineto 0 CHARHIGHT 3 idiv neg rmoveto      "
    "currentpoint stroke moveto} def",
    "/cp {2 copy newpath 0 setgray 2 0 360 arc fill moveto 0 exch rmoveto      "
    "dup stringwidth pop 2 div neg 0 rmoveto sh stroke} def",
    "/ar {newpath moveto lineto atan /angle exch def      "
    "angle rotate -2 -3 rlineto +2 +3 rmoveto -2 +3 rlineto      angle neg rotate stroke} def",
    "/ra {newpath moveto -6 0 rmoveto 12 0 rlineto      "
    "-2 -3 rlineto +2 +3 rmoveto -2 +3 rlineto stroke} def",
    "/ia {newpath moveto -6 0 rmoveto -5 +3 rlineto +5 -3 rmoveto -5 -3      "
    "rlineto +5 +3 rmoveto 6 sub neg 0 rlineto 0 exch rlineto stroke} def",
    "/rv {newpath 6 90 360 arc      -2 -3 rlineto +2 +3 rmoveto +1 -3 rlineto stroke} def",
    "/rc {3 copy newpath 5 0 360 arc 1 eq {fill} if stroke      "
    "moveto pop 8 -2 rmoveto sh} def",
    "%%EndProlog",
};

enum target { TO_TEXT, TO_PS };

struct font_entry {
  // Size comes first here, while the arguments of prof_font come as font, then size; the brace
  // initialiser in prof_font depends on this order.
  int size, font;
};

// The state of the one report being written. Text and PostScript have separate page and line
// counters because their pages hold different numbers of lines, so the same output can break at
// different places in the two files. The lists of failures outlive the closing of the files and
// last until they are taken or the next report is attached.
struct writer {
  FILE* text = nullptr;
  FILE* ps = nullptr;
  std::string text_name, ps_name;
  // A file whose write failed is written no more; its first failure is
  // kept for the report's end: the file and the system's reason.
  bool text_failed = false, ps_failed = false;
  std::vector<std::string> failures;
  std::string version, date, object;
  // Lines and columns both at 0 mean that the current text page has no header yet; text_byte
  // writes it with the next byte.
  int text_page = 0, text_lines = 0, text_cols = 0;
  int ps_page = 0, ps_lines = 0;
  // Set when a page is finished. The header waits for the next output, so a report that ends
  // exactly at a page end gets no extra page.
  bool new_page = true;
  std::string line;  // the PostScript line, unescaped
  bool comment = false;
  font_entry fonts[font_stack_max] = {};
  // Index of the current font, -1 for an empty stack. prof_report_attach pushes entry 0 as the
  // base font, and PF_POP refuses to remove it.
  int top = -1;
  std::string buf;   // the last formatted output
  // Shared by both halves; this works because write_half finishes one half before the other starts
  // and clears the field at each marker.
  std::string field; // a field command being collected
  bool time_fixed = false;
  time_t fixed_when = 0;
  uint32_t fixed_seed = 0;
  std::minstd_rand jitter;
  prof_report_fail_fn fail = nullptr;
};

writer w;

void fail_report() {
  if (w.fail) w.fail();
}

// ---- the files: every byte of a report goes through here ----

void note_failure(bool text, int err) {
  bool& failed = text ? w.text_failed : w.ps_failed;
  if (failed) return;
  failed = true;
  // A failed write may leave errno at 0, so EIO stands in to give the entry a reason in every
  // case.
  w.failures.push_back((text ? w.text_name : w.ps_name) + ": " + strerror(err ? err : EIO));
}

void put_bytes(bool text, const char* s, size_t n) {
  FILE* f = text ? w.text : w.ps;
  if (!f || n == 0 || (text ? w.text_failed : w.ps_failed)) return;
  // Cleared first, so that a reason left by some earlier call is not reported for this write.
  errno = 0;
  if (fwrite(s, 1, n, f) != n) note_failure(text, errno);
}

void text_put(const char* s) { put_bytes(true, s, strlen(s)); }
void text_putc(char c) { put_bytes(true, &c, 1); }

[[gnu::format(printf, 2, 3)]] void put_format(bool text, const char* format, ...) {
  char out[512];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(out, sizeof out, format, ap);
  va_end(ap);
  // vsnprintf returns the length the whole text would have had, so the count is limited to what
  // the buffer holds: a text of 600 bytes is written as its first 511.
  if (n > 0) put_bytes(text, out, std::min(size_t(n), sizeof out - 1));
}

// Closes a report file; a failure to write its last part counts too.
void close_file(bool text) {
  // A reference to the stream pointer, so that setting it to null below marks the file as closed
  // and a second call does nothing.
  FILE*& f = text ? w.text : w.ps;
  if (!f) return;
  errno = 0;
  // fclose writes out what stdio still buffers, so a full disk may show up only here.
  if (fclose(f) != 0) note_failure(text, errno);
  f = nullptr;
}

// The version word of the simulator's banner: its second-last word.
std::string version_text() {
  // Keeps a window of the last two words: for a banner "A B C" the pairs run through ("", A), (A,
  // B) and (B, C), and B is returned. With a single word the version is left blank.
  std::string words[2];
  const char* p = dev_banner;
  while (*p) {
    while (*p == ' ') ++p;
    if (!*p) break;
    const char* s = p;
    while (*p && *p != ' ') ++p;
    words[0] = words[1];
    words[1].assign(s, size_t(p - s));
  }
  return " Version " + words[0] + " ";
}

std::string date_text(time_t when) {
  struct tm tmv;
  localtime_r(&when, &tmv);
  char out[64];
  strftime(out, sizeof out, "%a %b %e %H:%M:%S %Y", &tmv);
  return out;
}

// ---- PostScript half ----

void ps_put(const char* s) { put_bytes(false, s, strlen(s)); }

// Writes the collected line as one PostScript string and shows it. This has to come before any
// operator that moves the position or changes the font, or the text would be drawn in the wrong
// place or font. Backslash and parentheses are escaped here, so the limit in ps_store counts
// characters as the reader sees them.
void ps_flush() {
  if (w.line.empty()) return;
  std::string out = "(";
  for (char c : w.line) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  out += ") sh \n";
  ps_put(out.c_str());
  w.line.clear();
}

void ps_store(char c) {
  // Characters beyond the limit are dropped from the PostScript line only; the text file gets the
  // line in full.
  if (int(w.line.size()) < PROF_PS_LINE_MAX) w.line += c;
}

void select_font(int font, int size) {
  // An index outside the table falls back to Courier, which keeps the array access in bounds; the
  // stack entry still holds the index that was asked for.
  if (font < 0 || font >= font_count) font = PF_COURIER;
  put_format(false, "/%s %d nf\n", font_names[font], size);
}

void ps_line_byte(char c);

// Starts a PostScript page: ejects the previous one, moves to the top margin and writes the header
// in its own font, which is popped again so the body goes on in the font it had. The header
// bypasses write_half, so it cannot ask for another header.
void ps_page_header() {
  w.new_page = false;
  ++w.ps_page;
  // The comment for page 1 is already written by prof_report_attach, and there is no earlier page
  // to eject, so only later pages need this.
  if (w.ps_page > 1) put_format(false, "sp \n%%%%Page: %d \n", w.ps_page);
  ps_put("sg ");
  // The header's own line end raises this to 2, so the page is full after 61 more line ends, when
  // the count reaches 63.
  w.ps_lines = 1;
  prof_font(PF_PUSH, PF_HELVETICA_OBLIQUE, 10);
  char page[32];
  snprintf(page, sizeof page, " Page %d", w.ps_page);
  std::string head = "Tavrik Profiler" + w.version + w.date + " " + w.object + page + "\n";
  for (char c : head) ps_line_byte(c);
  prof_font(PF_POP);
  ps_put("hl ");
}

// Takes one byte of page text. Ordinary characters are only collected; a line end, a form feed or
// a font change writes them out. A semicolon switches the rest of its line to Times-Italic, and
// the line end pops that font again, so the flag and the push must stay paired.
void ps_line_byte(char c) {
  switch (c) {
    case '\t':
      for (int i = 0; i < 8; ++i) ps_store(' ');
      break;
    case '\n':
      ps_flush();
      ps_put("nl ");
      if (w.comment) {
        w.comment = false;
        prof_font(PF_POP);
      }
      if (++w.ps_lines >= PROF_PS_PAGE_LINES) {
        ps_flush();
        w.new_page = true;
      }
      break;
    case '\f':
      ps_flush();
      w.new_page = true;
      break;
    case ';':
      if (!w.comment) {
        w.comment = true;
        // prof_font flushes first, so the text before the semicolon is drawn in the old font and
        // the semicolon itself begins the italic part.
        prof_font(PF_PUSH_FONT, PF_TIMES_ITALIC);
      }
      ps_store(c);
      break;
    default:
      ps_store(c);
  }
}

// ---- text half ----

void text_header() {
  ++w.text_page;
  put_format(true, "Tavrik Profiler%s%s %s Page %d\n\n", w.version.c_str(), w.date.c_str(),
             w.object.c_str(), w.text_page);
  // The title line and the blank line below it count towards the page, which leaves 57 body lines
  // of the 59.
  w.text_lines = 2;
}

// Writes one byte and keeps the text page's counters. The header is written just before the first
// byte of a page, so a form feed right after a page has filled up adds nothing.
void text_byte(char c) {
  if (w.text_lines == 0 && w.text_cols == 0) {
    if (c == '\f') return;  // the page is new already: no empty page
    text_header();
  }
  switch (c) {
    case '\t':
      text_put("        ");
      w.text_cols += 8;
      break;
    case '\n':
      text_putc('\n');
      w.text_cols = 0;
      if (++w.text_lines >= PROF_TEXT_PAGE_LINES) {
        text_put("\f\n");
        w.text_lines = 0;
      }
      break;
    case '\f':
      text_put("\f\n");
      w.text_lines = 0;
      w.text_cols = 0;
      break;
    default:
      text_putc(c);
      ++w.text_cols;
  }
}

// ---- field commands ----

void emit(target t, char c) {
  if (t == TO_TEXT)
    text_byte(c);
  else
    ps_line_byte(c);
}

void emit(target t, const char* s) {
  for (; *s; ++s) emit(t, *s);
}

// A number too wide for its field, shortened to fit it.
std::string fit_number(const char* number, int width, bool left) {
  int c = 0;
  for (const char* p = number; *p; ++p)
    if (*p != ' ') ++c;
  if (c <= width) return number;
  char out[64];
  if (strchr(number, '.')) {
    double r = strtod(number, nullptr);
    int k = 0;
    for (double v = r; v >= 10; v /= 10) ++k;
    if (k < width - 1) {
      if (r == 0)
        snprintf(out, sizeof out, left ? "%-*d" : "%*d", width, 0);
      else
        snprintf(out, sizeof out, "%.*f", r < 1 ? width - 2 : width - k - 2, r);
      return out;
    }
  }
  long long v = strtoll(number, nullptr, 10);
  int e = 0;
  while (v > 99) {
    v /= 10;
    ++e;
  }
  std::string s;
  if (!left && width > 4) s.append(size_t(width - 4), ' ');
  snprintf(out, sizeof out, "%02llde%d", v, e);
  s += out;
  if (left && width > 4) s.append(size_t(width - 4), ' ');
  return s;
}

// Executes the text between two field markers. C is a PostScript position that the text half
// ignores, and N is an optional '-', one width digit and the number. Any other letter is a fill:
// "P-35" becomes "35 da" in PostScript, a drawn line, and 35 dashes in the text file.
void field_command(target t, const std::string& f) {
  if (f.empty()) return;
  char letter = f[0];
  if (letter == 'C') {
    if (t == TO_PS) {
      ps_flush();
      put_format(false, "%d sc ", atoi(f.c_str() + 1));
    }
    return;
  }
  if (letter == 'N') {
    size_t i = 1;
    bool left = i < f.size() && f[i] == '-';
    if (left) ++i;
    int width = i < f.size() ? f[i] - '0' : 0;
    if (width < 0 || width > 9) width = 0;
    // The minimum keeps the pointer inside the string when the width digit is absent; the number
    // is then empty.
    emit(t, fit_number(f.c_str() + std::min(i + 1, f.size()), width, left).c_str());
    return;
  }
  if (f.size() < 2) return;
  char fill = f[1];
  int n = atoi(f.c_str() + 2);
  if (t == TO_PS && fill == '-') {
    ps_flush();
    put_format(false, "%d da ", n);
    return;
  }
  for (int i = 0; i < n; ++i) emit(t, fill);
}

// Writes formatted output to one half, executing field commands.
void write_half(target t, const char* s, size_t n) {
  bool in_field = false;
  std::string& f = w.field;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c == '\x83') {
      if (in_field) {
        // Column and dash commands write PostScript directly, so a pending header must come first
        // or they would land on the finished page.
        if (t == TO_PS && w.new_page) ps_page_header();
        field_command(t, f);
      }
      in_field = !in_field;
      f.clear();
      continue;
    }
    if (in_field) {
      f += c;
      continue;
    }
    if (t == TO_TEXT) {
      if (c == '\x80') continue;
      text_byte(c);
    } else {
      if (c == '\x81') continue;
      // A form feed does not open a page by itself, so several in a row still lead to one new
      // page.
      if (w.new_page && c != '\f') ps_page_header();
      ps_line_byte(c);
    }
  }
}

// Chooses the destination by the first byte. Output is dropped unless both files are open. Raw
// PostScript is written without escaping, line counting or field commands, so its writer has to
// escape strings, for which prof_ps_string exists.
void write_out(const std::string& s) {
  if (!w.text || !w.ps || s.empty()) return;
  unsigned char first = (unsigned char)s[0];
  if (first == 0x82) {
    if (w.new_page) ps_page_header();
    ps_put(s.c_str() + 1);
    return;
  }
  if (first != 0x81) write_half(TO_TEXT, s.data(), s.size());
  if (first != 0x80) write_half(TO_PS, s.data(), s.size());
}

// Formats in two passes, the first only to measure. The copy is needed because vsnprintf uses up
// the argument list it is given. The string is one byte longer during the second pass to hold the
// terminating null. A format error gives an empty string, which write_out ignores.
void vformat(std::string* out, const char* format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    out->clear();
    return;
  }
  out->resize(size_t(n) + 1);
  vsnprintf(out->data(), out->size(), format, ap);
  out->resize(size_t(n));
}

void vwrite(const char* format, va_list ap) {
  vformat(&w.buf, format, ap);
  write_out(w.buf);
}

}  // namespace

void prof_report_fix_time(bool fixed, time_t when, uint32_t seed) {
  w.time_fixed = fixed;
  w.fixed_when = when;
  w.fixed_seed = seed;
}

int prof_report_random(int below) {
  if (below <= 0) return 0;
  return int(w.jitter() % uint32_t(below));
}

void prof_report_on_fail(prof_report_fail_fn fail) { w.fail = fail; }

namespace {
void fail_through_recovery() { prof_message(1, "%s", ""); }
}  // namespace

// Any report still open is closed first. The streams are handed to the writer only when both have
// been opened; until then this function owns them, so each way out closes the text file.
int prof_report_open(const char* object_path, const char* report_name, const char* mode) {
  prof_report_close();
  if (!object_path || !*object_path) prof_message(2, "No object file loaded");
  std::string text_name, ps_name;
  FILE* text = prof_open_file(report_name, mode, nullptr, 1, &text_name);
  if (!text) return -1;
  // The PostScript twin is always written whole, also when the text report appends.
  FILE* ps = nullptr;
  try {
    ps = prof_open_file(report_name, "wb", ".ps", 1, &ps_name);
  } catch (...) {
    // The text stream is not in the writer yet, so nothing else would close it when the second
    // open throws.
    fclose(text);
    throw;
  }
  if (!ps) {
    fclose(text);
    return -1;
  }
  prof_report_on_fail(fail_through_recovery);
  prof_report_attach(text, ps, object_path, text_name.c_str(), ps_name.c_str());
  return 0;
}

// The old report is closed before the names change, so that a failure in its last write is listed
// under its own file name. Failures that nobody has taken are then discarded. The streams must be
// set before the prolog and the stack emptied before the base font is pushed.
void prof_report_attach(FILE* text, FILE* ps, const char* object_path, const char* text_name,
                        const char* ps_name) {
  prof_report_close();
  w.text_name = text_name;
  w.ps_name = ps_name;
  w.text_failed = w.ps_failed = false;
  w.failures.clear();
  time_t now = w.time_fixed ? w.fixed_when : time(nullptr);
  w.jitter.seed(w.time_fixed ? w.fixed_seed : uint32_t(now));
  w.date = date_text(now);
  w.version = version_text();
  if (object_path && *object_path) {
    const char* slash = strrchr(object_path, '/');
    w.object = slash ? slash + 1 : object_path;
  } else {
    w.object = "(scratch)";
  }
  w.text = text;
  w.ps = ps;
  for (const char* l : prolog_lines) put_format(false, "%s\r\n", l);
  w.text_page = w.text_lines = w.text_cols = 0;
  w.ps_page = w.ps_lines = 0;
  w.new_page = true;
  w.line.clear();
  w.comment = false;
  w.top = -1;
  ps_put("\n%%Page: 1 \n");
  prof_font(PF_PUSH, PF_COURIER_BOLD, 10);
}

// The last line is flushed and the last page ejected before the PostScript file is closed, since a
// page is otherwise ejected only when the next one starts.
void prof_report_close() {
  close_file(true);
  if (w.ps) {
    ps_flush();
    ps_put("sp \n");
    close_file(false);
  }
}

bool prof_report_take_failures(std::vector<std::string>* files) {
  if (w.failures.empty()) return false;
  files->swap(w.failures);
  w.failures.clear();
  return true;
}

void prof_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vwrite(format, ap);
  va_end(ap);
}

// The forms the subroutine reports use: a formatted piece, a new page, a
// title, a font chosen by name, a rule on a line of its own.
void prof_report_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vwrite(format, ap);
  va_end(ap);
}

void prof_report_new_page() { prof_printf("\f"); }

void prof_report_title(const char* title) { prof_title("%s", title); }

void prof_report_font(const char* font, int points) {
  // A name that is not in the table leaves the font as it is. A match replaces the top of the
  // stack, so no pop is due afterwards.
  for (int i = 0; i < font_count; ++i)
    if (strcmp(font, font_names[i]) == 0) prof_font(PF_SELECT, i, points);
}

void prof_report_rule(int dashes) {
  prof_rule(dashes);
  prof_printf("\n");
}

void prof_title(const char* format, ...) {
  prof_font(PF_PUSH, PF_HELVETICA_BOLD, 10);
  write_out("\n");
  va_list ap;
  va_start(ap, format);
  std::string title;
  vformat(&title, format, ap);
  va_end(ap);
  write_out(title + "\n\n");
  prof_font(PF_POP);
}

void prof_report_line(const char* line) {
  // The reports' lines end in a plain line end on this system.
  std::string s = line;
  s += "\n";
  write_out(s);
}

// The text file gets the note as one line. For PostScript it is cut into pieces of at most 93
// characters, and the blanks at a cut are skipped so that each further piece starts with a word. A
// single word of 200 characters gives pieces of 93, 93 and 14.
void prof_report_note(const std::string& text) {
  write_out(PROF_TEXT_ONLY + text + "\n");
  prof_font(PF_PUSH, PF_COURIER_BOLD, 10);
  // Cut after the last blank that leaves a piece inside the page; a word
  // longer than a line is cut where the line ends.
  size_t at = 0;
  while (at < text.size()) {
    size_t rest = text.size() - at;
    size_t n = rest;
    if (rest > size_t(PROF_PS_NOTE_COLUMNS)) {
      size_t blank = text.rfind(' ', at + PROF_PS_NOTE_COLUMNS);
      // A blank counts only if it lies behind the start of the piece, so each piece has at least
      // one character and the loop ends.
      n = blank != std::string::npos && blank > at ? blank - at : size_t(PROF_PS_NOTE_COLUMNS);
    }
    write_out(PROF_PS_ONLY + text.substr(at, n) + "\n");
    at += n;
    while (at < text.size() && text[at] == ' ') at++;
  }
  prof_font(PF_POP);
}

// Push adds an entry, select overwrites the top one, and the forms with size or font alone take
// the other value from the current entry. With Courier-Bold 10 as the base, pushing Times-Italic
// adds it at size 10, and the pop writes Courier-Bold 10 again. Overflow or underflow calls the
// failure handler and leaves the stack unchanged.
void prof_font(int operation, int a, int b) {
  if (!w.ps) return;
  // Text collected so far belongs to the old font and must be shown before the font changes.
  ps_flush();
  int font = w.top >= 0 ? w.fonts[w.top].font : PF_COURIER_BOLD;
  int size = w.top >= 0 ? w.fonts[w.top].size : 10;
  bool push = false;
  switch (operation) {
    case PF_PUSH: case PF_SELECT: font = a; size = b; push = operation == PF_PUSH; break;
    case PF_PUSH_SIZE: case PF_SELECT_SIZE: size = a; push = operation == PF_PUSH_SIZE; break;
    case PF_PUSH_FONT: case PF_SELECT_FONT: font = a; push = operation == PF_PUSH_FONT; break;
    case PF_POP:
      if (w.top <= 0) {
        fail_report();
        return;
      }
      --w.top;
      select_font(w.fonts[w.top].font, w.fonts[w.top].size);
      return;
    case PF_RESELECT:
      if (w.top >= 0) select_font(font, size);
      return;
    default:
      return;
  }
  if (push) {
    if (w.top + 1 >= font_stack_max) {
      fail_report();
      return;
    }
    ++w.top;
  } else if (w.top < 0) {
    w.top = 0;
  }
  w.fonts[w.top] = {size, font};
  select_font(font, size);
}

void prof_pad(int n) { prof_fill(' ', n); }
void prof_fill(char fill, int n) {
  if (n > 0) prof_printf(PROF_FIELD "P%c%d" PROF_FIELD, fill, n);
}
void prof_rule(int n) { prof_printf(PROF_FIELD "P-%d" PROF_FIELD, n); }
void prof_pad_text(int n) { prof_printf(PROF_TEXT_ONLY PROF_FIELD "P %d" PROF_FIELD, n); }
void prof_column(int x) { prof_printf(PROF_PS_ONLY PROF_FIELD "C%d" PROF_FIELD, x); }

void prof_num(int width, bool left, const char* formatted) {
  // The field has room for one width digit only. Unclamped, a width of 12 would be read as width 1
  // with a number starting in 2.
  if (width < 1) width = 1;
  if (width > 9) width = 9;
  prof_printf(PROF_FIELD "N%s%d%s" PROF_FIELD, left ? "-" : "", width, formatted);
}

void prof_num_u(int width, bool left, unsigned long value) {
  char text[32];
  // Aligned here, because fit_number returns a number that fits without padding it: 42 in width 6
  // is passed on as four blanks and the digits.
  snprintf(text, sizeof text, left ? "%-*lu" : "%*lu", width, value);
  prof_num(width, left, text);
}

// The limit counts source characters, so an escape is never separated from its character; the
// result can be up to twice the limit long.
std::string prof_ps_string(const char* text) {
  std::string out;
  int n = 0;
  for (const char* p = text; *p && n < PROF_PS_LINE_MAX; ++p, ++n) {
    if (*p == '\\' || *p == '(' || *p == ')') out += '\\';
    out += *p;
  }
  return out;
}

prof_report_pages prof_report_state() {
  return {w.text_page, w.text_lines, w.ps_page, w.ps_lines, w.top + 1};
}

}  // namespace DSP_NS
