// Skipping idle steps changes nothing: the same script of bus writes,
// register changes, pin changes, acknowledges and resets, run with and
// without the skip, gives the same register words, pins and pending
// vectors after every clock; and the skip does put models to sleep.
#include <functional>
#include <vector>

#include "sim/engine_fixture.h"
#include "sim/periph_pins.h"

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

// Every word the models keep, the pins, and what each group offers.
std::vector<uint32_t> snapshot(sim_device& d) {
  std::vector<uint32_t> v;
  for (int g = 1; g < d.group_count; g++) {
    sim_group& gi = d.groups[g];
    v.insert(v.end(), gi.regs, gi.regs + sim_words(gi));
    v.insert(v.end(), gi.attr, gi.attr + sim_rows(gi));
    v.push_back(d.st->group_marks_[g].attr);
    v.push_back(gi.ops->pending_vector ? uint32_t(gi.ops->pending_vector(d, gi)) : 0);
  }
  v.insert(v.end(), d.pins, d.pins + PIN_STATE_WORDS * d.pin_groups);
  return v;
}

std::vector<std::vector<uint32_t>> run(const char* model, bool skip, const std::vector<action>& script,
                                       int clocks, int* slept) {
  sim_skip_idle = skip;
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
    trace.push_back(snapshot(d));
  }
  dev_free(0);
  sim_skip_idle = true;
  return trace;
}

void same_with_and_without(const char* model, const std::vector<action>& script, int clocks) {
  SCOPED_TRACE(model);
  int slept_on = 0, slept_off = 0;
  auto with = run(model, true, script, clocks, &slept_on);
  auto without = run(model, false, script, clocks, &slept_off);
  ASSERT_EQ(with.size(), without.size());
  for (size_t k = 0; k < with.size(); k++) ASSERT_EQ(with[k], without[k]) << "clock " << k + 1;
  EXPECT_GT(slept_on, clocks / 4);
  EXPECT_EQ(slept_off, 0);
}

TEST_F(SimSkip, SameResultsWithAndWithoutTheSkip) {
  auto ack = [](const char* name) {
    return [name](sim_device& d) {
      sim_group& g = d.groups[group(d, name)];
      int v = g.ops->pending_vector(d, g);
      if (v >= 0) g.ops->ack_vector(d, g, v);
    };
  };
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

}  // namespace
}  // namespace DSP_NS
