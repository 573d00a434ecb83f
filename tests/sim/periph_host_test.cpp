// The host interface: words in both directions through the change command
// and through the bus pins, host commands at vector HV * 2, the request
// pin and the acknowledge cycle, DMA, and 81300's bus with separate
// strobes. Bus patterns are written as the host would put them on the pins.
#include <string>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_host.h"
#include "sim/periph/periph_pins.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

class SimHost : public SimEngine {
 protected:
  sim_device* d = nullptr;
  sim_group* h = nullptr;
  void use(const char* model) {
    d = &define(0, model);
    int g;
    row(0, "hcr", &g);
    h = &d->groups[g];
  }
  void write(uint32_t a, uint32_t v) { sim_bus_write(*d, a, v, 1); }
  uint32_t read(uint32_t a, int flag = 1) {
    uint32_t v = 0;
    sim_bus_read(*d, a, &v, flag);
    return v;
  }
  void change(int r, uint32_t v) { ASSERT_EQ(h->ops->set_reg(*d, *h, r, &v), 1); }
  // One clock with the host bus at a pattern: the control pins driven, the
  // data pins too while the host writes.
  void bus(uint32_t pattern, bool b = false) {
    uint32_t control = b ? 0xff00u : 0x5f00u;
    bool writing = b ? !(pattern & HBUS_HWE) && !(pattern & HBUS_HCS) && (pattern & HBUS_HACK)
                     : !(pattern & HBUS_HRW) && !(pattern & HBUS_HEN) && (pattern & HBUS_HACK);
    uint32_t* w = sim_pins_write(*d, 2);
    w[PIN_LEVEL] = pattern;
    w[PIN_DRIVEN] = control | (writing ? 0xffu : 0u);
    sim_clock_device(0);
  }
  // A host access of the HEN bus: idle, strobe low, strobe high.
  void host_write(uint32_t a, uint32_t byte) {
    uint32_t p = HBUS_HACK | a << 8 | byte;
    bus(p | HBUS_HEN);
    bus(p);
    bus(p | HBUS_HEN);
  }
  uint32_t host_read(uint32_t a) {
    uint32_t p = HBUS_HACK | HBUS_HRW | a << 8;
    bus(p | HBUS_HEN);
    bus(p);
    uint32_t v = data_out();
    bus(p | HBUS_HEN);
    return v;
  }
  // The data pins as the model drives them; 0x100 when it does not.
  uint32_t data_out() const {
    const uint32_t* w = sim_pins(*d, 2);
    return (w[PIN_ENABLE] & 0xff) == 0xff ? w[PIN_OUT] & 0xff : 0x100;
  }
  bool hreq_low() const {
    const uint32_t* w = sim_pins(*d, 2);
    return (w[PIN_ENABLE] & HBUS_HREQ) && !(w[PIN_OUT] & HBUS_HREQ);
  }
  // The program hands port B to the host; the model takes the pins at its
  // next clock.
  void give_pins() {
    write(0xffe0, 1);
    sim_clock_device(0);
  }
};

TEST_F(SimHost, ResetValues) {
  struct reset_case {
    const char* model;
    uint32_t cvr;
  } cases[] = {{"81000", 0x12}, {"81022", 0x12}, {"81055", 0x12}, {"81111", 0x1a},
               {"81300", 0x12}};
  for (const reset_case& c : cases) {
    SCOPED_TRACE(c.model);
    use(c.model);
    EXPECT_EQ(reg(0, "cvr"), c.cvr);
    EXPECT_EQ(reg(0, "hsr"), HSR_HTDE);
    EXPECT_EQ(reg(0, "isr"), ISR_TRDY | ISR_TXDE);
    EXPECT_EQ(reg(0, "ivr"), 0x0fu);
    EXPECT_EQ(reg(0, "icr"), 0u);
    dev_free(0);
  }
  // The command vector's mask: five bits of HV on 81000 and 81055.
  use("81055");
  change(HOST_CVR, 0x3f);
  EXPECT_EQ(reg(0, "cvr"), 0x1fu);
  use("81022");
  change(HOST_CVR, 0x3f);
  EXPECT_EQ(reg(0, "cvr"), 0x3fu);
}

