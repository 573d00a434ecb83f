// The target operations in the simulator: there is no link, no converter
// and no debug path; every device is simulated here, is always reachable and
// stops in its own clock (the run driver, sim/engine/run.cpp).
#include "core/run.h"
#include "model/access.h"
#include "model/device.h"
#include "model/target.h"
#include "platform/clock.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

int tgt_open_link(const char*) { return 1; }
void tgt_close_link() {}
int tgt_connect(int) { return 1; }
uint32_t tgt_address_reach() { return 0xffffffu; }

// The engine runs a device from its run request once the session waits
// (run_drive_device), clock cycles counted too; a run command only marks
// the device running, and the wait command leaves it to the driver.
const run_driver_options run_options = {
    /*command_starts=*/false,
    /*counts_cycles=*/true,
    /*serves_while_waiting=*/false,
    /*polls_stops=*/false,
};

// (the simulation writes its memory itself: never the same count)
uint32_t tgt_memory_changes() {
  static uint32_t changes;
  return ++changes;
}

int tgt_go(int) { return 0; }
int tgt_step(int, long) { return 0; }
int tgt_stop(int) { return 0; }
// A hardware reset of every register group of the device, core included,
// with the mode pins as they are.
int tgt_reset_user(int n) {
  if (!sim_dev(n)) return 0;
  dev_make_current(n);
  return sim_reset_periphs(RESET_HARDWARE, -1) == 0;
}
int tgt_reset_debug(int) { return 0; }
int tgt_in_debug_mode(int, int* flag) {
  if (flag) *flag = 1;
  return 1;
}
int tgt_poll_stopped(int) { return 1; }
int tgt_device_runs(int) { return 0; }
void tgt_wait_pass(unsigned ms) { plat::clock_sleep_ms(ms); }
int tgt_add_rep_count(int, long*) { return 1; }
int tgt_version_text(int, char* text, size_t cap) {
  if (text && cap) text[0] = 0;
  return 0;
}

// Memory and registers are the engine's own (sim/core/memory.cpp, the register
// groups): nothing travels on a debug path.
int tgt_mem_read(int, int, uint32_t, uint32_t, uint32_t*) { return 0; }
int tgt_mem_write(int, int, uint32_t, uint32_t, const uint32_t*) { return 0; }
int tgt_mem_fill(int, int, uint32_t, uint32_t, uint32_t) { return 0; }
int tgt_core_read(int, int, int, uint32_t*) { return 0; }
int tgt_core_write(int, int, int, const uint32_t*) { return 0; }
int tgt_tesk_read(int, int, int, uint32_t*) { return 0; }
int tgt_tesk_write(int, int, int, const uint32_t*) { return 0; }

int tgt_cc_write_word(int, int, uint32_t, const uint32_t*) { return 0; }
int tgt_cc_fill(int, int, uint32_t, int, const uint32_t*) { return 0; }

int tgt_set_jtag_ir_length(int, int, int, int) { return 0; }
void tgt_chain_clear() {}

}  // namespace DSP_NS
