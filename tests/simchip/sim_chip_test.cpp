// The simulator engine behind the chip interface: every transfer of the
// debug path lands in the engine's own storage (block contents, register
// array, stack slots) and comes back from it, and the debug port's run
// control (go with the start pair, trace counts, the comparators, stop,
// reset into debug mode) drives the engine's clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/asm.h"
#include "core/state_file.h"
#include "model/access.h"
#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "sim/core/flow.h"
#include "sim/core/memory.h"
#include "sim/engine/engine.h"
#include "zelt/debug_port.h"
#include "zelt/emu_cc_face.h"

namespace {

using namespace zelt;

constexpr uint32_t JMP_ABS = 0x0af080, DEBUG = 0x000200;

struct SimChip : ::testing::Test {
  emu_chip chip{};
  void SetUp() override {
    sim::sim_chip_install();
    ASSERT_EQ(emu_chip_init(&chip), 1);
  }
  void TearDown() override {
    emu_chip_free(&chip);
    chip_set_maker(nullptr);
  }
  static sim::sim_device& engine(emu_chip& c) {
    int n = sim::sim_chip_device(c.impl);
    EXPECT_GE(n, 0);
    return *sim::device_inst_table[n]->engine;
  }
  sim::sim_device& engine() {
    emu_chip_reg_read(&chip, EMU_REG_SR);  // the device is made on first use
    return engine(chip);
  }
  // The storage word of an internal block of the engine's device.
  uint32_t* cell(int space, uint32_t a) {
    sim::sim_device& d = engine();
    int b = sim::dev_block_in(d.type, space, a);
    EXPECT_GE(b, 0);
    const sim::mem_block& blk = d.type->blocks[b];
    EXPECT_TRUE(a >= blk.low && a <= blk.high) << space << ":" << a;
    return &sim::dev_block_storage(d.inst, b)[a - blk.low];
  }
  const char* model() { return sim::device_type_table[engine().inst->type_index]->name; }
};

TEST_F(SimChip, AttachMakesADeviceOfTheNamedModelAndKeepsMemory) {
  EXPECT_STREQ(model(), "81022");  // before the link names one
  emu_chip_mem_write(&chip, EMU_SP_X, 0x10, 0x123456);
  emu_chip_reg_write(&chip, EMU_REG_BCR, 0x1234);
  emu_chip_attach(&chip, "81044", nullptr, 0);
  EXPECT_STREQ(model(), "81044");
  EXPECT_EQ(*cell(sim::SP_XI, 0x10), 0x123456u);
  EXPECT_EQ(emu_chip_reg_read(&chip, EMU_REG_BCR), 0xffffu);  // a register, not memory
  emu_chip_attach(&chip, "no-such-model", nullptr, 0);
  EXPECT_STREQ(model(), "81044");
  emu_chip_power_on(&chip);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_X, 0x10), 0u);
  EXPECT_STREQ(model(), "81044");
}

// What a run shows of a chip through the chip interface: the clocks to
// the debug instruction at the end, every core register, the stack, and the
// memory the program below may touch (internal, the peripherals' registers,
// its log in external Y).
std::vector<uint32_t> run_to_debug(emu_chip& c, uint32_t start) {
  std::vector<uint32_t> seen;
  emu_cc_chip_go(&c, JMP_ABS, start);
  uint32_t clocks = 0;
  for (int i = 0; i < 1000 && !c.debug_mode; i++) clocks += uint32_t(emu_exec_run(&c, 97));
  seen.push_back(c.debug_mode);
  seen.push_back(clocks);
  for (int r = 0; r < EMU_CORE_REGS; r++) seen.push_back(c.impl->reg_read(r));
  for (uint32_t level = 0; level < 16; level++) {
    c.impl->reg_write(EMU_REG_SP, level);
    seen.push_back(c.impl->reg_read(EMU_REG_SSH));
    seen.push_back(c.impl->reg_read(EMU_REG_SSL));
  }
  for (int s : {EMU_SP_P, EMU_SP_X, EMU_SP_Y})
    for (uint32_t a = 0; a < 0x200; a++) seen.push_back(c.impl->mem_read(s, a));
  for (uint32_t a = 0xffc0; a <= 0xffff; a++) seen.push_back(c.impl->mem_read(EMU_SP_X, a));
  for (uint32_t a = 0x2000; a < 0x2040; a++) seen.push_back(c.impl->mem_read(EMU_SP_Y, a));
  return seen;
}

std::string state_text(int device) {
  std::string path = testing::TempDir() + "/power_on." + std::to_string(getpid()) + ".state";
  EXPECT_EQ(sim::state_write(path.c_str(), device, device), 0);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  unlink(path.c_str());
  return text.str();
}

