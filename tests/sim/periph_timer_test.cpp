// The timer: every mode against a clock-by-clock table of the pin and the
// events, worked out by hand from the mode's rules (a count every second
// clock, a reload after the count reaches 0); the enable rules; the
// interrupt; the two timers of 81300.
#include <string>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_pins.h"
#include "sim/periph/periph_timer.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

class SimTimer : public SimEngine {
 protected:
  sim_device* d = nullptr;
  sim_group* t = nullptr;
  void use(const char* model, const char* group = "timer") {
    d = &define(0, model);
    t = find(group);
    ASSERT_NE(t, nullptr);
  }
  sim_group* find(const char* group) {
    for (int g = 0; g < d->group_count; g++)
      if (std::string(d->type->groups[g].name) == group) return &d->groups[g];
    return nullptr;
  }
  uint32_t base() const { return sim_group_info(*d, *t).reg_base; }
  // A word of the instance as its operations see it: a napping timer
  // counts the clocks it slept in first.
  uint32_t word(sim_group* g, int i) {
    uint32_t v[4] = {};
    g->ops->get_reg(*d, *g, 0, v);
    return g->regs[i];
  }
  void write(uint32_t a, uint32_t v) { sim_bus_write(*d, a, v, 1); }
  uint32_t read(uint32_t a, int flag) {
    uint32_t v = 0;
    sim_bus_read(*d, a, &v, flag);
    return v;
  }
  // The pin from outside: 'h' or 'l' drives it, anything else leaves it.
  void drive(char c) {
    const reg_group& info = sim_group_info(*d, *t);
    if (c != 'h' && c != 'l') return;
    uint32_t* w = sim_pins_write(*d, info.port_index);
    w[PIN_DRIVEN] |= info.port_mask;
    w[PIN_LEVEL] = c == 'h' ? w[PIN_LEVEL] | info.port_mask : w[PIN_LEVEL] & ~info.port_mask;
  }
  char pin() const {
    const reg_group& info = sim_group_info(*d, *t);
    const uint32_t* w = sim_pins(*d, info.port_index);
    if (!(w[PIN_ENABLE] & info.port_mask)) return '-';
    return w[PIN_OUT] & info.port_mask ? 'H' : 'L';
  }
};

// One row: tcsr and tcr written by the program, the input pin before each
// clock, and after each clock the pin ('H', 'L', '-' undriven) and '*'
// where TS was set (the program then reads tcsr, which clears it).
struct mode_case {
  const char* name;
  uint32_t tcsr, tcr;
  const char* input;
  const char* pins;
  const char* events;
  uint32_t final_tcr;
};

const mode_case mode_cases[] = {
    // Mode 0, tcr = 3: TS every 3 + 1 counts, 8 clocks.
    {"timer", 0x01, 3, "", "------------------------", ".......*.......*.......*", 3},
    // tcr = 0: TS at every counting clock.
    {"every count", 0x01, 0, "", "--------", ".*.*.*.*", 0},
    // Mode 1: a pulse of one count at each event.
    {"pulse", 0x09, 3, "", "LLLLLLLHHLLLLLLHHLLLLLLH", ".......*.......*.......*", 3},
    {"pulse inverted", 0x0d, 3, "", "HHHHHHHLLHHHHHHLLHHHHHHL", ".......*.......*.......*", 3},
    // Mode 2: the pin toggles at each event, starting from inactive.
    {"toggle", 0x11, 3, "", "LLLLLLLHHHHHHHHLLLLLLLLH", ".......*.......*.......*", 3},
    // Mode 3 never counts.
    {"mode 3", 0x19, 3, "h...l...h...", "------------", "............", 3},
    // Mode 4: high for 10 clocks (5 counts), later for 4 (2 counts).
    {"width", 0x21, 0, "h.........l...h...l.", "--------------------",
     "..........*.......*.", 2},
    // Mode 5: rising edges 20 clocks apart; each is captured at the next count.
    {"period", 0x29, 0, "h.........l.........h...", "------------------------",
     "*...................*...", 11},
    // Mode 6: from the complement of tcr = 2, TS after three rising edges.
    {"event counter", 0x31, 2, "h.l.h.l.h.l.", "------------", ".........*..", 0},
    // Mode 7: counts rising edges down from tcr = 2.
    {"event down", 0x39, 2, "h.l.h.l.h.l.h.", "--------------", ".........*....", 2},
};

