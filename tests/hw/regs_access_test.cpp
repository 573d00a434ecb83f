// Register access through real board frames of the emulated board.
#include <gtest/gtest.h>

#include <vector>

#include "base/session.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "process_reset.h"
#include "core/dev_life.h"

using namespace hw;

namespace {

struct RegsAccess : ::testing::Test {
  plat::clock_source clk{0};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    zelt::emu_trace_clear();
  }
  void TearDown() override {
    board_test::devices_release();
  }
  static zelt::emu_chip* chip() { return zelt::emu_board_chip(0); }
  static std::vector<int> commands() {
    std::vector<int> c;
    for (int i = 0; i < zelt::emu_trace_count(); i++) c.push_back(zelt::emu_trace_at(i)->cmd);
    return c;
  }
  static void find(const char* name, int* g, int* r) {
    ASSERT_EQ(dev_reg_find(0, name, g, r), 1) << name;
  }
  static uint32_t get(const char* name) {
    int g = 0, r = 0;
    find(name, &g, &r);
    uint32_t v[3] = {};
    EXPECT_EQ(dev_reg_read(0, g, r, v), 1) << name;
    return v[0];
  }
  static int put(const char* name, uint32_t v) {
    int g = 0, r = 0;
    find(name, &g, &r);
    return dev_reg_write(0, g, r, &v);
  }
  static uint32_t flags(const char* name) {
    int g = 0, r = 0;
    find(name, &g, &r);
    return cur_state->group_marks_[g].row_flags[r];
  }
};

TEST_F(RegsAccess, CoreRegistersRoundTripThroughTheBoard) {
  struct {
    const char* name;
    int index;
    uint32_t in, out;
  } rows[] = {{"x0", 43, 0x123456, 0x123456}, {"x1", 44, 0xffffff, 0xffffff},
              {"y0", 46, 0x1, 0x1},           {"sr", 39, 0xffff, 0xefff},
              {"r0", 30, 0x1000, 0x1000},     {"r1", 31, 0x1001, 0x1001},
              {"r2", 32, 0x1002, 0x1002},     {"r3", 33, 0x1003, 0x1003},
              {"r4", 34, 0x1004, 0x1004},     {"r5", 35, 0x1005, 0x1005},
              {"r6", 36, 0x1006, 0x1006},     {"r7", 37, 0x12345, 0x2345},
              {"n3", 23, 0x33, 0x33},         {"m7", 19, 0xffff, 0xffff},
              {"la", 10, 0xabc, 0xabc},       {"lc", 11, 0x7, 0x7}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    zelt::emu_trace_clear();
    ASSERT_EQ(put(r.name, r.in), 1);
    EXPECT_EQ(commands(), (std::vector<int>{25, 24}));  // written and read back
    EXPECT_EQ(board_test::chip_reg(chip(), r.index), r.out);
    EXPECT_EQ(get(r.name), r.out);
    EXPECT_TRUE(flags(r.name) & RF_CHANGED);
  }
  // the chip changes them behind the debugger's back: a bulk read sees it
  board_test::set_chip_reg(chip(), 30, 0x4321);
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  EXPECT_EQ(get("r0"), 0x4321u);
}

TEST_F(RegsAccess, AccumulatorAsThreeParts) {
  int g, r;
  find("a", &g, &r);
  uint32_t a[3] = {0x111111, 0x222222, 0x1ff};
  ASSERT_EQ(dev_reg_write(0, g, r, a), 1);
  EXPECT_EQ(board_test::chip_reg(chip(), 1), 0x111111u);
  EXPECT_EQ(board_test::chip_reg(chip(), 2), 0x222222u);
  EXPECT_EQ(board_test::chip_reg(chip(), 3), 0xffu);
  uint32_t back[3] = {};
  ASSERT_EQ(dev_reg_read(0, g, r, back), 1);
  EXPECT_EQ(back[0], 0x111111u);
  EXPECT_EQ(back[1], 0x222222u);
  EXPECT_EQ(back[2], 0xffu);
  EXPECT_EQ(get("a2"), 0xffu);
  EXPECT_TRUE(flags("a") & RF_CHANGED);
  EXPECT_TRUE(flags("a1") & RF_CHANGED);
  EXPECT_FALSE(flags("b") & RF_CHANGED);
  uint32_t x[2] = {0xa, 0xb};
  find("x", &g, &r);
  ASSERT_EQ(dev_reg_write(0, g, r, x), 1);
  EXPECT_EQ(board_test::chip_reg(chip(), 44), 0xbu);
}

