// What the serial models (SSI, SCI, DAX) share: their group's place in the
// device type, their flags word, their pins, and the keyword values of their
// data files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

inline const reg_group& ser_group(const sim_device& d, const sim_group& g) {
  return d.type->groups[sim_index(d, g)];
}

// The group's flags word in the debugger state (GRPF_*).
inline uint32_t& ser_flags(sim_device& d, sim_group& g) {
  return d.st->group_marks_[sim_index(d, g)].attr;
}

// A store of a word the core cannot write (status, received data): the word
// and its whole change bookkeeping.
inline void ser_put(sim_device& d, sim_group& g, int r, uint32_t value) {
  g.regs[r] = value;
  sim_note_change(d, g, r);
}

// The user's write of a register index: a writable row goes through the
// model's register write (`write`, with its side effects), any other word
// of the array is stored as it is; then the change bookkeeping.
template <typename Write>
int ser_set_reg(sim_device& d, sim_group& g, int row, const uint32_t* value, Write write) {
  if (row < 0 || row >= sim_words(g) || !value) return 0;
  if (row < sim_rows(g) && (g.desc->rows[row].format & VF_WRITE))
    write(d, g, row, value[0]);
  else
    g.regs[row] = value[0];
  sim_note_change(d, g, row);
  return 1;
}

// The models step only while the core is neither held in reset nor stopped.
inline bool ser_running(const sim_device& d) {
  return d.sig[SIG_STOP] == 0 && d.sig[SIG_RESET] != 1;
}

// Interrupt sources of a model in their order of priority: the word that
// holds the request and the vector's offset from the group's vector base.
struct ser_source {
  int word;
  int offset;
};
// The vector of the first requested source, -1 for none or without an ipr
// field (the word `ipr`).
template <size_t N>
int ser_pending(const sim_device& d, const sim_group& g, int ipr, const ser_source (&src)[N]) {
  if (!g.regs[ipr]) return -1;
  for (const ser_source& s : src)
    if (g.regs[s.word]) return int(d.type->groups[sim_index(d, g)].vector_base) + s.offset;
  return -1;
}
// Clears the request of the vector; another group's vector changes nothing.
template <size_t N>
void ser_ack(const sim_device& d, sim_group& g, int vector, const ser_source (&src)[N]) {
  int offset = vector - int(d.type->groups[sim_index(d, g)].vector_base);
  for (const ser_source& s : src)
    if (s.offset == offset) g.regs[s.word] = 0;
}

// A sharing model's copies of the port's direction and data registers (the
// port-control register is read the same way, from the pin selection): a
// write keeps the bits of the group's pins and answers them. 1 when the
// address was one of them.
inline bool ser_port_copy_write(const reg_group& grp, uint32_t* w, int ddr, int data,
                                uint32_t address, uint32_t value, int* answer) {
  int word = address == grp.port_ctl_address + 2   ? ddr
             : address == grp.port_ctl_address + 4 ? data
                                                   : -1;
  if (word < 0) return false;
  w[word] = value & grp.port_mask;
  *answer = int(w[word]);
  return true;
}
inline bool ser_port_read(const reg_group& grp, const uint32_t* w, int select, int ddr, int data,
                          uint32_t address, uint32_t* value) {
  if (address == grp.port_ctl_address) *value = w[select] & grp.port_ctl_bits;
  else if (address == grp.port_ctl_address + 2) *value = w[ddr] & grp.port_mask;
  else if (address == grp.port_ctl_address + 4) *value = w[data] & grp.port_mask;
  else return false;
  return true;
}

// Pin words of a pin-state half.
enum : int { PIN_IN = 0, PIN_DRIVEN = 1, PIN_OUT = 2, PIN_OE = 3 };

// Drives the pins of `bits` to `level`, or releases them when level < 0. The
// pin-state group is marked written only when a word changes, so that an
// idle model costs its group no copy at the end of the clock.
[[gnu::always_inline]] inline void ser_pin(sim_device& d, int p, uint32_t bits, int level) {
  const uint32_t* cur = sim_pins(d, p);
  uint32_t oe = level < 0 ? cur[PIN_OE] & ~bits : cur[PIN_OE] | bits;
  uint32_t out = level < 0 ? cur[PIN_OUT] : level ? cur[PIN_OUT] | bits : cur[PIN_OUT] & ~bits;
  if (oe == cur[PIN_OE] && out == cur[PIN_OUT]) return;
  // The write may first bring a napping model's pins up to date: only this
  // model's bits change from what the words hold then.
  uint32_t* w = sim_pins_write(d, p);
  w[PIN_OE] = level < 0 ? w[PIN_OE] & ~bits : w[PIN_OE] | bits;
  w[PIN_OUT] = level < 0 ? w[PIN_OUT] : level ? w[PIN_OUT] | bits : w[PIN_OUT] & ~bits;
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
