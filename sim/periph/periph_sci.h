// The serial communication interface (group "sci"): its operations, the
// words of its register array, and its data-file keywords.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

extern const sim_group_ops sci_ops;
// "idle" and "break", else an 8-bit number in the stream's radix; the value
// also waits in the instance as the next timed character.
int sci_io_parse(sim_device& d, int group, const char* text, int radix, dsp_value* value);
int sci_io_print(const dsp_value* value, int radix, char* text, size_t size);
extern const char* const sci_io_help[];

enum : int {
  SCI_SCCR = 0, SCI_SCR = 1, SCI_SRX = 2, SCI_SSR = 3, SCI_STX = 4, SCI_STXA = 5,
  SCI_RX_SHIFT = 11, SCI_RX_TIMED_VALUE = 12, SCI_BAUD_COUNT = 13, SCI_RX_BITS = 14,
  SCI_TX_BIT_INDEX = 15, SCI_RX_START_COUNT = 16, SCI_DIVIDER_COUNT = 17,
  SCI_PRESCALE_COUNT = 18, SCI_PHASE_COUNT = 19, SCI_RX_CLOCK_EDGES = 20, SCI_TX_CHAR = 22,
  SCI_RX_EXC_PENDING = 23, SCI_RX_PENDING = 24, SCI_TX_PENDING = 25, SCI_IDLE_PENDING = 26,
  SCI_TIMER_PENDING = 27, SCI_RX_ACTIVE = 28, SCI_ADDRESS_PENDING = 30, SCI_STATUS_SEEN = 31,
  SCI_TX_ACTIVE = 32, SCI_AFTER_BREAK = 33, SCI_TX_EXTRA_KIND = 36, SCI_RESTART = 37,
  SCI_IDLE_REQUEST = 38, SCI_BREAK_REQUEST = 39, SCI_TX_IDLE = 40, SCI_PIN_SELECT = 42,
  SCI_PORT_DDR_COPY = 43, SCI_IPR_FIELD = 44, SCI_PINS_ENABLED = 45, SCI_PORT_DATA_COPY = 46,
  SCI_TX_CLOCK_EDGES = 47, SCI_TX_FRAME = 48, SCI_TX_FRAME_END = 61, SCI_WORDS = 64,
};

// Bits of the group's flags word that the SCI and the stream service share.
enum : uint32_t {
  SCI_FLAG_ACTIVE = GRPF_ACTIVE,
  SCI_FLAG_TIMED_DUE = GRPF_TIMED_DUE,
  SCI_FLAG_START = GRPF_TIMED_START,
};

}  // namespace DSP_NS
