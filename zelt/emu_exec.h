// Instruction execution of the emulated chip: a small interpreter of the
// forms a debugger session needs to see a program run (flow control, loops,
// moves, the debug instructions and the hardware stack), with the debug
// port's trace counter, hardware-breakpoint comparator and stop status bits.
// Any other instruction stops the chip as an illegal instruction would.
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
// Executes up to budget instructions while the chip runs; the number done.
int emu_exec_run(emu_chip* chip, int budget);
// The chip entered debug mode: latch the pipeline registers as the host
// reads them (opabdr the next address, opilr/opdbr the words there).
void emu_exec_halt(emu_chip* chip);

// The encoding patterns the interpreter decodes, so that a check can hold
// them against the instruction set's encoding rows; null past the last.
const char* emu_exec_pattern(int i);

}  // namespace plat
