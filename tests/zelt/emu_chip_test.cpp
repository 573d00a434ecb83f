// The chip model and the raw ports of the emulated board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"
#include "zelt/kdrv.h"
#include "zelt/port.h"

namespace {

struct chip_holder {
  plat::emu_chip chip;
  chip_holder() { EXPECT_EQ(plat::emu_chip_init(&chip), 1); }
  ~chip_holder() { plat::emu_chip_free(&chip); }
};

TEST(EmuChip, StackPopsOnSshReadAndPushesOnSshWrite) {
  chip_holder h;
  plat::emu_chip* c = &h.chip;
  plat::emu_chip_reg_write(c, plat::EMU_REG_SSH, 0x1111);
  plat::emu_chip_reg_write(c, plat::EMU_REG_SSL, 0x2222);
  plat::emu_chip_reg_write(c, plat::EMU_REG_SSH, 0x3333);
  EXPECT_EQ(plat::emu_chip_reg_read(c, plat::EMU_REG_SP), 2u);
  EXPECT_EQ(plat::emu_chip_reg_read(c, plat::EMU_REG_SSH), 0x3333u);
  EXPECT_EQ(plat::emu_chip_reg_read(c, plat::EMU_REG_SP), 1u);
  EXPECT_EQ(plat::emu_chip_reg_read(c, plat::EMU_REG_SSL), 0x2222u);  // ssl does not move
  EXPECT_EQ(plat::emu_chip_reg_read(c, plat::EMU_REG_SSH), 0x1111u);
  // popping the empty stack underflows the six-bit pointer
  plat::emu_chip_reg_read(c, plat::EMU_REG_SSH);
  EXPECT_EQ(plat::emu_chip_reg_read(c, plat::EMU_REG_SP), 0x3fu);
}

TEST(EmuChip, RegistersKeepOnlyTheirBits) {
  chip_holder h;
  struct {
    int index;
    uint32_t expect;
  } rows[] = {{1, 0xffffff}, {3, 0xff}, {30, 0xffff}, {28, 0xff}, {38, 0x3f}, {43, 0xffffff}};
  for (auto r : rows) {
    plat::emu_chip_reg_write(&h.chip, r.index, 0xffffffff);
    EXPECT_EQ(plat::emu_chip_reg_read(&h.chip, r.index), r.expect) << r.index;
  }
  plat::emu_chip_tesk_write(&h.chip, plat::EMU_TESK_OSCR, 0xfffff);
  EXPECT_EQ(plat::emu_chip_tesk_read(&h.chip, plat::EMU_TESK_OSCR), 0xffffu);
  plat::emu_chip_tesk_write(&h.chip, plat::EMU_TESK_OPABDR, 0x12);  // read-only
  EXPECT_EQ(plat::emu_chip_tesk_read(&h.chip, plat::EMU_TESK_OPABDR), 0u);
}

TEST(EmuChip, MemoryMapFromTheTargetSide) {
  chip_holder h;
  plat::emu_chip* c = &h.chip;
  constexpr int P = plat::EMU_SP_P, X = plat::EMU_SP_X, Y = plat::EMU_SP_Y;
  struct cell {
    int space;
    uint32_t address, write, read;
  };
  // Every word is written, then read back: an unmapped word reads 0.
  auto check = [c](std::initializer_list<cell> cells) {
    for (const cell& w : cells) plat::emu_chip_mem_write(c, w.space, w.address, w.write);
    for (const cell& w : cells)
      EXPECT_EQ(plat::emu_chip_mem_read(c, w.space, w.address), w.read)
          << w.space << ":" << w.address;
  };
  check({{X, 0x8000, 0x1234567, 0x234567}});  // all mapped, 24 bits kept
  const plat::emu_region map[] = {{P, 0, 0x1ff}, {X, 0xffc0, 0xffff}};
  plat::emu_chip_set_map(c, map, 2);
  check({{P, 0x1ff, 5, 5}, {P, 0x200, 6, 0}, {X, 0xfffe, 7, 7}, {X, 0x8000, 8, 0}, {Y, 0, 9, 0}});
  // a space covered whole by overlapping pieces needs no map of its own
  const plat::emu_region whole[] = {{X, 0x8000, 0xffff}, {X, 0, 0x80ff}, {P, 0, 0xf}};
  plat::emu_chip_set_map(c, whole, 3);
  EXPECT_EQ(c->mapped[X], nullptr);
  check({{X, 0x8000, 3, 3}, {P, 0xf, 4, 4}, {P, 0x10, 4, 0}, {Y, 0x10, 5, 0}});
  EXPECT_EQ(plat::emu_chip_mem_read(c, X, 0xfffe), 7u);  // contents outlive a new map
}

// A space holds no memory until it is written, and reads 0 until then; a
// clear gives the memory back and the words read 0 again.
TEST(EmuChip, MemoryComesWithTheFirstWriteAndGoesWithAClear) {
  chip_holder h;
  plat::emu_chip* c = &h.chip;
  EXPECT_EQ(plat::emu_chip_mem_read(c, plat::EMU_SP_Y, 0xffff), 0u);
  for (int s = 0; s < plat::EMU_SPACES; s++) EXPECT_EQ(c->mem[s], nullptr) << s;
  plat::emu_chip_mem_write(c, plat::EMU_SP_Y, 0x10, 0xabcdef);
  EXPECT_NE(c->mem[plat::EMU_SP_Y], nullptr);
  EXPECT_EQ(c->mem[plat::EMU_SP_X], nullptr);
  EXPECT_EQ(plat::emu_chip_mem_read(c, plat::EMU_SP_Y, 0x10), 0xabcdefu);
  EXPECT_EQ(plat::emu_chip_mem_read(c, plat::EMU_SP_Y, 0x11), 0u);
  // a map set before any write still keeps writes out of unmapped words
  const plat::emu_region map[] = {{plat::EMU_SP_X, 0, 0xff}};
  plat::emu_chip_set_map(c, map, 1);
  plat::emu_chip_mem_write(c, plat::EMU_SP_X, 0x100, 9);
  plat::emu_chip_mem_write(c, plat::EMU_SP_X, 0xff, 8);
  EXPECT_EQ(plat::emu_chip_words(c, plat::EMU_SP_X)[0x100], 0u);
  EXPECT_EQ(plat::emu_chip_mem_read(c, plat::EMU_SP_X, 0xff), 8u);
  plat::emu_chip_clear_memory(c);
  EXPECT_EQ(plat::emu_chip_mem_read(c, plat::EMU_SP_Y, 0x10), 0u);
  EXPECT_EQ(plat::emu_chip_mem_read(c, plat::EMU_SP_X, 0xff), 0u);
}

// Power-on gives the chips' memories and maps back rather than clearing
// them: what was written reads 0, and nothing is held until written again.
TEST(EmuBoard, PowerOnGivesTheChipsMemoryBack) {
  plat::emu_board_power_on();
  const plat::emu_region map[] = {{plat::EMU_SP_P, 0, 0xfff}};
  plat::emu_board_map_chip(3, map, 1);
  plat::emu_chip_mem_write(plat::emu_board_chip(3), plat::EMU_SP_P, 0x40, 0x0af080);
  plat::emu_chip_mem_write(plat::emu_board_chip(6), plat::EMU_SP_X, 0x8000, 1);
  plat::emu_board_power_on();
  for (int n = 0; n < plat::EMU_CONVERTERS; n++) {
    for (int s = 0; s < plat::EMU_SPACES; s++) {
      EXPECT_EQ(plat::emu_board_chip(n)->mem[s], nullptr) << n << " " << s;
      EXPECT_EQ(plat::emu_board_chip(n)->mapped[s], nullptr) << n << " " << s;
    }
  }
  EXPECT_EQ(plat::emu_chip_mem_read(plat::emu_board_chip(3), plat::EMU_SP_P, 0x40), 0u);
  EXPECT_EQ(plat::emu_chip_mem_read(plat::emu_board_chip(6), plat::EMU_SP_X, 0x8000), 0u);
  // and every address is mapped again
  plat::emu_chip_mem_write(plat::emu_board_chip(3), plat::EMU_SP_P, 0x2000, 4);
  EXPECT_EQ(plat::emu_chip_mem_read(plat::emu_board_chip(3), plat::EMU_SP_P, 0x2000), 4u);
}

TEST(EmuPorts, BoardDecodesOnlyItsBaseAndTheEnvironmentPicksThePath) {
  plat::emu_board_power_on();
  plat::port_set_path(plat::PORT_PATH_DIRECT);
  EXPECT_EQ(plat::port_inb(0x100), 0x08);  // idle: no service request
  EXPECT_EQ(plat::port_inb(0x300), 0xff);  // nothing there
  plat::emu_chip_raise_service(plat::emu_board_chip(4));
  EXPECT_EQ(plat::port_inb(0x100) & 8, 0);
  plat::port_outb(0x100, 4 << 4);
  EXPECT_EQ(plat::port_inb(0x100) & 0xf, 1);  // the requesting converter selected
  plat::port_outb(0x102, 64);
  EXPECT_EQ(plat::port_inb(0x100), 0x08);

  setenv("ZELT_EMU", "off", 1);
  EXPECT_EQ(plat::port_setup_from_env(), plat::PORT_PATH_NONE);
  EXPECT_EQ(plat::port_inb(0x100), 0xff);
  EXPECT_EQ(plat::kdrv_open(plat::KDRV_NAME), -1);
  setenv("ZELT_EMU", "kdrv", 1);
  EXPECT_EQ(plat::port_setup_from_env(), plat::PORT_PATH_DRIVER);
  int h = plat::kdrv_open(plat::KDRV_NAME);
  EXPECT_GE(h, 0);
  EXPECT_EQ(plat::kdrv_open("\\\\.\\Other"), -1);
  uint8_t ver[14];
  uint32_t got = 0;
  EXPECT_EQ(plat::kdrv_control(h, plat::KDRV_VERSION, nullptr, 0, ver, 14, &got), 1);
  EXPECT_EQ(got, 14u);
  EXPECT_EQ(ver[8] | ver[9] << 8 | ver[10] << 16 | ver[11] << 24, 0x00010001);
  // short or malformed buffers are refused
  EXPECT_EQ(plat::kdrv_control(h, plat::KDRV_VERSION, nullptr, 0, ver, 13, &got), 0);
  const uint8_t bad_count[9] = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(plat::kdrv_control(h, plat::KDRV_WRITE_BYTES, bad_count, 9, nullptr, 0, &got), 0);
  const uint8_t read_port[4] = {7, 0, 0, 0};
  EXPECT_EQ(plat::kdrv_control(h, plat::KDRV_READ_PORT, read_port, 4, ver, 1, &got), 0);
  EXPECT_EQ(plat::kdrv_control(h, 0x9c400000, nullptr, 0, nullptr, 0, &got), 0);
  plat::kdrv_close(h);
  unsetenv("ZELT_EMU");
  EXPECT_EQ(plat::port_setup_from_env(), plat::PORT_PATH_DIRECT);
}

}  // namespace
