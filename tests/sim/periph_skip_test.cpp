// Skipping idle steps changes nothing: the same script of bus writes,
// register changes, pin changes, acknowledges and resets, run with and
// without the skip, gives the same register words, pins and pending
// vectors after every clock; and the skip does put models to sleep.
#include <algorithm>
#include <functional>
#include <vector>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_pins.h"
#include "sim/periph/periph_pwm.h"
#include "sim/periph/periph_sai.h"
#include "sim/periph/periph_shi.h"
#include "sim/periph/periph_timer.h"
#include "sim/periph/periph_wdg.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimSkip = SimEngine;

struct action {
  int clock;
  std::function<void(sim_device&)> run;
};

void xw(sim_device& d, uint32_t a, uint32_t v) { sim_bus_write(d, a, v, 1); }
void pin(sim_device& d, int p, uint32_t mask, bool high) {
  uint32_t* w = sim_pins_write(d, p);
  w[PIN_DRIVEN] |= mask;
  w[PIN_LEVEL] = high ? w[PIN_LEVEL] | mask : w[PIN_LEVEL] & ~mask;
}
int group(sim_device& d, const char* name) {
  for (int g = 0; g < d.group_count; g++)
    if (strcmp(d.type->groups[g].name, name) == 0) return g;
  return -1;
}

// Steps of a script: a bus write, a bus read, the acknowledge of the
// group's pending request.
std::function<void(sim_device&)> xwr(uint32_t a, uint32_t v) {
  return [a, v](sim_device& d) { xw(d, a, v); };
}
std::function<void(sim_device&)> rd(uint32_t a) {
  return [a](sim_device& d) {
    uint32_t v = 0;
    sim_bus_read(d, a, &v, 1);
  };
}
std::function<void(sim_device&)> ack(const char* name) {
  return [name](sim_device& d) {
    sim_group& g = d.groups[group(d, name)];
    int v = g.ops->pending_vector(d, g);
    if (v >= 0) g.ops->ack_vector(d, g, v);
  };
}

// The rows, the pins and what each group offers; every `whole` clocks
// also every word the models keep, read as the operations see them (a
// napping model counts the clocks it slept in when its get is asked: the
// state file asks it before saving the words). Between those reads the
// naps run long, so both a long nap and one taken in pieces are compared.
std::vector<uint32_t> snapshot(sim_device& d, bool whole) {
  std::vector<uint32_t> v;
  for (int g = 1; g < d.group_count; g++) {
    sim_group& gi = d.groups[g];
    uint32_t r[4] = {};
    if (whole && gi.ops->get_reg) gi.ops->get_reg(d, gi, 0, r);
    v.insert(v.end(), gi.regs, gi.regs + (whole ? sim_words(gi) : sim_rows(gi)));
    v.insert(v.end(), gi.attr, gi.attr + sim_rows(gi));
    v.push_back(d.st->group_marks_[g].attr);
    v.push_back(gi.ops->pending_vector ? uint32_t(gi.ops->pending_vector(d, gi)) : 0);
  }
  v.insert(v.end(), d.pins, d.pins + PIN_STATE_WORDS * d.pin_groups);
  return v;
}

std::vector<std::vector<uint32_t>> run(const char* model, bool skip, const std::vector<action>& script,
                                       int clocks, int* slept, int whole) {
  // The SHI and SAI also skip by their own test of a clock that changes
  // nothing: off with the rest, so that the run without skipping steps them
  // all in full.
  sim_skip_idle = shi_skip_idle = sai_skip_idle = skip;
  EXPECT_EQ(dev_define(0, model), 1);
  dev_make_current(0);
  sim_device& d = *device_inst_table[0]->engine;
  std::vector<std::vector<uint32_t>> trace;
  *slept = 0;
  size_t next = 0;
  for (int k = 0; k < clocks; k++) {
    while (next < script.size() && script[next].clock == k) script[next++].run(d);
    sim_clock_device(0);
    if (d.asleep) (*slept)++;
    trace.push_back(snapshot(d, (k + 1) % whole == 0));
  }
  dev_free(0);
  sim_skip_idle = shi_skip_idle = sai_skip_idle = true;
  return trace;
}

