// Bounded text: pieces appended without passing the buffer's end, numbers
// written without the formatting functions, lines trimmed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Appends a piece to the text of *len characters, never past its size.
void fmt_append(char* text, size_t size, size_t* len, const char* piece);
// Writes v as "%0*lx" with at least the given digits (at most 8); the end
// of the text.
char* fmt_hex(char* out, uint32_t v, int digits);
// Writes v as "%0*lu" with at least the given digits (at most 10); the end
// of the text.
char* fmt_udec(char* out, uint32_t v, int digits);
// Writes v as "%d" (at most 11 characters and the NUL); the end of the text.
char* fmt_dec(char* out, int32_t v);
// Cuts trailing blanks; non-zero when something is left after the first
// character.
int fmt_trim_line(char* text);

}  // namespace DSP_NS
