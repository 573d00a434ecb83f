// The evaluator against a model device: grammar and precedence, radixes and
// literals, memory, registers and symbols, the checked entries, and every
// error text of the evaluator and of its operators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/session.h"
#include "base/status.h"
#include "core/arith.h"
#include "cmd/cmd.h"
#include "core/expr.h"
#include "expr_test_model.h"
#include "process_reset.h"

using namespace hw;

namespace {

// The mode that the table and the parse helper hand to the evaluator. Results of plain number
// literals do not carry its bits, as the expected flags below show.
constexpr uint32_t MODE = 0x04000008;
// Expected flag words. The low bits 1, 2 and 4 stand for one, two or three words, 0x100 marks an
// integer and 0x200 a floating value. PLAIN adds 0x2000 to a one-word integer, which is what
// comparisons, logical operators and ! return.
constexpr uint32_t I1 = 0x101, I2 = 0x102, I3 = 0x104, F = 0x204, PLAIN = 0x2101;

// Picks the evaluator call for a row. Both forced entries accept a leading >, < or << and record
// it in the flags as 0x10, 0x20 or 0x40. They differ in range: the integer one refuses $10000,
// while the value one takes $FFFFFF and also floating results.
enum entry { PARSE, FORCED_INT, FORCED_VALUE, MASKED };

struct eval_case {
  // Source line of the row, which becomes part of the test's name and leads from a failure back to
  // the table.
  int line;
  int radix;            // default radix of the device
  const char* text;
  uint32_t lo, mid, hi, flags;
  double f;             // when the flags say floating
  // When this is set the value and flag fields are not looked at, and the parse must return null.
  const char* error;    // expected error text instead of a value
  const char* rest;     // text left at the cursor (null: the end)
  entry e = PARSE;
  // The mask limits the value but does not cut it: under 0xFFFF, -1 passes and still returns
  // 0xFFFFFF in its low word, while $12345 is refused.
  uint32_t arg = 0;     // mask of MASKED
};

// Row for an integer result. The line is passed in because __LINE__ written inside this helper
// would give the same number for every row.
eval_case ok(int line, int radix, const char* text, uint32_t lo, uint32_t mid, uint32_t hi, uint32_t flags,
             const char* rest = nullptr) {
  return {line, radix, text, lo, mid, hi, flags, 0, nullptr, rest};
}
// Row for a floating result. The three words stay zero, which tells the test body not to compare
// them.
eval_case flt(int line, int radix, const char* text, double f, uint32_t flags = F) {
  return {line, radix, text, 0, 0, 0, flags, f, nullptr, nullptr};
}
eval_case err(int line, int radix, const char* text, const char* error) {
  return {line, radix, text, 0, 0, 0, 0, 0, error, nullptr};
}
// Takes a row by value and returns it aimed at another entry, so the row helpers need no parameter
// for the few rows that are not plain parses.
eval_case with(eval_case c, entry e, uint32_t arg = 0) {
  c.e = e;
  c.arg = arg;
  return c;
}

// Each row needs a source line of its own, since the test names are made from it and must differ.
// Some results to trace: 1|2^3&1 takes & first (1), then ^ (3), then | (3); 1<<2+1 shifts by 3 and
// gives 8. $0FFFFFF counts as two words because seven hexadecimal digits are 28 bits, although the
// value would fit in one.
const eval_case cases[] = {
    // Precedence and grouping.
    ok(__LINE__, 3, "1+2*3", 7, 0, 0, I1),
    ok(__LINE__, 3, "(1+2)*3", 9, 0, 0, I1),
    ok(__LINE__, 3, "8-2-1", 5, 0, 0, I1),
    ok(__LINE__, 3, "2*3+4*5", 26, 0, 0, I1),
    ok(__LINE__, 1, "100/10/5", 2, 0, 0, I1),
    ok(__LINE__, 3, "1|2^3&1", 3, 0, 0, I1),
    ok(__LINE__, 3, "1<<2+1", 8, 0, 0, I1),
    ok(__LINE__, 3, "1 || 0 && 0", 1, 0, 0, PLAIN),
    ok(__LINE__, 3, "1<2==1", 1, 0, 0, PLAIN),
    ok(__LINE__, 3, "3=3", 1, 0, 0, PLAIN),
    ok(__LINE__, 3, "3==3", 1, 0, 0, PLAIN),
    ok(__LINE__, 3, "3!=3", 0, 0, 0, PLAIN),
    ok(__LINE__, 3, " 1 + 2 ", 3, 0, 0, I1),
    ok(__LINE__, 3, "\t-1", 0xFFFFFF, 0xFFFFFF, 0xFF, I1),
    ok(__LINE__, 3, "--1", 1, 0, 0, I1),
    ok(__LINE__, 3, "+5", 5, 0, 0, I1),
    ok(__LINE__, 3, "~0", 0xFFFFFF, 0xFFFFFF, 0xFF, I1),
    ok(__LINE__, 3, "!0", 1, 0, 0, PLAIN),
    ok(__LINE__, 3, "!5", 0, 0, 0, PLAIN),
    ok(__LINE__, 3, "-2 >> 1", 0xFFFFFF, 0xFFFFFF, 0xFF, I1),
    ok(__LINE__, 1, "5 % -3", 5, 0, 0, I1),
    ok(__LINE__, 1, "5 / -3", 0xFFFFFF, 0xFFFFFF, 0xFF, I1),
    ok(__LINE__, 1, "1 << 56", 0, 0, 0, I1),
    err(__LINE__, 3, "1 << 56", "Invalid shift amount"),   // hexadecimal 56
    // The text after the expression.
    ok(__LINE__, 3, "1+2,5", 3, 0, 0, I1, ",5"),
    ok(__LINE__, 3, "4)", 4, 0, 0, I1, ")"),
    ok(__LINE__, 3, "4;x", 4, 0, 0, I1, ";x"),
    err(__LINE__, 3, "1 ++ 2", "Extra characters beyond expression"),
    err(__LINE__, 3, "1 ! 2", "Extra characters beyond expression"),
    err(__LINE__, 3, "1 2", "Extra characters beyond expression"),
    // Radixes and prefixes.
    ok(__LINE__, 1, "10", 10, 0, 0, I1),
    ok(__LINE__, 1, "$10", 16, 0, 0, I1),
    ok(__LINE__, 1, "%10", 2, 0, 0, I1),
    ok(__LINE__, 1, "`10", 10, 0, 0, I1),
    ok(__LINE__, 3, "10", 16, 0, 0, I1),
    ok(__LINE__, 3, "`10", 10, 0, 0, I1),
    ok(__LINE__, 3, "%101", 5, 0, 0, I1),
    ok(__LINE__, 0, "101", 5, 0, 0, I1),
    ok(__LINE__, 0, "`9", 9, 0, 0, I1),
    ok(__LINE__, 4, "12", 12, 0, 0, I1),
    ok(__LINE__, 3, "%$1f", 0x1F, 0, 0, I1),
    ok(__LINE__, 3, "abc", 0xABC, 0, 0, I1),
    ok(__LINE__, 3, "$aBc", 0xABC, 0, 0, I1),
    err(__LINE__, 0, "9", "Invalid expression"),
    err(__LINE__, 1, "xyz", "Invalid expression"),
    err(__LINE__, 3, "xyz", "Invalid expression"),
    err(__LINE__, 3, "$", "Hex constant expected"),
    err(__LINE__, 1, "$g", "Hex constant expected"),
    err(__LINE__, 3, "`", "Invalid expression"),
    // Word counts follow the digits typed, or the decimal magnitude.
    ok(__LINE__, 3, "$FFFFFF", 0xFFFFFF, 0, 0, I1),
    ok(__LINE__, 3, "$0FFFFFF", 0xFFFFFF, 0, 0, I2),
    ok(__LINE__, 3, "$0FFFFFF+1", 0, 1, 0, I2),
    ok(__LINE__, 3, "$FFFFFF+1", 0, 1, 0, I1),
    ok(__LINE__, 3, "$123456789abcd", 0x89ABCD, 0x234567, 0x01, I3),
    ok(__LINE__, 3, "$ffffffffffffff+1", 0, 0, 0, I3),
    ok(__LINE__, 3, "%1000000000000000000000000", 0, 1, 0, I2),
    ok(__LINE__, 1, "16777215", 0xFFFFFF, 0, 0, I1),
    ok(__LINE__, 1, "16777216", 0, 1, 0, I2),
    ok(__LINE__, 1, "281474976710656", 0, 0, 1, I3),
    ok(__LINE__, 1, "5192296858534827628530496329220097", 1, 0, 0, I1),   // 2^112 + 1 wraps
    ok(__LINE__, 1, "99999999999999999999999999999999999999999999999999999999999", 0xFFFFFF, 0xFFFFFF,
       0xFF, I3),   // 10^59 - 1 is -1 modulo 2^56
    // Floating literals.
    flt(__LINE__, 1, "1.5", 1.5),
    flt(__LINE__, 1, ".5", 0.5),
    flt(__LINE__, 3, ".5", 0.5),
    flt(__LINE__, 1, "5e-1", 0.5),
    flt(__LINE__, 1, "1e3", 1000.0),
    flt(__LINE__, 1, "1.5E3", 1500.0),
    flt(__LINE__, 3, "1.0", 1.0),
    flt(__LINE__, 3, "-1.0", -1.0),
    flt(__LINE__, 0, "10.25", 10.25),
    flt(__LINE__, 1, "1.5*2", 3.0),
    flt(__LINE__, 1, "1e400-1e400", std::nan("")),
    ok(__LINE__, 3, "1e3", 0x1E3, 0, 0, I1),
    err(__LINE__, 1, "1e", "Extra characters beyond expression"),
    err(__LINE__, 1, "1E3", "Extra characters beyond expression"),
    err(__LINE__, 1, "1.5&1", "Illegal operator for floating point element"),
    err(__LINE__, 1, "1.5>>1", "Illegal operator for floating point element"),
    err(__LINE__, 1, "~1.5", "Cannot apply '~' operator to floating point value"),
    // Operator errors reach the caller.
    err(__LINE__, 3, "1/0", "Divide by 0"),
    err(__LINE__, 3, "1%(2-2)", "Divide by 0"),
    err(__LINE__, 1, "1.0/0", "Divide by 0"),
    err(__LINE__, 1, "1<<57", "Invalid shift amount"),
    err(__LINE__, 1, "1>>-1", "Invalid shift amount"),
    // Parse errors.
    err(__LINE__, 3, "", "Missing expression"),
    err(__LINE__, 3, "  \t", "Missing expression"),
    err(__LINE__, 3, "(1+2", "Missing ')' in expression"),
    err(__LINE__, 3, "(1,2)", "Missing ')' in expression"),
    err(__LINE__, 3, "1+", "Invalid expression"),
    err(__LINE__, 3, "reg:q9", "Invalid register name"),
    err(__LINE__, 3, "REG:", "Invalid register name"),
    err(__LINE__, 3, "@nowhere", "Invalid expression"),
    // Checked entries.
    with(ok(__LINE__, 3, "<$FFFF", 0xFFFF, 0, 0, I1 | 0x20), FORCED_INT),
    with(ok(__LINE__, 3, "-$8000", 0xFF8000, 0xFFFFFF, 0xFF, I1), FORCED_INT),
    with(ok(__LINE__, 3, "<<$FFC0", 0xFFC0, 0, 0, I1 | 0x40), FORCED_INT),
    with(ok(__LINE__, 3, ">$10", 0x10, 0, 0, I1 | 0x10), FORCED_INT),
    with(err(__LINE__, 3, "$10000", "Expression result too large"), FORCED_INT),
    with(err(__LINE__, 3, "-$10001", "Expression result too large"), FORCED_INT),
    with(err(__LINE__, 1, "1.5", "Expression result must be integer"), FORCED_INT),
    with(ok(__LINE__, 3, ">$FFFFFF", 0xFFFFFF, 0, 0, I1 | 0x10), FORCED_VALUE),
    with(ok(__LINE__, 3, "<-$1000000", 0, 0xFFFFFF, 0xFF, I2 | 0x20), FORCED_VALUE),
    with(err(__LINE__, 3, "$1000000", "Expression result too large"), FORCED_VALUE),
    with(flt(__LINE__, 1, "<2.5", 2.5, F | 0x20), FORCED_VALUE),
    with(ok(__LINE__, 3, "-1", 0xFFFFFF, 0xFFFFFF, 0xFF, I1), MASKED, 0xFFFF),
    with(ok(__LINE__, 3, "$FFFF", 0xFFFF, 0, 0, I1), MASKED, 0xFFFF),
    with(err(__LINE__, 3, "$12345", "Expression result too large"), MASKED, 0xFFFF),
    with(err(__LINE__, 1, "0.5", "Expression result must be integer"), MASKED, 0xFFFF),
};

// The process state is reset before each row, so nothing a row leaves behind can reach the next
// one.
class expr_eval : public ::testing::TestWithParam<eval_case> {
  void SetUp() override { process_reset(); }
};

TEST_P(expr_eval, table) {
  const eval_case& c = GetParam();
  // The model device is built here and not in SetUp because its default radix comes from the row.
  test_model::fixture fx(c.radix);
  // Cleared first so that a text left by an earlier parse cannot pass for the expected one.
  cmd_error_text = nullptr;
  // The evaluator takes its input from this global cursor and moves it forward. Where it stops is
  // checked at the end against the row's rest.
  expr_cursor = c.text;
  dsp_value* v = c.e == FORCED_INT     ? expr_parse_forced_int(MODE)
                 : c.e == FORCED_VALUE ? expr_parse_forced_value(MODE)
                 : c.e == MASKED       ? expr_parse_masked(MODE, c.arg)
                                       : expr_parse(MODE);
  SCOPED_TRACE(std::string("text \"") + c.text + "\"");
  if (c.error) {
    EXPECT_EQ(v, nullptr);
    ASSERT_NE(cmd_error_text, nullptr);
    EXPECT_STREQ(cmd_error_text, c.error);
    // Releases a value that was returned although an error was expected; the check above has
    // failed by then, but the test goes on.
    expr_free(v);
    return;
  }
  ASSERT_NE(v, nullptr) << (cmd_error_text ? cmd_error_text : "");
  EXPECT_EQ(v->flags, c.flags);
  if (c.flags & DV_FLOAT) {
    // NaN is unequal to itself, so it needs its own check. The row 1e400-1e400 gets there by
    // subtracting infinity from infinity.
    if (std::isnan(c.f)) {
      EXPECT_TRUE(std::isnan(v->fval));
    } else {
      // Exact comparison is fine here, as the expected numbers in the table, such as 10.25 or
      // 1500, have exact binary forms.
      EXPECT_EQ(v->fval, c.f);
    }
  }
  // A floating value has words too, 1.5 for example has 0xC00000 in the middle one. They are
  // compared only if the row gives them; all zero means not checked.
  if (!(c.flags & DV_FLOAT) || c.lo || c.mid || c.hi) {
    EXPECT_EQ(v->lo, c.lo);
    EXPECT_EQ(v->mid, c.mid);
    EXPECT_EQ(v->hi, c.hi);
  }
  // A null rest means that the whole text must have been used up.
  EXPECT_STREQ(expr_cursor, c.rest ? c.rest : "");
  expr_free(v);
}

// Test names may hold only letters, digits and underscores, so the expression text itself cannot
// serve as the name.
INSTANTIATE_TEST_SUITE_P(grammar, expr_eval, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<eval_case>& i) {
                           return "line" + std::to_string(i.param.line);
                         });

