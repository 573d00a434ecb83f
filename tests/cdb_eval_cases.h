// Evaluation in the target's word formats, the call stack and the saved C
// trees, in each configuration: included after cdb_expr_cases.h, whose
// stop in add (r0 $10, a at x:$e = 10, b at x:$d = 20) they share.
//
// Expected values are C's own arithmetic on the fixture's values worked out
// by hand, the host's IEEE arithmetic on values the two-word format holds
// exactly, and the frame layouts written into the tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cdb/cdb_expr.h"
#include "base/alloc.h"
#include "core/state_file.h"
#include "core/watch.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "cmd/watch_cmd.h"

namespace DSP_NS {
namespace {

using CEvalTest = CExprTest;

TEST_F(CEvalTest, IntegralOperatorsOnThe24BitFamily) {
  struct row {
    const char *text, *value;
  };
  const row rows[] = {
      {"7 / -2", "-3"}, {"7 % -2", "1"}, {"-7 % 2", "-1"}, {"7L / -2L", "-3"}, {"-7L % 2L", "-1"},
      // The most negative int divided by -1 wraps; the host never traps.
      {"(int)-8388608 / -1", "-8388608"}, {"(long)-140737488355328 / -1L", "-140737488355328"},
      {"0x7fffff + 1", "-8388608"}, {"0x7fffffu + 1", "8388608"}, {"3 * -5", "-15"},
      {"100000L * 1000L", "100000000"}, {"0x800000L * 2L", "16777216"},
      {"6 & 3", "2"}, {"6 ^ 3", "5"}, {"6 | 3", "7"}, {"~0", "-1"},
      {"1L << 47", "-140737488355328"}, {"1L << 48", "0"}, {"1 << 24", "0"}, {"1 << -1", "0"},
      {"-1 >> 100", "-1"}, {"-1L >> 50", "-1"}, {"-16 >> 2", "-4"}, {"0xfffff0 >> 4", "1048575"},
      {"1 < 2", "1"}, {"-1 < 0u", "0"}, {"-1L < 1L", "1"}, {"2 >= 2", "1"}, {"3 != 3", "0"},
      {"a + b", "30"}, {"a - b", "-10"}, {"a * b / 7", "28"}, {"b % a", "0"},
      {"&table[3] - &table[1]", "2"}, {"&table[1] < &table[2]", "1"}, {"(&big + 1) - &big", "1"},
      {"1 && 0", "0"}, {"0 || 2", "1"}, {"!a", "0"},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text), r.value) << r.text;
  // The operand words of the results: a long pair and a pointer's space.
  EXPECT_EQ(value("&big + 1", 3), "xi:0x4a");
  EXPECT_EQ(value("big * 3", 3), "0x3000000");
  EXPECT_EQ(value("1L << 24", 3), "0x1000000");
}

TEST_F(CEvalTest, DivisionByZeroIsAUserVisibleError) {
  struct row {
    const char *text, *message;
  };
  const row rows[] = {
      {"1 / 0", "attempt to divide by 0"},
      {"1 % 0", "attempt to perform modulus by 0"},
      {"1L % 0L", "attempt to divide by 0"},
      {"1.0 / 0.0", "attempt to divide by 0.0"},
      {"gain / (frac)0", "attempt to divide by 0"},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.text), std::string("!C C error: ") + r.message) << r.text;
}

// A cast the target arithmetic has no conversion for fails with a C error,
// never quietly.
TEST_F(CEvalTest, CastsWithoutAConversionAreCErrors) {
  struct row {
    const char *text, *message;
  };
  const row rows[] = {
      {"(frac)0.5", "cannot cast from double to frac"},
      {"(int)(frac)1", "cannot cast from frac to int"},
      {"(long)gain", "cannot cast from frac to long"},
      {"(frac)(long accum)1", "cannot cast from long accum to frac"},
      {"b = gain", "cannot cast from frac to int"},
  };
  for (const row& r : rows) {
    ses_last_error[0] = 0;
    EXPECT_EQ(value(r.text), std::string("!C C error: ") + r.message) << r.text;
  }
  EXPECT_EQ(peek(SP_X, 0xd), 20u);  // b as it was
}