// A power-on clears the chip whatever its last run left in it (the device
// is renewed in place): it saves the state a chip never used saves, and a
// program runs on it clock for clock as on a chip made afresh. The program
// leaves something everywhere: the timer counting with its interrupt, a DO
// loop with a rep, a call on the stack, words in internal and external
// memory; the run that dirties the chip stops in the middle of it.
TEST_F(SimChip, APowerOnAfterARunLeavesAChipAsAFreshOne) {
  engine();
  const int n = sim::sim_chip_device(chip.impl);
  const std::string fresh_state = state_text(n);
  const std::pair<uint32_t, const char*> lines[] = {
      {0x3c, "move (r2)+"},          {0x3d, "move x0,y:(r3)+"},
      {0x40, "move #>$2000,r3"},     {0x42, "move #>$40,x0"},
      {0x44, "move x0,x:$ffdf"},     {0x46, "move #$10000,x0"},
      {0x48, "move x0,x:$ffff"},     {0x4a, "andi #$fc,mr"},
      {0x4b, "move #>3,x0"},         {0x4d, "move x0,x:$ffde"},
      {0x4f, "clr a"},               {0x50, "do #10,$57"},
      {0x52, "move (r1)+"},          {0x53, "jsr $60"},
      {0x54, "rep #3"},              {0x55, "add x0,a"},
      {0x56, "move a,x:(r1)"},       {0x57, "move #0,x0"},
      {0x58, "move x0,x:$ffde"},     {0x5a, "debug"},
      {0x60, "move r1,x0"},          {0x61, "rts"}};
  std::vector<std::pair<uint32_t, uint32_t>> words;
  for (auto& [at, text] : lines) {
    ASSERT_TRUE(words.empty() || words.back().first < at) << text;
    sim::asm_line(text);
    ASSERT_GT(sim::asm_count(), 0) << text;
    for (int i = 0; i < sim::asm_count(); i++) words.push_back({at + uint32_t(i), sim::asm_result.words[i]});
  }
  auto load = [&](emu_chip& c) {
    for (auto& [at, w] : words) emu_chip_mem_write(&c, EMU_SP_P, at, w);
  };
  load(chip);
  emu_chip_mem_write(&chip, EMU_SP_X, 0x3000, 0x654321);
  emu_cc_chip_go(&chip, JMP_ABS, 0x40);
  // Up to the interrupt's first log word, then on for a few clocks.
  for (int i = 0; i < 500 && !chip.impl->mem_read(EMU_SP_Y, 0x2000); i++) emu_exec_run(&chip, 3);
  emu_exec_run(&chip, 5);
  ASSERT_EQ(chip.debug_mode, 0);
  emu_cc_chip_stop(&chip);
  ASSERT_NE(emu_chip_mem_read(&chip, EMU_SP_Y, 0x2000), 0u);

  emu_chip_power_on(&chip);
  ASSERT_EQ(sim::sim_chip_device(chip.impl), n);
  EXPECT_EQ(state_text(n), fresh_state);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_X, 0x3000), 0u);
  emu_chip fresh{};
  ASSERT_EQ(emu_chip_init(&fresh), 1);
  load(chip);
  load(fresh);
  std::vector<uint32_t> renewed = run_to_debug(chip, 0x40), made = run_to_debug(fresh, 0x40);
  emu_chip_free(&fresh);
  EXPECT_EQ(renewed[0], 1u);
  EXPECT_EQ(renewed, made);
}

TEST_F(SimChip, MemoryTransfersAreTheEnginesStorage) {
  emu_chip_attach(&chip, "81022", nullptr, 0);
  struct {
    int chip_space, space;
    uint32_t address;
  } internal[] = {{EMU_SP_P, sim::SP_PI, 0x10}, {EMU_SP_X, sim::SP_XI, 0x20}, {EMU_SP_Y, sim::SP_YI, 0x30}};
  for (auto& c : internal) {
    emu_chip_mem_write(&chip, c.chip_space, c.address, 0x1abcdef);  // 24 bits kept
    EXPECT_EQ(*cell(c.space, c.address), 0xabcdefu) << c.space;
    *cell(c.space, c.address + 1) = 0x654321;
    EXPECT_EQ(emu_chip_mem_read(&chip, c.chip_space, c.address + 1), 0x654321u) << c.space;
  }
  // External memory is the device's memory image, as the engine reads it.
  emu_chip_mem_write(&chip, EMU_SP_X, 0x4000, 0x777777);
  uint32_t w = 0;
  ASSERT_EQ(sim::tgt_read_word(sim::sim_chip_device(chip.impl), sim::SP_XE, 0x4000, &w), 1);
  EXPECT_EQ(w, 0x777777u);
  // X:$FFFE is the bus control register, through the core's bus slot.
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_X, 0xfffe), engine().core[sim::CS_BCR]);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_X, 0xfffe), 0xffffu);
  // Out of reach of the frames' 16-bit addresses: nothing.
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_X, 0x10000), 0u);
  // A model without external buses reads 5 there and keeps nothing.
  emu_chip_attach(&chip, "81044", nullptr, 0);
  emu_chip_mem_write(&chip, EMU_SP_Y, 0x4000, 0x111111);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_Y, 0x4000), 5u);
}

