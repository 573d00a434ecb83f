// C expressions on the fixture program, in each configuration: included
// after cdb_cases.h, whose fixture they share. The program stops in add
// (pc $41) with its frame pointer r0 at $10: a at x:$e, b at x:$d.
//
// Expected values come from the fixture's sources and memory map
// (tools/cld_fixture.cpp), the word formats of the 24-bit family worked out
// by hand, and the texts of the C layer's messages.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/session.h"
#include "cdb/cdb_expr.h"
#include "model/regs.h"

namespace DSP_NS {
namespace {

// Checks the debugger's C expression layer from the text typed by a user down to the words moved
// on the target. A test parses a braced expression into a tree and inspects its types, or
// evaluates it through the value stack and compares the printed form; refusals are read from the
// command error text, evaluation failures from the session error. The tests share global state:
// the current device type, the screen width, the stopped program and both error buffers. Tests
// that change the family or the width restore it themselves, while the fixture sets up the program
// and ends quiet mode.
class CExprTest : public CdbTest {
 protected:
  // The base fixture must exist before load() can place the program. The two pokes then fill the
  // argument slots below r0: with r0 at 0x10, a lies at 0x10 - 2 = 0xe and b at 0x10 - 3 = 0xd, so
  // the expressions a and b give 10 and 20.
  void SetUp() override {
    CdbTest::SetUp();
    ASSERT_EQ(load(), 0);
    at_pc(0x41);
    set_reg("r0", 0x10);
    poke(SP_X, 0xe, 10);
    poke(SP_X, 0xd, 20);
    // Both error buffers are emptied last, so that nothing left by loading or by the register
    // writes can satisfy or spoil a later check on them. Several tests compare the session error
    // with the empty string after a whole table of rows.
    cmd_set_error("");
    ses_last_error[0] = 0;
  }
  // Quiet mode suppresses the session errors that other tests compare, so it is switched off even
  // if a test ended between turning it on and off.
  void TearDown() override {
    cdb_set_quiet(0);
    CdbTest::TearDown();
  }

  // A failed ASSERT in a helper returns from the helper only, not from the calling test, and it
  // compiles only in a function returning void. That is why set_reg and poke use it, while reg and
  // peek, which return a value, use EXPECT.
  static void set_reg(const char* name, uint32_t v) {
    int g, r;
    ASSERT_TRUE(dev_reg_find(0, name, &g, &r)) << name;
    // A register can be up to three words wide; the value goes into the first and the others are
    // cleared.
    uint32_t w[3] = {v, 0, 0};
    ASSERT_TRUE(dev_reg_write(0, g, r, w)) << name;
  }
  static uint32_t reg(const char* name) {
    int g, r;
    uint32_t w[3] = {0, 0, 0};
    // The && keeps g and r from being used when the name is not found, in which case the failure
    // is recorded and 0 is returned.
    EXPECT_TRUE(dev_reg_find(0, name, &g, &r) && dev_reg_read(0, g, r, w)) << name;
    return w[0];
  }
  static void poke(int space, uint32_t a, uint32_t v) {
    uint32_t w[2] = {v, 0};
    ASSERT_TRUE(tgt_write_word(0, space, a, w));
  }
  static uint32_t peek(int space, uint32_t a) {
    uint32_t w[2] = {0, 0};
    EXPECT_TRUE(tgt_read_word(0, space, a, w));
    return w[0];
  }

  // The value text of an expression in a radix, or "!" and the error.
  static std::string value(const std::string& text, int radix = -1) {
    // The braces are added here, so callers pass bare text, unlike refusal(), whose callers write
    // them out because the braces are under test too. A result starting with "!" was refused at
    // compile time; one starting with "!C " compiled but failed in evaluation.
    cdb_node* tree = cdb_parse_expression(("{" + text + "}").c_str());
    if (!tree) return std::string("!") + cmd_error_text;
    std::string out;
    // Only an evaluation that returned 1 leaves a result to pop. Its text is copied into out while
    // the tree still exists, since the stack hands out pointers to nodes and not copies of them.
    if (cdb_eval(tree) == 1) {
      cdb_node* n = cdb_stack_pop();
      out = cdb_value_text(cdb_node_value(n), radix);
    } else {
      out = std::string("!C ") + ses_last_error;
    }
    cdb_free_tree(tree);
    return out;
  }
  // Types are settled while parsing, so this reads the value record of the root without
  // evaluating. An expression whose evaluation would be refused still has a type here.
  static std::string type_of(const std::string& text) {
    cdb_node* tree = cdb_parse_expression(("{" + text + "}").c_str());
    if (!tree) return std::string("!") + cmd_error_text;
    std::string out = cdb_type_text(cdb_node_value(tree));
    cdb_free_tree(tree);
    return out;
  }
  // The refusal of a text that must not compile.
  static std::string refusal(const char* text) {
    // The parser can return null without setting a text, as it does when the opening brace is
    // absent. Clearing first keeps the message of an earlier parse from being returned as this
    // one's.
    cmd_set_error("");
    cdb_node* tree = cdb_parse_expression(text);
    if (tree) {
      cdb_free_tree(tree);
      return "(compiled)";
    }
    return cmd_error_text;
  }
  // Session lines printed since the ring's line `from`.
  static std::vector<std::string> printed_since(int from) {
    std::vector<std::string> out;
    ses_ring* r = cur_state->ring;
    // The walk starts one past `from`, wraps at the end of the ring and stops after adding the
    // current line. The exit test follows the push, so at least one line is returned; if nothing
    // was printed since `from`, the walk goes once round the whole ring. Callers must therefore
    // take `from` just before the printing they check.
    for (int i = (from + 1) % SES_RING_LINES;; i = (i + 1) % SES_RING_LINES) {
      out.push_back(r->lines[i]);
      if (i == r->current) break;
    }
    return out;
  }
};

// A device type like the current one with another family code, for the
// paths of the other word formats.
struct family_scope {
  // The copy lives inside the guard because cur_type points at it while the guard exists. It is
  // declared before `saved` and filled from *cur_type before the constructor body redirects that
  // pointer.
  device_type fake;
  const device_type* saved;
  // Changing cur_type is not enough: cdb_set_family() has to run afterwards so that the C layer
  // takes up the word format of the new family code. The destructor repeats the same two steps in
  // the same order, also when an ASSERT leaves the block early.
  explicit family_scope(uint32_t family) : fake(*cur_type), saved(cur_type) {
    fake.family = family;
    cur_type = &fake;
    cdb_set_family();
  }
  ~family_scope() {
    cur_type = saved;
    cdb_set_family();
  }
};

// ------------------------------------------------------------- scanner

TEST_F(CExprTest, ConstantsTakeTheirTypeFromTheFamilyWordWidth) {
  struct row {
    const char* text;
    // w0 is the low word and w1 the high one. 0x1000000 is bit 24, the first that a 24-bit word
    // cannot hold, so it becomes the pair 0, 1.
    uint32_t type, w0, w1;
  };
  // 24-bit words: the sign bit of a decimal makes it long, of a hexadecimal
  // or octal unsigned int; a third byte makes a two-word long.
  const row rows[] = {
      {"8388607", T_INT, 0x7fffff, 0},     {"8388608", T_LONG, 0x800000, 0},
      {"0x800000", T_UINT, 0x800000, 0},   {"040000000", T_UINT, 0x800000, 0},
      {"0x1000000", T_LONG, 0, 1},         {"0xffffffffffff", T_ULONG, 0xffffff, 0xffffff},
      {"1u", T_UINT, 1, 0},                {"1L", T_LONG, 1, 0},
      {"1uL", T_ULONG, 1, 0},              {"0x800000l", T_ULONG, 0x800000, 0},
      {"8388608u", T_ULONG, 0x800000, 0},  {"077", T_INT, 63, 0},
      {"0", T_INT, 0, 0},                  {"'a'", T_INT, 97, 0},
      {"'\\n'", T_INT, 10, 0},              {"'\\x41'", T_INT, 65, 0},
      {"'\\101'", T_INT, 65, 0},            {"'\\''", T_INT, 39, 0},
      {"'ab'", T_INT, 97, 0},
      // Floating constants, the two words of 0x2000 + e and m * 2^22 for
      // m * 2^e: a leading point is the floating pattern too.
      {".5", T_DOUBLE, 0x1fff, 0x400000},   {".25", T_DOUBLE, 0x1ffe, 0x400000},
      {".5e1", T_DOUBLE, 0x2002, 0x500000}, {".5E+1", T_DOUBLE, 0x2002, 0x500000},
      {".75L", T_DOUBLE, 0x1fff, 0x600000}, {".5f", T_FLOAT, 0x1fff, 0x400000},
      {"5.", T_DOUBLE, 0x2002, 0x500000},   {"1e2", T_DOUBLE, 0x2006, 0x640000},
      {"2.5", T_DOUBLE, 0x2001, 0x500000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    cdb_node* n = cdb_parse_expression((std::string("{") + r.text + "}").c_str());
    ASSERT_NE(n, nullptr) << cmd_error_text;
    // Token 0 marks a plain operand: a constant is a single node whose record is complete after
    // parsing, which is why the loop never evaluates.
    EXPECT_EQ(n->token, 0);
    EXPECT_EQ(n->value->type, r.type);
    EXPECT_EQ(n->value->words[0], r.w0);
    EXPECT_EQ(n->value->words[1], r.w1);
    // A constant has no place in memory, and the clear lvalue flag is what makes texts such as "{1
    // = guard}" fail.
    EXPECT_EQ(n->value->lvalue, 0u);
    cdb_free_tree(n);
  }
  // 10^20 modulo 2^48, by hand: the two words wrap.
  cdb_node* n = cdb_parse_expression("{99999999999999999999}");
  ASSERT_NE(n, nullptr);
  // Twenty nines do not fit in 64 bits, so the expected value is built as the scanner must see it,
  // modulo 2^48: the first seventeen digits, then times 1000, then plus 999. After each reduction
  // the number is below 2^48, and times 1000 it stays below 2^58, so the check itself cannot
  // overflow.
  uint64_t want = 99999999999999999ull % (1ull << 48);
  want = (want * 1000) % (1ull << 48);
  want = (want + 999) % (1ull << 48);
  EXPECT_EQ(n->value->words[0] | uint64_t(n->value->words[1]) << 24, want);
  // Bit 47 is the sign bit of the pair and decides between signed and unsigned. Here 10^20 / 2^48
  // is about 355271.37; the fraction is below one half, so the bit is clear and the type is
  // T_LONG.
  EXPECT_EQ(n->value->type, (want >> 47) ? T_ULONG : T_LONG);
  cdb_free_tree(n);
  // 32-bit words: a decimal with the sign bit is unsigned long.
  {
    family_scope f(710);
    cdb_node* m = cdb_parse_expression("{2147483648}");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->value->type, T_ULONG);
    // 2147483648 is 2^31, exactly the sign bit of a 32-bit word, and it fits in the first word
    // alone, where the 24-bit format would need two.
    EXPECT_EQ(m->value->words[0], 0x80000000u);
    cdb_free_tree(m);
  }
  // Floating constants: the two-word format (1.5 = 0x600000 at 0x2000),
  // and a single with its suffix.
  n = cdb_parse_expression("{1.5}");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value->type, T_DOUBLE);
  EXPECT_EQ(n->value->words[0], 0x2000u);
  EXPECT_EQ(n->value->words[1], 0x600000u);
  cdb_free_tree(n);
  n = cdb_parse_expression("{.25f}");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value->type, T_FLOAT);
  // 0x1ffe is two below 0x2000, so the mantissa 0x400000, which is 1.0, is scaled by 2^-2 to 0.25.
  EXPECT_EQ(n->value->words[0], 0x1ffeu);
  EXPECT_EQ(n->value->words[1], 0x400000u);
  cdb_free_tree(n);
  // Two different limits are met: 1e999 is beyond a host double already, while 1e300 fits a double
  // and is refused only because of its f suffix.
  EXPECT_EQ(refusal("{1e999}"), "Float constant exceeds range");
  EXPECT_EQ(refusal("{1e300f}"), "Float constant exceeds range");
  // In expressions; a point before a name is still a member access.
  EXPECT_EQ(value(".5"), "5.000000000000000e-01");
  // guard holds 7, so the product is 3.5; the int operand is converted to double first.
  EXPECT_EQ(value("guard * .5"), "3.500000000000000e+00");
  EXPECT_EQ(value("(int)(.25 * 16.0)"), "4");
  EXPECT_EQ(value("origin.y"), "-4");
}

