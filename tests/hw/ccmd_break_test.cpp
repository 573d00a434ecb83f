// The converter's sequence step breakpoint on the emulated board: where it
// is planted for each item kind and core, what removing it leaves, a whole
// step on a converter other than the first, and failed transfers.
#include <gtest/gtest.h>

#include <cstdint>

#include "hw/board_fixture.h"
#include "link/cmd_cc.h"
#include "model/device.h"
#include "model/target.h"
#include "link/tgt_control.h"
#include "core/dev_life.h"

using namespace hw;
using board_test::board_fixture;

namespace {

struct CcBreak : board_fixture {
  void SetUp() override {
    board_fixture::SetUp();
    ASSERT_EQ(tgt_open_link("100"), 1);
    dev_init_types();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    ASSERT_EQ(tgt_connect(0), 1);
  }
  void TearDown() override {
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    cur_inst = nullptr;
    cur_state = nullptr;
    cur_type = nullptr;
    cur_ext = nullptr;
    tgt_close_link();
    board_fixture::TearDown();
  }
  static void put(int dev, int space, uint32_t a, uint32_t w) {
    ASSERT_EQ(tgt_cc_write_word(dev, space, a, &w), 1);
  }
  static uint32_t get(int dev, int space, uint32_t a) {
    uint32_t w = 0xdead;
    EXPECT_EQ(tgt_cc_read_word(dev, space, a, &w), 1);
    return w;
  }
};

TEST_F(CcBreak, PlantedByKindAndCore) {
  struct row {
    uint32_t core_flags;
    uint32_t item;
    uint32_t brk_offset;  // from YPTR; 0 when nothing is planted
    uint32_t xptr_step;
  } rows[] = {
      {0x04000008, 1, 0, 0},  // an end item stops by itself
      {0x04000008, 2, 1, 2},
      {0x04000008, 4, 3, 0},
      {0x04000008, 0x30a, 1, 0},
      {0x04000008, 7, 0, 0},  // a kind the breakpoint does not know
      {0x01000000, 2, 1, 1},  // cores whose items carry one data word
      {0x01000000, 4, 2, 0},
      {0x10000000, 2, 1, 1},
      {0x10000000, 4, 2, 0},
      {0x14000000, 2, 1, 2},
  };
  const device_type* builtin = cur_type;
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.core_flags << " kind " << r.item);
    // The core is a copy of the model with other flags: the model's own
    // data stays as it is.
    device_type other = *builtin;
    other.core_flags = r.core_flags;
    other.core_flags_get = nullptr;
    for (uint32_t a = 0x20; a < 0x28; a++) put(0, CC_SPACE_Y, a, 0x500 + a);
    put(0, CC_SPACE_Y, 0x20, r.item);
    put(0, CC_SPACE_X, CC_YPTR_ADDR, 0x20);
    put(0, CC_SPACE_X, CC_XPTR_ADDR, 0x40);
    uint32_t y = 0, saved = 0, brk = 0, x = 0;
    cur_type = &other;
    int ok = cc_seq_break_set(0, &y, &saved, &brk, &x);
    cur_type = builtin;
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(y, 0x20u);
    EXPECT_EQ(brk, 0x20 + r.brk_offset);
    EXPECT_EQ(x, 0x40 + r.xptr_step);
    if (r.brk_offset) {
      EXPECT_EQ(saved, 0x500 + brk);
      EXPECT_EQ(get(0, CC_SPACE_Y, brk), 1u);
    }
    for (uint32_t a = 0x21; a < 0x28; a++) {
      if (a == brk) continue;
      EXPECT_EQ(get(0, CC_SPACE_Y, a), 0x500 + a);
    }
    ASSERT_EQ(cc_seq_break_clear(0, y, saved, brk, x), 1);
    if (r.brk_offset) {
      EXPECT_EQ(get(0, CC_SPACE_Y, brk), saved);
      EXPECT_EQ(get(0, CC_SPACE_X, CC_XPTR_ADDR), x);
    }
    EXPECT_EQ(get(0, CC_SPACE_X, CC_YPTR_ADDR), brk);
  }
  EXPECT_EQ(builtin->core_flags, 0x04000008u);
}

