/*
 * Records the latest error as a text pointer and code -1.
 */
#include "base/status.h"

#include <cstdio>

namespace DSP_NS {

dsp_status_rec dsp_status = {"", 0};

void status_fail(const char* text) {
  dsp_status.text = text ? text : "";
  dsp_status.code = -1;
}

void status_fail_detail(const char* message, const char* detail) {
  // Static because only the pointer is kept; the next call overwrites it.
  static char text[LINE_MAX_CHARS];
  snprintf(text, sizeof text, "%s: %s", message, detail);
  status_fail(text);
}

}  // namespace DSP_NS
