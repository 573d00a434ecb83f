// The debug port in front of a chip and the raw ports of the emulated board.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/port_io.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"
#include "zelt/kdrv.h"
#include "zelt/port.h"

namespace {

struct chip_holder {
  zelt::emu_chip chip;
  chip_holder() { EXPECT_EQ(zelt::emu_chip_init(&chip), 1); }
  ~chip_holder() { zelt::emu_chip_free(&chip); }
};

TEST(EmuChip, StackPopsOnSshReadAndPushesOnSshWrite) {
  chip_holder h;
  zelt::emu_chip* c = &h.chip;
  zelt::emu_chip_reg_write(c, zelt::EMU_REG_SSH, 0x1111);
  zelt::emu_chip_reg_write(c, zelt::EMU_REG_SSL, 0x2222);
  zelt::emu_chip_reg_write(c, zelt::EMU_REG_SSH, 0x3333);
  EXPECT_EQ(zelt::emu_chip_reg_read(c, zelt::EMU_REG_SP), 2u);
  EXPECT_EQ(zelt::emu_chip_reg_read(c, zelt::EMU_REG_SSH), 0x3333u);
  EXPECT_EQ(zelt::emu_chip_reg_read(c, zelt::EMU_REG_SP), 1u);
  EXPECT_EQ(zelt::emu_chip_reg_read(c, zelt::EMU_REG_SSL), 0x2222u);  // ssl does not move
  EXPECT_EQ(zelt::emu_chip_reg_read(c, zelt::EMU_REG_SSH), 0x1111u);
  // popping the empty stack underflows the six-bit pointer
  zelt::emu_chip_reg_read(c, zelt::EMU_REG_SSH);
  EXPECT_EQ(zelt::emu_chip_reg_read(c, zelt::EMU_REG_SP), 0x3fu);
}

// A frame's block of core registers reads as the registers one at a time
// would, in order: ssh pops the stack where the block reaches it, so that
// ssl and sp behind it show the entry below; past the chip's registers 0.
TEST(EmuChip, BlockReadIsTheReadsInOrder) {
  struct range {
    int first, count;
  } ranges[] = {{1, 47}, {38, 4}, {40, 1}, {41, 3}, {39, 2}, {60, 10}, {0, 64}};
  for (int depth : {0, 1, 2}) {
    for (auto r : ranges) {
      chip_holder one, block;
      for (zelt::emu_chip* c : {&one.chip, &block.chip}) {
        for (int i = 0; i < depth; i++) {
          zelt::emu_chip_reg_write(c, zelt::EMU_REG_SSH, 0x100u + uint32_t(i));
          zelt::emu_chip_reg_write(c, zelt::EMU_REG_SSL, 0x200u + uint32_t(i));
        }
        zelt::emu_chip_reg_write(c, 16, 0x123456);  // r0 .. and la
        zelt::emu_chip_reg_write(c, 37, 0x4321);
        // the parts of a, b, x and y, which their composites read first
        for (int part : {1, 2, 3, 5, 6, 7, 43, 44, 46, 47})
          zelt::emu_chip_reg_write(c, part, 0x10101u * uint32_t(part));
      }
      uint32_t want[80] = {}, got[80] = {};
      for (int i = 0; i < r.count; i++) want[i] = zelt::emu_chip_reg_read(&one.chip, r.first + i);
      zelt::emu_chip_reg_read_block(&block.chip, r.first, r.count, got);
      for (int i = 0; i < r.count; i++)
        EXPECT_EQ(got[i], want[i]) << "depth " << depth << " register " << r.first + i;
      EXPECT_EQ(zelt::emu_chip_reg_read(&block.chip, zelt::EMU_REG_SP),
                zelt::emu_chip_reg_read(&one.chip, zelt::EMU_REG_SP))
          << "depth " << depth << " from " << r.first;
    }
  }
}

// The widths are the 81022's, the model a chip is before the link names one.
TEST(EmuChip, RegistersKeepOnlyTheirBits) {
  chip_holder h;
  struct {
    int index;
    uint32_t expect;
  } rows[] = {{1, 0xffffff}, {3, 0xff},   {30, 0xffff}, {28, 0x5f},
              {38, 0x3f},    {39, 0xefff}, {43, 0xffffff}};
  for (auto r : rows) {
    zelt::emu_chip_reg_write(&h.chip, r.index, 0xffffffff);
    EXPECT_EQ(zelt::emu_chip_reg_read(&h.chip, r.index), r.expect) << r.index;
  }
  zelt::emu_chip_tesk_write(&h.chip, zelt::EMU_TESK_OSCR, 0xfffff);
  EXPECT_EQ(zelt::emu_chip_tesk_read(&h.chip, zelt::EMU_TESK_OSCR), 0xffffu);
  zelt::emu_chip_tesk_write(&h.chip, zelt::EMU_TESK_OPABDR, 0x12);  // read-only
  EXPECT_EQ(zelt::emu_chip_tesk_read(&h.chip, zelt::EMU_TESK_OPABDR), 0u);
}

// The model the link names decides what the chip holds: memory words of 24
// bits, and at X:$FFC0 up the peripherals' registers with their own widths.
TEST(EmuChip, MemoryOfTheModel) {
  chip_holder h;
  zelt::emu_chip* c = &h.chip;
  constexpr int P = zelt::EMU_SP_P, X = zelt::EMU_SP_X, Y = zelt::EMU_SP_Y;
  struct cell {
    const char* model;
    int space;
    uint32_t address, write, read;
  } cells[] = {
      {"81022", X, 0x8000, 0x1234567, 0x234567}, {"81022", P, 0xffff, 2, 2},
      {"81022", Y, 0x10, 3, 3},                  {"81022", X, 0xfffe, 0x123456, 0x3456},  // bcr
      {"81044", X, 0xffff, 0xffffff, 0xfc3f},                                             // ipr
  };
  for (const cell& w : cells) {
    zelt::emu_chip_attach(c, w.model, nullptr, 0);
    zelt::emu_chip_mem_write(c, w.space, w.address, w.write);
    EXPECT_EQ(zelt::emu_chip_mem_read(c, w.space, w.address), w.read)
        << w.model << " " << w.space << ":" << w.address;
  }
}

// Power-on clears the chips' memories and registers.
TEST(EmuBoard, PowerOnClearsTheChips) {
  zelt::emu_board_power_on();
  zelt::emu_chip_mem_write(zelt::emu_board_chip(3), zelt::EMU_SP_P, 0x40, 0x0af080);
  zelt::emu_chip_mem_write(zelt::emu_board_chip(6), zelt::EMU_SP_X, 0x8000, 1);
  zelt::emu_chip_reg_write(zelt::emu_board_chip(6), 30, 0x1234);  // r0
  zelt::emu_board_power_on();
  EXPECT_EQ(zelt::emu_chip_mem_read(zelt::emu_board_chip(3), zelt::EMU_SP_P, 0x40), 0u);
  EXPECT_EQ(zelt::emu_chip_mem_read(zelt::emu_board_chip(6), zelt::EMU_SP_X, 0x8000), 0u);
  EXPECT_EQ(zelt::emu_chip_reg_read(zelt::emu_board_chip(6), 30), 0u);
}

TEST(EmuPorts, BoardDecodesOnlyItsBaseAndTheEnvironmentPicksThePath) {
  zelt::emu_board_power_on();
  zelt::port_set_path(plat::PORT_PATH_DIRECT);
  EXPECT_EQ(zelt::port_inb(0x100), 0x08);  // idle: no service request
  EXPECT_EQ(zelt::port_inb(0x300), 0xff);  // nothing there
  zelt::emu_chip_raise_service(zelt::emu_board_chip(4));
  EXPECT_EQ(zelt::port_inb(0x100) & 8, 0);
  zelt::port_outb(0x100, 4 << 4);
  EXPECT_EQ(zelt::port_inb(0x100) & 0xf, 1);  // the requesting converter selected
  zelt::port_outb(0x102, 64);
  EXPECT_EQ(zelt::port_inb(0x100), 0x08);

  setenv("ZELT_EMU", "off", 1);
  EXPECT_EQ(zelt::port_setup_from_env(), plat::PORT_PATH_NONE);
  EXPECT_EQ(zelt::port_inb(0x100), 0xff);
  EXPECT_EQ(zelt::kdrv_open(plat::KDRV_NAME), -1);
  setenv("ZELT_EMU", "kdrv", 1);
  EXPECT_EQ(zelt::port_setup_from_env(), plat::PORT_PATH_DRIVER);
  int h = zelt::kdrv_open(plat::KDRV_NAME);
  EXPECT_GE(h, 0);
  EXPECT_EQ(zelt::kdrv_open("\\\\.\\Other"), -1);
  uint8_t ver[14];
  uint32_t got = 0;
  EXPECT_EQ(zelt::kdrv_control(h, plat::KDRV_VERSION, nullptr, 0, ver, 14, &got), 1);
  EXPECT_EQ(got, 14u);
  EXPECT_EQ(ver[8] | ver[9] << 8 | ver[10] << 16 | ver[11] << 24, 0x00010001);
  // short or malformed buffers are refused
  EXPECT_EQ(zelt::kdrv_control(h, plat::KDRV_VERSION, nullptr, 0, ver, 13, &got), 0);
  const uint8_t bad_count[9] = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(zelt::kdrv_control(h, plat::KDRV_WRITE_BYTES, bad_count, 9, nullptr, 0, &got), 0);
  const uint8_t read_port[4] = {7, 0, 0, 0};
  EXPECT_EQ(zelt::kdrv_control(h, plat::KDRV_READ_PORT, read_port, 4, ver, 1, &got), 0);
  EXPECT_EQ(zelt::kdrv_control(h, 0x9c400000, nullptr, 0, nullptr, 0, &got), 0);
  zelt::kdrv_close(h);
  unsetenv("ZELT_EMU");
  EXPECT_EQ(zelt::port_setup_from_env(), plat::PORT_PATH_DIRECT);
}

// The link's side of the ports (platform/port_io.h), this program having
// installed the emulated hardware: the board is jumpered where the link
// looks, and the environment picks the way to it.
TEST(EmuPorts, TheLinkFindsTheBoardWhereItLooks) {
  zelt::emu_board_power_on();
  unsetenv("ZELT_EMU");
  EXPECT_EQ(plat::port_open(0x300), plat::PORT_PATH_DIRECT);
  EXPECT_EQ(plat::port_inb(0x300), 0x08);
  EXPECT_EQ(plat::port_inb(0x100), 0xff);
  setenv("ZELT_EMU", "kdrv", 1);
  EXPECT_EQ(plat::port_open(0x100), plat::PORT_PATH_DRIVER);
  int h = plat::kdrv_open(plat::KDRV_NAME);
  EXPECT_GE(h, 0);
  uint8_t ver[14];
  uint32_t got = 0;
  EXPECT_EQ(plat::kdrv_control(h, plat::KDRV_VERSION, nullptr, 0, ver, 14, &got), 1);
  plat::kdrv_close(h);
  setenv("ZELT_EMU", "off", 1);
  EXPECT_EQ(plat::port_open(0x100), plat::PORT_PATH_NONE);
  EXPECT_EQ(plat::kdrv_open(plat::KDRV_NAME), -1);
  unsetenv("ZELT_EMU");
  EXPECT_EQ(plat::port_open(0x100), plat::PORT_PATH_DIRECT);
}

}  // namespace
