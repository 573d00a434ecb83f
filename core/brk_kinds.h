// The kinds of breakpoint each family's debug port knows, by the device
// type's core flags: the break command's keyword lists (its parser makes
// its tables of them), what the breakpoint dialogs offer and what the
// breakpoint listings name. One table, so that the command, the dialogs
// and the Breakpoints window cannot drift apart.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "model/devtype.h"

namespace DSP_NS {

struct brk_word_list {
  const char* const* words;
  int count;
  // The word of index k; "" beyond the list.
  constexpr const char* at(uint32_t k) const { return k < uint32_t(count) ? words[k] : ""; }
};

template <int N> constexpr brk_word_list brk_words_of(const char* const (&a)[N]) { return {a, N}; }

// The lists, in the break command's order (a breakpoint keeps the index).
inline constexpr const char* BRK_HW_W[] = {"pcf", "pcm", "xab1", "xab2"};
inline constexpr const char* BRK_HW_EXT4[] = {"pcf", "pcm", "xab1"};
inline constexpr const char* BRK_HW_FLOAT[] = {"pcf", "pcm", "pcfm", "pdma",
                                               "xa",  "ya",  "xdma", "ydma"};
inline constexpr const char* BRK_HW_ADDR6[] = {"dma", "pa", "xa", "ya"};
inline constexpr const char* BRK_HW_TWO[] = {"pa", "xa", "ya"};
inline constexpr const char* BRK_HW_STD[] = {"pcf", "pcm", "pcfm", "pce", "pa", "xa", "ya"};
inline constexpr const char* BRK_SW_STD[] = {"al", "cc", "cs", "ec", "eq", "es", "ge", "gt", "lc",
                                             "le", "ls", "lt", "mi", "ne", "pl", "nr", "nn"};
inline constexpr const char* BRK_SW_FLOAT[] = {
    "cc",  "cs",   "eq",   "ge",   "gt",   "hi",   "le",   "ls",    "lt",    "mi",  "ne",  "pl",
    "vc",  "vs",   "al",   "fgt",  "flt",  "fge",  "fle",  "fgl",   "finf",  "fgle", "for", "feq",
    "fpl", "ferr", "fngt", "fnlt", "fnge", "fnle", "fngl", "fninf", "fngle", "fun", "fne", "fmi"};
inline constexpr const char* BRK_SW_AL[] = {"al"};
// The conditions of the EXT4 family as its listings name them; its break
// command takes al only.
inline constexpr const char* BRK_SW_EXT4_NAMED[] = {"al", "cc", "cs", "eq", "ge", "gt", "hi", "le",
                                                    "ls", "lt", "mi", "ne", "pl", "vc", "vs"};

// The debug ports, in the order their core flags are tested.
enum brk_port : int {
  BRK_PORT_W,      // the newer port of the 24-bit families: W16 without W24 or EXT4
  BRK_PORT_EXT4,
  BRK_PORT_FLOAT,
  BRK_PORT_ADDR6,  // watches two address conditions
  BRK_PORT_TWO,    // W16 with W24: watches two address conditions
  BRK_PORT_STD,    // every other core, the built-in models among them
  BRK_PORTS
};

constexpr brk_port brk_port_for(uint32_t f) {
  if ((f & CF_W16) && !(f & CF_W24) && !(f & CF_EXT4)) return BRK_PORT_W;
  if (f & CF_EXT4) return BRK_PORT_EXT4;
  if (f & CF_FLOAT) return BRK_PORT_FLOAT;
  if (f & CF_ADDR6) return BRK_PORT_ADDR6;
  if ((f & CF_W16) && (f & CF_W24)) return BRK_PORT_TWO;
  return BRK_PORT_STD;
}

struct brk_kinds {
  brk_word_list hw;        // hardware breakpoint kinds the break command takes
  brk_word_list sw;        // software breakpoint conditions the break command takes
  brk_word_list sw_named;  // the conditions a breakpoint's row names
  bool two_addresses;      // the port watches two address conditions (Set_HW_Break_k83)
  bool y_shown_as_x;       // a y-space address is shown with x:
};

inline constexpr brk_kinds BRK_KINDS[BRK_PORTS] = {
    {brk_words_of(BRK_HW_W), brk_words_of(BRK_SW_STD), brk_words_of(BRK_SW_STD), false, true},
    {brk_words_of(BRK_HW_EXT4), brk_words_of(BRK_SW_AL), brk_words_of(BRK_SW_EXT4_NAMED), false,
     true},
    {brk_words_of(BRK_HW_FLOAT), brk_words_of(BRK_SW_FLOAT), brk_words_of(BRK_SW_FLOAT), false,
     false},
    {brk_words_of(BRK_HW_ADDR6), brk_words_of(BRK_SW_STD), brk_words_of(BRK_SW_STD), true, false},
    {brk_words_of(BRK_HW_TWO), brk_words_of(BRK_SW_STD), brk_words_of(BRK_SW_STD), true, false},
    {brk_words_of(BRK_HW_STD), brk_words_of(BRK_SW_STD), brk_words_of(BRK_SW_STD), false, false},
};

constexpr const brk_kinds& brk_kinds_for(uint32_t core_flags) {
  return BRK_KINDS[brk_port_for(core_flags)];
}

}  // namespace DSP_NS
