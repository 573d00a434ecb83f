// The clock and the run driver: the order inside a clock and across devices,
// held devices, the stop rule, the counter group, the pin history.
#include <vector>

#include "base/session.h"
#include "sim/engine_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimClock = SimEngine;

// A run request that never stops by itself (go with an occurrence count).
void run_free(int n) {
  dbg_state* st = dbg_state_table[n];
  st->run_mode = RUN_GO;
  st->run_count = 1;
  st->running = 1;
}

void run_steps(int n, int count) {
  dbg_state* st = dbg_state_table[n];
  st->run_mode = RUN_STEP;
  st->run_count = count;
  st->running = 1;
}

// Runs the driver until every device stopped; the number of batches.
int run_to_stop() {
  int batches = 1;
  while (sim_run_slice()) batches++;
  return batches;
}

// A step added at the end of a device's list: records who ran, in order.
std::vector<int> visits;
void record_step(sim_device& d, sim_group&) { visits.push_back(d.number); }
void add_step(sim_device& d, sim_step_fn fn) { d.steps[d.step_count++] = {fn, d.core_group, 1u}; }

TEST_F(SimClock, DevicesRunInNumberOrderUntilOneStops) {
  for (int n = 0; n < DEV_LIMIT; n++) {
    sim_device& d = define(n, "81022");
    add_step(d, record_step);
    run_free(n);
  }
  for (int held : {5, 17}) device_inst_table[held]->flags |= SIM_ST_HELD;
  run_steps(9, 3);
  run_steps(20, 3);
  cur_device = 0;
  dev_make_current(0);
  visits.clear();
  EXPECT_EQ(run_to_stop(), 1);
  // Ten clocks (the two refill cycles after the reset, then three
  // instructions of two clocks) of every device that is not held, each
  // iteration in number order.
  ASSERT_EQ(visits.size(), 10u * 30u);
  std::vector<int> order;
  for (int n = 0; n < DEV_LIMIT; n++)
    if (n != 5 && n != 17) order.push_back(n);
  for (int clock = 0; clock < 10; clock++)
    EXPECT_EQ(std::vector<int>(visits.begin() + clock * 30, visits.begin() + clock * 30 + 30), order);
  // The devices that stopped are stopped; the others keep their run
  // requests for the next run, held devices too.
  for (int n = 0; n < DEV_LIMIT; n++) {
    EXPECT_EQ(device_inst_table[n]->cyc, n == 5 || n == 17 ? 0u : 10u) << n;
    EXPECT_EQ(dbg_state_table[n]->running, n == 9 || n == 20 ? 0 : 1) << n;
  }
  // The lower of the two devices that stopped in the same clock is current.
  EXPECT_EQ(cur_device, 9);
  EXPECT_EQ(cur_inst, device_inst_table[9]);
}

TEST_F(SimClock, HeldDevicesAloneEndTheRun) {
  define(0, "81022");
  define(1, "81055");
  run_free(0);
  run_free(1);
  device_inst_table[0]->flags |= SIM_ST_HELD;
  device_inst_table[1]->flags |= SIM_ST_HELD;
  // Nothing would ever stop such a run: it ends in its first pass, nothing
  // clocked, the requests kept.
  EXPECT_EQ(sim_run_slice(), 0);
  EXPECT_EQ(device_inst_table[0]->cyc, 0u);
  EXPECT_EQ(dbg_state_table[0]->running, 1);
  EXPECT_EQ(dbg_state_table[1]->running, 1);
}

TEST_F(SimClock, BatchesOfTheRunDriver) {
  define(0, "81022");
  run_free(0);
  EXPECT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(device_inst_table[0]->cyc, uint32_t(SIM_SLICE_CLOCKS));
  // Tracing by instructions, a batch is one clock.
  dbg_state_table[0]->run_mode = RUN_TRACE;
  dbg_state_table[0]->run_count = 1000;
  EXPECT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(device_inst_table[0]->cyc, uint32_t(SIM_SLICE_CLOCKS) + 1);
}

// A device defined or freed by another device's clock: the driver takes its
// list again and goes on after the device it clocked.
sim_step_fn churn_step = [](sim_device& d, sim_group&) {
  if (d.number != 3 || d.inst->cyc != 0) return;
  dev_free(4);
  dev_define(6, "81011");
  run_free(6);
};
TEST_F(SimClock, DevicesThatComeAndGoDuringAClock) {
  for (int n = 0; n < 8; n++) {
    sim_device& d = define(n, "81022");
    add_step(d, record_step);
    run_free(n);
  }
  add_step(*device_inst_table[3]->engine, churn_step);
  run_steps(0, 2);
  cur_device = 0;
  dev_make_current(0);
  visits.clear();
  EXPECT_EQ(run_to_stop(), 1);
  // First clock: 4 is gone before its turn; the new 6 is a device without
  // the recording step.
  std::vector<int> first(visits.begin(), visits.begin() + 6);
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3, 5, 7}));
  EXPECT_FALSE(dev_defined(4));
  EXPECT_EQ(device_inst_table[6]->cyc, 8u);
}

