// Opening the board link and connecting device 0 as the console's start-up
// does, on both port paths, seen in the emulated board's frame trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/session.h"
#include "hw/board_fixture.h"
#include "hw/chip_view.h"
#include "model/access.h"
#include "model/device.h"
#include "model/target.h"
#include "model/regs.h"
#include "link/tgt_control.h"
#include "core/dev_life.h"

using namespace hw;
using board_test::board_fixture;

namespace {

struct BoardLink : board_fixture {
  void TearDown() override {
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    cur_inst = nullptr;
    cur_state = nullptr;
    cur_type = nullptr;
    cur_ext = nullptr;
    tgt_close_link();
    unsetenv("ZELT_EMU");
    zelt::port_set_path(plat::PORT_PATH_DIRECT);
    zelt::emu_board_set_base(zelt::EMU_BOARD_BASE);
    board_fixture::TearDown();
  }
  // The start-up's sequence: define, connect, ask for debug mode, read all.
  void start_device_0() {
    dev_init_types();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    ASSERT_EQ(tgt_connect(0), 1);
    int in_debug = 0;
    ASSERT_EQ(tgt_in_debug_mode(0, &in_debug), 1);
    EXPECT_EQ(in_debug, 1);
    ASSERT_EQ(dev_read_all_regs(0), 1);
  }
};

TEST_F(BoardLink, StartUpOnBothPaths) {
  struct {
    const char* emu;
    int nt;
  } paths[] = {{nullptr, 0}, {"kdrv", 1}};
  for (const auto& p : paths) {
    SCOPED_TRACE(p.emu ? p.emu : "ports");
    zelt::emu_board_power_on();
    if (p.emu) setenv("ZELT_EMU", p.emu, 1);
    else unsetenv("ZELT_EMU");
    board_test::set_chip_reg(zelt::emu_board_chip(0), 30, 0x1234);  // r0
    ASSERT_EQ(tgt_open_link("100"), 1);
    EXPECT_EQ(hib_nt, p.nt);
    EXPECT_EQ(hib_base, 0x100u);
    start_device_0();
    // bootstrap, monitor, family selection, debug-mode query, debug port,
    // core registers behind the stack guard (sp read, raised, block read,
    // put back); the pc is the one the debug port latched
    EXPECT_EQ(commands(), (std::vector<int>{zelt::EMU_EV_BOOTSTRAP, zelt::EMU_EV_MONITOR, 37, 38,
                                            34, 29, 24, 25, 24, 25}));
    EXPECT_EQ(board_test::chip_reg(zelt::emu_board_chip(0), zelt::EMU_REG_SP), 0u);
    int g, r;
    ASSERT_EQ(dev_reg_find(0, "r0", &g, &r), 1);
    uint32_t v = 0;
    ASSERT_EQ(dev_reg_read(0, g, r, &v), 1);
    EXPECT_EQ(v, 0x1234u);
    dev_free(0);
    tgt_close_link();
  }
}

TEST_F(BoardLink, NoBoardWrongAddressAndWrongDriver) {
  const char* bad[] = {"0", "000", "lpt9", "", "10000", "1g"};
  for (const char* a : bad) EXPECT_EQ(tgt_open_link(a), 0) << a;
  EXPECT_EQ(zelt::emu_trace_count(), 0);
  setenv("ZELT_EMU", "off", 1);
  EXPECT_EQ(tgt_open_link("100"), 0);
  setenv("ZELT_EMU", "kdrv", 1);
  zelt::kdrv_set_version_word(0x00020000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(tgt_open_link("100"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incorrect driver version\n");
  zelt::kdrv_set_version_word(plat::KDRV_VERSION_WORD);
  // the board answers where the link looks for it
  unsetenv("ZELT_EMU");
  ASSERT_EQ(tgt_open_link("300"), 1);
  EXPECT_EQ(hib_base, 0x300u);
  // without a text the parallel-port converter is tried first; beside this
  // program is the transport library, so the converter link opens
  ASSERT_EQ(tgt_open_link(nullptr), 1);
  EXPECT_EQ(tgt_link_cc, 1);
  tgt_link_cc = 0;
}

TEST_F(BoardLink, FailedMonitorDownloadFailsTheConnect) {
  ASSERT_EQ(tgt_open_link("100"), 1);
  setenv("CC81000", "/nonexistent/monitor.lod", 1);
  dev_init_types();
  ASSERT_EQ(dev_define(0, "81022"), 1);
  EXPECT_EQ(tgt_connect(0), 0);
  unsetenv("CC81000");
  EXPECT_EQ(tgt_connect(0), 1);
}

}  // namespace