// Parses the text with a fresh error state. The caller owns the result and releases it with
// expr_free. The cursor points into the text, so the string has to outlive the call.
dsp_value* parse(const char* text, uint32_t mode = MODE) {
  cmd_error_text = nullptr;
  expr_cursor = text;
  return expr_parse(mode);
}

TEST(expr_eval_target, memory_references) {
  test_model::fixture fx;
  fx.set_word(1, 0x10, 0x123456);
  dsp_value* v = parse("x:$10");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x123456u);
  EXPECT_EQ(v->flags, 0x04004101u);   // block format, integer, memory reference
  EXPECT_EQ(v->addr, 0x10u);
  EXPECT_EQ(v->space, 1u);
  EXPECT_EQ(v->blk, 1);
  expr_free(v);

  v = parse("X:$10+1");   // block names in any case; the primary is only $10
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x123457u);
  expr_free(v);

  // Parentheses bring the whole sum into the address: $f+1 is $10, the word set above. Without
  // them the 1 would be added to the word read from $f.
  v = parse("x:($f+1)");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x123456u);
  expr_free(v);

  v = parse("x:$1ffff");   // the address is cut to the block's mask
  ASSERT_NE(v, nullptr);
  // 0x1FFFF cut to 16 bits is 0xFFFF. A literal address wraps here without an error, unlike a
  // label with an offset that runs past the top.
  EXPECT_EQ(v->addr, 0xFFFFu);
  expr_free(v);

  fx.set_word(2, 5, 0x000111);   // long memory: Y half low, X half middle
  fx.set_word(1, 5, 0x000222);
  v = parse("l:5");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x111u);
  EXPECT_EQ(v->mid, 0x222u);
  EXPECT_EQ(v->flags & DV_WORDS, DV_W2);
  expr_free(v);

  // As a fraction this word is 0x400000 / 0x800000 = 0.5.
  fx.set_word(1, 0x20, 0x400000);
  fx.set_tag(1, 0x20, 2);   // tagged for fraction display: a floating value
  v = parse("x:$20");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->flags, 0x04004201u);
  EXPECT_EQ(v->fval, 0.5);
  expr_free(v);

  // The pointer checks below tell this failure from a parse error: both return null, but here the
  // error text stays null too.
  fx.fail_reads(true);   // a failed read fails without a text of its own
  v = parse("x:$10");
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(cmd_error_text, nullptr);
}

