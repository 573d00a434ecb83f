// Start-up: the splash chain, the main window and its menus, the default
// windows, the start-up command file and the start-up failures.
#include "gui_env.h"
#include "zelt/port.h"
#include "cmd/macro.h"

namespace gui_test {
namespace {

class GuiStart : public GuiTest {};

TEST_F(GuiStart, StartsWithSplashThenMainWindowSessionAndCommand) {
  ASSERT_TRUE(boot());
  // The splash: the About dialog with the banner on three lines.
  kit::dialog* splash = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "About") splash = d;
  ASSERT_NE(splash, nullptr);
  kit::dialog_ref splash_ref = splash;
  EXPECT_EQ(splash->title(), "ZELT81000");
  EXPECT_EQ(splash->get<kit::label>("About_Version")->text(),
            "TAVRIK DSP81000 ZELT\n\n VERSION 6.3.0  07-21-1999");
  EXPECT_EQ(gui_main_dialog(), nullptr);
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  EXPECT_FALSE(splash_ref);
  kit::dialog* m = gui_main_dialog();
  EXPECT_EQ(m->title(), "ZELT81000");
  // The Session window comes before the Command window.
  std::vector<int> kinds;
  for (kit::dialog* d : kit::windows())
    if (view_window* w = win_record(d)) kinds.push_back(w->kind);
  EXPECT_EQ(kinds, (std::vector<int>{WIN_PLACEHOLDER, WIN_MAIN, WIN_SESSION, WIN_COMMAND}));
  EXPECT_EQ(window(WIN_SESSION)->area(), m->get<kit::doc_area>("Main_View"));
  EXPECT_TRUE(has(session(), "TAVRIK DSP81000 ZELT:  VERSION 6.3.0  07-21-1999\nwsession\nwcommand\n"));
  EXPECT_EQ(std::string(gui_prompt_text()), "0>");
  EXPECT_EQ(window(WIN_COMMAND)->get<kit::label>("Command_Prompt")->text(), "0>");
  EXPECT_TRUE(notices().empty());
  // The banner is on the Session window's screen, the newest rows at the
  // bottom.
  bool banner = false;
  for (int r = 0; r < gui_screen_rows(); r++)
    banner |= gui_screen_row_text(r) == "TAVRIK DSP81000 ZELT:  VERSION 6.3.0  07-21-1999";
  EXPECT_TRUE(banner);
}

TEST_F(GuiStart, MenusAtStartUp) {
  start();
  auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
  // The platform with a document area: Quit reads Exit, Tile and Cascade
  // stay.
  EXPECT_EQ(bar->get_entry("M_File_Quit")->title(), "Exit");
  EXPECT_NE(bar->get_menu("WinMenu")->entry("M_Win_Tile"), nullptr);
  EXPECT_EQ(bar->get_entry("M_Exec_Reset_Dev")->title(), "Device");
  for (const char* gone : {"M_File_Log_Profile", "M_File_Input_Pin", "M_File_Input_Addr",
                           "M_Exec_Break_Set", "M_Exec_Reset_State", "M_Disp_Hist"}) {
    bool found = false;
    for (kit::menu* mm : bar->menus()) found |= mm->entry(gone) != nullptr;
    EXPECT_FALSE(found) << gone;
  }
  // Every selector name issues the dispatcher.
  for (int i = 0; i < GUI_SELECTORS; i++)
    if (gui_selector_names[i]) {
      kit::command* c = kit::command_find(gui_selector_names[i]);
      ASSERT_NE(c, nullptr) << gui_selector_names[i];
      EXPECT_EQ(c->number, i);
    }
}

TEST_F(GuiStart, OtherPlatformRemovesTileAndCascade) {
  ASSERT_TRUE(boot());
  kit::set_platform_flags(0);
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
  EXPECT_EQ(bar->get_entry("M_File_Quit")->title(), "Quit");
  EXPECT_EQ(bar->get_menu("WinMenu")->entry("M_Win_Tile"), nullptr);
  EXPECT_EQ(bar->get_menu("WinMenu")->entry("M_Win_Cascade"), nullptr);
}

TEST_F(GuiStart, StartupFileFromTheCommandLineRunsAfterTheWindows) {
  write_file("first.cmd", "; from first.cmd\nradix h\n");
  start({"first"});
  ASSERT_TRUE(until([] { return !macro_running; }));
  std::string s = session();
  EXPECT_TRUE(has(s, "wcommand\n" + dir + "/first.cmd\n; from first.cmd\nradix h\n")) << s;
}

TEST_F(GuiStart, StartupCmdFoundWhenNoneIsNamed) {
  write_file("startup.cmd", "; from startup.cmd\n");
  start();
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_TRUE(has(session(), "; from startup.cmd\n"));
}

// A start-up file name is one word that names a file: a missing file is the
// command file's error, and a name that is a command never runs as one.
TEST_F(GuiStart, StartupFileNameNeverRunsAsACommand) {
  write_file("startup.cmd", "; never read\n");
  start({"-d", "100", "go"});
  EXPECT_EQ(notices(), std::vector<std::string>{"Error opening macro file"});
  EXPECT_FALSE(dbg_state_table[0]->running);
  EXPECT_FALSE(has(session(), "never read"));
}

TEST_F(GuiStart, StartupFileOfSeveralWordsIsRefused) {
  start({"a b"});
  EXPECT_EQ(notices(),
            std::vector<std::string>{"Invalid start-up file name: it must be one word naming a file"});
}

// "-d" alone is the start-up file's name; the address comes from the
// environment.
TEST_F(GuiStart, DashDAloneIsAFileName) {
  write_file("-d.cmd", "; dash d\n");
  start({"-d"});
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_TRUE(has(session(), "; dash d\n"));
}

TEST_F(GuiStart, LinkFailureEndsWithStatusOne) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(boot({"-d", "zzz"}));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status_, 1);
  EXPECT_EQ(out, "Unable to connect to the host interface board\n");
}

TEST_F(GuiStart, SplashClosedEarlyStillLeadsToTheMainWindow) {
  ASSERT_TRUE(boot());
  kit::dialog* splash = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "About") splash = d;
  ASSERT_NE(splash, nullptr);
  splash->press(splash->get<kit::button>("Close"));
  EXPECT_FALSE(splash->is_open());
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  EXPECT_NE(window(WIN_SESSION), nullptr);
}

TEST_F(GuiStart, AboutBoxesFromTheFileMenu) {
  start();
  EXPECT_EQ(kit::command_issue("M_File_About"), 1);
  EXPECT_EQ(kit::command_issue("M_File_About"), 1);
  std::vector<kit::dialog*> abouts;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "About") abouts.push_back(d);
  ASSERT_EQ(abouts.size(), 2u);
  EXPECT_EQ(abouts[0]->title(), "About ZELT81000");
  kit::dialog_ref first = abouts[0], second = abouts[1];
  abouts[0]->press(abouts[0]->get<kit::button>("Close"));
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
}

// The reset between sessions puts the emulated hardware back as well: the
// program registered that reset when it installed the hardware.
TEST_F(GuiStart, ResetPutsTheEmulatedHardwareBack) {
  start();
  zelt::port_set_path(plat::PORT_PATH_DRIVER);
  gui_reset();
  EXPECT_EQ(zelt::port_get_path(), plat::PORT_PATH_DIRECT);
}

}  // namespace
}  // namespace gui_test
