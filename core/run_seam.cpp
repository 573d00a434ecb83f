// Until run control exists nothing is ever started or planted, so a running
// device can only be one found running at start-up; it is left alone.
#include "core/run.h"

namespace DSP_NS {
int run_service_device(int) { return 0; }
int brk_install_all(int) { return -1; }
int brk_install_temporary(int, uint32_t) { return -1; }
int brk_remove_all(int) { return 0; }
int brk_remove_temporary(int) { return 0; }
int run_single_step_wait(int) { return -1; }
void run_show_stop(int, int) {}
int run_restart(int) { return 0; }
}  // namespace DSP_NS
