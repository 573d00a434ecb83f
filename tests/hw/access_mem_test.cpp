// Target memory access through real board frames of the emulated board.
#include <gtest/gtest.h>

#include <cstring>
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

// Each test starts from a reset process with the emulated board running on the fixture's own
// clock, so waits are measured in board time. The clock is a member because the emulator is given
// its address and uses it during the test.
struct AccessMem : ::testing::Test {
  plat::clock_source clk{0};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    // The session ring is a global, so it is created only when none exists yet.
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  }
  void TearDown() override {
    board_test::devices_release();
  }
  // Defines a device and makes it current, which the dev_ calls without a device number depend on.
  // The trace is cleared last, so commands() starts with the frames of the test's own accesses.
  void define(int n, const char* model) {
    ASSERT_EQ(dev_define(n, model), 1);
    dev_select(n);
    zelt::emu_trace_clear();
  }
  static zelt::emu_chip* chip(int n) { return zelt::emu_board_chip(n); }
  // The command codes of the traced frames, oldest first; comparing the whole list also catches an
  // extra or missing frame.
  static std::vector<int> commands() {
    std::vector<int> c;
    for (int i = 0; i < zelt::emu_trace_count(); i++) c.push_back(zelt::emu_trace_at(i)->cmd);
    return c;
  }
  // Finds the register's group and index by name, then writes it through the device layer. That
  // write can leave frames in the trace, so tests that compare frames clear it afterwards.
  static void set_reg(int n, const char* name, uint32_t v) {
    int g, r;
    ASSERT_EQ(dev_reg_find(n, name, &g, &r), 1) << name;
    ASSERT_EQ(dev_reg_write(n, g, r, &v), 1) << name;
  }
};

TEST_F(AccessMem, WordsAndRangesInPXAndY) {
  define(0, "81022");
  struct {
    int space, chip_space;
    uint32_t address;
  } cases[] = {{SP_P, zelt::EMU_SP_P, 0x40},   {SP_X, zelt::EMU_SP_X, 0x1234},
               {SP_Y, zelt::EMU_SP_Y, 0xfff0}, {SP_PE, zelt::EMU_SP_P, 0x8000},
               {SP_XE, zelt::EMU_SP_X, 0x300}, {SP_YI, zelt::EMU_SP_Y, 0x10}};
  // Each row writes through the debugger's space and checks the chip's memory directly, so a wrong
  // mapping cannot hide behind a matching read. The range holds 0x7fffff, 0x800000 and 0xffffff,
  // the edges of a signed 24-bit word.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    const uint32_t w = 0xfedcba, range[5] = {1, 0x800000, 0x7fffff, 0xffffff, 42};
    ASSERT_EQ(tgt_write_word(0, c.space, c.address, &w), 1);
    uint32_t r = 0;
    ASSERT_EQ(tgt_read_word(0, c.space, c.address, &r), 1);
    EXPECT_EQ(r, w);
    ASSERT_EQ(tgt_write(0, c.space, c.address + 1, 5, range), 1);
    uint32_t back[5] = {};
    ASSERT_EQ(tgt_read(0, c.space, c.address + 1, 5, back), 1);
    EXPECT_EQ(0, memcmp(back, range, sizeof range));
    EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), c.chip_space, c.address + 5), 42u);
    const uint32_t v = 0x5a5a5a;
    // The fill covers address to address + 2. The word at address + 3 still holds range[2],
    // 0x7fffff, which proves that the fill stops after three words.
    ASSERT_EQ(tgt_fill(0, c.space, c.address, 3, &v), 1);
    EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), c.chip_space, c.address + 2), 0x5a5a5au);
    EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), c.chip_space, c.address + 3), 0x7fffffu);
  }
  // a device that is not defined is not touched
  uint32_t r;
  EXPECT_EQ(tgt_read_word(3, SP_X, 0, &r), 0);
}

TEST_F(AccessMem, LongSpaceTravelsYFirst) {
  define(0, "81022");
  const uint32_t w[8] = {0x111111, 0xaaaaaa, 0x222222, 0xbbbbbb,
                         0x333333, 0xcccccc, 0x444444, 0xdddddd};  // Y, X per address
  ASSERT_EQ(tgt_write(0, SP_L, 0x20, 4, w), 1);
  // Four long values travel as two block transfers, one per space, not as one frame per word. At
  // address 0x21 the buffer's third word goes to Y and its fourth to X.
  EXPECT_EQ(commands(), (std::vector<int>{28, 27}));
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_Y, 0x21), 0x222222u);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_X, 0x21), 0xbbbbbbu);
  zelt::emu_trace_clear();
  uint32_t r[8] = {};
  ASSERT_EQ(tgt_read(0, SP_L, 0x20, 4, r), 1);
  EXPECT_EQ(commands(), (std::vector<int>{22, 20}));
  EXPECT_EQ(0, memcmp(r, w, sizeof w));
  const uint32_t pair[2] = {0x0000f0, 0x00000f};
  // The count is in addresses, not words: 2 fills 0x30 and 0x31 with the whole pair, Y word first
  // as in a write.
  ASSERT_EQ(tgt_fill(0, SP_LI, 0x30, 2, pair), 1);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_Y, 0x31), 0xf0u);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_X, 0x31), 0x0fu);
}