// txh, txm, txl changed: the word reaches hrx at the next clock; the
// program's read of hrx empties it.
TEST_F(SimHost, WordFromTheHostByChange) {
  use("81022");
  change(HOST_TXH, 0x12);
  change(HOST_TXM, 0x34);
  change(HOST_TXL, 0x56);
  sim_clock_device(0);
  EXPECT_EQ(reg(0, "hrx"), 0u);  // the pins are not the host's yet
  give_pins();
  EXPECT_EQ(reg(0, "hrx"), 0x123456u);
  EXPECT_EQ(reg(0, "hsr") & HSR_HRDF, HSR_HRDF);
  EXPECT_EQ(reg(0, "isr") & (ISR_TXDE | ISR_TRDY), ISR_TXDE);
  EXPECT_EQ(read(0xffeb, 0), 0x123456u);
  EXPECT_EQ(reg(0, "hsr") & HSR_HRDF, HSR_HRDF);
  EXPECT_EQ(read(0xffeb), 0x123456u);
  EXPECT_EQ(reg(0, "hsr") & HSR_HRDF, 0u);
  EXPECT_EQ(reg(0, "isr") & ISR_TRDY, ISR_TRDY);
}

// The program's htx goes to rxh-rxl when RXDF is clear; a second word waits
// until the host has read address 7.
TEST_F(SimHost, WordToTheHost) {
  use("81022");
  give_pins();
  write(0xffeb, 0xabcdef);
  EXPECT_EQ(reg(0, "hsr") & HSR_HTDE, 0u);
  bus(HBUS_HEN | HBUS_HACK);
  EXPECT_EQ(reg(0, "rxh"), 0xabu);
  EXPECT_EQ(reg(0, "rxm"), 0xcdu);
  EXPECT_EQ(reg(0, "rxl"), 0xefu);
  EXPECT_EQ(reg(0, "isr") & ISR_RXDF, ISR_RXDF);
  EXPECT_EQ(reg(0, "hsr") & HSR_HTDE, HSR_HTDE);
  write(0xffeb, 0x123456);
  bus(HBUS_HEN | HBUS_HACK);
  bus(HBUS_HEN | HBUS_HACK);
  EXPECT_EQ(reg(0, "rxh"), 0xabu);
  EXPECT_EQ(host_read(5), 0xabu);
  EXPECT_EQ(host_read(6), 0xcdu);
  EXPECT_EQ(reg(0, "isr") & ISR_RXDF, ISR_RXDF);
  EXPECT_EQ(host_read(7), 0xefu);
  // Read at the strobe's fall; the word moves when the bus is idle again.
  EXPECT_EQ(data_out(), 0x100u);
  EXPECT_EQ(reg(0, "rxh"), 0x12u);
  EXPECT_EQ(reg(0, "rxl"), 0x56u);
  // The other host addresses.
  EXPECT_EQ(host_read(1), 0x12u);
  EXPECT_EQ(host_read(3), 0x0fu);
  write(0xffe8, HCR_HF3);
  EXPECT_EQ(host_read(2) & (ISR_HF3 | ISR_HF2), ISR_HF3);
}

TEST_F(SimHost, WordFromTheHostByPins) {
  use("81022");
  give_pins();
  host_write(5, 0x65);
  host_write(6, 0x43);
  EXPECT_EQ(reg(0, "txh"), 0x65u);
  host_write(7, 0x21);
  EXPECT_EQ(reg(0, "hrx"), 0x654321u);
  // Writes of addresses 2 and 4 go nowhere.
  host_write(2, 0xff);
  host_write(4, 0xff);
  EXPECT_EQ(reg(0, "isr") & 0x1f, ISR_TXDE);
  // The flags both ways.
  host_write(0, ICR_HF1);
  EXPECT_EQ(read(0xffe9) & (HSR_HF1 | HSR_HF0), HSR_HF1);
}

// The host's command: cvr with HC raises vector HV * 2 while HCIE and the
// group's priority are set, until the core takes it.
TEST_F(SimHost, HostCommand) {
  use("81022");
  write(0xffff, 0x400);
  write(0xffe8, HCR_HCIE);
  change(HOST_CVR, 0x80 | 0x13);
  EXPECT_EQ(reg(0, "hsr") & HSR_HCP, HSR_HCP);
  sim_clock_device(0);
  EXPECT_EQ(h->ops->pending_vector(*d, *h), 0x26);
  h->ops->ack_vector(*d, *h, 0x26);
  EXPECT_EQ(reg(0, "cvr"), 0x13u);
  EXPECT_EQ(reg(0, "hsr") & HSR_HCP, 0u);
  sim_clock_device(0);
  EXPECT_EQ(h->ops->pending_vector(*d, *h), -1);
  // Receive and transmit requests follow their flags and enables.
  write(0xffe8, HCR_HTIE);
  sim_clock_device(0);
  EXPECT_EQ(h->ops->pending_vector(*d, *h), 0x22);
  write(0xffeb, 1);  // HTDE clear: the request goes
  sim_clock_device(0);
  EXPECT_EQ(h->ops->pending_vector(*d, *h), -1);
  change(HOST_TXL, 7);
  write(0xffe0, 1);
  write(0xffe8, HCR_HRIE);
  sim_clock_device(0);
  sim_clock_device(0);
  EXPECT_EQ(h->ops->pending_vector(*d, *h), 0x20);
  write(0xffff, 0);
  EXPECT_EQ(h->ops->pending_vector(*d, *h), -1);
}

