// What the serial models (SSI, SCI, DAX) share: their group's place in the
// device type, their flags word, their pins, and the keyword values of their
// data files.
#pragma once
#include <cstdint>

#include "sim/engine.h"

namespace DSP_NS {

inline const reg_group& ser_group(const sim_device& d, const sim_group& g) {
  return d.type->groups[sim_index(d, g)];
}

// The group's flags word in the debugger state (bit 0: the model is active).
inline uint32_t& ser_flags(sim_device& d, sim_group& g) {
  return d.st->group_marks_[sim_index(d, g)].attr;
}

// A store of a word the core cannot write (status, received data): the word
// and its whole change bookkeeping.
inline void ser_put(sim_device& d, sim_group& g, int r, uint32_t value) {
  g.regs[r] = value;
  sim_note_change(d, g, r);
}

// Pin words of a pin-state half.
enum : int { PIN_IN = 0, PIN_DRIVEN = 1, PIN_OUT = 2, PIN_OE = 3 };

// Drives the pins of `bits` to `level`, or releases them when level < 0. The
// pin-state group is marked written only when a word changes, so that an
// idle model costs its group no copy at the end of the clock.
inline void ser_pin(sim_device& d, int p, uint32_t bits, int level) {
  const uint32_t* cur = sim_pins(d, p);
  uint32_t oe = level < 0 ? cur[PIN_OE] & ~bits : cur[PIN_OE] | bits;
  uint32_t out = level < 0 ? cur[PIN_OUT] : level ? cur[PIN_OUT] | bits : cur[PIN_OUT] & ~bits;
  if (oe == cur[PIN_OE] && out == cur[PIN_OUT]) return;
  uint32_t* w = sim_pins_write(d, p);
  w[PIN_OE] = oe;
  w[PIN_OUT] = out;
}

// The special values of the serial models' data files: "idle" (an idle slot
// or frame) and the SCI's "break".
constexpr int32_t SER_IDLE = -2;
constexpr int32_t SER_BREAK = -3;

// A value for a peripheral output stream.
inline dsp_value ser_value(int32_t v) {
  dsp_value x{};
  x.lo = uint32_t(v);
  x.flags = DV_W1 | DV_INT;
  if (v == SER_IDLE || v == SER_BREAK) x.flags |= DV_KEYWORD;
  return x;
}

// The shared parser and printer of "idle" (SSI) and of "idle" and "break"
// (SCI): exact lower-case keywords in, upper-case out.
int ser_parse_keyword(const char* text, bool with_break, dsp_value* value);
int ser_print_keyword(const dsp_value* value, bool with_break, char* text, size_t size);

}  // namespace DSP_NS