TEST_F(CEvalTest, IncrementsAssignmentsAndCompoundAssignmentsStore) {
  EXPECT_EQ(value("b++"), "20");
  EXPECT_EQ(peek(SP_X, 0xd), 21u);
  EXPECT_EQ(value("--b"), "20");
  EXPECT_EQ(value("b *= 3"), "60");
  EXPECT_EQ(value("b >>= 2"), "15");
  EXPECT_EQ(peek(SP_X, 0xd), 15u);
  EXPECT_EQ(value("msg++", 3), "xi:0x4b \"ab\\n\"");
  EXPECT_EQ(value("*msg"), "'b'");
  EXPECT_EQ(value("gain++"), "0.500000000000000");
  EXPECT_EQ(peek(SP_X, 0x4a), 0x400001u);
  // The bit field is stored through and read back.
  EXPECT_EQ(value("fl.level += 5"), "2");
  EXPECT_EQ(value("fl.level"), "2");
  // A left side with side effects would run twice: refused.
  EXPECT_EQ(value("table[b++] += 1"), "!Left side of += has side effects");
  EXPECT_EQ(peek(SP_X, 0xd), 15u);
}

TEST_F(CEvalTest, FixedPointArithmeticKeepsTheWordFormats) {
  EXPECT_EQ(value("gain * gain"), "0.250000000000000");
  EXPECT_EQ(value("gain - gain"), "0.000000000000000");
  // 0.5 + 0.5 wraps a frac to its most negative word.
  EXPECT_EQ(value("gain + gain"), "-1.000000000000000");
  EXPECT_EQ(value("(accum)gain + (accum)gain"), "1.000000000000000");
  EXPECT_EQ(value("gain < (frac)1"), "0");
}

TEST_F(CEvalTest, TwoWordFloatingArithmeticMatchesTheHost) {
  // Values the 22-bit mantissa holds exactly give the host's results exactly.
  const double xs[] = {0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 3.0, 0.75, -0.125, 1024.0, -3.25};
  for (double x : xs)
    for (double y : xs) {
      cdb_value a{}, b{}, r{};
      a.type = b.type = r.type = T_DOUBLE;
      cdb_double_to_dspfloat(x, &a);
      cdb_double_to_dspfloat(y, &b);
      ASSERT_EQ(cdb_dspfloat_to_double(&a), x);
      for (int op : {'+', '-', '*'}) {
        ASSERT_EQ(cdb_arith_binary(op, &a, &b, &r), 1);
        double want = op == '+' ? x + y : op == '-' ? x - y : x * y;
        EXPECT_EQ(cdb_dspfloat_to_double(&r), want) << x << char(op) << y;
      }
      EXPECT_EQ(cdb_compare_values('<', &a, &b), x < y ? 1 : 0) << x << " < " << y;
      EXPECT_EQ(cdb_compare_values(TK_EQ, &a, &b), x == y ? 1 : 0) << x << " == " << y;
      // Quotients the 22-bit mantissa holds.
      int e;
      double q = y != 0.0 ? x / y : 0.0;
      if (y != 0.0 && std::ldexp(std::frexp(q, &e), 23) == std::trunc(std::ldexp(std::frexp(q, &e), 23))) {
        ASSERT_EQ(cdb_arith_binary('/', &a, &b, &r), 1);
        EXPECT_EQ(cdb_dspfloat_to_double(&r), q) << x << " / " << y;
      }
    }
  EXPECT_EQ(value("-1.0 / 2.0"), "-5.000000000000000e-01");
  EXPECT_EQ(value("(int)(2.5 * 2.0)"), "5");
  EXPECT_EQ(value("-1.5 < -1.0"), "1");
  EXPECT_EQ(value("-1.0 < -1.5"), "0");
}

TEST_F(CEvalTest, OtherFamiliesUseTheirOwnWidths) {
  {
    family_scope f(711);
    EXPECT_EQ(value("32767 + 1"), "-32768");
    EXPECT_EQ(value("70000L * 3L"), "210000");
    EXPECT_EQ(value("-7L / 2L"), "-3");
    EXPECT_EQ(value("1L << 31"), "-2147483648");
    EXPECT_EQ(value("1L << 32"), "0");
    EXPECT_EQ(value("1.5 * 1.5"), "2.250000000000000e+00");
    EXPECT_EQ(value("-1.5 < -1.0"), "1");
  }
  {
    family_scope f(710);
    EXPECT_EQ(value("2147483647 + 1"), "-2147483648");
    EXPECT_EQ(value("2147483647L + 1L"), "-2147483648");
    EXPECT_EQ(value("0.75 + 0.5"), "1.250000000000000e+00");
    EXPECT_EQ(value("-1 >> 40"), "-1");
  }
  {
    // The one family whose floating values convert to fixed point.
    family_scope f(713);
    EXPECT_EQ(value("(frac)0.5 * (frac)0.5"), "0.250000000000000");
    EXPECT_EQ(value("(frac)0.25 / (frac)0.5"), "0.500000000000000");
  }
}