TEST_F(SimTimer, EveryModeClockByClock) {
  for (const mode_case& c : mode_cases) {
    SCOPED_TRACE(c.name);
    use("81022");
    write(base() + 1, c.tcr);
    write(base(), c.tcsr);
    std::string pins, events;
    size_t clocks = std::string(c.pins).size();
    for (size_t k = 0; k < clocks; k++) {
      drive(k < std::string(c.input).size() ? c.input[k] : '.');
      sim_clock_device(0);
      pins += pin();
      events += (t->regs[TIMER_TCSR] & TCSR_TS) ? '*' : '.';
      read(base(), 1);
    }
    EXPECT_EQ(pins, c.pins);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(t->regs[TIMER_TCR], c.final_tcr);
    EXPECT_EQ(t->regs[TIMER_TCSR] & TCSR_TS, 0u);
    dev_free(0);
  }
}

// The general-purpose pin mode: DO out on an output pin, DI in on an input.
TEST_F(SimTimer, GeneralPurposePin) {
  use("81022");
  write(base(), 0x540);  // DO, DIR, GPIO, mode 0
  EXPECT_EQ(pin(), 'H');
  write(base(), 0x140);
  EXPECT_EQ(pin(), 'L');
  EXPECT_EQ(t->regs[TIMER_TCSR] & TCSR_DI, 0u);
  write(base(), 0x040);  // input: the pin's level shows in DI once driven
  drive('h');
  sim_clock_device(0);
  EXPECT_EQ(t->regs[TIMER_TCSR] & TCSR_DI, TCSR_DI);
  EXPECT_EQ(read(base(), 1) & TCSR_DI, TCSR_DI);
  // DI and TS cannot be written.
  write(base(), 0x2c0);
  EXPECT_EQ(t->regs[TIMER_TCSR], 0x240u);
}

TEST_F(SimTimer, EnablesAndWritesWhileRunning) {
  use("81022");
  write(base() + 1, 9);
  write(base(), 0x01);
  for (int k = 0; k < 6; k++) sim_clock_device(0);
  EXPECT_EQ(word(t, TIMER_COUNTER), 6u);
  // A new tcr waits for the next reload; a program write that keeps TE set
  // does not enable again.
  write(base() + 1, 2);
  write(base(), 0x01);
  EXPECT_EQ(word(t, TIMER_COUNTER), 6u);
  // A debugger write of tcsr enables: the count starts from tcr.
  uint32_t v[4] = {0x01, 0, 0, 0};
  int g = sim_index(*d, *t);
  ASSERT_EQ(d->groups[g].ops->set_reg(*d, *t, TIMER_TCSR, v), 1);
  EXPECT_EQ(word(t, TIMER_COUNTER), 2u);
  EXPECT_EQ(t->regs[TIMER_RUN], 2u);
  // TE written 0 stops it; written 1 again starts it from tcr.
  write(base(), 0x00);
  sim_clock_device(0);
  sim_clock_device(0);
  EXPECT_EQ(word(t, TIMER_COUNTER), 2u);
  write(base(), 0x01);
  EXPECT_EQ(t->regs[TIMER_RUN], 2u);
  // The latched mode rules: a mode change without a new enable counts on in
  // the old mode.
  write(base(), 0x19);
  EXPECT_EQ(t->regs[TIMER_RUN], 2u);
}

