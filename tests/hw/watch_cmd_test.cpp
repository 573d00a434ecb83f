// The watch and where commands on a defined 81022, run through the command
// dispatch; the session log receives what they print.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/session.h"
#include "cdb/cdb.h"
#include "base/alloc.h"
#include "cmd/cmd.h"
#include "core/fmt.h"
#include "core/watch.h"
#include "hw/board_ready.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"
#include "cmd/watch_cmd.h"

namespace hw {
namespace {

class WatchCmd : public ::testing::Test {
 protected:
  FILE* log = nullptr;
  plat::clock_source clk{0};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    log = tmpfile();
    ASSERT_NE(log, nullptr);
    cur_state->session_log = log;
  }
  void TearDown() override {
    if (cur_state) {
      cur_state->session_log = nullptr;
      cur_state->frames = cur_state->frames_last = cur_state->frame_selected = nullptr;
    }
    fclose(log);
    board_test::devices_release();
  }
  // Runs the lines and returns what the session log received after the
  // last line's echo.
  std::vector<std::string> run(std::initializer_list<const char*> lines) {
    return board_test::session_run(log, lines);
  }
  // The parse of a line: its error text, or "" when it is accepted.
  std::string refusal(const char* l) {
    char line[256];
    snprintf(line, sizeof line, "%s", l);
    cmd_error_text = "";
    if (cmd_parse_line(line, 0)) return "";
    return cmd_error_text;
  }
  std::vector<int> numbers() {
    std::vector<int> n;
    for (const watch_item* w = cur_state->watch_head; w; w = w->next) n.push_back(w->number);
    return n;
  }
  // An item put straight on the list, as a restored session would.
  watch_item* plant(int number, int kind, const char* text) {
    auto* w = static_cast<watch_item*>(dsp_alloc(sizeof(watch_item), 1));
    w->number = number;
    w->kind = kind;
    w->radix = -1;
    w->scope_block = w->scope_function = -1;
    snprintf(w->text, sizeof w->text, "%s", text);
    watch_insert(cur_state, w);
    return w;
  }
  std::string value_of(const watch_item* w) {
    char text[256];
    watch_value_text(w, text, sizeof text);
    return text;
  }
};

TEST_F(WatchCmd, NumbersFillTheLowestGapAndAnItemChangesInPlace) {
  EXPECT_EQ(watch_next_number(nullptr), 1);
  run({"watch #4 x0", "watch #1 x1", "watch #2 r0"});
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(watch_next_number(cur_state->watch_head), 3);
  run({"watch y0"});
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_STREQ(watch_find(cur_state->watch_head, 3)->text, "y0");

  // Item 2 takes the new text, kind and radix without moving.
  watch_item* two = watch_find(cur_state->watch_head, 2);
  run({"watch #2 d X:$10"});
  EXPECT_EQ(watch_find(cur_state->watch_head, 2), two);
  EXPECT_STREQ(two->text, "X:$10");
  EXPECT_EQ(two->kind, WATCH_EXPR);
  EXPECT_EQ(two->radix, 1);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
  run({"watch #2 r1"});
  EXPECT_EQ(two->kind, WATCH_REG);
  EXPECT_EQ(two->radix, -1);

  run({"watch #3 off"});
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 4}));
  run({"watch #9 off"});
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 4}));
  run({"watch off"});
  EXPECT_EQ(cur_state->watch_head, nullptr);
}

