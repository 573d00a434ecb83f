// The two rows of the control-operation table: one per link. Each target
// operation picks its row by the link flag on every call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct tgt_link_ops {
  int (*go)(int n);
  int (*step)(int n, long count);
  int (*stop)(int n);
  int (*reset_user)(int n);
  int (*reset_debug)(int n);
  int (*in_debug_mode)(int n, int* flag);
  int (*poll_stopped)(int n);
  int (*connect)(int n);
  int (*cc_read)(int n, int space, uint32_t address, int count, uint32_t* words);
  int (*cc_write)(int n, int space, uint32_t address, int count, const uint32_t* words);
  int (*cc_fill)(int n, int space, uint32_t address, int count, const uint32_t* word);
  int (*cc_run_sequence)(int n);
  int (*cc_reset)(int n);
  int (*cc_service)(int n);
  int (*version_text)(int n, char* text, size_t cap);
  int (*jtag_ir)(int converter, int chain, int position, int length);
  void (*set_timeout)(int seconds);
  void (*set_io_address)(uint32_t base);
  int (*get_timeout)();
  uint32_t (*get_io_address)();
};

extern const tgt_link_ops tgt_board_ops;
extern const tgt_link_ops tgt_client_ops;

// Whether the current core adds a REP count to a step (cores with core flag
// 0x200, or 0x10000000 and 0x04000000 together).
bool tgt_core_counts_rep();

}  // namespace DSP_NS