// Only the text between the braces counts as the expression, and the cases cover what may stand
// around it: blanks, a trailing semicolon and text that ends too soon.
TEST_F(CExprTest, TheTextMustBeBracedAndNotEmpty) {
  EXPECT_EQ(refusal("{}"), "Empty C expression");
  EXPECT_EQ(refusal("{   }"), "Empty C expression");
  EXPECT_EQ(refusal("{1 + 2"), "Incomplete C expression");
  // The column points at the end of the text when the closing brace is absent: "{1 + 2" occupies
  // offsets 0 to 5, so the error is at 6.
  EXPECT_EQ(cdb_expr_error_column(), 6);
  EXPECT_EQ(refusal("{guard;}"), "(compiled)");
  EXPECT_EQ(refusal("{guard }  "), "(compiled)");
  cmd_set_error("");
  // Without an opening brace the text is not a C expression at all: the result is null but no
  // message is set. The buffer is cleared just before, as otherwise the message of an earlier case
  // would still be there.
  EXPECT_EQ(cdb_parse_expression("guard"), nullptr);
  EXPECT_STREQ(cmd_error_text, "");
}

// The error column is the offset from the brace of the token where the
// error was met.
TEST_F(CExprTest, ErrorsTellTheirTextAndColumn) {
  struct row {
    const char* text;
    const char* error;
    // Offset 0 is the brace itself. In "{guard + while}" the name takes 1 to 5 and the plus sign
    // 7, so while is at 9. Specifier errors are found only at the closing parenthesis: in "{(long
    // long)1}" that is offset 11. An early end is reported at the last token read, so "{1 +}"
    // gives 3, the plus sign.
    int column;
  };
  const row rows[] = {
      {"{1 +}", "Premature end of C expression", 3},
      {"{1 2}", "Syntax error near 2", 3},
      {"{while}", "Syntax error near while", 1},
      {"{guard + while}", "Syntax error near while", 9},
      {"{(const int)1}", "Syntax error near const", 2},
      {"{(long long)1}", "Two or more data types in cast", 11},
      {"{(int long long)1}", "Two or more data types in cast", 15},
      {"{a->x}", "Attempting to use -> operator on item that is not pointer", 4},
      {"{origin.z}", "`z' is not a member of the structure", 8},
      {"{uw.q}", "`q' is not a member of the union", 4},
      {"{msg.x}", "Requesting member `x' in item that is not structure or union", 5},
      {"{nosuch + 1}", "Undeclared identifier nosuch", 1},
      {"{$nosuch}", "Register nosuch unknown", 1},
      {"{$averyveryverylongname}", "Register averyveryv unknown", 1},
      {"{$htx}", "Register htx is write-only", 1},
      {"{(struct nosuch *)0}", "There is no struct or union named nosuch", 9},
      {"{(enum nosuch)0}", "There is no enumeration called nosuch", 7},
      {"{add(1, 2)}", "Command-line function calls aren't supported in your crt0 file", 9},
      {"{'}", "Syntax error near '", 1},
      {"{{1}}", "Syntax error near ${", 1},
      {"{(int *****)0}", "Syntax error near *", 10},
      {"{table # guard}", "Syntax error near guard", 9},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // The column belongs to the most recent parse, so the text has to be refused first and the
    // column asked for directly after it.
    EXPECT_EQ(refusal(r.text), r.error);
    EXPECT_EQ(cdb_expr_error_column(), r.column);
  }
}