// omr mode 3 hides internal memory; an access to it switches the mode for
// the transfer and puts omr back, all visible as frames.
TEST_F(AccessMem, OperatingModeSwitchAroundAnAccess) {
  // The field want is the mode the access is expected to switch to, which differs by model.
  struct {
    const char* model;
    uint32_t want;
  } cases[] = {{"81022", 2}, {"81044", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    define(0, c.model);
    // the word goes into internal memory while the mode shows it
    set_reg(0, "omr", c.want);
    // Written straight into the chip, so the value read later must come from internal memory and
    // not from an earlier access through the board.
    zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_X, 0x10, 0x777);
    set_reg(0, "omr", 3);
    EXPECT_EQ(board_test::chip_reg(chip(0), zelt::EMU_REG_OMR), 3u);
    zelt::emu_trace_clear();
    uint32_t r = 0;
    ASSERT_EQ(tgt_read_word(0, SP_XI, 0x10, &r), 1);
    EXPECT_EQ(r, 0x777u);
    // switch (write, read back), transfer, restore (write, read back)
    ASSERT_EQ(commands(), (std::vector<int>{25, 24, 20, 25, 24}));
    // The first frame addresses omr, with the register number scaled by hib_core_scale, and
    // carries the temporary mode. Frame 3 carries the old value, 3.
    EXPECT_EQ(zelt::emu_trace_at(0)->address, uint32_t(28 * hib_core_scale));
    EXPECT_EQ(zelt::emu_trace_at(0)->word0, c.want);
    EXPECT_EQ(zelt::emu_trace_at(3)->word0, 3u);
    EXPECT_EQ(board_test::chip_reg(chip(0), zelt::EMU_REG_OMR), 3u);
    // a space the mode already shows needs no switch
    zelt::emu_trace_clear();
    ASSERT_EQ(tgt_read_word(0, SP_XE, 0x10, &r), 1);
    EXPECT_EQ(commands(), (std::vector<int>{20}));
  }
}

TEST_F(AccessMem, FailedTransferFailsAndKeepsTheCurrentDevice) {
  define(2, "81022");
  define(5, "81044");
  dev_select(2);
  // A muted board does not answer, so the read of device 5 has to run into its timeout.
  zelt::emu_board_set_mute(5, 1);
  uint64_t t0 = plat::port_clock_ms();
  uint32_t r;
  EXPECT_EQ(tgt_read_word(5, SP_X, 0, &r), 0);
  EXPECT_GT(plat::port_clock_ms() - t0, 1000u);  // on the board's clock
  // An access to another device must leave the current one as it was, on failure too; otherwise
  // later commands would act on device 5 instead of 2.
  EXPECT_EQ(cur_inst, device_inst_table[2]);
  EXPECT_EQ(tgt_read_word(2, 7, 0, &r), 0);  // a space the model does not have
  EXPECT_EQ(cur_inst, device_inst_table[2]);
}

TEST_F(AccessMem, ByteWideAccess) {
  define(0, "81022");
  const uint32_t w = 0x123456;
  // One 24-bit word is spread over three addresses, low byte first: 0x123456 becomes 0x56, 0x34,
  // 0x12. The result is the number of addresses used.
  ASSERT_EQ(dev_mem_write_bytewide(SP_X, 0x40, &w, 1), 3);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_X, 0x40), 0x56u);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_X, 0x41), 0x34u);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), zelt::EMU_SP_X, 0x42), 0x12u);
  uint32_t r = 0;
  ASSERT_EQ(dev_mem_read_bytewide(SP_X, 0x40, &r, 1), 3);
  EXPECT_EQ(r, 0x123456u);
  // With 0 as the last argument just one address is read, so the result is the low byte alone.
  ASSERT_EQ(dev_mem_read_bytewide(SP_X, 0x40, &r, 0), 1);
  EXPECT_EQ(r, 0x56u);
}

