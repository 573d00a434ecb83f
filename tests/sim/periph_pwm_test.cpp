// The PWM of 81055: the period of 2^(15 - W) ticks on the output pin, the
// compare value as the count with the bits below the step cleared, the
// sign's pin, triggered channels, status bits, restart errors and the
// interrupts. The peripheral clock ticks every second device clock.
#include <string>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_pins.h"
#include "sim/periph/periph_pwm.h"

namespace DSP_NS {
namespace {

constexpr uint32_t BCSR1 = 0xffd4, BCSR0 = 0xffd5, BCR0 = 0xffd6, ACSR1 = 0xffd8,
                   ACSR0 = 0xffd9, ACR0 = 0xffda;

class SimPwm : public SimEngine {
 protected:
  sim_device* d = nullptr;
  sim_group* m = nullptr;
  void SetUp() override {
    SimEngine::SetUp();
    d = &define(0, "81055");
    m = &d->groups[8];
    ASSERT_EQ(std::string(d->type->groups[8].name), "pwm");
  }
  void write(uint32_t a, uint32_t v) { sim_bus_write(*d, a, v, 1); }
  uint32_t read(uint32_t a) {
    uint32_t v = 0;
    sim_bus_read(*d, a, &v, 1);
    return v;
  }
  // The clocks (from 1) at which the pin's driven level changed, with the
  // new level: "17H 513L ...".
  std::string changes(uint32_t pin, int clocks) {
    std::string seen;
    const uint32_t* w = sim_pins(*d, 5);
    uint32_t last = w[PIN_OUT] & pin;
    for (int k = 1; k <= clocks; k++) {
      sim_clock_device(0);
      if ((w[PIN_OUT] & pin) != last) {
        last = w[PIN_OUT] & pin;
        seen += std::to_string(k) + (last ? "H " : "L ");
      }
    }
    return seen;
  }
  void input(uint32_t pin, bool high) {
    uint32_t* w = sim_pins_write(*d, 5);
    w[PIN_DRIVEN] |= pin;
    w[PIN_LEVEL] = high ? w[PIN_LEVEL] | pin : w[PIN_LEVEL] & ~pin;
  }
};

TEST_F(SimPwm, ResetState) {
  const uint32_t* w = sim_pins(*d, 5);
  EXPECT_EQ(w[PIN_ENABLE] & PWM_PIN_OUTPUTS, PWM_PIN_OUTPUTS);
  EXPECT_EQ(w[PIN_OUT] & PWM_PIN_OUTPUTS, PWM_PIN_OUTPUTS);
  EXPECT_EQ(read(ACSR0), 0x1c00u);
  EXPECT_EQ(read(BCSR0), 0x3000u);
  EXPECT_EQ(reg(0, "pwacsr0"), 0x1c00u);
}

// W = 7: a period of 2^(15 - 7) = 256 ticks, 512 clocks; count $400 with
// the step of 128 matches 8 ticks after the start. A0 with WAL0 = 0 starts
// low and goes high at the match.
TEST_F(SimPwm, FreeRunningPeriod) {
  write(ACSR0, 0x78);        // internal clock, W = 7, P = 0
  write(ACR0, 0x0400 << 8);  // count $400
  write(ACSR1, 0x41);        // A0 free-running, enabled
  const int period = 2 * 256, high_at = 2 * 8;
  std::string want;
  for (int start = 1; start < 1100; start += period)
    want += std::to_string(start) + "L " + std::to_string(start + high_at) + "H ";
  EXPECT_EQ(changes(PWM_PIN_AP0, 1100), want);
  EXPECT_EQ(read(ACSR0) & 0xe000, 0u);  // no restart error
  EXPECT_EQ(read(ACSR0) & 0x400, 0x400u);
}

// P = 2: a tick every fourth counting clock, so the match comes 8 ticks of
// 8 clocks after the start.
TEST_F(SimPwm, Prescaler) {
  write(ACSR0, 0x7a);
  write(ACR0, 0x0400 << 8);
  write(ACSR1, 0x41);
  EXPECT_EQ(changes(PWM_PIN_AP0, 100), "1L 65H ");
}

// A negative count drives the other pin: $FF8000 is -$80.
TEST_F(SimPwm, SignSelectsThePin) {
  write(ACSR0, 0x08);        // W = 0: step 1
  write(ACR0, 0xff8000);
  EXPECT_EQ(m->regs[PWM_CHANNELS + PCH_COUNT], 0x80u);
  write(ACSR1, 0x41);
  EXPECT_EQ(changes(PWM_PIN_AN0, 300), "1L " + std::to_string(1 + 2 * 0x80) + "H ");
  EXPECT_EQ(sim_pins(*d, 5)[PIN_OUT] & PWM_PIN_AP0, PWM_PIN_AP0);
}

// $800000: magnitude $8000, never matched; each restart finds the channel
// counting, sets WAR0 and, with WAEI, requests the error interrupt.
TEST_F(SimPwm, RestartErrors) {
  write(0xffff, 0x40000);
  write(ACSR0, 0x78);
  write(ACR0, 0x800000);
  EXPECT_EQ(m->regs[PWM_CHANNELS + PCH_COUNT], 0x8000u);
  write(ACSR1, 0x8049);  // WAEI, WAI0, free, enabled
  EXPECT_EQ(changes(PWM_PIN_AN0, 600), "1L ");  // the sign is set
  EXPECT_EQ(read(ACSR0) & 0x2000, 0x2000u);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), 0x3a);
  m->ops->ack_vector(*d, *m, 0x3a);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), 0x30);  // the period starts of A0
  m->ops->ack_vector(*d, *m, 0x30);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), -1);
  // Status bits cannot be written; clearing WAE0 clears WAR0, and the
  // channel counts on.
  write(ACSR0, 0x78 & ~0xfc00u);
  EXPECT_EQ(read(ACSR0) & 0x2400, 0x2400u);
  write(ACSR1, 0x8048);
  EXPECT_EQ(read(ACSR0) & 0x2000, 0u);
  EXPECT_EQ(m->regs[PWM_CHANNELS + PCH_STATE], 1u);
  // A count write clears the channel's WAS.
  write(ACR0, 0);
  EXPECT_EQ(read(ACSR0) & 0x400, 0u);
  // Without the priority field nothing is offered.
  write(0xffff, 0);
  for (int k = 0; k < 600; k++) sim_clock_device(0);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), -1);
  EXPECT_EQ(m->regs[PWM_ERROR], 1u);
}

