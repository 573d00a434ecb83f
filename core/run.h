// The run service: polls a running device, services its stops, and plants
// and removes breakpoints in the target.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "model/target.h"

namespace DSP_NS {

struct break_rec;

// 0: still running, or stopped and serviced; -1: error, already reported.
int run_service_device(int dev);
// The same poll and service, telling the two apart: 1 a stop was serviced
// (the device may run again), 0 still running, -1 error.
int run_service_poll(int dev);
// The configuration's run driver, for a running device while the console
// waits for a key or the wait command waits: the hardware's polls the
// device once and services its stop (run_service_poll); the simulator's
// clocks every device until all have stopped (an interrupt stops them).
// 1 when a stop was serviced (hardware), 0, or -1 on an error already
// reported.
int run_drive_device(int dev);
// One pass over every running device whose service has not failed: each is
// driven once, as the console's key read and the wait command do between
// their waits (a failure marks the device). Whether any device ran.
int run_drive_running();
// A stop that force b found at a debug word of the run service's, which no
// poll served: the device stands at that address (the program's word there
// has not run), the C library request there is served and in a go the pass
// counts for the software breakpoints there (one that fires does its
// action). 0 / -1.
int run_forced_pass(int dev, uint32_t address);
// Plant every enabled breakpoint for go; -1 on failure (reported). A go
// from a planted address first executes the program's word there: 1 when
// that word is a debug instruction, whose stop ended the run (reported), or
// when a hardware breakpoint that fired in it halted the run (shown).
int brk_install_all(int dev);
// Plant the step engine's temporary stop; -1 on failure (reported); 1 as
// for brk_install_all when a word is planted at the pc.
int brk_install_temporary(int dev, uint32_t address);
// Take every planted breakpoint out of the target; -1 on a target error.
int brk_remove_all(int dev);
int brk_remove_temporary(int dev);
// Executes one instruction and waits for its stop: 0; 1 when it was a
// debug instruction at the pc, which stopped the device before it ran (the
// program's own stop); -1 on failure. *hw_hit, when asked for, becomes 1
// when the hardware breakpoint fired in the step (a data access of the
// instruction, or the fetch of the next, compared with the step's stop),
// whose status the step does not keep.
int run_single_step_wait(int dev, int* hw_hit = nullptr);
// The run goes on from the address the chip stands at. Where one of the run
// service's words is planted there, the program's word runs first, once (the
// step over it, brk_step_over; with show the stop is shown meanwhile), and
// what it did is served as at any stop of the run: the program's own debug
// instruction ends the run (run_program_stop), a hit of the hardware
// breakpoint in a go (a data access, the fetch behind it) is its pass. A C
// library request or a software breakpoint's pass where it lands is served
// when the chip, going on, stops there, or at once when the run ends there.
// 1 when the run ended in it (reported or shown), 0 when it goes on, -1 on
// a failure (a failed transfer not reported).
int run_go_on_from(int dev, uint32_t at, int show, int no_display);
// The program's own debug instruction stopped the device: the run is over
// ("Stopped at debug instruction in user program"), the planted words of a
// go (or of a run with h) and the step engine's are taken out. With
// before_debug the chip stands before that instruction: it runs now, so that
// what it ends (a loop's pass, an interrupt's vector) is made before the
// stop shows the state, and the C library request and the passes of the
// software breakpoints where the chip then stands are served. -1 on a
// failure (reported; nothing else done).
int run_program_stop(int dev, int before_debug);
void run_show_stop(int dev, int no_display);
// A step of run_count instructions starts: the C library stops are
// planted, so that a request on the way is served and the count goes on.
// 0 started, 1 over already (shown: it ended in the step over a planted
// word at the pc, or the program's own stop there, reported), -1 on a
// failure (reported, the device stopped).
int run_step_start(int dev);
// The same step goes on from where the chip stands: a planted word at the pc
// is stepped over first, as one of the count. As run_step_start, but a
// failure is not reported.
int run_step_on(int dev);
// Continues a run that is not over: 1 success, 0 failure.
int run_restart(int dev);
// A breakpoint's x action left a run request that goes on from its stop
// (the action's step, trace, next, until, finish or call, or a go past an
// occurrence): the boundary where the chip stands counts for it, as the
// simulator counts it, and the run ends there (shown) or goes on one
// instruction at a time, the breakpoints seen at every boundary (a go goes
// on with its breakpoints planted). planted_out: the action took the
// planted words and the comparator out, and the run programs the comparator
// of the enabled hardware breakpoint again. 0; -1 on a failure (reported,
// the device stopped).
int run_action_go_on(int dev, int planted_out);

// The steps of the above: 1 success, 0 failure.
int brk_plant_software(int dev, break_rec* rec);
int brk_program_hardware(int dev, break_rec* rec);
int brk_plant_cio_stops(int dev);
int brk_clear_hardware(int dev);
// 1 true, 0 false.
int brk_eval_condition(break_rec* rec);
int brk_eval_c_condition(break_rec* rec);
// Runs the command text of an x action as a command line of the device,
// keeping the parse state of the line that started the run; the command
// language sets it (null: the action runs nothing).
extern void (*brk_command_runner)(int dev, const char* command);
// Applies a fired breakpoint; 0, -1 when its command removed the device, 1
// when its command's step goes on from the stop (the stop being served is
// over, and the step's stops are served as any run's).
int brk_hit(int dev, break_rec* rec, int* halt, int* show, int* no_display);

// The temporary stop of device dev (a record of its own, never in the list).
break_rec* brk_temp_stop(int dev);
// The program word a planted debug word covers at the address (the word
// below every planting there), or the word in memory when nothing is planted.
int brk_original_word(int dev, uint32_t address, uint32_t* word);
// The debug word last planted at the address and the program word under
// every planting there, as planted (nothing is read); 0 when nothing is.
int brk_planted_words(int dev, uint32_t address, uint32_t* planted, uint32_t* original);
// Whether one of the run service's debug words stands at the address.
int brk_planted_at(int dev, uint32_t address);
// Count of debug words planted on device dev (tests).
int brk_planted_count(int dev);
// What the step over the program's word under a planted address did.
struct brk_step {
  int own;     // it is a debug instruction: its stop halted the chip before it ran
  int hw_hit;  // the hardware breakpoint fired in it (its data access, the fetch behind it)
};
// Executes the program's word at the address once: the words planted there
// give way to it for the step and are planted again after it (a stop shown
// meanwhile, with show, sees the program's word). 0; -1 when nothing is
// planted there or a transfer failed.
int brk_step_over(int dev, uint32_t address, brk_step* what, int show, int no_display);

// Debug-port status bits of "oscr".
constexpr uint32_t RUN_OSCR_DEBUG = 0x100;
constexpr uint32_t RUN_OSCR_HW = 0x200;
constexpr uint32_t RUN_OSCR_TRACE = 0x400;
// The unconditional debug instruction word.
constexpr uint32_t RUN_DEBUG_WORD = 0x200;

// Register access by name on device dev: 1 / 0.
int run_reg_read(int dev, const char* name, uint32_t* value);
int run_reg_write(int dev, const char* name, uint32_t value);

}  // namespace DSP_NS
