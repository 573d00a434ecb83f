// A model's hold on the pins of its group: the current half of its pin-state
// group, read from the input levels and written through the output levels
// and enables. A write marks the group dirty only when a word changes, so
// that an idle model costs no pin copy at the end of the clock.
#pragma once
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

struct periph_pins {
  sim_device& d;
  uint32_t* w;        // current half: input, driven mask, output level, output enable
  uint32_t dirty;     // this group's bit in pins_dirty

  periph_pins(sim_device& dev, int p)
      : d(dev), w(dev.pins + p * PIN_STATE_WORDS), dirty(1u << p) {}

  bool in(uint32_t bit) const { return (w[0] & bit) != 0; }
  bool out(uint32_t bit) const { return (w[2] & bit) != 0; }
  bool driven(uint32_t bit) const { return (w[3] & bit) != 0; }

  void put(int word, uint32_t bits, bool on) {
    uint32_t v = on ? w[word] | bits : w[word] & ~bits;
    if (v != w[word]) {
      w[word] = v;
      d.pins_dirty |= dirty;
    }
  }
  void drive(uint32_t bits) { put(3, bits, true); }
  void release(uint32_t bits) { put(3, bits, false); }
  void level(uint32_t bits, bool high) { put(2, bits, high); }
  void drive_level(uint32_t bits, bool high) {
    level(bits, high);
    drive(bits);
  }
};

// A word a model produced, to the group's output streams (none open: no
// call); and a value for the model, from the untimed input stream or else
// one due on the timed stream.
inline void periph_output_word(sim_device& d, const sim_group& g, uint32_t word, int repeat) {
  if (!d.st->output_streams && !d.st->output_streams_timed) return;
  dsp_value v{};
  v.lo = word;
  v.flags = DV_W1 | DV_INT;
  stream_output_periph(d, sim_index(d, g), &v, repeat);
}
inline int periph_input_word(sim_device& d, const sim_group& g, uint32_t* word) {
  if (!d.st->input_streams && !d.st->input_streams_timed) return 0;
  dsp_value v{};
  int i = sim_index(d, g);
  if (!stream_read_periph(d, i, &v) && !stream_read_periph_timed(d, i, &v)) return 0;
  *word = v.lo;
  return 1;
}

// A group's number of its pin-state group and the bit of its first pin.
inline int periph_pin_group(const sim_device& d, const sim_group& g) {
  return d.type->groups[sim_index(d, g)].port_index;
}
inline uint32_t periph_first_pin(const sim_device& d, const sim_group& g) {
  uint32_t m = d.type->groups[sim_index(d, g)].port_mask;
  return m & (~m + 1);
}

}  // namespace DSP_NS