// Specifiers are accepted in some orders only: "long unsigned" and "char unsigned" combine, but
// "int unsigned" is refused as two types. Changing the combining rules changes both the table and
// the list of refusals below it.
TEST_F(CExprTest, SpecifiersCombineAsTheCastRulesSay) {
  struct row {
    const char* cast;
    // Derivations are packed two bits each from bit 4 upward, with 1 for a pointer. "char **"
    // therefore adds 0x10 + 0x40 = 0x50 and "int ****" adds 0x10 + 0x40 + 0x100 + 0x400 = 0x550.
    // Four levels are the limit; a fifth star is a syntax error.
    uint32_t type;
  };
  const row rows[] = {
      {"unsigned long int", T_ULONG}, {"long unsigned", T_ULONG},   {"char unsigned", T_CHAR},
      {"unsigned", T_UINT},           {"signed", T_INT},            {"short unsigned", T_USHORT},
      {"unsigned short", T_USHORT},   {"long int", T_LONG},         {"long frac", T_LFRAC},
      {"unsigned long frac", T_ULFRAC}, {"long accum", T_LACCUM},   {"signed char", T_CHAR},
      {"int *", T_INT | 0x10},        {"char **", T_CHAR | 0x50},   {"struct point *", T_STRUCT | 0x10},
      {"point_t *", T_STRUCT | 0x10}, {"enum color", T_ENUM},       {"int ****", T_INT | 0x550},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.cast);
    std::string text = std::string("{(") + r.cast + ")0}";
    cdb_node* n = cdb_parse_expression(text.c_str());
    ASSERT_NE(n, nullptr) << cmd_error_text;
    // A cast that is written stays in the tree even when it changes nothing, as (signed)0 does on
    // an int constant, so the root must be the cast node and not the operand.
    EXPECT_EQ(n->token, TK_CAST);
    EXPECT_EQ(n->value->type, r.type);
    cdb_free_tree(n);
  }
  for (const char* bad : {"{(int unsigned)0}", "{(long double)0}", "{(short char)0}", "{(struct point int)0}",
                          "{(point_t int)0}", "{(void int)0}"})
    EXPECT_EQ(refusal(bad), "Two or more data types in cast") << bad;
}

// ------------------------------------------------------ operator types

TEST_F(CExprTest, OperatorTypeRulesRefuseWithTheirTexts) {
  struct row {
    const char* text;
    // The message depends on which operand breaks the rule and on the order of the checks:
    // "{origin + 1}" blames the left side and "{1 + origin}" the right, while two pointers added
    // are each allowed but invalid together.
    const char* error;
  };
  // What has no address of its own is refused by more than one operator. A bit field such as
  // fl.span has neither an address nor a size, a register has no address, and an array or an
  // enumeration constant cannot be assigned or stepped.
  const row rows[] = {
      {"{origin * 2}", "Operands of binary * are not both arithmetic types"},
      {"{1 / msg}", "Operands of binary / are not both arithmetic types"},
      {"{1.5 % 2}", "Operands of binary % are not both integral types"},
      {"{guard << 1.0}", "Operands of binary << are not both integral types"},
      {"{msg | 1}", "Operands of binary | are not both integral types"},
      {"{origin + 1}", "Left operand of binary + is not arithmetic or pointer type"},
      {"{1 + origin}", "Right operand of binary + is not arithmetic or pointer type"},
      {"{msg + msg}", "Operands of binary + invalid"},
      {"{msg + 1.5}", "Operands of binary + invalid"},
      {"{(void *)msg + 1}", "Pointer arithmetic with void pointers is not allowed"},
      {"{1 - msg}", "Operands of binary - invalid"},
      {"{msg - 1.5}", "Right operand of binary - is not arithmetic or pointer type"},
      {"{msg == 0}", "Operands of binary == invalid"},
      {"{origin < 1}", "Operands of binary < invalid"},
      {"{origin && 1}", "Operands of binary && invalid"},
      {"{1 || origin}", "Operands of binary || invalid"},
      {"{origin ? 1 : 2}", "First operand to ?: must have scalar type"},
      {"{1 ? origin : span}", "Incompatible types in ?:"},
      {"{1 ? origin : 1}", "Invalid types in ?:"},
      {"{guard[1]}", "Trying to subscript something which isn't an array"},
      {"{table[msg]}", "Array subscript is not an integer"},
      {"{(struct point)1}", "Conversion to non-scalar type attempted"},
      {"{(int)origin}", "Conversion of non-scalar to scalar requested"},
      {"{(int *)1.5}", "Cannot cast from float to pointer"},
      {"{(double)msg}", "Cannot cast from pointer to float"},
      {"{1 = guard}", "Left side is not an lvalue in assignment"},
      {"{table = msg}", "Left side is not an lvalue in assignment"},
      {"{red = 1}", "Left side is not an lvalue in assignment"},
      {"{origin = span}", "Incompatible structure types in assignment"},
      {"{guard = origin}", "Incompatible types in assignment"},
      {"{guard *= msg}", "Operands of binary *= are not both arithmetic types"},
      {"{guard %= 1.5}", "Operands of binary %= are not both integral types"},
      {"{guard |= 1.5}", "Operands of binary |= are not both integral types"},
      {"{origin += 1}", "Left operand of += is not arithmetic or pointer type"},
      {"{msg += 1.5}", "Operands of += invalid"},
      {"{guard -= msg}", "Operands of binary -= invalid"},
      {"{msg -= origin}", "Right operand of binary -= is not arithmetic or pointer type"},
      {"{1 += 1}", "Left side is not an lvalue in assignment"},
      {"{++table}", "Operand to pre-increment not an lvalue"},
      {"{red--}", "Operand to post-decrement not an lvalue"},
      {"{origin++}", "Operand to post-increment not scalar type"},
      {"{--origin}", "Operand to pre-decrement not scalar type"},
      {"{&fl.span}", "Operand of unary & invalid"},
      {"{&1}", "Operand of unary & invalid"},
      {"{&$r0}", "Operand of unary & invalid"},
      {"{*guard}", "Operand of unary * invalid"},
      {"{*(void *)msg}", "Operand of unary * invalid"},
      {"{-origin}", "Operand of unary - invalid"},
      {"{+msg}", "Operand of unary + invalid"},
      {"{~1.5}", "Operand of unary ~ invalid"},
      {"{!origin}", "Operand of unary ! invalid"},
      {"{sizeof fl.span}", "Operand of sizeof invalid"},
      {"{sizeof add}", "Operand of sizeof invalid"},
      {"{sizeof(void)}", "Operand of sizeof invalid"},
      {"{guard()}", "Attempting function call on non-function object"},
      {"{guard # 2}", "Left operand of # is not a pointer"},
      {"{((void *)msg) # 2}", "The # operator can not be used on void pointers"},
  };
  // refusal() does not evaluate, so a match proves that the rule is applied while the tree is
  // built, before the target could be changed by an assignment.
  for (const row& r : rows) EXPECT_EQ(refusal(r.text), r.error) << r.text;
  // What the rules accept.
  for (const char* ok : {"{origin = origin}", "{msg = table}", "{msg = 5}", "{1 ? msg : (void *)0}", "{msg - msg}",
                         "{1 + msg}", "{table + 1}", "{&origin}", "{&add}", "{*msg}", "{1 ? 1 : 2.5}",
                         "{(long frac)1.5}", "{sizeof origin}", "{uw = uw}"})
    EXPECT_EQ(refusal(ok), "(compiled)") << ok;
}

// A char fills a whole word here, as an int does, so an unsigned char does not fit in int and
// promotes to unsigned int. A long has two words and holds any unsigned int, so 1u + big is a
// signed long. The fractional types win over the floating ones: gain * 1.5 stays frac.
TEST_F(CExprTest, ResultTypesFollowTheConversions) {
  struct row {
    const char* text;
    const char* type;
  };
  const row rows[] = {
      {"'a' + 1", "int"},
      {"(unsigned char)1 + 1", "unsigned int"},
      {"guard + big", "long"},
      {"1u + big", "long"},
      {"1u + 1", "unsigned int"},
      {"1.5f + 1", "float"},
      {"1.5f + 1.5", "double"},
      {"gain * 1.5", "frac"},
      {"gain + (accum)1", "accum"},
      {"(long frac)1 + (unsigned frac)1", "long frac"},
      {"msg + 1", "pointer to char"},
      {"msg - msg", "int"},
      {"table", "array [4] of int"},
      {"table + 1", "pointer to int"},
      {"&table", "pointer to array [4] of int"},
      {"msg # 3", "array [3] of char"},
      {"&msg", "pointer to pointer to char"},
      {"1 ? 2 : 3.5", "double"},
      {"(guard, origin)", "struct point"},
      {"hue", "enum color"},
      {"red", "enum color"},
      {"-'a'", "int"},
      {"!msg", "int"},
      {"sizeof(long)", "int"},
      {"add", "function returning int"},
      {"uw", "union word"},
      {"$a", "unsigned long"},
      {"$x0", "unsigned int"},
      {"$cnt1", "unsigned int"},  // two words wide, but a counter
      {"$r3", "pointer to unsigned int"},
  };
  // Arrays keep their type until an operator needs a pointer: table alone is an array, table + 1
  // is a pointer to int, and &table points to the whole array. The # operator goes the other way
  // and makes an array of the given length from a pointer.
  for (const row& r : rows) EXPECT_EQ(type_of(r.text), r.type) << r.text;
}

