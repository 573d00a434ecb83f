// Table tests of the multi-word operators: carries, wraps and signs at the
// edges of each word width, the floating-core variants and the error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/arith.h"
#include "cmd/cmd.h"
#include "core/expr.h"
#include "process_reset.h"

using namespace hw;

namespace {

// Runs an operator on two hand-built values and checks what it leaves in the left operand, or the
// error text it sets. A table row goes through mk, which makes fresh operands, and then apply,
// which picks the plain or the floating-core function. The operators take no mode argument, so the
// shared expr_mode has to be set before the call; cmd_error_text is the other shared variable and
// carries the reason for a failure. The unary operators are called directly, step by step, and set
// the mode themselves.
constexpr uint32_t M24 = 0x04000008;   // the built-in types: 24-bit words, 8-bit extension
constexpr uint32_t M16 = 0x10000000;   // 16-bit words
constexpr uint32_t M16E4 = 0x11000000; // 16-bit words, 4-bit extension
constexpr uint32_t M32 = 0x00000000;   // 32-bit words
constexpr uint32_t MFC = 0x00000080;   // floating-point core

constexpr uint32_t I1 = DV_INT | DV_W1, I2 = DV_INT | DV_W2, I3 = DV_INT | DV_W3;
// Flags expected from comparisons, logical operators and expr_not, whatever flags the operands
// had: a one-word 3 compared with a three-word 3 also gives this pattern.
constexpr uint32_t PLAIN = 0x2101;

// Operand and expected result share this layout. It is a plain aggregate, so a row can also spell
// out a mixed result, such as {3, 0, 0, I1 | DV_FLOAT, 3.25}, where the words of the integer stay
// beside the new double.
struct W {
  uint32_t lo, mid, hi, flags;
  double f;
};
// The flags stay at one word even when mid or hi is given. Many rows rely on this: the operators
// compute on the full three words and the width flags are merely carried along.
W iv(uint32_t lo, uint32_t mid = 0, uint32_t hi = 0, uint32_t flags = I1) { return {lo, mid, hi, flags, 0}; }
// Leaves the words at 0 and sets no integer flag, so the value is found in the double alone.
W fv(double d, uint32_t flags = DV_FLOAT | DV_W3) { return {0, 0, 0, flags, d}; }

// The operators write into their operands, so they get copies and the constant table stays intact.
// Fields a row does not mention start at zero.
dsp_value mk(const W& w) {
  dsp_value v{};
  v.lo = w.lo, v.mid = w.mid, v.hi = w.hi, v.flags = w.flags, v.fval = w.f;
  return v;
}

// The values index op_names, so both lists must keep the same order: SHL is 8 and finds "<<". The
// comparisons stand last, and apply handles them in its default branch.
enum op_t { ADD, SUB, MUL, DIV, MOD, OR, AND, XOR, SHL, SHR, LAND, LOR, LT, GT, LE, GE, EQ, NE };
const char* op_names[] = {"+", "-", "*", "/", "%", "|", "&", "^", "<<", ">>", "&&", "||",
                          "<", ">", "<=", ">=", "==", "!="};

// Returns the operator's own result, 1 for success and 0 for an error; the value itself is written
// to *l.
int apply(op_t op, dsp_value* l, dsp_value* r) {
  // Read anew at each call, so the caller has to set expr_mode first.
  bool fc = (expr_mode & MODE_FLOAT_CORE) != 0;
  switch (op) {
    case ADD: return fc ? expr_add_fc(l, r) : expr_add(l, r);
    case SUB: return fc ? expr_sub_fc(l, r) : expr_sub(l, r);
    case MUL: return fc ? expr_mul_fc(l, r) : expr_mul(l, r);
    case DIV: return fc ? expr_div_fc(l, r) : expr_div(l, r);
    case MOD: return fc ? expr_mod_fc(l, r) : expr_mod(l, r);
    case OR: return fc ? expr_or_fc(l, r) : expr_or(l, r);
    case AND: return fc ? expr_and_fc(l, r) : expr_and(l, r);
    case XOR: return fc ? expr_xor_fc(l, r) : expr_xor(l, r);
    case SHL: return fc ? expr_shl_fc(l, r) : expr_shl(l, r);
    case SHR: return fc ? expr_shr_fc(l, r) : expr_shr(l, r);
    case LAND: return fc ? expr_land_fc(l, r) : expr_land(l, r);
    case LOR: return fc ? expr_lor_fc(l, r) : expr_lor(l, r);
    default: {
      // The six comparisons share one function and differ in this code. An operator added to op_t
      // without a case of its own would end up here and run as EXPR_NE.
      int code = op == LT ? EXPR_LT : op == GT ? EXPR_GT : op == LE ? EXPR_LE : op == GE ? EXPR_GE
                 : op == EQ ? EXPR_EQ : EXPR_NE;
      return fc ? expr_compare_fc(l, r, code) : expr_compare(l, r, code);
    }
  }
}

struct bin_case {
  int line;
  uint32_t mode;
  W l;
  op_t op;
  W r;
  W want;             // words and flags; f checked when the flags say floating
  const char* error;  // expected error text instead of a result
};

// Initialized before bin_cases because it stands above it; the rows copy its value.
const double NaN = std::nan("");

// The square of 2^48 - 1 is 2^96 - 2^49 + 1, which modulo 2^56 leaves 0xFE, 0, 1. On 24-bit words
// 5 % -3 is 5, since -3 counts as the unsigned 2^56 - 3, while the floating core computes 7 % -2
// with signs and gets 1. A shift by the full width is allowed and gives 0, one more is an error:
// 56 and 57 here, 48 and 49 for 16-bit words, 96 and 97 on the floating core.
const bin_case bin_cases[] = {
    // 24-bit words, 8-bit extension: carries move up, the left flags stay.
    {__LINE__, M24, iv(0xFFFFFF), ADD, iv(1), iv(0, 1, 0, I1), nullptr},
    {__LINE__, M24, iv(0, 0xFFFFFF, 0, I2), ADD, iv(0, 1, 0, I2), iv(0, 0, 1, I2), nullptr},
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0xFF, I3), ADD, iv(1), iv(0, 0, 0, I3), nullptr},
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0x7F, I3), ADD, iv(1), iv(0, 0, 0x80, I3), nullptr},
    {__LINE__, M24, iv(0), SUB, iv(1), iv(0xFFFFFF, 0xFFFFFF, 0xFF), nullptr},
    {__LINE__, M24, iv(0, 0, 0x80, I3), SUB, iv(1), iv(0xFFFFFF, 0xFFFFFF, 0x7F, I3), nullptr},
    {__LINE__, M24, iv(0, 1), SUB, iv(1), iv(0xFFFFFF, 0, 0), nullptr},
    // Multiply: exact product, wrapping at 2^56; flags of both.
    {__LINE__, M24, iv(0x800000), MUL, iv(2, 0, 0, I2), iv(0, 1, 0, I1 | I2), nullptr},
    {__LINE__, M24, iv(0xFFFFFE, 0xFFFFFF, 0xFF), MUL, iv(3), iv(0xFFFFFA, 0xFFFFFF, 0xFF), nullptr},
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0xFF), MUL, iv(0xFFFFFF, 0xFFFFFF, 0xFF), iv(1), nullptr},
    {__LINE__, M24, iv(0, 0, 0x80, I3), MUL, iv(2), iv(0, 0, 0, I3 | I1), nullptr},
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0, I2), MUL, iv(0xFFFFFF, 0xFFFFFF, 0, I2),
     iv(1, 0, 0xFE, I2), nullptr},
    // Divide truncates toward zero; remainder works on the unsigned patterns.
    {__LINE__, M24, iv(5), DIV, iv(0xFFFFFD, 0xFFFFFF, 0xFF), iv(0xFFFFFF, 0xFFFFFF, 0xFF), nullptr},
    {__LINE__, M24, iv(5), MOD, iv(0xFFFFFD, 0xFFFFFF, 0xFF), iv(5), nullptr},
    {__LINE__, M24, iv(0xFFFFF9, 0xFFFFFF, 0xFF), DIV, iv(2), iv(0xFFFFFD, 0xFFFFFF, 0xFF), nullptr},
    {__LINE__, M24, iv(0, 0, 0x80, I3), DIV, iv(0xFFFFFF, 0xFFFFFF, 0xFF), iv(0, 0, 0x80, I3), nullptr},
    {__LINE__, M24, iv(0, 0, 1, I3), DIV, iv(0, 1, 0, I2), iv(0, 1, 0, I3), nullptr},
    {__LINE__, M24, iv(17), MOD, iv(5), iv(2), nullptr},
    {__LINE__, M24, iv(5), DIV, iv(0), iv(0), "Divide by 0"},
    {__LINE__, M24, iv(5), MOD, iv(0, 0, 0, I3), iv(0), "Divide by 0"},
    {__LINE__, M24, fv(1.0), DIV, iv(0), iv(0), "Divide by 0"},
    {__LINE__, M24, fv(1.0), MOD, fv(0.0), iv(0), "Divide by 0"},
    // Shifts: counts 0..56, bits move across the words.
    {__LINE__, M24, iv(1), SHL, iv(24), iv(0, 1, 0), nullptr},
    {__LINE__, M24, iv(1), SHL, iv(48), iv(0, 0, 1), nullptr},
    {__LINE__, M24, iv(1), SHL, iv(55), iv(0, 0, 0x80), nullptr},
    {__LINE__, M24, iv(1), SHL, iv(56), iv(0), nullptr},
    {__LINE__, M24, iv(1), SHL, iv(57), iv(0), "Invalid shift amount"},
    {__LINE__, M24, iv(1), SHR, iv(0xFFFFFF, 0xFFFFFF, 0xFF), iv(0), "Invalid shift amount"},
    {__LINE__, M24, iv(0x800000), SHR, iv(1), iv(0x400000), nullptr},
    {__LINE__, M24, iv(0, 1, 0), SHR, iv(1), iv(0x800000), nullptr},
    {__LINE__, M24, iv(0xFFFFFE, 0xFFFFFF, 0xFF), SHR, iv(1), iv(0xFFFFFF, 0xFFFFFF, 0xFF), nullptr},
    {__LINE__, M24, iv(0, 0, 0x80, I3), SHR, iv(55), iv(0xFFFFFF, 0xFFFFFF, 0xFF, I3), nullptr},
    {__LINE__, M24, iv(0, 0, 0x40, I3), SHR, iv(54), iv(1, 0, 0, I3), nullptr},
    {__LINE__, M24, fv(1.5), SHL, iv(1), iv(0), "Illegal operator for floating point element"},
    // Bitwise: word by word, flags of both.
    {__LINE__, M24, iv(0xF0F0F0, 1, 0, I2), OR, iv(0x0F0F0F, 0, 0x80, I3),
     iv(0xFFFFFF, 1, 0x80, I2 | I3), nullptr},
    {__LINE__, M24, iv(0xFF00FF), AND, iv(0x0FF0F0), iv(0x0F00F0), nullptr},
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0xFF), XOR, iv(1), iv(0xFFFFFE, 0xFFFFFF, 0xFF), nullptr},
    {__LINE__, M24, fv(1.5), AND, iv(1), iv(0), "Illegal operator for floating point element"},
    {__LINE__, M24, iv(1), OR, fv(1.5), iv(0), "Illegal operator for floating point element"},
    {__LINE__, M24, iv(1), XOR, fv(0.0), iv(0), "Illegal operator for floating point element"},
    // Comparisons: signed over the three words; plain integer results.
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0xFF), LT, iv(1), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0xFFFFFE, 0xFFFFFF, 0xFF), LT, iv(0xFFFFFF, 0xFFFFFF, 0xFF), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0xFFFFFF, 0xFFFFFF, 0xFF), LT, iv(0xFFFFFE, 0xFFFFFF, 0xFF), iv(0, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0, 1), GT, iv(0xFFFFFF), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0, 0, 0x7F), GT, iv(0, 0, 0x80), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(3), LE, iv(3), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(3), GE, iv(4), iv(0, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(3), EQ, iv(3, 0, 0, I3), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(3), NE, iv(3, 1), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, fv(0.5), LT, iv(1), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, fv(-0.5), GT, iv(0xFFFFFF, 0xFFFFFF, 0xFF), iv(1, 0, 0, PLAIN), nullptr},
    // Logical operators.
    {__LINE__, M24, iv(0, 0, 1), LAND, iv(2), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0), LAND, iv(2), iv(0, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0), LOR, fv(0.0), iv(0, 0, 0, PLAIN), nullptr},
    {__LINE__, M24, iv(0), LOR, fv(-0.25), iv(1, 0, 0, PLAIN), nullptr},
    // A floating operand makes the operation a double one.
    {__LINE__, M24, fv(1.5), MUL, iv(2), fv(3.0), nullptr},
    {__LINE__, M24, iv(3), ADD, fv(0.25), {3, 0, 0, I1 | DV_FLOAT, 3.25}, nullptr},
    {__LINE__, M24, iv(0xFFFFFE, 0xFFFFFF, 0xFF), MUL, fv(0.5), {0xFFFFFE, 0xFFFFFF, 0xFF, I1 | DV_FLOAT, -1.0}, nullptr},
    {__LINE__, M24, fv(7.5), MOD, fv(2.0), fv(1.5), nullptr},
    {__LINE__, M24, fv(1.0), DIV, fv(8.0), fv(0.125), nullptr},
    // 16-bit words: carries at 16 bits, shifts up to 48.
    {__LINE__, M16, iv(0xFFFF), ADD, iv(1), iv(0, 1, 0), nullptr},
    {__LINE__, M16, iv(0xFFFF, 0xFFFF, 0xFF, I3), ADD, iv(1), iv(0, 0, 0, I3), nullptr},
    {__LINE__, M16, iv(1), SHL, iv(39), iv(0, 0, 0x80), nullptr},
    {__LINE__, M16, iv(1), SHL, iv(48), iv(0), nullptr},
    {__LINE__, M16, iv(1), SHL, iv(49), iv(0), "Invalid shift amount"},
    {__LINE__, M16, iv(0x8000), MUL, iv(0x8000), iv(0, 0x4000, 0), nullptr},
    {__LINE__, M16, iv(0xFFFF, 0xFFFF, 0xFF), LT, iv(0), iv(1, 0, 0, PLAIN), nullptr},
    // 4-bit extension: wraps at 2^36, sign bit 8.
    {__LINE__, M16E4, iv(0xFFFF, 0xFFFF, 0xF, I3), ADD, iv(1), iv(0, 0, 0, I3), nullptr},
    {__LINE__, M16E4, iv(0), SUB, iv(1), iv(0xFFFF, 0xFFFF, 0xF), nullptr},
    {__LINE__, M16E4, iv(0, 0, 0x8, I3), LT, iv(0), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, M16E4, iv(0, 0, 0x8, I3), SHR, iv(35), iv(0xFFFF, 0xFFFF, 0xF, I3), nullptr},
    // 32-bit words keep their carries as well.
    {__LINE__, M32, iv(0xFFFFFFFF), ADD, iv(1), iv(0, 1, 0), nullptr},
    {__LINE__, M32, iv(0, 0xFFFFFFFF), ADD, iv(0, 1), iv(0, 0, 1), nullptr},
    {__LINE__, M32, iv(0xFFFFFFFF), MUL, iv(0xFFFFFFFF), iv(1, 0xFFFFFFFE, 0), nullptr},
    {__LINE__, M32, iv(1), SHL, iv(56), iv(0, 0x1000000, 0), nullptr},
    // Floating core: 32-bit integers on the low words, doubles otherwise.
    {__LINE__, MFC, iv(0xFFFFFFFF), ADD, iv(1), iv(0), nullptr},
    {__LINE__, MFC, iv(0), SUB, iv(1), iv(0xFFFFFFFF), nullptr},
    {__LINE__, MFC, iv(0x10000), MUL, iv(0x10000), iv(0), nullptr},
    {__LINE__, MFC, iv(7), DIV, iv(0xFFFFFFFE), iv(0xFFFFFFFD), nullptr},
    {__LINE__, MFC, iv(7), MOD, iv(0xFFFFFFFE), iv(1), nullptr},
    {__LINE__, MFC, iv(0x80000000), DIV, iv(0xFFFFFFFF), iv(0x80000000), nullptr},
    {__LINE__, MFC, iv(0x80000000), MOD, iv(0xFFFFFFFF), iv(0), nullptr},
    {__LINE__, MFC, iv(7), DIV, iv(0), iv(0), "Divide by 0"},
    {__LINE__, MFC, iv(7), MOD, iv(0), iv(0), "Divide by 0"},
    {__LINE__, MFC, fv(7.0), DIV, fv(0.0), iv(0), "Divide by 0"},
    {__LINE__, MFC, iv(0x3F800000), ADD, iv(0, 0x3FF00000, 0, I2), {0x3F800000, 0, 0, I1 | DV_FLOAT, 2.0}, nullptr},
    {__LINE__, MFC, iv(1), SHL, iv(95), iv(0, 0, 0x80000000), nullptr},
    {__LINE__, MFC, iv(1), SHL, iv(96), iv(0), nullptr},
    {__LINE__, MFC, iv(1), SHL, iv(97), iv(0), "Invalid shift amount"},
    {__LINE__, MFC, iv(0, 0, 0x80000000), SHR, iv(95), iv(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), nullptr},
    {__LINE__, MFC, fv(1.5), OR, iv(1), iv(1, 0, 0, I1 | DV_W3), nullptr},
    {__LINE__, MFC, iv(0xFFFFFFFF), LT, iv(0), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, MFC, fv(NaN), EQ, fv(NaN), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, MFC, fv(NaN), LT, fv(1.0), iv(0, 0, 0, PLAIN), nullptr},
    {__LINE__, MFC, fv(NaN), GE, fv(1.0), iv(0, 0, 0, PLAIN), nullptr},
    {__LINE__, MFC, fv(NaN), NE, fv(1.0), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, MFC, fv(-0.0), EQ, fv(0.0), iv(1, 0, 0, PLAIN), nullptr},
    {__LINE__, MFC, fv(-0.0), LAND, iv(1), iv(0, 0, 0, PLAIN), nullptr},
};

