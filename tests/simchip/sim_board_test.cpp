// The engine's chips behind the emulated board: the converters' packets
// reach the simulated device of the model the link attached, a running chip
// advances a fixed number of clocks per state poll, and a chip of another
// converter is left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/access.h"
#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "sim/engine/engine.h"
#include "zelt/debug_port.h"
#include "zelt/emu_board.h"
#include "zelt/emu_cc_face.h"

namespace {

using namespace zelt;

struct SimBoard : ::testing::Test {
  void SetUp() override {
    // Before the board exists: its chips are made now.
    sim::sim_chip_install();
    emu_exec_set_real_time(0);
    emu_board_power_on();
  }
  void TearDown() override { chip_set_maker(nullptr); }
  // One packet to converter dev; the reply's status byte.
  static int packet(int dev, std::vector<uint8_t> body) {
    std::vector<uint8_t> q{uint8_t(0x55 + dev)};
    q.insert(q.end(), body.begin(), body.end());
    unsigned sum = 0;
    for (size_t i = 1; i < q.size(); i++) sum += q[i];
    q.push_back(uint8_t(sum));
    uint8_t reply[8192] = {};
    EXPECT_GT(emu_cc_command(q.data(), q.size(), reply), 0);
    EXPECT_EQ(reply[3], 0) << "packet " << int(body[0]);
    return reply[2];
  }
  static sim::sim_device& engine(int dev) {
    emu_chip_reg_read(emu_board_chip(dev), EMU_REG_SR);
    int n = sim::sim_chip_device(emu_board_chip(dev)->impl);
    EXPECT_GE(n, 0);
    return *sim::device_inst_table[n]->engine;
  }
};

TEST_F(SimBoard, PacketsDriveTheAttachedModelsDevice) {
  emu_board_attach_chip(2, "81044", nullptr, 0);
  emu_board_attach_chip(3, "81022", nullptr, 0);
  sim::sim_device& d = engine(2);
  sim::sim_device& other = engine(3);
  EXPECT_STREQ(sim::device_type_table[d.inst->type_index]->name, "81044");
  // Go from $40: the pc write restarts the engine's pipeline there.
  EXPECT_EQ(packet(2, {0x21, 0, 0, 0, 0x40}), 0);
  EXPECT_EQ(d.inst->pc, 0x40u);
  uint32_t cyc = d.inst->cyc;
  // Each state poll runs the chip on by the fixed slice.
  EXPECT_EQ(packet(2, {0x00}), 0);
  uint32_t one = d.inst->cyc - cyc;
  EXPECT_GE(one, uint32_t(EMU_EXEC_SLICE));
  EXPECT_EQ(packet(2, {0x00}), 0);
  EXPECT_EQ(d.inst->cyc - cyc, 2 * one);
  EXPECT_EQ(other.inst->cyc, 0u);
  // Stop: debug mode, and the pc the port latched is the engine's.
  EXPECT_EQ(packet(2, {0x22, 0}), 4);
  EXPECT_EQ(emu_board_chip(2)->tesk[EMU_TESK_OPABDR], d.inst->pc);
  uint32_t stopped = d.inst->cyc;
  EXPECT_EQ(packet(2, {0x00}), 4);
  EXPECT_EQ(d.inst->cyc, stopped);
  // A trace of five instructions.
  uint32_t ictr = d.inst->ictr;
  EXPECT_EQ(packet(2, {0x48, 0, 5}), 4);
  EXPECT_EQ(d.inst->ictr - ictr, 5u);
  // Program memory words through the packets are the engine's.
  EXPECT_EQ(packet(2, {0x31, 0x00, 0x10, 8, 0, 0, 0x12, 0x34, 0, 0xab, 0xcd, 0xef}), 4);
  uint32_t w[2] = {};
  ASSERT_EQ(sim::tgt_read_word(sim::sim_chip_device(emu_board_chip(2)->impl), sim::SP_P, 0x11, w), 1);
  EXPECT_EQ(w[0], 0xabcdefu);
}

// A wall clock for the chips' real time that moves 100 microseconds whenever
// it is read: each slice a running chip runs is followed by one reading.
constexpr uint64_t CLOCK_STEP_NS = 100000;
uint64_t clock_now_ns = 0;
uint64_t stepping_clock() { return clock_now_ns += CLOCK_STEP_NS; }

// In real time a status poll of the board runs the running chips for eight
// times the time the host spent since the previous poll, 40 ms at most: one
// budget for them all, so a poll costs the host as much with seven running
// chips as with one, and each of them gets its turn.
TEST_F(SimBoard, RunningChipsShareOnePollBudgetInRealTime) {
  // A slice ends at the end of an instruction.
  constexpr int SLICE_MAX = EMU_EXEC_SLICE + 32;
  // The host's time between two polls, and the slices it earns: eight times
  // that time and the poll's own first reading of the clock.
  constexpr uint64_t HOST_NS = 2000000;
  constexpr int OWED = int((HOST_NS + CLOCK_STEP_NS) * 8 / CLOCK_STEP_NS);
  constexpr int CAPPED = int(40000000 / CLOCK_STEP_NS);
  // Polls back to back earn eight readings of the clock.
  constexpr int BACK_TO_BACK = 8;
  constexpr int POLLS = 10;
  for (int running : {1, 2, 7}) {
    SCOPED_TRACE(running);
    emu_board_power_on();
    emu_exec_set_real_clock(stepping_clock);
    emu_exec_set_real_time(1);
    // Converter 0 stays halted, as the device the host works with.
    std::vector<sim::sim_device*> devs;
    for (int dev = 1; dev <= running; dev++) {
      emu_board_attach_chip(dev, "81022", nullptr, 0);
      devs.push_back(&engine(dev));
      packet(dev, {0x21, 0, 0, 0, 0x40});
    }
    auto clocks = [&] {
      uint64_t sum = 0;
      for (sim::sim_device* d : devs) sum += d->inst->cyc;
      return sum;
    };
    auto poll_after = [](uint64_t host_ns) {
      clock_now_ns += host_ns;
      emu_board_in(0);
    };
    poll_after(HOST_NS);
    std::vector<uint32_t> start;
    for (sim::sim_device* d : devs) start.push_back(d->inst->cyc);
    uint64_t before = clocks();
    for (int p = 0; p < POLLS; p++) poll_after(HOST_NS);
    uint64_t polled = clocks() - before;
    // A chip's start and the look at the budget after it cost two readings.
    EXPECT_GE(polled, uint64_t(POLLS) * uint64_t(OWED - 2 * running) * EMU_EXEC_SLICE);
    EXPECT_LE(polled, uint64_t(POLLS) * uint64_t(OWED + 1) * SLICE_MAX);
    for (size_t i = 0; i < devs.size(); i++) EXPECT_GT(devs[i]->inst->cyc, start[i]) << "chip " << i + 1;
    // A long wait is owed the cap, for all of them together.
    before = clocks();
    poll_after(1000000000);
    polled = clocks() - before;
    EXPECT_GE(polled, uint64_t(CAPPED - 2 * running) * EMU_EXEC_SLICE);
    EXPECT_LE(polled, uint64_t(CAPPED + 1) * SLICE_MAX);
    // Back to back, a poll owes less than a slice for each of seven chips:
    // they take turns, each running within as many polls as there are chips.
    start.clear();
    for (sim::sim_device* d : devs) start.push_back(d->inst->cyc);
    before = clocks();
    for (int p = 0; p < running; p++) poll_after(0);
    polled = clocks() - before;
    EXPECT_LE(polled, uint64_t(running) * (BACK_TO_BACK + 1) * SLICE_MAX);
    for (size_t i = 0; i < devs.size(); i++) EXPECT_GT(devs[i]->inst->cyc, start[i]) << "chip " << i + 1;
  }
  emu_exec_set_real_time(0);
  emu_exec_set_real_clock(nullptr);
}

}  // namespace
