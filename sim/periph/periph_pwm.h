// The pulse-width modulators ("pwm" of 81055): section A with three signed
// channels, each driving one of two pins by its sign, and section B with
// two unsigned channels; each section with a prescaler on the peripheral
// clock or an external clock pin.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

enum : int {
  PWM_ACR0 = 0, PWM_ACSR0 = 3, PWM_ACSR1 = 4, PWM_BCR0 = 5, PWM_BCSR0 = 7, PWM_BCSR1 = 8,
  PWM_IPR_ON = 9, PWM_CHANNELS = 10, PWM_CHANNEL_WORDS = 15,
  PWM_EXT_EVENT = 85, PWM_EXT_LEVEL = 87, PWM_PRESCALE = 89, PWM_TICKED = 91, PWM_STEP = 93,
  PWM_ERROR = 95, PWM_WORDS = 98,
};
// Words of a channel record.
constexpr int PCH_STATE = 0, PCH_COUNT = 1, PCH_COUNTER = 2, PCH_COMPARE = 3, PCH_SIGN = 4,
              PCH_SIGN_LATCHED = 5, PCH_INPUT_LEVEL = 6, PCH_TRIGGERED = 7, PCH_START = 8,
              PCH_REQUEST = 9, PCH_SECTION = 10, PCH_PIN = 11, PCH_PIN_NEG = 12,
              PCH_INPUT_PIN = 13, PCH_PARK = 14;
// Pins of pin-state group 5.
enum : uint32_t {
  PWM_PIN_ACLK = 0x2, PWM_PIN_AC0 = 0x4, PWM_PIN_AP0 = 0x20, PWM_PIN_AN0 = 0x100,
  PWM_PIN_BCLK = 0x800, PWM_PIN_BC = 0x1000, PWM_PIN_B0 = 0x2000, PWM_PIN_OUTPUTS = 0x67e0,
};

int pwm_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void pwm_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int pwm_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void pwm_step(sim_device& d, sim_group& g);
void pwm_reset(sim_device& d, sim_group& g, int kind, int mode);
int pwm_pending_vector(sim_device& d, sim_group& g);
void pwm_ack_vector(sim_device& d, sim_group& g, int vector);
// The clocks of a nap counted in.
void pwm_catch_up(sim_device& d, sim_group& g, sim_nap_taken slept);
// The addresses its bus operations leave alone: all but its nine registers
// and the ipr.
bool pwm_nap_apart(const sim_device& d, const sim_group& g, uint32_t address);

inline constexpr sim_group_ops pwm_model_ops = {per_get_reg, pwm_set_reg,        pwm_bus_read,
                                                pwm_bus_write, pwm_step, pwm_reset,
                                                pwm_pending_vector, pwm_ack_vector, pwm_catch_up,
                                                nullptr,     pwm_nap_apart};
// The PWM naps: the engine reaches it through its dispatch.
inline constexpr const sim_group_ops& pwm_ops = sim_nap_dispatch<pwm_model_ops>::ops;

}  // namespace DSP_NS
