// Menu dispatch: every menu item and palette button issues its selector
// number, and the dispatcher does what the row of the program's selector
// table says (gui_cfg.menu_rows): run a fixed line, open a dialog, open a
// file chooser whose apply callback composes a line, or call a routine of
// the main window. The debugger's own table is here; a dialog chosen by
// the debug port (60, 71) has a show function that chooses.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "gui/cfg.h"
#include "gui/cmdline.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/menu.h"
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

// ---- fixed lines ----

int gui_run_fixed(const char* text) {
  if (gui_run_line(text)) return 1;
  // A refused line would run on a stale parse: it is reported instead.
  fe_report_error(cmd_error_text && *cmd_error_text ? cmd_error_text : "Invalid command");
  return 0;
}

// ---- file-chooser apply callbacks ----

namespace {

enum class need { any, folder, file };

bool is_kind(const char* path, need n) {
  if (n == need::any) return true;
  struct stat st;
  if (stat(path, &st) != 0) return false;
  return n == need::folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Runs prefix and the chosen path as a line. A path of the wrong kind is
// refused without a word, one that the line would split or cut with a
// notice; the chooser stays open either way.
int apply_line(const char* prefix, const char* path, need n) {
  if (!path) return 0;
  try {
    if (!is_kind(path, n)) return 0;
  } catch (const kit::error&) {
    return 0;
  }
  if (!gui_chooser_path_ok(path, strlen(prefix))) return 0;
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "%s%s", prefix, path);
  if (!cmd_parse_line(line, 1)) return 0;
  gui_run_checked(line);
  return 1;
}

}  // namespace

bool gui_chooser_path_ok(const char* path, size_t prefix_len) {
  if (strlen(path) > 255 || prefix_len + strlen(path) > size_t(LINE_MAX_CHARS - 1)) {
    fe_report_error("File name too long for a command line");
    return false;
  }
  if (strpbrk(path, " \t;")) {
    fe_report_error("A file name with a blank or \";\" cannot stand in a command line");
    return false;
  }
  return true;
}

int gui_apply_path(kit::file_chooser*, const char* p) { return apply_line("path ", p, need::folder); }
int gui_apply_path_add(kit::file_chooser*, const char* p) {
  return apply_line("path + ", p, need::folder);
}
int gui_apply_cload(kit::file_chooser*, const char* p) { return apply_line("cload ", p, need::file); }
int gui_apply_load(kit::file_chooser*, const char* p) { return apply_line("load ", p, need::file); }
int gui_apply_load_state(kit::file_chooser*, const char* p) {
  return apply_line("load s ", p, need::file);
}
int gui_apply_save_state(kit::file_chooser*, const char* p) {
  return apply_line("save s ", p, need::any);
}
int gui_apply_log_commands(kit::file_chooser*, const char* p) {
  return apply_line("log c ", p, need::any);
}
int gui_apply_log_session(kit::file_chooser*, const char* p) {
  return apply_line("log s ", p, need::any);
}
// The path alone is a one-word line that runs the command file.
int gui_apply_macro(kit::file_chooser*, const char* p) { return apply_line("", p, need::file); }
int gui_apply_wlist(kit::file_chooser*, const char* p) { return apply_line("wlist ", p, need::file); }

// ---- routines of the menus (both programs' tables) ----

// Repeat: the newest history line, run as the Command window runs a typed
// line (a command file's name runs the file again).
int gui_sel_repeat(int) {
  if (gui_history_count() == 0) return 1;
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "%s", gui_history_entry(0));
  if (!cmd_parse_line(line, 1)) {
    fe_report_error(cmd_error_text && *cmd_error_text ? cmd_error_text : "Invalid command");
    return 1;
  }
  gui_run_checked(line);
  if (!gui_quitting) gui_command_take_keyboard();
  return 1;
}

int gui_sel_alpha(int) {
  fe_report_error("Dialog not implemented in alpha version");
  return 1;
}

int gui_sel_about(int) {
  gui_about();
  return 1;
}
int gui_sel_prefs(int) {
  pref_dialog_show();
  return 1;
}
int gui_sel_quit(int) {
  gui_confirm_quit();
  return 1;
}
int gui_sel_tile(int) {
  win_tile();
  return 1;
}
int gui_sel_cascade(int) {
  win_cascade();
  return 1;
}
int gui_sel_help(int) {
  gui_help_show();
  gui_run_fixed("wsession");
  gui_run_fixed("help");
  // The lines, and the menu as it closes, take the main window to the
  // front again: once they are done, the help comes to the front, as the
  // user asked to see it.
  kit::post([] {
    if (kit::dialog* h = gui_help_window()) h->raise();
  });
  return 1;
}
int gui_sel_save_coff(int) {
  dlg_save_mem_show(1);
  return 1;
}
int gui_sel_save_omf(int) {
  dlg_save_mem_show(5);
  return 1;
}

namespace {

// Stop: "force b" on a running current device; the interrupt request in
// any case, so that a running command file or wait stops too.
int sel_stop(int) {
  if (cur_state && cur_state->running) gui_run_fixed("force b");
  ses_interrupt_request = 1;
  return 1;
}

int sel_reset(int) {
  gui_run_fixed("force s");
  ses_interrupt_request = 1;
  return 1;
}

}  // namespace

