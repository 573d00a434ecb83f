// The rows of the Breakpoints window. The kinds they name by the low 8
// bits of a breakpoint's type come from core/brk_kinds.h, as do the
// breakpoint dialogs' lists.
#pragma once
#include <cstdint>
#include <string>

#include "base/config.h"

namespace DSP_NS {

struct break_rec;

// The Breakpoints window's row of a hardware debugger's breakpoint for a
// device type's core flags. prefix carries the memory-space prefix over to
// the next row when a breakpoint names no space ("" before the first).
std::string win_break_row_hw(const break_rec* b, uint32_t flags, std::string& prefix);
// The row of a simulator's breakpoint: its kind and location text.
std::string win_break_row_sim(const break_rec* b);

}  // namespace DSP_NS
