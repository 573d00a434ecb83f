// Brings the emulated board up for tests that use devices without going
// through the start-up: every converter answers (with its monitor in ROM, so
// no download is needed), on the given virtual clock.
#pragma once
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "base/config.h"
#include "cmd/entry.h"
#include "base/session.h"
#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/port.h"
#include "link/board.h"
#include "model/device.h"
#include "model/devtype.h"
#include "core/dev_life.h"

namespace board_test {

inline void emu_ready(plat::clock_source* clk) {
  plat::clock_inject(clk);
  zelt::port_set_path(plat::PORT_PATH_DIRECT);
  zelt::emu_board_power_on();
  DSP_NS::hib_nt = 0;
  DSP_NS::hib_base = zelt::EMU_BOARD_BASE;
  DSP_NS::hib_timeout_s = 1;
  for (int n = 0; n < zelt::EMU_CONVERTERS; n++) {
    zelt::emu_board_set_rom_monitor(n, 1);
    DSP_NS::hib_init_converter(n);
    DSP_NS::hib_set_family(n, 1);
  }
  zelt::emu_trace_clear();
}

// The board up as above, and device 0 defined as the model and selected,
// with the shared session ring.
inline bool device_ready(plat::clock_source* clk, const char* model) {
  emu_ready(clk);
  DSP_NS::dev_init_types();
  if (!DSP_NS::ses_shared_ring) DSP_NS::ses_shared_ring = DSP_NS::ses_ring_create();
  DSP_NS::cur_device = 0;
  if (DSP_NS::dev_define(0, model) != 1) return false;
  DSP_NS::dev_select(0);
  return true;
}

// Frees every device, forgets the current one and the shared ring, and gives
// the clock back: what a test that defined devices leaves behind.
inline void devices_release() {
  for (int n = 0; n < DSP_NS::DEV_LIMIT; n++) DSP_NS::dev_free(n);
  DSP_NS::cur_inst = nullptr;
  DSP_NS::cur_state = nullptr;
  DSP_NS::cur_type = nullptr;
  DSP_NS::cur_ext = nullptr;
  DSP_NS::ses_ring_destroy(DSP_NS::ses_shared_ring);
  DSP_NS::ses_shared_ring = nullptr;
  plat::clock_inject(nullptr);
}

// Runs the lines as the command loop does and returns what the session log
// received after the last line's echo.
inline std::vector<std::string> session_run(FILE* log, std::initializer_list<const char*> lines) {
  long from = 0;
  for (const char* l : lines) {
    from = ftell(log);
    DSP_NS::ses_run_command(l, DSP_NS::cmd_execute);
  }
  fflush(log);
  std::vector<std::string> out;
  fseek(log, from, SEEK_SET);
  char buf[1024];
  bool first = true;
  while (fgets(buf, sizeof buf, log)) {
    buf[strcspn(buf, "\n")] = 0;
    if (!first) out.push_back(buf);
    first = false;
  }
  fseek(log, 0, SEEK_END);
  return out;
}

}  // namespace board_test
