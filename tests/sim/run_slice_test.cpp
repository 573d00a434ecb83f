// The run driver's stop rule and batches: nothing is clocked while the
// current device is stopped, a run ends as soon as a defined, switched-on
// device stops (that one becomes current), switched-off devices take no
// part, and the status text comes at multiples of 1000 cycles.
#include <string>
#include <vector>

#include "sim/engine_fixture.h"

namespace DSP_NS {
namespace {

using SimRunSlice = SimEngine;

void run_free(int n) {
  dbg_state* st = dbg_state_table[n];
  st->run_mode = RUN_GO;
  st->run_count = 1;
  st->running = 1;
}

// Device 1 asks to stop in its clock 500 (it stops at the boundary that
// ends the instruction).
sim_step_fn stop_at_500 = [](sim_device& d, sim_group&) {
  if (d.number == 1 && d.inst->cyc == 500) d.inst->flags |= SIM_ST_STOP;
};

// The texts shown, each beside what the current device had at that moment.
std::vector<std::string> status_texts, status_wanted;
void record_status(void*, const char* text) {
  status_texts.push_back(text);
  char want[64];
  snprintf(want, sizeof want, "dev:%d pc:$%04x cyc:%u", cur_device,
           unsigned(device_inst_table[cur_device]->pc),
           unsigned(device_inst_table[cur_device]->cyc));
  status_wanted.push_back(want);
}

TEST_F(SimRunSlice, DeviceThatStopsEndsTheRunBeforeAnotherClock) {
  define(0, "81022");
  sim_device& d1 = define(1, "81022");
  d1.steps[d1.step_count++] = {stop_at_500, d1.core_group, 1u};
  run_free(0);
  run_free(1);
  cur_device = 0;
  dev_make_current(0);
  EXPECT_EQ(sim_run_slice(), 0);
  // Device 0 had its clock of the pass in which device 1 stopped, and none
  // after it; device 1 is current; device 0 keeps its run request.
  uint32_t stop_cyc = device_inst_table[1]->cyc;
  EXPECT_GE(stop_cyc, 501u);
  EXPECT_LT(stop_cyc, 510u);
  EXPECT_EQ(device_inst_table[0]->cyc, stop_cyc);
  EXPECT_EQ(cur_device, 1);
  EXPECT_EQ(cur_inst, device_inst_table[1]);
  EXPECT_EQ(dbg_state_table[1]->running, 0);
  EXPECT_EQ(dbg_state_table[0]->running, 1);
  // The next run of device 1 runs both again.
  run_free(1);
  d1.step_count--;
  EXPECT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(device_inst_table[0]->cyc, stop_cyc + SIM_SLICE_CLOCKS);
  EXPECT_EQ(device_inst_table[1]->cyc, stop_cyc + SIM_SLICE_CLOCKS);
}

TEST_F(SimRunSlice, NothingIsClockedWhileTheCurrentDeviceIsStopped) {
  // Device 0 holds a run request (as "device dv1" leaves it); device 1 is
  // current and stopped.
  define(0, "81022");
  define(1, "81022");
  run_free(0);
  EXPECT_EQ(sim_run_slice(), 0);
  EXPECT_EQ(device_inst_table[0]->cyc, 0u);
  EXPECT_EQ(device_inst_table[1]->cyc, 0u);
  EXPECT_EQ(cur_device, 1);
  EXPECT_EQ(dbg_state_table[0]->running, 1);
}

TEST_F(SimRunSlice, StoppedDeviceThatIsNotCurrentEndsTheRunInItsFirstSlice) {
  define(0, "81022");
  define(3, "81055");
  define(2, "81022");
  run_free(2);
  run_free(3);
  // Device 0 is defined, switched on and not running: it stops the run
  // before any clock and becomes current.
  EXPECT_EQ(sim_run_slice(), 0);
  for (int n : {0, 2, 3}) EXPECT_EQ(device_inst_table[n]->cyc, 0u) << n;
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(cur_inst, device_inst_table[0]);
}

TEST_F(SimRunSlice, SwitchedOffDeviceIsNeitherClockedNorStopsTheRun) {
  define(1, "81022");
  define(0, "81022");
  device_inst_table[1]->flags |= DEV_SWITCHED_OFF;  // and not running
  run_free(0);
  EXPECT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(device_inst_table[0]->cyc, 2u * SIM_SLICE_CLOCKS);
  EXPECT_EQ(device_inst_table[1]->cyc, 0u);
  EXPECT_EQ(cur_device, 0);
}

TEST_F(SimRunSlice, StatusAtMultiplesOfAThousandCyclesOfTheCurrentDevice) {
  define(0, "81022");
  define(1, "81022");
  run_free(0);
  run_free(1);
  // Device 1 is current; its counter starts ahead so that its multiples
  // fall inside the batch.
  device_inst_table[1]->cyc = 1500;
  status_texts.clear();
  status_wanted.clear();
  EXPECT_EQ(sim_run_slice(record_status, nullptr), 1);
  ASSERT_EQ(status_texts.size(), 1u);
  EXPECT_EQ(status_texts, status_wanted);
  EXPECT_EQ(status_texts[0].substr(0, 10), "dev:1 pc:$");
  EXPECT_EQ(status_texts[0].substr(status_texts[0].size() - 9), " cyc:2000");
  // A step of a few instructions shows nothing.
  dbg_state_table[1]->run_mode = RUN_STEP;
  dbg_state_table[1]->run_count = 3;
  device_inst_table[1]->cyc = 999;
  status_texts.clear();
  EXPECT_EQ(sim_run_slice(record_status, nullptr), 0);
  EXPECT_TRUE(status_texts.empty());
}

TEST_F(SimRunSlice, TraceByInstructionsRunsOneClockPerSlice) {
  define(0, "81022");
  dbg_state* st = dbg_state_table[0];
  st->run_mode = RUN_TRACE;
  st->run_count = 3;
  st->running = 1;
  int slices = 0;
  while (sim_run_slice()) slices++;
  // Every slice is one clock: the run's clocks are its slices plus the last.
  EXPECT_EQ(uint32_t(slices + 1), device_inst_table[0]->cyc);
  EXPECT_GT(slices, 3);
}

}  // namespace
}  // namespace DSP_NS