void same_with_and_without(const char* model, const std::vector<action>& script, int clocks,
                           int whole = 1) {
  SCOPED_TRACE(model);
  int slept_on = 0, slept_off = 0;
  auto with = run(model, true, script, clocks, &slept_on, whole);
  auto without = run(model, false, script, clocks, &slept_off, whole);
  ASSERT_EQ(with.size(), without.size());
  for (size_t k = 0; k < with.size(); k++) ASSERT_EQ(with[k], without[k]) << "clock " << k + 1;
  EXPECT_GT(slept_on, clocks / 4);
  EXPECT_EQ(slept_off, 0);
}

TEST_F(SimSkip, SameResultsWithAndWithoutTheSkip) {
  auto change = [](const char* name, uint32_t v) {
    return [name, v](sim_device& d) {
      int g, r;
      ASSERT_EQ(dev_reg_find(0, name, &g, &r), 1);
      uint32_t w[4] = {v};
      d.groups[g].ops->set_reg(d, d.groups[g], r, w);
    };
  };
  std::vector<action> s55 = {
      {5, [](sim_device& d) { xw(d, 0xffff, 0xfffff); }},
      {20, [](sim_device& d) { xw(d, 0xffdf, 5); xw(d, 0xffde, 0x3); }},
      {40, [](sim_device& d) { xw(d, 0xffe7, 3); xw(d, 0xffe6, 0x30); }},
      {45, ack("timer")},
      {60, [](sim_device& d) { xw(d, 0xffe8, 0x7); xw(d, 0xffe0, 1); }},
      {70, change("txh", 0x12)},
      {71, change("txl", 0x34)},
      {75, change("cvr", 0x85)},
      {77, ack("host")},
      {80, [](sim_device& d) { xw(d, 0xffd9, 0x78); xw(d, 0xffda, 0x8000); xw(d, 0xffd8, 0x49); }},
      {90, [](sim_device& d) { xw(d, 0xffde, 0); xw(d, 0xffe6, 0); xw(d, 0xffe0, 0); }},
      {120, [](sim_device& d) { sim_reset_groups(d, RESET_INSTRUCTION, -1); }},
      {140, [](sim_device& d) { pin(d, 5, 0x2, true); }},  // pwaclk
      {160, [](sim_device& d) { pin(d, 5, 0x2, false); }},
      {170, [](sim_device& d) { xw(d, 0xffd5, 0x08); xw(d, 0xffd4, 0x2001); }},
      {200, [](sim_device& d) { pin(d, 5, 0x1000, true); }},
      {210, [](sim_device& d) { xw(d, 0xffd8, 0); sim_reset_groups(d, RESET_INSTRUCTION, -1); }},
      {220, [](sim_device& d) { pin(d, 5, 0x1, true); }},  // the timer's pin from outside
      {224, [](sim_device& d) { pin(d, 5, 0x1, false); }},
      {230, [](sim_device& d) { xw(d, 0xffde, 0x21); }},
      {236, [](sim_device& d) { pin(d, 5, 0x1, true); }},
      {250, [](sim_device& d) { pin(d, 5, 0x1, false); }},
      {260, [](sim_device& d) { sim_reset_groups(d, RESET_STOP, -1); }},
      {280, [](sim_device& d) { xw(d, 0xffe6, 0x20); }},
      {300, [](sim_device& d) { sim_reset_groups(d, RESET_HARDWARE, 0); }},
  };
  same_with_and_without("81055", s55, 400);
  std::vector<action> s300 = {
      {10, [](sim_device& d) { xw(d, 0xffdd, 2); xw(d, 0xffdc, 0x11); }},
      {30, [](sim_device& d) { xw(d, 0xffdc, 0); xw(d, 0xffe0, 1); }},
      {40, [](sim_device& d) { xw(d, 0xffeb, 0x123456); }},
      {50, [](sim_device& d) { xw(d, 0xffe0, 0); }},
  };
  same_with_and_without("81300", s300, 120);
  std::vector<action> s111 = {
      {10, [](sim_device& d) { xw(d, 0xffec, 1); }},
      {20, [](sim_device& d) { xw(d, 0xfff7, 0xff0f); }},
      {30, [](sim_device& d) { xw(d, 0xffec, 0); }},
  };
  same_with_and_without("81111", s111, 80);
}

