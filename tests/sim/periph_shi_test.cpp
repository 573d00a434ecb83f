// The serial host interface at the level of its group operations: register
// rules, the receive FIFO, and words exchanged by two devices whose pins are
// wired together (SPI master and slave, I2C master and slave).
#include <cstring>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_shi.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimShi = SimEngine;

sim_group& group(sim_device& d, const char* name) {
  for (int g = 0; g < d.group_count; g++)
    if (strcmp(d.type->groups[g].name, name) == 0) return d.groups[g];
  ADD_FAILURE() << name;
  return d.groups[0];
}

uint32_t bus_read(sim_device& d, sim_group& g, uint32_t a, int flag = 1) {
  uint32_t v = 0xdead;
  g.ops->bus_read(d, g, a, &v, flag);
  return v;
}
void bus_write(sim_device& d, sim_group& g, uint32_t a, uint32_t v) { g.ops->bus_write(d, g, a, v, 1); }

enum : uint32_t { MOSI = 1, SS = 2, MISO = 4, SCK = 8, HREQ = 16 };
enum : uint32_t { HCKR = 0xfff0, HCSR = 0xfff1, HSAR = 0xfff2, HRX = 0xfff3, HTX = 0xfff3 };

// Pins of the SHI (pin-state group 2 on 81044): current half.
uint32_t* pins(sim_device& d) { return d.pins + 2 * PIN_STATE_WORDS; }
void hold_input(sim_device& d, uint32_t bits, bool high) {
  uint32_t* p = pins(d);
  p[1] |= bits;
  p[0] = high ? p[0] | bits : p[0] & ~bits;
}

// Two devices wired pin to pin: a point-to-point line takes the level of the
// side that drives it; an open-drain line (I2C) is high unless a side pulls
// it low.
struct wire {
  sim_device& a;
  sim_device& b;
  uint32_t point, open;
  void link() {
    uint32_t *pa = pins(a), *pb = pins(b);
    for (uint32_t bit = 1; bit < 32; bit <<= 1) {
      if (point & bit) {
        if (pa[3] & bit) hold_input(b, bit, pa[2] & bit);
        if (pb[3] & bit) hold_input(a, bit, pb[2] & bit);
      } else if (open & bit) {
        bool high = (!(pa[3] & bit) || (pa[2] & bit)) && (!(pb[3] & bit) || (pb[2] & bit));
        hold_input(a, bit, high);
        hold_input(b, bit, high);
      }
    }
  }
  void clocks(int n) {
    sim_group& ga = group(a, "shi");
    sim_group& gb = group(b, "shi");
    for (int i = 0; i < n; i++) {
      link();
      ga.ops->clock_step(a, ga);
      gb.ops->clock_step(b, gb);
    }
  }
};

TEST_F(SimShi, ResetAndRegisterRules) {
  sim_device& d = define(0, "81044");
  sim_group& g = group(d, "shi");
  EXPECT_EQ(reg(0, "hckr"), 1u);
  EXPECT_EQ(reg(0, "hcsr"), 0x8200u);
  EXPECT_EQ(reg(0, "hsar"), 0x800000u);
  // Status bits keep their state; HIDLE comes back unless I2C master.
  bus_write(d, g, HCSR, 0x4);
  EXPECT_EQ(bus_read(d, g, HCSR), 0x8204u);
  g.regs[SHI_HCSR] = SHI_HBER | SHI_HROE;
  bus_write(d, g, HCSR, SHI_HBER | SHI_HI2C | SHI_HMST);
  EXPECT_EQ(g.regs[SHI_HCSR], SHI_HROE | SHI_HI2C | SHI_HMST);  // HBER: write one to clear
  // htx empties HTDE; ipr takes the group's field.
  g.regs[SHI_HCSR] = SHI_HTDE;
  bus_write(d, g, HTX, 0x123456);
  EXPECT_EQ(g.regs[SHI_HTX], 0x123456u);
  EXPECT_EQ(g.regs[SHI_HCSR], 0u);
  bus_write(d, g, 0xffff, 0xffffff);
  EXPECT_EQ(g.regs[SHI_IPR], 0x3000u);
  // Vectors by their order; an acknowledge clears only its own request.
  g.regs[SHI_TX_PENDING] = g.regs[SHI_RX_PENDING] = g.regs[SHI_RXE_PENDING] = 1;
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x2a);
  g.ops->ack_vector(d, g, 0x2a);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x20);
  g.ops->ack_vector(d, g, 0x20);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x24);
  g.regs[SHI_IPR] = 0;
  EXPECT_EQ(g.ops->pending_vector(d, g), -1);
}

