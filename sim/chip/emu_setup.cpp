#include "sim/chip/emu_setup.h"

#include <cstdio>

#include "base/alloc.h"
#include "sim/chip/sim_chip.h"
#include "zelt/debug_port.h"
#include "zelt/emu_cc_face.h"
#include "zelt/port.h"

namespace sim {

void sim_emulated_hardware_setup() {
  zelt::emu_exec_time_from_env();
  zelt::port_install_emulated();
  sim_chip_install();
  // Tests and demonstrations serve the emulated converters over TCP from
  // this process, so that network texts reach the same chips as the board.
  if (zelt::emu_cc_tcp_start_from_env() < 0) {
    fputs("Unable to serve the emulated converter on the requested port\n", stdout);
    fflush(stdout);
  }
}

void sim_emulated_hardware_leave_room(size_t bytes, void (*report)(const char*)) {
  dsp_alloc_keep_room(bytes);
  dsp_alloc_set_report(report);
}

}  // namespace sim