TEST_F(WatchCmd, EveryKindListsWithItsValueInEachRadix) {
  run({"change x0 $fffffe", "change a $ff123456789abc", "change x:$10 $123456", "change x:$11 $800000"});
  struct {
    const char* line;
    int kind;
    const char* shown;
  } cases[] = {
      // Registers, through the register value text (hexadecimal by default).
      {"watch x0", WATCH_REG, "#1   x0                                 $fffffe"},
      {"watch d x0", WATCH_REG, "#1 d x0                                 -00002"},
      {"watch u x0", WATCH_REG, "#1 u x0                                 16777214"},
      {"watch f x0", WATCH_REG, "#1 f x0                                 -0.0000002"},
      {"watch a", WATCH_REG, "#1   a                                  $ff123456789abc"},
      // Addresses and DSP expressions: one, two and three words.
      {"watch x:$10", WATCH_EXPR, "#1   x:$10                              $123456"},
      {"watch d x:$11", WATCH_EXPR, "#1 d x:$11                              -8388608"},
      {"watch u x:$11", WATCH_EXPR, "#1 u x:$11                              8388608"},
      {"watch b x:$10", WATCH_EXPR, "#1 b x:$10                              000100100011010001010110"},
      {"watch f x:$11", WATCH_EXPR, "#1 f x:$11                                      -1"},
      {"watch d -1", WATCH_EXPR, "#1 d -1                                 -0001"},
      {"watch h $10+1", WATCH_EXPR, "#1 h $10+1                              $000011"},
      {"watch $1000001", WATCH_EXPR, "#1   $1000001                           $000001000001"},
      {"watch d $1000001", WATCH_EXPR, "#1 d $1000001                           000000016777217"},
      // Floating expressions: the target words of the value, or its value.
      {"watch .5", WATCH_FLOAT, "#1   .5                                 $00400000000000"},
      {"watch f .5", WATCH_FLOAT, "#1 f .5                                           0.5"},
      {"watch f -.5", WATCH_FLOAT, "#1 f -.5                                         -0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    run({"watch off", c.line});
    ASSERT_NE(cur_state->watch_head, nullptr);
    EXPECT_EQ(cur_state->watch_head->kind, c.kind);
    auto out = run({"watch"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.shown);
  }
}

TEST_F(WatchCmd, ValuesFollowTheDeviceAndTheDisplayShowsThem) {
  run({"watch x:$10", "watch #3 x0"});
  run({"change x:$10 $000001", "change x0 $000002"});
  auto out = run({"watch"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "#1   x:$10                              $000001");
  EXPECT_EQ(out[1], "#3   x0                                 $000002");
  out = run({"watch #3"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "#3   x0                                 $000002");
  EXPECT_TRUE(run({"watch #2"}).empty());

  // The display after a stop lists the items before the instruction line.
  run({"display off"});
  long from = ftell(log);
  ASSERT_NE(fmt_watch_printer, nullptr);
  fmt_display_enabled(1);
  fflush(log);
  fseek(log, from, SEEK_SET);
  char buf[256];
  std::vector<std::string> lines;
  while (fgets(buf, sizeof buf, log)) lines.push_back(std::string(buf, strcspn(buf, "\n")));
  fseek(log, 0, SEEK_END);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "#1   x:$10                              $000001");
  EXPECT_EQ(lines[1], "#3   x0                                 $000002");
  EXPECT_EQ(lines[2], "p:$0000 000000        = nop");
}

TEST_F(WatchCmd, ALongLabelPutsTheValueOnTheNextLineAtColumnForty) {
  // "#1   " and 35 characters: 40, the value follows on the same line.
  run({"watch 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1"});
  auto out = run({"watch"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "#1   1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1$000012");
  // A line wider than the screen is cut back at its last blank and goes on
  // at column 40; a value wider than what is left is cut at the width.
  run({"watch #1 b $1000001"});
  out = run({"watch"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "#1 b $1000001                           ");
  EXPECT_EQ(out[1], std::string(40, ' ') + "0000000000000000000000010000000000000000");
  EXPECT_EQ(out[2], std::string(40, ' ') + "00000001");
  // A wider screen keeps it on one line: the extension word, then the
  // middle and low words.
  int cols = scr_cols;
  scr_cols = 120;
  run({"watch #1 b -.5"});
  out = run({"watch"});
  scr_cols = cols;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "#1 b -.5                                " "11111111" "110000000000000000000000"
                    "000000000000000000000000");
  // 41 characters.
  run({"watch #1 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+01"});
  out = run({"watch"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "#1   1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+01");
  EXPECT_EQ(out[1], std::string(40, ' ') + "$000012");
}

TEST_F(WatchCmd, RefusedLinesCreateNothing) {
  struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"watch #0 x0", "Range of Break Number is 1-99"},
      {"watch 1 x0", "Too many parameters"},  // without its '#' a number is the expression
      {"watch x0 x1", "Too many parameters"},
      {"watch off x0", "Too many parameters"},
      // Without debug information no name is declared.
      {"watch {i}", "Undeclared identifier i"},
      {"watch {1 +}", "Premature end of C expression"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(refusal(c.line), c.error);
    run({c.line});
    EXPECT_EQ(cur_state->watch_head, nullptr);
  }
  // With the heap exhausted the line is accepted and nothing is created.
  dsp_alloc_fail_hook = [](size_t size) { return size == sizeof(watch_item) ? 1 : 0; };
  auto out = run({"watch x0"});
  dsp_alloc_fail_hook = nullptr;
  EXPECT_EQ(out, (std::vector<std::string>{"Insufficient memory: dsp_alloc"}));
  EXPECT_EQ(cur_state->watch_head, nullptr);
  // A lone radix letter is the expression itself: register b.
  run({"watch b"});
  ASSERT_NE(cur_state->watch_head, nullptr);
  EXPECT_EQ(cur_state->watch_head->kind, WATCH_REG);
  EXPECT_EQ(cur_state->watch_head->radix, -1);
}

TEST_F(WatchCmd, ValueFailuresAreTheValueText) {
  // Items as a restored session can hold them: a text that no longer
  // parses, a register the device lacks, C items out of scope or failing.
  plant(1, WATCH_EXPR, "1+");
  plant(2, WATCH_EXPR, "1 2");
  plant(3, WATCH_REG, "nosuch");
  watch_item* c = plant(4, WATCH_C, "{i}");
  EXPECT_EQ(value_of(watch_find(cur_state->watch_head, 1)), "Invalid Expression");
  EXPECT_EQ(value_of(watch_find(cur_state->watch_head, 2)), "Invalid Expression");
  EXPECT_EQ(value_of(watch_find(cur_state->watch_head, 3)), "Invalid Expression");
  EXPECT_EQ(value_of(c), "Error evaluating C expression");
  c->scope_function = 5;
  c->scope_block = 2;
  EXPECT_EQ(value_of(c), "Expression out of scope");
  // Listing goes on past them.
  auto out = run({"watch"});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "#1   1+                                 Invalid Expression");
  EXPECT_EQ(out[3], "#4   {i}                                Expression out of scope");
}

// Frames as the symbolic layer hangs them on the device, innermost first.
struct frames3 {
  cdb_frame f[3] = {};
  char text[3][200];
  dbg_state* owner = nullptr;
  // The list is the test's: the device must not free it.
  ~frames3() {
    if (owner) owner->frames = owner->frames_last = owner->frame_selected = nullptr;
  }
  void hang(dbg_state* st, int selected, const char* long_text = nullptr) {
    cdb_frames_free();
    owner = st;
    snprintf(text[0], sizeof text[0], "%s", long_text ? long_text : "inner() at a.c:10");
    snprintf(text[1], sizeof text[1], "middle(x=1) at a.c:20");
    snprintf(text[2], sizeof text[2], "main() at a.c:30");
    for (int i = 0; i < 3; i++) {
      f[i].text = text[i];
      f[i].next = i < 2 ? &f[i + 1] : nullptr;
      f[i].prev = i > 0 ? &f[i - 1] : nullptr;
    }
    st->frames = &f[0];
    st->frames_last = &f[2];
    st->frame_selected = &f[selected];
  }
};

TEST_F(WatchCmd, WhereListsTheFramesOrRefusesTooManyOrPrintsNothing) {
  // No object file: one frame of no known function; a count past it is
  // refused.
  EXPECT_EQ(run({"where"}), std::vector<std::string>{"==> #0  p:0x0 in ??? ()"});
  EXPECT_EQ(refusal("where 2"), "There aren't 2 frames");
  EXPECT_EQ(refusal("where -2"), "There aren't 2 frames");
  EXPECT_EQ(refusal("where 0"), "");
  EXPECT_TRUE(run({"where 0"}).empty());

  frames3 fr;
  fr.hang(cur_state, 1);
  auto out = run({"where"});
  EXPECT_EQ(out, (std::vector<std::string>{"    inner() at a.c:10", "==> middle(x=1) at a.c:20",
                                            "    main() at a.c:30"}));
  out = run({"where 2"});
  EXPECT_EQ(out, (std::vector<std::string>{"    inner() at a.c:10", "==> middle(x=1) at a.c:20"}));
  out = run({"where +1"});
  EXPECT_EQ(out, (std::vector<std::string>{"    inner() at a.c:10"}));
  out = run({"where -2"});
  EXPECT_EQ(out, (std::vector<std::string>{"    main() at a.c:30", "==> middle(x=1) at a.c:20"}));
  EXPECT_EQ(run({"where -3"}).size(), 3u);
  EXPECT_EQ(refusal("where -4"), "There aren't 4 frames");
  EXPECT_EQ(refusal("where 1 2"), "Too many parameters");
}

TEST_F(WatchCmd, AFrameWiderThanTheScreenGoesOnIndentedByFour) {
  int cols = scr_cols;
  scr_cols = 40;
  frames3 fr;
  fr.hang(cur_state, 0, "inner(a=1, b=2, c=3, d=4, e=5, f=6, g=7, h=8) at a.c:10");
  auto out = run({"where 1"});
  scr_cols = cols;
  EXPECT_EQ(out, (std::vector<std::string>{"==> inner(a=1, b=2, c=3, d=4, e=5, f=6, ",
                                            "    g=7, h=8) at a.c:10"}));
}

}  // namespace
}  // namespace hw
