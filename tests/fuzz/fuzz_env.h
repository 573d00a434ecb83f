// What the fuzz targets of the debugger's readers stand on: one 81022 as
// device 0 on the emulated board, the quiet front end, a virtual clock, a
// scratch folder as the working directory; and the snapshots a target
// compares to show what a reader promises (a refused input changes nothing).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"

namespace fuzz {

// Once per process (LLVMFuzzerInitialize): the folder, the board, the device.
void init();
// Device 0 as every input finds it: defined afresh, current, in the scratch
// folder, the other slots free, the chip's memory and registers at their
// fixed pattern. A target calls it at the end of each input (and init at the
// start of the run), so that an input frees what it allocated and libFuzzer's
// leak check stays quiet on inputs that leak nothing.
void fresh_device();

// Reads every register of device 0 into its caches, as the session's
// displays do: the caches then hold what the chip holds.
void read_registers();

// What a reader may change on the target: every word of the chip's P, X and
// Y memory, its core registers, stack and debug port, and device 0's
// register caches. Taken into the same storage again and again (a target
// keeps its states for the whole run).
struct target_state {
  std::vector<uint32_t> mem;
  std::vector<uint32_t> regs;
  bool operator==(const target_state& o) const { return mem == o.mem && regs == o.regs; }
  bool operator!=(const target_state& o) const { return !(*this == o); }
};
void snapshot(target_state* s);
// The registers of a snapshot alone.
void read_state_registers(target_state* s);
// Puts the chip's memory back as the state holds it.
void restore_memory(const target_state& s);
// First difference, for the failure message.
std::string describe_difference(const target_state& a, const target_state& b);

// The save command's address blocks that cover every word that differs
// between the two states, one range per space ("" when none differs).
std::string changed_blocks(const target_state& a, const target_state& b);

// A word of the chip's memory by board space (0 P, 1 X, 2 Y).
uint32_t chip_word(int space, uint32_t address);
void set_chip_word(int space, uint32_t address, uint32_t word);

// Runs one command line on device 0.
void run(const std::string& line);

// The two states are the same; else the first difference is told.
void check_same(const target_state& before, const target_state& after, const char* what);
// The same for memory only.
void check_same_memory(const target_state& before, const target_state& after, const char* what);

}  // namespace fuzz
