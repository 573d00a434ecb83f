// Whether the simulator engine executes instructions yet: a debug
// instruction at P:0 stops a free run of its chip. The cases that need a
// running program say so until then.
#pragma once

#include "sim/chip/sim_chip.h"
#include "zelt/emu_cc_face.h"
#include "zelt/emu_exec.h"

inline bool engine_executes() {
  using namespace plat;
  plat::chip* c = sim::sim_chip_create();
  if (!c) return false;
  emu_chip e{};
  e.impl = c;
  emu_chip_reset(&e, 1);
  emu_chip_mem_write(&e, EMU_SP_P, 0, 0x000200);  // debug
  emu_cc_chip_go(&e, 0x0af080, 0);                 // jmp 0
  emu_exec_run(&e, 1000);
  bool stopped = e.debug_mode == 1;
  delete c;
  return stopped;
}
