// Menu dispatch: every menu item and palette button issues its selector
// number; the dispatcher calls the handler bound to that number. The
// table of names is fixed; handlers are bound here for the selectors the
// main window itself needs, and by the files that build the rest (a fixed
// line, a dialog, a chooser) through gui_set_selector.
#include <cstdio>

#include "core/dbg_state.h"
#include "core/session.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

const char* const gui_selector_names[GUI_SELECTORS] = {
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
    "M_Mod_Radix_Disp", "M_Mod_Dev_Def", "M_Mod_Dev_Conf", nullptr, "M_Mod_Up", "M_Mod_Down",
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
};

namespace {

gui_selector_fn handlers[GUI_SELECTORS];

int sel_about(int) {
  gui_about();
  return 1;
}

int sel_prefs(int) {
  pref_dialog_show();
  return 1;
}

int sel_quit(int) {
  gui_confirm_quit();
  return 1;
}

// Stop: "force b" on a running current device; the interrupt request in
// any case, so that a running command file or wait stops too.
int sel_stop(int) {
  if (cur_state && cur_state->running) {
    static char line[] = "force b";
    char text[sizeof line];
    snprintf(text, sizeof text, "%s", line);
    cmd_parse_line(text, 1);
    gui_execute(text);
  }
  ses_interrupt_request = 1;
  return 1;
}

int sel_tile(int) {
  win_tile();
  return 1;
}

int sel_cascade(int) {
  win_cascade();
  return 1;
}

// The selectors the main window itself needs.
void bind_own() {
  handlers[22] = sel_about;
  handlers[23] = sel_prefs;
  handlers[24] = sel_quit;
  handlers[76] = sel_stop;
  handlers[101] = sel_tile;
  handlers[102] = sel_cascade;
  handlers[105] = sel_stop;
}

}  // namespace

void gui_set_selector(int selector, gui_selector_fn fn) {
  if (selector >= 0 && selector < GUI_SELECTORS) handlers[selector] = fn;
}

int gui_menu_dispatch(kit::command* c) {
  int sel = c ? c->number : -1;
  if (sel < 0 || sel >= GUI_SELECTORS || !handlers[sel]) return 0;
  return handlers[sel](sel);
}

void gui_bind_menus() {
  bind_own();
  for (int i = 0; i < GUI_SELECTORS; i++)
    if (gui_selector_names[i]) kit::command_add(gui_selector_names[i], i, gui_menu_dispatch);
}

}  // namespace DSP_NS
