// Ports and GPIO: what a port keeps of a write is what its sharing
// peripherals accept; its data register combines the pins it drives with
// the levels of its input pins; GPIO likewise in one register.
#include "sim/engine_fixture.h"
#include "sim/periph/periph_pins.h"
#include "sim/periph/periph_port.h"

namespace DSP_NS {
namespace {

class SimPort : public SimEngine {
 protected:
  sim_device* d = nullptr;
  void write(uint32_t a, uint32_t v) { sim_bus_write(*d, a, v, 1); }
  uint32_t read(uint32_t a, int flag = 1) {
    uint32_t v = 0;
    sim_bus_read(*d, a, &v, flag);
    return v;
  }
  void levels(int p, uint32_t level, uint32_t driven) {
    uint32_t* w = sim_pins_write(*d, p);
    w[PIN_LEVEL] = level;
    w[PIN_DRIVEN] = driven;
  }
};

// Port B of 81022 shares its pins with the host interface alone.
TEST_F(SimPort, ControlKeepsTheClaimedPins) {
  d = &define(0, "81022");
  sim_group& pb = d->groups[4];
  write(0xffe0, 1);
  EXPECT_EQ(pb.regs[PORT_CONTROL], 0x7fffu);
  EXPECT_EQ(read(0xffe0), 1u);  // the host's copy of the written value
  EXPECT_EQ(reg(0, "pbc"), 1u);
  // The upper host bit leaves HACK to the port.
  write(0xffe0, 3);
  EXPECT_EQ(pb.regs[PORT_CONTROL], 0x3fffu);
  write(0xffe0, 0x10);
  EXPECT_EQ(pb.regs[PORT_CONTROL], 0u);
  // 81000's host has one bit.
  d = &define(1, "81000");
  write(0xffe0, 3);
  EXPECT_EQ(d->groups[4].regs[PORT_CONTROL], 0x7fffu);
  EXPECT_EQ(read(0xffe0), 1u);
}

TEST_F(SimPort, GeneralPurposePins) {
  d = &define(0, "81022");
  sim_group& pb = d->groups[4];
  write(0xffe2, 0x0f);  // direction: pins 0-3 out
  write(0xffe4, 0x15);
  EXPECT_EQ(pb.regs[PORT_DIRECTION], 0x0fu);
  EXPECT_EQ(pb.regs[PORT_DATA], 0x15u);
  const uint32_t* pins = sim_pins(*d, 2);
  EXPECT_EQ(pins[PIN_ENABLE] & 0xffffff, 0x0fu);
  EXPECT_EQ(pins[PIN_OUT] & 0xffffff, 0x05u);
  // Outputs read as written, inputs as their levels.
  levels(2, 0x3c, 0xff);
  EXPECT_EQ(read(0xffe4), 0x35u);
  EXPECT_EQ(reg(0, "pbd"), 0x35u);
  // Pins the host claims count as the port's own: written bits read back.
  write(0xffe0, 1);
  write(0xffe4, 0x15);
  EXPECT_EQ(read(0xffe4), 0x15u);
  // The host takes its pins at its next clock: all released but hreq.
  sim_clock_device(0);
  EXPECT_EQ(pins[PIN_ENABLE] & 0x7fff, 0x2000u);
  // The direction keeps only the bits the host accepts.
  write(0xffe0, 0);
  write(0xffe2, 0xffffff);
  EXPECT_EQ(pb.regs[PORT_DIRECTION], 0x7fffu);
  // Port B of 81111 has its registers one apart.
  d = &define(1, "81111");
  write(0xffed, 0x3);
  write(0xffee, 0x2);
  EXPECT_EQ(read(0xffee), 0x2u);
  EXPECT_EQ(sim_pins(*d, 2)[PIN_ENABLE] & 0xff, 0x3u);
}

// A reset clears the registers but leaves the pins as they were driven;
// STOP clears nothing.
TEST_F(SimPort, ResetKeepsThePins) {
  d = &define(0, "81022");
  write(0xffe2, 0x3);
  write(0xffe4, 0x1);
  sim_reset_groups(*d, RESET_STOP, -1);
  EXPECT_EQ(d->groups[4].regs[PORT_DATA], 0x1u);
  sim_reset_groups(*d, RESET_INSTRUCTION, -1);
  for (int r = 0; r < 3; r++) EXPECT_EQ(d->groups[4].regs[r], 0u);
  EXPECT_EQ(sim_pins(*d, 2)[PIN_ENABLE] & 0x3, 0x3u);
  EXPECT_EQ(sim_pins(*d, 2)[PIN_OUT] & 0x3, 0x1u);
}

TEST_F(SimPort, Gpio) {
  d = &define(0, "81044");
  sim_group& g = d->groups[4];
  // Pins 0-3: 0 and 2 out (GD 1 and 0), 1 and 3 in; pin 3 also GC.
  write(0xfff7, 0x080501);
  EXPECT_EQ(g.regs[0], 0x080501u);
  const uint32_t* pins = sim_pins(*d, 6);
  EXPECT_EQ(pins[PIN_ENABLE] & 0xf, 0x5u);
  EXPECT_EQ(pins[PIN_OUT] & 0xf, 0x1u);
  // Inputs and GC pins show their levels; outputs their GD bits.
  levels(6, 0xe, 0xf);
  EXPECT_EQ(read(0xfff7), 0x08050bu);
  EXPECT_EQ(reg(0, "gpior"), 0x08050bu);
  // The register's mask: the four-pin variant.
  write(0xfff7, 0xffffff);
  EXPECT_EQ(g.regs[0], 0x0f0f0fu);
  sim_reset_groups(*d, RESET_HARDWARE, -1);
  EXPECT_EQ(g.regs[0], 0u);
  EXPECT_EQ(pins[PIN_ENABLE] & 0xf, 0xfu);
  // Eight pins on 81111.
  d = &define(1, "81111");
  write(0xfff7, 0x00ff81);
  EXPECT_EQ(sim_pins(*d, 6)[PIN_ENABLE] & 0xff, 0xffu);
  EXPECT_EQ(sim_pins(*d, 6)[PIN_OUT] & 0xff, 0x81u);
}

}  // namespace
}  // namespace DSP_NS
