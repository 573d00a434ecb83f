// Device instances and the current-device globals.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/config.h"
#include "base/dbg_state.h"
#include "base/mem_page.h"
#include "model/devtype.h"

namespace DSP_NS {

struct sim_device;

struct device_inst {
  int32_t type_index;
  int32_t number;
  // What the simulator's clock touches every clock comes first, together.
  uint32_t flags;            // 0x20 switched off; sim_status in the simulator
  int32_t abort;             // pending user interrupt
  uint32_t pc;
  uint32_t cyc;
  uint32_t ictr;
  // Simulator: the global signal words, and the engine's record of the
  // device (sim/engine/engine.h), made when the device is defined.
  uint32_t signals[DEV_GLOBAL_SIGNALS];
  sim_device* engine;
  uint32_t** reg_cache;      // one array per register group
  struct block_rec {
    mem_image image;         // paged memory image of the block
    // Contents buffer, or null; read-only: its writers are the memory
    // layer's own and the simulator's store gate (dev_block_storage).
    const uint32_t* contents;
    int32_t switched_out;    // 1 while the operating mode maps the block out
  }* blocks;
  swap_slot* swap_free;      // free slots of the swap file
  FILE* swap_file;
  uint32_t* pins;            // PIN_STATE_WORDS per pin-state group
  uint32_t* space_words;     // one per space code
  char workdir[256];
  // Link settings; the simulator keeps them unused.
  int32_t clock_khz;
  int32_t debug_clock_khz;
  int32_t debug_clock_enabled;
  uint32_t go_start[2];
  int32_t explicit_start;
  uint32_t* ext_data;
  // Contents buffers owned by this instance (an operating-mode hook may point
  // a block's contents at another block's buffer; only these are freed).
  uint32_t** owned_contents;
};
constexpr uint32_t DEV_SWITCHED_OFF = 0x20;
constexpr int32_t DEV_DEFAULT_CLOCK_KHZ = 10000;
// Working directory after a reset.
constexpr const char* DEV_DEFAULT_WORKDIR = "./";

// A block's contents to write, for the writers that may (a device's reset,
// a state file's load, the simulator's store gate, where a run's stores are
// kept for a take-back); every other reader has them const.
inline uint32_t* dev_block_storage(device_inst* inst, int b) {
  return const_cast<uint32_t*>(inst->blocks[b].contents);
}

extern device_inst* device_inst_table[DEV_LIMIT];
extern dbg_state* dbg_state_table[DEV_LIMIT];

// The current device: one and the same defined device.
extern int cur_device;
extern device_inst* cur_inst;
extern const device_type* cur_type;
extern const device_type_ext* cur_ext;
extern dbg_state* cur_state;

// Reads the debug-port and then the core registers with change marking; 1 / 0.
int dev_read_all_regs(int n);
// Group caches and marks back to the model's values.
void dev_reset_groups(device_inst* inst, dbg_state* st, const device_type* type);
// Every block back to its initial contents, mapped in, with its display
// records (range maps, access rings) cleared.
void dev_reset_blocks(device_inst* inst, dbg_state* st, const device_type* type);
// Makes device n's instance, type, extension and state current without
// changing cur_device (command execution and the line readers); 1 when n is
// a defined device, else 0 and nothing changes.
int dev_make_current(int n);
// 1 when n is a device number, defined or not.
inline bool dev_in_range(int n) { return n >= 0 && n < DEV_LIMIT; }
// 1 when n is a defined device number.
int dev_defined(int n);
// Finds a file in the current device's working directory (path_find_in).
int path_find_file(const char* name, const char* ext, char* out);
// The same for a file a command opens to read: where none is found, out is
// the path as typed, in the working directory, for the message (the last
// place the search tried, the name's last part alone, names another file).
int path_find_or_typed(const char* name, const char* ext, char* out);
// The same for a name that is there but cannot be read (path_find_unreadable_in).
int path_find_unreadable(const char* name, const char* ext, std::string* out, int* err);
// The file a load reads: name with ext, else with alt (when given), in the
// working directory's search. When neither can be read but one is there (a
// link to nothing, a link loop, no read right, a path too long), path names
// that one, whole, and the answer is the reason; else 0, and path holds the
// file found or the last path tried, whole.
int path_find_input(const char* name, const char* ext, const char* alt, std::string* path);
// The file found is there and is a regular file that can be read; else
// reported, with its path and the reason.
bool path_readable_input(const std::string& path, int err);

// Clears the instance flags, dis_continue, the block change words and the
// change marks of every register of the current device.
void dev_clear_change_marks();

// Block of the current model that holds the address, or -1 when the model
// has no block of that space (unknown or out-of-range space codes included).
int dev_block_for(int space, uint32_t address);
// The same for a given model.
int dev_block_in(const device_type* type, int space, uint32_t address);

// Puts the previously current instance, type, extension and state back when
// it goes out of scope; the per-device entry points that must restore the
// current device use one of these.
struct dev_scope {
  device_inst* inst;
  const device_type* type;
  const device_type_ext* ext;
  dbg_state* state;
  bool restore = true;     // cleared where the new device is to stay current
  dev_scope();
  ~dev_scope();
  dev_scope(const dev_scope&) = delete;
  dev_scope& operator=(const dev_scope&) = delete;
};

}  // namespace DSP_NS
