// The serial audio interface: a receiver of two data inputs and a
// transmitter of three data outputs, each section with its own bit clock and
// word select, its word timing made by a bit-pair counter whose successor
// state and decode signals come from a fixed table of product terms.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

// Words of the group's array (rows, then the model's state).
enum : int {
  SAI_BRC = 0, SAI_RCS, SAI_RX0, SAI_RX1, SAI_TCS, SAI_TX0, SAI_TX1, SAI_TX2,
  SAI_IPR = 8,
  SAI_RX_EXC_PENDING = 9, SAI_TX_EXC_PENDING, SAI_RX_LEFT_PENDING, SAI_TX_LEFT_PENDING,
  SAI_RX_RIGHT_PENDING, SAI_TX_RIGHT_PENDING,
  SAI_PRESCALE_COUNT = 15, SAI_BIT_CLOCK,
  SAI_RX_SHIFT0 = 17, SAI_RX_SHIFT1, SAI_RX_RUNNING, SAI_RX_EVENT, SAI_RX_CLOCK_LOW,
  SAI_RX_LOGIC_IN, SAI_RX_LOGIC_TERMS, SAI_RX_LOGIC_EXTRA, SAI_RX_DWT, SAI_RX_LOGIC_OUT,
  SAI_RX_OFF, SAI_RX_DEC_A, SAI_RX_DEC_B, SAI_RX_DEC_C, SAI_RX_DEC_D, SAI_RX_TRANSFER,
  SAI_RX_PREV_DEC_A, SAI_RX_PREV_EVENT, SAI_RX_RIGHT_NEXT, SAI_RX_PREV_TRANSFER,
  SAI_RX0_UNREAD, SAI_RX1_UNREAD, SAI_RX_OVERRUN, SAI_RX_WS_STATE, SAI_RX_COUNT,
  SAI_RX_WS_INTERNAL, SAI_RX_WS_LEVEL,
  SAI_RX_WS_DELAYED = 45, SAI_RX_WS_DELAY_STATE, SAI_RX_CLOCK_HIGH, SAI_TX_OFF,
  SAI_TX_SHIFT0, SAI_TX_SHIFT1, SAI_TX_SHIFT2, SAI_TX_RUNNING, SAI_TX_PREV_TRANSFER,
  SAI_TX_CLOCK_LOW, SAI_TX_PREV_CLOCK_LOW, SAI_TX_CLOCK_HIGH, SAI_TX_PREV_CLOCK_HIGH,
  SAI_TX_PHASE, SAI_TX_UNWRITTEN, SAI_TX_LOGIC_OUT, SAI_TX_LOGIC_IN, SAI_TX_LOGIC_TERMS,
  SAI_TX_LOGIC_EXTRA, SAI_TX_COUNT, SAI_TX_DEC_A, SAI_TX_DEC_B, SAI_TX_DEC_C, SAI_TX_DEC_D,
  SAI_TX_DEC_E, SAI_TX_DEC_F, SAI_TX_DEC_G, SAI_RX_PREV_CLOCK_LOW, SAI_RX_PREV_CLOCK_HIGH,
  SAI_RX_PHASE, SAI_TX_TRANSFER_STATE, SAI_RX_RESYNC_WAIT, SAI_TX_WS_STATE,
  SAI_TX_WS_DELAY_STATE, SAI_TX_UNDERRUN, SAI_TX_DWE, SAI_RX_HOLD, SAI_RX_TRANSFER_STATE,
  SAI_RX_WS_SAMPLE,
  SAI_TX_TRANSFER = 85, SAI_TX_BIT0, SAI_TX_BIT1, SAI_TX_BIT2,
  SAI_TX_EVENT = 90, SAI_TX_PREV_DEC_A, SAI_TX_PREV_EVENT, SAI_TX_RIGHT_NEXT,
  SAI_TX_WS_INTERNAL, SAI_RX_PAIR_LOADED, SAI_TX_HOLD, SAI_TX_WS_LEVEL, SAI_TX_WS_SAMPLE,
  SAI_TX_WS_DELAYED, SAI_TX_RESYNC_WAIT,
  SAI_TX_SHIFT_ENABLE = 102, SAI_TX_SHIFT_STATE, SAI_SDO0_ACTIVE, SAI_SDO1_ACTIVE,
  SAI_SDO2_ACTIVE, SAI_TX_OUTPUT_STATE, SAI_TX_PREV_DEC_E,
  SAI_RX_PAIR0 = 110, SAI_RX_PAIR1,
  SAI_WORDS = 112,
};

// Bits of rcs and tcs.
enum : uint32_t {
  SAI_EN0 = 1u << 0, SAI_EN1 = 1u << 1, SAI_T2EN = 1u << 2, SAI_MST = 1u << 3,
  SAI_DIR = 1u << 6, SAI_LRS = 1u << 7, SAI_CKP = 1u << 8, SAI_REL = 1u << 9,
  SAI_DWT = 1u << 10, SAI_XIE = 1u << 11, SAI_XIL = 1u << 12, SAI_LDF = 1u << 14,
  SAI_RDF = 1u << 15,
};

extern const sim_group_ops sai_ops;
extern const char* const sai_io_help[];
// The step of an interface with both sections off changes nothing once one
// such step ran, nor does that of a slave receiver waiting for its first bit
// clock with the transmitter off: both are skipped; false runs every step in
// full.
extern bool sai_skip_idle;

// The counter logic of a section: from its count and control register the
// next count and the decode signals (bit 0 a, 1 b, 2 c, 3 d, and for the
// transmitter 4 e, 5 f, 6 g).
struct sai_logic {
  uint32_t next;
  uint32_t decodes;
};
sai_logic sai_counter_step(bool transmitter, uint32_t count, uint32_t control);

// Data files of the group (a sim_io_parse_fn). A value text "rx0:rx1" (or
// one value for both) becomes the pair in the low and middle words of the
// value, marked DV_KEYWORD; the pair is loaded into the receive shift
// registers at the next receive transfer.
int sai_io_parse(sim_device& d, int group, const char* text, int radix, dsp_value* out);
void sai_load_input_pair(sim_device& d, sim_group& g, const dsp_value& v);
// A transfer's output value: tx0, tx1 and tx2 in the low, middle and high
// words, tcs in the address. Printed as "tx0:tx1:tx2" in the stream's radix
// code (a sim_io_print_fn: 0 binary and 1 decimal signed, 2 fractions, 3
// hexadecimal, 4 unsigned), adjusted by the transmitter's word length; 1, or
// 0 for a code that prints nothing.
int sai_io_print(const dsp_value* v, int radix, char* out, size_t size);

}  // namespace DSP_NS
