// Every resource and item the GUI programs ask for exists in their
// resource files, with the kind the code reads it as. Each GUI step adds
// its dialogs' rows to the table.
#include <gtest/gtest.h>

#include "gui/kit/kit.h"

namespace {

// One bit for each program, so a row's mask says whose resource file it is checked against: both
// is dbg | sim, 1 | 2 = 3. The included row files use these names, and lacking_items.h includes
// some of the same files under its own copy of this enum, so the names must stay alike in both
// places.
enum : int { dbg = 1, sim = 2, both = 3 };

// The row files fill this struct by position, as they do the want struct in lacking_items.h.
// Adding or reordering a field here means changing every row, and the other struct with it.
struct want {
  int programs;
  const char* dialog;
  // A slash steps into a group: "Radix/Decimal" is the toggle Decimal within the choice Radix.
  const char* path;  // "" for the dialog itself
  // Compared as exact text, so "intfield" and "field" are different kinds.
  const char* kind;
};

// The included files hold bare rows, each ending in a comma, that land inside this initializer.
// They compile only where an enum and a struct of this shape come first. A new row file has to be
// included here before its rows are checked.
const want table[] = {
    // Main window.
    {both, "Main", "Main_Menu_Bar", "menubar"},
    {both, "Main", "Main_View", "docarea"},
    {both, "Main", "StatusBar", "statusbar"},
    {both, "Main", "Win_Palette", "palette"},
    {both, "Main", "FileMenu", "menu"},
    {both, "Main", "DisplayMenu", "menu"},
    {both, "Main", "ExecuteMenu", "menu"},
    {both, "Main", "WinMenu", "menu"},
    {both, "Main", "M_File_Log", "menu"},
    {both, "Main", "M_File_Input", "menu"},
    {both, "Main", "M_Exec_Break", "menu"},
    {both, "Main", "M_Exec_Reset", "menu"},
    // Splash and About, field editing.
    {both, "About", "About_Version", "label"},
    {both, "About", "Close", "button"},
    {both, "Interact_Input", "Prompt", "label"},
    {both, "Interact_Input", "Input", "field"},
    // Session and Command windows, preferences.
    {both, "Session", "Session_Text", "canvas"},
    {both, "Session", "Session_Scroll", "scrollbar"},
    {both, "Command", "Command_History", "listview"},
    {both, "Command", "Command_Line", "field"},
    {both, "Command", "Command_Prompt", "label"},
    {both, "Command", "Error_Line", "textview"},
    {both, "Command", "Help_Line", "textview"},
    {both, "AppPrefs", "Save_Pos", "toggle"},
    {both, "AppPrefs", "Windows_List", "list"},
    {both, "AppPrefs", "Font", "button"},
    {both, "AppPrefs", "Ok", "button"},
    // The view windows and the command dialogs of each GUI step.
#include "lint_rows_wind.h"
#include "lint_rows_dlg1.h"
#include "lint_rows_dlg2.h"
#include "lint_rows_winc.h"
#include "lint_rows_simdlg47.h"
};

// Selector names of the debugger's and the simulator's menus and palette,
// in selector order.
const char* debugger_selectors[] = {
    "M_File_Path_Set", "M_File_Path_Add", "M_File_Path_Clear", "M_File_Load_COFF",
    "M_File_Load_OMF", "M_File_Load_State", "M_File_Save_COFF", "M_File_Save_OMF",
    "M_File_Save_State", "M_File_Input_Open", "M_File_Input_Close", "M_File_Output_Open",
    "M_File_Output_Close", "M_File_Streams_Enable", "M_File_Streams_Disable",
    "M_File_Redir_Stream", "M_File_Redir_Off", "M_File_Log_Cmd", "M_File_Log_Session",
    "M_File_Log_Header", "M_File_Log_Close", "M_File_Macro", "M_File_About", "M_File_Pref",
    "M_File_Quit", "M_Disp_Active", "M_Disp_Mem", "M_Disp_Reg", "M_Disp_Stack",
    "M_Disp_Version", "M_Disp_Off", "M_Disp_Disasm_PC", "M_Disp_Disasm_Mem", "M_Disp_List",
    "M_Disp_Eval", "M_Disp_Where", "M_Disp_Radix", "M_Disp_Device", "M_Disp_Path",
    "M_Disp_Input", "M_Disp_Output", "M_Disp_Redir", "M_Disp_Streams", "M_Disp_Log",
    "M_Disp_Break", "M_Disp_Watch_Show", "M_Disp_Watch_Add", "M_Disp_Watch_Off", "M_Disp_Type",
    "M_Disp_More_On", "M_Disp_More_Off", "M_Disp_View_Reg", "M_Disp_View_Asm",
    "M_Disp_View_Src", "M_Mod_Register", "M_Mod_Memory", "M_Mod_Copy", "M_Mod_Radix_Def",
    "M_Mod_Radix_Disp", "M_Mod_Dev_Def", "M_Mod_Dev_Conf", "M_Mod_Up", "M_Mod_Down",
    "M_Exec_Go", "M_Exec_Step", "M_Exec_Trace", "M_Exec_Next", "M_Exec_Finish", "M_Exec_Until",
    "M_Exec_Break_SW", "M_Exec_Break_HW", "M_Exec_Break_Clear", "M_Exec_Break_Enable",
    "M_Exec_Break_Disable", "M_Exec_Wait", "M_Exec_Stop", "M_Exec_Reset_System",
    "M_Exec_Reset_Dev", "M_Exec_Reset_CC", "M_CC_CChange", "M_CC_CDisplay", "M_CC_CLoad",
    "M_CC_CSave", "M_CC_CGo", "M_CC_CStep", "M_CC_CTrace", "M_CC_CForce", "M_Win_Asm",
    "M_Win_Source", "M_Win_Reg", "M_Win_Mem", "M_Win_Stack", "M_Win_Calls", "M_Win_List",
    "M_Win_Watch", "M_Win_Input", "M_Win_Output", "M_Win_Breakpoints", "M_Win_Cmd",
    "M_Win_Session", "M_Win_Tile", "M_Win_Cascade", "M_Help_Help", "Palette_Go",
    "Palette_Stop", "Palette_Step", "Palette_Next", "Palette_Finish", "Palette_Device",
    "Palette_Repeat", "Palette_Reset",
    // Items the debugger removes at start-up: they are in the shared menus.
    "M_File_Log_Profile", "M_File_Input_Pin", "M_File_Input_Addr", "M_Exec_Break_Set",
    "M_Exec_Reset_State", "M_Disp_Hist",
};

// The names after the inner comment stand outside the selector order and are counted apart in the
// size check. The test looks up each name but does not check the order.
const char* simulator_selectors[] = {
    "M_File_Path_Set", "M_File_Path_Add", "M_File_Path_Clear", "M_File_Load_COFF",
    "M_File_Load_OMF", "M_File_Load_State", "M_File_Save_COFF", "M_File_Save_OMF",
    "M_File_Save_State", "M_File_Input_Open", "M_File_Input_Pin", "M_File_Input_Addr",
    "M_File_Input_Close", "M_File_Output_Open", "M_File_Output_Close", "M_File_Streams_Enable",
    "M_File_Streams_Disable", "M_File_Redir_Stream", "M_File_Redir_Off", "M_File_Log_Cmd",
    "M_File_Log_Session", "M_File_Log_Profile", "M_File_Log_Header", "M_File_Log_Close",
    "M_File_Macro", "M_File_About", "M_File_Pref", "M_File_Quit", "M_Disp_Active",
    "M_Disp_Mem", "M_Disp_Reg", "M_Disp_Stack", "M_Disp_Version", "M_Disp_Off",
    "M_Disp_Disasm_PC", "M_Disp_Disasm_Mem", "M_Disp_Hist", "M_Disp_List", "M_Disp_Eval",
    "M_Disp_Where", "M_Disp_Radix", "M_Disp_Device", "M_Disp_Path", "M_Disp_Input",
    "M_Disp_Output", "M_Disp_Redir", "M_Disp_Streams", "M_Disp_Log", "M_Disp_Break",
    "M_Disp_Watch_Show", "M_Disp_Watch_Add", "M_Disp_Watch_Off", "M_Disp_Type",
    "M_Disp_More_On", "M_Disp_More_Off", "M_Disp_View_Reg", "M_Disp_View_Asm",
    "M_Disp_View_Src", "M_Mod_Register", "M_Mod_Memory", "M_Mod_Copy", "M_Mod_Radix_Def",
    "M_Mod_Radix_Disp", "M_Mod_Dev_Def", "M_Mod_Dev_Conf", "M_Mod_Up", "M_Mod_Down",
    "M_Exec_Go", "M_Exec_Step", "M_Exec_Trace", "M_Exec_Next", "M_Exec_Finish", "M_Exec_Until",
    "M_Exec_Break_Set", "M_Exec_Break_Clear", "M_Exec_Break_Enable", "M_Exec_Break_Disable",
    "M_Exec_Wait", "M_Exec_Stop", "M_Exec_Reset_State", "M_Exec_Reset_System",
    "M_Exec_Reset_Dev", "M_Exec_Reset_CC", "M_Win_Asm", "M_Win_Source", "M_Win_Reg",
    "M_Win_Mem", "M_Win_Stack", "M_Win_Calls", "M_Win_List", "M_Win_Watch", "M_Win_Input",
    "M_Win_Output", "M_Win_Breakpoints", "M_Win_Cmd", "M_Win_Session", "M_Win_Tile",
    "M_Win_Cascade", "M_Help_Help", "Palette_Go", "Palette_Stop", "Palette_Step",
    "Palette_Next", "Palette_Finish", "Palette_Device", "Palette_Repeat", "Palette_Reset",
    // Items the simulator removes at start-up.
    "M_Exec_Break_SW", "M_Exec_Break_HW",
};

// The simulator has no command-converter menu.
const char* debugger_only[] = {"CCMenu", "M_CC_CChange", "M_CC_CDisplay", "M_CC_CLoad",
                               "M_CC_CSave", "M_CC_CGo", "M_CC_CStep", "M_CC_CTrace",
                               "M_CC_CForce"};

// Looked up in both programs' files; these names have no mask to limit one to a single program.
const char* filters[] = {"Default", "ZELTState", "SimState", "COFF", "IO",
                         "Log",     "Macro",     "OMF",      "TIO",  "Dir"};

// Ties a program's mask bit to the resource file its rows are checked in.
struct program {
  int bit;
  const char* file;
};
// The order matters: the selector test takes the debugger as index 0 and the simulator as index 1.
// DSP_BIN_DIR has to be a string literal, since it is joined to the file name at compile time.
const program programs[] = {{dbg, DSP_BIN_DIR "/debugger-gui.vr"},
                            {sim, DSP_BIN_DIR "/simulator-gui.vr"}};

// Returns a std::string so that EXPECT_EQ compares the text and not the addresses of two literals.
std::string selector_kind(const char* name) {
  // rfind with position 0 can match only at the start, which makes it a prefix test: "Palette_Go"
  // gives "button", "M_Exec_Go" gives "menuitem".
  return std::string(name).rfind("Palette_", 0) == 0 ? "button" : "menuitem";
}

}  // namespace

