// The external memory interface: DRAM and SRAM cycles on its pins, one byte
// or nibble lane at a time, behind a window of registers; and where the DSP
// words of its layout spaces (e0, e1, ...) live in the lane memory em.
#pragma once
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

// ecsr bits.
enum : uint32_t {
  EMI_EBW = 1u << 0, EMI_EINR = 1u << 7, EMI_EINW = 1u << 8, EMI_EMWIE = 1u << 11,
  EMI_EDWE = 1u << 12, EMI_EDRF = 1u << 13, EMI_EBDF = 1u << 14, EMI_EBSY = 1u << 15,
  EMI_EWL2 = 1u << 16, EMI_ERTS = 1u << 17, EMI_EDTM = 1u << 18, EMI_EME = 1u << 23,
  EMI_EAM2 = 1u << 5, EMI_EAM3 = 1u << 6,
};
// ercr bits.
enum : uint32_t { EMI_EOSR = 1u << 20, EMI_ERED = 1u << 22, EMI_EREF = 1u << 23 };

// Rows of the group.
enum : int {
  EMI_EBAR0 = 0, EMI_EOR0, EMI_EDRR0, EMI_ECSR, EMI_EBAR1, EMI_EOR1, EMI_EDRR1, EMI_ERCR,
  EMI_EDWR0, EMI_EDWR1, EMI_EWOR,
  EMI_DATA_SHIFT = 11, EMI_IPR = 12, EMI_WE_PENDING = 13, EMI_RF_PENDING = 14,
  EMIB_WRAP0_PENDING = 15, EMIB_WRAP1_PENDING = 16,
};
// Where the state words of the two variants lie: A keeps the access state
// after its requests, B moves the access kinds up front and the rest by 3.
struct emi_words {
  int access_kind, queued_kind, state, access_ecsr, block;  // block: refresh_divider on
};
constexpr emi_words EMI_A_WORDS = {38, 39, 16, 17, 18};
constexpr emi_words EMI_B_WORDS = {17, 18, 19, 20, 21};
// Offsets in the block.
enum : int {
  EMI_REFRESH_DIVIDER, EMI_REFRESH_PRESCALER, EMI_PRECHARGE, EMI_STROBE, EMI_LANES_LEFT,
  EMI_LANE_INDEX, EMI_ACCESS_ADDRESS, EMI_BASE_INDEX, EMI_WAIT, EMI_LANE_MASK, EMI_LANE_WIDTH,
  EMI_FIRST_LANE_SHIFT, EMI_SRAM_WAIT, EMI_ROW_ADDRESS, EMI_MEMORY_INDEX, EMI_REFRESH_PENDING,
  EMI_NEXT_ADDRESS, EMI_WRITE_DATA, EMI_WORD_ADDRESS, EMI_WRITTEN_WORD,
};
// The words of each variant: A's end with its access kinds, B's with the
// block.
constexpr int EMIA_WORDS = 40, EMIB_WORDS = 41;
static_assert(EMIA_WORDS == EMI_A_WORDS.queued_kind + 1);
static_assert(EMIB_WORDS == EMI_B_WORDS.block + EMI_WRITTEN_WORD + 1);

extern const sim_group_ops emia_ops;
extern const sim_group_ops emib_ops;
extern const char* const emi_io_help[];
// The step of an interface that is off and idle changes nothing and is
// skipped; false runs every step in full (the tests compare the two).
extern bool emi_skip_idle;

}  // namespace DSP_NS
