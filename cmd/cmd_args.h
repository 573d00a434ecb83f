// Operand recognisers: each checks one token of the parse state against the
// current device, stores what it found in the token's value and marks the
// token's kind letter; on refusal it leaves the error text and column.
// Unless said otherwise they return 1 when the token is accepted, else 0.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Standard parse error texts.
extern const char* const ERR_NEED_MORE;      // "Need more parameters"
extern const char* const ERR_TOO_MANY;       // "Too many parameters"
extern const char* const ERR_NO_MEMORY;      // a line whose check found no memory
extern const char* const ERR_INVALID;        // "Invalid parameter"

// A keyword table: exact match with the lower-cased token.
struct kw_table {
  const char* const* words;
  int count;
  char kind;
};
extern const kw_table kw_break_action, kw_access, kw_data_access, kw_comparison,
    kw_conjunction, kw_on_off, kw_radix, kw_radix_cmd, kw_file_radix, kw_file_radix_rs,
    kw_pullup, kw_open_mode, kw_std_stream, kw_op_mode, kw_cc_item, kw_cc_space,
    kw_cond_a, kw_cond_float, kw_hwbp1, kw_hwbp2, kw_hwbp3, kw_hwbp4, kw_hwbp5, kw_hwbp6;
// The condition-code and hardware-breakpoint tables of the current device type.
const kw_table& kw_conditions_for(uint32_t core_flags);
const kw_table& kw_hwbp_types_for(uint32_t core_flags);

// A token at i (not the end marker); the token is the word; its index in
// the table or -1. They only look: no kind is marked, no error set.
int cmd_arg_present(int i);
int cmd_arg_is(int i, const char* word);
int cmd_arg_index(int i, const kw_table& table);

// Presence and names.
int cmd_arg_need(int i);
int cmd_arg_end(int i);
int cmd_arg_name(int i);
int cmd_arg_keyword(int i, const char* word);
int cmd_arg_keyword_table(int i, const kw_table& table);  // entry index or -1
int cmd_arg_hash_list(int i);

// Devices and chains.
int cmd_arg_dev_num(int i);
int cmd_arg_dev_list(int i);
// Set when the last device list named more devices than a line can run on.
extern int cmd_dev_list_overflow;
int cmd_arg_cc_num(int i);
int cmd_arg_tms_num(int i);
int cmd_arg_chain_pos(int i);
int cmd_arg_device_type(int i);
int cmd_arg_win_num(int i);
int cmd_arg_memory_block(int i);

// Numbers (DSP expression evaluator; the whole token must be used).
int cmd_arg_expression(int i);
int cmd_arg_integer(int i);
int cmd_arg_memref(int i);
int cmd_arg_masked(int i, uint32_t mask);
int cmd_arg_need_integer(int i);
int cmd_arg_count(int i);
int cmd_arg_address_value(int i);
int cmd_arg_hash_number(int i);
int cmd_arg_watch_number(int i);
int cmd_arg_frame_number(int i);
int cmd_arg_occurrence(int i);

// Addresses.
int cmd_arg_address_on(int i, int dev);
int cmd_arg_address(int i);
int cmd_arg_dev_address(int i);
int cmd_arg_address_block(int i);

// Registers, groups, pins and ports.
int cmd_arg_register(int i);
int cmd_arg_register_flag(int i, uint32_t flag);
int cmd_arg_register_range(int i);
int cmd_arg_peripheral(int i);
int cmd_arg_data_group(int i);
int cmd_arg_group_or_all(int i);
int cmd_arg_port(int i);
int cmd_arg_pin(int i, int dev);
int cmd_arg_pin_range(int i);
int cmd_arg_input_target(int i);
int cmd_arg_output_target(int i);
int cmd_arg_reg_or_block(int i);
int cmd_arg_display_run(int i);   // register ranges, address blocks or groups to the end
int cmd_arg_radix_run(int i);     // register ranges or address blocks to the end

// Comparisons and C expressions.
int cmd_arg_compare(int i);
int cmd_arg_condition(int i);
int cmd_arg_cexpr_token(int i);
int cmd_arg_cexpr(int i);
int cmd_arg_break_cexpr(int i);
int cmd_arg_type_cexpr(int i);
int cmd_arg_watch_cexpr(int i);
int cmd_arg_asm_operand(int i);

// Command-converter operands.
int cmd_arg_cc_address(int i);
int cmd_arg_cc_block(int i);
int cmd_arg_cc_item(int i);
int cmd_arg_cc_blocks(int i);

// Text functions.
int cmd_find_char(const char* text, int c);
int cmd_find_substring(const char* text, const char* sub);
int util_strcasecmp(const char* a, const char* b);
int util_strncasecmp(const char* a, const char* b, int n);

}  // namespace DSP_NS
