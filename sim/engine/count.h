// The counter group: cnt1-cnt4 (the breakpoint actions' counters), cyc, eof,
// ictr, jump and stop, the last group of every simulated model.
#pragma once
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

int count_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
// The value is the first word ORed with the second shifted left by 24; cnt1-
// cnt4, cyc and ictr take it, eof, jump and stop keep their sources.
int count_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);

enum : int { COUNT_ROW_CNT1 = 0, COUNT_ROW_CYC = 4, COUNT_ROW_ICTR = 6 };

// The jump flag into its shown word before a state file writes the group's
// words, and back from it once a load put them back: the flag has no other
// place in the file (eof's and stop's sources have theirs).
void count_state_words(sim_device& d, sim_group& g, int loaded);

// The shown words and marks when a mark or a value moved.
void count_update_slow(sim_device& d, sim_group& g);

// The shown words and marks brought up to date with their sources: what the
// group's clock does besides inverting the clock line. Here, so that the
// clock takes it in without a call. Doing it again changes nothing.
__attribute__((always_inline)) inline void count_update(sim_device& d, sim_group& g) {
  uint32_t* shown = g.regs;
  const uint32_t* cnt = d.st->cnt;
  // The usual clock: cyc's change marks are still set (nothing cleared them
  // since the last clock) and no output stream takes it, ictr and the
  // counters are as shown. Setting the marks again would change nothing.
  // ictr moved at an instruction's end: with its marks standing too, taking
  // the new value is all its note would do.
  const uint32_t* at = g.attr;
  if ((at[COUNT_ROW_CYC] & (ATTR_CHANGE | ATTR_OUT)) == ATTR_CHANGE &&
      cnt[0] == shown[COUNT_ROW_CNT1] && cnt[1] == shown[COUNT_ROW_CNT1 + 1] &&
      cnt[2] == shown[COUNT_ROW_CNT1 + 2] && cnt[3] == shown[COUNT_ROW_CNT1 + 3]) {
    uint32_t ictr = d.inst->ictr;
    if (ictr == shown[COUNT_ROW_ICTR] ||
        (at[COUNT_ROW_ICTR] & (ATTR_CHANGE | ATTR_OUT)) == ATTR_CHANGE) {
      shown[COUNT_ROW_ICTR] = ictr & g.desc->rows[COUNT_ROW_ICTR].mask;
      shown[COUNT_ROW_CYC] &= g.desc->rows[COUNT_ROW_CYC].mask;
      return;
    }
  }
  count_update_slow(d, g);
}

// The group's clock.
__attribute__((always_inline)) inline void count_step(sim_device& d, sim_group& g) {
  count_update(d, g);
  d.sig[SIG_CLOCK] ^= 1;
  d.count_stale = false;
}

}  // namespace DSP_NS