// There is no node for a compound operator; the parser turns it into a plain '=' with the left
// side in child[0] and the combined expression in child[2]. Evaluation and storing then need to
// know only the simple assignment.
TEST_F(CExprTest, CompoundAssignmentsAreRewrittenWithACopyOfTheLeft) {
  cdb_node* n = cdb_parse_expression("{fl.level += 1}");
  ASSERT_NE(n, nullptr) << cmd_error_text;
  // a = (int)(a' + 1): the cast is not needed for an int sum.
  EXPECT_EQ(n->token, '=');
  cdb_node* sum = n->child[2];
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->token, '+');
  ASSERT_NE(sum->child[0], nullptr);
  // The left side has to appear as two separate nodes. A node shared by both places would be
  // reached twice by a walk over the tree, including the one that frees it.
  EXPECT_NE(sum->child[0], n->child[0]);
  EXPECT_EQ(sum->child[0]->token, '.');
  EXPECT_EQ(sum->child[0]->value->location, L_FIELD);
  cdb_free_tree(n);
  // char c: c = (char)(c' * 2.5) with the usual conversions inside.
  n = cdb_parse_expression("{msg[0] *= 2.5}");
  ASSERT_NE(n, nullptr) << cmd_error_text;
  EXPECT_EQ(n->token, '=');
  // This one is an ASSERT because the next lines go through child[2] of the cast, where its
  // operand is kept. The product is computed as double and only its result is narrowed to char;
  // converting 2.5 to char first would lose the fraction.
  ASSERT_EQ(n->child[2]->token, TK_CAST);
  EXPECT_EQ(n->child[2]->value->type, T_CHAR);
  EXPECT_EQ(n->child[2]->child[2]->token, '*');
  EXPECT_EQ(n->child[2]->child[2]->value->type, T_DOUBLE);
  cdb_free_tree(n);
  // A pointer steps without conversions or cast.
  n = cdb_parse_expression("{msg += 1}");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->child[2]->token, '+');
  EXPECT_EQ(n->child[2]->value->type, T_CHAR | 0x10);
  cdb_free_tree(n);
}

TEST_F(CExprTest, SizesFollowTheFamilyAndTheMemoryModel) {
  struct row {
    const char* type;
    // The two 709 columns use the fixture's own device, the second with L as the default data
    // space, where one address holds two words and a long, a float or a double therefore counts as
    // 1. The 0 for a structure on 715 goes with that family having no structure contents.
    uint32_t f709, f709_l, f710, f711, f715;
  };
  const row rows[] = {
      {"char", 1, 1, 1, 1, 1},       {"short", 1, 1, 1, 1, 2},      {"int", 1, 1, 1, 1, 4},
      {"long", 2, 1, 1, 2, 4},       {"frac", 1, 1, 1, 1, 4},       {"long frac", 2, 2, 2, 2, 4},
      {"accum", 2, 2, 2, 2, 2},      {"long accum", 3, 3, 3, 3, 3}, {"float", 2, 1, 1, 2, 4},
      {"double", 2, 1, 2, 2, 4},     {"char *", 1, 1, 1, 1, 1},     {"struct point", 2, 2, 2, 2, 0},
  };
  // Failures give ~0u, a size found in no row, so the caller's comparison fails as well. The
  // lambda cannot use ASSERT since it returns a value, and it has to leave by hand after a null
  // tree.
  auto size = [](const char* type) {
    cdb_node* n = cdb_parse_expression((std::string("{sizeof(") + type + ")}").c_str());
    EXPECT_NE(n, nullptr) << type << ": " << cmd_error_text;
    if (!n) return ~0u;
    uint32_t s = ~0u;
    // The size is copied out of the popped record before the tree is freed.
    if (cdb_eval(n) == 1) s = cdb_node_value(cdb_stack_pop())->words[0];
    cdb_free_tree(n);
    return s;
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(size(r.type), r.f709);
    cur_state->default_data_space = SP_L;
    EXPECT_EQ(size(r.type), r.f709_l);
    // The space must be back at X before the other families are measured, or their columns would
    // describe the L model. Nothing between the two assignments leaves the test early.
    cur_state->default_data_space = SP_X;
    {
      // Each guard has its own block, so the real device type is restored before the next guard
      // copies it.
      family_scope f(710);
      EXPECT_EQ(size(r.type), r.f710);
    }
    {
      family_scope f(711);
      EXPECT_EQ(size(r.type), r.f711);
    }
    {
      family_scope f(715);
      EXPECT_EQ(size(r.type), r.f715);
    }
  }
  // Arrays: the product of their dimensions times the element.
  EXPECT_EQ(value("sizeof table"), "4");
  // A char takes one word in this family, so five elements give 5.
  EXPECT_EQ(value("sizeof(msg # 5)"), "5");
  EXPECT_EQ(value("sizeof origin"), "2");
  // sizeof never evaluates its operand (a sum would refuse).
  EXPECT_EQ(value("sizeof (guard + 1)"), "1");
  EXPECT_STREQ(ses_last_error, "");
}

// ------------------------------------------------------ values and text

