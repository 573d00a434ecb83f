// The evaluate command on the model device: its recogniser and the session
// line of each radix, with the values the debugger shows on the built-in
// types (24-bit words, hexadecimal default radix).
#include <gtest/gtest.h>

#include <string>

#include "cmd/cmd.h"
#include "core/expr.h"
#include "expr_test_model.h"
#include "process_reset.h"

namespace hw {
// Declared here by hand, so a parameter list that no longer matches the definition shows up only
// when the test is linked.
const cmd_action* cmd_evaluate_recognise();
void cmd_evaluate_run(char* line);
void cmd_evaluate_format(const dsp_value& v, int radix, char* out, size_t size);
}  // namespace hw

using namespace hw;

namespace {

struct eval_line {
  // Also names the generated test, so each row has to begin on a source line of its own.
  int line;
  int default_radix;
  const char* command;
  const char* want;
};

// Unprefixed digits follow the row's default radix: 10 gives 000010 under 3 and 00000a under 1. A
// prefix overrides it: $ is hexadecimal, ` decimal, % binary. One-word fractions are scaled by
// 2^23, so $10 prints 16/8388608 = 1.907349e-06. A lone b is the hexadecimal number 11, since no
// expression follows it to make it a radix letter.
const eval_line lines[] = {
    {__LINE__, 3, "evaluate $10", " Hex:000010 Uns:00016 Fract:1.907349e-06 Bin:000000000000000000010000"},
    {__LINE__, 3, "evaluate 1", " Hex:000001 Uns:00001 Fract:1.192093e-07 Bin:000000000000000000000001"},
    {__LINE__, 3, "EVAL H 1+2*3", " Hex:000007"},
    {__LINE__, 3, "e h (1+2)*3", " Hex:000009"},
    {__LINE__, 3, "ev h 8-2-1", " Hex:000005"},
    {__LINE__, 3, "evaluate h 3=3", " Hex:000001"},
    {__LINE__, 3, "evaluate h 10", " Hex:000010"},
    {__LINE__, 1, "evaluate h 10", " Hex:00000a"},
    {__LINE__, 3, "evaluate h `10", " Hex:00000a"},
    {__LINE__, 3, "evaluate h %10", " Hex:000002"},
    {__LINE__, 3, "evaluate h $0FFFFFF+1", " Hex:000001000000"},
    {__LINE__, 3, "evaluate h .5", " Hex:00400000000000"},
    {__LINE__, 3, "evaluate h -1.0", " Hex:ff800000000000"},
    {__LINE__, 1, "evaluate h 1e3", " Hex:7fffffffffffff"},
    {__LINE__, 3, "evaluate f 1.5*2", " Fract:            3"},
    {__LINE__, 3, "evaluate d -1", " Dec:-0001"},
    {__LINE__, 3, "evaluate d $800000", " Dec:-8388608"},
    {__LINE__, 3, "evaluate u $800000", " Uns:8388608"},
    {__LINE__, 3, "evaluate d 7", " Dec:00007"},
    {__LINE__, 3, "evaluate $0FFFFFF", " Hex:000000ffffff Dec:000000016777215 Fract:1.192092824e-07"},
    {__LINE__, 3, "evaluate .5", " Hex:00400000000000 Dec:070368744177664 Fract:          0.5"},
    {__LINE__, 3, "evaluate d $ffffffffffffff", " Dec:72057594037927935"},
    {__LINE__, 3, "evaluate b $10", " Bin:000000000000000000010000"},
    {__LINE__, 3, "evaluate b $1000001", " Bin:000000000000000000000001000000000000000000000001"},
    {__LINE__, 3, "evaluate b -1.0",
     " Bin:11111111100000000000000000000000000000000000000000000000"},
    {__LINE__, 3, "evaluate b", " Hex:00000b Uns:00011 Fract:1.311302e-06 Bin:000000000000000000001011"},
};

class evaluate_lines : public ::testing::TestWithParam<eval_line> {
  void SetUp() override { process_reset(); }
};

// The order matters: tokens fills cmd_ps, the recogniser evaluates into cmd_ps.val, and the
// formatter is then given that value.
TEST_P(evaluate_lines, session_text) {
  const eval_line& c = GetParam();
  test_model::fixture fx(c.default_radix);
  test_model::tokens(c.command);
  const cmd_action* a = cmd_evaluate_recognise();
  ASSERT_NE(a, nullptr) << (cmd_error_text ? cmd_error_text : "");
  EXPECT_EQ(a->flags & CMD_INTERACTIVE, 0);
  // A recognised radix letter takes token 2 and moves the expression to token 3, as in "evaluate h
  // 10"; without one, as in "evaluate 1", the expression is token 2 itself.
  int pos = cmd_ps.kind[2] == 'r' ? 3 : 2;
  // -1 stands for no radix given, which makes the formatter print the value in several radices on
  // one line.
  int radix = cmd_ps.kind[2] == 'r' ? static_cast<int>(cmd_ps.val[2].lo) : -1;
  char text[256];
  cmd_evaluate_format(cmd_ps.val[pos], radix, text, sizeof text);
  EXPECT_STREQ(text, c.want);
  // Set to a nonzero value first, so that the check after the call shows the handler itself
  // changed it.
  fx.dbg.view_mode = 1;
  char line[] = "evaluate";
  a->handler(line);
  EXPECT_EQ(fx.dbg.view_mode, 0);   // back to the session view
}

INSTANTIATE_TEST_SUITE_P(must_show, evaluate_lines, ::testing::ValuesIn(lines),
                         [](const ::testing::TestParamInfo<eval_line>& i) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, so the command text could not serve here.
                           return "line" + std::to_string(i.param.line);
                         });

TEST(evaluate_command, refusals) {
  test_model::fixture fx(3);
  struct {
    const char* command;
    const char* error;
  } rows[] = {
      {"evaluate", "Need more parameters"},
      {"evaluate 1 2", "Too many parameters"},
      {"evaluate h 1 2", "Too many parameters"},
      {"evaluate h", "Invalid expression"},
      {"evaluate 1/0", "Divide by 0"},
      {"evaluate x0..x1", "Invalid expression"},
      {"evaluate 1,2", "Extra characters beyond expression"},
  };
  // The rows share one fixture; tokens clears cmd_error_text each time, so a text left by the
  // previous row cannot satisfy the check.
  for (auto& r : rows) {
    test_model::tokens(r.command);
    EXPECT_EQ(cmd_evaluate_recognise(), nullptr) << r.command;
    ASSERT_NE(cmd_error_text, nullptr) << r.command;
    EXPECT_STREQ(cmd_error_text, r.error) << r.command;
  }
  test_model::tokens("evaluate h 1 2");
  cmd_evaluate_recognise();
  // Token 4 is the surplus "2", at column 13 of the typed line.
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[4]);
}

TEST(evaluate_command, c_expression_is_compiled_by_the_recogniser) {
  test_model::fixture fx(3);
  // tokens splits at blanks, so a braced expression must contain none to stay one token.
  test_model::tokens("evaluate d {1+1}");
  ASSERT_NE(cmd_evaluate_recognise(), nullptr);
  EXPECT_EQ(cmd_ps.kind[3], 'C');
  // Without debug information no name is declared; the caret is at the name.
  test_model::tokens("evaluate d {i+1}");
  EXPECT_EQ(cmd_evaluate_recognise(), nullptr);
  ASSERT_NE(cmd_error_text, nullptr);
  EXPECT_STREQ(cmd_error_text, "Undeclared identifier i");
  // Token 3 starts at column 11 with the brace, which puts the name i at column 12.
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[3] + 1);
}

}  // namespace