// A whole step on converter 1: run, then the converter's request serviced on
// its own status (not the first converter's).
TEST_F(CcBreak, StepOnSecondConverter) {
  ASSERT_EQ(dev_define(1, "81022"), 1);
  dev_select(1);
  ASSERT_EQ(tgt_connect(1), 1);
  put(1, CC_SPACE_Y, 0, 2);
  put(1, CC_SPACE_Y, 1, 0x10a);
  put(1, CC_SPACE_Y, 2, 1);
  put(1, CC_SPACE_X, CC_YPTR_ADDR, 0);
  put(1, CC_SPACE_X, CC_XPTR_ADDR, 0x10);
  uint32_t y, saved, brk, x;
  ASSERT_EQ(cc_seq_break_set(1, &y, &saved, &brk, &x), 1);
  ASSERT_EQ(tgt_cc_run_sequence(1), 1);
  ASSERT_EQ(tgt_cc_service(1), 1);
  ASSERT_EQ(cc_seq_break_clear(1, y, saved, brk, x), 1);
  EXPECT_EQ(get(1, CC_SPACE_X, CC_YPTR_ADDR), 1u);
  EXPECT_EQ(get(1, CC_SPACE_X, CC_XPTR_ADDR), 0x12u);
  EXPECT_EQ(get(1, CC_SPACE_Y, 1), 0x10au);
  // The run to the end item from there, as cgo does it.
  ASSERT_EQ(tgt_cc_run_sequence(1), 1);
  ASSERT_EQ(tgt_cc_service(1), 1);
  EXPECT_EQ(get(1, CC_SPACE_X, CC_YPTR_ADDR), 2u);
  EXPECT_EQ(get(0, CC_SPACE_X, CC_YPTR_ADDR), 0u);  // converter 0 untouched
}

TEST_F(CcBreak, FailedTransfers) {
  put(0, CC_SPACE_Y, 0x20, 2);
  put(0, CC_SPACE_Y, 0x21, 0x777);
  put(0, CC_SPACE_X, CC_YPTR_ADDR, 0x20);
  put(0, CC_SPACE_X, CC_XPTR_ADDR, 0x40);
  uint32_t y, saved, brk, x;
  // Frames of planting: YPTR, XPTR, the item, the word after it, the write.
  for (int nth = 1; nth <= 5; nth++) {
    SCOPED_TRACE(nth);
    zelt::emu_board_refuse_frame(0, nth);
    EXPECT_EQ(cc_seq_break_set(0, &y, &saved, &brk, &x), 0);
    zelt::emu_board_refuse_frame(0, 0);
    EXPECT_EQ(get(0, CC_SPACE_Y, 0x21), 0x777u);  // nothing was planted
  }
  // An item beyond the converter's memory frames cannot be read.
  put(0, CC_SPACE_X, CC_YPTR_ADDR, 0x1ff);
  EXPECT_EQ(cc_seq_break_set(0, &y, &saved, &brk, &x), 0);
  // Removing: the planted word stays only when its write back failed.
  put(0, CC_SPACE_X, CC_YPTR_ADDR, 0x20);
  ASSERT_EQ(cc_seq_break_set(0, &y, &saved, &brk, &x), 1);
  zelt::emu_board_refuse_frame(0, 1);
  EXPECT_EQ(cc_seq_break_clear(0, y, saved, brk, x), 0);
  zelt::emu_board_refuse_frame(0, 0);
  EXPECT_EQ(get(0, CC_SPACE_Y, 0x21), 1u);
  zelt::emu_board_refuse_frame(0, 2);
  EXPECT_EQ(cc_seq_break_clear(0, y, saved, brk, x), 0);
  zelt::emu_board_refuse_frame(0, 0);
  EXPECT_EQ(get(0, CC_SPACE_Y, 0x21), 0x777u);
  EXPECT_EQ(get(0, CC_SPACE_X, CC_YPTR_ADDR), 0x20u);  // the pointers were not moved
}

}  // namespace