// A stop's read of the core marks the registers it finds changed. Where no
// change is marked since the marks were last looked at (a register window
// takes them), the rows before the first change lose their marks and those
// after it keep theirs; where one is marked, no mark is taken.
TEST_F(RegsAccess, AStopsReadTakesMarksOnlyBeforeItsFirstChange) {
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  auto mark = [](const char* name) {
    int g = 0, r = 0;
    find(name, &g, &r);
    cur_state->group_marks_[g].row_flags[r] |= RF_CHANGED;
  };
  mark("a1");
  mark("x0");
  cur_state->regs_changed = 0;
  board_test::set_chip_reg(chip(), zelt::EMU_REG_M0, 0x1234);
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  EXPECT_EQ(get("m0"), 0x1234u);
  EXPECT_TRUE(flags("m0") & RF_CHANGED);
  EXPECT_FALSE(flags("a1") & RF_CHANGED);
  EXPECT_FALSE(flags("a") & RF_CHANGED);
  EXPECT_TRUE(flags("x0") & RF_CHANGED);
  EXPECT_EQ(cur_state->regs_changed, 1);
  // (a change marked already: nothing changed keeps its mark)
  mark("a1");
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  EXPECT_TRUE(flags("a1") & RF_CHANGED);
  EXPECT_TRUE(flags("x0") & RF_CHANGED);
}

TEST_F(RegsAccess, StackRegistersWithEmptyStack) {
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  EXPECT_EQ(get("sp"), 0u);
  EXPECT_EQ(get("ssh"), 0xffffu);
  EXPECT_EQ(get("ssl"), 0xffffu);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 0u);
  // writing ssh with sp 0 changes nothing
  zelt::emu_trace_clear();
  ASSERT_EQ(put("ssh", 0x1234), 1);
  EXPECT_EQ(commands(), (std::vector<int>{24}));  // sp read only
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 0u);
}

TEST_F(RegsAccess, StackRegistersWithEntries) {
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x100);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSL, 0x101);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x200);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSL, 0x201);
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  EXPECT_EQ(get("sp"), 2u);
  EXPECT_EQ(get("ssh"), 0x200u);
  EXPECT_EQ(get("ssl"), 0x201u);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 2u);
  // ssh replaces the top entry
  ASSERT_EQ(put("ssh", 0x2aa), 1);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 2u);
  EXPECT_EQ(board_test::chip_ssh(chip(), 2), 0x2aau);
  EXPECT_EQ(get("ssh"), 0x2aau);
  // sp written: ssh and ssl follow it
  ASSERT_EQ(put("sp", 1), 1);
  EXPECT_EQ(get("ssh"), 0x100u);
  EXPECT_EQ(get("ssl"), 0x101u);
  EXPECT_TRUE(flags("ssl") & RF_CHANGED);
}

TEST_F(RegsAccess, PcWriteSendsNothingAndArmsTheStart) {
  ASSERT_EQ(put("pc", 0x1234), 1);
  EXPECT_EQ(zelt::emu_trace_count(), 0);
  EXPECT_EQ(get("pc"), 0x1234u);
  EXPECT_EQ(cur_inst->explicit_start, 1);
  EXPECT_EQ(cur_inst->go_start[0], 0x0af080u);
  EXPECT_EQ(cur_inst->go_start[1], 0x1234u);
  uint32_t pc = 0;
  ASSERT_EQ(dev_recover_pc(0, &pc), 1);
  EXPECT_EQ(pc, 0x1234u);
  // the debug port then shows the start pair
  ASSERT_EQ(dev_read_tesk_regs(0, 1), 0);
  EXPECT_EQ(get("opilr"), 0x0af080u);
  EXPECT_EQ(get("opdbr"), 0x1234u);
}