// The debug path reads what the engine's memory operations read, also on
// the pages a run made the core's own (read there in place) and after the
// host moved the map under them by the operating mode: P internal under
// mode 0, external under mode 3.
TEST_F(SimChip, DebugReadsAreTheWordsTheMemoryOperationsRead) {
  emu_chip_attach(&chip, "81022", nullptr, 0);
  // (a few addresses of every page, the peripherals' page left alone)
  auto samples = [](auto&& each) {
    for (int s : {EMU_SP_P, EMU_SP_X, EMU_SP_Y})
      for (uint32_t page = 0; page < 0x100; page++)
        for (uint32_t low : {0x00u, 0x01u, 0x80u, 0xffu}) each(s, page << 8 | low);
  };
  for (uint32_t omr : {3u, 0u}) {
    emu_chip_reg_write(&chip, EMU_REG_OMR, omr);
    samples([&](int s, uint32_t a) {
      if (s != EMU_SP_X || a < 0xff00) emu_chip_mem_write(&chip, s, a, (a * 0x10305u + omr * 0x111u + uint32_t(s)) & 0xffffff);
    });
  }
  // A run whose accesses make the core's pages of P, X and Y.
  uint32_t at = 0x40;
  for (const char* line : {"move x:$80,x0", "move y:$80,y0", "movem p:$80,x0", "debug"}) {
    sim::asm_line(line);
    ASSERT_GT(sim::asm_count(), 0) << line;
    for (int i = 0; i < sim::asm_count(); i++) emu_chip_mem_write(&chip, EMU_SP_P, at++, sim::asm_result.words[i]);
  }
  emu_cc_chip_go(&chip, JMP_ABS, 0x40);
  for (int i = 0; i < 100 && !chip.debug_mode; i++) emu_exec_run(&chip, 7);
  ASSERT_EQ(chip.debug_mode, 1);
  sim::sim_device& d = engine();
  for (int s : {sim::SP_P, sim::SP_X, sim::SP_Y})
    EXPECT_TRUE(d.map[s][0].flags & sim::SIM_PAGE_LEAN_READ) << s;
  for (uint32_t omr : {0u, 3u, 0u}) {
    emu_chip_reg_write(&chip, EMU_REG_OMR, omr);
    int differ = 0;
    samples([&](int s, uint32_t a) {
      uint32_t w[2] = {0, 0};
      sim::sim_mem_read_word(d, s, a, w);
      if (chip.impl->mem_read(s, a) != (w[0] & 0xffffff) && differ++ < 5)
        ADD_FAILURE() << "omr " << omr << " space " << s << " at " << a;
    });
    EXPECT_EQ(differ, 0) << "omr " << omr;
    // (the word the host wrote under that mode)
    EXPECT_EQ(chip.impl->mem_read(EMU_SP_P, 0x80), (0x80 * 0x10305u + omr * 0x111u) & 0xffffff) << omr;
  }
}

TEST_F(SimChip, RegisterTransfersAreTheEnginesRegisters) {
  emu_chip_attach(&chip, "81022", nullptr, 0);
  struct {
    int index;
    uint32_t in, out;
  } rows[] = {
      {sim::CS_R0, 0x1234, 0x1234},     {sim::CS_A1, 0x123456, 0x123456},
      {3, 0x1ff, 0xff},                 // a2 keeps eight bits
      {sim::CS_X0, 0xabcdef, 0xabcdef}, {sim::CS_M0 + 3, 0x12345, 0x2345},
      {sim::CS_SR, 0xffff, 0xefff},     // the model's sr mask
      {sim::CS_OMR, 0x3, 0x3},
  };
  for (auto& r : rows) {
    emu_chip_reg_write(&chip, r.index, r.in);
    EXPECT_EQ(engine().core[r.index], r.out) << r.index;
    engine().core[r.index] = r.out ^ 1;
    EXPECT_EQ(emu_chip_reg_read(&chip, r.index), r.out ^ 1) << r.index;
  }
  // bcr goes through the bus to its X address.
  emu_chip_reg_write(&chip, EMU_REG_BCR, 0x1234);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_X, 0xfffe), 0x1234u);
  // A row the model lacks (dspacr is 74711's) reads 0 and keeps nothing.
  uint32_t before = engine().core[50];
  emu_chip_reg_write(&chip, 50, 0x55);
  EXPECT_EQ(engine().core[50], before);
  EXPECT_EQ(emu_chip_reg_read(&chip, 50), 0u);
  // omr of 81044 always has bit 2.
  emu_chip_attach(&chip, "81044", nullptr, 0);
  emu_chip_reg_write(&chip, EMU_REG_OMR, 0);
  EXPECT_EQ(emu_chip_reg_read(&chip, EMU_REG_OMR), 4u);
}

