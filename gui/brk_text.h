// Breakpoints as the GUI shows them. The type keywords of the break
// command as the debug ports of the families know them: hardware
// breakpoint kinds (by the low 8 bits of a hardware breakpoint's type) and
// software breakpoint conditions; the breakpoint dialogs offer them. And
// the rows of the Breakpoints window.
#pragma once
#include <cstdint>
#include <string>

#include "base/config.h"

namespace DSP_NS {

struct break_rec;

struct brk_names {
  const char* const* names;
  int count;
  const char* at(uint32_t k) const { return k < uint32_t(count) ? names[k] : ""; }
};

namespace brk_lists {
inline constexpr const char* hw_w[] = {"pcf", "pcm", "xab1", "xab2"};
inline constexpr const char* hw_1000000[] = {"pcf", "pcm", "xab1"};
inline constexpr const char* hw_80[] = {"pcf", "pcm", "pcfm", "pdma", "xa", "ya", "xdma", "ydma"};
inline constexpr const char* hw_200[] = {"dma", "pa", "xa", "ya"};
inline constexpr const char* hw_two[] = {"pa", "xa", "ya"};
inline constexpr const char* hw_std[] = {"pcf", "pcm", "pcfm", "pce", "pa", "xa", "ya"};
inline constexpr const char* sw_17[] = {"al", "cc", "cs", "ec", "eq", "es", "ge", "gt", "lc",
                                        "le", "ls", "lt", "mi", "ne", "pl", "nr", "nn"};
inline constexpr const char* sw_15[] = {"al", "cc", "cs", "eq", "ge", "gt", "hi", "le",
                                        "ls", "lt", "mi", "ne", "pl", "vc", "vs"};
inline constexpr const char* sw_al[] = {"al"};
inline constexpr const char* sw_36[] = {
    "cc",  "cs",  "eq",   "ge",  "gt",  "hi",   "le",  "ls",   "lt",    "mi",    "ne",   "pl",
    "vc",  "vs",  "al",   "fgt", "flt", "fge",  "fle", "fgl",  "finf",  "fgle",  "for",  "feq",
    "fpl", "ferr", "fngt", "fnlt", "fnge", "fnle", "fngl", "fninf", "fngle", "fun", "fne", "fmi"};
}  // namespace brk_lists

template <int N> constexpr brk_names brk_names_of(const char* const (&a)[N]) { return {a, N}; }

// Core-flag tests of the debug ports.
// The newer port of the 24-bit families: 0x10000000 set, 0x4000000 clear.
inline bool brk_port_w(uint32_t f) { return (f & 0x10000000) && !(f & 0x4000000); }
// The ports that watch two address conditions joined by a logical option.
inline bool brk_port_two(uint32_t f) {
  return (f & 0x200) || ((f & 0x10000000) && (f & 0x4000000));
}

// The Breakpoints window's row of a hardware debugger's breakpoint for a
// device type's core flags. prefix carries the memory-space prefix over to
// the next row when a breakpoint names no space ("" before the first).
std::string win_break_row_hw(const break_rec* b, uint32_t flags, std::string& prefix);
// The row of a simulator's breakpoint: its kind and location text.
std::string win_break_row_sim(const break_rec* b);

}  // namespace DSP_NS
