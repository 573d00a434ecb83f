// The system command in the GUI: a child process whose output comes into
// the session while the program goes on; a command file waits for it.
#include "gui_env.h"
#include "cmd/macro.h"

namespace gui_test {
namespace {

class GuiSystem : public GuiTest {};

TEST_F(GuiSystem, SystemCommandOutputComesIntoTheSession) {
  start();
  type("system echo hello; echo there >&2; printf 'no end'");
  // The command line is back at once; the output follows.
  EXPECT_EQ(gui_command_line()->text(), "");
  ASSERT_TRUE(until([] { return gui_system_running() == 0; }));
  EXPECT_TRUE(has(session(), "system echo hello; echo there >&2; printf 'no end'\nhello\nthere\nno end\n"))
      << session();
  type("system -c echo quiet");
  ASSERT_TRUE(until([] { return gui_system_running() == 0; }));
  EXPECT_TRUE(has(session(), "system -c echo quiet\nquiet\n"));
}

TEST_F(GuiSystem, CommandFileWaitsForTheSystemCommand) {
  write_file("syswait.cmd", "system sleep 0.2; echo done\n; after\n");
  start();
  type("syswait");
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_TRUE(has(session(), "done\n; after\n")) << session();
}

TEST_F(GuiSystem, SystemWithoutACommandOrTooLongIsRefused) {
  start();
  type("system");
  std::string longer(260, 'x');
  fe_system(longer.c_str(), 1);
  EXPECT_EQ(notices(), (std::vector<std::string>{
                           "No shell without a terminal: name the command to run",
                           "System command too long: at most 254 characters"}));
  EXPECT_EQ(gui_system_running(), 0);
}

}  // namespace
}  // namespace gui_test