// Counting models nap until their next event and count the clocks they
// slept in when asked: timers in their counting and measuring modes, the
// watchdog with its prescaler, the PWM's prescalers on the peripheral clock
// and on the external clock pin while no channel counts, then channels
// started from the prescaler states the naps left.
TEST_F(SimSkip, CountingModelsNapUntilTheirEvents) {
  auto pn = [](uint32_t mask, bool high) { return [mask, high](sim_device& d) { pin(d, 5, mask, high); }; };
  std::vector<action> s55 = {
      {3, xwr(0xffff, 0xfffff)},
      {5, xwr(0xffdf, 37)},
      {5, xwr(0xffde, 0x03)},       // timer: mode 0, an event every 76 clocks
      {10, xwr(0xffe7, 6)},
      {10, xwr(0xffe6, 0x32)},      // watchdog: WE, WIE, p = 2: every 112 clocks
      {15, xwr(0xffd9, 0x5b)},      // PWM A: internal clock, P = 3, W = 5
      {15, xwr(0xffd5, 0x01)},      // PWM B: external clock, P = 1
      {30, pn(0x800, true)},
      {95, pn(0x800, false)},
      {100, ack("timer")},
      {140, pn(0x800, true)},
      {141, pn(0x800, false)},
      {250, rd(0xffde)},
      {300, pn(0x800, true)},
      {333, ack("timer")},
      {350, rd(0xffe6)},
      {400, xwr(0xffe6, 0x72)},     // WLD reloads the running watchdog
      {517, rd(0xffde)},
      {520, xwr(0xffde, 0)},
      {521, xwr(0xffde, 0x03)},     // enabled again in a clock of the other phase
      {563, xwr(0xffe6, 0)},
      {563, xwr(0xffe6, 0x32)},
      {600, xwr(0xffda, 0x0c00 << 8)},
      {600, xwr(0xffd8, 0x41)},     // A0 free-running from the napped prescaler
      {700, xwr(0xffde, 0)},
      {702, xwr(0xffde, 0x03)},
      {800, xwr(0xffd6, 0x0100 << 8)},
      {800, xwr(0xffd4, 0x1)},      // B0 waits for pwbc
      {850, pn(0x1000, true)},
      {900, ack("wdg")},
      {1000, xwr(0xffde, 0)},
      {1001, xwr(0xffdf, 20)},
      {1001, xwr(0xffde, 0x09)},    // mode 1: pulses
      {1300, xwr(0xffde, 0)},
      {1301, xwr(0xffde, 0x21)},    // mode 4: width of the high level
      {1320, pn(0x1, true)},
      {1390, pn(0x1, false)},
      {1500, pn(0x1, true)},
      {1511, pn(0x1, false)},
      {1600, xwr(0xffde, 0)},
      {1601, xwr(0xffde, 0x29)},    // mode 5: period between rises
      {1620, pn(0x1, true)},
      {1640, pn(0x1, false)},
      {1700, pn(0x1, true)},
      {1750, rd(0xffdf)},
      {1800, [](sim_device& d) { sim_reset_groups(d, RESET_INSTRUCTION, -1); }},
      {1810, xwr(0xffdf, 3)},
      {1810, xwr(0xffde, 0x11)},    // mode 2: toggles
      {1820, xwr(0xffe7, 0)},
      {1820, xwr(0xffe6, 0x27)},
      {1900, [](sim_device& d) { sim_reset_groups(d, RESET_STOP, -1); }},
      {1950, xwr(0xffe6, 0x20)},
      {1960, xwr(0xffd9, 0x0f)},    // PWM A again, W = 0, P = 7
  };
  same_with_and_without("81055", s55, 2200, 97);
  std::vector<action> s300 = {
      {3, xwr(0xffff, 0xfffff)},
      {4, xwr(0xffdf, 10)},
      {4, xwr(0xffde, 0x03)},
      {7, xwr(0xffdd, 25)},
      {7, xwr(0xffdc, 0x13)},
      {200, ack("timer0")},
      {210, ack("timer1")},
      {300, rd(0xffdc)},
      {450, xwr(0xffdc, 0)},
  };
  same_with_and_without("81300", s300, 600, 41);
}

