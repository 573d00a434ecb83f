// The DSP expression evaluator. It reads from a text cursor shared with the
// caller: point expr_cursor at the text, call an entry, and find the cursor
// after the last character used. Entries return a new value or null; on null
// the error text has been set through cmd_set_error.
#pragma once
#include <cstdint>

#include "core/config.h"
#include "core/dsp_value.h"

namespace DSP_NS {

extern const char* expr_cursor;
// The evaluator's status: cmd_set_error sets it to -1. The one-line assembler
// keeps its result word count here, so an evaluator error fails an assembly.
extern int expr_status;

// mode is the device type's core flag word.
dsp_value* expr_parse(uint32_t mode);
dsp_value* expr_parse_forced_int(uint32_t mode);
dsp_value* expr_parse_forced_value(uint32_t mode);
dsp_value* expr_parse_masked(uint32_t mode, uint32_t mask);
uint32_t expr_int_value(uint32_t mode, const dsp_value* v);
int expr_name_compare(const char* a, const char* b);
int expr_char_position(int c, const char* text);
void expr_free(dsp_value* v);
void cmd_set_error_detail(const char* message, const char* detail);
double expr_to_double(uint32_t mode, const dsp_value* v);
void expr_to_word(uint32_t mode, dsp_value* v);

}  // namespace DSP_NS
