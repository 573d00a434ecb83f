// The Command window maximised by a double click on its title and restored
// by the button at the right of the menu bar, as the user does it: headless
// through the toolkit's window, and on a display server with a window
// manager through the server (tests/gui/wm_restore.test runs it there with
// openbox and with fluxbox).
#include "gui_env.h"

namespace gui_test {

bool probe_by_server();
bool probe_maximised(const kit::dialog* d);
bool probe_double_click_title(const kit::dialog* d);
bool probe_click_menu_bar_restore(const kit::dialog* main);
bool probe_type(const kit::dialog* main, const std::string& text);
void probe_title_marks_start(const kit::dialog* main);
int probe_title_marks();

namespace {

class GuiMaximised : public GuiTest {};

// Whether the list shows its last row whole.
::testing::AssertionResult shows_last_row(kit::list_view* l) {
  int x, y, w, h;
  if (l->rows() == 0 || !l->cell_rect(l->rows() - 1, 0, &x, &y, &w, &h))
    return ::testing::AssertionFailure() << "no last row";
  if (y >= 0 && y + h <= l->view_height()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << l->rows() - 1 << " at " << y << ".." << y + h
                                       << " outside 0.." << l->view_height();
}

// After a restore from maximised the command line has the keyboard and
// the history shows its newest line: the window was the active one, its
// field without a cursor, the line typed next lost, and the history left
// scrolled up where the maximised window had shown all of it.
TEST_F(GuiMaximised, RestoredCommandWindowTakesTheTypedLine) {
  start();
  kit::dialog* main = gui_main_dialog();
  // The main window active, as the window manager gives it to a new one.
  ASSERT_TRUE(until([&] { return focus_probe::keyboard_on(gui_command_line()); }, 60000));
  // More lines than the restored window shows.
  for (int i = 1; i <= 30; i++) type("evaluate " + std::to_string(100 + i));
  kit::dialog* cmd = window(WIN_COMMAND);
  ASSERT_NE(cmd, nullptr);
  auto* history = cmd->get<kit::list_view>("Command_History");
  ASSERT_TRUE(probe_double_click_title(cmd));
  ASSERT_TRUE(until([&] { return probe_maximised(cmd); }, 60000)) << "the double click maximised nothing";
  ASSERT_TRUE(until([&] { return probe_click_menu_bar_restore(main); }, 60000))
      << "no restore button on the menu bar";
  ASSERT_TRUE(until([&] { return !probe_maximised(cmd); }, 60000)) << "the click restored nothing";
  EXPECT_TRUE(until([&] { return focus_probe::keyboard_on(gui_command_line()); }, 30000))
      << "the command line has no keyboard";
  kit::process_events();
  EXPECT_TRUE(shows_last_row(history));
  ASSERT_TRUE(probe_type(main, "evaluate 5"));
  EXPECT_TRUE(until([] { return std::string(gui_history_entry(0)) != "evaluate 130"; }, 30000))
      << "the typed line was lost";
  EXPECT_STREQ(gui_history_entry(0), "evaluate 5");
  EXPECT_TRUE(has(session(), "evaluate 5")) << session();
  EXPECT_TRUE(shows_last_row(history));
}

// Windows that come into the area and go leave the main window's title
// alone (each mark of it as modified or not writes it to the display
// again, which a thousand windows made twenty thousand events); a
// maximised window still shows its title in the main window's, and gives
// the title back when restored or closed maximised.
TEST_F(GuiMaximised, WindowsComingAndGoingLeaveTheMainTitleAlone) {
  start();
  kit::dialog* main = gui_main_dialog();
  const std::string title = main->title();
  probe_title_marks_start(main);
  for (int i = 1; i <= 6; i++) type("wwatch win" + std::to_string(i));
  type("wwatch win2 off");
  type("wwatch win5 off");
  kit::process_events();
  EXPECT_EQ(probe_title_marks(), 0);
  EXPECT_EQ(main->title(), title);

  kit::dialog* cmd = window(WIN_COMMAND);
  ASSERT_NE(cmd, nullptr);
  for (bool close : {false, true}) {
    ASSERT_TRUE(probe_double_click_title(cmd));
    ASSERT_TRUE(until([&] { return probe_maximised(cmd); }, 60000)) << "the double click maximised nothing";
    EXPECT_NE(main->title().find(cmd->title()), std::string::npos) << main->title();
    if (!close) {
      ASSERT_TRUE(until([&] { return probe_click_menu_bar_restore(main); }, 60000))
          << "no restore button on the menu bar";
      ASSERT_TRUE(until([&] { return !probe_maximised(cmd); }, 60000)) << "the click restored nothing";
    } else {
      gui_run_line("wcommand off");
      kit::process_events();
    }
    EXPECT_TRUE(until([&] { return main->title() == title; }, 30000)) << main->title();
    EXPECT_FALSE(probe_click_menu_bar_restore(main)) << "buttons left on the menu bar";
  }
}

}  // namespace
}  // namespace gui_test
