// Show functions of the command dialogs (gui/cmd_dialog.h tells the
// pattern they follow). Each shows its dialog, filled from the current
// device, input-modal without waiting; a dialog already shown stays as it
// is. The menu dispatcher and the palette call them.
#pragma once
#include "base/config.h"

namespace DSP_NS {

// Dialogs that open view windows.
void dlg_watch_win_show();
void dlg_memory_win_show();
void dlg_register_win_show();

// Breakpoints.
void dlg_set_hw_break_show();
void dlg_set_hw_break_k83_show();
// The one of the two above that the current device's debug port has.
void dlg_set_hw_break_port_show();
void dlg_set_sw_break_show();
void dlg_disable_break_show();
void dlg_enable_break_show();
void dlg_clear_break_show();

// Running, waiting, frames.
void dlg_go_zelt_show();
void dlg_step_zelt_show();
void dlg_trace_zelt_show();
void dlg_next_zelt_show();
void dlg_finish_zelt_show();
void dlg_until_zelt_show();
void dlg_wait_show();
void dlg_up_show();
void dlg_down_show();

// Devices.
void dlg_device_show();
void dlg_device_jtag_show();
// The one of the two above that the current device's debug port has.
void dlg_device_port_show();
void dlg_set_device_show();

// Memory and registers.
void dlg_set_radix_show();
void dlg_set_def_radix_show();
void dlg_copy_mem_show();
void dlg_change_mem_show();
void dlg_change_reg_show();
void dlg_disp_reg_show();
void dlg_disp_mem_show();
void dlg_disassemble_show();

// C expressions, watches, the call stack, listings.
void dlg_type_show();
void dlg_add_watch_show();
void dlg_watch_off_show();
void dlg_where_show();
void dlg_evaluate_show();
void dlg_list_file_show();

// Logs and redirections.
void dlg_log_close_show();
void dlg_redir_off_show();
void dlg_redir_stream_show();

// Data streams.
void dlg_output_open_zelt_show();
void dlg_input_open_zelt_show();
void dlg_output_close_show();
void dlg_input_close_show();

// Saving memory (kind 1: an object file, 5: a memory file) and loading an
// object file.
void dlg_save_mem_show(int kind);
void dlg_load_coff_show();

}  // namespace DSP_NS
