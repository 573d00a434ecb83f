// Device instances and the current-device globals.
#pragma once
#include <cstdint>

#include "core/alloc.h"
#include "core/config.h"
#include "core/dbg_state.h"

namespace DSP_NS {

struct device_type;
struct device_type_ext;

struct device_inst {
  int32_t type_index;
  int32_t number;
  uint32_t** reg_cache;      // one array per register group
  struct block_rec {
    mem_image image;         // paged memory image of the block
    uint32_t* contents;      // contents buffer, or null
    int32_t switched_out;    // 1 while the operating mode maps the block out
  }* blocks;
  swap_slot* swap_free;      // free slots of the swap file
  FILE* swap_file;
  void* pins;                // pin states
  uint32_t pc;
  uint32_t cyc;
  uint32_t ictr;
  uint32_t* space_words;     // one per space code
  uint32_t flags;            // 0x20 switched off; sim_status in the simulator
  int32_t abort;             // pending user interrupt
  char workdir[256];
  int32_t clock_khz;
  int32_t debug_clock_khz;
  int32_t debug_clock_enabled;
  uint32_t go_start[2];
  int32_t explicit_start;
  uint32_t* ext_data;
};
constexpr uint32_t DEV_SWITCHED_OFF = 0x20;

extern device_inst* device_inst_table[DEV_LIMIT];
extern dbg_state* dbg_state_table[DEV_LIMIT];

// The current device: one and the same defined device.
extern int cur_device;
extern device_inst* cur_inst;
extern const device_type* cur_type;
extern const device_type_ext* cur_ext;
extern dbg_state* cur_state;

int dev_define(int n, const char* model);
void dev_free(int n);
void dev_select(int n);
int dev_read_all_regs(int n);
int dev_reset_current();
void dev_reset_state();
// Makes device n's instance, type, extension and state current without
// changing cur_device (command execution and the line readers).
void dev_make_current(int n);

}  // namespace DSP_NS
