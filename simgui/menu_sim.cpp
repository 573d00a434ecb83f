// simulator-gui's menu dispatch: its own selector table (the profiler log,
// the pin and address input forms, the history, its breakpoint dialog and
// reset forms; no converter menu, no force commands) and the dispatcher
// that every menu item and palette button issues.
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/fe.h"
#include "core/session.h"
#include "gui/cmdline.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/menu.h"
#include "gui/view_window.h"
#include "simgui/dialogs_sim.h"
#include "simgui/sim_gui.h"

namespace DSP_NS {

const char* const sim_selector_names[SIM_SELECTORS] = {
    "M_File_Path_Set", "M_File_Path_Add", "M_File_Path_Clear", "M_File_Load_COFF",
    "M_File_Load_OMF", "M_File_Load_State", "M_File_Save_COFF", "M_File_Save_OMF",
    "M_File_Save_State", "M_File_Input_Open", "M_File_Input_Pin", "M_File_Input_Addr",
    "M_File_Input_Close", "M_File_Output_Open", "M_File_Output_Close", "M_File_Streams_Enable",
    "M_File_Streams_Disable", "M_File_Redir_Stream", "M_File_Redir_Off", "M_File_Log_Cmd",
    "M_File_Log_Session", "M_File_Log_Profile", "M_File_Log_Header", "M_File_Log_Close",
    "M_File_Macro", "M_File_About", "M_File_Pref", "M_File_Quit", "M_Disp_Active", "M_Disp_Mem",
    "M_Disp_Reg", "M_Disp_Stack", "M_Disp_Version", "M_Disp_Off", "M_Disp_Disasm_PC",
    "M_Disp_Disasm_Mem", "M_Disp_Hist", "M_Disp_List", "M_Disp_Eval", "M_Disp_Where",
    "M_Disp_Radix", "M_Disp_Device", "M_Disp_Path", "M_Disp_Input", "M_Disp_Output", "M_Disp_Redir",
    "M_Disp_Streams", "M_Disp_Log", "M_Disp_Break", "M_Disp_Watch_Show", "M_Disp_Watch_Add",
    "M_Disp_Watch_Off", "M_Disp_Type", "M_Disp_More_On", "M_Disp_More_Off", "M_Disp_View_Reg",
    "M_Disp_View_Asm", "M_Disp_View_Src", "M_Mod_Register", "M_Mod_Memory", "M_Mod_Copy",
    "M_Mod_Radix_Def", "M_Mod_Radix_Disp", "M_Mod_Dev_Def", "M_Mod_Dev_Conf", nullptr, "M_Mod_Up",
    "M_Mod_Down", "M_Exec_Go", "M_Exec_Step", "M_Exec_Trace", "M_Exec_Next", "M_Exec_Finish",
    "M_Exec_Until", "M_Exec_Break_Set", "M_Exec_Break_Clear", "M_Exec_Break_Enable",
    "M_Exec_Break_Disable", "M_Exec_Wait", "M_Exec_Stop", "M_Exec_Reset_State",
    "M_Exec_Reset_System", "M_Exec_Reset_Dev", "M_Exec_Reset_CC", "M_Win_Asm", "M_Win_Source",
    "M_Win_Reg", "M_Win_Mem", "M_Win_Stack", "M_Win_Calls", "M_Win_List", "M_Win_Watch",
    "M_Win_Input", "M_Win_Output", "M_Win_Breakpoints", "M_Win_Cmd", "M_Win_Session", "M_Win_Tile",
    "M_Win_Cascade", "M_Help_Help", "Palette_Go", "Palette_Stop", "Palette_Step", "Palette_Next",
    "Palette_Finish", "Palette_Device", "Palette_Repeat", "Palette_Reset",
};

int gui_apply_log_profile(kit::file_chooser*, const char* path) {
  // A path the line would split or cut is refused, as for the other logs.
  if (!path || !gui_chooser_path_ok(path, strlen("log p "))) return 0;
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "log p %s", path);
  if (!cmd_parse_line(line, 1)) return 0;
  gui_execute(line);
  return 1;
}