TEST_F(RegsAccess, DebugPortRegisters) {
  ASSERT_EQ(put("oscr", 0x10), 1);
  EXPECT_EQ(chip()->tesk[0], 0x10u);
  EXPECT_EQ(zelt::emu_trace_at(0)->cmd, 30);
  ASSERT_EQ(put("otc", 0x123456), 1);
  EXPECT_EQ(chip()->tesk[2], 0x123456u);
  chip()->tesk[zelt::EMU_TESK_OPILR] = 0x0c0000;
  chip()->tesk[zelt::EMU_TESK_OPDBR] = 0x77;
  chip()->tesk[zelt::EMU_TESK_OPABF0] = 0x40;
  ASSERT_EQ(dev_read_tesk_regs(0, 1), 0);
  EXPECT_EQ(get("opabf0"), 0x40u);
  EXPECT_TRUE(flags("opabf0") & RF_CHANGED);
  // the latched instruction and data become the start pair
  EXPECT_EQ(cur_inst->go_start[0], 0x0c0000u);
  EXPECT_EQ(cur_inst->go_start[1], 0x77u);
}

// The pc after a stop is the address the port latched as the one the chip
// goes on at, whatever the word it stopped behind: a jump, a conditional
// jump at a loop's last word, a plain word.
TEST_F(RegsAccess, PcRecoveryFromTheDebugPort) {
  struct {
    uint32_t word, next, opabf0, opabdr, opabfr;
  } rows[] = {{0x0af080, 0x300, 0x40, 0x300, 0x42},  // jmp $300
              {0x0ae0a3, 0x000, 0x43, 0x42, 0x43},   // jeq at a loop's last word, not taken
              {0x000000, 0x000, 0x50, 0x51, 0x51}};  // nop
  for (const auto& r : rows) {
    zelt::emu_chip_mem_write(chip(), zelt::EMU_SP_P, r.opabf0, r.word);
    zelt::emu_chip_mem_write(chip(), zelt::EMU_SP_P, r.opabf0 + 1, r.next);
    chip()->tesk[zelt::EMU_TESK_OPABF0] = r.opabf0;
    chip()->tesk[zelt::EMU_TESK_OPABDR] = r.opabdr;
    chip()->tesk[zelt::EMU_TESK_OPABFR] = r.opabfr;
    ASSERT_EQ(dev_read_tesk_regs(0, 1), 0);
    ASSERT_EQ(dev_read_core_regs(0, 1), 0);
    EXPECT_EQ(get("pc"), r.opabdr) << std::hex << r.word;
    EXPECT_EQ(cur_inst->pc, r.opabdr);
  }
}

TEST_F(RegsAccess, MemoryMappedAndPeripheralRegisters) {
  ASSERT_EQ(put("bcr", 0x1234), 1);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(), zelt::EMU_SP_X, 0xfffe), 0x1234u);
  zelt::emu_chip_mem_write(chip(), zelt::EMU_SP_X, 0xffff, 0xffffff);  // ipr keeps $3fc3f
  EXPECT_EQ(get("ipr"), 0x3fc3fu);
  // host interface control register at X:$ffe8: sent as given, the chip
  // keeps its five bits
  ASSERT_EQ(put("hcr", 0xff), 1);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(), zelt::EMU_SP_X, 0xffe8), 0x1fu);
  // hsr at X:$ffe9 (HTDE after reset) changes behind the debugger's back: a
  // write of htx at X:$ffeb clears HTDE
  EXPECT_EQ(get("hsr"), 0x02u);
  zelt::emu_chip_mem_write(chip(), zelt::EMU_SP_X, 0xffeb, 0x123456);
  EXPECT_EQ(get("hsr"), 0u);
  EXPECT_TRUE(flags("hsr") & RF_CHANGED);
  EXPECT_EQ(get("hsr"), 0u);
  EXPECT_FALSE(flags("hsr") & RF_CHANGED);
}