// The master's bit clock: (HDM + 1) x 2 or x 16 device clocks a level.
TEST_F(SimShi, MasterClockDivider) {
  sim_device& d = define(0, "81044");
  sim_group& g = group(d, "shi");
  struct { uint32_t hckr; int half; } cases[] = {{0x4, 2}, {0x1f8, 1024}, {0x0c, 4}, {0x08, 32}};
  for (const auto& c : cases) {
    g.ops->group_reset(d, g, RESET_HARDWARE, 0);
    bus_write(d, g, HCKR, c.hckr);
    bus_write(d, g, HCSR, SHI_HMST);  // the divider runs with HEN clear too
    int changes = 0, last = -1;
    uint32_t level = g.regs[SHI_CLOCK];
    for (int i = 1; i <= 4 * c.half; i++) {
      g.ops->clock_step(d, g);
      if (g.regs[SHI_CLOCK] != level) {
        level = g.regs[SHI_CLOCK];
        if (last >= 0) {
          EXPECT_EQ(i - last, c.half) << c.hckr;
        }
        last = i;
        changes++;
      }
    }
    EXPECT_GE(changes, 3) << c.hckr;
  }
}

// SPI master on device 0, slave on device 1: each word crosses in both
// directions, in both clock phases and word lengths.
TEST_F(SimShi, SpiMasterAndSlaveExchangeWords) {
  struct { uint32_t cpha, hm; uint32_t to_slave, to_master; } cases[] = {
      {1, 0, 0x3c, 0xa5}, {0, 0, 0x81, 0x7e}, {1, SHI_HM0, 0xbeef, 0x1234},
      {0, SHI_HM1, 0x123456, 0xfedcba}};
  for (const auto& c : cases) {
    sim_device& m = define(0, "81044");
    sim_device& s = define(1, "81044");
    sim_group& gm = group(m, "shi");
    sim_group& gs = group(s, "shi");
    int shift = c.hm == SHI_HM1 ? 0 : c.hm == SHI_HM0 ? 8 : 16;
    int bits = 24 - shift;
    hold_input(m, SS, true);  // the master is not selected
    hold_input(s, SS, true);  // the slave not yet
    bus_write(m, gm, HCKR, 0xc | c.cpha);  // HDM 1, HRS: 4 clocks a level
    bus_write(s, gs, HCKR, c.cpha);
    bus_write(s, gs, HCSR, SHI_HEN | c.hm);
    bus_write(s, gs, HTX, c.to_master << shift);
    bus_write(m, gm, HCSR, SHI_HEN | SHI_HMST | c.hm);
    wire w{m, s, MOSI | MISO | SCK, 0};
    w.clocks(4);
    hold_input(s, SS, false);
    w.clocks(2);
    bus_write(m, gm, HTX, c.to_slave << shift);
    w.clocks(2 * bits * 4 + 20);
    hold_input(s, SS, true);
    w.clocks(2);
    SCOPED_TRACE(testing::Message() << "cpha " << c.cpha << " bits " << bits);
    EXPECT_EQ(gm.regs[SHI_HCSR] & (SHI_HRNE | SHI_HRFF | SHI_HTDE | SHI_HBER),
              SHI_HRNE | SHI_HRFF | SHI_HTDE);
    EXPECT_EQ(gs.regs[SHI_HCSR] & (SHI_HRNE | SHI_HRFF | SHI_HTDE | SHI_HTUE),
              SHI_HRNE | SHI_HRFF | SHI_HTDE);
    EXPECT_EQ(bus_read(m, gm, HRX), c.to_master << shift);
    EXPECT_EQ(bus_read(s, gs, HRX), c.to_slave << shift);
    // The read emptied the one-word FIFO.
    EXPECT_EQ(gs.regs[SHI_HCSR] & (SHI_HRNE | SHI_HRFF), 0u);
    dev_free(0);
    dev_free(1);
  }
}