TEST_F(AccessMem, SpaceOfAddressFollowsTheOperatingMode) {
  define(0, "81099");
  // The same two addresses are asked under both modes. With omr 8, p:$200 is internal and x:$f00
  // external; with omr 0 it is the other way round. The plain long space comes back unchanged.
  set_reg(0, "omr", 0x8);
  EXPECT_EQ(dev_space_of_address(SP_P, 0x200), SP_PI);
  EXPECT_EQ(dev_space_of_address(SP_X, 0xf00), SP_XE);
  set_reg(0, "omr", 0);
  EXPECT_EQ(dev_space_of_address(SP_P, 0x200), SP_PE);
  EXPECT_EQ(dev_space_of_address(SP_X, 0xf00), SP_XI);
  EXPECT_EQ(dev_space_of_address(SP_L, 0x10), SP_L);

  // Defining device 1 also selects it, so the lookups below use its model and its omr, no longer
  // those of device 0.
  define(1, "81022");
  struct {
    uint32_t omr;
    int g;
    uint32_t a;
    int want;
  } rows[] = {{0, SP_P, 0x10, SP_PI},  {1, SP_P, 0x10, SP_PR},    {3, SP_P, 0x10, SP_PE},
              {0, SP_X, 0x10, SP_XI},  {0, SP_X, 0x110, SP_XE},   {4, SP_X, 0x110, SP_XR},
              {0, SP_Y, 0x80, SP_YI},  {4, SP_Y, 0x180, SP_YR},   {0, SP_Y, 0x180, SP_YE},
              {0, SP_P, 0x300, SP_PE}, {2, SP_P, 0x100, SP_PI}};
  for (const auto& r : rows) {
    // The register is written on the device for each row, because the answer depends on the
    // current omr: p:$10 gives SP_PI, SP_PR or SP_PE for omr 0, 1 and 3.
    set_reg(1, "omr", r.omr);
    EXPECT_EQ(dev_space_of_address(r.g, r.a), r.want) << r.omr << " " << r.g << " " << r.a;
  }
}

TEST_F(AccessMem, BlocksNamesAndTexts) {
  define(0, "81022");
  int space = -1;
  EXPECT_EQ(tgt_space_by_name(0, "XR", &space), 1);
  EXPECT_EQ(space, SP_XR);
  EXPECT_EQ(tgt_space_by_name(0, "dm", &space), 0);
  char t[40];
  dev_format_address(0x1234, t, sizeof t);
  EXPECT_STREQ(t, "1234");
  // As a signed 24-bit word 0xfffffe is -2. Radix 3 shows the hex digits, radix 1 the number -2,
  // and radix 2 the fraction -2 / 2^23, about -0.00000024, cut to seven decimals.
  zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_X, 5, 0xfffffe);
  ASSERT_EQ(dev_format_memory_value(SP_X, 5, 3, t, sizeof t), 1);
  EXPECT_STREQ(t, "$fffffe");
  ASSERT_EQ(dev_format_memory_value(SP_X, 5, 1, t, sizeof t), 1);
  EXPECT_STREQ(t, "-000002");
  ASSERT_EQ(dev_format_memory_value(SP_X, 5, 2, t, sizeof t), 1);
  EXPECT_STREQ(t, "-0.0000002");
  zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_Y, 6, 0x000001);
  zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_X, 6, 0xabcdef);
  // A long value prints as one number with the X word in front, although the transfer buffers hold
  // Y first.
  ASSERT_EQ(dev_format_memory_value(SP_L, 6, 3, t, sizeof t), 1);
  EXPECT_STREQ(t, "$abcdef000001");
}

}  // namespace

namespace {

TEST_F(AccessMem, FailedTransferStillRestoresTheOperatingMode) {
  define(0, "81022");
  set_reg(0, "omr", 3);
  zelt::emu_trace_clear();
  // Armed after omr is set, so the count starts with the access itself and the third frame is the
  // memory read.
  zelt::emu_board_refuse_frame(0, 3);  // switch, read back, then the transfer
  uint32_t r;
  EXPECT_EQ(tgt_read_word(0, SP_XI, 0x10, &r), 0);
  // The refused read leaves no entry in the trace, but the two restoring frames follow. Without
  // them the target would stay in the temporary mode after an error.
  EXPECT_EQ(commands(), (std::vector<int>{25, 24, 25, 24}));
  EXPECT_EQ(board_test::chip_reg(chip(0), zelt::EMU_REG_OMR), 3u);
}

}  // namespace

namespace {

TEST_F(AccessMem, DataFileValueTexts) {
  define(0, "81022");
  // The formatter takes a block index, not a space. A negative index means that no block holds the
  // address, so the test stops there.
  int xb = dev_block_for(SP_X, 0x10);
  ASSERT_GE(xb, 0);
  struct {
    int radix;
    const char* text;
  } rows[] = {{0, "111111111111111111111110"}, {1, "-000002"}, {3, "fffffe"}, {4, "16777214"}};
  for (const auto& r : rows) {
    char t[64];
    // Here the value is passed in as the last argument. Unlike the memory texts, hex has no dollar
    // sign, and radix 4 shows the word unsigned: 16777214 where radix 1 gives -2.
    dev_format_io_value(xb, 0x10, r.radix, t, sizeof t, 0xfffffe);
    EXPECT_STREQ(t, r.text) << r.radix;
  }
  // a long block reads its value from the target
  zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_Y, 0x10, 0x2);
  zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_X, 0x10, 0x1);
  int lb = dev_block_for(SP_L, 0x10);
  char t[64];
  // The 0 passed as the value must not appear: the text is built from the two words just stored, X
  // first, and does carry the dollar sign.
  dev_format_io_value(lb, 0x10, 3, t, sizeof t, 0);
  EXPECT_STREQ(t, "$000001000002");
}

}  // namespace
