// The data-file keywords of the serial models.
#include "sim/periph/periph_serial.h"

#include <cstring>

namespace DSP_NS {

// Translates the idle and break keywords to and from their special values; both functions return 0
// when nothing matches, so the SCI parser can try a number next.
int ser_parse_keyword(const char* text, bool with_break, dsp_value* value) {
  int32_t v;
  if (strcmp(text, "idle") == 0) v = SER_IDLE;
  else if (with_break && strcmp(text, "break") == 0) v = SER_BREAK;
  else return 0;
  value->lo = uint32_t(v);
  value->flags |= DV_KEYWORD;
  return 1;
}

int ser_print_keyword(const dsp_value* value, bool with_break, char* text, size_t size) {
  const char* word;
  if (int32_t(value->lo) == SER_IDLE) word = "IDLE";
  else if (with_break && int32_t(value->lo) == SER_BREAK) word = "BREAK";
  else return 0;
  if (size == 0) return 0;
  // A short buffer gets a truncated word, with one byte kept for the terminator.
  size_t n = strlen(word) < size - 1 ? strlen(word) : size - 1;
  memcpy(text, word, n);
  text[n] = 0;
  return 1;
}

}  // namespace DSP_NS
