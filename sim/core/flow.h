// Program control of the simulated core: the hardware system stack, DO loops
// and REP, the interrupt requests of the core's own sources, the arbitration
// across the core and the peripheral groups, and the acknowledge. The
// pipeline (sim/core/pipeline.cpp) calls these at its fixed points.
#pragma once
#include <cstdint>
#include <cstring>

#include "sim/engine/engine.h"

namespace DSP_NS {

// Interrupt vectors of the core's sources (P addresses).
enum : int {
  VEC_STACK = 2, VEC_TRACE = 4, VEC_SWI = 6, VEC_IRQA = 8, VEC_IRQB = 10,
  VEC_NMI = 30, VEC_IRQC = 44, VEC_IRQD = 46, VEC_ILLEGAL = 62,
};

// The system stack: sp bits 0-3 the pointer, bit 4 SE, bit 5 UF. A push
// advances sp and stores both halves (a sixteenth push only sets SE: its
// value is lost); push_high stores the high half alone (a move to ssh).
void core_stack_push(sim_device& d, uint32_t high, uint32_t low);
void core_stack_push_high(sim_device& d, uint32_t high);
// The top entry, without changing sp (0 and 0 on an empty stack).
void core_stack_pop(sim_device& d, uint32_t* high, uint32_t* low);
void core_sp_dec(sim_device& d);

// Leaves a DO loop (loop exit and ENDDO): pops the loop start and sr (LF
// from the popped sr), then la and lc.
void core_loop_exit(sim_device& d);

// Where the program goes on behind the one-word instruction at pc that the
// core is about to begin, if it runs in sequence: the loop's start at the
// last word of a DO loop with passes left, the interrupted program behind a
// fast interrupt's second word, else the next word. Nothing changes.
uint32_t core_next_in_sequence(const sim_device& d, uint32_t pc);

// The core's pending source with the highest priority: its vector, or -1.
// Refreshes the IRQ requests from the pin latches and ipr.
int core_irq_sources(sim_device& d);
// 1 when an interrupt is to be taken (vector, group and level recorded).
int core_irq_arbitrate(sim_device& d);
// With ipr 0 every level is 0, so the sources would only rewrite zeros:
// when no request, level word or trace request is set either, nothing can
// be taken and nothing would change (the arbitration answers 0 at once).
// Any request or level word set, or the trace request: asked at every
// boundary, two words a load.
inline bool core_irq_words(const uint32_t* w) {
  static_assert(CS_IRQ_LEVEL_D - CS_IRQ_NMI == 12, "the words of the requests");
  uint64_t any = w[CS_IRQ_LEVEL_D] | w[CS_TRACE_REQUEST];
  for (int q = CS_IRQ_NMI; q < CS_IRQ_LEVEL_D; q += 2) {
    uint64_t two;
    memcpy(&two, w + q, sizeof two);
    any |= two;
  }
  return any != 0;
}
inline bool core_irq_quiet(const uint32_t* w) { return !w[CS_IPR] && !core_irq_words(w); }
// The same for the core's own sources alone: with the fields of IRQA-IRQD
// clear in ipr their requests can only be rewritten as zeros, so with no
// request, level word or trace request set the sources would find nothing
// and change nothing.
inline bool core_irq_core_quiet(const uint32_t* w) { return !(w[CS_IPR] & 0x3FF) && !core_irq_words(w); }
// Where no request, level word or trace request is set: nothing can be
// taken and the arbitration would change nothing (core_irq_asleep_quiet).
[[gnu::always_inline]] inline bool core_irq_groups_asleep(const sim_device& d) {
  const uint32_t* w = d.core;
  return (sim_fast & SIM_FAST_ARB_ASLEEP) && d.arb_ipr == w[CS_IPR] && d.arb_type == d.type &&
         (d.arb_mask & ~(d.asleep & d.quiet_requests)) == 0 && !(w[CS_IPR] & 0x3FF);
}
// Nothing can be taken and the arbitration would change nothing: the core's
// own sources are quiet and every group it would ask under this ipr (the
// plan made for it) sleeps with no request left by its last step.
[[gnu::always_inline]] inline bool core_irq_asleep_quiet(const sim_device& d) {
  return core_irq_groups_asleep(d) && !core_irq_words(d.core);
}
// Acknowledges the recorded interrupt at its group.
void core_irq_ack_periph(sim_device& d);
// The core group's acknowledge slot.
void core_ack_vector(sim_device& d, sim_group& g, int vector);

// The IRQ and NMI pins at the end of every clock: levels, edge latches.
void core_end_cycle_pins_changed(sim_device& d);
// Inline: the lines rarely move, and the clock asks in every cycle.
inline void core_end_cycle_pins(sim_device& d) {
  if (d.pin_groups <= 0) return;
  const uint32_t* w = d.core;
  const uint32_t* p = sim_pins(d, 0);
  // Latches move only on a change of the lines (81055's NMI also follows the
  // watchdog, which is asked every clock).
  if (p[0] == w[CS_PIN_LAST_LEVELS] && p[1] == w[CS_PIN_LAST_DRIVEN] && w[CS_PIN_SEEN] &&
      d.model != MODEL_81055)
    return;
  core_end_cycle_pins_changed(d);
}

}  // namespace DSP_NS
