// The menu dispatch: every selector of the menus and the palette triggered
// once as a user would, with the command log compared line by line; the
// file choosers' callbacks; the rules of Stop, Repeat, Reset and the
// dialogs chosen by the device type.
#include "dlg_env.h"
#include "menu_walk.h"
#include "gui/menu.h"
#include "tools/cld_writer.h"
#include "cmd/macro.h"

namespace gui_test {
namespace {

class GuiMenuDispatch : public DialogTest {
 protected:
  // Triggers a selector as the user would: its menu entry or palette
  // button. False when the item is missing or disabled.
  bool trigger(int sel) {
    const char* name = gui_selector_names[sel];
    kit::dialog* m = gui_main_dialog();
    if (!name || !m) return false;
    if (std::string(name).rfind("Palette_", 0) == 0)
      return m->get<kit::palette>("Win_Palette")->get_button(name)->activate();
    kit::menu_item* mi = nullptr;
    for (kit::menu* menu : m->get<kit::menu_bar>("Main_Menu_Bar")->menus())
      if (!mi) mi = menu->entry(name);
    return mi && mi->activate();
  }

  // Lets posted events run until the command file and the device stop; a
  // device that is to go on running (go, finish in the endless loop) gets
  // only a moment.
  void idle(bool runs = false) {
    settle(2);
    until([] { return !macro_running && (!cur_state || !cur_state->running); }, runs ? 100 : 5000);
  }
};

TEST_F(GuiMenuDispatch, EverySelectorOnce) {
  copy_loop_program(dir);
  ASSERT_TRUE(cldw::write_fixture(dir));
  std::filesystem::create_directory(dir + "/src");
  write_file("m.cmd", "display v\n");
  write_file("in.io", "1\n2\n");
  const std::vector<step> walk = menu_walk();

  start();
  type("load loop");
  type("save s st.borv");
  type("log c cmds");
  respond = [this](const kit::modal_record& r, kit::dialog* d) -> std::string {
    if (r.kind == "notice") return r.text == "Are you sure you want to quit?" ? "Cancel" : "Ok";
    if (r.kind != "file") return "Ok";
    auto* c = static_cast<kit::file_chooser*>(d);
    bool macro_filter = c->filters().size() > 1 && c->filters()[1] == "Macro";
    if (r.title == "Select Directory") return dir + "/src";
    if (r.title == "Load Memory OMF") return dir + "/loop.lod";
    if (r.title == "Load State") return dir + "/st.borv";
    if (r.title == "Save State") return dir + "/st2.borv";
    if (r.title == "Execute Macro File" || r.title == "Open List File") return dir + "/m.cmd";
    if (r.title == "Open Log File") return dir + (macro_filter ? "/cmds.cmd" : "/ses.log");
    return "";
  };
  std::vector<std::string> expected;
  // Dialogs the walk meets unfilled, and filled dialogs whose line the
  // check refused: none.
  std::vector<int> unfilled, refused;
  size_t next = 0;
  for (int sel = 0; sel < GUI_SELECTORS; sel++) {
    SCOPED_TRACE(sel);
    if (!gui_selector_names[sel]) {
      // 61 has no entry; issued all the same, it runs nothing.
      kit::command c;
      c.number = sel;
      EXPECT_EQ(gui_menu_dispatch(&c), 0);
      continue;
    }
    const step* s = next < walk.size() && walk[next].selector == sel ? &walk[next++] : nullptr;
    if (s && s->before >= 0) {
      EXPECT_TRUE(trigger(s->before));
      idle();
    }
    if (s && s->typed) {
      type(s->typed);
      idle();
    }
    EXPECT_TRUE(trigger(sel)) << gui_selector_names[sel];
    idle(s && s->runs);
    if (s && s->dialog) {
      kit::dialog* d = shown(s->dialog);
      ASSERT_NE(d, nullptr) << s->dialog;
      s->fill(d);
      press(d, "Ok");
      idle(s->runs);
      if (shown(s->dialog)) {
        refused.push_back(sel);
        press(d, "Cancel");
      }
    }
    // A dialog the walk does not fill is closed again.
    for (kit::dialog* d : kit::windows())
      if (d->alive() && d->is_open() && d->in_modal_run() == false && d != gui_main_dialog() &&
          !win_record(d) && d != gui_help_window()) {
        if (d->name() == "About" || d->name() == "AppPrefs") {
          d->press(d->get<kit::button>(d->name() == "About" ? "Close" : "Cancel"));
        } else if (d->find("Cancel")) {
          unfilled.push_back(sel);
          press(d, "Cancel");
        }
      }
    idle(s && s->runs);
    if (s)
      for (const std::string& l : s->lines) {
        std::string t = l;
        if (size_t at = t.find('@'); at != std::string::npos) t.replace(at, 1, dir);
        expected.push_back(t);
      }
  }
  EXPECT_EQ(next, walk.size());
  EXPECT_EQ(refused, std::vector<int>{});
  EXPECT_EQ(unfilled, std::vector<int>{});
  auto got = log();
  for (size_t i = 0; i < std::max(got.size(), expected.size()); i++)
    EXPECT_EQ(i < got.size() ? got[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << i;
  // The converter items that have no dialog said so, one notice each.
  auto told = notices();
  EXPECT_EQ(std::count(told.begin(), told.end(), "Dialog not implemented in alpha version"), 7);
}

// Path > Set: a folder is taken, a regular file keeps the chooser open
// without a word, and a folder whose name the line would split is refused
// with a notice.
// Every menu gives each of its entries a key letter of its own.
TEST_F(GuiMenuDispatch, EachMenusEntriesHaveKeyLettersOfTheirOwn) {
  start();
  EXPECT_EQ(menu_key_faults(), std::vector<std::string>{});
  // The type the Type dialog shows is a C expression's.
  auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
  EXPECT_EQ(bar->get_entry("M_Disp_Type")->title(), "Expression Type...");
}

TEST_F(GuiMenuDispatch, PathSetTakesAFolderOnly) {
  std::filesystem::create_directory(dir + "/src");
  std::filesystem::create_directory(dir + "/my src");
  write_file("file.c", "\n");
  start_logged();
  std::vector<std::string> offers = {dir + "/file.c", dir + "/my src", dir + "/src"};
  int asked = 0;
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    if (r.kind != "file") return std::string("Ok");
    asked++;
    EXPECT_EQ(r.title, "Select Directory");
    std::string a = offers.empty() ? "" : offers.front();
    if (!offers.empty()) offers.erase(offers.begin());
    return a;
  };
  ASSERT_TRUE(trigger(0));
  EXPECT_EQ(asked, 3);  // the file and the blank were refused, the chooser stayed
  EXPECT_EQ(notices(), std::vector<std::string>{
                           "A file name with a blank or \";\" cannot stand in a command line"});
  EXPECT_EQ(log(), std::vector<std::string>{"path " + dir + "/src"});
  EXPECT_EQ(std::string(cur_inst->workdir), dir + "/src");
}

// The other choosers refuse a path longer than a command line takes, and
// a cancelled chooser runs nothing.
TEST_F(GuiMenuDispatch, ChoosersRefuseWhatALineCannotHold) {
  start_logged();
  std::vector<std::string> offers = {"/" + std::string(252, 'z'), ""};
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    if (r.kind != "file") return std::string("Ok");
    std::string a = offers.front();
    offers.erase(offers.begin());
    return a;
  };
  ASSERT_TRUE(trigger(18));  // Log > Session: "log s " and the path
  EXPECT_EQ(notices(), std::vector<std::string>{"File name too long for a command line"});
  EXPECT_EQ(log(), std::vector<std::string>{});
}

TEST_F(GuiMenuDispatch, StopResetAndRepeat) {
  copy_loop_program(dir);
  write_file("twice.cmd", "display v\n");
  write_file("empty.cmd", "");
  start_logged();
  type("load loop");
  type("change pc $40");
  // Stop on a stopped device only raises the interrupt request.
  ses_interrupt_request = 0;
  ASSERT_TRUE(trigger(76));
  EXPECT_EQ(ses_interrupt_request.load(), 1);
  EXPECT_EQ(log_from(2), std::vector<std::string>{});
  // Reset System and the palette's Reset both run "force s"; only the
  // palette raises the interrupt request.
  ses_interrupt_request = 0;
  ASSERT_TRUE(trigger(77));
  EXPECT_EQ(ses_interrupt_request.load(), 0);
  ASSERT_TRUE(trigger(111));
  EXPECT_EQ(ses_interrupt_request.load(), 1);
  EXPECT_EQ(log_from(2), (std::vector<std::string>{"force s", "force s"}));
  ses_interrupt_request = 0;
  // Stop on a running device breaks it.
  type("change pc $40");
  type("go");
  EXPECT_TRUE(cur_state->running);
  ASSERT_TRUE(trigger(105));
  EXPECT_TRUE(until([] { return !cur_state->running; }));
  EXPECT_EQ(log().back(), "force b");
  ses_interrupt_request = 0;
  // Repeat runs the newest history line: a command file's name runs the
  // file again (one without lines leaves its name the newest line) ...
  type("empty");
  idle();
  size_t logged = log().size();
  ASSERT_TRUE(trigger(110));
  idle();
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"empty"});
  EXPECT_FALSE(has(session(), "not found")) << session();
  // ... and after a file with lines, its last line is the newest.
  type("twice");
  idle();
  logged = log().size();
  ASSERT_TRUE(trigger(110));
  idle();
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"display v"});
}

// A fixed line that its check refuses is reported and runs nothing; so is
// a history line that Repeat finds refused.
TEST_F(GuiMenuDispatch, RefusedFixedLinesRunNothing) {
  start_logged();
  EXPECT_EQ(gui_run_fixed("display nosuch"), 0);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(log(), std::vector<std::string>{});
  // A selector above the table, and 61, are not handled.
  kit::command c;
  c.number = GUI_SELECTORS;
  EXPECT_EQ(gui_menu_dispatch(&c), 0);
  c.number = 61;
  EXPECT_EQ(gui_menu_dispatch(&c), 0);
  EXPECT_EQ(log(), std::vector<std::string>{});
}

}  // namespace
}  // namespace gui_test
