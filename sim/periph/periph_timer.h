// The 24-bit timer/event counter with one pin ("timer", "timer0",
// "timer1"): eight modes, counting at half the device clock.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

// Words of a timer instance behind its two rows (tcr, tcsr).
enum : int {
  TIMER_TCR = 0, TIMER_TCSR = 1, TIMER_COUNTER = 2, TIMER_RUN = 3, TIMER_LATCHED = 4,
  TIMER_IPR_ON = 5, TIMER_REQUEST = 6, TIMER_CAPTURE = 7, TIMER_TOGGLE = 8, TIMER_INV = 9,
  TIMER_EDGE = 10, TIMER_WORDS = 11,
};
// tcsr bits.
enum : uint32_t {
  TCSR_TE = 0x1, TCSR_TIE = 0x2, TCSR_INV = 0x4, TCSR_TC = 0x38, TCSR_GPIO = 0x40,
  TCSR_TS = 0x80, TCSR_DIR = 0x100, TCSR_DI = 0x200, TCSR_DO = 0x400,
};

int timer_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void timer_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int timer_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void timer_step(sim_device& d, sim_group& g);
void timer_reset(sim_device& d, sim_group& g, int kind, int mode);
int timer_pending_vector(sim_device& d, sim_group& g);
void timer_ack_vector(sim_device& d, sim_group& g, int vector);
// The clocks of a nap counted in.
void timer_catch_up(sim_device& d, sim_group& g, sim_nap_taken slept);
// The addresses its bus operations leave alone: all but its two registers
// and the ipr.
bool timer_nap_apart(const sim_device& d, const sim_group& g, uint32_t address);

inline constexpr sim_group_ops timer_model_ops = {
    per_get_reg, timer_set_reg,        timer_bus_read,   timer_bus_write, timer_step,
    timer_reset, timer_pending_vector, timer_ack_vector, timer_catch_up,  nullptr,
    timer_nap_apart};
// The timer naps: the engine reaches it through its dispatch.
inline constexpr const sim_group_ops& timer_ops = sim_nap_dispatch<timer_model_ops>::ops;

}  // namespace DSP_NS