// The slave's FIFO: one word fills it, a second is an overrun until hcsr and
// then hrx are read; with HFIFO ten words fill it.
TEST_F(SimShi, ReceiveFifoAndOverrun) {
  sim_device& m = define(0, "81044");
  sim_device& s = define(1, "81044");
  sim_group& gm = group(m, "shi");
  sim_group& gs = group(s, "shi");
  hold_input(m, SS, true);
  hold_input(s, SS, false);
  bus_write(m, gm, HCKR, 0xd);
  bus_write(s, gs, HCKR, 1);
  bus_write(s, gs, HCSR, SHI_HEN);
  bus_write(m, gm, HCSR, SHI_HEN | SHI_HMST);
  wire w{m, s, MOSI | MISO | SCK, 0};
  auto send = [&](uint32_t byte) {
    bus_write(m, gm, HTX, byte << 16);
    w.clocks(80);
  };
  send(0x11);
  EXPECT_EQ(gs.regs[SHI_HCSR] & (SHI_HRNE | SHI_HRFF | SHI_HROE), SHI_HRNE | SHI_HRFF);
  send(0x22);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HROE, SHI_HROE);
  EXPECT_EQ(bus_read(s, gs, HRX, 0), 0x110000u);  // the lost word left the FIFO alone
  EXPECT_EQ(bus_read(s, gs, HRX), 0x110000u);      // HROE stays: hcsr was not read first
  EXPECT_EQ(gs.regs[SHI_HCSR] & (SHI_HROE | SHI_HRNE), SHI_HROE);
  bus_read(s, gs, HCSR);
  EXPECT_EQ(bus_read(s, gs, HRX), 0x110000u);  // empty: the last head, and HROE goes
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HROE, 0u);
  // Ten words with HFIFO; HRFF with the tenth.
  bus_write(s, gs, HCSR, SHI_HEN | SHI_HFIFO);
  for (uint32_t i = 1; i <= 10; i++) {
    send(i);
    EXPECT_EQ((gs.regs[SHI_HCSR] & SHI_HRFF) != 0, i == 10) << i;
  }
  for (uint32_t i = 1; i <= 10; i++) EXPECT_EQ(bus_read(s, gs, HRX), i << 16);
  EXPECT_EQ(gs.regs[SHI_HCSR] & (SHI_HRNE | SHI_HRFF), 0u);
  // Clearing HEN empties the FIFO but leaves its flags.
  bus_write(s, gs, HCSR, SHI_HEN);
  send(0x33);
  bus_write(s, gs, HCSR, 0);
  w.clocks(1);
  EXPECT_EQ(gs.regs[SHI_FIFO_COUNT], 0u);
  EXPECT_EQ(gs.regs[SHI_HCSR] & (SHI_HRNE | SHI_HRFF), SHI_HRNE | SHI_HRFF);
  // Switched on again, HRFF stays until an hrx read; that read changes nothing.
  bus_write(s, gs, HCSR, SHI_HEN);
  w.clocks(1);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HRFF, SHI_HRFF);
  bus_read(s, gs, HRX);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HRFF, SHI_HRFF);
}

// On 81111 the interface's pins are those of pin-state group 5.
TEST_F(SimShi, PinsOf81111) {
  sim_device& d = define(0, "81111");
  sim_group& g = group(d, "shi");
  uint32_t* p5 = d.pins + 5 * PIN_STATE_WORDS;
  p5[0] |= SS;
  p5[1] |= SS;
  bus_write(d, g, HCSR, SHI_HEN | SHI_HMST);
  g.ops->clock_step(d, g);
  EXPECT_EQ(p5[3] & (SCK | MOSI), SCK | MOSI);
  EXPECT_EQ(g.regs[SHI_HCSR] & SHI_HBER, 0u);
}

// Flow control over hreq: the slave requests while its FIFO has room, and
// the master starts a word only while the request is low.
TEST_F(SimShi, SpiFlowControlByHreq) {
  sim_device& m = define(0, "81044");
  sim_device& s = define(1, "81044");
  sim_group& gm = group(m, "shi");
  sim_group& gs = group(s, "shi");
  hold_input(m, SS, true);
  hold_input(s, SS, false);
  bus_write(m, gm, HCKR, 0xd);
  bus_write(s, gs, HCKR, 1);
  bus_write(s, gs, HCSR, SHI_HEN | SHI_HRQE0);
  bus_write(m, gm, HCSR, SHI_HEN | SHI_HMST | SHI_HRQE0);
  wire w{m, s, MOSI | MISO | SCK | HREQ, 0};
  w.clocks(2);
  EXPECT_EQ(pins(s)[3] & HREQ, HREQ);
  EXPECT_EQ(pins(s)[2] & HREQ, 0u);  // room: requesting
  bus_write(m, gm, HTX, 0x11 << 16);
  w.clocks(80);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HRFF, SHI_HRFF);
  EXPECT_EQ(pins(s)[2] & HREQ, HREQ);  // full: no request
  // The next word waits for the request.
  bus_write(m, gm, HTX, 0x22 << 16);
  w.clocks(80);
  EXPECT_EQ(gm.regs[SHI_STATE], 4u);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HROE, 0u);
  EXPECT_EQ(bus_read(s, gs, HRX), 0x110000u);
  w.clocks(80);
  EXPECT_EQ(bus_read(s, gs, HRX), 0x220000u);
}

