// The one reset of process state that every test fixture starts from, so
// that the tests of one program pass in one process in any order: the
// core's (command files, logs, devices, link, session), the program's clock
// and, where the tests reach the emulated hardware, that hardware too
// (fresh chips, halted in debug mode).
#pragma once
#include "cmd/entry.h"
#include "core/mem_image.h"
#include "platform/clock.h"
#if !DSP_SIM
#include "zelt/emu_board.h"
#endif

inline void process_reset() {
  DSP_NS::mem_pressure_install();
  DSP_NS::ses_reset_process();
  plat::clock_inject(nullptr);
#if !DSP_SIM
  zelt::emu_reset();
#endif
}

// The same as a fixture's first member, for a fixture whose other members
// set process state up as they are made.
struct process_reset_first {
  process_reset_first() { process_reset(); }
};