TEST_F(RegsAccess, CountersAndDebugClock) {
  int g, r;
  find("cnt2", &g, &r);
  uint32_t v[2] = {0x123456, 0x78};
  ASSERT_EQ(dev_reg_write(0, g, r, v), 1);
  EXPECT_EQ(cur_state->cnt[1], 0x78123456u);
  EXPECT_EQ(get("cnt2"), 0x78123456u);
  EXPECT_EQ(flags("cnt2") & 0xa0000, 0xa0000u);
  EXPECT_EQ(tgt_set_debug_clock(1), 0);
  EXPECT_EQ(tgt_set_debug_clock(1), -1);
  EXPECT_EQ(tgt_set_debug_clock(0), 0);
}

TEST_F(RegsAccess, OperatingModeWriteSwitchesBlocks) {
  ASSERT_EQ(dev_define(1, "81099"), 1);
  dev_select(1);
  int g, r;
  ASSERT_EQ(dev_reg_find(1, "omr", &g, &r), 1);
  uint32_t omr = 0x8;
  ASSERT_EQ(dev_reg_write(1, g, r, &omr), 1);
  int pi200 = -1, xif00 = -1;
  for (int b = 0; b < cur_type->block_count; b++) {
    if (cur_type->blocks[b].space == SP_PI && cur_type->blocks[b].low == 0x200) pi200 = b;
    if (cur_type->blocks[b].space == SP_XI && cur_type->blocks[b].low == 0xf00) xif00 = b;
  }
  ASSERT_GE(pi200, 0);
  ASSERT_GE(xif00, 0);
  EXPECT_EQ(cur_inst->blocks[pi200].switched_out, 0);
  EXPECT_EQ(cur_inst->blocks[xif00].switched_out, 1);
  EXPECT_EQ(cur_inst->blocks[pi200].contents, cur_inst->blocks[xif00].contents);
  omr = 0;
  ASSERT_EQ(dev_reg_write(1, g, r, &omr), 1);
  EXPECT_EQ(cur_inst->blocks[pi200].switched_out, 1);
  EXPECT_EQ(cur_inst->blocks[xif00].switched_out, 0);
}

}  // namespace

namespace {

TEST_F(RegsAccess, FailedSshWritePutsSpBack) {
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x100);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x200);
  zelt::emu_board_refuse_frame(0, 3);  // sp read, sp = 1, then the ssh write
  EXPECT_EQ(put("ssh", 0x2aa), 0);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 2u);
  EXPECT_EQ(board_test::chip_ssh(chip(), 2), 0x200u);
}

}  // namespace

namespace {

// Lookup by name: case-blind, a suffixed group by the name's last character,
// and operands that are no register names (addresses, numbers) refused.
TEST_F(RegsAccess, LookupByName) {
  ASSERT_EQ(dev_define(1, "81300"), 1);
  struct {
    int dev;
    const char* name;
    const char* group;  // null: not found
    const char* row;
  } cases[] = {
      {0, "R0", "core", "r0"},      {0, "omr", "core", "omr"},      {1, "TCSR1", "timer1", "tcsr"},
      {1, "tcsr0", "timer0", "tcsr"}, {1, "tcsr", nullptr, nullptr}, {0, "tcsr", "timer", "tcsr"},
      {0, "x:$5", nullptr, nullptr}, {0, "$5", nullptr, nullptr},    {0, "r0+1", nullptr, nullptr},
      {0, "5", nullptr, nullptr},    {1, "r9", nullptr, nullptr},     {0, "", nullptr, nullptr},
  };
  for (int pass = 0; pass < 2; pass++)  // the second time from the remembered lookups
    for (const auto& c : cases) {
      int g = -1, r = -1;
      int found = dev_reg_find(c.dev, c.name, &g, &r);
      if (!c.group) {
        EXPECT_EQ(found, 0) << c.name;
        continue;
      }
      ASSERT_EQ(found, 1) << c.name;
      EXPECT_STREQ(cur_type->groups[g].name, c.group) << c.name;
      EXPECT_STREQ(cur_type->groups[g].desc->rows[r].name, c.row) << c.name;
    }
}

}  // namespace