TEST(expr_eval_target, registers) {
  test_model::fixture fx;
  fx.set_reg("x0", 0x7FFFFF);
  fx.set_reg("a", 0x000001, 0x800000, 0xFF);
  fx.set_reg("cnt1", 0x12345678);
  fx.set_reg("r0", 0x10);
  // This 0x4000 belongs to the register's display flags. In a value's flags the same bit marks a
  // memory reference, so the two words must not be mixed.
  fx.set_flag_word("x0", 0x4000);   // hexadecimal radix: stays an integer
  dsp_value* v = parse("x0+1");
  ASSERT_NE(v, nullptr);
  // The sum is carried out wider than the register: 0x7FFFFF + 1 is 0x800000 with a zero middle
  // word, not a negative number.
  EXPECT_EQ(v->lo, 0x800000u);
  EXPECT_EQ(v->mid, 0u);
  EXPECT_EQ(v->flags, 0x04000101u);
  expr_free(v);

  fx.set_flag_word("a", 0x2000);   // fraction radix: a floating value
  v = parse("reg:A");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->flags, 0x00100004u | DV_FLOAT | DV_INT);
  // The 56 bits FF:800000:000001 are a signed number with 47 fraction bits: -1 plus one unit of 2
  // to the power -47. The integer words stay available beside the floating form.
  EXPECT_EQ(v->fval, -1.0 + std::ldexp(1.0, -47));
  EXPECT_EQ(v->lo, 1u);
  EXPECT_EQ(v->hi, 0xFFu);
  expr_free(v);

  fx.set_flag_word("cnt1", 0x2000000 | 0x2000);   // plain integer wins over fraction
  v = parse("cnt1");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x345678u);   // a 32-bit register becomes two 24-bit words
  EXPECT_EQ(v->mid, 0x12u);
  EXPECT_EQ(v->flags, 0x02000002u | DV_INT | DV_PLAIN);
  expr_free(v);

  fx.set_flag_word("r0", 0x4000);
  // The register's content, 0x10, becomes the address; the word stored there is the value.
  v = parse("x:r0");   // a register as an address
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->addr, 0x10u);
  expr_free(v);

  // Without the prefix an unknown name is a number or nothing.
  v = parse("r9");
  EXPECT_EQ(v, nullptr);
  EXPECT_STREQ(cmd_error_text, "Invalid expression");

  // Register names are not read when the mode says so.
  v = parse("a", MODE | 0x10000);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0xAu);
  expr_free(v);

  // Emptied so that the message checked below can only come from this parse. Register failures
  // arrive here, while the failed memory read in the test before left no text.
  ses_last_error[0] = '\0';
  fx.fail_reads(true);
  v = parse("x0");
  EXPECT_EQ(v, nullptr);
  EXPECT_STREQ(ses_last_error, "Error reading register");   // reported at once
  EXPECT_EQ(cmd_error_text, nullptr);
}