TEST_F(SimChip, TheDebugPathPushesAndPopsTheEnginesStack) {
  emu_chip_reg_write(&chip, EMU_REG_SSH, 0x200);
  emu_chip_reg_write(&chip, EMU_REG_SSL, 0x300);
  emu_chip_reg_write(&chip, EMU_REG_SSH, 0x210);
  sim::sim_device& d = engine();
  EXPECT_EQ(d.core[sim::CS_SP], 2u);
  EXPECT_EQ(d.core[sim::CS_STACK_HI + 1], 0x200u);
  EXPECT_EQ(d.core[sim::CS_STACK_LO + 1], 0x300u);
  EXPECT_EQ(d.core[sim::CS_STACK_HI + 2], 0x210u);
  EXPECT_EQ(emu_chip_reg_read(&chip, EMU_REG_SSL), 0u);  // slot 2's low half
  EXPECT_EQ(emu_chip_reg_read(&chip, EMU_REG_SSH), 0x210u);
  EXPECT_EQ(d.core[sim::CS_SP], 1u);
  EXPECT_EQ(emu_chip_reg_read(&chip, EMU_REG_SSL), 0x300u);
  EXPECT_EQ(emu_chip_reg_read(&chip, EMU_REG_SSH), 0x200u);
  EXPECT_EQ(d.core[sim::CS_SP], 0u);
}

// The board reads ssh at a stop by popping it and writes sp back after: a
// stack in error (overflowed, underflowed) or not comes out of it exactly as
// it was, its stack-error latch and request included, so that the program
// does not take the stack-error interrupt again.
TEST_F(SimChip, ReadingSshAndWritingSpBackLeavesTheCoreAsItWas) {
  struct {
    const char* what;
    int pushes, pops;
    uint32_t sp;
  } cases[] = {{"two entries", 2, 0, 0x02},
               {"overflowed", 16, 0, 0x10},
               {"overflowed, then popped", 16, 3, 0x1d},
               {"underflowed", 0, 1, 0x3f}};
  for (const auto& c : cases) {
    emu_chip_reset(&chip, 1);
    sim::sim_device& d = engine();
    // The program's pushes and pops, as the core makes them.
    for (int i = 0; i < c.pushes; i++) sim::core_stack_push(d, 0x100 + uint32_t(i), 0x200);
    for (int i = 0; i < c.pops; i++) sim::core_sp_dec(d);
    ASSERT_EQ(d.core[sim::CS_SP], c.sp) << c.what;
    // The interrupt the error asked for was taken.
    d.core[sim::CS_IRQ_STACK] = 0;
    std::vector<uint32_t> before(d.core, d.core + sim::sim_words(*d.core_group));
    uint32_t sp = emu_chip_reg_read(&chip, EMU_REG_SP);
    emu_chip_reg_read(&chip, EMU_REG_SSH);
    emu_chip_reg_write(&chip, EMU_REG_SP, sp);
    for (size_t w = 0; w < before.size(); w++)
      EXPECT_EQ(d.core[w], before[w]) << c.what << ": core word " << w;
  }
}

TEST_F(SimChip, ResetIntoDebugModeIsTheEnginesHardwareReset) {
  sim::sim_device& d = engine();
  emu_chip_mem_write(&chip, EMU_SP_P, 0x40, 0x123);
  for (int m = 0; m < 8; m++) emu_chip_reg_write(&chip, EMU_REG_M0 + m, m);
  emu_chip_reg_write(&chip, EMU_REG_SR, 0x0f);
  emu_chip_reg_write(&chip, EMU_REG_PC, 0x40);
  emu_chip_go(&chip, 0, 0);
  emu_chip_reset(&chip, 1);
  EXPECT_EQ(chip.debug_mode, 1);
  EXPECT_EQ(chip.service_request, 0);
  for (int m = 0; m < 8; m++) EXPECT_EQ(d.core[sim::CS_M0 + m], 0xffffu) << m;
  EXPECT_EQ(d.core[sim::CS_SR], 0x300u);
  EXPECT_EQ(d.core[sim::CS_BCR], 0xffffu);
  EXPECT_EQ(d.inst->pc, 0u);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_P, 0x40), 0x123u);  // memory stays
}

