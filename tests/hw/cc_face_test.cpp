// The emulated converters' packet face through the transport library and the
// network face: run control reaches the board's chips, and bad packets get
// their result codes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "hw/chip_view.h"
#include "platform/dl.h"
#include "zelt/emu_board.h"
#include "zelt/emu_cc_face.h"
#include "link/cc_client.h"
#include "process_reset.h"

using namespace hw;

namespace {

class CcFace : public ::testing::Test {
 protected:
  void SetUp() override {
    process_reset();
    cc_close_link();
    zelt::emu_board_power_on();
    chip = zelt::emu_board_chip(0);
    zelt::emu_chip_reset(chip, 1);
  }
  void TearDown() override { cc_close_link(); }
  zelt::emu_chip* chip = nullptr;
};

// Go, stop, step and the resets on the chip behind the selected interface.
void run_control_reaches_chip(zelt::emu_chip* chip) {
  int stopped = -1, state = -1;
  ASSERT_EQ(cc_go(0), CC_OK);
  EXPECT_EQ(chip->debug_mode, 0);
  EXPECT_EQ(cc_status(0, &state), CC_OK);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 0);  // a running chip stays running
  ASSERT_EQ(cc_stop(0), CC_OK);
  EXPECT_EQ(chip->debug_mode, 1);
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 0);  // reported once

  // (five words of nop where it stopped: five instructions traced, the
  // counter run down)
  uint32_t from = chip->impl->reg_read(zelt::EMU_REG_PC);
  ASSERT_EQ(cc_step(0, 5), CC_OK);
  EXPECT_EQ(chip->debug_mode, 1);
  EXPECT_TRUE(chip->tesk[zelt::EMU_TESK_OSCR] & 0x400);  // trace finished
  EXPECT_EQ(chip->impl->reg_read(zelt::EMU_REG_PC), from + 5);
  EXPECT_EQ(chip->tesk[zelt::EMU_TESK_OTC], 0u);
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 1);

  ASSERT_EQ(cc_go_from(0, 0x40), CC_OK);
  EXPECT_EQ(board_test::chip_reg(chip, zelt::EMU_REG_PC), 0x40u);
  EXPECT_EQ(chip->debug_mode, 0);
  ASSERT_EQ(cc_reset_debug(0), CC_OK);
  EXPECT_EQ(chip->debug_mode, 1);
  ASSERT_EQ(cc_reset_user(0), CC_OK);
  EXPECT_EQ(chip->debug_mode, 0);
  int major = 0, minor = 0;
  EXPECT_EQ(cc_version(0, &major, &minor), CC_OK);
  EXPECT_EQ(major, zelt::EMU_CC_VERSION_MAJOR);
  EXPECT_EQ(minor, zelt::EMU_CC_VERSION_MINOR);
  EXPECT_EQ(cc_set_speed(2500, 0, 2500), CC_OK);
}

}  // namespace

TEST_F(CcFace, LibraryFaceReachesTheBoardsChip) {
  EXPECT_EQ(zelt::emu_board_monitor_running(0), 0);
  ASSERT_EQ(cc_select_interface("PARALLEL:2"), CC_OK);
  EXPECT_TRUE(cc_library_loaded());
  EXPECT_EQ(zelt::emu_board_monitor_running(0), 1);  // board frames reach it too
  run_control_reaches_chip(chip);
}

TEST_F(CcFace, LibraryIsUnloadedAtClose) {
  std::string dir;
  ASSERT_TRUE(plat::dl_exe_dir(&dir));
  std::string path = dir + "/" + cc_transport_library;
  ASSERT_EQ(cc_select_interface("usb"), CC_OK);
  void* held = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(held, nullptr);
  dlclose(held);
  EXPECT_EQ(cc_close_link(), 0);
  EXPECT_FALSE(cc_library_loaded());
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(CcFace, NetworkFaceReachesTheSameChip) {
  int port = zelt::emu_cc_tcp_start(0);
  ASSERT_GT(port, 0);
  std::string text = "E:127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(cc_select_interface(text.c_str()), CC_OK);
  run_control_reaches_chip(chip);
  cc_close_link();
  // A server in front of the converter: the clock goes as a pass-through.
  text = "SERVER:127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(cc_select_interface(text.c_str()), CC_OK);
  EXPECT_EQ(cc_set_speed(2500, 0, 2500), CC_OK);
  ASSERT_EQ(cc_go(0), CC_OK);
  EXPECT_EQ(chip->debug_mode, 0);
}

TEST_F(CcFace, BadPacketsGetResultCodes) {
  struct bad_case {
    const char* what;
    std::vector<uint8_t> packet;
    int result;
  };
  const bad_case cases[] = {
      {"bad checksum", {0x55, 0x20, 0xE0, 0x01}, 20},
      {"unknown command", {0x55, 0x77, 0x77}, 20},
      {"no converter at that address", {0x55 + 9, 0x00, 0x00}, 6},
      {"clock code out of range", {0x55, 0x11, 0x00, 0x09, 0x1A}, 20},
      {"too short", {0x55, 0x21, 0x00}, 20},
  };
  uint8_t reply[8192];
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    int len = zelt::emu_cc_command(c.packet.data(), c.packet.size(), reply);
    ASSERT_GE(len, 4);
    EXPECT_EQ(reply[3], c.result);
  }
}