TEST_F(CExprTest, ValuesPrintInTheNaturalFormOfTheirType) {
  struct row {
    const char* text;
    // -1 asks for the natural form of the type; the rows show 0 as binary, 1 as decimal, 2 as a
    // fraction, 3 as hexadecimal and 4 as unsigned decimal. As a fraction, the int -1 is -1 / 2^23
    // = -0.000000119209290. Binary digits come in whole groups of four, so 5 prints as 0101.
    int radix;
    const char* want;
  };
  // Some results look odd but follow from the words. (frac)1 is 1 * 2^23 = 0x800000, which reads
  // as -1. (char)300 is not cut, as a char has a full word, and 300 is 454 in octal. (int
  // *)0x10020 keeps 16 address bits, giving 0x20. The double -1.0 in hexadecimal is its exponent
  // 0x1fff followed by the six digits of its mantissa 0x800000.
  const row rows[] = {
      {"origin", -1, "{x=3, y=-4}"},
      {"origin", 3, "{x=0x3, y=0xfffffc}"},
      {"table", -1, "{5, 6, 7, 8}"},
      {"table # 2", -1, "{5, 6}"},
      {"msg", -1, "xi:0x4b \"ab\\n\""},
      {"msg", 1, "xi:75 \"ab\\n\""},
      {"msg[1]", -1, "'b'"},
      {"msg[2]", -1, "'\\n'"},
      {"*msg", 3, "0x61"},
      {"&table[1]", -1, "xi:0x23"},
      {"fl", -1, "{mode=5, level=-3, span=74565}"},
      {"fl.span", 3, "0x12345"},
      {"fl.level", -1, "-3"},
      {"hue", -1, "green"},
      {"hue", 1, "5"},
      {"red", -1, "red"},
      {"blue", 3, "0x6"},
      {"big", -1, "16777216"},
      {"big", 3, "0x1000000"},
      {"big", 0, "0001000000000000000000000000"},
      {"gain", -1, "0.500000000000000"},
      {"gain", 3, "0x400000"},
      {"uw", -1, "{i=-1, u=16777215}"},
      {"a", -1, "10"},
      {"b", 1, "20"},
      {"span", -1, "{lo=1, hi=9}"},
      {"name", -1, "xi:0x28 \"fixture\""},
      {"-1", -1, "-1"},
      {"-1", 3, "0xffffff"},
      {"-1", 4, "16777215"},
      {"-1", 0, "111111111111111111111111"},
      {"0", 0, "0000"},
      {"5", 0, "0101"},
      {"-1", 2, "-0.000000119209290"},
      {"(frac)1", -1, "-1.000000000000000"},
      {"(accum)1", -1, "1.000000000000000"},
      {"(accum)3", -1, "3.000000000000000"},
      {"(accum)-1", -1, "-1.000000000000000"},
      {"-(accum)0", -1, "0.000000000000000"},
      {"(long frac)1", 3, "0x800000000000"},
      {"1.0", -1, "1.000000000000000e+00"},
      {"-1.5", -1, "-1.500000000000000e+00"},
      {"-1.0", 3, "0x1fff800000"},
      {"(double)3", -1, "3.000000000000000e+00"},
      {"(double)-8388608", -1, "-8.388608000000000e+06"},
      {"(double)0x1000000", -1, "1.677721600000000e+07"},
      {"(int)2.5", -1, "2"},
      {"(int)-2.5", -1, "-2"},
      {"(int)1073741824.0", 3, "0x7fffff"},
      {"(unsigned)1073741824.0", 3, "0xffffff"},
      // The magnitude saturates at the largest positive value of the width
      // and a signed target then takes the sign back: 9e6 and 2^23 need
      // bit 23 of a 24-bit word, 8388607 does not; 1e15 needs bit 47 of a
      // 48-bit pair, 9e6 does not.
      {"(int)-9000000.0", -1, "-8388607"},
      {"(int)9000000.0", -1, "8388607"},
      {"(int)-8388608.0", -1, "-8388607"},
      {"(int)-8388607.0", -1, "-8388607"},
      {"(int)-1e30", 3, "0x800001"},
      {"(short)-9000000.0", -1, "-8388607"},
      {"(char)-9000000.0", 3, "0x800001"},
      {"(long)-9000000.0", -1, "-9000000"},
      {"(long)-1e15", -1, "-140737488355327"},
      {"(long)1e15", -1, "140737488355327"},
      {"(unsigned long)1e15", 3, "0xffffffffffff"},
      {"(int)-4096.5", -1, "-4096"},
      {"(long)-1.5", -1, "-1"},
      {"(long)-1", 3, "0xffffffffffff"},
      {"(char)300", -1, "'\\454'"},
      {"(int *)0x10020", -1, "xi:0x20"},
      {"~0", 3, "0xffffff"},
      {"!0", -1, "1"},
      {"!msg", -1, "0"},
      {"+guard", -1, "7"},
      {"(guard, 9)", -1, "9"},
      {"0 ? 1 : guard", -1, "7"},
      // The operand not needed is not evaluated (its sum would refuse).
      {"0 && guard + 1", -1, "0"},
      {"1 || guard + 1", -1, "1"},
      {"0 ? guard + 1 : 7", -1, "7"},
      {"msg && 1", -1, "1"},
      {"add", -1, "pi:0x40"},
      {"$r0", -1, "xi:0x10"},
      {"$cnt1", 3, "0x0"},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text, r.radix), r.want) << r.text << " radix " << r.radix;
  // value() does not clear the session error, so one check after the loop shows that no row left a
  // message, including the rows whose skipped operand would have failed.
  EXPECT_STREQ(ses_last_error, "");
}

// Exponent and mantissa are checked as raw words and then converted back. The mantissa is signed:
// for -1.0, 0x800000 is -2^23, divided by 2^22 that is -2, and the exponent 0x1fff halves it to
// -1.
TEST_F(CExprTest, FloatingValuesOfTheTwoWordFormat) {
  struct row {
    double d;
    uint32_t exponent, mantissa;
  };
  // mantissa / 2^22 * 2^(exponent - 0x2000), normalised: bit 22 differs
  // from the sign bit.
  const row rows[] = {
      {1.0, 0x2000, 0x400000},  {0.5, 0x1fff, 0x400000},  {-1.0, 0x1fff, 0x800000},
      {1.5, 0x2000, 0x600000},  {-1.5, 0x2000, 0xa00000}, {3.0, 0x2001, 0x600000},
      {0.0, 0, 0},              {-0.75, 0x1fff, 0xa00000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.d);
    cdb_value v{};
    v.type = T_DOUBLE;
    cdb_double_to_dspfloat(r.d, &v);
    EXPECT_EQ(v.words[0], r.exponent);
    EXPECT_EQ(v.words[1], r.mantissa);
    // Exact comparison is right here because each value in the table is a short binary fraction
    // and survives both conversions without rounding.
    EXPECT_EQ(cdb_dspfloat_to_double(&v), r.d);
  }
  // Negation keeps the format normalised both ways round.
  cdb_value one{}, neg{};
  one.type = neg.type = T_DOUBLE;
  cdb_double_to_dspfloat(1.0, &one);
  ASSERT_EQ(cdb_negate(&one, &neg), 1);
  // A plain complement of 0x400000 is 0xc00000, whose bits 23 and 22 are equal and thus not
  // normalised. The mantissa has to move up to 0x800000 while the exponent drops by one to 0x1fff.
  EXPECT_EQ(neg.words[0], 0x1fffu);
  EXPECT_EQ(neg.words[1], 0x800000u);
  cdb_value back{};
  back.type = T_DOUBLE;
  ASSERT_EQ(cdb_negate(&neg, &back), 1);
  // Back the other way, the complement of 0x800000 does not fit in 24 signed bits, so the mantissa
  // becomes 0x400000 and the exponent rises by one to 0x2000.
  EXPECT_EQ(back.words[0], 0x2000u);
  EXPECT_EQ(back.words[1], 0x400000u);
}

TEST_F(CExprTest, TypeTextsOfEveryBase) {
  cdb_value v{};
  // The record is rebuilt on each call so that no tag or dimension carries over from the call
  // before. A tag of 0 refers to no definition, which yields the "not available" and "unknown"
  // texts.
  auto text = [&](uint32_t type, uint32_t tag = 0, uint32_t d0 = 1, uint32_t d1 = 1) {
    v = cdb_value{};
    v.type = type;
    v.tag = tag;
    v.dims[0] = d0;
    v.dims[1] = d1;
    return std::string(cdb_type_text(&v));
  };
  EXPECT_EQ(text(T_ULFRAC), "unsigned long frac");
  EXPECT_EQ(text(T_LACCUM), "long accum");
  EXPECT_EQ(text(T_USHORT), "unsigned short");
  EXPECT_EQ(text(T_STRUCT), "struct <structure type not available>");
  EXPECT_EQ(text(T_UNION), "union <union type not available>");
  EXPECT_EQ(text(T_ENUM), "enum <type unknown>");
  EXPECT_EQ(text(T_INT | 0x30 | 0xC0, 0, 3, 4), "array [3] of array [4] of int");
  // The derivation nearest the name is in the lowest pair of bits. 0x1D0 holds, from bit 4 up, 1
  // for a pointer, 3 for an array and 1 for a pointer. Dimensions are counted by arrays and not by
  // levels: the array is the second derivation but takes dims[0], here 5.
  EXPECT_EQ(text(T_INT | 0x1D0, 0, 5), "pointer to array [5] of pointer to int");
  EXPECT_EQ(text(T_CHAR | 0x20 | 0x40), "function returning pointer to char");
}

// guard is overwritten with the address 0x100 and cast to char *, so no symbol for the long string
// is needed. The first expected text holds 1025 of the 1100 characters and then the closing quote.
TEST_F(CExprTest, AStringIsCutAfter1024CharactersAndEscapesItsCharacters) {
  // 1100 characters 'z' from x:$100, then a pointer to them.
  for (uint32_t a = 0x100; a < 0x100 + 1100; a++) poke(SP_X, a, 'z');
  poke(SP_X, 0x46, 0x100);
  // The name of the space is asked for instead of written out, since it depends on the address as
  // well as on the space.
  std::string at = std::string(cdb_space_name(SP_X, 0x100)) + ":0x100 ";
  EXPECT_EQ(value("(char *)guard"), at + "\"" + std::string(1025, 'z') + "\"");
  // The quotes and the backslash escaped, the controls by letter, the rest
  // in octal.
  const uint32_t chars[] = {'"', '\'', '\\', 7, 13, 0x7f, 0x1ff, 0};
  // The last of the eight words is 0 and ends the string, so the 'z' characters still behind it do
  // not appear. 0x1ff is 777 in octal: a char wider than eight bits is printed in full.
  for (uint32_t k = 0; k < 8; k++) poke(SP_X, 0x100 + k, chars[k]);
  EXPECT_EQ(value("(char *)guard"), at + R"("\"\'\\\a\r\177\777")");
}