TEST_F(SimChip, GoWithTheStartPairWritesPcAndRestartsTheCounters) {
  sim::sim_device& d = engine();
  emu_cc_chip_go(&chip, JMP_ABS, 0x40);
  EXPECT_EQ(chip.debug_mode, 0);
  EXPECT_EQ(d.inst->pc, 0x40u);
  EXPECT_EQ(d.inst->cyc, 0u);
  EXPECT_EQ(d.inst->ictr, 0u);
  // A poll runs its clocks and ends at an instruction boundary.
  int done = emu_exec_run(&chip, 101);
  EXPECT_GE(done, 101);
  EXPECT_EQ(d.inst->cyc, uint32_t(done));
  EXPECT_EQ(chip.debug_mode, 0);
  uint32_t ictr = d.inst->ictr;
  EXPECT_GT(ictr, 0u);
  // The host's stop: no more clocks, the port latches pc.
  emu_cc_chip_stop(&chip);
  EXPECT_EQ(chip.debug_mode, 1);
  EXPECT_EQ(chip.service_request, 1);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABDR], d.inst->pc);
  EXPECT_EQ(emu_exec_run(&chip, 100), 0);
  EXPECT_EQ(d.inst->ictr, ictr);
}

// The debug path's transfers leave what the halted chip has in flight: it
// runs on where it was, its clocks uninterrupted, and the next instruction is
// the word that is there now. Only a new pc restarts its pipeline.
TEST_F(SimChip, TheDebugPathLeavesTheHaltedChipsPipeline) {
  sim::sim_device& d = engine();
  emu_cc_chip_go(&chip, JMP_ABS, 0x40);
  int first = emu_exec_run(&chip, 100);
  emu_cc_chip_stop(&chip);
  emu_chip_reg_read(&chip, sim::CS_R0);
  emu_chip_mem_read(&chip, EMU_SP_P, 0x41);
  emu_cc_chip_go(&chip, chip.tesk[EMU_TESK_OPILR], chip.tesk[EMU_TESK_OPDBR]);
  int second = emu_exec_run(&chip, 100);
  EXPECT_EQ(d.inst->cyc, uint32_t(first + second));
  emu_cc_chip_stop(&chip);
  uint32_t pc = d.inst->pc, cyc = d.inst->cyc;
  emu_chip_reg_write(&chip, sim::CS_R0, 5);
  emu_chip_mem_write(&chip, EMU_SP_P, pc, 0x205800);  // (r0)+ ahead
  emu_chip_reg_write(&chip, EMU_REG_PC, pc);          // the pc it is at
  emu_cc_chip_step(&chip, 1);
  EXPECT_EQ(d.core[sim::CS_R0], 6u);
  EXPECT_EQ(d.inst->pc, pc + 1);
  EXPECT_GT(d.inst->cyc, cyc);
  emu_chip_reg_write(&chip, EMU_REG_PC, 0x40);
  EXPECT_EQ(d.inst->cyc, 0u);
  EXPECT_EQ(d.inst->pc, 0x40u);
}

TEST_F(SimChip, TheTraceCounterCountsTheEnginesInstructions) {
  sim::sim_device& d = engine();
  for (uint32_t count : {1u, 3u, 10u}) {
    emu_cc_chip_go(&chip, JMP_ABS, 0);  // restart the counters
    emu_cc_chip_stop(&chip);
    uint32_t before = d.inst->ictr;
    emu_cc_chip_step(&chip, count);
    EXPECT_EQ(chip.debug_mode, 1) << count;
    EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_TRACE_DONE) << count;
    EXPECT_EQ(d.inst->ictr - before, count);
    EXPECT_EQ(chip.tesk[EMU_TESK_OPABDR], d.inst->pc);
  }
}

TEST_F(SimChip, TheProgramComparatorStopsBeforeTheInstructionAfterItsCount) {
  sim::sim_device& d = engine();
  for (uint32_t count : {0u, 2u}) {
    emu_cc_chip_go(&chip, JMP_ABS, 0);
    emu_cc_chip_stop(&chip);
    chip.tesk[EMU_TESK_OSCR] = 0x2;  // program fetch, every address
    chip.tesk[EMU_TESK_OMLLR] = 0;
    chip.tesk[EMU_TESK_OMULR] = 0xffff;
    chip.tesk[EMU_TESK_OMBC] = count;
    uint32_t before = d.inst->ictr;
    emu_cc_chip_go(&chip, chip.tesk[EMU_TESK_OPILR], chip.tesk[EMU_TESK_OPDBR]);
    emu_exec_run(&chip, 10000);
    EXPECT_EQ(chip.debug_mode, 1) << count;
    EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK) << count;
    // The fetch after the restart is not compared.
    EXPECT_EQ(d.inst->ictr - before, count + 1);
  }
}