TEST(expr_eval_target, symbols_and_lines) {
  test_model::fixture fx;
  fx.add_label("xdat", 1, 0x20);
  fx.add_label("top", 0, 0xFFFF);
  fx.add_label("bottom", 0, 0);
  fx.add_label("konst", 4, 0x800000);
  fx.add_line("main.c@12", 0, 0x40);
  fx.add_line("7", 0, 0x44);
  // The word stored at the label's address differs from the address, so a lookup that read memory
  // would return 0x555555 and fail the first row.
  fx.set_word(1, 0x20, 0x555555);
  // lo is the value and addr the address kept with it, and they can part: xdat+1*2 takes the
  // offset first, so addr is 0x21, and then doubles only the value to 0x42. For xdat-$21 the value
  // is cut to 24 bits while addr keeps all 32.
  struct {
    const char* text;
    uint32_t lo;
    uint32_t flags;
    uint32_t addr;
  } rows[] = {
      {"xdat", 0x20, 0x04004101, 0x20},      // a label's value is its address
      {"xdat+2", 0x22, 0x04004101, 0x22},
      {"xdat+1*2", 0x42, 0x04004101, 0x21},  // label plus one, times two
      {"xdat-$21", 0xFFFFFF, 0x04004101, 0xFFFFFFFF},
      {"bottom-1", 0xFFFFFF, 0x04004101, 0xFFFFFFFF},
      {"main.c@12", 0x40, 0x04004101, 0x40},
      {"@7", 0x44, 0x04004101, 0x44},
      {"konst", 0xFF800000, 0x04000101, 0x800000},   // no memory space: sign-extended value
      {"abc", 0xABC, 0x101, 0},                       // not a symbol: a number again
  };
  for (auto& r : rows) {
    dsp_value* v = parse(r.text);
    ASSERT_NE(v, nullptr) << r.text << ": " << (cmd_error_text ? cmd_error_text : "");
    EXPECT_EQ(v->lo, r.lo) << r.text;
    EXPECT_EQ(v->flags, r.flags) << r.text;
    EXPECT_EQ(v->addr, r.addr) << r.text;
    expr_free(v);
  }
  // Only the upper end is guarded: 0xFFFF + 1 is refused, while bottom-1 in the table above wraps
  // to all ones.
  dsp_value* v = parse("top+1");
  EXPECT_EQ(v, nullptr);
  EXPECT_STREQ(cmd_error_text, "Address too large");
  v = parse("xdat+");
  EXPECT_EQ(v, nullptr);
  EXPECT_STREQ(cmd_error_text, "Address offset expected");
  // After a label and a sign a number must follow. q is no hexadecimal digit, so it fails in the
  // same way as the missing offset.
  v = parse("xdat+q");
  EXPECT_EQ(v, nullptr);
  EXPECT_STREQ(cmd_error_text, "Address offset expected");
}