TEST_F(CExprTest, LinesBreakAfterAnElementOrAtABlankButNotInsideAString) {
  // The screen width is global, so it is saved here and put back before the results are compared;
  // a failing comparison then cannot leave other tests with a narrow screen.
  int cols = scr_cols;
  scr_cols = 30;
  int from = cur_state->ring->current;
  // The string element with its comma and blank is 29 columns wide. It fits the 30 columns only on
  // a line of its own, so the break falls before it and the blanks inside the quotes are left
  // alone.
  cdb_print_lines("{a=1, b={x=2, y=3}, c=\"one two three four five\", d=4}", "", "", 0, 0);
  auto lines = printed_since(from);
  scr_cols = cols;
  EXPECT_EQ(lines, (std::vector<std::string>{"{a=1, b={x=2, y=3},", "c=\"one two three four five\", ",
                                             "d=4}"}));
  // A string wider than the screen is cut at the width.
  scr_cols = 12;
  from = cur_state->ring->current;
  // The prefixes count towards the width: "> " and ten characters fill 12 columns, and the
  // continuation takes two blanks and the remaining ten. Nothing is lost in the cut, it only moves
  // to the next line.
  cdb_print_lines("s=\"abcdefghijklmnop\"", "> ", "  ", 2, 0);
  lines = printed_since(from);
  scr_cols = cols;
  EXPECT_EQ(lines, (std::vector<std::string>{"> s=\"abcdefg", "  hijklmnop\""}));
  // Braces are text, not markup.
  from = cur_state->ring->current;
  cdb_value v{};
  cdb_node* n = cdb_parse_expression("{origin}");
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(cdb_eval(n), 1);
  // Unlike the bare value text, this printing puts the type before the value, as the expected line
  // "struct point: " shows.
  cdb_print_value(-1, cdb_node_value(cdb_stack_pop()));
  cdb_free_tree(n);
  lines = printed_since(from);
  EXPECT_EQ(lines, (std::vector<std::string>{"struct point: {x=3, y=-4}"}));
  (void)v;
}

// ------------------------------------------------------ target access

TEST_F(CExprTest, BitFieldStoresTouchOnlyTheFieldsWords) {
  // span: 20 bits at bit 16, across x:$44 and x:$45; guard after it.
  EXPECT_EQ(value("fl.span = -2"), "-2");
  // Word $44 keeps mode 5 and level -3 in its low 16 bits; the field's
  // low 8 bits are 0xfe. Word $45 takes the upper 12 bits 0xfff.
  EXPECT_EQ(peek(SP_X, 0x44), 0xfeffd5u);
  EXPECT_EQ(peek(SP_X, 0x45), 0x000fffu);
  // guard follows directly after the field's second word, so its 7 proves that the store wrote two
  // words and no third.
  EXPECT_EQ(peek(SP_X, 0x46), 7u);
  EXPECT_EQ(value("fl"), "{mode=5, level=-3, span=-2}");
  // A one-word field keeps its neighbours' bits.
  EXPECT_EQ(value("fl.mode = 0x1f"), "15");
  // mode has four bits, so 0x1f is cut to 0xf, and the result of the assignment is the 15 that was
  // stored, not the 31 that was given.
  EXPECT_EQ(peek(SP_X, 0x44), 0xfeffdfu);
  EXPECT_EQ(value("fl.level = 0x800"), "-2048");
  // level is signed and 12 bits wide: 0x800 sets just its sign bit and reads as -2048. In the word
  // it takes bits 4 to 15, between the untouched 0xfe above and the mode 0xf below.
  EXPECT_EQ(peek(SP_X, 0x44), 0xfe800fu);
  EXPECT_EQ(peek(SP_X, 0x45), 0x000fffu);
  // An unsigned field is not sign-extended.
  poke(SP_X, 0x44, 0xffffff);
  EXPECT_EQ(value("fl.mode"), "15");
}

// An assignment is checked twice in most cases, by its printed value and by reading the target
// directly, because the value alone would be right even if nothing had been stored.
TEST_F(CExprTest, AssignmentsStoreByTheirKindOfLocation) {
  // A frame slot, memory, a structure copy, a hardware register.
  EXPECT_EQ(value("a = 5"), "5");
  EXPECT_EQ(peek(SP_X, 0xe), 5u);
  EXPECT_EQ(value("table[2] = -1"), "-1");
  EXPECT_EQ(peek(SP_X, 0x24), 0xffffffu);
  EXPECT_EQ(value("big = 3"), "3");
  EXPECT_EQ(peek(SP_X, 0x48), 3u);
  // big held 0x1000000, with a 1 in this high word. Storing 3 must clear it; a store of the low
  // word alone would leave 0x1000003.
  EXPECT_EQ(peek(SP_X, 0x49), 0u);
  // The string "ab\n" starts at 0x4b, so moving the pointer to 0x4c shows it without its first
  // character.
  EXPECT_EQ(value("msg = (char *)0x4c", 3), "xi:0x4c \"b\\n\"");
  EXPECT_EQ(peek(SP_X, 0x43), 0x4cu);
  // New contents are written to origin first, so the copy at 0x30 can only match if it was read
  // from memory at the time of the assignment.
  poke(SP_X, 0x41, 11);
  poke(SP_X, 0x42, 12);
  cdb_node* copy = cdb_parse_expression("{*(struct point *)0x30 = origin}");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(cdb_eval(copy), 1);
  cdb_free_tree(copy);
  EXPECT_EQ(peek(SP_X, 0x30), 11u);
  EXPECT_EQ(peek(SP_X, 0x31), 12u);
  EXPECT_EQ(value("$x0 = 0x123"), "291");
  EXPECT_EQ(reg("x0"), 0x123u);
  EXPECT_EQ(value("(char)(a = 'q')"), "'q'");
  // 715 keeps no structure contents: a structure assignment is refused.
  family_scope f(715);
  // The guard for family 715 is still in force here; it is destroyed at the end of the test body,
  // before TearDown runs.
  EXPECT_EQ(refusal("{origin = origin}"), "Structure type and contents not available");
}

// An l address joins the y word as the low half and the x word as the high half. The record is
// filled in by hand, which reaches l memory without a symbol placed there and without changing the
// default data space.
TEST_F(CExprTest, ALongInLMemoryIsOneLRead) {
  // y:$60 and x:$60 form the l word; x:$61 and y:$61 must not be read.
  poke(SP_Y, 0x60, 0x111111);
  poke(SP_X, 0x60, 0x222222);
  poke(SP_Y, 0x61, 0x333333);
  poke(SP_X, 0x61, 0x444444);
  cdb_value v{};
  v.type = T_LONG;
  v.location = L_EXT;
  v.lvalue = 1;
  v.space = SP_L;
  v.address = 0x60;
  ASSERT_EQ(cdb_fetch_value(&v), 1);
  EXPECT_EQ(v.words[0], 0x111111u);
  EXPECT_EQ(v.words[1], 0x222222u);
  // And stored back as one l word.
  v.words[0] = 0xaaaaaa;
  v.words[1] = 0xbbbbbb;
  ASSERT_EQ(cdb_store_value(&v), 1);
  // Distinct values in both halves show a swap of x and y, and the untouched words at 0x61 show
  // that the store did not go on to the next address.
  EXPECT_EQ(peek(SP_Y, 0x60), 0xaaaaaau);
  EXPECT_EQ(peek(SP_X, 0x60), 0xbbbbbbu);
  EXPECT_EQ(peek(SP_Y, 0x61), 0x333333u);
  EXPECT_EQ(peek(SP_X, 0x61), 0x444444u);
}