TEST(ResourceLint, Items_exist_with_their_kinds) {
  for (const program& p : programs) {
    auto res = kit::resources::load(p.file);
    for (const want& w : table) {
      // A dbg row against the simulator gives 1 & 2 = 0 and is skipped; a both row gives 3 & 2 = 2
      // and is checked.
      if (!(w.programs & p.bit)) continue;
      // ASSERT leaves the whole test at the first dialog not found, so later rows, the filters and
      // the next program go unchecked in that run. The item check below uses EXPECT, so one run
      // reports every wrong item it reaches.
      ASSERT_TRUE(res->has(w.dialog)) << p.file << ": no " << w.dialog;
      // With an empty path only the dialog's presence is checked, and the row's kind is not
      // compared.
      if (*w.path) {
        EXPECT_EQ(res->item_kind_name(w.dialog, w.path), w.kind)
            << p.file << ": " << w.dialog << " / " << w.path;
      }
    }
    for (const char* f : filters) EXPECT_TRUE(res->dict_has("Filter Types", f)) << p.file << f;
  }
}

TEST(ResourceLint, Every_menu_selector_has_its_item) {
  auto d = kit::resources::load(programs[0].file);
  // The file is read without running the program, so the items removed at start-up must still be
  // found here.
  for (const char* s : debugger_selectors)
    EXPECT_EQ(d->item_kind_name("Main", s), selector_kind(s)) << "debugger-gui: " << s;
  auto s = kit::resources::load(programs[1].file);
  for (const char* n : simulator_selectors)
    EXPECT_EQ(s->item_kind_name("Main", n), selector_kind(n)) << "simulator-gui: " << n;
  // A null kind means the item is absent. This fails if the command-converter menu or one of its
  // items gets into the simulator's file.
  for (const char* n : debugger_only) EXPECT_EQ(s->item_kind("Main", n), nullptr) << n;
  // The loops above see only the names listed, so a name dropped from an array would pass
  // unnoticed without these counts. Selectors 0 to 111 are 112, less the unused 61 makes 111, plus
  // the 6 items removed at start-up. A new selector needs its name in the array and a new count
  // here.
  EXPECT_EQ(std::size(debugger_selectors), 111u + 6u);  // selectors 0..111 without 61
  // Likewise 0 to 107 are 108, less one makes 107, plus the 2 removed items.
  EXPECT_EQ(std::size(simulator_selectors), 107u + 2u);  // 0..107 without 65
}
