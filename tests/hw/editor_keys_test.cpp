// The line editor driven by keys through a pipe: completion, hints, history,
// parse errors, editing keys, field editing and the existing-file question.
#include <cstring>
#include <set>

#include "base/fe.h"
#include "cmd/file_mode.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "tests/hw/fe_fixture.h"
#include "cmd/console/console.h"

namespace hw {
namespace {

class EditorTest : public ConsoleTest {
 protected:
  char line[256];
  std::string edit(const std::string& keys) {
    feed(keys);
    ses_edit_command_line(0, line);
    return line;
  }
  // Fills the history, newest last.
  void accept(std::initializer_list<const char*> lines) {
    for (const char* l : lines) edit(std::string(l) + "\r");
  }
};

struct completion_case {
  const char* typed;
  const char* line;
  const char* topic;
};

TEST_F(EditorTest, CompletionFollowsAbbreviationsThenNameBeginnings) {
  const completion_case cases[] = {
      {"d", "display", "display"},      {"dis", "disassemble", "disassemble"},
      {"re", "redirect", "redirect"},   {"wa", "wait", "wait"},
      {"wat", "watch", "watch"},        {"c", "change", "change"},
      {"CST", "cstep", "cstep"},        {"up", "up", "up"},
      {"demo", "demo", "macros"},       {";note", ";note", "comments"},
  };
  for (const completion_case& c : cases) {
    char buf[256];
    snprintf(buf, sizeof buf, "%s", c.typed);
    EXPECT_STREQ(cmd_complete_name(buf), c.topic) << c.typed;
    EXPECT_STREQ(buf, c.line) << c.typed;
  }
}

TEST_F(EditorTest, DThenSpaceCompletesAndShowsTheFirstSyntaxLine) {
  edit("d \x1b[A\r");  // the page key lets the line be drawn before Enter
  // "display" alone asks for nothing more: it is accepted as typed.
  EXPECT_STREQ(cmd_ps.saved, "display ");
  EXPECT_EQ(row(23), "DISPLAY [dev_list] [ON/OFF/W] [reg[_block/_group]/addr[_block]]...");
  EXPECT_EQ(con_screen_attr(23, 0), 15);
  EXPECT_EQ(con_screen_attr(23, 1), 7);
}

TEST_F(EditorTest, HintsStepThroughTheGeneralAndKeyLines) {
  ses_show_prompt();
  std::set<std::string> named;
  std::vector<std::string> shown;
  for (int i = 0; i < 12; i++) {
    shown.push_back(row(23));
    ses_help_hint(1);
  }
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[0].substr(0, 20), "asm  break  cchange ");
  EXPECT_NE(shown[0].find("<space>=more"), std::string::npos);
  for (int i = 0; i < 7; i++) {
    size_t start = 0;
    std::string l = shown[i].substr(0, shown[i].find("    <"));
    while (start < l.size()) {
      size_t end = l.find("  ", start);
      if (end == std::string::npos) end = l.size();
      named.insert(l.substr(start, end - start));
      start = end + 2;
    }
  }
  for (int i = 0; i < cmd_table_count; i++) EXPECT_TRUE(named.count(cmd_table[i]->name)) << cmd_table[i]->name;
  EXPECT_EQ(shown[7], "^U=ln-up    ^N=ln-dn    ^T=pg-up    ^V=pg-dn    ^R=right    ^L=left");
  EXPECT_EQ(shown[8], "^H=del-lft    ^K=del-rt    ^O=overwrite/insert    Esc=clear command line");
  EXPECT_EQ(shown[9], "^I=tab-rt    ^E=eol    ^Z=del-eol    CR=execute    ?=more help");
  EXPECT_EQ(shown[10], "^B=back in command stack   ^F=forward in command stack ^W=toggle window");
  EXPECT_EQ(shown[11], shown[0]);
}

TEST_F(EditorTest, EmptyLineRepeatsTheNewestEntry) {
  accept({"zz1", "zz2"});
  EXPECT_EQ(edit("\r"), "zz2");
}

TEST_F(EditorTest, CtrlBAndCtrlFWalkTheHistory) {
  struct walk {
    const char* keys;
    const char* line;
  };
  // Ctrl-B takes the entry at the index, then moves it on; Ctrl-F moves the
  // index back, then takes the entry there.
  const walk walks[] = {
      {"\x02", "zz3"},
      {"\x02\x02", "zz2"},
      {"\x02\x02\x02", "zz1"},
      {"\x02\x02\x02\x06", "zz1"},
      {"\x02\x02\x02\x06\x06", "zz2"},
      {"\x02\x02\x02\x06\x06\x06", "zz3"},
  };
  for (const walk& w : walks) {
    accept({"zz1", "zz2", "zz3"});  // accepted recalls go on the history too
    EXPECT_EQ(edit(std::string(w.keys) + "\r"), w.line) << strlen(w.keys);
  }
}

TEST_F(EditorTest, HistoryKeepsTenAndSkipsRepeats) {
  for (int i = 1; i <= 12; i++) accept({("hh" + std::to_string(i)).c_str()});
  accept({"hh12"});
  std::string back(10, '\x02');
  // The eleventh step wraps to the newest entry.
  EXPECT_EQ(edit(back + "\x02\r"), "hh12");
  EXPECT_EQ(edit(back + "\r"), "hh3");
}

TEST_F(EditorTest, RecalledLineIsCompletedAgain) {
  accept({"d "});
  // The recalled "display " has its name completed again, so Backspace
  // right after it clears the whole line.
  EXPECT_EQ(edit("\x02\x08zz4\r"), "zz4");
}

TEST_F(EditorTest, LineThatDoesNotParseStaysWithItsError) {
  // The line stays: take its last two characters off and Enter again.
  EXPECT_EQ(edit("bogus x\r\x05\x08\x08\r"), "bogus");
  EXPECT_STREQ(ses_last_error, "Too many parameters");
  EXPECT_EQ(row(22), "Too many parameters");
}

TEST_F(EditorTest, ParseErrorPutsTheCursorOnTheBadToken) {
  char bad[256] = "bogus extra";
  ses_show_prompt();
  ASSERT_EQ(cmd_parse_line(bad, 1), nullptr);
  EXPECT_EQ(cmd_show_parse_error(bad), 6);
  // A column past the end of the line gets a blank to stand on.
  cmd_ps.err_col = 40;
  char shortline[256] = "abc";
  EXPECT_EQ(cmd_show_parse_error(shortline), 40);
  EXPECT_STREQ(shortline, "abc ");
  cmd_ps.err_col = 500;
  EXPECT_EQ(cmd_show_parse_error(shortline), 80 - 2 - 1);
}

struct keys_case {
  const char* keys;
  const char* line;
};

TEST_F(EditorTest, EditingKeys) {
  const keys_case cases[] = {
      {"d \x08zz5\r", "zz5"},              // Backspace after a completed name clears it
      {"d \x1b[Dzz6\r", "zz6"},            // so does Left
      {" zz7\r", "zz7"},                   // a blank at column 0 is not inserted
      {"xz8\x1b[D\x1b[D\x1b[D\x0fz\x0f\r", "zz8"},  // overwrite mode
      {"zz\x1b[D\x1b[D" "9\x05" "9\r", "9zz9"},     // insert, then Ctrl-E to the end
      {"zz1a\x1b[D\x1b[3~\r", "zz1"},      // Delete
      {"zz1ab\x1b[D\x1b[D\x01\r", "zz1"},  // Ctrl-A cuts at the cursor
      {"junk\x1bzz2\r", "zz2"},            // Escape clears the line
      {"zz\x1b[D\x1b[D\x1b[C\x1b[C\x1b[C" "3\r", "zz3"},  // Right stops at the end
      {"zz4\x07\r", "zz4"},                // other control keys are ignored
  };
  for (const keys_case& c : cases) EXPECT_EQ(edit(c.keys), c.line) << c.keys;
  ses_overwrite = 0;
}

TEST_F(EditorTest, TabSkipsTheWordAndItsBlanks) {
  // ';' starts a comment; the blank after it gives the comment hints.
  EXPECT_EQ(edit(";a b\x01\x1b[D\x1b[D\x1b[D\x1b[D\x09X\r"), ";a Xb");
}

TEST_F(EditorTest, QuestionMarkGivesHelpUnlessInsideBraces) {
  int before = ring->current;
  edit("?zz1\r");
  EXPECT_NE(ring->current, before);
  // Inside braces the '?' is a character of the line.
  EXPECT_EQ(edit(";{?}\r"), ";{?}");
}

TEST_F(EditorTest, FieldEditingEndsOnItsKeysAndKeepsTheFixedPart) {
  char text[256] = "x:0000 = 123";
  feed("\x08\x08\x08\x08\x08\x08" "45\r");
  EXPECT_EQ(ses_edit_field(text, 12, 9, "change"), 13);
  EXPECT_STREQ(text, "x:0000 = 45");
  snprintf(text, sizeof text, "r0 = 1");
  feed("\x1b[D\x1b[D\x1b[D\x1b[D\x08" "2\x1b[6~");
  EXPECT_EQ(ses_edit_field(text, 6, 5, "change"), 14);
  EXPECT_STREQ(text, "r0 = 21");
  feed("\x1b[5~");
  EXPECT_EQ(ses_edit_field(text, 0, 5, "change"), 21);
  feed("\x1b");
  EXPECT_EQ(ses_edit_field(text, 7, 5, "change"), 27);
  EXPECT_STREQ(text, "r0 = 21");
}

TEST_F(EditorTest, ExistingFileQuestion) {
  char path[] = "/tmp/fe_ask_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(cmd_ask_file_mode("/nonexistent/dir/file", 0), 0);
  EXPECT_EQ(cmd_ask_file_mode(path, 1), 1);
  EXPECT_EQ(cmd_ask_file_mode(path, 2), -1);
  EXPECT_EQ(cmd_ask_file_mode(path, 3), 0);
  feed("xqa");
  EXPECT_EQ(cmd_ask_file_mode(path, 0), 1);
  EXPECT_EQ(row(22), "");
  EXPECT_EQ(row(23), "");
  feed("o");
  EXPECT_EQ(cmd_ask_file_mode(path, 0), 0);
  feed("c");
  EXPECT_EQ(cmd_ask_file_mode(path, 0), -1);
  EXPECT_NE(sent_to_terminal().find("A file with the same name currently exists - Enter a character:c"),
            std::string::npos);
  unlink(path);
}

TEST_F(EditorTest, PlainSessionShowsARejectedLineWithItsError) {
  con_test_plain(keys[0]);
  testing::internal::CaptureStdout();
  edit("bogus x\nzz1\n");
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(line, "zz1");
  EXPECT_EQ(out, "0>bogus x\nToo many parameters\n0>");
}

}  // namespace
}  // namespace hw
