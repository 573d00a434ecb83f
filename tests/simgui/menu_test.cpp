// The simulator's menus and dispatcher: the start-up removals, every
// selector bound with its number, the fixed lines each selector runs (the
// command log is the oracle), and the rules of Stop, Repeat, Help and the
// resets the simulator has not.
#include "simgui/dialogs_sim.h"
#include "gui_env.h"

namespace simgui_test {
namespace {

class SimMenu : public SimGuiTest {
 protected:
  bool has_entry(const char* name) {
    auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
    for (kit::menu* m : bar->menus())
      if (m->entry(name) || m->submenu(name)) return true;
    for (kit::menu* m : bar->menus())
      for (const char* sub : {"M_File_Input", "M_File_Log", "M_Exec_Break", "M_Exec_Reset"})
        if (kit::menu* s = m->submenu(sub))
          if (s->entry(name)) return true;
    return false;
  }
};

TEST_F(SimMenu, MenusAtStartUpAndEverySelectorBound) {
  start();
  EXPECT_EQ(gui_main_dialog()->title(), "Sim81000");
  for (const char* gone :
       {"M_Exec_Break_SW", "M_Exec_Break_HW", "M_Exec_Reset_System", "M_Exec_Reset_CC", "CCMenu"})
    EXPECT_FALSE(has_entry(gone)) << gone;
  for (const char* kept :
       {"M_File_Log_Profile", "M_File_Input_Pin", "M_File_Input_Addr", "M_Exec_Break_Set",
        "M_Exec_Reset_State", "M_Exec_Reset_Dev", "M_Disp_Hist"})
    EXPECT_TRUE(has_entry(kept)) << kept;
  // The Reset submenu keeps its own titles.
  auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
  EXPECT_EQ(bar->get_entry("M_Exec_Reset_Dev")->title(), "Device...");
  int bound = 0;
  for (int i = 0; i < SIM_SELECTORS; i++) {
    if (!sim_selector_names[i]) {
      EXPECT_EQ(i, 65);
      continue;
    }
    kit::command* c = kit::command_find(sim_selector_names[i]);
    ASSERT_NE(c, nullptr) << sim_selector_names[i];
    EXPECT_EQ(c->number, i) << sim_selector_names[i];
    bound++;
  }
  EXPECT_EQ(bound, 107);
  // The debugger's own selectors are not the simulator's.
  for (const char* hw : {"M_CC_CGo", "M_Exec_Break_SW", "Palette_Repeat"})
    EXPECT_EQ(kit::command_find(hw) != nullptr, std::string(hw) == "Palette_Repeat") << hw;
}

struct fixed_case {
  const char* selector;
  const char* line;
};
const fixed_case fixed_cases[] = {
    {"M_File_Path_Clear", "path -"},
    {"M_File_Streams_Enable", "streams e"},
    {"M_File_Streams_Disable", "streams d"},
    {"M_File_Log_Header", "log v"},
    {"M_Disp_Active", "display"},
    {"M_Disp_Stack", "help stack"},
    {"M_Disp_Version", "display v"},
    {"M_Disp_Off", "display off"},
    {"M_Disp_Disasm_PC", "disassemble"},
    {"M_Disp_Hist", "history"},
    {"M_Disp_Radix", "radix"},
    {"M_Disp_Device", "device"},
    {"M_Disp_Path", "path"},
    {"M_Disp_Input", "input"},
    {"M_Disp_Output", "output"},
    {"M_Disp_Redir", "redirect"},
    {"M_Disp_Streams", "streams"},
    {"M_Disp_Log", "log"},
    {"M_Disp_Break", "break"},
    {"M_Disp_Watch_Show", "watch"},
    {"M_Disp_More_On", "more"},
    {"M_Disp_More_Off", "more off"},
    {"M_Disp_View_Reg", "view r"},
    {"M_Disp_View_Asm", "view a"},
    {"M_Disp_View_Src", "view s"},
    {"M_Exec_Finish", "finish"},
    {"M_Win_Asm", "wasm"},
    {"M_Win_Source", "wsource"},
    {"M_Win_Stack", "wstack"},
    {"M_Win_Calls", "wcalls"},
    {"M_Win_Input", "winput"},
    {"M_Win_Output", "woutput"},
    {"M_Win_Breakpoints", "wbreakpoint"},
    {"M_Win_Cmd", "wcommand"},
    {"M_Win_Session", "wsession"},
    {"Palette_Step", "step"},
    {"Palette_Next", "next"},
    {"Palette_Finish", "finish"},
    // The resets last: the state reset takes the program away.
    {"Palette_Reset", "reset d"},
    {"M_Exec_Reset_State", "reset s"},
};

// Every menu gives each of its entries a key letter of its own, but for
// one pair: the Display menu has one entry more than its titles have
// letters, and its History (the simulator's own) shares its letter with
// Expression Type.
TEST_F(SimMenu, EachMenusEntriesHaveKeyLettersOfTheirOwn) {
  start();
  EXPECT_EQ(menu_key_faults(), std::vector<std::string>{"Display: y: History, Expression Type..."});
}

TEST_F(SimMenu, FixedLinesRunAsTheTableSays) {
  start();
  type("device dv0 81022");
  type("asm p:$40 nop");
  type("asm p:$41 nop");
  type("asm p:$42 debug");
  type("log c cmds.log");
  size_t logged = 0;
  for (const fixed_case& c : fixed_cases) {
    SCOPED_TRACE(c.selector);
    type("change pc $40");
    EXPECT_EQ(select(c.selector), 1);
    EXPECT_TRUE(until_stopped());
    auto log = command_log();
    EXPECT_EQ(std::vector<std::string>(log.begin() + std::min(logged, log.size()), log.end()),
              (std::vector<std::string>{"change pc $40", c.line}));
    logged = log.size();
  }
}

TEST_F(SimMenu, GoFromThePaletteAndRepeatRunsTheNewestLine) {
  start();
  type("device dv0 81022");
  type("asm p:$40 nop");
  type("asm p:$41 debug");
  type("change pc $40");
  type("log c cmds.log");
  select("Palette_Go");
  ASSERT_TRUE(until_stopped());
  EXPECT_EQ(cur_inst->pc, 0x42u);
  type("change pc $40");
  select("Palette_Repeat");
  // Repeat runs "change pc $40" again, as it is.
  EXPECT_EQ(command_log(), (std::vector<std::string>{"go", "change pc $40", "change pc $40"}));
}

TEST_F(SimMenu, ResetsTheSimulatorHasNotAreNotHandled) {
  start();
  for (int sel : {81, 83, 108, -1}) {
    kit::command c;
    c.number = sel;
    EXPECT_EQ(gui_menu_dispatch(&c), 0) << sel;
  }
  kit::command c;
  c.number = 65;
  EXPECT_EQ(gui_menu_dispatch(&c), 0);
}

TEST_F(SimMenu, HelpShowsTheSimulatorsHelpDocument) {
  start();
  type("log c cmds.log");
  select("M_Help_Help");
  kit::dialog* help = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "Help") help = d;
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->title(), "Sim81000 Help");
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(command_log(), (std::vector<std::string>{"wsession", "help"}));
}

// Device Configure and the Palette's device button open the shared device
// dialogs; Finish runs its line directly (above).
TEST_F(SimMenu, DialogSelectorsOpenTheirDialogs) {
  start();
  struct open_case {
    const char* selector;
    const char* dialog;
  };
  for (const open_case& c : {open_case{"M_Mod_Dev_Conf", "Device"},
                             {"Palette_Device", "Set_Device"},
                             {"M_Win_Reg", "Register_Win"},
                             {"M_Mod_Memory", "Change_Mem"}}) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(select(c.selector), 1);
    kit::dialog* d = nullptr;
    for (kit::dialog* w : kit::windows())
      if (w->name() == c.dialog) d = w;
    ASSERT_NE(d, nullptr);
    d->destroy();
    kit::process_events();
  }
}

}  // namespace
}  // namespace simgui_test