TEST_F(SimClock, CounterGroupFollowsTheClock) {
  sim_device& d = define(0, "81022");
  run_free(0);
  ASSERT_EQ(sim_run_slice(), 1);
  // One clock per clock, an instruction boundary every second clock after
  // the four clocks of the refill.
  EXPECT_EQ(reg(0, "cyc"), uint32_t(SIM_SLICE_CLOCKS));
  EXPECT_EQ(reg(0, "ictr"), uint32_t((SIM_SLICE_CLOCKS - 4) / 2));
  int g, ictr = row(0, "ictr", &g);
  EXPECT_EQ(d.groups[g].regs[ictr], uint32_t((SIM_SLICE_CLOCKS - 4) / 2));  // the shown word follows
  EXPECT_TRUE(d.groups[g].attr[row(0, "cyc")] & ATTR_CHANGE);
  EXPECT_EQ(d.sig[SIG_CLOCK], 0u);  // inverted an even number of times
  dbg_state_table[0]->run_mode = RUN_TRACE;
  dbg_state_table[0]->run_count = 1000;
  ASSERT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(d.sig[SIG_CLOCK], 1u);
  EXPECT_EQ(reg(0, "cyc"), uint32_t(SIM_SLICE_CLOCKS) + 1);

  // Writes reach the counters; eof, jump and stop show their sources only.
  const char* const kept[] = {"cnt1", "cnt2", "cnt3", "cnt4", "cyc", "ictr"};
  uint32_t v = 0x10;
  for (const char* name : kept) {
    ASSERT_EQ(set(0, name, v, 0x12), 1) << name;
    EXPECT_EQ(reg(0, name), v | 0x12000000u) << name;
    v += 0x10;
  }
  EXPECT_EQ(dbg_state_table[0]->cnt[2], 0x12000030u);
  EXPECT_EQ(d.inst->cyc, 0x12000050u);
  EXPECT_EQ(d.inst->ictr, 0x12000060u);
  for (const char* name : {"eof", "jump", "stop"}) {
    ASSERT_EQ(set(0, name, 7), 1) << name;
    EXPECT_EQ(reg(0, name), 0u) << name;
  }
  d.sig[SIG_STOP] = 1;
  dbg_state_table[0]->input_eof = 1;
  EXPECT_EQ(reg(0, "stop"), 1u);
  EXPECT_EQ(reg(0, "eof"), 1u);
  // A counter changed by a breakpoint action shows at the next clock.
  dbg_state_table[0]->cnt[0] = 77;
  ASSERT_EQ(sim_run_slice(), 1);
  int cnt1 = row(0, "cnt1", &g);
  EXPECT_EQ(d.groups[g].regs[cnt1], 77u);
}

// A stop requested in the first clock of an instruction stops the device at
// the end of the clock that completes it.
sim_step_fn stop_step = [](sim_device& d, sim_group&) {
  if (d.inst->cyc == 0) d.inst->flags |= SIM_ST_STOP;
};
TEST_F(SimClock, StopsWaitForTheInstructionBoundary) {
  sim_device& d = define(0, "81022");
  add_step(d, stop_step);
  run_free(0);
  EXPECT_EQ(run_to_stop(), 1);
  EXPECT_EQ(d.inst->cyc, 6u);  // the refill, then the first instruction
  EXPECT_EQ(d.inst->flags, 0u);
  EXPECT_EQ(d.st->running, 0);
}

TEST_F(SimClock, UserInterruptAbortsAtTheBoundary) {
  sim_device& d = define(0, "81022");
  run_free(0);
  ses_interrupt_request = 1;
  EXPECT_EQ(run_to_stop(), 1);
  EXPECT_EQ(d.inst->cyc, 6u);
  EXPECT_EQ(d.inst->abort, 0);
  EXPECT_EQ(ses_interrupt_request.load(), 0);
}

TEST_F(SimClock, StepAndTraceByCycles) {
  sim_device& d = define(0, "81022");
  dbg_state* st = d.st;
  st->run_mode = RUN_STEP_CYCLES;
  st->run_count = 5;
  st->running = 1;
  run_to_stop();
  EXPECT_EQ(d.inst->cyc, 6u);  // the first boundary after five clocks
  st->run_mode = RUN_STEP;
  st->run_count = 4;
  st->running = 1;
  run_to_stop();
  EXPECT_EQ(d.inst->ictr, 5u);
}

// Each pin-state group's previous half is the current half at the end of the
// last clock, whether a model wrote it in the clock or a command between runs.
sim_step_fn pin_step = [](sim_device& d, sim_group&) {
  if (d.inst->cyc == 3) sim_pins_write(d, 2)[2] = 0xabc;
};
TEST_F(SimClock, PinHistory) {
  sim_device& d = define(0, "81022");
  add_step(d, pin_step);
  d.pins[1 * PIN_STATE_WORDS + 0] = 0x55;  // a command's write, before the run
  run_free(0);
  ASSERT_EQ(sim_run_slice(), 1);
  for (int p = 0; p < d.pin_groups; p++)
    for (int w = 0; w < PIN_HALF_WORDS; w++)
      EXPECT_EQ(d.pins[p * PIN_STATE_WORDS + PIN_HALF_WORDS + w], d.pins[p * PIN_STATE_WORDS + w])
          << p << " " << w;
  EXPECT_EQ(d.pins[2 * PIN_STATE_WORDS + PIN_HALF_WORDS + 2], 0xabcu);
  EXPECT_EQ(d.pins[1 * PIN_STATE_WORDS + PIN_HALF_WORDS], 0x55u);
  EXPECT_EQ(d.pins_dirty, 0u);
}

}  // namespace
}  // namespace DSP_NS
