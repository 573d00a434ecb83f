// The command converter's own commands: its sequence run item by item or
// freely, its memory and sequence pointers shown, changed, saved and loaded,
// and the converter reset or the chip forced between debug and user mode.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Converter spaces of the converter operations and the item addresses in X.
enum : int { CC_SPACE_Y = 0, CC_SPACE_X = 1, CC_SPACE_P = 2 };
enum : uint32_t { CC_FLAG_ADDR = 0, CC_DEBUG_ADDR = 1, CC_YPTR_ADDR = 2, CC_XPTR_ADDR = 4 };

// The item named by index (0 flag, 1 xptr, 2 yptr): its name and X address.
const char* cc_item_name(int item);
uint32_t cc_item_address(int item);

// The sequence step breakpoint: an end item planted after the item at YPTR,
// and the pointers put on the next item after the run; 1 / 0 (reported).
int cc_seq_break_set(int dev, uint32_t* yptr, uint32_t* saved, uint32_t* brk, uint32_t* xptr);
int cc_seq_break_clear(int dev, uint32_t yptr, uint32_t saved, uint32_t brk, uint32_t xptr);

}  // namespace DSP_NS
