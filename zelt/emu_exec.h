// Run control of the debug port (debug_port.cpp): the chip behind it runs
// under the port's trace counter, hardware-breakpoint comparators and stop
// status bits, whatever chip it is.
#pragma once
#include <cstdint>

#include "zelt/emu_chip.h"

namespace plat {

// Status bits of oscr that say why the chip stopped.
constexpr uint32_t EMU_OSCR_DEBUG_STOP = 0x100;  // a debug instruction
constexpr uint32_t EMU_OSCR_HW_BREAK = 0x200;    // the hardware breakpoint fired
constexpr uint32_t EMU_OSCR_TRACE_DONE = 0x400;  // the trace counter ran out
constexpr uint32_t EMU_OSCR_STOP_BITS = 0x700;

// Instructions a running chip executes per poll of the host.
constexpr int EMU_EXEC_SLICE = 512;
// Instructions of a trace executed when the run starts; longer ones go on
// at the polls.
constexpr int EMU_EXEC_TRACE_AT_ONCE = 0x10000;

// The start of a run after the chip left debug mode: the start pair's jump
// (jmp to the opdbr address) is executed when the host loaded one; the
// first fetch is not compared, so a run can leave a breakpoint address.
void emu_exec_start(emu_chip* chip);
// Runs the chip for up to budget clocks (instructions of the interpreting
// chip) while it runs; the number done.
int emu_exec_run(emu_chip* chip, int budget);
// The chip entered debug mode: latch the pipeline registers as the host
// reads them (opabdr the next address, opilr/opdbr the words there).
void emu_exec_halt(emu_chip* chip);

}  // namespace plat
