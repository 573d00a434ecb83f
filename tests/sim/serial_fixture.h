// Devices with serial models clocked through the engine, the program's
// side played by bus reads and writes, and pins of two devices joined as a
// pin link joins them (the other device's driven level becomes the own
// pin's input).
#pragma once
#include <cstring>
#include <vector>

#include "sim/engine_fixture.h"

namespace DSP_NS {

class SerialEngine : public SimEngine {
 public:
  static sim_group& group(sim_device& d, const char* name) {
    for (int g = 0; g < d.group_count; g++)
      if (strcmp(d.type->groups[g].name, name) == 0) return d.groups[g];
    ADD_FAILURE() << "no group " << name;
    return d.groups[0];
  }
  // The program's bus cycles.
  static uint32_t rd(sim_device& d, uint32_t a, int flag = 1) {
    uint32_t v = 0;
    sim_bus_read(d, a, &v, flag);
    return v;
  }
  static void wr(sim_device& d, uint32_t a, uint32_t v) { sim_bus_write(d, a, v, 1); }

  // The device's level of pin `bit` of pin-state group p: its own drive, or -1.
  static int driven(const sim_device& d, int p, uint32_t bit) {
    const uint32_t* w = sim_pins(d, p);
    if (!(w[3] & bit)) return -1;
    return (w[2] & bit) ? 1 : 0;
  }
  // Pin `to_bit` of `to` follows pin `from_bit` of `from`: driven with its
  // level while `from` drives it, let go while it does not. As a pin link
  // does, it writes the pins only when they change.
  static void link(sim_device& from, uint32_t from_bit, sim_device& to, uint32_t to_bit,
                   int p = 3) {
    int level = driven(from, p, from_bit);
    const uint32_t* now = sim_pins(to, p);
    put(to, p, level > 0 ? now[0] | to_bit : now[0] & ~to_bit,
        level < 0 ? now[1] & ~to_bit : now[1] | to_bit);
  }
  // Sets input levels of pins of one device from outside.
  static void input(sim_device& d, int p, uint32_t bits, bool high) {
    const uint32_t* now = sim_pins(d, p);
    put(d, p, high ? now[0] | bits : now[0] & ~bits, now[1] | bits);
  }
  // The input levels and driven-input marks of pin-state group p.
  static void put(sim_device& d, int p, uint32_t in, uint32_t driven_in) {
    const uint32_t* now = sim_pins(d, p);
    if (now[0] == in && now[1] == driven_in) return;
    uint32_t* w = sim_pins_write(d, p);
    w[0] = in;
    w[1] = driven_in;
  }
  static void clock(sim_device& d) { sim_clock_device(d.number); }
};

}  // namespace DSP_NS