// A chip stopped after an instruction (its trace ran out) compared the
// fetch of the next with that stop, as the simulator's breakpoints see that
// boundary with the step's end: the run that goes on leaves that pc.
TEST_F(SimChip, AStopAfterAnInstructionComparesTheNextFetchWithIt) {
  sim::sim_device& d = engine();
  emu_cc_chip_go(&chip, JMP_ABS, 0x10);  // nops from $10
  emu_cc_chip_stop(&chip);
  chip.tesk[EMU_TESK_OSCR] = 0x2;  // program fetch of $12
  chip.tesk[EMU_TESK_OMLLR] = 0x12;
  chip.tesk[EMU_TESK_OMULR] = 0x12;
  emu_cc_chip_step(&chip, 2);
  ASSERT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_TRACE_DONE | EMU_OSCR_HW_BREAK);
  ASSERT_EQ(d.inst->pc, 0x12u);
  uint32_t ictr = d.inst->ictr;
  chip.tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
  emu_cc_chip_go(&chip, chip.tesk[EMU_TESK_OPILR], chip.tesk[EMU_TESK_OPDBR]);
  emu_exec_run(&chip, 1000);
  EXPECT_EQ(chip.debug_mode, 0);
  EXPECT_GT(d.inst->ictr, ictr + 100);
}

// A debug instruction halts the chip before it ran, taking no clock; the
// host sees it done, the pc behind it. Resumed as it stopped, the chip runs
// it as an instruction that does not stop again (a step of one runs it
// alone); from the pc written there, it halts there again.
TEST_F(SimChip, ADebugInstructionHaltsTheChipBeforeItself) {
  sim::sim_device& d = engine();
  emu_chip_mem_write(&chip, EMU_SP_P, 0x20, DEBUG);
  emu_cc_chip_go(&chip, JMP_ABS, 0x1e);  // two nops first
  emu_exec_run(&chip, 1000);
  EXPECT_EQ(chip.debug_mode, 1);
  EXPECT_EQ(chip.service_request, 1);
  EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_DEBUG_STOP);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 0x20u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABDR], 0x21u);
  EXPECT_EQ(d.inst->ictr, 2u);
  EXPECT_EQ(d.inst->pc, 0x20u);
  uint32_t cyc = d.inst->cyc;
  EXPECT_EQ(cyc % 2, 0u);  // two nops: whole instruction cycles

  emu_cc_chip_go(&chip, JMP_ABS, 0x20);
  emu_exec_run(&chip, 1000);
  EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_DEBUG_STOP);
  EXPECT_EQ(d.inst->ictr, 2u);
  EXPECT_EQ(d.inst->cyc, cyc);

  emu_cc_chip_step(&chip, 1);
  EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_TRACE_DONE);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 0x20u);
  EXPECT_EQ(d.inst->ictr, 3u);
  EXPECT_EQ(d.inst->pc, 0x21u);
  EXPECT_EQ(d.inst->cyc, cyc + 2);
}

// Words written in turn at one address where the chip runs them (a debug
// word planted and the program's word under it, again and again, and
// another word written there) each run as themselves: r0 moves by each
// step's own word, and only the debug word halts the chip.
TEST_F(SimChip, WordsWrittenInTurnAtOneAddressRunAsThemselves) {
  sim::sim_device& d = engine();
  struct word_step {
    const char* line;
    int moves;  // what the word does to r0; 0: it is the debug word
  };
  const word_step up{"move (r0)+", 1}, down{"move (r0)-", -1}, stop{"debug", 0};
  uint32_t r0 = 0x100;
  emu_chip_reg_write(&chip, sim::CS_R0, r0);
  int i = 0;
  for (const word_step& w : {up, stop, up, down, up, stop, down, down, up, stop, stop, up}) {
    sim::asm_line(w.line);
    ASSERT_EQ(sim::asm_count(), 1) << w.line;
    emu_chip_mem_write(&chip, EMU_SP_P, 0x40, sim::asm_result.words[0]);
    emu_cc_chip_go(&chip, JMP_ABS, 0x40);
    emu_cc_chip_stop(&chip);
    emu_cc_chip_step(&chip, 1);
    r0 = (r0 + uint32_t(w.moves)) & 0xffff;
    EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, w.moves ? EMU_OSCR_TRACE_DONE : EMU_OSCR_DEBUG_STOP)
        << "step " << i << ": " << w.line;
    EXPECT_EQ(d.core[sim::CS_R0], r0) << "step " << i << ": " << w.line;
    i++;
  }
}

