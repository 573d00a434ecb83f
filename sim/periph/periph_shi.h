// The serial host interface: SPI and I2C, master and slave, with its receive
// FIFO of one or ten words.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

// Words of the group's array: the rows, then the model's state (the state
// file keeps them in this order).
enum : int {
  SHI_HCKR = 0, SHI_HCSR, SHI_HSAR, SHI_HRX, SHI_HTX,
  SHI_SHIFT = 5,        // shift register: bits leave at bit 23, enter at bit 0
  SHI_TX_PENDING = 6,   // interrupt requests, vector base + 0, 2, 4, 8, $A, $C
  SHI_SPARE_PENDING = 7,
  SHI_RX_PENDING = 8,
  SHI_RXF_PENDING = 10,
  SHI_RXE_PENDING = 11,
  SHI_BERR_PENDING = 12,
  SHI_IPR = 13,         // the group's field of ipr
  SHI_FIFO = 15,        // ten words, head first
  SHI_FIFO_COUNT = 25,
  SHI_DIVIDER = 26,     // master clock divider
  SHI_CLOCK = 27,       // master clock level
  SHI_STATE = 28,
  SHI_WORD_HCSR = 29,   // hcsr at the start of the word under way
  SHI_PREV_CLOCK = 30,
  SHI_BITS = 31,
  SHI_ROE_SEEN = 32,    // hcsr was read with HROE set
  SHI_READ_MODE = 33,   // R/W bit of the last address byte
  SHI_BYTES = 34,
  SHI_ADDR_PHASE = 35,
  SHI_PREV_SDA = 36,
  SHI_HREQ_UPDATE = 37,
  SHI_WORDS = 38,
};

// hcsr bits.
enum : uint32_t {
  SHI_HEN = 1u << 0, SHI_HI2C = 1u << 1, SHI_HM0 = 1u << 2, SHI_HM1 = 1u << 3,
  SHI_HFIFO = 1u << 5, SHI_HMST = 1u << 6, SHI_HRQE0 = 1u << 7, SHI_HRQE1 = 1u << 8,
  SHI_HIDLE = 1u << 9, SHI_HBIE = 1u << 10, SHI_HTIE = 1u << 11, SHI_HRIE0 = 1u << 12,
  SHI_HRIE1 = 1u << 13, SHI_HTUE = 1u << 14, SHI_HTDE = 1u << 15, SHI_HRNE = 1u << 17,
  SHI_HRFF = 1u << 19, SHI_HROE = 1u << 20, SHI_HBER = 1u << 21, SHI_HBUSY = 1u << 22,
  SHI_HSEC = 1u << 23,
};

extern const sim_group_ops shi_ops;
extern const char* const shi_io_help[];
// The step of an interface that is off and not master, or an SPI slave
// that no master selects, changes nothing and is skipped; false runs every
// step in full (the tests compare the two).
extern bool shi_skip_idle;

}  // namespace DSP_NS
