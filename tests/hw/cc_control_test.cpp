// Target control operations over each link, against the emulated hardware:
// go, stop, trace counts and resets reach the same chip through the board
// frames, the transport library and the network face, and the stop poll
// reports each stop once.
#include <gtest/gtest.h>

#include <string>

#include "hw/board_fixture.h"
#include "zelt/emu_cc_face.h"
#include "link/cc_client.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"
#include "link/tgt_control.h"
#include "core/dev_life.h"

using namespace hw;
using board_test::board_fixture;

namespace {

struct CcControl : board_fixture {
  zelt::emu_chip* chip = nullptr;
  void TearDown() override {
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    cur_inst = nullptr;
    cur_state = nullptr;
    cur_type = nullptr;
    cur_ext = nullptr;
    tgt_close_link();
    tgt_link_cc = 0;
    board_fixture::TearDown();
  }
  void open(const std::string& text, int client) {
    ASSERT_EQ(tgt_open_link(text.c_str()), 1);
    EXPECT_EQ(tgt_link_cc, client);
    dev_init_types();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    chip = zelt::emu_board_chip(0);
    // As the start-up does: connect, ask for debug mode, read the registers
    // (board frames on either link).
    ASSERT_EQ(tgt_connect(0), 1);
    int in_debug = 0;
    ASSERT_EQ(tgt_in_debug_mode(0, &in_debug), 1);
    EXPECT_NE(in_debug, 0);
    ASSERT_EQ(dev_read_all_regs(0), 1);
  }
  void run_control() {
    int flag = -1;
    ASSERT_EQ(tgt_go(0), 1);
    EXPECT_EQ(chip->debug_mode, 0);
    EXPECT_EQ(tgt_poll_stopped(0), 0);  // a running chip stays running
    EXPECT_EQ(tgt_poll_stopped(0), 0);
    ASSERT_EQ(tgt_in_debug_mode(0, &flag), 1);
    EXPECT_EQ(flag, 0);

    ASSERT_EQ(tgt_stop(0), 1);
    EXPECT_EQ(chip->debug_mode, 1);
    EXPECT_EQ(tgt_poll_stopped(0), 1);
    EXPECT_EQ(tgt_poll_stopped(0), 0);  // each stop once
    ASSERT_EQ(tgt_in_debug_mode(0, &flag), 1);
    EXPECT_NE(flag, 0);

    // (five words of nop where it stopped: five instructions traced, the
    // counter run down)
    uint32_t from = chip->impl->reg_read(zelt::EMU_REG_PC);
    ASSERT_EQ(tgt_step(0, 5), 1);
    EXPECT_EQ(chip->impl->reg_read(zelt::EMU_REG_PC), from + 5);
    EXPECT_EQ(chip->tesk[zelt::EMU_TESK_OTC], 0u);
    EXPECT_TRUE(chip->tesk[zelt::EMU_TESK_OSCR] & 0x400);
    EXPECT_EQ(chip->debug_mode, 1);
    EXPECT_EQ(tgt_poll_stopped(0), 1);
    EXPECT_EQ(tgt_step(0, 0), 0);

    ASSERT_EQ(tgt_go(0), 1);  // a go after a step runs without trace
    EXPECT_EQ(chip->debug_mode, 0);
    EXPECT_EQ(tgt_poll_stopped(0), 0);

    ASSERT_EQ(tgt_reset_debug(0), 1);
    EXPECT_EQ(chip->debug_mode, 1);
    ASSERT_EQ(tgt_reset_user(0), 1);
    EXPECT_EQ(chip->debug_mode, 0);
    ASSERT_EQ(tgt_reset_debug(0), 1);

    int c = -1, ch = -1, pos = -1;
    tgt_chain_position(3, &c, &ch, &pos);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(tgt_converter_of(5), 5);
    EXPECT_EQ(tgt_chain_length(0, 0), 1);
    written_pc();
  }
  // A written pc starts the next run there on every link; the start pair's
  // jump is the first instruction a step counts.
  void written_pc() {
    int group = 0, row = 0;
    ASSERT_TRUE(dev_reg_find(0, "pc", &group, &row));
    uint32_t pc = 0x200;
    ASSERT_EQ(dev_reg_write(0, group, row, &pc), 1);
    ASSERT_EQ(tgt_step(0, 1), 1);
    EXPECT_EQ(tgt_poll_stopped(0), 1);
    EXPECT_EQ(chip->impl->reg_read(zelt::EMU_REG_PC), 0x201u);
    EXPECT_EQ(cur_inst->explicit_start, 0);
    pc = 0x300;
    ASSERT_EQ(dev_reg_write(0, group, row, &pc), 1);
    ASSERT_EQ(tgt_go(0), 1);
    EXPECT_EQ(tgt_poll_stopped(0), 0);
    ASSERT_EQ(tgt_stop(0), 1);
    uint32_t at = chip->impl->reg_read(zelt::EMU_REG_PC);
    EXPECT_TRUE(at > 0x300 && at < 0x8000) << std::hex << at;
  }
};

}  // namespace