// ------------------------------------------------------------ frames

// add's frame at $e (a at $c, b at $b, sum's frame pointer at $d), its
// return into sum on the hardware stack; sum's at $8 (n at $5, main's frame
// pointer at $6, the return into main at $7).
class CFrameTest : public CExprTest {
 protected:
  void SetUp() override {
    CExprTest::SetUp();
    at_pc(0x41);
    set_reg("pc", 0x41);
    set_reg("r0", 0xe);
    set_reg("r6", 0xe);
    set_reg("sp", 1);
    set_reg("ssh", 0x52);
    for (auto [a, v] : {std::pair{0xcu, 10u}, {0xbu, 20u}, {0xdu, 8u}, {0x5u, 4u}, {0x6u, 4u}, {0x7u, 0x5du}})
      poke(SP_X, a, v);
    cdb_frames_free();
  }
  static std::vector<std::string> lines() {
    std::vector<std::string> out;
    cdb_build_backtrace();
    for (cdb_frame* f = cdb_frame_first(); f; f = f->next) out.push_back(f->text);
    return out;
  }
};

TEST_F(CFrameTest, TheListRunsFromThePcToMain) {
  EXPECT_EQ(lines(), (std::vector<std::string>{"#0  p:0x41 in add (a=10, b=20)", "#1  p:0x52 in sum (n=4)",
                                               "#2  p:0x5d in main ()"}));
  cdb_frame* sum = cdb_frame_first()->next;
  EXPECT_EQ(sum->fp, 8u);
  // Each function pushes one word before its body.
  EXPECT_EQ(sum->sp, 0xdu);
  EXPECT_EQ(cdb_frame_last()->fp, 4u);
  // Names resolve in the selected frame.
  cdb_frame_select(sum);
  EXPECT_EQ(cdb_current_pc(), 0x52u);
  EXPECT_EQ(value("n"), "4");
  EXPECT_EQ(value("a"), "!Undeclared identifier a");
  cdb_frame_select(cdb_frame_first());
  EXPECT_EQ(value("a = 7"), "7");
  cdb_frame_refresh_args(cdb_frame_first());
  EXPECT_STREQ(cdb_frame_first()->text, "#0  p:0x41 in add (a=7, b=20)");
}

TEST_F(CFrameTest, OneFrameInMainAndNoneKnownOutsideFunctions) {
  at_pc(0x59);
  EXPECT_EQ(lines(), std::vector<std::string>{"#0  p:0x59 in main ()"});
  at_pc(0x30);
  EXPECT_EQ(lines(), std::vector<std::string>{"#0  p:0x30 in ??? ()"});
}

TEST_F(CFrameTest, PopsAfterTheCallSiteLowerTheCallersStackPointer) {
  // Three pops of the arguments after the call of add in sum.
  for (uint32_t a = 0x52; a < 0x55; a++) poke(SP_P, a, 0x205600);
  lines();
  EXPECT_EQ(cdb_frame_first()->next->sp, 0xdu - 3);
}

TEST_F(CFrameTest, TheHardwareStackIsWalkedPastExtendedEntries) {
  // The levels are set through sp, ssh and ssl as the debug port reaches
  // them on the chip; the simulator's stack registers are its engine's.
  if (DSP_SIM) GTEST_SKIP() << "stack levels are set through the chip's debug port";
  // sr's extension bit: the entries whose low word has it are passed over,
  // two levels at a time, and sp is put back afterwards.
  set_reg("sr", 0x8300);
  set_reg("sp", 5);
  set_reg("ssl", 0x8000);
  set_reg("sp", 3);
  set_reg("ssl", 0);
  set_reg("sp", 1);
  set_reg("ssh", 0x52);
  set_reg("ssl", 0);
  set_reg("sp", 5);
  set_reg("ssh", 0x77);
  EXPECT_EQ(lines()[1], "#1  p:0x52 in sum (n=4)");
  EXPECT_EQ(reg("sp"), 5u);
}

