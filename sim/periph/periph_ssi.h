// The synchronous serial interface (group "ssi"): its operations, the words
// of its register array, and its data-file keyword.
#pragma once
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

extern const sim_group_ops ssi_ops;
// Clocks in which the SSI provably changes nothing but its no-edge marks,
// and clocks within a word that only shift, take short paths, and the SSI
// sleeps through quiet clocks; off, every clock takes the full path (the
// tests compare the two).
extern bool ssi_skip_quiet;
// Inside a word, pairs of bits that repeat the pair before them are worked
// out at once in a word nap, not edge by edge (off: edge by edge; the tests
// compare the two).
extern bool ssi_pair_runs;
// The device was taken back where its stretch began: a word plan made for
// it since is dropped (sim_periph_drop_plans).
void ssi_drop_plans(const sim_device& d);
int ssi_io_parse(sim_device& d, int group, const char* text, int radix, dsp_value* value);
int ssi_io_print(const dsp_value* value, int radix, char* text, size_t size);
// The help lines of the group's data files, ended by a null.
extern const char* const ssi_io_help[];

// The register array: the rows, then the model's state (kept in this order
// by the state file).
enum : int {
  SSI_CRA = 0, SSI_CRB = 1, SSI_RX = 2, SSI_SSISR = 3, SSI_TSR = 4, SSI_TX = 5,
  SSI_TX_FS_BIT = 9, SSI_RX_STREAM_WORD = 10, SSI_TX_SHIFT = 11, SSI_TX_MSB_MASK = 12,
  SSI_RX_SHIFT = 13, SSI_TX_OUT_WORD = 14, SSI_TX_LSB_MASK = 15, SSI_PIN_SELECT = 16,
  SSI_ROE_SEEN = 20, SSI_TUE_SEEN = 21, SSI_RX_FS_SEEN = 22, SSI_TX_FS_SEEN = 23,
  SSI_IF0_LATCHED = 24, SSI_IF1_LATCHED = 25, SSI_OF0_LATCHED = 26, SSI_OF1_LATCHED = 27,
  SSI_RX_SLOTS = 28, SSI_RX_DC_NEXT = 29, SSI_RX_WL_USED = 30, SSI_RX_PAIRS = 31,
  SSI_RX_WL_NEXT = 32, SSI_RE_LATCHED = 33, SSI_RX_ENABLED = 34, SSI_RESET_MARK = 35,
  SSI_RX_TOGGLE = 37, SSI_RX_SYNC = 38, SSI_RX_FRAME_START = 39, SSI_RX_WORD_READY = 40,
  SSI_RX_FS_BIT = 41, SSI_RX_FS_LEVEL = 42, SSI_RX_FS_INTERNAL = 43, SSI_RX_FS_PREV = 44,
  SSI_RFS_MARK = 45, SSI_RX_HOLD = 46, SSI_PRESCALE_COUNT = 47, SSI_BIT_CLOCK = 48,
  SSI_RX_PREV_CLOCK = 49, SSI_RX_EVENT = 50, SSI_PORT_DATA_COPY = 51, SSI_RX_STATE = 52,
  SSI_TX_PREV_CLOCK = 53, SSI_TX_EVENT = 54, SSI_SKIP_REQUEST = 55, SSI_TX_STATE = 56,
  SSI_DIVIDER_COUNT = 57, SSI_TX_SLOTS = 58, SSI_TX_DC_NEXT = 59, SSI_TX_WL_USED = 60,
  SSI_TX_PAIRS = 61, SSI_TX_WL_NEXT = 62, SSI_TX_UNDERRUN = 63, SSI_TE_LATCHED = 64,
  SSI_TX_ENABLED = 65, SSI_PORT_DDR_COPY = 66, SSI_TX_TOGGLE = 67, SSI_TX_SKIP = 68,
  SSI_TX_SYNC = 69, SSI_TX_DRIVING = 70, SSI_TX_FRAME_START = 71, SSI_TX_START_NOW = 72,
  SSI_TX_FS_LEVEL = 73, SSI_TX_FS_INTERNAL = 74, SSI_TX_FS_PREV = 75, SSI_TX_HOLD = 76,
  SSI_IPR_FIELD = 77, SSI_RX_EXC_PENDING = 78, SSI_RX_PENDING = 79, SSI_TX_EXC_PENDING = 80,
  SSI_TX_PENDING = 81, SSI_TX_CLOCK_GATE = 82, SSI_RX_CLOCK_GATE = 83, SSI_WORDS = 84,
};

}  // namespace DSP_NS
