// The session state file: every device slot with its registers, memory,
// breakpoints, watches, streams and session lines.
#pragma once
#include <string>
#include <vector>

#include "base/config.h"

namespace DSP_NS {

// Writes every device slot. 0 success, 1 failure: the caller reports it
// with the file's name and, where errno is not 0, the system's reason; 2
// nothing was written, for a reason already reported (the file could not
// be made, a device runs).
int state_save(const char* path);
// Slots first..last. 0 success, 1 or 2 failure as state_save: the file it
// replaces is kept, and errno is ENOMEM where memory ran out.
int state_write(const char* path, int first, int last);
// 0 success, 1 failure; the caller reports "Error reading file:%s".
// What a successful load could not give back as saved (a word waiting in a
// transmit register) it says in the session after it.
int state_read(const char* path);
// Those lines of the last load.
const std::vector<std::string>& state_read_notes();

// What differs between the configurations' files, as data: each
// configuration defines its row.
struct state_file_layout {
  int converter_line;   // converter, chain and position of each device
  int stack_section;    // "[stack]" for cores without CF_HW_STACK
  int range_lists;      // display range lists per block
  int stream_lists;     // data-file lists
  int stream_address;   // records carry address and spare
  int pins_and_history; // pin states, analog values and the execution history
  int paged_images;     // pages of the blocks kept in the paged image
  // The register arrays and the blocks' storage are the model's own state
  // (the simulator): "[memval]" holds each block's storage words, and every
  // word of a register array comes back as written, after the rows' writes
  // have had their effects.
  int own_state;
  const char* io_header;
  // A breakpoint record carries its C condition tree and scope instead of
  // the hardware's access, compare, count and debug-word fields.
  int c_condition_breaks;
  // Highest radix code of a stream record (the simulator's -rs is 5).
  int stream_radix_top;
};
extern const state_file_layout state_layout;

}  // namespace DSP_NS