// The serial ports of 81022 nap while idle, through the bit clock's edges
// where nothing follows them: the SSI without its pins and owning them with
// its receiver waiting for an outside clock (prescaled and not, across
// many toggles), the SCI owning its pins with its divider chain running
// (prescaled and not, its clock pin held); each woken by its registers,
// pins, acknowledges and resets, then at work and idle again.
TEST_F(SimSkip, SerialPortsNapWhileIdle) {
  auto pn = [](uint32_t mask, bool high) { return [mask, high](sim_device& d) { pin(d, 3, mask, high); }; };
  std::vector<action> s22 = {
      {40, xwr(0xffec, 0x8000 | 3u << 13 | 5)},  // prescaled, divider 5: pins not selected
      {90, rd(0xffee)},
      {131, xwr(0xffec, 3u << 13 | 2)},
      {150, xwr(0xffe1, 0x1f8)},                 // the SSI's pins
      {160, xwr(0xffed, 0x2000)},                // receiver on, outside clock
      {300, pn(0x40, true)},                     // sck from outside
      {303, pn(0x40, false)},
      {340, xwr(0xffec, 0x8000 | 3u << 13 | 1)},
      {420, xwr(0xffed, 0x2000 | 0x20)},         // the bit clock driven out: naps end at edges
      {500, xwr(0xffed, 0x2000)},
      {560, xwr(0xffff, 0xfffff)},
      {561, xwr(0xffed, 0x2000 | 0x8000)},       // RIE
      {600, [](sim_device& d) { sim_reset_groups(d, RESET_STOP, -1); }},
      {650, xwr(0xffe1, 0x1ff)},                 // the SCI's pins too
      {660, xwr(0xfff2, 0x2000 | 5)},            // SCP, divider 5
      {800, rd(0xfff1)},
      {873, xwr(0xfff0, 0x8000)},                // SCKP: the clock pin's level turns
      {950, xwr(0xfff2, 3)},
      {1010, pn(0x1, false)},                    // rxd from outside, nothing listens
      {1100, xwr(0xfff0, 0x1000 | 0x200)},       // TIE, TE: at work
      {1103, xwr(0xfff4, 0x55)},
      {1105, ack("sci")},
      {1250, [](sim_device& d) { sim_reset_groups(d, RESET_HARDWARE, 0); }},
      {1300, xwr(0xffe1, 0x1f8)},                // the SCI without its pins: asleep
      {1310, xwr(0xfff0, 0x1000)},
      {1320, ack("sci")},
      {1400, xwr(0xffe1, 0x1ff)},
      {1401, xwr(0xfff2, 0x2)},
  };
  same_with_and_without("81022", s22, 1600, 37);
  // And they do sleep in both states.
  sim_device& d = define(0, "81022");
  const uint32_t ssi = 1u << group(d, "ssi"), sci = 1u << group(d, "sci");
  auto clocks = [&](int n) {
    for (int k = 0; k < n; k++) sim_clock_device(0);
  };
  clocks(5);
  EXPECT_EQ(d.asleep & (ssi | sci), ssi | sci);
  xw(d, 0xffe1, 0x1ff);
  xw(d, 0xffed, 0x2000);
  xw(d, 0xfff2, 0x20);
  EXPECT_EQ(d.asleep & (ssi | sci), 0u);
  clocks(200);  // the SCI's clock pin takes its level at its first phase
  EXPECT_EQ(d.asleep & (ssi | sci), ssi | sci);
}

