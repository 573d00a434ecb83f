// One-line assembler of the DSP81000 family: one line of assembly text to
// one or two instruction words.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// The assembler's result. The word count lives in expr_status (core/expr.h):
// -1 after any error (the text is the status's, base/status.h), 0 for an
// empty or comment line, else 1 or 2. words[0] is the opcode, words[1] the
// extension word; this assembler never fills words[2] or the word list.
struct asm_result_rec {
  uint32_t words[3];
  const uint32_t* list;   // word list of assemblers that produce one; null here
  int list_count;
};
extern asm_result_rec asm_result;

// The entry of the device types' extension records. The caller has made the
// device current, so register names in expressions read its registers.
void asm_line(const char* line);

// The word count of the last line (expr_status).
int asm_count();

}  // namespace DSP_NS
