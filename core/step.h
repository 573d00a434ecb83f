// The step engine: how to step over a subroutine call, step one source line
// and run to the return of a function, decided at each step stop.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Instruction at a program address of the current device: 1 a subroutine
// call, 0 not, -1 unreadable ("Error reading memory" reported). *length gets
// the instruction's length in words (1 at least).
int run_is_subroutine_call(uint32_t address, uint32_t* length);
// 1 when the instruction at the address is a return from subroutine, 0 not,
// -1 unreadable (reported).
int run_is_return(uint32_t address);
// The mnemonic of the instruction at the address; 1 / 0.
int run_mnemonic_at(uint32_t address, char* mnemonic, int size, uint32_t* length);
// Step, next and trace count source lines without a unit of their own: in
// the source view, and while the device has a Source window.
bool run_counts_lines();
// base 1 (trace) or 3 (step): the mode a line step starts in.
int run_line_step_mode(int base);
// The finish mode for the pc; -1 when the instruction cannot be read.
int run_finish_mode(uint32_t pc);
// Chooses mode 5 to 8 for the pc and sets the temporary stop behind it.
void run_next_mode();
// At a step stop of the current device: whether to stop and whether to show.
void run_step_decide(int* show, int* stop);

}  // namespace DSP_NS
