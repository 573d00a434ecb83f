// The GUI's hooks: the existing-file question, field editing, the file
// chooser, the default path, tiny windows, and a quit from inside a
// window's update.
#include <sys/stat.h>

#include "gui_env.h"

namespace gui_test {
namespace {

class GuiHooks : public GuiTest {};

TEST_F(GuiHooks, ExistingFileQuestionAppendsOverwritesOrCancels) {
  start();
  write_file("out.log", "old\n");
  answers = {"Ok", "Alternative", "Cancel", ""};
  type("log s out");
  type("log off s");
  EXPECT_EQ(read_file("out.log"), "old\nlog off s\n");
  type("log s out");
  type("log off s");
  EXPECT_EQ(read_file("out.log"), "log off s\n");
  type("log s out");
  type("log s out");  // the close box: cancel
  EXPECT_EQ(read_file("out.log"), "log off s\n");
  std::vector<std::string> asked;
  for (const auto& r : kit::modal_log())
    if (r.kind == "notice") asked.push_back(r.text + "/" + r.answer);
  EXPECT_EQ(asked, (std::vector<std::string>{"A file with that name currently exists/Ok",
                                             "A file with that name currently exists/Alternative",
                                             "A file with that name currently exists/Cancel",
                                             "A file with that name currently exists/"}));
}

TEST_F(GuiHooks, FieldEditingThroughTheInputBox) {
  start();
  int asked = 0;
  std::string prompt;
  respond = [&](const kit::modal_record& r, kit::dialog* d) {
    if (r.name != "Interact_Input") return std::string("Ok");
    if (asked++ > 0) return std::string("Cancel");
    prompt = d->get<kit::label>("Prompt")->text();
    d->get<kit::field>("Input")->set_text("$1234");
    return std::string("Ok");
  };
  type("change r0");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(prompt, "change r0=");
  respond = nullptr;
  type("display r0");
  EXPECT_TRUE(has(session(), "r0=$1234\n")) << session();
}

int chosen_calls = 0;
std::string chosen;
int take_file(kit::file_chooser*, const char* path) {
  chosen_calls++;
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  chosen = path;
  return 1;
}

TEST_F(GuiHooks, FileChooserKindsTitlesAndRefusals) {
  start();
  write_file("a.cmd", "\n");
  std::vector<std::string> offers = {dir, dir + "/a.cmd"};
  std::vector<std::string> filters;
  std::string title;
  respond = [&](const kit::modal_record& r, kit::dialog* d) {
    title = r.title;
    filters = static_cast<kit::file_chooser*>(d)->filters();
    std::string a = offers.front();
    offers.erase(offers.begin());
    return a;
  };
  EXPECT_EQ(gui_file_chooser(take_file, 4, 1), 1);
  EXPECT_EQ(title, "Execute Macro File");
  EXPECT_EQ(filters, (std::vector<std::string>{"Default", "Macro"}));
  EXPECT_EQ(chosen_calls, 2);  // the folder was refused, the chooser stayed open
  EXPECT_EQ(chosen, dir + "/a.cmd");
  offers = {""};
  gui_file_chooser(take_file, 0, 0);
  EXPECT_EQ(title, "Save State");
  EXPECT_EQ(filters, (std::vector<std::string>{"Default", "ZELTState"}));
  offers = {""};
  gui_file_chooser(take_file, 9, 1);
  EXPECT_EQ(title, "Select Directory");
  EXPECT_TRUE(filters.empty());
}

TEST_F(GuiHooks, WorkingDirectoryIsTheCurrentFolder) {
  start();
  EXPECT_EQ(std::string(cur_inst->workdir), dir + "/");
}

// A cut path names another folder: a current folder too long for the
// working directory leaves "./", with a notice.
TEST_F(GuiHooks, CurrentFolderTooLongForTheWorkingDirectory) {
  std::string deep = dir;
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    std::filesystem::create_directory(deep);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  start();
  EXPECT_EQ(std::string(cur_inst->workdir), "./");
  ASSERT_FALSE(notices().empty());
  EXPECT_EQ(notices()[0], "Path of the current folder too long for a working directory: ./ is used");
}

TEST_F(GuiHooks, TinySessionWindowKeepsOneRowAndColumn) {
  start();
  // What a window with no room, or fonts without metrics, come to.
  gui_screen_layout(0, -5);
  EXPECT_EQ(gui_screen_rows(), 1);
  EXPECT_EQ(gui_screen_cols(), 1);
  fe_print("radix h", 1);
  fe_refresh();
  EXPECT_EQ(gui_screen_row_text(0), "r");
  EXPECT_EQ(ses_rows(), 1);
}

void update_quits(kit::dialog*, int) { fe_report_error("Error reading memory"); }

// An error inside a window's update in a command file with quit-on-error
// closes every window from inside the walk; the walk notices.
TEST_F(GuiHooks, QuitFromInsideAWindowUpdate) {
  start();
  type("wstack");
  type("wsource");
  type("wregister");
  win_find(WIN_SOURCE, 0)->update = update_quits;
  write_file("qerr.cmd", "radix h\n");
  type("quit e");
  type("qerr");
  ASSERT_TRUE(until([] { return gui_quitting != 0; }));
  EXPECT_EQ(ses_exit_status, 1);
  EXPECT_EQ(gui_main_dialog(), nullptr);
  EXPECT_EQ(kit::windows().size(), 1u);
}

}  // namespace
}  // namespace gui_test
