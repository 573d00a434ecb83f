// The watchdog ("wdg" of 81055): a 16-bit down counter with a prescaler
// that sets WS and requests the NMI when it runs out.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

enum : int {
  WDG_WCSR = 0, WDG_WCR = 1, WDG_COUNTER = 2, WDG_PRESCALE = 3, WDG_RELOAD = 4,
  WDG_REQUEST = 5, WDG_IPR = 6, WDG_RUNNING = 7, WDG_WORDS = 10,
};
enum : uint32_t {
  WCSR_WP = 0x7, WCSR_WS = 0x8, WCSR_WIE = 0x10, WCSR_WE = 0x20, WCSR_WLD = 0x40,
  WCSR_WDB = 0x80,
};

int wdg_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void wdg_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int wdg_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void wdg_step(sim_device& d, sim_group& g);
void wdg_reset(sim_device& d, sim_group& g, int kind, int mode);
int wdg_pending_vector(sim_device& d, sim_group& g);
void wdg_ack_vector(sim_device& d, sim_group& g, int vector);
// The clocks of a nap counted in.
void wdg_catch_up(sim_device& d, sim_group& g, sim_nap_taken slept);
// The addresses its bus operations leave alone: all but its two registers
// and the ipr.
bool wdg_nap_apart(const sim_device& d, const sim_group& g, uint32_t address);

inline constexpr sim_group_ops wdg_model_ops = {per_get_reg, wdg_set_reg,        wdg_bus_read,
                                                wdg_bus_write, wdg_step, wdg_reset,
                                                wdg_pending_vector, wdg_ack_vector, wdg_catch_up,
                                                nullptr,     wdg_nap_apart};
// The watchdog naps: the engine reaches it through its dispatch.
inline constexpr const sim_group_ops& wdg_ops = sim_nap_dispatch<wdg_model_ops>::ops;

}  // namespace DSP_NS
