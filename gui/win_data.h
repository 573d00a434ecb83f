// Pieces of the data windows that tests reach directly (the rows a C value
// is split into, the address a Memory window's operand names, the rows of
// the stream windows), and the stream windows' one open action.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/dsp_value.h"

namespace DSP_NS {

struct dbg_state;

// A C value's text cut into the rows of a Watch window, each at most width
// characters: at its line ends, after a comma outside quotes, and at the
// width back to the last blank outside quotes; leading blanks skipped.
std::vector<std::string> win_split_value(const std::string& text, int width);

// The address of a Memory window's address operand: the family whose
// addresses do not fit one 16-bit word joins the operand's second word
// above the low 16 bits of its first.
uint32_t win_memory_address(uint32_t family, const dsp_value& v);

// The rows of a device's Input or Output window: one per stream. With
// timed lists (the simulator), untimed and timed streams in number order,
// each named by its kind.
std::vector<std::string> win_stream_rows(const dbg_state* st, bool output, bool timed_lists);
// Opens (or raises) the current device's Input or Output window.
void win_stream_open(int kind);

}  // namespace DSP_NS
