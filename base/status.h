// The error status a service leaves for its caller. The evaluator and its
// arithmetic, the assembler, the object-file reader and the C layer set it
// and return their failure; they never touch the command line's parse
// state. The command language reads it (cmd_error_text, cmd/cmd.h) and
// puts the text on the error line.
#pragma once
#include "base/config.h"

namespace DSP_NS {

struct dsp_status_rec {
  const char* text;  // the last error: static text or the status's own buffer
  int code;          // -1 after an error; the assembler keeps its word count here
};
extern dsp_status_rec dsp_status;

// The text (null: "") with the code -1.
void status_fail(const char* text);
// "message: detail", kept in the status's own buffer.
void status_fail_detail(const char* message, const char* detail);

}  // namespace DSP_NS
