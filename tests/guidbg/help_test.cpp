// Help: the document made at build time from the command table, shown in
// the program's help window by the Help menu, and its notice when the
// document is missing.
#include "dlg_env.h"
#include "gui/menu.h"

namespace gui_test {
namespace {

class GuiHelp : public DialogTest {};

TEST_F(GuiHelp, TheMenuShowsTheDocumentOfTheCommandTable) {
  start_logged();
  EXPECT_EQ(gui_help_path(), std::string(DSP_BIN_DIR) + "/zelthelp.hlp");
  // The installed document is the one the program's table makes.
  ASSERT_TRUE(gui_help_write((dir + "/made.hlp").c_str()));
  std::string doc = read_file(DSP_BIN_DIR "/zelthelp.hlp");
  EXPECT_EQ(doc, read_file(dir + "/made.hlp"));
  // Every command's syntax and page, the window commands' too.
  for (const char* part : {"{B}REAK", "BREAK: Set, List or Remove Breakpoints", "{WSE}SSION",
                           "{WL}IST", "WATCH:"})
    EXPECT_TRUE(has(doc, part)) << part;
  kit::command_issue("M_Help_Help");
  kit::dialog* h = gui_help_window();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->is_open());
  EXPECT_EQ(h->title(), "ZELT81000 Help");
  auto* t = h->get<kit::text_view>("Help_Text");
  // The markup is drawn as the session draws it: the braces go, the text
  // inside is bright.
  std::string shown_text = t->text();
  size_t at = shown_text.find("BREAK [dev_list]");
  ASSERT_NE(at, std::string::npos) << shown_text.substr(0, 400);
  EXPECT_EQ(t->style_at(int(at)).fg, kit::red);
  EXPECT_EQ(t->style_at(int(at) + 1).fg, kit::black);
  EXPECT_FALSE(has(shown_text, "{B}REAK"));
  // Then the session and the help command, as the menu always ran them.
  EXPECT_EQ(log(), (std::vector<std::string>{"wsession", "help"}));
  EXPECT_EQ(notices(), std::vector<std::string>{});
  // A second Help keeps the one window.
  kit::command_issue("M_Help_Help");
  int helps = 0;
  for (kit::dialog* d : kit::windows()) helps += d->name() == "Help" && d->alive() ? 1 : 0;
  EXPECT_EQ(helps, 1);
  h->press(h->get<kit::button>("Close"));
  settle(1);
  EXPECT_EQ(gui_help_window(), nullptr);
}

// Without the document beside the program: the notice, then the session
// and the help command all the same.
TEST_F(GuiHelp, AMissingDocumentIsReported) {
  std::string bin = dir + "/bin";
  std::filesystem::create_directory(bin);
  for (const auto& e : std::filesystem::directory_iterator(DSP_BIN_DIR))
    if (e.path().extension() == ".vr") std::filesystem::copy_file(e.path(), bin / e.path().filename());
  res_path = bin + "/debugger-gui.vr";
  start_logged();
  kit::command_issue("M_Help_Help");
  EXPECT_EQ(notices(), std::vector<std::string>{"Help file not found: " + bin + "/zelthelp.hlp"});
  EXPECT_EQ(gui_help_window(), nullptr);
  EXPECT_EQ(log(), (std::vector<std::string>{"wsession", "help"}));
}

}  // namespace
}  // namespace gui_test