// Resets the process before each row, so that no row depends on the one that ran before it.
class arith_ops : public ::testing::TestWithParam<bin_case> {
  void SetUp() override { process_reset(); }
};

TEST_P(arith_ops, table) {
  const bin_case& c = GetParam();
  // Set after the fixture's reset and before apply, which chooses the function by it.
  expr_mode = c.mode;
  // Cleared so that a text left by an earlier operator cannot pass for this row's error.
  cmd_error_text = nullptr;
  dsp_value l = mk(c.l), r = mk(c.r);
  int ok = apply(c.op, &l, &r);
  // Has to come before the checks, since it is attached only to failures reported while it is in
  // scope.
  SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + " op " + op_names[c.op]);
  // An error row checks the return value and the text. The operand contents after a failure are
  // not compared, so the iv(0) in those rows is only a filler.
  if (c.error) {
    EXPECT_EQ(ok, 0);
    ASSERT_NE(cmd_error_text, nullptr);
    EXPECT_STREQ(cmd_error_text, c.error);
    return;
  }
  ASSERT_EQ(ok, 1) << (cmd_error_text ? cmd_error_text : "");
  // Compared as a whole, so an extra flag counts as much as a lost one. The expected flags show
  // the rule for each operator: addition keeps the left ones, multiplication joins both.
  EXPECT_EQ(l.flags, c.want.flags);
  // A floating result is judged by fval alone; words given beside it in the row are not compared.
  // The comparison is exact, which the rows allow by using sums and products without rounding,
  // such as 1.5 * 2.
  if (c.want.flags & DV_FLOAT) {
    EXPECT_EQ(l.fval, c.want.f);
  } else {
    EXPECT_EQ(l.lo, c.want.lo);
    EXPECT_EQ(l.mid, c.want.mid);
    EXPECT_EQ(l.hi, c.want.hi);
  }
  // The right operand's words and flags come back unchanged.
  EXPECT_EQ(r.lo, c.r.lo);
  EXPECT_EQ(r.mid, c.r.mid);
  EXPECT_EQ(r.hi, c.r.hi);
  // fval is left out, as a conversion to double stores its result there. The flags must not
  // change, so an operand converted on the way may not stay marked as floating.
  EXPECT_EQ(r.flags, c.r.flags);
}