// Mode 0 with tcr = 9 raises its interrupt every 2 * 9 + 2 = 20 clocks while
// its ipr field is nonzero; the acknowledge clears TS and the request.
TEST_F(SimTimer, InterruptEveryTwentyClocks) {
  use("81022");
  sim_group& g = *t;
  write(0xffff, 0x10000);
  write(base() + 1, 9);
  write(base(), 0x03);  // TIE, TE
  std::string seen;
  for (int k = 1; k <= 60; k++) {
    sim_clock_device(0);
    int v = g.ops->pending_vector(*d, g);
    if (v >= 0) {
      EXPECT_EQ(v, 0x3c);
      seen += std::to_string(k) + " ";
      g.ops->ack_vector(*d, g, v);
      EXPECT_EQ(g.regs[TIMER_TCSR] & TCSR_TS, 0u);
    }
  }
  EXPECT_EQ(seen, "20 40 60 ");
  // Without a priority the request waits; another vector is not the timer's.
  write(0xffff, 0);
  for (int k = 0; k < 20; k++) sim_clock_device(0);
  EXPECT_EQ(g.ops->pending_vector(*d, g), -1);
  g.ops->ack_vector(*d, g, 0x3a);
  write(0xffff, 0x30000);
  EXPECT_EQ(g.ops->pending_vector(*d, g), 0x3c);
  // Clearing TIE leaves a taken request.
  write(base(), 0x01);
  EXPECT_EQ(g.ops->pending_vector(*d, g), 0x3c);
}

// Debugger reads leave TS; the program's read clears it.
TEST_F(SimTimer, OnlyTheProgramsReadClearsStatus) {
  use("81022");
  write(base(), 0x01);
  sim_clock_device(0);
  sim_clock_device(0);
  ASSERT_EQ(t->regs[TIMER_TCSR] & TCSR_TS, TCSR_TS);
  EXPECT_EQ(mem(0, SP_XI, base()) & TCSR_TS, TCSR_TS);
  EXPECT_EQ(mem(0, SP_XI, base()) & TCSR_TS, TCSR_TS);
  EXPECT_EQ(reg(0, "tcsr") & TCSR_TS, TCSR_TS);
  EXPECT_EQ(read(base(), 1) & TCSR_TS, TCSR_TS);
  EXPECT_EQ(read(base(), 1) & TCSR_TS, 0u);
}

TEST_F(SimTimer, ResetOfEveryKind) {
  for (int kind : {RESET_STOP, RESET_HARDWARE, RESET_INSTRUCTION}) {
    use("81022");
    write(0xffff, 0x30000);
    write(base() + 1, 1);
    write(base(), 0x0b);
    for (int k = 0; k < 8; k++) sim_clock_device(0);
    d->st->group_marks_[sim_index(*d, *t)].attr = 0x27;
    sim_reset_groups(*d, kind, -1);
    EXPECT_EQ(pin(), '-');
    for (int w = 0; w < TIMER_WORDS; w++) EXPECT_EQ(t->regs[w], 0u) << kind << " word " << w;
    EXPECT_EQ(d->st->group_marks_[sim_index(*d, *t)].attr, 0x26u);
    dev_free(0);
  }
}

// 81300's two timers count on their own pins and vectors.
TEST_F(SimTimer, TwoTimersOf81300) {
  use("81300", "timer0");
  sim_group* t0 = t;
  sim_group* t1 = find("timer1");
  write(0xffff, 0x30000 | 0x40000);
  write(0xffdf, 0);
  write(0xffdd, 1);
  write(0xffde, 0x0b);  // timer0: pulse, interrupts
  write(0xffdc, 0x13);  // timer1: toggle, interrupts
  for (int k = 0; k < 4; k++) sim_clock_device(0);
  const uint32_t* pins = sim_pins(*d, 5);
  EXPECT_EQ(pins[PIN_ENABLE] & 3, 3u);
  EXPECT_EQ(pins[PIN_OUT] & 3, 0x3u);  // both got their first event
  EXPECT_EQ(t0->ops->pending_vector(*d, *t0), 0x3c);
  EXPECT_EQ(t1->ops->pending_vector(*d, *t1), 0x3a);
  t1->ops->ack_vector(*d, *t1, 0x3a);
  EXPECT_EQ(t0->ops->pending_vector(*d, *t0), 0x3c);
  EXPECT_EQ(t1->ops->pending_vector(*d, *t1), -1);
  EXPECT_EQ(word(t0, TIMER_COUNTER), 0u);
  EXPECT_EQ(word(t1, TIMER_COUNTER), 1u);
}

}  // namespace
}  // namespace DSP_NS
