// Run control of the debug port (debug_port.cpp): the chip behind it runs
// under the port's trace counter, hardware-breakpoint comparators and stop
// status bits, whatever chip it is.
#pragma once
#include <cstdint>

#include "zelt/emu_chip.h"

namespace zelt {

// Status bits of oscr that say why the chip stopped.
constexpr uint32_t EMU_OSCR_DEBUG_STOP = 0x100;  // a debug instruction
constexpr uint32_t EMU_OSCR_HW_BREAK = 0x200;    // the hardware breakpoint fired
constexpr uint32_t EMU_OSCR_TRACE_DONE = 0x400;  // the trace counter ran out
constexpr uint32_t EMU_OSCR_STOP_BITS = 0x700;

// Clocks a running chip runs per poll of the host at the fixed rate.
constexpr int EMU_EXEC_SLICE = 512;
// Instructions of a trace executed when the run starts; longer ones go on
// at the polls.
constexpr int EMU_EXEC_TRACE_AT_ONCE = 0x10000;

// How a running chip advances while the host polls it. By default, and
// under ZELT_CLOCK=virtual, by a fixed number of clocks per poll, so that
// sessions are deterministic. In real time (the debugger without the virtual
// clock) the running chips run at full speed for the time the host spends
// waiting: each poll runs them for EMU_EXEC_CATCH_UP times the real time
// since the previous poll of any chip, up to EMU_EXEC_POLL_MAX_NS, shared
// among them; so a poll costs the host about as much with eight running
// chips as with one.
constexpr uint64_t EMU_EXEC_CATCH_UP = 8;
constexpr uint64_t EMU_EXEC_POLL_MAX_NS = 40000000;
void emu_exec_set_real_time(int on);
// Test hook: the real-time clock in nanoseconds; null restores the wall clock.
void emu_exec_set_real_clock(uint64_t (*now_ns)());
// Real time unless ZELT_CLOCK=virtual.
void emu_exec_time_from_env();
// One poll of the host: the running chips among chips[0..n) run on by the
// rule above, each for its share of the budget (one slice at least; a budget
// too small for a slice each goes to them in turn, poll after poll); the
// clocks done.
int emu_exec_poll_chips(emu_chip* const* chips, int n);
// The same for one chip.
int emu_exec_poll(emu_chip* chip);
// Whether the chips run in real time.
int emu_exec_real_time();
// The host waits ms milliseconds with nothing else to do: in real time the
// chip runs for that time at full speed, or until it stops, and the next
// poll owes only the time after it; at the fixed rate nothing. The clocks
// done.
int emu_exec_idle(emu_chip* chip, unsigned ms);

// The start of a run after the chip left debug mode: the start pair's jump
// (jmp to the opdbr address) is executed when the host loaded one other
// than the pair latched at the stop; with that pair the chip goes on as it
// stopped. A chip that stopped at a fetch goes on without telling it again,
// so a run leaves the breakpoint address it stopped at; one that stopped
// after an instruction tells the fetch of the next as the run's first, and
// it is compared when the program comparator watched fetches as the chip
// stopped (the step over a software breakpoint inside a go), not when it
// was programmed afterwards (a go after a step or a data breakpoint).
void emu_exec_start(emu_chip* chip);
// Runs the chip for up to budget clocks while it runs; the clocks done.
int emu_exec_run(emu_chip* chip, int budget);
// The chip entered debug mode: latch the pipeline registers as the host
// reads them (opabdr the next address, opilr/opdbr the words there).
void emu_exec_halt(emu_chip* chip);

}  // namespace zelt