// Stopped before a jump of the start pair's form, the chip resumed with the
// pair it latched runs that jump as its own instruction: no restart.
TEST_F(SimChip, ThePairLatchedBeforeAJumpResumesTheChip) {
  sim::sim_device& d = engine();
  emu_chip_mem_write(&chip, EMU_SP_P, 0x41, JMP_ABS);
  emu_chip_mem_write(&chip, EMU_SP_P, 0x42, 0x50);
  emu_cc_chip_go(&chip, JMP_ABS, 0x40);
  emu_cc_chip_stop(&chip);
  emu_cc_chip_step(&chip, 1);
  ASSERT_EQ(d.inst->pc, 0x41u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPILR], JMP_ABS);
  uint32_t cyc = d.inst->cyc, ictr = d.inst->ictr;
  emu_cc_chip_step(&chip, 1);
  EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_TRACE_DONE);
  EXPECT_EQ(d.inst->pc, 0x50u);
  EXPECT_EQ(d.inst->ictr, ictr + 1);
  EXPECT_GT(d.inst->cyc, cyc);
}

// After a resume from a comparator's stop, the fetch it stopped at is not
// compared again; the next one is.
TEST_F(SimChip, AResumedRunComparesTheFetchesBehindItsFirstInstruction) {
  sim::sim_device& d = engine();
  chip.tesk[EMU_TESK_OSCR] = 0x2;  // program fetch, every address
  chip.tesk[EMU_TESK_OMLLR] = 0;
  chip.tesk[EMU_TESK_OMULR] = 0xffff;
  emu_cc_chip_go(&chip, JMP_ABS, 0x10);
  emu_exec_run(&chip, 1000);
  EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK);
  EXPECT_EQ(d.inst->pc, 0x11u);
  for (uint32_t pc : {0x12u, 0x13u}) {
    emu_cc_chip_go(&chip, chip.tesk[EMU_TESK_OPILR], chip.tesk[EMU_TESK_OPDBR]);
    emu_exec_run(&chip, 1000);
    EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK);
    EXPECT_EQ(d.inst->pc, pc);
  }
}

TEST_F(SimChip, TheDataComparatorStopsAfterTheInstructionThatReadsItsAddress) {
  // jset #2,x:<3,$30 reads X:$0003; nops around it.
  emu_chip_mem_write(&chip, EMU_SP_P, 0x11, 0x0a03a2);
  emu_chip_mem_write(&chip, EMU_SP_P, 0x12, 0x30);
  chip.tesk[EMU_TESK_OSCR] = 0x2 << 2 | 0x2;  // X, reads
  chip.tesk[EMU_TESK_OMLLR] = 3;
  chip.tesk[EMU_TESK_OMULR] = 3;
  emu_cc_chip_go(&chip, JMP_ABS, 0x10);
  emu_exec_run(&chip, 1000);
  EXPECT_EQ(chip.debug_mode, 1);
  EXPECT_EQ(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 0x11u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABDR], 0x13u);
  // A write comparator on the same address does not fire on the read.
  chip.tesk[EMU_TESK_OSCR] = 0x2 << 2 | 0x1;
  emu_cc_chip_go(&chip, JMP_ABS, 0x10);
  emu_exec_run(&chip, 40);
  EXPECT_EQ(chip.debug_mode, 0);
}

TEST_F(SimChip, TwoChipsOfDifferentModelsRunApart) {
  emu_chip other{};
  ASSERT_EQ(emu_chip_init(&other), 1);
  emu_chip_attach(&chip, "81022", nullptr, 0);
  emu_chip_attach(&other, "81044", nullptr, 0);
  emu_chip_reg_read(&other, EMU_REG_SR);
  sim::sim_device& a = engine();
  sim::sim_device& b = engine(other);
  EXPECT_NE(a.inst, b.inst);
  EXPECT_STREQ(sim::device_type_table[b.inst->type_index]->name, "81044");
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  emu_cc_chip_go(&other, JMP_ABS, 0);
  emu_exec_run(&chip, 200);
  EXPECT_EQ(b.inst->cyc, 0u);
  emu_exec_run(&other, 50);
  uint32_t a_cyc = a.inst->cyc;
  // One stopping stops nobody else.
  emu_cc_chip_stop(&chip);
  emu_exec_run(&other, 50);
  EXPECT_EQ(other.debug_mode, 0);
  EXPECT_GE(b.inst->cyc, 100u);
  EXPECT_EQ(a.inst->cyc, a_cyc);
  emu_chip_free(&other);
}

