// The converter monitor's command sequences: items in converter Y memory,
// walked from YPTR, with the data they use in X memory from XPTR.
#pragma once
#include <cstdint>

#include "zelt/emu_chip.h"

namespace zelt {

// Converter X memory words the monitor keeps.
enum : uint32_t {
  EMU_CC_FLAG = 0,      // the last status an item read from the debug port
  EMU_CC_DEBUG = 1,     // bit 0: the chip is in debug mode
  EMU_CC_YPTR = 2,      // the current item
  EMU_CC_XPTR = 4,      // the data of the next item that takes data
  EMU_CC_REVISION = 8,  // monitor revision in the low 12 bits
};

// Item kinds (low byte of the item word; bits 8-15 name a debug-port
// register where the kind uses one).
enum : uint32_t {
  EMU_SEQ_END = 1,     // the run stops here
  EMU_SEQ_LATCH = 2,   // opilr and opdbr from the two X words at XPTR; XPTR += 2
  EMU_SEQ_WRITE = 4,   // register r = value (next Y word) under mask (the one after)
  EMU_SEQ_STATUS = 10, // FLAG = register r
};

// The converter's own data memories as the sequence runner sees them; words
// are addressed modulo size.
struct emu_cc_mem {
  uint32_t* x;
  uint32_t* y;
  uint32_t size;
};

// Runs the sequence from YPTR until an end item or an item the monitor does
// not know, where YPTR is left; at most max_items items. Returns the number
// of items executed.
int emu_cc_run_sequence(emu_cc_mem mem, emu_chip* chip, int max_items);

}  // namespace zelt