TEST_F(CFrameTest, ACorruptedChainIsBounded) {
  // sum's saved frame pointer is its own: the walk stops at 1,024 frames.
  at_pc(0x52);
  set_reg("r0", 8);
  set_reg("r6", 0xb);
  poke(SP_X, 6, 8);
  poke(SP_X, 7, 0x52);
  std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 1024u);
  EXPECT_EQ(l.back(), "#1023 p:0x52 in sum (n=4)");
}

TEST_F(CFrameTest, AFrameThatRepeatsEndsTheList) {
  // sum saves nothing (its push taken out) and its frame points at itself:
  // its caller would be the same frame again.
  poke(SP_P, 0x4b, 0);
  at_pc(0x52);
  set_reg("r0", 8);
  set_reg("r6", 0xb);
  poke(SP_X, 6, 8);
  poke(SP_X, 7, 0x52);
  EXPECT_EQ(lines(), std::vector<std::string>{"#0  p:0x52 in sum (n=4)"});
}

TEST_F(CFrameTest, PrologueSavesByFamily) {
  auto names = [](const std::vector<uint32_t>& words, uint32_t* count) {
    cdb_saved_register* list = nullptr;
    *count = cdb_prologue_scan(words.data(), int(words.size()), &list);
    std::string out;
    while (list) {
      out += std::string(list->name) + ":" + std::to_string(list->space) + "@" + std::to_string(list->slot) + " ";
      cdb_saved_register* next = list->next;
      free(list);
      list = next;
    }
    return out;
  };
  uint32_t count;
  // 709: r1 in x, then the frame pointer (not in the table, but counted),
  // then a in l; 0x205e00 is not counted by the register scan.
  EXPECT_EQ(names({0x615e00, 0x605e00, 0x205e00, 0x485e00}, &count), "a:3@2 r1:1@0 ");
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(cdb_prologue_scan(std::vector<uint32_t>{0x615e00, 0x205e00}.data(), 2, nullptr), 2u);
  // Locals: move #n,n6; move r6,r0; move (r6)+n6 add n.
  EXPECT_EQ(cdb_prologue_scan(std::vector<uint32_t>{0x605e00, 0x3e0500, 0x22d000, 0x204e00}.data(), 4, nullptr), 6u);
  {
    // 710: one instruction saves two registers into one slot, x and y.
    family_scope f(710);
    EXPECT_EQ(names({0x2807A000u + 2 * 0x100000 + 5 * 0x800000}, &count), "d5.l:2@0 d2.l:1@0 ");
    EXPECT_EQ(names({0x3287A000u + 3 * 0x100000}, &count), "r3:1@0 ");
  }
  {
    family_scope f(711);
    EXPECT_EQ(names({0x3A26, 0x3FDC, 4, 0, 0x3611}, &count), "r1:1@0 ");
    EXPECT_EQ(count, 5u);
  }
}

// ---------------------------------------------------------------- calls

TEST_F(CExprTest, ASecondCallWaitsForTheFirst) {
  ASSERT_EQ(load("fxrun.cld"), 0);
  at_pc(0x4e);
  set_reg("pc", 0x4e);
  set_reg("r0", 0x200);
  set_reg("r6", 0x200);
  cdb_node* first = cdb_parse_expression("{pick(1, 3)}");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(cdb_call_begin(-1), 1);
  ASSERT_EQ(cdb_eval(first), 2);
  // The chip took its first step of the call: memory is read once it has
  // stopped (a running chip's debug port is refused).
  int polled = 0;
  for (int i = 0; i < 0x10000 && (polled = tgt_poll_stopped(0)) == 0; i++) {
  }
  EXPECT_EQ(polled, 1);
  // Staged: the stack image, the pc at dummy_call and the callee after it.
  EXPECT_EQ(peek(SP_X, 0x200), 0x200u);
  EXPECT_EQ(peek(SP_X, 0x201), 0x4eu);
  EXPECT_EQ(peek(SP_X, 0x202), 3u);
  EXPECT_EQ(peek(SP_X, 0x203), 1u);
  EXPECT_EQ(peek(SP_P, 0x99), 0x80u);
  EXPECT_EQ(reg("r0"), 0x202u);
  EXPECT_EQ(reg("r6"), 0x204u);
  EXPECT_EQ(cur_state->run_mode, int(RUN_CALL_OVER));
  EXPECT_EQ(cur_state->temp_stop_address, 0x9au);
  EXPECT_EQ(cdb_call_pending(0), 1);
  cdb_node* second = cdb_parse_expression("{pick(2, 4)}");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(cdb_eval(second), 0);
  EXPECT_STREQ(ses_last_error, "C error: a call of a target function is already pending");
  EXPECT_EQ(reg("r6"), 0x204u);
  cdb_free_tree(second);
  // Given up: the record frees the first tree.
  cdb_call_abandon(0, 0);
  EXPECT_STREQ(ses_last_error, "C error: call of target function abandoned");
  EXPECT_EQ(cdb_call_pending(0), 0);
  cur_state->running = 0;
}

