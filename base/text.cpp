/*
 * Builds text in caller-supplied buffers; the number writers return the position of the NUL, so
 * calls can be chained.
 */
#include "base/text.h"

#include <cstring>

namespace DSP_NS {

void fmt_append(char* text, size_t size, size_t* len, const char* piece) {
  if (*len + 1 >= size) return;
  // One byte stays reserved for the NUL: size 8 holding 5 characters leaves room for 2.
  size_t n = strlen(piece), room = size - *len - 1;
  if (n > room) n = room;
  memcpy(text + *len, piece, n);
  *len += n;
  text[*len] = 0;
}

char* fmt_hex(char* out, uint32_t v, int digits) {
  static const char hex[] = "0123456789abcdef";
  char rev[8];
  int n = 0;
  // Runs at least once, so zero still gives a digit.
  do {
    rev[n++] = hex[v & 15];
    v >>= 4;
  } while (v);
  char* p = out;
  for (int i = n; i < digits; i++) *p++ = '0';
  while (n) *p++ = rev[--n];
  *p = 0;
  return p;
}

char* fmt_udec(char* out, uint32_t v, int digits) {
  char rev[12];
  int n = 0;
  do {
    rev[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  char* p = out;
  for (int i = n; i < digits; i++) *p++ = '0';
  while (n) *p++ = rev[--n];
  *p = 0;
  return p;
}

char* fmt_dec(char* out, int32_t v) {
  if (v < 0) *out++ = '-';
  // Negated as unsigned because -2147483648 has no positive int32_t.
  return fmt_udec(out, v < 0 ? 0u - uint32_t(v) : uint32_t(v), 1);
}

int fmt_trim_line(char* text) {
  size_t n = strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
  return n > 1;
}

}  // namespace DSP_NS
