// The simulator's own command dialogs (simulator-gui only; the pattern is
// gui/cmd_dialog.h): its breakpoint dialog, its run and reset dialogs
// without a device list, and its stream dialogs. Each show function opens
// its dialog filled from the current device, input-modal without waiting;
// a dialog already shown stays as it is. The menu dispatcher opens them
// through the sim_dlg_<Name>_open entries.
#pragma once
#include "core/config.h"

namespace DSP_NS {

// One form for memory, register and expression breakpoints.
void dlg_set_break_show();

// Run and reset lines on the current device.
void dlg_reset_show();
void dlg_until_show();
void dlg_next_show();
void dlg_trace_show();
void dlg_step_show();
void dlg_go_show();

// Streams: a file or the terminal on memory, a port, pins, a register, a
// peripheral or the history; a memory word or a pin fed from another
// device.
void dlg_output_open_show();
void dlg_input_open_show();
void dlg_input_addr_show();
void dlg_input_pin_show();

// The menu dispatcher's entries, one per dialog resource.
inline void sim_dlg_Set_Break_open() { dlg_set_break_show(); }
inline void sim_dlg_Reset_open() { dlg_reset_show(); }
inline void sim_dlg_Until_open() { dlg_until_show(); }
inline void sim_dlg_Next_open() { dlg_next_show(); }
inline void sim_dlg_Trace_open() { dlg_trace_show(); }
inline void sim_dlg_Step_open() { dlg_step_show(); }
inline void sim_dlg_Go_open() { dlg_go_show(); }
inline void sim_dlg_Output_Open_open() { dlg_output_open_show(); }
inline void sim_dlg_Input_Open_open() { dlg_input_open_show(); }
inline void sim_dlg_Input_Addr_open() { dlg_input_addr_show(); }
inline void sim_dlg_Input_Pin_open() { dlg_input_pin_show(); }

}  // namespace DSP_NS