// --------------------------------------------------------- saved trees

TEST_F(CExprTest, SavedTreesRoundTripAndBadOnesAreRefused) {
  cdb_node* tree = cdb_parse_expression("{table[1] * 2 + origin.y - (a > 5 ? gain : (frac)0)}");
  ASSERT_NE(tree, nullptr);
  std::vector<cdb_saved_node> nodes;
  ASSERT_TRUE(cdb_tree_flatten(tree, &nodes));
  cdb_node* copy = cdb_tree_build(nodes);
  ASSERT_NE(copy, nullptr);
  std::string want, got;
  if (cdb_eval(tree) == 1) want = cdb_value_text(cdb_node_value(cdb_stack_pop()), -1);
  if (cdb_eval(copy) == 1) got = cdb_value_text(cdb_node_value(cdb_stack_pop()), -1);
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  cdb_free_tree(copy);
  // A node without its parent, a repeated index, a binary node with one
  // operand and a call make no tree.
  std::vector<cdb_saved_node> bad = nodes;
  bad[1].index = 1000;
  EXPECT_EQ(cdb_tree_build(bad), nullptr);
  bad = nodes;
  bad[2].index = bad[1].index;
  EXPECT_EQ(cdb_tree_build(bad), nullptr);
  bad = nodes;
  bad.pop_back();
  EXPECT_EQ(cdb_tree_build(bad), nullptr);
  bad = {nodes[0]};
  bad[0].token = TK_CALL;
  EXPECT_EQ(cdb_tree_build(bad), nullptr);
  cdb_free_tree(tree);
  // A tree deeper than the numbering holds is not flattened.
  std::string sum = "{1";
  for (int k = 0; k < 24; k++) sum += " + 1";
  tree = cdb_parse_expression((sum + "}").c_str());
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(cdb_tree_flatten(tree, &nodes));
  cdb_free_tree(tree);
}

TEST_F(CExprTest, WatchTreesSurviveTheStateFileAndDeepOnesAreCompiledAgain) {
  std::string sum = "{a";
  for (int k = 0; k < 24; k++) sum += " + 1";
  sum += "}";
  const char* texts[] = {"{a + b}", sum.c_str()};
  for (int k = 0; k < 2; k++) {
    auto* w = static_cast<watch_item*>(dsp_alloc(sizeof(watch_item), 1));
    w->number = k + 1;
    snprintf(w->text, sizeof w->text, "%s", texts[k]);
    w->kind = WATCH_C;
    w->radix = -1;
    w->c_expression = cdb_parse_expression(w->text);
    w->scope_function = cdb_last_scope_function;
    w->scope_block = cdb_last_scope_block;
    watch_insert(cur_state, w);
  }
  ASSERT_EQ(state_write(path("w.borv").c_str(), 0, 0), 0);
  watch_clear(cur_state);
  ASSERT_EQ(state_read(path("w.borv").c_str()), 0);
  dev_make_current(0);
  char text[256];
  watch_item* w = watch_find(cur_state->watch_head, 1);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->c_expression, nullptr);
  watch_value_text(w, text, sizeof text);
  EXPECT_STREQ(text, "30");
  w = watch_find(cur_state->watch_head, 2);
  ASSERT_NE(w, nullptr);
  watch_value_text(w, text, sizeof text);
  EXPECT_STREQ(text, "34");
}

}  // namespace
}  // namespace DSP_NS
