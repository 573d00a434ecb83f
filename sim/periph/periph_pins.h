// What the peripheral models share beyond the interface: the words of a
// pin-state half, driving and releasing pins, the group's row of the device
// type, the step guard, and the peripheral stream calls with plain words.
#pragma once
#include <cstdint>

#include "base/dsp_value.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

// Words of the current (or previous) half of a pin-state group.
enum : int { PIN_LEVEL = 0, PIN_DRIVEN = 1, PIN_OUT = 2, PIN_ENABLE = 3 };

// The group's row of the device type: pins, addresses, vectors.
inline const reg_group& sim_group_info(const sim_device& d, const sim_group& g) {
  return d.type->groups[sim_index(d, g)];
}

// The device drives the pins of mask to the levels' bits.
inline void sim_pin_drive(sim_device& d, int p, uint32_t mask, uint32_t levels) {
  uint32_t* w = sim_pins_write(d, p);
  w[PIN_ENABLE] |= mask;
  w[PIN_OUT] = (w[PIN_OUT] & ~mask) | (levels & mask);
}
// The device stops driving them.
inline void sim_pin_release(sim_device& d, int p, uint32_t mask) {
  uint32_t* w = sim_pins_write(d, p);
  w[PIN_ENABLE] &= ~mask;
  w[PIN_OUT] &= ~mask;
}

// Models do nothing in their step while the reset pin holds the device or
// the core executes STOP.
inline bool sim_periph_held(const sim_device& d) {
  return d.sig[SIG_RESET] == 1 || d.sig[SIG_STOP] != 0;
}

// The peripheral streams (engine.h) with a plain word, as the pin models
// use them.
inline int sim_periph_input(sim_device& d, const sim_group& g, uint32_t* word) {
  if (!d.st->input_streams) return 0;
  dsp_value v{};
  if (!stream_read_periph(d, sim_index(d, g), &v)) return 0;
  *word = v.lo;
  return 1;
}
inline void sim_periph_output(sim_device& d, const sim_group& g, uint32_t word, int repeat) {
  if (!d.st->output_streams && !d.st->output_streams_timed) return;
  dsp_value v{};
  v.lo = word;
  v.flags = DV_W1 | DV_INT;
  stream_output_periph(d, sim_index(d, g), &v, repeat);
}

}  // namespace DSP_NS
