// Tokenizer, command lookup and line parsing with device lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "platform/clock.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace hw {
void dev_init_types();
}

using namespace hw;

namespace {

// Each test starts from a process reset with device 0 defined and selected. Parsing leaves its
// outcome in the globals cmd_ps and cmd_error_text, so expectations must follow the call they
// belong to, before the next tokens() or parse() overwrites it.
struct CmdParse : ::testing::Test {
  static void SetUpTestSuite() {
    // Connecting a new device waits a board time-out: let it pass at once.
    static plat::clock_source clock{0};
    // The clock is static because the injected pointer must stay valid for the whole suite;
    // TearDownTestSuite takes it out again.
    plat::clock_inject(&clock);
    static bool types_ready = false;
    // gtest can run this function again in the same process when tests are repeated; the static
    // flag keeps the types from being set up twice.
    if (!types_ready) dev_init_types();
    types_ready = true;
  }
  void SetUp() override {
    process_reset();
    ASSERT_TRUE(dev_define(0, "81022"));
    dev_select(0);
  }
  void TearDown() override {
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  }
  static void TearDownTestSuite() { plat::clock_inject(nullptr); }
  // Token positions count from 1 up to cmd_ps.count. With typed false the tokens come back in
  // lower case, with typed true as they were entered.
  static std::vector<std::string> tokens(const char* line, bool typed = false) {
    cmd_tokenize(line);
    std::vector<std::string> out;
    for (int i = 1; i <= cmd_ps.count; i++) out.push_back(typed ? cmd_tok_typed(i) : cmd_tok(i));
    return out;
  }
  // As a member it outlives parse(), so the text still exists while a test looks at cmd_ps. Lines
  // over 511 bytes are cut by the copy.
  char buf[512];
  const cmd_action* parse(const char* line, int check = 1) {
    snprintf(buf, sizeof buf, "%s", line);
    return cmd_parse_line(buf, check);
  }
};

using V = std::vector<std::string>;

TEST_F(CmdParse, TokenizerSplitsQuotesBracesAndComments) {
  EXPECT_EQ(tokens("DISPLAY X:0"), (V{"display", "x:0"}));
  EXPECT_EQ(tokens("DISPLAY X:0", true), (V{"DISPLAY", "X:0"}));
  EXPECT_EQ(tokens("  load \"My File\" -o", true), (V{"load", "My File", "-o"}));
  EXPECT_EQ(tokens("evaluate {a ; b}"), (V{"evaluate", "{a ; b}"}));
  // A closing brace inside quotes, or after a backslash as in the next case, does not end the
  // brace section.
  EXPECT_EQ(tokens("e {x = '}' ; y} z"), (V{"e", "{x = '}' ; y}", "z"}));
  EXPECT_EQ(tokens("e {a\\} b} c"), (V{"e", "{a\\} b}", "c"}));
  EXPECT_EQ(tokens("display x:0 ; the rest is a comment"), (V{"display", "x:0"}));
  // A quote in the middle of a word is an ordinary character, so the blank still splits.
  EXPECT_EQ(tokens("a\"b c"), (V{"a\"b", "c"}));
  // A backslash at the very end of a brace section ends the token.
  EXPECT_EQ(tokens("e {a\\"), (V{"e", "{a\\"}));
  // A comment alone counts as one token of kind ';', while the trailing comment above added none.
  // The position after the last token has kind 'e'.
  tokens("; just a comment");
  ASSERT_EQ(cmd_ps.count, 1);
  EXPECT_EQ(cmd_ps.kind[1], ';');
  EXPECT_EQ(cmd_ps.kind[2], 'e');
}

TEST_F(CmdParse, LongLinesAreCutAndTokenTableIsBounded) {
  // (the parse state holds a command line of 255 characters of up to four
  // bytes each: a longer text is cut there)
  std::string longline = "d " + std::string(2 * CMD_LINE_BYTES, 'x');
  // This uses tokens() because parse() would cut the text in buf first. "d " takes 2 bytes and the
  // x's CMD_LINE_BYTES - 3, together one less than CMD_LINE_BYTES.
  tokens(longline.c_str());
  EXPECT_EQ(strlen(cmd_tok(2)), size_t(CMD_LINE_BYTES - 3));
  std::string many = "d";
  for (int k = 0; k < 125; k++) many += " x";  // 126 tokens in all
  // Staying below the line length limit makes sure that the refusal below comes from the token
  // count: 251 characters here, 253 with the last token.
  ASSERT_LT(many.size(), 256u);
  EXPECT_NE(parse(many.c_str()), nullptr);
  many += " y";
  EXPECT_EQ(parse(many.c_str()), nullptr);
  EXPECT_STREQ(cmd_error_text, "Too many parameters");
  // Error columns count from 0, so this is the column of the y, the first token too many.
  EXPECT_EQ(cmd_ps.err_col, int(many.size()) - 1);
}

TEST_F(CmdParse, LookupByNameAbbreviationAndPrefix) {
  // A short form shared by several commands still picks one: "s" is save, not step. That does not
  // hold for all of them: "re" finds nothing and redirect needs "red".
  struct {
    const char* word;
    const char* command;  // null: no command
  } cases[] = {{"c", "change"},    {"ch", "change"},    {"wa", "wait"},   {"dis", "disassemble"},
               {"re", nullptr},    {"red", "redirect"}, {"d", "display"}, {"st", "step"},
               {"s", "save"},      {"f", "force"},      {"fi", "finish"}, {"up", "up"},
               {"watch", "watch"}, {"wat", "watch"},    {"xyz", nullptr}, {"DISPLAY", "display"}};
  for (auto& c : cases) {
    tokens(c.word);
    int found = cmd_lookup(1);
    if (!c.command) {
      EXPECT_EQ(found, 0) << c.word;
      continue;
    }
    ASSERT_EQ(found, 1) << c.word;
    // A successful lookup rewrites the token in place: its kind becomes 'c' and val.lo the index
    // into cmd_table.
    EXPECT_EQ(cmd_ps.kind[1], 'c');
    EXPECT_STREQ(cmd_table[cmd_ps.val[1].lo]->name, c.command) << c.word;
  }
  // Adding or removing a command means changing this count, and the names below if the first or
  // last entry moves.
  EXPECT_EQ(cmd_table_count, 46);
  EXPECT_STREQ(cmd_table[0]->name, "asm");
  EXPECT_STREQ(cmd_table[45]->name, "where");
}

TEST_F(CmdParse, LinesThatNameNoCommand) {
  EXPECT_EQ(parse("; a comment"), &cmd_comment_action);
  EXPECT_EQ(cmd_ps.line, nullptr);
  // A single word that matches no command is taken as a macro name; with an operand after it the
  // line is refused at that operand, column 5.
  EXPECT_EQ(parse("demo"), &cmd_macro_action);
  EXPECT_EQ(cmd_ps.line, nullptr);
  EXPECT_STREQ(cmd_ps.saved, "demo");
  EXPECT_EQ(parse("demo x"), nullptr);
  EXPECT_STREQ(cmd_error_text, "Too many parameters");
  EXPECT_EQ(cmd_ps.err_col, 5);
  EXPECT_EQ(parse(""), nullptr);
  EXPECT_STREQ(cmd_error_text, "Need more parameters");
}

// A check that finds no memory refuses its line for that, not for the
// reason the value it could not make would give; a line refused on its own
// account keeps its reason.
TEST_F(CmdParse, ALineWhoseCheckFindsNoMemoryIsRefusedForThat) {
  {
    const dsp_alloc_watch quiet(true);
    // The hook fails requests of any size. The checks up to its reset are EXPECTs, since a failing
    // ASSERT would return early and leave the hook set for later tests.
    dsp_alloc_fail_hook = [](size_t) { return 1; };
    EXPECT_EQ(parse("evaluate 1+2"), nullptr);
    EXPECT_STREQ(cmd_error_text, "Insufficient memory: line not run");
    EXPECT_EQ(parse("evaluate"), nullptr);
    EXPECT_STREQ(cmd_error_text, "Need more parameters");
    dsp_alloc_fail_hook = nullptr;
  }
  EXPECT_NE(parse("evaluate 1+2"), nullptr);
}

TEST_F(CmdParse, DevicePrefixIsTakenOffTheLine) {
  ASSERT_NE(parse("display dv1 x:0..10"), nullptr);
  EXPECT_STREQ(cmd_ps.line, "display x:0..10");
  EXPECT_STREQ(cmd_ps.saved, "display dv1 x:0..10");
  ASSERT_EQ(cmd_ps.dev_count, 1);
  EXPECT_EQ(cmd_ps.dev_list[0], 1);
  // The prefix sets dev_list for this line only; parsing does not change the current device.
  EXPECT_EQ(cur_device, 0);

  ASSERT_NE(parse("display dv1,3"), nullptr);
  // Only the list itself is cut out, so the blank before it remains.
  EXPECT_STREQ(cmd_ps.line, "display ");
  EXPECT_EQ(cmd_ps.dev_count, 2);
  EXPECT_EQ(cmd_ps.dev_list[1], 3);

  // A descending range is accepted and expanded in ascending order: 1, 2, 3.
  ASSERT_NE(parse("display dv3..1 x:0"), nullptr);
  EXPECT_EQ(cmd_ps.dev_count, 3);
  EXPECT_EQ(cmd_ps.dev_list[0], 1);
  EXPECT_EQ(cmd_ps.dev_list[2], 3);

  // Not device lists: the token stays an operand of the command.
  for (const char* line : {"display dv1,dv3", "display dv8", "display dv1x"}) {
    parse(line);
    // Without a prefix the list holds just the current device, 0, and the line keeps its full
    // text.
    EXPECT_EQ(cmd_ps.dev_count, 1) << line;
    EXPECT_EQ(cmd_ps.dev_list[0], 0) << line;
    EXPECT_STREQ(cmd_ps.line, line);
  }
  // Kind 0 commands take no prefix; kind 1 takes a single device only.
  parse("more dv1");
  EXPECT_STREQ(cmd_ps.line, "more dv1");
  parse("asm dv2 p:0");
  EXPECT_EQ(cmd_ps.dev_list[0], 2);
  // A list is not shortened to its first device: the line falls back to device 0, not 1.
  parse("asm dv1,2 p:0");
  EXPECT_EQ(cmd_ps.dev_list[0], 0);
}

TEST_F(CmdParse, DeviceListLongerThanEightIsRefused) {
  // Nine elements naming the same device: repeats count towards the limit instead of being merged.
  // Column 8 is where the list starts.
  EXPECT_EQ(parse("display dv1,1,1,1,1,1,1,1,1"), nullptr);
  EXPECT_STREQ(cmd_error_text, "Invalid parameter");
  EXPECT_EQ(cmd_ps.err_col, 8);
}

TEST_F(CmdParse, HashListFillsOnePositionPerElement) {
  tokens("break #1,3..5,7 off");
  ASSERT_TRUE(cmd_arg_hash_list(2));
  // Each element is stored as a range in lo and mid, so the single number 1 becomes 1 to 1. The
  // one token at position 2 spreads over positions 2 to 4.
  uint32_t want[][2] = {{1, 1}, {3, 5}, {7, 7}};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(cmd_ps.kind[2 + k], '#');
    EXPECT_EQ(cmd_ps.val[2 + k].lo, want[k][0]);
    EXPECT_EQ(cmd_ps.val[2 + k].mid, want[k][1]);
  }
  EXPECT_EQ(cmd_ps.kind[5], 'e');
  for (const char* bad : {"break #", "break #1,", "break #a", "break 1", "break #1..x"}) {
    tokens(bad);
    EXPECT_FALSE(cmd_arg_hash_list(2)) << bad;
    EXPECT_STREQ(cmd_error_text, "Invalid parameter") << bad;
  }
}

