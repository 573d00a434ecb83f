// The digital audio transmitter (group "dax"): its operations and the words
// of its register array.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

extern const sim_group_ops dax_ops;
extern const char* const dax_io_help[];

enum : int {
  DAX_XADRA = 0, DAX_XADRB = 1, DAX_XCTR = 2, DAX_XSTR = 3,
  DAX_LATCHED_B = 4, DAX_SUBFRAME_SHIFT = 5, DAX_PARITY = 6, DAX_LATCHED_CTR = 7,
  DAX_BITS_LEFT = 9, DAX_UNDERRUN_PENDING = 10, DAX_BLOCK_PENDING = 11, DAX_EMPTY_PENDING = 12,
  DAX_IPR_FIELD = 13, DAX_NEXT_IS_B = 14, DAX_STOP_REQUEST = 16, DAX_PREV_ACI = 17,
  DAX_CELL_DIVIDER = 18, DAX_XAUR_SEEN = 20, DAX_FRAME_COUNT = 21, DAX_HELD = 22,
  DAX_PREV_PHASE = 24, DAX_FRAME_STATE = 25, DAX_WORDS = 36,
};

}  // namespace DSP_NS