// The records are built by hand since they describe states that the parser does not produce: an
// unknown kind of location, and a store to something that is not an lvalue. Both must return 0
// with an internal error text.
TEST_F(CExprTest, InconsistentRecordsFailTheEvaluation) {
  cdb_value v{};
  v.type = T_INT;
  v.lvalue = 1;
  v.location = 7;  // no kind of location
  EXPECT_EQ(cdb_fetch_value(&v), 0);
  EXPECT_NE(std::string(ses_last_error).find("C error: internal error, please report (file cdb_util.cpp"),
            std::string::npos) << ses_last_error;
  // The buffer is cleared between the steps, as the next search looks for words that the first
  // message contains as well.
  ses_last_error[0] = 0;
  v.location = L_EXT;
  v.lvalue = 0;
  EXPECT_EQ(cdb_store_value(&v), 0);
  EXPECT_NE(std::string(ses_last_error).find("internal error"), std::string::npos);
  // Quiet: a failing read fails silently.
  ses_last_error[0] = 0;
  cdb_set_quiet(1);
  // The lvalue flag is set again so that the space is the only thing wrong with the record, and
  // the failure comes from the read and not from an earlier check.
  v.lvalue = 1;
  v.space = SP_E0 + 255;  // a memory the 81022 does not have
  EXPECT_EQ(cdb_fetch_value(&v), 0);
  EXPECT_STREQ(ses_last_error, "");
  cdb_set_quiet(0);
  // The same record fails again with quiet mode off and now leaves its text, which shows that the
  // silence came from the mode and not from the kind of failure.
  EXPECT_EQ(cdb_fetch_value(&v), 0);
  EXPECT_STREQ(ses_last_error, "C error: unable to read memory");
}

// Popping an empty stack gives null, and a push onto a full one returns 0 and leaves the depth as
// it was. The same node can be pushed repeatedly because the stack stores only pointers.
TEST_F(CExprTest, TheEvaluationStackRefusesAPushPastItsSize) {
  cdb_stack_reset();
  EXPECT_EQ(cdb_stack_pop(), nullptr);
  cdb_node n{};
  for (int k = 0; k < CDB_STACK_SLOTS; k++) ASSERT_EQ(cdb_stack_push(&n), 1);
  EXPECT_EQ(cdb_stack_push(&n), 0);
  EXPECT_EQ(cdb_stack_depth(), CDB_STACK_SLOTS);
  EXPECT_NE(std::string(ses_last_error).find("internal error"), std::string::npos);
  // The slots still point to the local node n, so the stack must be emptied before the test
  // returns and n goes out of existence.
  cdb_stack_reset();
}

// A name is looked up for the place where the program stands, so moving the pc changes what the
// same text means. The parse also records where it found the name; -1 stands for no function or no
// block.
TEST_F(CExprTest, NamesResolveInTheScopeOfThePcAndTheScopeIsKept) {
  // In add: a and b are arguments; the scope records the function only.
  cdb_node* n = cdb_parse_expression("{a}");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value->location, L_ARG);
  EXPECT_EQ(cdb_last_scope_block, -1);
  EXPECT_NE(cdb_last_scope_function, -1);
  cdb_free_tree(n);
  // A file-level name records nothing.
  n = cdb_parse_expression("{guard}");
  ASSERT_NE(n, nullptr);
  // The parse of a before this one had recorded a function. The -1 shows that the record is
  // written anew for each of these parses and does not keep the earlier scope.
  EXPECT_EQ(cdb_last_scope_function, -1);
  cdb_free_tree(n);
  // In sum's block, i is a local and a is not known.
  at_pc(0x4e);
  n = cdb_parse_expression("{i}");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value->location, L_AUTO);
  EXPECT_NE(cdb_last_scope_block, -1);
  cdb_free_tree(n);
  EXPECT_EQ(refusal("{a}"), "Undeclared identifier a");
  // The statics of each file: calls of main.c here, of util.c in scale.
  EXPECT_EQ(value("&calls"), "xi:0x27");
  at_pc(0x72);
  // The same text now gives another address: both files have a static named calls, at x:$27 and
  // x:$40, and the pc selects the file.
  EXPECT_EQ(value("&calls"), "xi:0x40");
}

// Two files that both define struct node { struct node *next; }: their
// comparison meets the same pair again and takes it as compatible.
TEST_F(CExprTest, SelfReferringStructuresOfTwoFilesAreCompatible) {
  // The object file is built in memory, written out and loaded like a real one. Its symbols carry
  // a leading F that expressions leave out: Fn1 is written n1.
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x10, SP_X, 0, 0x40, {0, 0}, {}});
  std::vector<uint32_t> tags;
  for (const char* file : {"one.c", "two.c"}) {
    w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux(file)}, false});
    cldw::aux_entry size;
    size.w[2] = 1;
    // add_symbol returns the index of the tag, and the member's auxiliary entry refers back to it.
    // The two files get different indices, so equal tags cannot settle the question and the
    // comparison has to go through the members.
    int tag = w.add_symbol({"Fnode", 0, 0, -2, T_STRUCT, C_STRTAG, {size}, false});
    cldw::aux_entry member;
    member.w[0] = uint32_t(tag);
    w.add_symbol({"Fnext", 0, 0, -2, T_STRUCT | 0x10, 8, {member}, false});
    w.add_symbol({".eos", 1, 0, -2, 0, C_EOS, {size}, false});
    tags.push_back(uint32_t(tag));
  }
  cldw::aux_entry t1, t2;
  t1.w[0] = tags[0];
  t2.w[0] = tags[1];
  w.add_symbol({"Fn1", 0x10, SP_X, 2, T_STRUCT, C_EXT, {t1}, false});
  w.add_symbol({"Fn2", 0x11, SP_X, 2, T_STRUCT, C_EXT, {t2}, false});
  put("nodes.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("nodes.cld").c_str()), 0);
  EXPECT_EQ(cdb_types_compatible(T_STRUCT, int(tags[0]), T_STRUCT, int(tags[1])), 1);
  EXPECT_EQ(refusal("{n1 = n2}"), "(compiled)");
  EXPECT_EQ(refusal("{n1.next = n2.next}"), "(compiled)");
}

// A malformed structure that contains itself stops its text at the
// nesting limit instead of recursing without end.
TEST_F(CExprTest, AStructureThatContainsItselfPrintsToTheLimit) {
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x10, SP_X, 0, 0x40, {0, 0}, {}});
  w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux("loop.c")}, false});
  cldw::aux_entry size;
  size.w[2] = 1;
  int tag = w.add_symbol({"Floop", 0, 0, -2, T_STRUCT, C_STRTAG, {size}, false});
  cldw::aux_entry self;
  self.w[0] = uint32_t(tag);
  // The member has the bare structure type without a pointer derivation and names its own tag,
  // which no C compiler would accept. Each level of the value therefore contains one more.
  w.add_symbol({"Fin", 0, 0, -2, T_STRUCT, 8, {self}, false});
  w.add_symbol({".eos", 1, 0, -2, 0, C_EOS, {size}, false});
  w.add_symbol({"Fl", 0x10, SP_X, 2, T_STRUCT, C_EXT, {self}, false});
  put("loop.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("loop.cld").c_str()), 0);
  std::string t = value("l");
  EXPECT_EQ(t.substr(0, 8), "{in={in=");
  // The text ends right after a member name with no closing braces, so reaching the limit stops
  // the output and does not unwind into a complete form.
  EXPECT_EQ(t.back(), '=');
}

