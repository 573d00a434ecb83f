// Contents of the simulator's ROM blocks after a define: bootstrap programs
// and the tables built by rule.
#include <gtest/gtest.h>

#include "model/device.h"
#include "model/models.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

class DevRom : public ::testing::Test {
 protected:
  void SetUp() override {
    process_reset();
    dev_init_types();
  }
  void TearDown() override {
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  }
  // Contents word of the block of (space, address) on device 0.
  static uint32_t word(int space, uint32_t address) {
    dev_make_current(0);
    int b = dev_block_for(space, address);
    EXPECT_GE(b, 0);
    if (b < 0) return 0xdeadbeef;
    const mem_block& mb = cur_type->blocks[b];
    EXPECT_NE(cur_inst->blocks[b].contents, nullptr);
    return cur_inst->blocks[b].contents[address - mb.low];
  }
};

TEST_F(DevRom, SineAndCompandingTables) {
  for (const char* model : {"81000", "81011", "81022", "81055"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(dev_define(0, model), 1);
    // sin(2 pi k / 256) as 24-bit fractions; +1 saturates.
    EXPECT_EQ(word(SP_YR, 0x100), 0u);
    EXPECT_EQ(word(SP_YR, 0x100 + 64), 0x7fffffu);
    EXPECT_EQ(word(SP_YR, 0x100 + 128), 0u);
    EXPECT_EQ(word(SP_YR, 0x100 + 192), 0x800000u);  // -1 is exact
    EXPECT_EQ(word(SP_YR, 0x100 + 32), 0x5a827au);  // sin(pi/4)
    // mu-law then A-law expansion, 16-bit linear values scaled to 24 bits.
    EXPECT_EQ(word(SP_XR, 0x100), 0u);
    EXPECT_EQ(word(SP_XR, 0x100 + 127), uint32_t(32124) << 8);
    EXPECT_EQ(word(SP_XR, 0x100 + 16), uint32_t(((0x84) << 1) - 0x84) << 8);
    EXPECT_EQ(word(SP_XR, 0x100 + 128), uint32_t(8) << 8);
    EXPECT_EQ(word(SP_XR, 0x1ff), uint32_t(32256) << 8);
  }
}

TEST_F(DevRom, LogarithmTablesOf81044) {
  for (const char* model : {"81044", "81044rom"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(dev_define(0, model), 1);
    EXPECT_EQ(word(SP_XR, 0x100), 0x800000u);        // log2(1) - 1 = -1
    EXPECT_EQ(word(SP_XR, 0x100 + 64), 0xcae00du);   // log2(1.5) - 1
    EXPECT_EQ(word(SP_XR, 0x100 + 128), 0x400000u);  // 2^-1
    EXPECT_EQ(word(SP_XR, 0x1ff), 0x7f4f09u);        // 2^(127/128 - 1)
    EXPECT_EQ(word(SP_YR, 0x100 + 64), 0x7fffffu);
  }
}

TEST_F(DevRom, CosineAndSineOf81077) {
  ASSERT_EQ(dev_define(0, "81077"), 1);
  EXPECT_EQ(word(SP_XR, 0x900), 0x7fffffu);
  EXPECT_EQ(word(SP_XR, 0x900 + 256), 0x800000u);
  EXPECT_EQ(word(SP_YR, 0x900), 0u);
  EXPECT_EQ(word(SP_YR, 0x900 + 128), 0x7fffffu);
}

TEST_F(DevRom, BootstrapProgramsAndPlainRam) {
  ASSERT_EQ(dev_define(0, "81022"), 1);
  EXPECT_EQ(word(SP_PR, 0), 0x0af080u);
  EXPECT_EQ(word(SP_PR, 1), 0x00c000u);
  EXPECT_EQ(word(SP_PR, 0x100), 0x0af080u);
  EXPECT_EQ(word(SP_PR, 0x101), 0u);
  EXPECT_EQ(word(SP_PI, 0x10), 0u);
  // 81000 has no program ROM: its internal program RAM reaches $eff.
  ASSERT_EQ(dev_define(0, "81000"), 1);
  dev_make_current(0);
  EXPECT_EQ(cur_type->space_map[SP_PR], -1);
  EXPECT_EQ(cur_type->blocks[dev_block_for(SP_PI, 0xeff)].high, 0xeffu);
}

// A redefine and a reset put the ROM contents back after they were changed.
TEST_F(DevRom, ResetRestoresContents) {
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dev_make_current(0);
  int b = dev_block_for(SP_YR, 0x140);
  dev_block_storage(cur_inst, b)[0x40] = 5;
  ASSERT_EQ(dev_define(0, "81022"), 1);
  EXPECT_EQ(word(SP_YR, 0x140), 0x7fffffu);
}

// The layout spaces of the external memory interface carry as many lanes
// per word as their access mode takes.
TEST_F(DevRom, EmiLayoutSpaces) {
  dev_make_current(0);
  ASSERT_EQ(dev_define(0, "81099"), 1);
  dev_make_current(0);
  struct {
    int mode, lanes;
  } cases[] = {{0, 2}, {1, 1}, {4, 6}, {5, 3}, {63, 2}, {96, 2}, {130, 3}, {131, 2}, {132, 5}, {253, 3}};
  for (const auto& c : cases) {
    int b = dev_block_for(SP_E0 + c.mode, 0);
    ASSERT_GE(b, 0) << c.mode;
    EXPECT_EQ(cur_type->blocks[b].units, c.lanes) << c.mode;
    EXPECT_EQ(cur_type->blocks[b].name, "e" + std::to_string(c.mode));
  }
  EXPECT_EQ(dev_block_for(SP_E0 + 64, 0), -1);
  EXPECT_EQ(dev_block_for(SP_E0 + 200, 0), -1);
  EXPECT_GE(dev_block_for(SP_EM, 0x3fffff), 0);
}

}  // namespace
}  // namespace DSP_NS
