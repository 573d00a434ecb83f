// The menu dispatch: every selector of the menus and the palette triggered
// once as a user would, with the command log compared line by line; the
// file choosers' callbacks; the rules of Stop, Repeat, Reset and the
// dialogs chosen by the device type.
#include "dlg_env.h"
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

void pick_row(kit::dialog* d, const char* list, const char* row) {
  ASSERT_TRUE(d->get<kit::list>(list)->select_text(row)) << list << ": " << row;
}
void text(kit::dialog* d, const char* field, const std::string& t) {
  d->get<kit::field>(field)->set_text(t);
}
void only_row(kit::dialog* d, const char* list, int row) {
  auto* l = d->get<kit::list>(list);
  l->clear_selection();
  l->select(row);
}
void choose(kit::dialog* d, const char* choice, int i) { d->get<kit::choice>(choice)->set_index(i); }

// What one selector does in the walk: the dialog it opens and how the walk
// fills it (none: a line, a chooser, or nothing to log), and the lines the
// command log gets ("@" stands for the test's folder).
struct step {
  int selector;
  const char* dialog;
  std::function<void(kit::dialog*)> fill;
  std::vector<std::string> lines;
  int before = -1;    // a selector the user triggers first
  const char* typed = nullptr;  // or a line the user types first
  bool runs = false;  // the device goes on running afterwards
};

