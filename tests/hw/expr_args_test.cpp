// The operand recognisers that use the evaluator, on the model device: kinds,
// stored values, refusals with their texts and columns, and the line left
// as it was after a token was split.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "expr_test_model.h"
#include "process_reset.h"

using namespace hw;

namespace {

using test_model::tokens;

// The whole buffer is copied by size, so bytes after a terminating zero are compared too. A
// separator that a recogniser overwrote and did not put back shows up wherever it stands in the
// line.
std::string line_copy() { return std::string(cmd_ps.typed, sizeof cmd_ps.typed); }

// Members are built in the order they are declared, so the process state is reset before the model
// device is set up. Radix 3 makes unprefixed digits hexadecimal, which the expected values below
// depend on.
struct args : ::testing::Test {
  process_reset_first reset;
  test_model::fixture fx{3};
  void SetUp() override { fx.add_label("xdat", 1, 0x20); }
};

// Token 1 is the command word, so operands start at index 2. Index 6 lies one past the last token
// and stands for a missing operand.
TEST_F(args, expression_fills_both_forms) {
  tokens("e $10 1.5 1,2 1+");
  ASSERT_EQ(cmd_arg_expression(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'I');
  EXPECT_EQ(cmd_ps.val[2].lo, 0x10u);
  // An integer also gets a floating form, read as a 24-bit fraction: 16 times 2 to the power -23.
  EXPECT_EQ(cmd_ps.val[2].fval, std::ldexp(16.0, -23));
  ASSERT_EQ(cmd_arg_expression(3), 1);
  EXPECT_EQ(cmd_ps.kind[3], 'F');
  EXPECT_EQ(cmd_ps.val[3].fval, 1.5);
  EXPECT_EQ(cmd_ps.val[3].mid, 0xC00000u);   // three-word form of 1.5
  EXPECT_EQ(cmd_arg_expression(4), 0);   // the whole token must be used
  EXPECT_STREQ(cmd_error_text, "Extra characters beyond expression");
  // The column is that of the first unused character, here the comma right after the 1, not the
  // start of the token.
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[4] + 1);
  EXPECT_EQ(cmd_ps.kind[4], 'u');
  EXPECT_EQ(cmd_arg_expression(5), 0);
  EXPECT_STREQ(cmd_error_text, "Invalid expression");
  // A missing operand still has a start column, so the error can point at the place where it
  // should be typed.
  EXPECT_EQ(cmd_arg_expression(6), 0);
  EXPECT_STREQ(cmd_error_text, "Need more parameters");
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[6]);
}

