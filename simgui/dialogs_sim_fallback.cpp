// Until the simulator's own dialogs are built, their menu entries say so
// (the close forms fall back to the shared close dialogs). The dialogs'
// own files define these functions and take their place at link time.
#include "gui/dialogs.h"
#include "gui/dialogs_sim.h"
#include "gui/menu.h"

namespace DSP_NS {

namespace {
void not_built() { gui_sel_alpha(0); }
}  // namespace

__attribute__((weak)) void sim_dlg_Set_Break_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Go_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Step_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Trace_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Next_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Until_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Reset_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Output_Open_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Input_Open_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Input_Addr_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Input_Pin_open() { not_built(); }
__attribute__((weak)) void sim_dlg_Output_Close_open() { dlg_output_close_show(); }
__attribute__((weak)) void sim_dlg_Input_Close_open() { dlg_input_close_show(); }

}  // namespace DSP_NS