// A triggered B channel restarted by a rise of pwbc while it still counts
// sets WBR0 and, with WBEI, requests the error interrupt; clearing WBE0
// clears WBR0.
TEST_F(SimPwm, RestartErrorOfSectionB) {
  write(0xffff, 0xc0000);
  write(BCSR0, 0x78);
  write(BCR0, 0x7f00 << 8);  // the match 254 ticks after the start
  write(BCSR1, 0x8005);      // WBEI, WBI0, B0 triggered and enabled
  input(PWM_PIN_BC, true);
  EXPECT_EQ(changes(PWM_PIN_B0, 10), "3L ");
  input(PWM_PIN_BC, false);
  changes(PWM_PIN_B0, 10);
  EXPECT_EQ(read(BCSR0) & 0xc000, 0u);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), 0x36);  // the period start of B0
  m->ops->ack_vector(*d, *m, 0x36);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), -1);
  input(PWM_PIN_BC, true);
  changes(PWM_PIN_B0, 4);
  EXPECT_EQ(read(BCSR0) & 0xc000, 0x4000u);
  EXPECT_EQ(m->ops->pending_vector(*d, *m), 0x3a);
  write(BCSR1, 0x8004);
  EXPECT_EQ(read(BCSR0) & 0x4000, 0u);
}

// B0 waits for a rise of pwbc: it starts low, goes high at the match and
// stops until the next rise. A fall does nothing.
TEST_F(SimPwm, TriggeredChannel) {
  write(BCSR0, 0x78);
  write(BCR0, 0x0200 << 8);  // 4 ticks
  write(BCSR1, 0x1);
  EXPECT_EQ(m->regs[PWM_CHANNELS + 3 * PWM_CHANNEL_WORDS + PCH_STATE], 2u);
  EXPECT_EQ(changes(PWM_PIN_B0, 40), "");
  input(PWM_PIN_BC, false);  // first known level, low: a fall
  EXPECT_EQ(changes(PWM_PIN_B0, 40), "");
  input(PWM_PIN_BC, true);
  EXPECT_EQ(changes(PWM_PIN_B0, 40), "3L 11H ");
  EXPECT_EQ(read(BCSR0) & 0x1000, 0x1000u);
  input(PWM_PIN_BC, false);
  EXPECT_EQ(changes(PWM_PIN_B0, 40), "");
  // WBO is kept and does nothing.
  write(BCSR1, 0x4001);
  EXPECT_EQ(read(BCSR1), 0x4001u);
}

// Every reset kind restores the registers and the outputs.
TEST_F(SimPwm, ResetOfEveryKind) {
  for (int kind : {RESET_STOP, RESET_HARDWARE, RESET_INSTRUCTION}) {
    write(ACSR0, 0x78);
    write(ACR0, 0x0400 << 8);
    write(ACSR1, 0x41);
    changes(PWM_PIN_AP0, 8);
    sim_reset_groups(*d, kind, -1);
    EXPECT_EQ(read(ACSR0), 0x1c00u);
    EXPECT_EQ(read(ACSR1), 0u);
    EXPECT_EQ(m->regs[PWM_CHANNELS + PCH_STATE], 0u);
    EXPECT_EQ(sim_pins(*d, 5)[PIN_OUT] & PWM_PIN_OUTPUTS, PWM_PIN_OUTPUTS);
  }
}

}  // namespace
}  // namespace DSP_NS