TEST(expr_eval_target, reads_go_to_the_device_whose_instance_is_current) {
  test_model::fixture fx;
  device_inst inst{};
  inst.number = 5;
  device_inst* saved = cur_inst;
  // The pointer refers to a local object, so it is put back right after the parse. An assertion
  // that ends the test early then cannot leave it dangling.
  cur_inst = &inst;   // as when a line is parsed for device 5 of a device list
  dsp_value* v = parse("x:$10+x0");
  cur_inst = saved;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(test_model::st().last_device, 5);
  expr_free(v);
}

TEST(expr_eval_target, assembly_address_and_null_text) {
  test_model::fixture fx;
  fx.dbg.asm_next_address = 0x123;
  // Where an operand is expected, a star stands for the assembler's next address: 0x123 + 1 =
  // 0x124.
  dsp_value* v = parse("*+1");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x124u);
  expr_free(v);
  // The first star multiplies and the second is the address, because the parser is then waiting
  // for an operand: 2 * 0x123 = 0x246.
  v = parse("2**");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lo, 0x246u);
  expr_free(v);
  v = parse(nullptr);
  EXPECT_EQ(v, nullptr);
  EXPECT_STREQ(cmd_error_text, "sv_optr pointing to NULL address");
}

// Very long texts must end in a result or in null, not in a crash.
TEST(expr_eval_target, hostile_texts_end_cleanly) {
  test_model::fixture fx;
  std::string deep(5000, '(');
  deep += "1";
  EXPECT_EQ(parse(deep.c_str()), nullptr);
  // A short chain such as --1 is legal and gives 1, so null for 5000 signs shows that nesting
  // depth is limited, not that the text is malformed.
  std::string minus(5000, '-');
  minus += "1";
  EXPECT_EQ(parse(minus.c_str()), nullptr);
  std::string digits(3000, '9');
  // Switched to decimal so that the 3000 nines go through the decimal conversion. The number
  // exceeds 56 bits by far, yet a value is expected, since large integers wrap instead of failing.
  fx.dbg.default_radix = 1;
  dsp_value* v = parse(digits.c_str());
  EXPECT_NE(v, nullptr);
  expr_free(v);
  std::string lit = "1." + std::string(3000, '5');
  v = parse(lit.c_str());
  ASSERT_NE(v, nullptr);
  // Digits beyond the precision of a double no longer change the result, so the comparison allows
  // for its last few bits.
  EXPECT_DOUBLE_EQ(v->fval, 1.5555555555555556);
  expr_free(v);
}

// These helpers are called without a model device.
TEST(expr_eval_target, helpers) {
  EXPECT_EQ(expr_name_compare("Omr", "oMR"), 0);
  EXPECT_LT(expr_name_compare("a", "b"), 0);
  EXPECT_GT(expr_name_compare("ab", "a"), 0);
  // Positions count from one, which leaves zero free to mean that the character does not occur.
  EXPECT_EQ(expr_char_position(':', "x:10"), 2);
  EXPECT_EQ(expr_char_position(':', "x10"), 0);
  status_fail_detail("Bad symbol", "xyz");
  // The detail is joined to the text with a colon and a blank.
  EXPECT_STREQ(cmd_error_text, "Bad symbol: xyz");
}

}  // namespace