TEST_F(CmdParse, KeywordTablesAndChainTokens) {
  tokens("x rw pos23 tms1 cc7 win3 -rs");
  EXPECT_EQ(cmd_arg_keyword_table(2, kw_access), 1);
  EXPECT_EQ(cmd_ps.kind[2], 'M');
  EXPECT_TRUE(cmd_arg_chain_pos(3));
  EXPECT_EQ(cmd_ps.val[3].lo, 23u);
  EXPECT_TRUE(cmd_arg_tms_num(4));
  EXPECT_TRUE(cmd_arg_cc_num(5));
  EXPECT_TRUE(cmd_arg_win_num(6));
  // -1 means that no keyword matched. The failed try leaves the token usable, so the same position
  // can be tested against another table.
  EXPECT_EQ(cmd_arg_keyword_table(7, kw_file_radix), -1);
  EXPECT_EQ(cmd_arg_keyword_table(7, kw_file_radix_rs), 5);
  // Just outside the accepted ranges: pos23 and cc7 passed above, pos24 and cc8 do not, and window
  // numbers do not start at 0.
  tokens("x pos24 cc8 win0");
  EXPECT_FALSE(cmd_arg_chain_pos(2));
  EXPECT_FALSE(cmd_arg_cc_num(3));
  EXPECT_FALSE(cmd_arg_win_num(4));
  // Every built-in type's core flags select condition codes A and types 6.
  EXPECT_EQ(&kw_conditions_for(0x04000008), &kw_cond_a);
  EXPECT_EQ(&kw_hwbp_types_for(0x04000008), &kw_hwbp6);
  EXPECT_EQ(&kw_hwbp_types_for(0x10000000), &kw_hwbp1);
  EXPECT_EQ(&kw_conditions_for(0x80), &kw_cond_float);
  EXPECT_EQ(kw_conditions_for(0x01000000).count, 1);
}

}  // namespace
