// The forms the session settings commands accept, and where and why the
// others are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/cmd_settings.h"

namespace hw {
namespace {

// Checks the command line parser on the session settings commands without running any of them.
// Each row's line goes through cmd_parse_line, which returns an action or null and leaves its
// findings in the shared cmd_ps and cmd_error_text. The first test reads those right after each
// parse, before the next line overwrites them. The second looks only at the returned pointers and
// compares them with one another.
struct parse_case {
  const char* line;
  // Serves as the command's identity: it is compared with the recogniser in the command table
  // entry, not called here.
  const cmd_action* (*recogniser)();  // the command the line must reach
  const char* error;                  // null: accepted
  // Counted from 0 at the start of the line, to the first character of the offending word: in "log
  // off x" the x is at 8. Where a word is missing it is the line's length, so "path +" gives 6.
  // Accepted rows hold 0, which is not checked.
  int column;                         // error column when refused
};

// Refused rows sit beside close accepted ones, to pin where a form ends. After a file name, stdout
// takes -a but stdin takes nothing, so the same -a is one parameter too many there; "path +"
// accepts further words, while "path a b" is refused at the b.
const parse_case cases[] = {
    // log
    {"log", cmd_log_recognise, nullptr, 0},
    {"log off", cmd_log_recognise, nullptr, 0},
    {"log off c", cmd_log_recognise, nullptr, 0},
    {"log off s name", cmd_log_recognise, nullptr, 0},
    {"log off v", cmd_log_recognise, nullptr, 0},
    {"log off v name", cmd_log_recognise, "Too many parameters", 10},
    {"log off s a b", cmd_log_recognise, "Too many parameters", 12},
    {"log off x", cmd_log_recognise, "Invalid parameter", 8},
    {"log c", cmd_log_recognise, nullptr, 0},
    {"log s Name.LOG", cmd_log_recognise, nullptr, 0},
    {"log c name -a", cmd_log_recognise, nullptr, 0},
    {"log c name -x", cmd_log_recognise, "Invalid parameter", 11},
    {"log c name -o more", cmd_log_recognise, "Too many parameters", 14},
    {"log v", cmd_log_recognise, nullptr, 0},
    {"log v x", cmd_log_recognise, "Too many parameters", 6},
    {"log p report", cmd_log_recognise, "Invalid parameter", 4},  // no profiler forms here
    {"log q", cmd_log_recognise, "Invalid parameter", 4},
    // more
    {"more", cmd_more_recognise, nullptr, 0},
    {"more off", cmd_more_recognise, nullptr, 0},
    {"more on", cmd_more_recognise, "Invalid parameter", 5},
    {"more off x", cmd_more_recognise, "Too many parameters", 9},
    // radix
    {"radix", cmd_radix_recognise, nullptr, 0},
    {"radix F", cmd_radix_recognise, nullptr, 0},
    {"radix u", cmd_radix_recognise, nullptr, 0},
    {"radix x", cmd_radix_recognise, "Invalid parameter", 6},
    // path
    {"path", cmd_path_recognise, nullptr, 0},
    {"path -", cmd_path_recognise, nullptr, 0},
    {"path + dir ignored", cmd_path_recognise, nullptr, 0},
    {"path +", cmd_path_recognise, "Need more parameters", 6},
    {"path dir", cmd_path_recognise, nullptr, 0},
    {"path a b", cmd_path_recognise, "Too many parameters", 7},
    {"path - b", cmd_path_recognise, "Too many parameters", 7},
    // redirect
    {"redirect", cmd_redirect_recognise, nullptr, 0},
    {"redirect off", cmd_redirect_recognise, nullptr, 0},
    {"redirect off x", cmd_redirect_recognise, "Too many parameters", 13},
    {"redirect stderr", cmd_redirect_recognise, nullptr, 0},
    {"redirect stdin off", cmd_redirect_recognise, nullptr, 0},
    {"redirect stdin in", cmd_redirect_recognise, nullptr, 0},
    {"redirect stdin in -a", cmd_redirect_recognise, "Too many parameters", 18},
    {"redirect stdout out -a", cmd_redirect_recognise, nullptr, 0},
    {"redirect stdout out -a x", cmd_redirect_recognise, "Too many parameters", 23},
    {"redirect stdout out x", cmd_redirect_recognise, "Invalid parameter", 20},
    {"redirect stdio", cmd_redirect_recognise, "Invalid parameter", 9},
    // streams
    {"streams", cmd_streams_recognise, nullptr, 0},
    {"streams enable", cmd_streams_recognise, nullptr, 0},
    {"streams D", cmd_streams_recognise, nullptr, 0},
    {"streams on", cmd_streams_recognise, "Invalid parameter", 8},
    {"streams e x", cmd_streams_recognise, "Too many parameters", 10},
    // system
    {"system", cmd_system_recognise, nullptr, 0},
    {"system ls -l", cmd_system_recognise, nullptr, 0},
    {"system -c ls", cmd_system_recognise, nullptr, 0},
    {"system -c", cmd_system_recognise, "Need more parameters", 9},
    // quit
    {"quit", cmd_quit_recognise, nullptr, 0},
    {"quit e", cmd_quit_recognise, nullptr, 0},
    {"quit d", cmd_quit_recognise, nullptr, 0},
    {"quit x", cmd_quit_recognise, "Invalid parameter", 5},
    {"quit e x", cmd_quit_recognise, "Too many parameters", 7},
};

TEST(SettingsParse, FormsAndRefusals) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    char line[256];
    snprintf(line, sizeof line, "%s", c.line);
    // Replaces the text left by the previous row, so an old message cannot pass for this row's
    // refusal.
    cmd_set_error("");
    const cmd_action* act = cmd_parse_line(line, 0);
    // Must hold before the next line, which uses val[1].lo as an index into cmd_table.
    ASSERT_EQ(cmd_ps.kind[1], 'c');
    // Checked for refused lines too: the error has to come from the intended command.
    EXPECT_EQ(cmd_table[cmd_ps.val[1].lo]->recogniser, c.recogniser);
    if (!c.error) {
      EXPECT_NE(act, nullptr) << cmd_error_text;
    } else {
      EXPECT_EQ(act, nullptr);
      EXPECT_STREQ(cmd_error_text, c.error);
      EXPECT_EQ(cmd_ps.err_col, c.column);
    }
  }
}

// Each form picks its own action: the same action for two forms would mean
// one of them does the other's work.
TEST(SettingsParse, DistinctFormsGetDistinctActions) {
  // Only accepted lines belong here, since a null action ends the test. Forms such as "log off c"
  // are accepted above but not compared here.
  const char* distinct[] = {"log", "log off", "log c x", "log v", "more", "more off",
                            "radix", "radix d", "path", "path -", "path + d", "path d",
                            "redirect", "redirect off", "redirect stdout x", "streams",
                            "streams e", "system", "system x", "system -c x", "quit", "quit e"};
  std::vector<const cmd_action*> seen;
  for (const char* l : distinct) {
    SCOPED_TRACE(l);
    char line[256];
    snprintf(line, sizeof line, "%s", l);
    const cmd_action* act = cmd_parse_line(line, 0);
    ASSERT_NE(act, nullptr);
    // Each action is checked against all earlier ones, so every pair is compared once: 22 forms
    // make 231 comparisons.
    for (auto* s : seen) EXPECT_NE(act, s);
    seen.push_back(act);
  }
}

}  // namespace
}  // namespace hw