// TREQ with TXDE: hreq low; an acknowledge cycle reads ivr.
TEST_F(SimHost, RequestPinAndAcknowledge) {
  use("81022");
  give_pins();
  EXPECT_FALSE(hreq_low());
  host_write(0, ICR_TREQ);
  EXPECT_TRUE(hreq_low());
  EXPECT_EQ(reg(0, "isr") & ISR_HREQ, ISR_HREQ);
  uint32_t idle = HBUS_HEN | HBUS_HRW;
  bus(idle | HBUS_HACK);
  bus(idle);
  EXPECT_EQ(data_out(), 0x0fu);
  bus(idle | HBUS_HACK);
  EXPECT_EQ(data_out(), 0x100u);
  // With the host's transmit register full the request goes.
  host_write(7, 1);
  host_write(7, 2);
  EXPECT_FALSE(hreq_low());
}

// DMA from the host: bytes at HACK's rising edges, high byte first.
TEST_F(SimHost, DmaFromTheHost) {
  use("81022");
  give_pins();
  change(HOST_ICR, ICR_INIT | 0x20 | ICR_TREQ);
  EXPECT_EQ(reg(0, "isr") & ISR_DMA, ISR_DMA);
  EXPECT_EQ(reg(0, "hsr") & HSR_DMA, HSR_DMA);
  EXPECT_EQ(reg(0, "icr"), 0x22u);
  bus(HBUS_HEN | HBUS_HACK);
  EXPECT_TRUE(hreq_low());
  for (uint32_t byte : {0x9au, 0xbcu, 0xdeu}) {
    bus(HBUS_HEN | byte);
    EXPECT_FALSE(hreq_low());
    bus(HBUS_HEN | HBUS_HACK | byte);
  }
  bus(HBUS_HEN | HBUS_HACK);
  EXPECT_EQ(reg(0, "hrx"), 0x9abcdeu);
  EXPECT_EQ(h->regs[HOST_DMA_BYTE], 1u);
}

// 81300: strobes hoe and hwe with chip select hcs.
TEST_F(SimHost, SeparateStrobesOf81300) {
  use("81300");
  give_pins();
  uint32_t idle = HBUS_HCS | HBUS_HOE | HBUS_HWE | HBUS_HACK;
  write(0xffeb, 0x445566);
  bus(idle, true);
  uint32_t rd = HBUS_HWE | HBUS_HACK | 7 << 8;
  bus(rd, true);
  EXPECT_EQ(data_out(), 0x66u);
  bus(idle, true);
  EXPECT_EQ(data_out(), 0x100u);
  EXPECT_EQ(reg(0, "isr") & ISR_RXDF, 0u);
  uint32_t wr = HBUS_HOE | HBUS_HACK | 5 << 8 | 0x77;
  bus(wr, true);
  bus(idle | 5 << 8 | 0x77, true);
  EXPECT_EQ(reg(0, "txh"), 0x77u);
}

// STOP keeps the control register and the port copies; a pin
// hand-back resets the host side.
TEST_F(SimHost, ResetsAndHandBack) {
  use("81022");
  give_pins();
  write(0xffe8, 0x1f);
  write(0xffe2, 0xff);
  sim_reset_groups(*d, RESET_STOP, -1);
  EXPECT_EQ(reg(0, "hcr"), 0x1fu);
  EXPECT_EQ(read(0xffe2), 0xffu);
  sim_reset_groups(*d, RESET_HARDWARE, -1);
  EXPECT_EQ(reg(0, "hcr"), 0u);
  EXPECT_EQ(read(0xffe2), 0u);
  give_pins();
  EXPECT_EQ(d->st->group_marks_[sim_index(*d, *h)].attr & 1, 1u);
  change(HOST_IVR, 0x44);
  write(0xffe0, 0);
  sim_clock_device(0);
  EXPECT_EQ(d->st->group_marks_[sim_index(*d, *h)].attr & 1, 0u);
  EXPECT_EQ(reg(0, "ivr"), 0x0fu);
}

}  // namespace
}  // namespace DSP_NS