TEST_F(SimChip, AtTheFixedRateEveryPollRunsTheSameClocks) {
  emu_exec_set_real_time(0);
  sim::sim_device& d = engine();
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  int first = emu_exec_poll(&chip);
  int second = emu_exec_poll(&chip);
  EXPECT_GE(first, EMU_EXEC_SLICE);
  EXPECT_EQ(first, second);
  EXPECT_EQ(d.inst->cyc, uint32_t(first + second));
}

// A wall clock that moves 100 microseconds whenever it is read.
constexpr uint64_t FAKE_STEP_NS = 100000;
uint64_t fake_now_ns = 0;
uint64_t fake_clock() { return fake_now_ns += FAKE_STEP_NS; }

TEST_F(SimChip, InRealTimeAPollRunsForTheTimeTheHostWaitedTimesTheCatchUp) {
  emu_exec_set_real_clock(fake_clock);
  emu_exec_set_real_time(1);
  sim::sim_device& d = engine();
  // Slices a poll runs for a time owed: one per reading of the clock. A
  // slice ends at the end of an instruction, wait states of external program
  // memory included.
  auto slices = [](uint64_t owed_ns) { return int(owed_ns / FAKE_STEP_NS); };
  constexpr int SLICE_MAX = EMU_EXEC_SLICE + 32;
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  // Right after go the host waited for one clock step.
  int first = emu_exec_poll(&chip);
  EXPECT_GE(first, slices(FAKE_STEP_NS * EMU_EXEC_CATCH_UP) * EMU_EXEC_SLICE);
  EXPECT_LE(first, (slices(FAKE_STEP_NS * EMU_EXEC_CATCH_UP) + 2) * SLICE_MAX);
  // After a wait of 2 ms (and the step of the poll's own reading): eight
  // times that.
  fake_now_ns += 2000000;
  int waited = emu_exec_poll(&chip);
  int owed = slices((2000000 + FAKE_STEP_NS) * EMU_EXEC_CATCH_UP);
  EXPECT_GE(waited, owed * EMU_EXEC_SLICE);
  EXPECT_LE(waited, (owed + 2) * SLICE_MAX);
  // A long wait is owed no more than the cap.
  fake_now_ns += 1000000000;
  int capped = emu_exec_poll(&chip);
  EXPECT_GE(capped, slices(EMU_EXEC_POLL_MAX_NS) * EMU_EXEC_SLICE);
  EXPECT_LE(capped, (slices(EMU_EXEC_POLL_MAX_NS) + 2) * SLICE_MAX);
  // A stopped chip runs no more.
  emu_cc_chip_stop(&chip);
  fake_now_ns += 5000000;
  EXPECT_EQ(emu_exec_poll(&chip), 0);
  EXPECT_EQ(d.inst->cyc, uint32_t(first + waited + capped));
  emu_exec_set_real_time(0);
  emu_exec_set_real_clock(nullptr);
}

// A host with nothing to do lets a running chip run for that time at full
// speed, instead of sleeping through it; the next poll owes only the time
// after. At the fixed rate, and for a stopped chip, an idle pass runs nothing.
TEST_F(SimChip, AnIdleHostRunsTheChipForItsTime) {
  emu_exec_set_real_clock(fake_clock);
  emu_exec_set_real_time(1);
  sim::sim_device& d = engine();
  constexpr int SLICE_MAX = EMU_EXEC_SLICE + 32;
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  // 3 ms at 100 microseconds a reading of the clock: 30 slices.
  int idle = emu_exec_idle(&chip, 3);
  EXPECT_GE(idle, 30 * EMU_EXEC_SLICE);
  EXPECT_LE(idle, 30 * SLICE_MAX);
  int poll = emu_exec_poll(&chip);
  int owed = int(FAKE_STEP_NS * EMU_EXEC_CATCH_UP / FAKE_STEP_NS);
  EXPECT_GE(poll, owed * EMU_EXEC_SLICE);
  EXPECT_LE(poll, (owed + 2) * SLICE_MAX);
  emu_exec_set_real_time(0);
  EXPECT_EQ(emu_exec_idle(&chip, 3), 0);
  emu_exec_set_real_time(1);
  emu_cc_chip_stop(&chip);
  EXPECT_EQ(emu_exec_idle(&chip, 3), 0);
  EXPECT_EQ(d.inst->cyc, uint32_t(idle + poll));
  emu_exec_set_real_time(0);
  emu_exec_set_real_clock(nullptr);
}

}  // namespace