namespace {

// Stop: only the interrupt request; the clocks' stop check ends the run,
// and the next command clears it when nothing ran.
int sel_stop(int) {
  ses_interrupt_request = 1;
  return 1;
}

int sel_unhandled(int) { return 0; }

// What a selector does: a fixed line, a file chooser with its apply
// callback, a dialog's show function, or a routine.
struct sim_row {
  const char* line;
  int (*apply)(kit::file_chooser*, const char*);
  int kind, open;
  void (*show)();
  int (*fn)(int);
};

constexpr sim_row L(const char* l) { return {l, nullptr, 0, 0, nullptr, nullptr}; }
constexpr sim_row C(int kind, int open, int (*apply)(kit::file_chooser*, const char*)) {
  return {nullptr, apply, kind, open, nullptr, nullptr};
}
constexpr sim_row D(void (*show)()) { return {nullptr, nullptr, 0, 0, show, nullptr}; }
constexpr sim_row R(int (*fn)(int)) { return {nullptr, nullptr, 0, 0, nullptr, fn}; }

const sim_row rows[SIM_SELECTORS] = {
    /* 0 */ C(9, 1, gui_apply_path),
    C(9, 1, gui_apply_path_add),
    L("path -"),
    D(dlg_load_coff_show),
    C(5, 1, gui_apply_load),
    C(0, 1, gui_apply_load_state),
    R(gui_sel_save_coff),
    R(gui_sel_save_omf),
    C(0, 0, gui_apply_save_state),
    D(sim_dlg_Input_Open_open),
    /* 10 */ D(sim_dlg_Input_Pin_open),
    D(sim_dlg_Input_Addr_open),
    D(sim_dlg_Input_Close_open),
    D(sim_dlg_Output_Open_open),
    D(sim_dlg_Output_Close_open),
    L("streams e"),
    L("streams d"),
    D(dlg_redir_stream_show),
    D(dlg_redir_off_show),
    C(4, 0, gui_apply_log_commands),
    /* 20 */ C(3, 0, gui_apply_log_session),
    C(3, 0, gui_apply_log_profile),
    L("log v"),
    D(dlg_log_close_show),
    C(4, 1, gui_apply_macro),
    R(gui_sel_about),
    R(gui_sel_prefs),
    R(gui_sel_quit),
    L("display"),
    D(dlg_disp_mem_show),
    /* 30 */ D(dlg_disp_reg_show),
    L("help stack"),
    L("display v"),
    L("display off"),
    L("disassemble"),
    D(dlg_disassemble_show),
    L("history"),
    D(dlg_list_file_show),
    D(dlg_evaluate_show),
    D(dlg_where_show),
    /* 40 */ L("radix"),
    L("device"),
    L("path"),
    L("input"),
    L("output"),
    L("redirect"),
    L("streams"),
    L("log"),
    L("break"),
    L("watch"),
    /* 50 */ D(dlg_add_watch_show),
    D(dlg_watch_off_show),
    D(dlg_type_show),
    L("more"),
    L("more off"),
    L("view r"),
    L("view a"),
    L("view s"),
    D(dlg_change_reg_show),
    D(dlg_change_mem_show),
    /* 60 */ D(dlg_copy_mem_show),
    D(dlg_set_def_radix_show),
    D(dlg_set_radix_show),
    D(dlg_set_device_show),
    D(dlg_device_show),
    R(sel_unhandled),
    D(dlg_up_show),
    D(dlg_down_show),
    D(sim_dlg_Go_open),
    D(sim_dlg_Step_open),
    /* 70 */ D(sim_dlg_Trace_open),
    D(sim_dlg_Next_open),
    L("finish"),
    D(sim_dlg_Until_open),
    D(sim_dlg_Set_Break_open),
    D(dlg_clear_break_show),
    D(dlg_enable_break_show),
    D(dlg_disable_break_show),
    D(dlg_wait_show),
    R(sel_stop),
    /* 80 */ L("reset s"),
    R(sel_unhandled),
    D(sim_dlg_Reset_open),
    R(sel_unhandled),
    L("wasm"),
    L("wsource"),
    D(dlg_register_win_show),
    D(dlg_memory_win_show),
    L("wstack"),
    L("wcalls"),
    /* 90 */ C(7, 1, gui_apply_wlist),
    D(dlg_watch_win_show),
    L("winput"),
    L("woutput"),
    L("wbreakpoint"),
    L("wcommand"),
    L("wsession"),
    R(gui_sel_tile),
    R(gui_sel_cascade),
    R(gui_sel_help),
    /* 100 */ L("go"),
    R(sel_stop),
    L("step"),
    L("next"),
    L("finish"),
    D(dlg_set_device_show),
    R(gui_sel_repeat),
    L("reset d"),
};

}  // namespace

int gui_menu_dispatch_sim(kit::command* c) {
  int sel = c ? c->number : -1;
  if (sel < 0 || sel >= SIM_SELECTORS) return 0;
  const sim_row& r = rows[sel];
  if (r.line) {
    gui_run_fixed(r.line);
    return 1;
  }
  if (r.apply) return gui_file_chooser(r.apply, r.kind, r.open);
  if (r.show) {
    r.show();
    return 1;
  }
  return r.fn ? r.fn(sel) : 0;
}

}  // namespace DSP_NS
