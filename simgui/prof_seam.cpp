// No profiler is built into this program: the hook record is absent, and the
// entries that only run with it present do nothing.
#include "simgui/prof.h"

namespace DSP_NS {

const prof_hook_record* prof_hooks = nullptr;

void cmd_log_profile_on(const char*, int) {}
void cmd_log_profile_off() {}
void prof_collect(int) {}
void prof_note_mem_ref(int, uint32_t, uint32_t, int) {}
void sim_status_line() {}

}  // namespace DSP_NS
