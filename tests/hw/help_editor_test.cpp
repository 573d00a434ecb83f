// '?' on the command line: the page of the command typed, else the list.
#include <string>

#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "tests/hw/fe_fixture.h"

namespace hw {
namespace {

class HelpEditorTest : public ConsoleTest {
 protected:
  char line[256];
  std::string edit(const std::string& keys) {
    feed(keys);
    ses_edit_command_line(0, line);
    return line;
  }
  // The first session line printed after the ring stood at 'from'.
  std::string first_after(int from) { return ring->lines[(from + 1) % SES_RING_LINES]; }
};

TEST_F(HelpEditorTest, QuestionMarkAfterACommandShowsItsPage) {
  int from = ring->current;
  EXPECT_EQ(edit("display ?\r"), "display ");
  // the ring holds the line with its markup turned into attribute characters
  EXPECT_EQ(first_after(from), "  \x0f----------- DISPLAY: Display Registers and Memory ----------\x07");
  from = ring->current;
  edit("?\r");
  EXPECT_EQ(first_after(from), "\x0f     ----------------- DSP ZELT COMMANDS -----------------\x07");
}

// The general hints name the commands of the table in force: a front end
// that installs its own table (a GUI adds its window commands) finds its
// commands there.
TEST_F(HelpEditorTest, GeneralHintsFollowTheInstalledTable) {
  ses_show_prompt();
  std::string before = con_screen_row(con_help_row());
  cmd_table_install(cmd_table_config + 1, cmd_table_config_count - 1);
  ses_show_prompt();
  std::string after = con_screen_row(con_help_row());
  cmd_table_install(cmd_table_config, cmd_table_config_count);
  EXPECT_EQ(before.rfind("asm  break", 0), 0u) << before;
  EXPECT_EQ(after.rfind("break  cchange", 0), 0u) << after;
}

}  // namespace
}  // namespace hw
