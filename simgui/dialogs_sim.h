// Show functions of simulator-gui's own dialogs (the breakpoint dialog, the
// run and reset dialogs, the stream dialogs). Each shows its dialog filled
// from the current device, input-modal without waiting, like those of
// dialogs.h; a dialog already shown stays as it is. simulator-gui's menu
// dispatch calls them.
#pragma once
#include "base/config.h"

namespace DSP_NS {

// One form for memory, register and expression breakpoints.
void sim_dlg_Set_Break_open();

// Run and reset lines on the current device (no device list).
void sim_dlg_Go_open();
void sim_dlg_Step_open();
void sim_dlg_Trace_open();
void sim_dlg_Next_open();
void sim_dlg_Until_open();
void sim_dlg_Reset_open();

// Streams: a file or the terminal on memory, a port, pins, a register, a
// peripheral or the history; a memory word or a pin fed from another
// device. The close forms are the shared close dialogs.
void sim_dlg_Output_Open_open();
void sim_dlg_Input_Open_open();
void sim_dlg_Input_Addr_open();
void sim_dlg_Input_Pin_open();
void sim_dlg_Output_Close_open();
void sim_dlg_Input_Close_open();

}  // namespace DSP_NS
