// The engine's fast paths change nothing behind the emulated hardware
// either: programs run on a chip in polls of a hundred clocks or so, traced
// and free, with the fast paths off (the clock-by-clock engine) and on,
// leave the same device state after every poll and the same stops as the
// host sees them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "hw/chip_view.h"
#include "sim/chip/sim_chip.h"
#include "sim/engine/engine.h"
#include "tools/sim_digest.h"
#include "zelt/debug_port.h"
#include "zelt/emu_cc_face.h"

namespace {

using namespace zelt;

constexpr uint32_t DEBUG = 0x000200, JMP_ABS = 0x0af080;
constexpr int R0 = 30, M0 = 12, X0 = 43;

std::vector<std::string>* seen = nullptr;
void observe(int stopped) { seen->push_back((stopped ? "stopped\n" : "") + sim::sim_digest_lines()); }

struct program_case {
  const char* name;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> words;  // address, words
  int traced;  // instructions of a traced run first; then a free run
};

// A REP inside a DO; a DO around a subroutine call and moves through r0;
// each ends at a debug instruction.
const program_case cases[] = {
    // do #$40,$44 / rep #$20 / add x0,a / debug
    {"do rep", {{0x40, {0x064080, 0x000043, 0x0620a0, 0x200040, DEBUG}}}, 0},
    // do #$40,$46 / jsr $60 / move x:(r0)+,x0 / add x0,a / move a,y:(r0)+ /
    // debug; $60: move (r0)+ / rts
    {"moves and a subroutine",
     {{0x40, {0x064080, 0x000045, 0x0d0060, 0x44d800, 0x200040, 0x5e5800, DEBUG}},
      {0x60, {0x205800, 0x00000c}}},
     7},
};

class ChipFastDiff : public ::testing::Test {
 protected:
  void TearDown() override {
    sim::sim_fast = sim::SIM_FAST_ALL;
    sim::sim_batch_observer = nullptr;
    seen = nullptr;
    chip_set_maker(nullptr);
  }

  std::vector<std::string> run(const program_case& pc, uint32_t fast) {
    std::vector<std::string> out;
    sim::sim_chip_install();
    emu_chip chip{};
    EXPECT_EQ(emu_chip_init(&chip), 1);
    emu_chip_attach(&chip, "81022", nullptr, 0);
    for (auto& [at, words] : pc.words) {
      uint32_t a = at;
      for (uint32_t w : words) emu_chip_mem_write(&chip, EMU_SP_P, a++, w);
    }
    for (uint32_t a = 0; a < 0x40; a++) emu_chip_mem_write(&chip, EMU_SP_X, a, a * 0x10101);
    board_test::set_chip_reg(&chip, X0, 0x123456);
    board_test::set_chip_reg(&chip, M0, 0x1f);
    board_test::set_chip_reg(&chip, R0, 3);
    seen = &out;
    sim::sim_batch_observer = observe;
    sim::sim_fast = fast;
    if (pc.traced) emu_cc_chip_step(&chip, uint32_t(pc.traced));
    out.push_back("traced: pc " + std::to_string(board_test::chip_reg(&chip, EMU_REG_PC)));
    chip.tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
    emu_cc_chip_go(&chip, JMP_ABS, 0x40);
    for (int poll = 0; poll < 2000 && !chip.debug_mode; poll++) emu_exec_run(&chip, 97);
    out.push_back("stop: oscr " + std::to_string(chip.tesk[EMU_TESK_OSCR] & EMU_OSCR_STOP_BITS) + " pc " +
                  std::to_string(board_test::chip_reg(&chip, EMU_REG_PC)));
    sim::sim_batch_observer = nullptr;
    sim::sim_fast = sim::SIM_FAST_ALL;
    emu_chip_free(&chip);
    return out;
  }
};

TEST_F(ChipFastDiff, ProgramsLeaveTheSameStateAfterEveryPoll) {
  for (const program_case& pc : cases) {
    std::vector<std::string> off = run(pc, 0), on = run(pc, sim::SIM_FAST_ALL);
    ASSERT_EQ(off.size(), on.size()) << pc.name;
    EXPECT_GT(off.size(), 10u) << pc.name;
    for (size_t i = 0; i < off.size(); i++) ASSERT_EQ(off[i], on[i]) << pc.name << ": poll " << i;
  }
}

}  // namespace