// The selector table of the debugger, in selector order.
const menu_row gui_menu_rows[] = {
    /* 0 */ menu_chooser(9, 1, gui_apply_path),
    menu_chooser(9, 1, gui_apply_path_add),
    menu_line("path -"),
    menu_dialog(dlg_load_coff_show),
    menu_chooser(5, 1, gui_apply_load),
    menu_chooser(0, 1, gui_apply_load_state),
    menu_routine(gui_sel_save_coff),
    menu_routine(gui_sel_save_omf),
    menu_chooser(0, 0, gui_apply_save_state),
    menu_dialog(dlg_input_open_zelt_show),
    /* 10 */ menu_dialog(dlg_input_close_show),
    menu_dialog(dlg_output_open_zelt_show),
    menu_dialog(dlg_output_close_show),
    menu_line("streams e"),
    menu_line("streams d"),
    menu_dialog(dlg_redir_stream_show),
    menu_dialog(dlg_redir_off_show),
    menu_chooser(4, 0, gui_apply_log_commands),
    menu_chooser(3, 0, gui_apply_log_session),
    menu_line("log v"),
    /* 20 */ menu_dialog(dlg_log_close_show),
    menu_chooser(4, 1, gui_apply_macro),
    menu_routine(gui_sel_about),
    menu_routine(gui_sel_prefs),
    menu_routine(gui_sel_quit),
    menu_line("display"),
    menu_dialog(dlg_disp_mem_show),
    menu_dialog(dlg_disp_reg_show),
    menu_line("help stack"),
    menu_line("display v"),
    /* 30 */ menu_line("display off"),
    menu_line("disassemble"),
    menu_dialog(dlg_disassemble_show),
    menu_dialog(dlg_list_file_show),
    menu_dialog(dlg_evaluate_show),
    menu_dialog(dlg_where_show),
    menu_line("radix"),
    menu_line("device"),
    menu_line("path"),
    menu_line("input"),
    /* 40 */ menu_line("output"),
    menu_line("redirect"),
    menu_line("streams"),
    menu_line("log"),
    menu_line("break"),
    menu_line("watch"),
    menu_dialog(dlg_add_watch_show),
    menu_dialog(dlg_watch_off_show),
    menu_dialog(dlg_type_show),
    menu_line("more"),
    /* 50 */ menu_line("more off"),
    menu_line("view r"),
    menu_line("view a"),
    menu_line("view s"),
    menu_dialog(dlg_change_reg_show),
    menu_dialog(dlg_change_mem_show),
    menu_dialog(dlg_copy_mem_show),
    menu_dialog(dlg_set_def_radix_show),
    menu_dialog(dlg_set_radix_show),
    menu_dialog(dlg_set_device_show),
    /* 60 */ menu_dialog(dlg_device_port_show),
    menu_none(),
    menu_dialog(dlg_up_show),
    menu_dialog(dlg_down_show),
    menu_dialog(dlg_go_zelt_show),
    menu_dialog(dlg_step_zelt_show),
    menu_dialog(dlg_trace_zelt_show),
    menu_dialog(dlg_next_zelt_show),
    menu_dialog(dlg_finish_zelt_show),
    menu_dialog(dlg_until_zelt_show),
    /* 70 */ menu_dialog(dlg_set_sw_break_show),
    menu_dialog(dlg_set_hw_break_port_show),
    menu_dialog(dlg_clear_break_show),
    menu_dialog(dlg_enable_break_show),
    menu_dialog(dlg_disable_break_show),
    menu_dialog(dlg_wait_show),
    menu_routine(sel_stop),
    menu_line("force s"),
    menu_line("force r"),
    menu_line("cforce r"),
    /* 80 */ menu_routine(gui_sel_alpha),
    menu_routine(gui_sel_alpha),
    menu_chooser(5, 1, gui_apply_cload),
    menu_routine(gui_sel_alpha),
    menu_routine(gui_sel_alpha),
    menu_routine(gui_sel_alpha),
    menu_routine(gui_sel_alpha),
    menu_routine(gui_sel_alpha),
    menu_line("wasm"),
    menu_line("wsource"),
    /* 90 */ menu_dialog(dlg_register_win_show),
    menu_dialog(dlg_memory_win_show),
    menu_line("wstack"),
    menu_line("wcalls"),
    menu_chooser(7, 1, gui_apply_wlist),
    menu_dialog(dlg_watch_win_show),
    menu_line("winput"),
    menu_line("woutput"),
    menu_line("wbreakpoint"),
    menu_line("wcommand"),
    /* 100 */ menu_line("wsession"),
    menu_routine(gui_sel_tile),
    menu_routine(gui_sel_cascade),
    menu_routine(gui_sel_help),
    menu_line("go"),
    menu_routine(sel_stop),
    menu_line("step"),
    menu_line("next"),
    menu_line("finish"),
    menu_dialog(dlg_set_device_show),
    /* 110 */ menu_routine(gui_sel_repeat),
    menu_routine(sel_reset),
};
static_assert(std::size(gui_menu_rows) == GUI_SELECTORS, "one row a selector");

int gui_menu_dispatch(kit::command* c) {
  int sel = c ? c->number : -1;
  if (sel < 0 || sel >= gui_cfg.selector_count) return 0;
  const menu_row& r = gui_cfg.menu_rows[sel];
  if (r.line) {
    gui_run_fixed(r.line);
    // As after a typed line: a window the line opened or raised took the
    // keyboard, which goes back to the command line, the windows stacked
    // as the line left them.
    if (!gui_quitting) gui_command_take_keyboard();
    return 1;
  }
  if (r.apply) return gui_file_chooser(r.apply, r.kind, r.open);
  if (r.show) {
    r.show();
    return 1;
  }
  return r.fn ? r.fn(sel) : 0;
}

void gui_bind_menus() {
  for (int i = 0; i < gui_cfg.selector_count; i++)
    if (gui_cfg.selector_names[i])
      kit::command_add(gui_cfg.selector_names[i], i, [](kit::command* c) {
        // A dialog whose resource lacks an item is refused with a notice.
        int r = 1;
        gui_guarded([&] { r = gui_menu_dispatch(c); });
        return r;
      });
}

}  // namespace DSP_NS
