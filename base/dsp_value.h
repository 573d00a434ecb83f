// A value of the DSP expression evaluator and of every parsed command token.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// The DSP's 24-bit data word.
constexpr uint32_t WORD24_MASK = 0xffffff;

struct dsp_value {
  double fval;        // the value when the floating flag is set
  uint32_t lo;        // least significant target word (or the whole 32-bit value)
  uint32_t mid;       // second target word
  uint32_t hi;        // third target word (extension word of an accumulator)
  uint32_t addr;      // address of a memory reference or of a label
  uint32_t space;     // memory-space code of that address; 4 = symbol without space
  uint32_t flags;     // DV_* below
  uint16_t row;       // register row (token use)
  uint16_t op;        // comparison operator of a register-compare token
  uint16_t blk;       // register group or memory block index
  uint16_t dev;       // device of a register or address operand
};

enum : uint32_t {
  DV_W1 = 0x01,            // one target word
  DV_W2 = 0x02,            // two target words
  DV_W3 = 0x04,            // three target words
  DV_WORDS = 0x07,
  DV_FORCE_LONG = 0x10,    // ">"
  DV_FORCE_SHORT = 0x20,   // "<"
  DV_FORCE_IO = 0x40,      // "<<"
  DV_FORCED = 0x70,
  DV_INT = 0x100,
  DV_FLOAT = 0x200,
  DV_PLAIN = 0x2000,       // result of a comparison or logical operator
  DV_MEMREF = 0x4000,      // address and space are valid
  DV_FORMAT_MASK = 0xFFFC0000u,  // bits 18-31 copied from a value_format
};

// Display radix codes, in the order of the radix keywords b, d, f, h, u.
enum : int { RADIX_BIN = 0, RADIX_DEC = 1, RADIX_FRAC = 2, RADIX_HEX = 3, RADIX_UNS = 4 };

}  // namespace DSP_NS
