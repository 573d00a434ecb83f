// The DSP expression evaluator. It reads from a text cursor shared with the
// caller: point expr_cursor at the text, call an entry, and find the cursor
// after the last character used. Entries return a new value or null; on null
// the error text is in the status (base/status.h), except after a register
// read failure, which is reported at once, and a failed memory read.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "base/dsp_value.h"
#include "base/status.h"

namespace DSP_NS {

extern const char* expr_cursor;
// The evaluator's status, the status's code: an error sets it to -1. The
// one-line assembler keeps its result word count here, so an evaluator error
// fails an assembly.
inline int& expr_status = dsp_status.code;

// mode is the device type's core flag word.
dsp_value* expr_parse(uint32_t mode);
dsp_value* expr_parse_forced_int(uint32_t mode);
dsp_value* expr_parse_forced_value(uint32_t mode);
dsp_value* expr_parse_masked(uint32_t mode, uint32_t mask);
uint32_t expr_int_value(uint32_t mode, const dsp_value* v);
// The whole integer of a value: its words read as one two's-complement number,
// clamped to 64 bits. Range checks read this one, so a number wider than the
// 32 bits of expr_int_value is refused rather than cut.
int64_t expr_int_wide(uint32_t mode, const dsp_value* v);
// The integer fits a 32-bit word, read signed or unsigned.
bool expr_int_fits_word(uint32_t mode, const dsp_value* v);
int expr_name_compare(const char* a, const char* b);
int expr_char_position(int c, const char* text);
void expr_free(dsp_value* v);
// The floating value of v (also stored in v->fval).
double expr_to_double(uint32_t mode, dsp_value* v);
// A floating value's words, in its own word count.
void expr_to_word(uint32_t mode, dsp_value* v);

// ---------------------------------------------------------------------------
// What the evaluator and the operand recognisers read of the current device
// and its symbols, as one table of entries: expr_env points at the real ones
// (expr_env_default); a test may point it at a model of its own.

// One memory block of the current device type.
struct expr_block_info {
  const char* name;
  int space;
  uint32_t low, high;
  uint32_t mask;        // address mask
  uint32_t format;      // value_format of the block's words
  uint32_t attributes;
};

struct expr_env_ops {
  uint32_t (*core_flags)();                                // of the current device type
  int (*block_count)();
  int (*block_get)(int b, expr_block_info* out);           // 1, or 0 for no such block
  int (*block_for)(int space, uint32_t address);           // dev_block_for
  int (*address_tag)(int block, uint32_t address);         // dev_address_tag
  int (*read_word)(int n, int space, uint32_t address, uint32_t* out);   // tgt_read_word
  int (*reg_find)(int n, const char* name, int* group, int* row);        // dev_reg_find
  int (*reg_read)(int n, int group, int row, uint32_t* value);           // dev_reg_read
  uint32_t (*reg_format)(int group, int row);              // value_format of the row
  uint32_t (*reg_flag_word)(int group, int row);           // the row's flag word on this device
  uint32_t (*reg_display_flags)(int group, int row);       // the row's display-flag field
  int (*symbol_count)();
  int (*lookup_label)(const char* name, dsp_value* v);     // coff_lookup_label
  int (*file_line_value)(const char* text, dsp_value* v, int* code);     // src_file_line_value
  // Register groups, ports and pins of the current device type.
  int (*group_count)();
  const char* (*group_name)(int group);
  uint32_t (*group_flags)(int group);                      // flags word of the group's descriptor
  int (*port_find)(const char* name);                      // port index, or -1
  int (*pin_find)(const char* name);                       // pin index of this model, or -1
};
extern const expr_env_ops expr_env_default;

// Whether the evaluator reads the register row as a floating fraction (its
// flag word on the current device), not as the integer of its word.
bool expr_reg_reads_fraction(int group, int row);

// Number of the device whose instance is current: the device a command line
// is parsed or run for (dev_make_current leaves cur_device alone).
int expr_device();
extern const expr_env_ops* expr_env;

}  // namespace DSP_NS