// Dimensions and sizes come from the object file: an aggregate that no
// memory of the family holds (the 24-bit family addresses 65536 words) is
// refused when its value is wanted, instead of a text or a copy without
// end; its elements and its address stay usable.
TEST_F(CExprTest, AggregatesLargerThanTheirMemoryAreRefused) {
  // The array code is shifted to the first and second derivation, so that both together make an
  // array of arrays.
  constexpr uint32_t ARY1 = uint32_t(D_ARY) << 4, ARY2 = uint32_t(D_ARY) << 6;
  // Sets just the listed words of an auxiliary entry. Word 0 takes the tag, word 2 the size and
  // the words from 3 on the dimensions.
  auto with = [](std::initializer_list<std::pair<int, uint32_t>> set) {
    cldw::aux_entry a;
    for (auto& p : set) a.w[p.first] = p.second;
    return a;
  };
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x10, SP_X, 0, 0x40, {1, 2, 3, 4, 5, 6, 7, 8}, {}});
  w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux("big.c", 2)}, false});
  int huge = w.add_symbol({"Fhuge", 0, 0, -2, T_STRUCT, C_STRTAG, {with({{2, 0x80000000u}})}, false});
  w.add_symbol({"Fhead", 0, 0, -2, T_INT, 8, {}, false});
  w.add_symbol({".eos", 0x80000000u, 0, -2, 0, C_EOS, {with({{0, uint32_t(huge)}, {2, 0x80000000u}})}, false});
  int box = w.add_symbol({"Fbox", 0, 0, -2, T_STRUCT, C_STRTAG, {with({{2, 2}})}, false});
  // The structure claims a size of 2 and so passes its own check, while its member array claims
  // 0x80000000 elements. The refusal can then come only when the member is printed.
  w.add_symbol({"Fcells", 0, 0, -2, T_INT | ARY1, 8, {with({{2, 0}, {3, 0x80000000u}})}, false});
  w.add_symbol({".eos", 2, 0, -2, 0, C_EOS, {with({{0, uint32_t(box)}, {2, 2}})}, false});
  w.add_symbol({"Fgrid", 0x10, SP_X, 2, T_INT | ARY1, C_EXT, {with({{2, 0}, {3, 0x80000000u}})}, false});
  // 0x10000 * 0x10000 is 2^32, which would wrap to 0 in 32 bits and pass for a size that fits.
  w.add_symbol({"Fplane", 0x10, SP_X, 2, T_INT | ARY1 | ARY2, C_EXT,
                {with({{2, 0}, {3, 0x10000}, {4, 0x10000}})}, false});
  w.add_symbol({"Fover", 0x10, SP_X, 2, T_INT | ARY1, C_EXT, {with({{2, 0x10001}, {3, 0x10001}})}, false});
  w.add_symbol({"Fh", 0x10, SP_X, 2, T_STRUCT, C_EXT, {with({{0, uint32_t(huge)}, {2, 0x80000000u}})}, false});
  w.add_symbol({"Fb", 0x12, SP_X, 2, T_STRUCT, C_EXT, {with({{0, uint32_t(box)}, {2, 2}})}, false});
  put("big.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("big.cld").c_str()), 0);
  lod_load_memory(0, path("big.cld").c_str());
  dev_make_current(0);
  const std::string array = "!C C error: array larger than its memory space";
  const std::string structure = "!C C error: structure larger than its memory space";
  struct row {
    const char *text, *want;
  };
  const row rows[] = {
      {"grid", array.c_str()},
      {"plane", array.c_str()},
      {"over", array.c_str()},
      {"((int *)0x10) # 65537", array.c_str()},
      {"h", structure.c_str()},
      {"h = h", structure.c_str()},
      // What is not the whole aggregate is as usual.
      {"grid[3]", "4"},
      {"plane[0][1]", "2"},
      {"&grid[2]", "xi:0x12"},
      {"h.head", "1"},
      {"((int *)0x10) # 3", "{1, 2, 3}"},
  };
  for (const row& r : rows) {
    // A failing row returns the session error as part of its text, so the message of the row
    // before must be gone.
    ses_last_error[0] = 0;
    EXPECT_EQ(value(r.text), r.want) << r.text;
  }
  // The copy was refused before a word moved.
  EXPECT_EQ(peek(SP_X, 0x10), 1u);
  // A member array too large for memory ends its structure's text.
  ses_last_error[0] = 0;
  // There is no "!C " in front: evaluating b succeeded, and the text only broke off at the member.
  // The reason is found in the session error alone.
  EXPECT_EQ(value("b"), "{cells=}");
  EXPECT_STREQ(ses_last_error, "C error: array larger than its memory space");
  // 65536 words fill the memory exactly.
  cdb_value v{};
  v.type = T_INT | ARY1;
  v.dims[0] = 0x10000;
  // The dimensions not in use are 1, which is neutral in a product.
  v.dims[1] = v.dims[2] = v.dims[3] = 1;
  EXPECT_EQ(cdb_aggregate_fits(&v), 1);
  v.type = T_LONG | ARY1;
  v.dims[0] = 0x8000;
  // A long takes two words, so 0x8000 of them are exactly 65536 words, and one more makes 65538.
  EXPECT_EQ(cdb_aggregate_fits(&v), 1);
  v.dims[0] = 0x8001;
  EXPECT_EQ(cdb_aggregate_fits(&v), 0);
  // A size beyond 32 bits is the same refusal, not an internal error.
  ses_last_error[0] = 0;
  uint32_t size = 0;
  const uint32_t dims[4] = {0x10000, 0x10000, 1, 1};
  EXPECT_EQ(cdb_type_size(T_INT | ARY1 | ARY2, 0, dims, &size), 0);
  EXPECT_STREQ(ses_last_error, "C error: array larger than its memory space");
}

// ------------------------------------------------------ hostile texts

TEST_F(CExprTest, HostileExpressionsFailWithAText) {
  // Each text repeats one construct thousands of times: nesting, casts, operators, member
  // accesses, calls, arguments, names or digits. They must end in an error message and not exhaust
  // the host's stack or overrun a buffer.
  std::string parens = std::string(10000, '(') + "1" + std::string(10000, ')');
  std::string ident(5000, 'q');
  std::string casts, unary(10000, '-'), sum = "1", cond, subscripts, members = "origin", calls = "guard";
  for (int k = 0; k < 3000; k++) casts += "(int)";
  for (int k = 0; k < 3000; k++) sum += "+1";
  for (int k = 0; k < 3000; k++) cond += "1?";
  for (int k = 0; k < 3000; k++) subscripts += "table[";
  for (int k = 0; k < 3000; k++) members += ".x";
  for (int k = 0; k < 3000; k++) calls += "()";
  std::string args = "add(1";
  for (int k = 0; k < 3000; k++) args += ",1";
  const std::string texts[] = {
      parens,
      ident,
      ident + "+1",
      casts + "1",
      unary + "1",
      sum,
      cond + "1",
      subscripts + "0",
      members,
      calls,
      args + ")",
      "$" + ident,
      "(struct " + ident + " *)0",
      "origin." + ident,
      std::string(5000, '9'),
      "1." + std::string(5000, '0') + "1e99999",
      "'\\" + std::string(5000, '7') + "'",
      "'\\x" + std::string(5000, 'f') + "'",
      "'" + std::string(5000, 'a'),
      std::string(5000, '"'),
      std::string(3000, '*') + "msg",
      std::string(3000, '&') + "guard",
      "sizeof " + std::string(3000, '!') + "1",
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    // Without this the check for a message below could be met by the text of the previous case.
    cmd_set_error("");
    std::string braced = "{" + t + "}";
    cdb_node* n = cdb_parse_expression(braced.c_str());
    // Overlong numbers and closed character constants keep only their low bits and remain valid.
    // The unclosed quote falls under the same condition, which allows it to compile but does not
    // require it.
    if (n) {
      // Constants that wrap compile; nothing else here may.
      EXPECT_TRUE(t[0] == '9' || t[0] == '\'') << "compiled";
      cdb_free_tree(n);
      continue;
    }
    EXPECT_GT(strlen(cmd_error_text), 0u);
    // Names of 5000 characters would not fit in a message whole, so the bound shows that they are
    // shortened when quoted.
    EXPECT_LT(strlen(cmd_error_text), size_t(LINE_MAX_CHARS));
  }
  // Deep but within the limits: compiles and evaluates.
  std::string nested = std::string(150, '(') + "guard" + std::string(150, ')');
  // The lower side of the limit matters as well: 150 nested parentheses, and below that 100
  // chained casts, must still work.
  EXPECT_EQ(value(nested), "7");
  std::string chain = "guard";
  for (int k = 0; k < 100; k++) chain = "(int)" + chain;
  EXPECT_EQ(value(chain), "7");
}

}  // namespace
}  // namespace DSP_NS
