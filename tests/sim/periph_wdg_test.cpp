// The watchdog of 81055: its period (n + 1) * 2^(p + 2) clocks for a table
// of prescalers and counts, WS and the NMI request, load and stop rules.
#include <string>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_pins.h"
#include "sim/periph/periph_wdg.h"

namespace DSP_NS {
namespace {

class SimWdg : public SimEngine {
 protected:
  sim_device* d = nullptr;
  sim_group* w = nullptr;
  static constexpr uint32_t WCSR = 0xffe6, WCR = 0xffe7;
  void SetUp() override {
    SimEngine::SetUp();
    d = &define(0, "81055");
    w = &d->groups[7];
    ASSERT_EQ(std::string(d->type->groups[7].name), "wdg");
  }
  void write(uint32_t a, uint32_t v) { sim_bus_write(*d, a, v, 1); }
  // A word as the operations see it: a napping watchdog counts the clocks
  // it slept in first.
  uint32_t word(int i) {
    uint32_t v[4] = {};
    w->ops->get_reg(*d, *w, 0, v);
    return w->regs[i];
  }
  uint32_t read(uint32_t a, int flag) {
    uint32_t v = 0;
    sim_bus_read(*d, a, &v, flag);
    return v;
  }
  // Clocks up to limit; the clocks at which WS was set (the program reads
  // wcsr after each, which clears it).
  std::string runouts(int limit, int want) {
    std::string at;
    for (int k = 1, found = 0; k <= limit && found < want; k++) {
      sim_clock_device(0);
      if (w->regs[WDG_WCSR] & WCSR_WS) {
        at += std::to_string(k) + " ";
        found++;
        read(WCSR, 1);
      }
    }
    return at;
  }
};

TEST_F(SimWdg, RunsOutEveryPeriod) {
  struct period_case {
    uint32_t p, n;
    int period;  // (n + 1) * 2^(p + 2)
  } cases[] = {{0, 0, 4}, {0, 3, 16}, {2, 1, 32}, {1, 4, 40}, {7, 2, 1536}};
  for (const period_case& c : cases) {
    SCOPED_TRACE(c.p * 100 + c.n);
    sim_reset_groups(*d, RESET_HARDWARE, -1);
    write(WCR, c.n);
    write(WCSR, WCSR_WE | c.p);
    std::string at = runouts(4 * c.period + 8, 3);
    int a = 0, b = 0, e = 0;
    ASSERT_EQ(sscanf(at.c_str(), "%d %d %d", &a, &b, &e), 3) << at;
    EXPECT_EQ(b - a, c.period);
    EXPECT_EQ(e - b, c.period);
    EXPECT_LE(a, c.period);
  }
}

TEST_F(SimWdg, StatusAndTheNmiRequest) {
  // The core stands still: nothing takes the NMI, so the request stays until
  // it is acknowledged here.
  d->core_step = [](sim_device&, sim_group&) {};
  write(WCR, 0);
  write(WCSR, WCSR_WE | WCSR_WIE);
  for (int k = 0; k < 4; k++) sim_clock_device(0);
  ASSERT_EQ(w->regs[WDG_WCSR] & WCSR_WS, WCSR_WS);
  EXPECT_EQ(w->ops->pending_vector(*d, *w), 0);
  // Debugger reads leave WS; the program's read clears it, not the request.
  EXPECT_EQ(mem(0, SP_XI, WCSR) & WCSR_WS, WCSR_WS);
  EXPECT_EQ(read(WCSR, 0) & WCSR_WS, WCSR_WS);
  EXPECT_EQ(read(WCSR, 1) & WCSR_WS, WCSR_WS);
  EXPECT_EQ(w->regs[WDG_WCSR] & WCSR_WS, 0u);
  EXPECT_EQ(w->ops->pending_vector(*d, *w), 0);
  w->ops->ack_vector(*d, *w, 0);
  EXPECT_EQ(w->ops->pending_vector(*d, *w), -1);
  // Without WIE it runs out with WS alone, and clearing WIE withdraws a request.
  for (int k = 0; k < 4; k++) sim_clock_device(0);
  EXPECT_EQ(w->ops->pending_vector(*d, *w), 0);
  write(WCSR, WCSR_WE);
  sim_clock_device(0);
  EXPECT_EQ(w->ops->pending_vector(*d, *w), -1);
  for (int k = 0; k < 8; k++) sim_clock_device(0);
  EXPECT_EQ(w->regs[WDG_WCSR] & WCSR_WS, WCSR_WS);
  EXPECT_EQ(w->ops->pending_vector(*d, *w), -1);
  // No priority field: ipr does not concern it.
  write(0xffff, 0xfffff);
  EXPECT_EQ(w->regs[WDG_IPR], 0u);
}

TEST_F(SimWdg, LoadAndRestart) {
  write(WCR, 100);
  write(WCSR, WCSR_WE | 1);
  for (int k = 0; k < 40; k++) sim_clock_device(0);
  uint32_t counted = word(WDG_COUNTER);
  EXPECT_EQ(counted, 95u);  // 20 counting clocks, a tick every 4
  // WE again does not reload; WLD does, and reads 0 from the next clock on.
  write(WCSR, WCSR_WE | 1);
  EXPECT_EQ(word(WDG_COUNTER), counted);
  write(WCSR, WCSR_WE | WCSR_WLD | 1);
  EXPECT_EQ(word(WDG_COUNTER), 100u);
  EXPECT_EQ(read(WCSR, 0) & WCSR_WLD, WCSR_WLD);
  sim_clock_device(0);
  EXPECT_EQ(read(WCSR, 0) & WCSR_WLD, 0u);
  // WE written 0 stops it where it is.
  write(WCSR, 1);
  uint32_t stopped = word(WDG_COUNTER);
  for (int k = 0; k < 20; k++) sim_clock_device(0);
  EXPECT_EQ(word(WDG_COUNTER), stopped);
  EXPECT_EQ(w->regs[WDG_RUNNING], 0u);
}

// Every reset kind stops it; STOP keeps the registers, so WE reads 1 while
// it is stopped, and a write of WE = 1 starts it again.
TEST_F(SimWdg, EveryResetKindStopsIt) {
  for (int kind : {RESET_STOP, RESET_HARDWARE, RESET_INSTRUCTION}) {
    SCOPED_TRACE(kind);
    write(WCR, 0);
    write(WCSR, WCSR_WE | WCSR_WIE);
    sim_clock_device(0);
    sim_reset_groups(*d, kind, -1);
    EXPECT_EQ(w->regs[WDG_RUNNING], 0u);
    EXPECT_EQ(d->st->group_marks_[7].attr, 0x26u);
    EXPECT_EQ(w->regs[WDG_WCSR], kind ? 0u : WCSR_WE | WCSR_WIE);
    EXPECT_EQ(w->regs[WDG_WCR], 0u);
    EXPECT_EQ(runouts(40, 1), "");
  }
  write(WCSR, WCSR_WE | WCSR_WIE);
  EXPECT_NE(runouts(40, 1), "");
}

}  // namespace
}  // namespace DSP_NS
