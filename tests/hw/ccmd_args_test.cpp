// The converter operands: items, addresses and blocks as the converter
// commands take them, and the cchange line forms with the converter's
// parse setting.
#include <gtest/gtest.h>

#include <cstring>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/expr.h"
#include "expr_test_model.h"
#include "process_reset.h"

using namespace hw;

namespace {

using test_model::tokens;

struct ccmd_args : ::testing::Test {
  process_reset_first reset;
  test_model::fixture fx{3};
  void TearDown() override { test_model::st().core_flags = 0x04000008; }
};

TEST_F(ccmd_args, blocks) {
  struct row {
    const char* token;
    int ok;
    char kind;
    uint32_t space, first, last;
    const char* error;
  } rows[] = {
      {"y:$10", 1, 'p', 0, 0x10, 0x10, nullptr},
      {"X:1..4", 1, 'P', 1, 1, 4, nullptr},
      {"p:$10#16", 1, 'X', 2, 0x10, 0x1f, nullptr},  // the count is decimal
      {"x:5..2", 1, 'P', 1, 5, 2, nullptr},          // kept reversed: an empty block
      {"y:$fffe#4", 1, 'X', 0, 0xfffe, 0x0001, nullptr},
      {"y:$ffff", 1, 'p', 0, 0xffff, 0xffff, nullptr},
      {"y:$10000", 0, 'u', 0, 0, 0, nullptr},  // addresses are 16 bits
      {"x:1..$10000", 0, 'u', 0, 0, 0, nullptr},
      {"q:5", 0, 'u', 0, 0, 0, "Invalid parameter"},
      {"5", 0, 'u', 0, 0, 0, "Invalid parameter"},
      {"y:1#0", 0, 'u', 0, 0, 0, "Invalid parameter"},
      {"y:1..", 0, 'u', 0, 0, 0, nullptr},
      {"y:1..2+", 0, 'u', 0, 0, 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.token);
    char line[64];
    snprintf(line, sizeof line, "cd %s", r.token);
    tokens(line);
    ASSERT_EQ(cmd_arg_cc_block(2), r.ok);
    EXPECT_EQ(cmd_ps.kind[2], r.kind);
    EXPECT_STREQ(cmd_tok_typed(2), r.token);  // a split token is put back
    if (r.ok) {
      EXPECT_EQ(cmd_ps.val[2].space, r.space);
      EXPECT_EQ(cmd_ps.val[2].lo, r.first);
      EXPECT_EQ(cmd_ps.val[2].mid, r.last);
    } else if (r.error) {
      EXPECT_STREQ(cmd_error_text, r.error);
    }
  }
}

TEST_F(ccmd_args, runs_of_items_and_blocks) {
  tokens("cd flag y:1..2 YPTR");
  ASSERT_EQ(cmd_arg_cc_blocks(2), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'Z');
  EXPECT_EQ(cmd_ps.val[2].lo, 0u);
  EXPECT_EQ(cmd_ps.kind[3], 'P');
  EXPECT_EQ(cmd_ps.kind[4], 'Z');
  EXPECT_EQ(cmd_ps.val[4].lo, 2u);
  tokens("cd flag q:1");
  EXPECT_EQ(cmd_arg_cc_blocks(2), 0);
  EXPECT_EQ(cmd_ps.err_col, cmd_ps.start[3]);
  tokens("cd");
  EXPECT_EQ(cmd_arg_cc_blocks(2), 0);
  EXPECT_STREQ(cmd_error_text, "Need more parameters");
}

TEST_F(ccmd_args, cchange_forms) {
  struct row {
    const char* line;
    int accepted;
    int interactive;
  } rows[] = {
      {"cc", 1, 1},
      {"cc xptr", 1, 1},
      {"cc x:5", 1, 1},
      {"cc flag 1 y:1..3 2 x:4#2 $10", 1, 0},
      {"cc x:5 7", 1, 0},
      {"cc x:5..6", 0, 0},
      {"cc flag", 1, 1},
      {"cc flag 1 yptr", 0, 0},
      {"cc r0 1", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    tokens(r.line);
    const cmd_action* a = cmd_cchange_recognise();
    ASSERT_EQ(a != nullptr, r.accepted != 0);
    if (a) {
      EXPECT_EQ(a->flags & CMD_INTERACTIVE, r.interactive);
    }
  }
}

TEST_F(ccmd_args, cchange_values_are_converter_words_on_any_chip) {
  // A 16-bit chip would split the constant into 16-bit words; the value of a
  // pair is parsed as a 24-bit converter word, and the chip's own setting and
  // the evaluator's table are as they were afterwards.
  test_model::st().core_flags = 0x10000000;
  const expr_env_ops* env = expr_env;
  tokens("cc flag $123456");
  ASSERT_NE(cmd_cchange_recognise(), nullptr);
  EXPECT_EQ(cmd_ps.val[3].lo, 0x123456u);
  EXPECT_EQ(expr_env, env);
  EXPECT_EQ(expr_env->core_flags(), 0x10000000u);
  tokens("c x:0 $123456");
  ASSERT_EQ(cmd_arg_expression(3), 1);
  EXPECT_NE(cmd_ps.val[3].lo, 0x123456u);
}

}  // namespace
