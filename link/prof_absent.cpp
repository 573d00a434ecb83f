// The hardware configuration has no profiler: the hook record is absent, and
// the entries that only run with it present do nothing.
#include "simgui/prof.h"

namespace DSP_NS {

const prof_hook_record* prof_hooks = nullptr;

void cmd_log_profile_on(const char*, int) {}
void cmd_log_profile_off() {}
void prof_collect(int) {}
void prof_note_mem_ref(int, uint32_t, uint32_t, int) {}
void prof_show_log() {}
void prof_release(dbg_state*) {}
int prof_device_active(int) { return 0; }

}  // namespace DSP_NS
