// The converter monitor's sequence runner: what each item kind does to the
// chip's debug port, to FLAG and to the two sequence pointers, and where a
// run stops.
#include <gtest/gtest.h>

#include <vector>

#include "zelt/emu_cc_seq.h"
#include "zelt/emu_chip.h"

namespace {

using namespace zelt;

struct seq_fixture : ::testing::Test {
  static constexpr uint32_t SIZE = 0x100;
  uint32_t x[SIZE] = {};
  uint32_t y[SIZE] = {};
  emu_chip chip{};
  void SetUp() override { ASSERT_EQ(emu_chip_init(&chip), 1); }
  void TearDown() override { emu_chip_free(&chip); }
  int run(int max_items = 1000) { return emu_cc_run_sequence(emu_cc_mem{x, y, SIZE}, &chip, max_items); }
  void load(uint32_t at, const std::vector<uint32_t>& items) {
    for (size_t i = 0; i < items.size(); i++) y[(at + i) % SIZE] = items[i];
  }
};

TEST_F(seq_fixture, EachKindMovesThePointersByItsSize) {
  struct row {
    const char* what;
    std::vector<uint32_t> items;  // from Y:$20; an end item follows
    int executed;
    uint32_t yptr, xptr;
  } rows[] = {
      {"end item: nothing runs", {1}, 0, 0x20, 0x40},
      {"latch takes two X words", {2}, 1, 0x21, 0x42},
      {"write takes its value and mask from Y", {0x104, 0x1234, 0xffff}, 1, 0x23, 0x40},
      {"status", {0x10a}, 1, 0x21, 0x40},
      {"unknown kind stops on it", {7, 2}, 0, 0x20, 0x40},
      {"empty memory stops", {0}, 0, 0x20, 0x40},
      {"a sequence", {2, 0x104, 0x55, 0xff, 2, 0x10a}, 4, 0x26, 0x44},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (auto& w : y) w = 0;
    load(0x20, r.items);
    y[(0x20 + r.items.size()) % SIZE] = EMU_SEQ_END;
    x[EMU_CC_YPTR] = 0x20;
    x[EMU_CC_XPTR] = 0x40;
    EXPECT_EQ(run(), r.executed);
    EXPECT_EQ(x[EMU_CC_YPTR], r.yptr);
    EXPECT_EQ(x[EMU_CC_XPTR], r.xptr);
  }
}

TEST_F(seq_fixture, ItemsReachTheDebugPort) {
  x[0x40] = 0x0af080;
  x[0x41] = 0x000123;
  chip.tesk[EMU_TESK_OMBC] = 0xff00ff;
  load(0, {EMU_SEQ_LATCH, 0x100 | EMU_SEQ_WRITE, 0x001234, 0x00ffff, 0x100 | EMU_SEQ_STATUS, EMU_SEQ_END});
  x[EMU_CC_XPTR] = 0x40;
  EXPECT_EQ(run(), 3);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPILR], 0x0af080u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPDBR], 0x000123u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OMBC], 0xff1234u);  // only the masked bits change
  EXPECT_EQ(x[EMU_CC_FLAG], 0xff1234u);           // the status item read it back
  // A register beyond the debug port ends the run on that item.
  load(0, {0x4000 | EMU_SEQ_STATUS});
  x[EMU_CC_YPTR] = 0;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(x[EMU_CC_YPTR], 0u);
}

TEST_F(seq_fixture, ARunWithoutEndStopsAfterItsItemLimit) {
  for (auto& w : y) w = 0x10a;  // status items all round the memory
  x[EMU_CC_YPTR] = 0;
  EXPECT_EQ(run(300), 300);
  EXPECT_EQ(x[EMU_CC_YPTR], 300u);  // the pointer runs on; the memory wraps
}

}  // namespace
