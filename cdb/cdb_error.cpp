// C values: C error output and quiet mode.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "base/status.h"
#include "base/fe.h"

namespace DSP_NS {

// ------------------------------------------------------------- errors

int cdb_quiet = 0;
int cdb_error_count = 0;
void cdb_set_quiet(int flag) { cdb_quiet = flag; }

void cdb_error(const char* text) {
  cdb_error_count++;
  if (!text || cdb_quiet) return;
  // The error line holds a command line's width: the text is cut to it.
  static const char prefix[] = "C error: ";
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "%s%.*s", prefix, int(sizeof line - sizeof prefix), text);
  fe_report_error(line);
}

namespace {
// User text in a message is formatted into a bounded line.
void report_formatted(void (*report)(const char*), const char* fmt, va_list ap) {
  char text[LINE_MAX_CHARS];
  vsnprintf(text, sizeof text, fmt, ap);
  report(text);
}
}  // namespace

void cdb_errorf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report_formatted(cdb_error, fmt, ap);
  va_end(ap);
}

// The command's error text is shown with markup: braces from the user's
// text are escaped. The buffer outlives the call (the error text points at it).
void cdb_user_error(const char* text) {
  cdb_error_count++;
  if (!text || cdb_quiet) return;
  static char buf[LINE_MAX_CHARS];
  size_t n = 0;
  for (const char* p = text; *p && n + 2 < sizeof buf; p++) {
    if (*p == '{' || *p == '}') buf[n++] = '$';
    buf[n++] = *p;
  }
  buf[n] = 0;
  if (buf[0] >= 'a' && buf[0] <= 'z') buf[0] = char(buf[0] - 'a' + 'A');
  status_fail(buf);
}

void cdb_user_errorf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  report_formatted(cdb_user_error, fmt, ap);
  va_end(ap);
}

void cdb_internal_error(const char* file, int line) {
  cdb_error_count++;
  if (!file || cdb_quiet) return;
  const char* base = strrchr(file, '/');
  cdb_errorf("internal error, please report (file %s, line %d)", base ? base + 1 : file, line);
}

}  // namespace DSP_NS