TEST_F(args, numbers) {
  tokens("c x:$10 1.5 0 5 #0 #3 3 #300 #-1 #7 :2 :0 $1ffff");
  // The same token is refused as an integer and then taken as a memory reference. A refusal must
  // therefore leave the token usable for the next recogniser.
  EXPECT_EQ(cmd_arg_integer(2), 0);
  EXPECT_STREQ(cmd_error_text, "Invalid parameter");
  EXPECT_EQ(cmd_arg_memref(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'I');
  EXPECT_EQ(cmd_arg_integer(3), 0);
  EXPECT_STREQ(cmd_error_text, "Expression result must be integer");
  EXPECT_EQ(cmd_arg_count(4), 0);
  EXPECT_STREQ(cmd_error_text, "Invalid parameter");
  EXPECT_EQ(cmd_arg_count(5), 1);
  EXPECT_EQ(cmd_ps.kind[5], 'i');
  EXPECT_EQ(cmd_arg_hash_number(6), 0);
  EXPECT_STREQ(cmd_error_text, "Range of Break Number is 1-99");
  EXPECT_EQ(cmd_arg_hash_number(7), 1);
  EXPECT_EQ(cmd_ps.kind[7], '#');
  // The number after the hash is stored in mid, not in lo where plain values go.
  EXPECT_EQ(cmd_ps.val[7].mid, 3u);
  EXPECT_EQ(cmd_arg_hash_number(8), 0);
  EXPECT_STREQ(cmd_error_text, "Invalid parameter");
  EXPECT_EQ(cmd_arg_watch_number(9), 0);
  EXPECT_STREQ(cmd_error_text, "Expression result too large");
  EXPECT_EQ(cmd_arg_frame_number(10), 0);
  EXPECT_STREQ(cmd_error_text, "Frame number must be positive");
  EXPECT_EQ(cmd_arg_frame_number(11), 1);
  EXPECT_EQ(cmd_ps.kind[11], 'f');
  EXPECT_EQ(cmd_arg_occurrence(12), 1);
  EXPECT_EQ(cmd_ps.kind[12], ':');
  // Occurrences count from one, so :2 passes and :0 is refused.
  EXPECT_EQ(cmd_arg_occurrence(13), 0);
  EXPECT_EQ(cmd_arg_address_value(14), 0);   // beyond the first block's high address
  EXPECT_STREQ(cmd_error_text, "Expression result too large");
  // The limit here comes from the caller's mask. $1ffff fits in 0x1FFFF although the address check
  // just refused the same token.
  EXPECT_EQ(cmd_arg_masked(14, 0x1FFFF), 1);
}

TEST_F(args, addresses) {
  tokens("d xi:$ffc5 x:-1 p:$10 xdat 5 q:5 P:$10..$1f p:$10#`16 p:$10#0 dv1:x:$10 x:$10..p:0");
  std::string before = line_copy();
  ASSERT_EQ(cmd_arg_address(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'p');
  // The block name alone does not settle the block: the address picks among blocks that share the
  // name, so it has to be evaluated first.
  EXPECT_EQ(cmd_ps.val[2].blk, 6);   // the second xi block holds $ffc5
  EXPECT_EQ(cmd_ps.val[2].lo, 0xFFC5u);
  EXPECT_EQ(cmd_ps.val[2].space, 19u);
  ASSERT_EQ(cmd_arg_address(3), 1);
  EXPECT_EQ(cmd_ps.val[3].lo, 0xFFFFu);   // counted from the block's end
  EXPECT_EQ(cmd_ps.val[3].blk, 1);
  ASSERT_EQ(cmd_arg_address(4), 1);
  EXPECT_EQ(cmd_ps.val[4].space, 0u);
  ASSERT_EQ(cmd_arg_address(5), 1);   // a label is a memory reference
  EXPECT_EQ(cmd_ps.val[5].lo, 0x20u);
  EXPECT_EQ(cmd_ps.val[5].space, 1u);
  EXPECT_EQ(cmd_arg_address(6), 0);
  EXPECT_STREQ(cmd_error_text, "Invalid parameter");
  EXPECT_EQ(cmd_arg_address(7), 0);
  // A range and a count end up in the same form, first address in lo and last address in mid, both
  // inclusive. Only the kind, P or X, tells which was typed.
  ASSERT_EQ(cmd_arg_address_block(8), 1);
  EXPECT_EQ(cmd_ps.kind[8], 'P');
  EXPECT_EQ(cmd_ps.val[8].lo, 0x10u);
  EXPECT_EQ(cmd_ps.val[8].mid, 0x1Fu);
  ASSERT_EQ(cmd_arg_address_block(9), 1);
  EXPECT_EQ(cmd_ps.kind[9], 'X');
  EXPECT_EQ(cmd_ps.val[9].lo, 0x10u);
  // The count is decimal because of its backquote: $10 + 16 - 1 = $1f. Without it the default
  // radix would read 16 as 22 and the block would end at $25.
  EXPECT_EQ(cmd_ps.val[9].mid, 0x1Fu);
  // A count of zero would give a last address below the first, so it is refused.
  EXPECT_EQ(cmd_arg_address_block(10), 0);
  ASSERT_EQ(cmd_arg_dev_address(11), 1);
  EXPECT_EQ(cmd_ps.val[11].dev, 1);
  EXPECT_EQ(cmd_ps.val[11].lo, 0x10u);
  EXPECT_EQ(cmd_arg_address_block(12), 0);   // the end of a range is an integer
  // A single address also passes as a block and keeps the kind p, so a caller must look at the
  // kind before it reads mid as an end address.
  ASSERT_EQ(cmd_arg_address_block(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'p');
  // Every split was put back.
  EXPECT_EQ(line_copy(), before);
  // The start columns still index the unsplit line. The search is case-sensitive, and the capital
  // P keeps it from stopping at the other p: tokens.
  EXPECT_EQ(cmd_ps.start[8], static_cast<int>(before.find("P:$10..")));
}

TEST_F(args, registers_groups_pins_and_ports) {
  tokens("d x0 reg:X1 foo r0..r1 srx scr per:sci count all io dsp port:porta nmi pc0..pc1 x0..q");
  ASSERT_EQ(cmd_arg_register(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'g');
  EXPECT_EQ(cmd_ps.val[2].row, 10);
  // The reg: prefix is optional and the name matches in either case: X1 is the row after x0.
  ASSERT_EQ(cmd_arg_register(3), 1);
  EXPECT_EQ(cmd_ps.val[3].row, 11);
  EXPECT_EQ(cmd_arg_register(4), 0);
  EXPECT_EQ(cmd_ps.kind[4], 'u');
  ASSERT_EQ(cmd_arg_register_range(5), 1);
  EXPECT_EQ(cmd_ps.kind[5], 'G');
  // A register range keeps its first row in row and its last row in lo, inclusive: r0..r1 gives 6
  // and 7.
  EXPECT_EQ(cmd_ps.val[5].row, 6);
  EXPECT_EQ(cmd_ps.val[5].lo, 7u);
  EXPECT_EQ(cmd_ps.val[5].hi, 0u);
  EXPECT_EQ(cmd_arg_register_flag(6, 2048), 1);
  EXPECT_EQ(cmd_arg_register_flag(7, 2048), 0);
  // A refused flag test leaves the kind U, and an accepted port below has that kind as well. The
  // return value, not the kind, says whether the token was taken.
  EXPECT_EQ(cmd_ps.kind[7], 'U');
  ASSERT_EQ(cmd_arg_data_group(8), 1);
  EXPECT_EQ(cmd_ps.kind[8], 't');
  EXPECT_EQ(cmd_ps.val[8].blk, 2);
  EXPECT_EQ(cmd_arg_data_group(9), 0);   // the count group takes no data file
  ASSERT_EQ(cmd_arg_peripheral(9), 1);
  ASSERT_EQ(cmd_arg_group_or_all(10), 1);
  // blk tells the words all, io and dsp apart, with 3, 4 and 5, following the 2 of the sci group.
  EXPECT_EQ(cmd_ps.val[10].blk, 3);
  ASSERT_EQ(cmd_arg_group_or_all(11), 1);
  EXPECT_EQ(cmd_ps.val[11].blk, 4);
  ASSERT_EQ(cmd_arg_group_or_all(12), 1);
  EXPECT_EQ(cmd_ps.val[12].blk, 5);
  ASSERT_EQ(cmd_arg_port(13), 1);
  EXPECT_EQ(cmd_ps.kind[13], 'U');
  ASSERT_EQ(cmd_arg_pin(14, 0), 1);
  EXPECT_EQ(cmd_ps.kind[14], 's');
  EXPECT_EQ(cmd_ps.val[14].lo, 1u);
  ASSERT_EQ(cmd_arg_pin_range(15), 1);
  EXPECT_EQ(cmd_ps.kind[15], 'S');
  // Pin ranges use lo and mid for their ends, unlike register ranges, which use row and lo.
  EXPECT_EQ(cmd_ps.val[15].lo, 2u);
  EXPECT_EQ(cmd_ps.val[15].mid, 3u);
  // Both ends must be registers. A valid first end does not save the range when q is unknown.
  EXPECT_EQ(cmd_arg_register_range(16), 0);
  ASSERT_EQ(cmd_arg_input_target(6), 1);   // srx may feed an input file
  EXPECT_EQ(cmd_arg_output_target(6), 0);
}

// A run covers every token from the given index to the end of the line, so one unsuitable token
// refuses all of it. Starting the radix run at 5 leaves sci behind and it passes.
TEST_F(args, runs) {
  tokens("d x0 p:0..3 sci r0..r1");
  EXPECT_EQ(cmd_arg_display_run(2), 1);
  EXPECT_EQ(cmd_arg_radix_run(2), 0);   // groups are not part of a radix run
  EXPECT_EQ(cmd_arg_radix_run(5), 1);
  EXPECT_EQ(cmd_arg_display_run(6), 0);   // an empty run
  EXPECT_STREQ(cmd_error_text, "Need more parameters");
}

TEST_F(args, comparisons_and_conditions) {
  tokens("b x0==$10 x0=10 x0<x1 x:$10 p:$10 t(x0!=5) t({i>3}) {a} x0>=`12");
  ASSERT_EQ(cmd_arg_compare(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'Y');
  // The two spellings of equality keep separate codes, 5 for == and 6 for =, so code that switches
  // on op has to handle both.
  EXPECT_EQ(cmd_ps.val[2].op, 5);
  EXPECT_EQ(cmd_ps.val[2].row, 10);
  EXPECT_EQ(cmd_ps.val[2].lo, 0x10u);
  ASSERT_EQ(cmd_arg_compare(3), 1);
  EXPECT_EQ(cmd_ps.val[3].op, 6);
  EXPECT_EQ(cmd_ps.val[3].lo, 0x10u);   // hexadecimal default radix
  EXPECT_EQ(cmd_arg_compare(4), 0);     // a register against a register is no number compare
  // A token without an operator is accepted too when it is a memory reference. The kind then
  // depends on the block it names.
  ASSERT_EQ(cmd_arg_compare(5), 1);
  EXPECT_EQ(cmd_ps.kind[5], 'I');
  ASSERT_EQ(cmd_arg_compare(6), 1);
  EXPECT_EQ(cmd_ps.kind[6], 'E');       // block p is marked for comparison
  std::string before = line_copy();
  ASSERT_EQ(cmd_arg_condition(7), 1);
  EXPECT_EQ(cmd_ps.kind[7], 'a');
  EXPECT_EQ(cmd_ps.val[7].op, 0);
  EXPECT_EQ(cmd_arg_condition(8), 0);   // no debug information: the C parser refuses
  // The column points inside the parentheses: two characters past the start is the opening brace
  // after t(.
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[8] + 2);
  // The refused condition was split as well, so this also proves that the error path restores the
  // line.
  EXPECT_EQ(line_copy(), before);
  EXPECT_EQ(cmd_arg_cexpr_token(9), 1);
  EXPECT_EQ(cmd_arg_cexpr_token(2), 0);
  ASSERT_EQ(cmd_arg_compare(10), 1);
  EXPECT_EQ(cmd_ps.val[10].op, 3);
  // The backquote overrides the hexadecimal default, so this is 12 and not 0x12.
  EXPECT_EQ(cmd_ps.val[10].lo, 12u);
}

TEST_F(args, assembler_operand_takes_the_rest_of_the_line) {
  tokens("asm p:$100 move #$12,x0");
  // The address is recognised before the instruction, and the assembler's next address is then
  // expected to be its $100.
  ASSERT_EQ(cmd_arg_address(2), 1);
  ASSERT_EQ(cmd_arg_asm_operand(3), 1);
  EXPECT_EQ(cmd_ps.kind[3], 'm');
  EXPECT_EQ(fx.dbg.asm_next_address, 0x100u);
  EXPECT_GE(expr_status, 1);
  tokens("asm p:$100 frobnicate x0");
  ASSERT_EQ(cmd_arg_address(2), 1);
  EXPECT_EQ(cmd_arg_asm_operand(3), 0);
  EXPECT_NE(cmd_error_text, nullptr);
  // An unknown mnemonic is reported at the column where the instruction text starts.
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[3]);
}

}  // namespace