// A master that finds ss low stops being master: mode fault.
TEST_F(SimShi, SpiModeFault) {
  sim_device& m = define(0, "81044");
  sim_group& gm = group(m, "shi");
  hold_input(m, SS, false);
  bus_write(m, gm, HCSR, SHI_HEN | SHI_HMST | SHI_HBIE);
  bus_write(m, gm, 0xffff, 0x3000);
  gm.ops->clock_step(m, gm);
  EXPECT_EQ(gm.regs[SHI_HCSR] & (SHI_HMST | SHI_HBER), SHI_HBER);
  EXPECT_EQ(gm.ops->pending_vector(m, gm), 0x2c);
}

// I2C: the master addresses the slave (address from hsar and the ha pins),
// the slave acknowledges and takes the data word; the next address byte
// begins with a stop condition, and a slave that does not answer leaves the
// master with a bus error.
TEST_F(SimShi, I2cTransferWithAddressAcknowledgeAndStop) {
  sim_device& m = define(0, "81044");
  sim_device& s = define(1, "81044");
  sim_group& gm = group(m, "shi");
  sim_group& gs = group(s, "shi");
  hold_input(s, SS | MOSI, true);  // ha2, ha0: address $40 + 3
  bus_write(m, gm, HCKR, 0xc);
  bus_write(s, gs, HCSR, SHI_HEN | SHI_HI2C);
  bus_write(m, gm, HCSR, SHI_HEN | SHI_HI2C | SHI_HMST);
  EXPECT_EQ(gm.regs[SHI_HCSR] & SHI_HIDLE, SHI_HIDLE);
  wire w{m, s, 0, MISO | SCK};
  w.clocks(10);
  bus_write(m, gm, HTX, (0x43u << 1) << 16);  // address byte, write
  w.clocks(200);
  EXPECT_EQ(gm.regs[SHI_HCSR] & (SHI_HBER | SHI_HIDLE | SHI_HTDE), SHI_HTDE);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HBUSY, SHI_HBUSY);  // between start and stop
  EXPECT_EQ(gs.regs[SHI_READ_MODE], 0u);
  bus_write(m, gm, HTX, 0x5a0000);
  w.clocks(200);
  EXPECT_EQ(gm.regs[SHI_HCSR] & SHI_HBER, 0u);  // acknowledged
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HRNE, SHI_HRNE);
  EXPECT_EQ(bus_read(s, gs, HRX), 0x5a0000u);
  // A new address byte (HIDLE again by a write without HMST) that nobody
  // acknowledges: a bus error, and the master leaves sda low.
  auto address = [&](uint32_t byte) {
    bus_write(m, gm, HCSR, SHI_HEN | SHI_HI2C | SHI_HBER);
    bus_write(m, gm, HCSR, SHI_HEN | SHI_HI2C | SHI_HMST);
    bus_write(m, gm, HTX, byte << 16);
  };
  address(0x22u << 1);
  w.clocks(200);
  EXPECT_EQ(gm.regs[SHI_HCSR] & SHI_HBER, SHI_HBER);
  EXPECT_EQ(gs.regs[SHI_STATE], 18u);  // the slave was not addressed
  // The next address byte raises sda while scl is high: a stop, then a
  // start; this time the slave answers, and will send.
  address((0x43u << 1) | 1);
  bool stop_seen = false;
  for (int i = 0; i < 200; i++) {
    w.clocks(1);
    if (!(gs.regs[SHI_HCSR] & SHI_HBUSY)) stop_seen = true;
  }
  EXPECT_TRUE(stop_seen);
  EXPECT_EQ(gm.regs[SHI_HCSR] & SHI_HBER, 0u);
  EXPECT_EQ(gs.regs[SHI_HCSR] & SHI_HBUSY, SHI_HBUSY);
  EXPECT_EQ(gs.regs[SHI_READ_MODE], 1u);
  // The master reads a word: it writes htx to start it; the slave sends htx.
  bus_write(s, gs, HTX, 0xc30000);
  bus_read(m, gm, HRX);
  bus_write(m, gm, HTX, 0);
  w.clocks(200);
  EXPECT_EQ(gm.regs[SHI_HCSR] & SHI_HRNE, SHI_HRNE);
  EXPECT_EQ(bus_read(m, gm, HRX), 0xc30000u);
}

}  // namespace
}  // namespace DSP_NS