TEST_F(GuiMenuDispatch, EverySelectorOnce) {
  copy_loop_program(dir);
  ASSERT_TRUE(cldw::write_fixture(dir));
  std::filesystem::create_directory(dir + "/src");
  write_file("m.cmd", "display v\n");
  write_file("in.io", "1\n2\n");
  const std::vector<step> walk = {
      {0, nullptr, nullptr, {"path @/src"}},
      {1, nullptr, nullptr, {"path + @/src"}},
      {2, nullptr, nullptr, {"path -"}},
      {3, "Load_COFF",
       [](kit::dialog* d) {
         choose(d, "Load", 1);
         text(d, "File_Name/File_Name", "fxrun.cld");
       },
       {"load d fxrun.cld"}},
      {4, nullptr, nullptr, {"load @/loop.lod"}},
      {5, nullptr, nullptr, {"load s @/st.borv"}},
      {6, "Save_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Map", "p");
         text(d, "Start_Address", "$40");
         text(d, "End_Address", "$44");
         text(d, "File_Name", "s1");
       },
       {"save p:$40..$44 s1.cld"}},
      {7, "Save_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Map", "p");
         text(d, "Start_Address", "$40");
         text(d, "End_Address", "$44");
         text(d, "File_Name", "s1");
       },
       {"save p:$40..$44 s1.lod"}},
      {8, nullptr, nullptr, {"save s @/st2.borv"}},
      {9, "Input_Open_ZELT",
       [](kit::dialog* d) {
         text(d, "Address/Address", "y:$0");
         text(d, "File_Name/File_Name", "in.io");
         choose(d, "Radix", 0);
       },
       {"input #`1 y:$0 in.io -rd"}},
      {10, "Input_Close", [](kit::dialog* d) { d->get<kit::list>("Number")->select(0); },
       {"input #`1 off"}},
      {11, "Output_Open_ZELT",
       [](kit::dialog* d) {
         text(d, "Addr/Address", "x:$10");
         text(d, "File_Name/File_Name", "out.io");
         choose(d, "Radix", 3);
       },
       {"output #`1 x:$10 out.io -rh"}},
      {12, "Output_Close", [](kit::dialog* d) { d->get<kit::list>("Number")->select(0); },
       {"output #`1 off"}},
      {13, nullptr, nullptr, {"streams e"}},
      {14, nullptr, nullptr, {"streams d"}},
      {15, "Redir_Stream",
       [](kit::dialog* d) {
         choose(d, "Stream", 1);
         text(d, "File_Name/File_Name", "red.txt");
       },
       {"redirect stdout red.txt"}},
      {16, "Redir_Off", [](kit::dialog* d) { d->get<kit::toggle>("Streams/Std_Out")->set_on(true); },
       {"redirect stdout off"}},
      {17, nullptr, nullptr, {"log c @/cmds.cmd"}},
      {18, nullptr, nullptr, {"log s @/ses.log"}},
      {19, nullptr, nullptr, {"log v"}},
      {20, "Log_Close",
       [](kit::dialog* d) {
         d->get<kit::toggle>("File_Type/Session")->set_on(true);
         d->get<kit::toggle>("File_Type/Source")->set_on(true);
       },
       {"log off s", "log off v"}},
      {21, nullptr, nullptr, {"@/m.cmd"}},
      {22, nullptr, nullptr, {}},
      {23, nullptr, nullptr, {}},
      {24, nullptr, nullptr, {}},
      {25, nullptr, nullptr, {"display"}},
      {26, "Disp_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Space", "p");
         text(d, "Start_Address", "$40");
       },
       {"display on p:$40"}},
      {27, "Disp_Reg", [](kit::dialog* d) { pick_row(d, "Regs/Registers", "r0"); }, {"display on r0"}},
      {28, nullptr, nullptr, {"help stack"}},
      {29, nullptr, nullptr, {"display v"}},
      {30, nullptr, nullptr, {"display off"}},
      {31, nullptr, nullptr, {"disassemble"}},
      {32, "Disassemble",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Space", "p");
         text(d, "Start_Address", "$40");
         text(d, "End_Address", "$41");
       },
       {"disassemble p:$40..$41"}},
      {33, "List_File", [](kit::dialog* d) { choose(d, "List", 0); }, {"list ."}},
      {34, "Evaluate",
       [](kit::dialog* d) {
         text(d, "Expression", "1+1");
         choose(d, "Radix", 1);
       },
       {"evaluate d 1+1"}},
      {35, "Where",
       [](kit::dialog* d) {
         d->get<kit::field>("Count")->set_int(1);
         choose(d, "Frames", 0);
       },
       {"where +1"}},
      {36, nullptr, nullptr, {"radix"}},
      {37, nullptr, nullptr, {"device"}},
      {38, nullptr, nullptr, {"path"}},
      {39, nullptr, nullptr, {"input"}},
      {40, nullptr, nullptr, {"output"}},
      {41, nullptr, nullptr, {"redirect"}},
      {42, nullptr, nullptr, {"streams"}},
      {43, nullptr, nullptr, {"log"}},
      {44, nullptr, nullptr, {"break"}},
      {45, nullptr, nullptr, {"watch"}},
      {46, "Add_Watch", [](kit::dialog* d) { text(d, "Expression", "r0"); }, {"watch  r0"}},
      {47, "Watch_Off", [](kit::dialog* d) { d->get<kit::list>("Number")->select(0); },
       {"watch #`1 off"}},
      {48, "Type", [](kit::dialog* d) { text(d, "Expression", "{1+2}"); }, {"type {1+2}"}},
      {49, nullptr, nullptr, {"more"}},
      {50, nullptr, nullptr, {"more off"}},
      {51, nullptr, nullptr, {"view r"}},
      {52, nullptr, nullptr, {"view a"}},
      {53, nullptr, nullptr, {"view s"}},
      {54, "Change_Reg",
       [](kit::dialog* d) {
         text(d, "Value_Text", "5");
         pick_row(d, "Regs/Registers", "r1");
       },
       {"change r1 5"}},
      {55, "Change_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Space", "x");
         text(d, "Start_Address", "$10");
         text(d, "Value", "3");
       },
       {"change x:$10 3"}},
      {56, "Copy_Mem",
       [](kit::dialog* d) {
         pick_row(d, "From/From_Memory_Space", "x");
         text(d, "From/From_Start_Address", "$10");
         text(d, "From/From_End_Address", "$11");
         pick_row(d, "To/To_Memory_Space", "y");
         text(d, "To/To_Start_Address", "$10");
       },
       {"copy x:$10..$11 y:$10"}},
      {57, "Set_Def_Radix", [](kit::dialog* d) { choose(d, "Radix", 1); }, {"radix h"}},
      {58, "Set_Radix",
       [](kit::dialog* d) {
         choose(d, "Radix", 1);
         pick_row(d, "Regs/Registers", "r1");
       },
       {"radix h r1"}},
      {59, "Set_Device", [](kit::dialog* d) { pick_row(d, "Dev_List", "Dv0"); }, {"device Dv0"}},
      {60, "Device",
       [](kit::dialog* d) {
         d->get<kit::list>("Device/Devices")->select(0);
         choose(d, "Option", 1);
       },
       {"device Dv0 on"}},
      {62, "Up", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); }, {"up `1"}},
      {63, "Down", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); }, {"down `1"}},
      // Started at the debug instruction: the device stops at once.
      {64, "Go_ZELT", [](kit::dialog* d) { text(d, "From/Address", "$44"); }, {"go $44"}},
      {65, "Step_ZELT", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); },
       {"step 1 in"}},
      {66, "Trace_ZELT", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); },
       {"trace 1 in"}},
      {67, "Next_ZELT", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); },
       {"next 1 in"}},
      {68, "Finish_ZELT", [](kit::dialog*) {}, {"finish"}, -1, nullptr, true},
      // Finish goes on in the endless loop: Stop first, then until a place
      // inside the loop.
      {69, "Until_ZELT", [](kit::dialog* d) { text(d, "Address", "p:$42"); },
       {"force b", "until p:$42"}, 76},
      {70, "Set_SW_Break",
       [](kit::dialog* d) {
         pick_row(d, "Type/Bp_Type", "eq");
         text(d, "Addr/Addr", "p:$43");
         d->get<kit::field>("Count")->set_int(1);
         choose(d, "Action", 1);
       },
       {"break #`1 eq p:$43  `1 n "}},
      {71, "Set_HW_Break",
       [](kit::dialog* d) {
         pick_row(d, "Type/Bp_Type", "xa");
         pick_row(d, "Mem/Space", "x");
         text(d, "Mem/Start_Addr", "$10");
         d->get<kit::field>("Count")->set_int(1);
         choose(d, "Access", 0);
         choose(d, "Action", 0);
       },
       {"break #`2 r xa x:$10  `1 h "}},
      {72, "Clear_Break", [](kit::dialog* d) { only_row(d, "Number", 1); }, {"break #`2 off"}},
      // Enable lists the disabled breakpoints: one is disabled first.
      {73, "Enable_Break", [](kit::dialog* d) { only_row(d, "Number", 0); },
       {"break #1 d", "break #`1 e"}, -1, "break #1 d"},
      {74, "Disable_Break", [](kit::dialog* d) { only_row(d, "Number", 0); }, {"break #`1 d"}},
      {75, "Wait",
       [](kit::dialog* d) {
         d->get<kit::toggle>("Forever")->set_on(false);
         d->get<kit::field>("Count")->set_int(1);
       },
       {"wait `1"}},
      {76, nullptr, nullptr, {}},  // nothing runs: the device is stopped
      {77, nullptr, nullptr, {"force s"}},
      {78, nullptr, nullptr, {"force r"}},
      {79, nullptr, nullptr, {"cforce r"}},
      {80, nullptr, nullptr, {}},
      {81, nullptr, nullptr, {}},
      {82, nullptr, nullptr, {"cload @/loop.lod"}},
      {83, nullptr, nullptr, {}},
      {84, nullptr, nullptr, {}},
      {85, nullptr, nullptr, {}},
      {86, nullptr, nullptr, {}},
      {87, nullptr, nullptr, {}},
      {88, nullptr, nullptr, {"wasm"}},
      {89, nullptr, nullptr, {"wsource"}},
      {90, "Register_Win", [](kit::dialog* d) { pick_row(d, "Peripheral", "timer"); },
       {"wregister timer"}},
      {91, "Memory_Win", [](kit::dialog* d) { d->get<kit::list>("Memory_Map")->select(5); },
       {"wmemory x $0; 0..ffff, xi, xe or xr depending upon address and omr values"}},
      {92, nullptr, nullptr, {"wstack"}},
      {93, nullptr, nullptr, {"wcalls"}},
      {94, nullptr, nullptr, {"wlist @/m.cmd"}},
      {95, "Watch_Win",
       [](kit::dialog* d) {
         text(d, "Expression", "r0");
         choose(d, "Radix", 3);
       },
       {"wwatch win1 h r0"}},
      {96, nullptr, nullptr, {"winput"}},
      {97, nullptr, nullptr, {"woutput"}},
      {98, nullptr, nullptr, {"wbreakpoint"}},
      {99, nullptr, nullptr, {"wcommand"}},
      {100, nullptr, nullptr, {"wsession"}},
      {101, nullptr, nullptr, {}},
      {102, nullptr, nullptr, {}},
      {103, nullptr, nullptr, {"wsession", "help"}},
      {104, nullptr, nullptr, {"go"}, -1, nullptr, true},
      {105, nullptr, nullptr, {"force b"}},
      {106, nullptr, nullptr, {"step"}},
      {107, nullptr, nullptr, {"next"}},
      {108, nullptr, nullptr, {"finish"}, -1, nullptr, true},
      // The palette's Device stays enabled while the device runs.
      {109, "Set_Device", [](kit::dialog* d) { pick_row(d, "Dev_List", "Dv0"); }, {"device Dv0"}, -1,
       nullptr, true},
      // Repeat waits while the device runs: Stop first, then Repeat runs the
      // newest history line.
      {110, nullptr, nullptr, {"force b", "force b"}, 105},
      {111, nullptr, nullptr, {"force s"}},
  };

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
