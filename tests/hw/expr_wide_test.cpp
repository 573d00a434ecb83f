// Numbers wider than the 32-bit word the commands keep: every checked entry
// of the evaluator, the operand recognisers and the one-line assembler
// refuses them whole instead of cutting them to their low bits first.
#include <gtest/gtest.h>

#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "expr_test_model.h"
#include "core/asm.h"

using namespace hw;

namespace {

constexpr uint32_t MODE = 0x04000008;   // 24-bit words, 16-bit forced addresses

enum via { EVAL, FORCED_INT, FORCED_VALUE, MASKED16, ADDRESS, BLOCK, COUNT, OCCURRENCE, CC_BLOCK, ASM };

struct wide_case {
  int line;
  via entry;
  const char* text;
  const char* error;   // null: accepted
  uint32_t value;      // what the entry keeps when accepted (see result_of)
};

// Runs one entry; the refusal text (null when accepted) and the value kept.
const char* run(const wide_case& c, uint32_t* value) {
  cmd_error_text = nullptr;
  auto evaluated = [&](dsp_value* v) -> const char* {
    if (!v) return cmd_error_text ? cmd_error_text : "(no text)";
    *value = v->lo;
    expr_free(v);
    return nullptr;
  };
  auto recognised = [&](int (*member)(int), bool middle) -> const char* {
    test_model::tokens((std::string("c ") + c.text).c_str());
    if (!member(2)) return cmd_error_text ? cmd_error_text : "(no text)";
    *value = middle ? cmd_ps.val[2].mid : cmd_ps.val[2].lo;
    return nullptr;
  };
  expr_cursor = c.text;
  switch (c.entry) {
    case EVAL: return evaluated(expr_parse(MODE));
    case FORCED_INT: return evaluated(expr_parse_forced_int(MODE));
    case FORCED_VALUE: return evaluated(expr_parse_forced_value(MODE));
    case MASKED16: return evaluated(expr_parse_masked(MODE, 0xFFFF));
    case ADDRESS: return recognised(cmd_arg_address, false);
    case BLOCK: return recognised(cmd_arg_address_block, true);
    case COUNT: return recognised(cmd_arg_count, false);
    case OCCURRENCE: return recognised(cmd_arg_occurrence, false);
    case CC_BLOCK: return recognised(cmd_arg_cc_block, true);
    case ASM:
      asm_line(c.text);
      if (asm_count() < 0) return cmd_error_text;
      *value = asm_count() == 2 ? asm_result.words[1] : asm_result.words[0];
      return nullptr;
  }
  return "(no entry)";
}

const char* const TOO_LARGE = "Expression result too large";
const char* const ADDR_TOO_LARGE = "Address too large";
const char* const INVALID = "Invalid parameter";

const wide_case cases[] = {
    // Operators and primaries of the evaluator.
    {__LINE__, EVAL, "1<<$10", nullptr, 0x10000},
    {__LINE__, EVAL, "1<<$100000001", "Invalid shift amount", 0},
    {__LINE__, EVAL, "xdat+2", nullptr, 0x22},
    {__LINE__, EVAL, "xdat-$21", nullptr, 0xFFFFFF},   // -1: all bits above the mask set
    {__LINE__, EVAL, "xdat+$1000000", ADDR_TOO_LARGE, 0},
    {__LINE__, EVAL, "xdat+$100000000", ADDR_TOO_LARGE, 0},
    {__LINE__, EVAL, "x:$100000005", ADDR_TOO_LARGE, 0},
    // The checked entries.
    {__LINE__, FORCED_INT, "$ffff", nullptr, 0xFFFF},
    {__LINE__, FORCED_INT, "-$8000", nullptr, 0xFF8000},
    {__LINE__, FORCED_INT, "$100000005", TOO_LARGE, 0},
    {__LINE__, FORCED_INT, "$ffff1234", TOO_LARGE, 0},
    {__LINE__, FORCED_INT, "$ffffffffffff", TOO_LARGE, 0},
    {__LINE__, FORCED_VALUE, "-1", nullptr, 0xFFFFFF},
    {__LINE__, FORCED_VALUE, "$100000005", TOO_LARGE, 0},
    {__LINE__, MASKED16, "-1", nullptr, 0xFFFFFF},
    {__LINE__, MASKED16, "$ffffffff", TOO_LARGE, 0},
    {__LINE__, MASKED16, "$100000005", TOO_LARGE, 0},
    // Operand recognisers.
    {__LINE__, ADDRESS, "x:-1", nullptr, 0xFFFF},
    {__LINE__, ADDRESS, "x:$100000005", TOO_LARGE, 0},
    {__LINE__, BLOCK, "p:$10..$12", nullptr, 0x12},
    {__LINE__, BLOCK, "p:$10..$100000012", TOO_LARGE, 0},
    {__LINE__, BLOCK, "p:$10#4294967298", TOO_LARGE, 0},
    {__LINE__, COUNT, "$1000001", nullptr, 0x1000001},   // the whole count, not its low word
    {__LINE__, COUNT, "$7fffffff", nullptr, 0x7FFFFFFF},
    {__LINE__, COUNT, "$80000000", TOO_LARGE, 0},
    {__LINE__, COUNT, "$100000001", TOO_LARGE, 0},
    {__LINE__, COUNT, "-$100000000", INVALID, 0},
    {__LINE__, OCCURRENCE, ":$1000000", nullptr, 0x1000000},
    {__LINE__, OCCURRENCE, ":$100000001", TOO_LARGE, 0},
    {__LINE__, CC_BLOCK, "p:0#16", nullptr, 15},
    {__LINE__, CC_BLOCK, "p:0#4294967298", INVALID, 0},
    // The one-line assembler's addresses and immediates.
    {__LINE__, ASM, "jmp $1234", nullptr, 0x1234},
    {__LINE__, ASM, "jmp $ffff1234", TOO_LARGE, 0},
    {__LINE__, ASM, "move x:$100000005,a", TOO_LARGE, 0},
    {__LINE__, ASM, "move #$100000005,x0", TOO_LARGE, 0},
};

TEST(expr_wide, whole_value_meets_the_range_check) {
  test_model::fixture fx;
  fx.add_label("xdat", 1, 0x20);
  for (const wide_case& c : cases) {
    uint32_t value = 0;
    const char* error = run(c, &value);
    if (c.error) {
      EXPECT_STREQ(error, c.error) << "line " << c.line << ": " << c.text;
    } else {
      EXPECT_EQ(error, nullptr) << "line " << c.line << ": " << c.text << " refused: " << error;
      EXPECT_EQ(value, c.value) << std::hex << "line " << c.line << ": " << c.text;
    }
  }
}

}  // namespace
