// Show functions of the command dialogs (gui/cmd_dialog.h tells the
// pattern they follow). Each shows its dialog, filled from the current
// device, input-modal without waiting; a dialog already shown stays as it
// is. The menu dispatcher and the palette call them.
#pragma once
#include "core/config.h"

namespace DSP_NS {

// Dialogs that open view windows.
void dlg_watch_win_show();
void dlg_memory_win_show();
void dlg_register_win_show();

// Breakpoints.
void dlg_set_hw_break_show();
void dlg_set_hw_break_k83_show();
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
void dlg_set_device_show();

}  // namespace DSP_NS
