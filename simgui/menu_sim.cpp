// simulator-gui's menus: its own selector table (the profiler log, the pin
// and address input forms, the history, its breakpoint dialog and reset
// forms; no converter menu, no force commands), which the shared
// dispatcher reads.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "gui/cmdline.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/menu.h"
#include "gui/view_window.h"
#include "simgui/dialogs_sim.h"
#include "simgui/sim_gui.h"

namespace DSP_NS {

// Ties each menu and palette entry of the simulator GUI to its action through two parallel tables.
// An entry's position in this name table is its selector number, and the row at the same position
// in sim_menu_rows says what happens: a fixed command line, a dialog, a file chooser with its
// callback, a routine, or nothing. gui_cfg carries both tables and their length to the shared GUI
// code. The two local handlers cover what the shared ones don't: opening the profiler log and
// asking a run to stop. The null name holds position 65, so the later numbers stay in step with
// their rows.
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

// Callback of the file chooser in row 21. It returns 0 when the path is null or refused, or when
// the command line doesn't parse, and 1 once the line has been handed on for execution.
int gui_apply_log_profile(kit::file_chooser*, const char* path) {
  // A path the line would split or cut is refused, as for the other logs.
  if (!path || !gui_chooser_path_ok(path, strlen("log p "))) return 0;
  // The check above gets the prefix length, 6 for "log p ", so that prefix and path are measured
  // together. snprintf would cut an overlong path without a word and the log would go to another
  // file name. If the prefix here changes, the one in the check must change with it.
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "log p %s", path);
  // Parsing comes first, so a line the command parser rejects is never executed.
  if (!cmd_parse_line(line, 1)) return 0;
  gui_execute(line);
  return 1;
}

namespace {

// Stop: only the interrupt request; the clocks' stop check ends the run,
// and the next command clears it when nothing ran.
int sel_stop(int) {
  // The handler returns at once and the run is still in progress at that point, since the
  // simulated devices advance from the event loop. Rows 79 and 101 share it, so the menu and the
  // palette stop a run the same way.
  ses_interrupt_request = 1;
  return 1;
}

}  // namespace

// Order is the only link to the names, so a row may not be moved or dropped alone. The menu_none
// rows keep places: 65 has no name, while 81 and 83 belong to the two hardware resets that gui_cfg
// lists as removals. Palette rows can act differently from their menu twins: 68 opens the Go
// dialog, but 100 runs "go" directly. The second menu_chooser argument is 0 in the rows that save
// or log and 1 in the others.
const menu_row sim_menu_rows[] = {
    /* 0 */ menu_chooser(9, 1, gui_apply_path),
    menu_chooser(9, 1, gui_apply_path_add),
    menu_line("path -"),
    menu_dialog(dlg_load_coff_show),
    menu_chooser(5, 1, gui_apply_load),
    menu_chooser(0, 1, gui_apply_load_state),
    menu_routine(gui_sel_save_coff),
    menu_routine(gui_sel_save_omf),
    menu_chooser(0, 0, gui_apply_save_state),
    menu_dialog(sim_dlg_Input_Open_open),
    /* 10 */ menu_dialog(sim_dlg_Input_Pin_open),
    menu_dialog(sim_dlg_Input_Addr_open),
    menu_dialog(sim_dlg_Input_Close_open),
    menu_dialog(sim_dlg_Output_Open_open),
    menu_dialog(sim_dlg_Output_Close_open),
    menu_line("streams e"),
    menu_line("streams d"),
    menu_dialog(dlg_redir_stream_show),
    menu_dialog(dlg_redir_off_show),
    menu_chooser(4, 0, gui_apply_log_commands),
    /* 20 */ menu_chooser(3, 0, gui_apply_log_session),
    menu_chooser(3, 0, gui_apply_log_profile),
    menu_line("log v"),
    menu_dialog(dlg_log_close_show),
    menu_chooser(4, 1, gui_apply_macro),
    menu_routine(gui_sel_about),
    menu_routine(gui_sel_prefs),
    menu_routine(gui_sel_quit),
    menu_line("display"),
    menu_dialog(dlg_disp_mem_show),
    /* 30 */ menu_dialog(dlg_disp_reg_show),
    menu_line("help stack"),
    menu_line("display v"),
    menu_line("display off"),
    menu_line("disassemble"),
    menu_dialog(dlg_disassemble_show),
    menu_line("history"),
    menu_dialog(dlg_list_file_show),
    menu_dialog(dlg_evaluate_show),
    menu_dialog(dlg_where_show),
    /* 40 */ menu_line("radix"),
    menu_line("device"),
    menu_line("path"),
    menu_line("input"),
    menu_line("output"),
    menu_line("redirect"),
    menu_line("streams"),
    menu_line("log"),
    menu_line("break"),
    menu_line("watch"),
    /* 50 */ menu_dialog(dlg_add_watch_show),
    menu_dialog(dlg_watch_off_show),
    menu_dialog(dlg_type_show),
    menu_line("more"),
    menu_line("more off"),
    menu_line("view r"),
    menu_line("view a"),
    menu_line("view s"),
    menu_dialog(dlg_change_reg_show),
    menu_dialog(dlg_change_mem_show),
    /* 60 */ menu_dialog(dlg_copy_mem_show),
    menu_dialog(dlg_set_def_radix_show),
    menu_dialog(dlg_set_radix_show),
    menu_dialog(dlg_set_device_show),
    menu_dialog(dlg_device_show),
    menu_none(),
    menu_dialog(dlg_up_show),
    menu_dialog(dlg_down_show),
    menu_dialog(sim_dlg_Go_open),
    menu_dialog(sim_dlg_Step_open),
    /* 70 */ menu_dialog(sim_dlg_Trace_open),
    menu_dialog(sim_dlg_Next_open),
    menu_line("finish"),
    menu_dialog(sim_dlg_Until_open),
    menu_dialog(sim_dlg_Set_Break_open),
    menu_dialog(dlg_clear_break_show),
    menu_dialog(dlg_enable_break_show),
    menu_dialog(dlg_disable_break_show),
    menu_dialog(dlg_wait_show),
    menu_routine(sel_stop),
    /* 80 */ menu_line("reset s"),
    menu_none(),
    menu_dialog(sim_dlg_Reset_open),
    menu_none(),
    menu_line("wasm"),
    menu_line("wsource"),
    menu_dialog(dlg_register_win_show),
    menu_dialog(dlg_memory_win_show),
    menu_line("wstack"),
    menu_line("wcalls"),
    /* 90 */ menu_chooser(7, 1, gui_apply_wlist),
    menu_dialog(dlg_watch_win_show),
    menu_line("winput"),
    menu_line("woutput"),
    menu_line("wbreakpoint"),
    menu_line("wcommand"),
    menu_line("wsession"),
    menu_routine(gui_sel_tile),
    menu_routine(gui_sel_cascade),
    menu_routine(gui_sel_help),
    /* 100 */ menu_line("go"),
    menu_routine(sel_stop),
    menu_line("step"),
    menu_line("next"),
    menu_line("finish"),
    menu_dialog(dlg_set_device_show),
    menu_routine(gui_sel_repeat),
    menu_line("reset d"),
};
// This catches a missing or extra row, not a wrong order: with rows 68 and 69 swapped it still
// compiles, and Go would open the Step dialog. The name table has a fixed size, so a name too few
// would just leave a null at its end.
static_assert(std::size(sim_menu_rows) == SIM_SELECTORS, "one row a selector");

}  // namespace DSP_NS