INSTANTIATE_TEST_SUITE_P(edges, arith_ops, ::testing::ValuesIn(bin_cases),
                         [](const ::testing::TestParamInfo<bin_case>& i) {
                           // A row spread over two lines takes the number of the line where its
                           // __LINE__ stands.
                           return "line" + std::to_string(i.param.line);
                         });

// Unary operations.
TEST(arith_unary, negate_complement_not) {
  // There is no fixture here, so the mode is set by hand; otherwise the word widths would depend
  // on whichever test ran before.
  expr_mode = M24;
  dsp_value v = mk(iv(1));
  // The value is flagged as one word, yet the sign runs through all three: -1 is 2^56 - 1, every
  // bit set.
  ASSERT_EQ(expr_negate(&v), 1);
  EXPECT_EQ(v.lo, 0xFFFFFFu);
  EXPECT_EQ(v.mid, 0xFFFFFFu);
  EXPECT_EQ(v.hi, 0xFFu);
  v = mk(iv(0, 0, 0x80, I3));   // the most negative value negates to itself
  expr_negate(&v);
  // -2^55 modulo 2^56 is 2^55 again, so the extension keeps its 0x80 and the lower words stay 0.
  EXPECT_EQ(v.hi, 0x80u);
  EXPECT_EQ(v.lo | v.mid, 0u);
  v = mk(iv(0x123456, 0, 0));
  ASSERT_EQ(expr_complement(&v), 1);
  // 0xFFFFFF - 0x123456 = 0xEDCBA9. The two upper words were 0 and turn into ones up to their own
  // widths, 24 and 8 bits.
  EXPECT_EQ(v.lo, 0xEDCBA9u);
  EXPECT_EQ(v.mid, 0xFFFFFFu);
  EXPECT_EQ(v.hi, 0xFFu);
  v = mk(fv(2.5));
  cmd_error_text = nullptr;
  EXPECT_EQ(expr_complement(&v), 0);
  EXPECT_STREQ(cmd_error_text, "Cannot apply '~' operator to floating point value");
  v = mk(fv(2.5));
  expr_negate(&v);
  EXPECT_EQ(v.fval, -2.5);
  // Only the extension is set, so a test of the low word alone would take this value for zero.
  v = mk(iv(0, 0, 1));
  expr_not(&v);
  EXPECT_EQ(v.lo, 0u);
  EXPECT_EQ(v.flags, PLAIN);
  v = mk(fv(0.0));
  expr_not(&v);
  EXPECT_EQ(v.lo, 1u);
  // The result is a sign, not just true or false: -1 for a negative value, here from the top bit
  // of the extension. The assignment inside the argument loads v and yields it, so its address can
  // be taken.
  EXPECT_EQ(expr_truth(&(v = mk(iv(0, 0, 0x80)))), -1);
  EXPECT_EQ(expr_truth(&(v = mk(fv(-0.5)))), -1);

  // From here on the floating-core functions are called directly, with expr_mode switched to match
  // them.
  expr_mode = MFC;
  v = mk(iv(1));
  expr_negate_fc(&v);
  EXPECT_EQ(v.lo, 0xFFFFFFFFu);
  // The sign is extended into the middle word as well, although the integer arithmetic of this
  // core is 32 bits wide.
  EXPECT_EQ(v.mid, 0xFFFFFFFFu);
  v = mk(iv(0, 0x3FF00000, 0, I2));   // a double pattern: negated as a double
  expr_negate_fc(&v);
  EXPECT_TRUE(v.flags & DV_FLOAT);
  EXPECT_EQ(v.fval, -1.0);
  v = mk(fv(0.0));
  expr_negate_fc(&v);
  // Equality would accept 0.0 here. The sign bit tells a true negation from a subtraction, since
  // 0.0 - 0.0 is +0.0.
  EXPECT_TRUE(std::signbit(v.fval));
  v = mk(fv(1.0));
  ASSERT_EQ(expr_complement_fc(&v), 1);   // never an error on this core
  // The complement of a low word of 0, not of the integer 1, which would give 0xFFFFFFFE. The
  // floating flag is dropped along with it.
  EXPECT_EQ(v.lo, 0xFFFFFFFFu);
  EXPECT_FALSE(v.flags & DV_FLOAT);
}

TEST(arith_unary, normalize_and_int_value) {
  expr_mode = M24;
  // Each word is one step over its width, and the excess carries upward: 0x1000001 leaves 1 and
  // carries 1, the middle word becomes 0x1000000 and leaves 0, and the extension goes from 0x1FF
  // to 0x200, cut to 0. Masking without the carry would leave 0xFFFFFF and 0xFF.
  dsp_value v = mk(iv(0x1000001, 0xFFFFFF, 0x1FF));
  expr_normalize(&v);
  EXPECT_EQ(v.lo, 1u);
  EXPECT_EQ(v.mid, 0u);
  EXPECT_EQ(v.hi, 0u);
  v = mk(iv(0x123456, 0x1));
  // The low 32 bits of the value, joined according to the word width: the middle word moves up by
  // 24 here and by 16 for M16, while a 32-bit low word fills the result by itself. The mode is an
  // argument, so expr_mode can stay at M24 throughout.
  EXPECT_EQ(expr_int_value(M24, &v), 0x01123456u);
  v = mk(iv(0x1234, 0x5678));
  EXPECT_EQ(expr_int_value(M16, &v), 0x56781234u);
  EXPECT_EQ(expr_int_value(M32, &v), 0x1234u);
}

}  // namespace
