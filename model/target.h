// Target operations: what the shared core asks of the device behind each
// device number. Every configuration provides all of them in its own files:
// the hardware's run driver and transfers over the board or the converter
// client (link/), the simulator's (sim/). Device operations work on the
// current instance: callers make device n current first. Results: 1
// success, 0 failure unless said.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Opens the link named by the address text (the board's or a converter's)
// and creates the session ring that all devices share; 1 on success.
int tgt_open_link(const char* address);
void tgt_close_link();
int tgt_connect(int n);

// The target's own record of device n: made when the device is defined,
// after its debugger state is reset (1 / 0: the definition then fails), and
// dropped before the device is freed. The hardware keeps none; the
// simulator's engine keeps the device's clock and hardware state there and
// starts it with a hardware reset.
int tgt_device_attach(int n);
void tgt_device_detach(int n);
// The record of a device renewed in place (dev_renew) made as attach makes
// it, in the room the old one held; 1 / 0 as attach.
int tgt_device_renew(int n);
// A state file is about to write device n's register words (loaded 0), or
// has put them back (1): the target puts what it keeps elsewhere into them,
// or brings it in line with them (the simulator's models).
void tgt_state_words(int n, int loaded);

// Run control and state.
// What the configuration's run driver leaves to the run commands, and the
// forms they take with it; defined beside the configuration's run control.
struct run_driver_options {
  // A run command starts the device itself (breakpoints planted, then go or
  // step on the target) and clears its change marks; else the driver runs
  // it from its request once the session waits, and the command only marks
  // it running.
  bool command_starts;
  // step and trace also count clock cycles ("cy").
  bool counts_cycles;
  // The wait command serves running devices between its passes, as the key
  // read does; else the driver would run them to their stop.
  bool serves_while_waiting;
  // The run service polls a running device and services its stops; else
  // the engine services each stop as it runs the device.
  bool polls_stops;
};
extern const run_driver_options run_options;
// While a breakpoint's x action runs its command: the device of the action
// (else -1). A run command there only sets its request: the run service goes
// on with it from the breakpoint's stop.
extern int brk_action_dev;
// The one rule of every command that starts device n (the run commands, a
// call of a target function): it starts the device itself only where the
// configuration's commands start devices and no breakpoint's action of the
// device is running its command; else it only sets the request.
inline bool run_command_starts(int n) { return run_options.command_starts && brk_action_dev != n; }
int tgt_go(int n);
int tgt_step(int n, long count);
int tgt_stop(int n);
int tgt_reset_user(int n);
int tgt_reset_debug(int n);
int tgt_in_debug_mode(int n, int* flag);
// 1 stopped, 0 running, -1 error.
int tgt_poll_stopped(int n);
// 1 while device n's chip runs as far as the target knows (started, or
// found out of debug mode, and not seen stopped since): the transfers below
// then refuse it and touch nothing. A simulated device is always in reach: 0.
int tgt_device_runs(int n);
// A pass of a wait loop with nothing to do for ms milliseconds: the
// hardware's running chips go on meanwhile (emulated ones are run for that
// time instead of the process sleeping); otherwise a sleep.
void tgt_wait_pass(unsigned ms);
// Repeat count of a REP instruction at pc, added to *count; 1 / 0.
int tgt_add_rep_count(int n, long* count);
// "Command Converter monitor revision {..}" or the converter's software line.
int tgt_version_text(int n, char* text, size_t cap);

// Transfers on the debug path. Memory by space kind (TGT_P, TGT_X, TGT_Y),
// any count; core registers by their debug-path index; debug-port registers
// by index (TGT_TESK_REGS of them).
enum : int { TGT_P = 0, TGT_X = 1, TGT_Y = 2 };
constexpr int TGT_TESK_REGS = 15;
int tgt_mem_read(int n, int kind, uint32_t address, uint32_t count, uint32_t* words);
int tgt_mem_write(int n, int kind, uint32_t address, uint32_t count, const uint32_t* words);
int tgt_mem_fill(int n, int kind, uint32_t address, uint32_t count, uint32_t word);
int tgt_core_read(int n, int first, int count, uint32_t* words);
int tgt_core_write(int n, int first, int count, const uint32_t* words);
int tgt_tesk_read(int n, int first, int count, uint32_t* words);
int tgt_tesk_write(int n, int first, int count, const uint32_t* words);

// A count that moves with every operation that may have changed what a
// read of a device's memory gives (a write of memory or registers, a run,
// a stop, a reset, a poll, a connection): equal counts around host code
// mean that no memory read since the first can differ. A target that cannot
// tell gives a new count at every call.
uint32_t tgt_memory_changes();

// The converter's own memory (space 0 Y, 1 X, 2 P).
int tgt_cc_write_word(int n, int space, uint32_t address, const uint32_t* word);
int tgt_cc_fill(int n, int space, uint32_t address, int count, const uint32_t* word);

// Chain settings: the setters have no effect and the queries give the
// one-device answers.
void tgt_set_chain_position(int n, int converter, int chain, int position);
void tgt_chain_position(int n, int* converter, int* chain, int* position);
int tgt_converter_of(int n);
int tgt_chain_length(int converter, int chain);
int tgt_set_jtag_ir_length(int converter, int chain, int position, int length);
// Forgets the chain members the link learned.
void tgt_chain_clear();

}  // namespace DSP_NS