// The SHI as a slave that no master selects and the SAI's receiver as a
// slave waiting for its first bit clock sleep while switched on; each is
// woken by its registers, its pins, acknowledges and resets, then works
// (a word each way) and waits again.
TEST_F(SimSkip, HostAndAudioSlavesSleepWhileWaiting) {
  auto pn = [](int p, uint32_t mask, bool high) {
    return [p, mask, high](sim_device& d) { pin(d, p, mask, high); };
  };
  auto hidden = [](const char* name, int word, uint32_t v) {
    return [name, word, v](sim_device& d) {
      sim_group& g = d.groups[group(d, name)];
      uint32_t w[4] = {v};
      g.ops->set_reg(d, g, word, w);
    };
  };
  auto reset = [](int kind) { return [kind](sim_device& d) { sim_reset_groups(d, kind, -1); }; };
  // SHI pins (group 2): mosi 1, ss 2, miso 4, sck 8, hreq $10. SAI pins
  // (group 3): wsr 1, sckr 2.
  std::vector<action> s44 = {
      {10, xwr(0xffff, 0x3000 | 0xc00)},
      {20, xwr(0xfff1, 0x1)},                    // SHI slave, ss as it is
      {60, pn(2, 0x2, true)},                    // not selected
      {100, xwr(0xfff1, 0x1 | 0x1000 | 0x80)},   // HRIE0, HRQE0: hreq driven
      {130, pn(2, 0x2, false)},                  // selected
  };
  for (int k = 0; k < 20; k++) {
    s44.push_back({140 + 6 * k, pn(2, 0x8, k % 2 == 0)});
    s44.push_back({141 + 6 * k, pn(2, 0x1, k % 3 == 0)});
  }
  const std::vector<action> more = {
      {270, pn(2, 0x2, true)},
      {300, rd(0xfff3)},
      {310, rd(0xfff1)},
      {320, ack("shi")},
      {350, xwr(0xfff3, 0x5a0000)},              // a word to send: at work
      {400, reset(RESET_STOP)},
      {420, xwr(0xfff0, 0)},                     // clock phase 0
      {421, xwr(0xfff1, 0x1 | 0x180)},           // HRQE both
      {450, pn(2, 0x8, true)},                   // sck without a select
      {480, pn(2, 0x4, false)},                  // miso from outside
      {500, hidden("shi", SHI_PREV_SDA, 1)},
      {560, reset(RESET_HARDWARE)},
      {600, xwr(0xfff1, 0x1 | 0x2)},             // I2C slave: awake
      {610, xwr(0xfff1, 0)},
      {620, xwr(0xffe1, SAI_EN0 | SAI_XIE)},     // SAI receiver as a slave
      {650, pn(3, 0x1, true)},
  };
  s44.insert(s44.end(), more.begin(), more.end());
  for (int k = 0; k < 60; k++) {
    s44.push_back({700 + 3 * k, pn(3, 0x2, k % 2 == 0)});
    if (k % 16 == 0) s44.push_back({701 + 3 * k, pn(3, 0x1, k % 32 != 0)});
  }
  const std::vector<action> last = {
      {900, rd(0xffe2)},
      {910, ack("sai")},
      {920, xwr(0xffe1, 0)},
      {930, xwr(0xffe1, SAI_EN1 | SAI_CKP)},     // the clock pin low: running at once
      {960, pn(3, 0x2, true)},
      {1000, xwr(0xffe1, 0)},
      {1001, xwr(0xffe1, SAI_EN0 | SAI_CKP | SAI_LRS)},  // the clock pin high: waiting
      {1040, pn(3, 0x1, false)},
      {1050, reset(RESET_STOP)},
      {1100, hidden("sai", SAI_TX_HOLD, 1)},
      {1120, hidden("sai", SAI_RX_WS_STATE, 0)},
      {1150, reset(RESET_HARDWARE)},
      {1170, xwr(0xffe1, SAI_EN0 | SAI_EN1)},
  };
  s44.insert(s44.end(), last.begin(), last.end());
  std::stable_sort(s44.begin(), s44.end(),
                   [](const action& a, const action& b) { return a.clock < b.clock; });
  same_with_and_without("81044", s44, 1250);
  // And they do sleep while switched on.
  sim_device& d = define(0, "81044");
  const uint32_t shi = 1u << group(d, "shi"), sai = 1u << group(d, "sai");
  auto clocks = [&](int n) {
    for (int k = 0; k < n; k++) sim_clock_device(0);
  };
  xw(d, 0xfff1, 0x1);
  xw(d, 0xffe1, SAI_EN0);
  clocks(5);
  EXPECT_EQ(d.asleep & (shi | sai), shi | sai);
  pin(d, 2, 0x2, true);  // the SHI's ss: not selected
  pin(d, 3, 0x1, true);  // the SAI's word select
  EXPECT_EQ(d.asleep & (shi | sai), 0u);
  clocks(3);
  EXPECT_EQ(d.asleep & (shi | sai), shi | sai);
}