TEST_F(CcControl, BoardLink) {
  open("100", 0);
  run_control();
  // After a pc write the first instruction is the start pair's jump: the
  // counter takes the count itself.
  // (the pair's jump goes to $300, the pc written last)
  cur_inst->explicit_start = 1;
  ASSERT_EQ(tgt_step(0, 1), 1);
  EXPECT_EQ(chip->impl->reg_read(zelt::EMU_REG_PC), 0x301u);
  EXPECT_EQ(cur_inst->explicit_start, 0);
  EXPECT_EQ(tgt_get_io_address(), 0x100u);
  tgt_set_timeout(3);
  EXPECT_EQ(tgt_get_timeout(), 3);
  char text[128];
  ASSERT_EQ(tgt_version_text(0, text, sizeof text), 1);
  EXPECT_EQ(std::string(text).rfind("Command Converter monitor revision {", 0), 0u);
}

TEST_F(CcControl, LibraryLink) {
  open("PARALLEL", 1);
  run_control();
  // The converter's own memory is not reached: nothing is sent, reads give 0.
  cc_request_length = -1;
  uint32_t w = 0x55;
  EXPECT_EQ(tgt_cc_read_word(0, 1, 1, &w), 1);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(tgt_cc_write_word(0, 1, 1, &w), 1);
  EXPECT_EQ(tgt_cc_run_sequence(0), 1);
  EXPECT_EQ(tgt_cc_reset(0), 1);
  EXPECT_EQ(cc_request_length, -1);
  tgt_set_timeout(3);
  EXPECT_EQ(tgt_get_timeout(), 1);
  EXPECT_EQ(tgt_get_io_address(), 1u);
  char text[128];
  ASSERT_EQ(tgt_version_text(0, text, sizeof text), 1);
  EXPECT_STREQ(text, "Parallel Port (LPT:1) software ver. {2.05}\n");
  // A foreign device's instruction register goes out as a chain entry.
  EXPECT_EQ(tgt_set_jtag_ir_length(0, 0, 0, 5), 1);
  EXPECT_EQ(cc_chain_table[0].mask, 0x1Fu);
  EXPECT_EQ(cc_chain_length, 1);
}

TEST_F(CcControl, NetworkLink) {
  plat::clock_inject(nullptr);  // the network face answers on its own thread
  int port = zelt::emu_cc_tcp_start(0);
  ASSERT_GT(port, 0);
  open("E:127.0.0.1:" + std::to_string(port), 1);
  run_control();
  char text[128];
  ASSERT_EQ(tgt_version_text(0, text, sizeof text), 1);
  EXPECT_STREQ(text, "Ethernet (127.0.0.1) software ver. {2.05}\n");
}