// The engine brings a napping group up to date before any of its
// operations: a counter that counts every clock and naps nine clocks at a
// time, whose operations never catch up by themselves, sees at each of
// them the count a step in every clock would have made.
uint32_t seen;  // the count the last operation saw
uint32_t& count_of(sim_group& g) { return g.regs[sim_words(g) - 1]; }
void counter_step(sim_device& d, sim_group& g) {
  seen = ++count_of(g);
  sim_step_nap(d, g, 9, -1);
}
void counter_catch_up(sim_device&, sim_group& g, sim_nap_taken slept) { count_of(g) += uint32_t(slept.clocks); }
int counter_get(sim_device&, sim_group& g, int, uint32_t* v) {
  *v = seen = count_of(g);
  return 1;
}
int counter_set(sim_device& d, sim_group& g, int, uint32_t*) {
  seen = count_of(g);
  sim_step_wake(d, g);
  return 1;
}
void counter_read(sim_device&, sim_group& g, uint32_t, uint32_t*, int) { seen = count_of(g); }
int counter_write(sim_device&, sim_group& g, uint32_t, uint32_t, int) {
  seen = count_of(g);
  return 0;
}
void counter_reset(sim_device&, sim_group& g, int, int) { seen = count_of(g); }
int counter_pending(sim_device&, sim_group&) { return -1; }
void counter_ack(sim_device&, sim_group& g, int) { seen = count_of(g); }
constexpr sim_group_ops counter_ops = {counter_get,     counter_set,  counter_read,
                                       counter_write,   counter_step, counter_reset,
                                       counter_pending, counter_ack,  counter_catch_up};

TEST_F(SimSkip, OperationsSeeANappingGroupUpToDate) {
  sim_device& d = define(0, "81055");
  // The counting models are reached through the engine's dispatch.
  EXPECT_EQ(d.groups[group(d, "timer")].ops, &sim_nap_dispatch<timer_model_ops>::ops);
  EXPECT_EQ(d.groups[group(d, "wdg")].ops, &sim_nap_dispatch<wdg_model_ops>::ops);
  EXPECT_EQ(d.groups[group(d, "pwm")].ops, &sim_nap_dispatch<pwm_model_ops>::ops);
  // The counter in place of the timer, as a model's descriptor names it.
  sim_group& g = d.groups[group(d, "timer")];
  g.ops = &sim_nap_dispatch<counter_ops>::ops;
  for (int i = 0; i < d.step_count; i++)
    if (d.steps[i].g == &g) d.steps[i].fn = g.ops->clock_step;
  count_of(g) = 0;
  uint32_t clocks = 0;
  auto run = [&](int n) {
    for (int k = 0; k < n; k++, clocks++) sim_clock_device(0);
  };
  const std::function<void()> operations[] = {
      [&] { uint32_t v[4] = {}; g.ops->get_reg(d, g, 0, v); },
      [&] { uint32_t v = 0; sim_bus_read(d, 0xffde, &v, 1); },
      [&] { sim_bus_write(d, 0xffde, 0, 1); },
      [&] { sim_reset_groups(d, RESET_STOP, -1); },
      [&] { g.ops->ack_vector(d, g, 0); },
      [&] { uint32_t v[4] = {}; sim_slot_get_reg(sim_index(d, g), 0, v); },
      [&] { uint32_t v[4] = {}; g.ops->set_reg(d, g, 0, v); },
  };
  run(3);
  for (const auto& op : operations) {
    run(4);
    ASSERT_TRUE(d.napped & (1u << sim_index(d, g)));
    op();
    EXPECT_EQ(seen, clocks);
    // A nap taken in pieces counts the same as one taken whole.
    run(13);
    op();
    EXPECT_EQ(seen, clocks);
  }
}

}  // namespace
}  // namespace DSP_NS
