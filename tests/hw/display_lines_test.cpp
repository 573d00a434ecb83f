// The display, disassemble, change, copy and asm commands on a defined
// 81022, run through the command dispatch; the session log keeps the
// highlight markup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "cmd/entry.h"
#include "core/fmt.h"
#include "base/rmap.h"
#include "base/session.h"
#include "hw/board_ready.h"
#include "platform/term.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "process_reset.h"
#include "base/dsp_value.h"
#include "core/dev_life.h"

namespace hw {
namespace {

class DisplayCmd : public ::testing::Test {
 protected:
  FILE* log = nullptr;
  plat::clock_source clk{0};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    log = tmpfile();
    ASSERT_NE(log, nullptr);
    cur_state->session_log = log;
  }
  void TearDown() override {
    if (cur_state) cur_state->session_log = nullptr;
    fclose(log);
    board_test::devices_release();
  }
  // Runs the lines and returns what the session log received after the
  // last line's echo.
  std::vector<std::string> run(std::initializer_list<const char*> lines) {
    return board_test::session_run(log, lines);
  }
  uint32_t peek(int space, uint32_t a) {
    uint32_t w = 0;
    EXPECT_EQ(tgt_read_word(0, space, a, &w), 1);
    return w;
  }
  int block_of(const char* name) {
    for (int b = 0; b < cur_type->block_count; b++)
      if (strcmp(cur_type->blocks[b].name, name) == 0) return b;
    return -1;
  }
};

TEST_F(DisplayCmd, MemoryLinesFourToALineWithTheirRadix) {
  run({"change x:0..5 $123456"});
  auto out = run({"display x:0..5"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "x:$0000=        $123456        $123456        $123456        $123456");
  EXPECT_EQ(out[1], "x:$0004=        $123456        $123456");
  EXPECT_EQ(out[2], "p:$0000 000000        = nop");
  // Decimal radix over 0..1 and at 4 (the radix tag of the block that
  // holds the addresses).
  run({"change x:4 $fffffe"});
  int tb = dev_block_for(cur_type->ops->space_of_address(SP_X, 0), 0);
  ASSERT_GE(tb, 0);
  rmap_set(&cur_state->block_marks[tb].radix_map, 0, 1, 0xffff, RADIX_DEC);
  rmap_set(&cur_state->block_marks[tb].radix_map, 4, 4, 0xffff, RADIX_DEC);
  out = run({"display x:0..4"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "x:$0000=        1193046        1193046        $123456        $123456");
  EXPECT_EQ(out[1], "x:$0004=        -000002");
  // A range starting off the four-value grid ends its first line at the grid.
  out = run({"display x:2..6"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "x:$0002=        $123456        $123456");
  EXPECT_EQ(out[1], "x:$0004=        -000002        $123456        $000000");
}

TEST_F(DisplayCmd, RegistersInEveryRadixWithTheChangeHighlight) {
  run({"display off", "display on x0", "display on x1", "display on pc", "display on sr"});
  run({"change x0 $fffffe", "change x1 0.5"});
  // Radix bits of the flag words: x0 decimal, x1 fraction, sr unsigned.
  int g, r;
  ASSERT_EQ(dev_reg_find(0, "x0", &g, &r), 1);
  uint32_t& fx0 = cur_state->group_marks_[g].row_flags[r];
  fx0 = (fx0 & ~RFL_RADIX) | RFL_DEC;
  ASSERT_EQ(dev_reg_find(0, "x1", &g, &r), 1);
  uint32_t& fx1 = cur_state->group_marks_[g].row_flags[r];
  fx1 &= ~RFL_RADIX;
  ASSERT_EQ(dev_reg_find(0, "sr", &g, &r), 1);
  uint32_t& fsr = cur_state->group_marks_[g].row_flags[r];
  fsr = (fsr & ~RFL_RADIX) | RFL_UNS;
  // Only pc is unchanged since the marks were cleared: the others are
  // highlighted in the log.
  ASSERT_EQ(dev_reg_find(0, "sr", &g, &r), 1);
  uint32_t w[3] = {0x300, 0, 0};
  ASSERT_EQ(dev_reg_write(0, g, r, w), 1);
  auto out = run({"display"});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "  x1={ 0.5000000}  x0= {-00002}");
  EXPECT_EQ(out[1], "              pc=  $0000  sr=  {00768}");
  EXPECT_EQ(out[2], "p:$0000 000000        = nop");
}

TEST_F(DisplayCmd, ModesOfMemoryForLaterDisplays) {
  run({"display off", "display on x:$10..$11"});
  auto out = run({"display"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "x:$0010=        $000000        $000000");
  // off over the generic space clears it again.
  run({"display off x:$10"});
  out = run({"display"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "x:$0011=        $000000");
  // display on alone stores read/write: memory is not shown until accessed.
  run({"display on"});
  EXPECT_EQ(rmap_get(cur_state->block_marks[block_of("x")].mode_map, 0x11), 0u);
}

TEST_F(DisplayCmd, DisassembleCountsRangesAndContinues) {
  run({"change p:0 $0af080", "change p:1 $1234", "change p:2 $0c0123"});
  auto out = run({"disassemble p:0..2"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "p:$0000 0af080 001234 = jmp >$1234");
  EXPECT_EQ(out[1], "p:$0002 0c0123        = jmp <$123");
  // The range ends with the instruction that covers its last address.
  EXPECT_EQ(run({"disassemble p:0..1"}).size(), 1u);
  out = run({"disassemble x:$50#10"});
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[9], "x:$0059 000000        = nop");
  // A bare command continues after the counted listing.
  out = run({"disassemble"});
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "x:$005a 000000        = nop");
  EXPECT_EQ(int(out.size()), ses_rows() - 1);
}

TEST_F(DisplayCmd, ChangeFillsRegistersAndMemory) {
  run({"change r0..r3 $12 x0 0.5 y0 -1.0"});
  int g, r;
  for (const char* name : {"r0", "r1", "r2", "r3", "x0", "y0"}) {
    ASSERT_EQ(dev_reg_find(0, name, &g, &r), 1);
    uint32_t w[3] = {0, 0, 0};
    ASSERT_EQ(dev_reg_read(0, g, r, w), 1);
    uint32_t want = name[0] == 'r' ? 0x12 : name[0] == 'x' ? 0x400000 : 0x800000;
    EXPECT_EQ(w[0], want) << name;
  }
  ASSERT_EQ(dev_reg_find(0, "r4", &g, &r), 1);
  uint32_t w4[3] = {9, 9, 9};
  ASSERT_EQ(dev_reg_read(0, g, r, w4), 1);
  EXPECT_EQ(w4[0], 0u);
  run({"change x:0..$100 7"});
  EXPECT_EQ(peek(SP_X, 0), 7u);
  EXPECT_EQ(peek(SP_X, 0x100), 7u);
  EXPECT_EQ(peek(SP_X, 0x101), 0u);
  // A whole space is every word, not none.
  run({"change y:0..$ffff 5"});
  EXPECT_EQ(peek(SP_Y, 0), 5u);
  EXPECT_EQ(peek(SP_Y, 0xffff), 5u);
}

TEST_F(DisplayCmd, CopyKeepsOverlappingDataAndConvertsSpaces) {
  for (uint32_t a = 0; a < 0x100; a++) {
    uint32_t w = 0x100 + a;
    ASSERT_EQ(tgt_write_word(0, SP_P, a, &w), 1);
  }
  run({"copy p:0..$ff p:$10"});
  for (uint32_t a = 0; a < 0x100; a++) ASSERT_EQ(peek(SP_P, 0x10 + a), 0x100 + a) << a;
  run({"copy p:$10..$10f p:0"});
  for (uint32_t a = 0; a < 0x100; a++) ASSERT_EQ(peek(SP_P, a), 0x100 + a) << a;
  // From the long space: the Y halves.
  uint32_t lw[2] = {0x111111, 0x222222};
  ASSERT_EQ(tgt_write(0, SP_L, 0x20, 1, lw), 1);
  run({"copy l:$20 x:$30"});
  EXPECT_EQ(peek(SP_X, 0x30), 0x111111u);
  // A whole space moves every word.
  uint32_t top = 0x654321;
  ASSERT_EQ(tgt_write_word(0, SP_X, 0xffff, &top), 1);
  run({"copy x:0..$ffff y:0"});
  EXPECT_EQ(peek(SP_Y, 0xffff), 0x654321u & 0x3fc3f);  // X:$ffff is ipr, of $3fc3f
  EXPECT_EQ(peek(SP_Y, 0x30), 0x111111u);
}

TEST_F(DisplayCmd, AsmWritesAndDisassemblesBack) {
  run({"asm p:0 jsr >$10"});
  EXPECT_EQ(peek(SP_P, 0), 0x0bf080u);
  EXPECT_EQ(peek(SP_P, 1), 0x10u);
  auto out = run({"disassemble p:0#1"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "p:$0000 0bf080 000010 = jsr >$10");
  // Without an address the text goes to the program counter.
  run({"change pc 5", "asm nop"});
  EXPECT_EQ(peek(SP_P, 5), 0u);
  run({"asm move x0,a"});
  out = run({"disassemble p:5#1"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "p:$0005 208e00        = move x0,a");
}

TEST_F(DisplayCmd, WorkingModeReportsRunningDevicesOnly) {
  EXPECT_TRUE(run({"display w"}).empty());
  cur_state->running = 1;
  auto out = run({"display w"});
  cur_state->running = 0;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "Dv0 is executing a user program");
}

// The interactive modes read their keys from the console (plain here, from a
// pipe) and copy each executed line to the command log.
TEST_F(DisplayCmd, InteractiveModesCopyTheirLinesToTheCommandLog) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  // change x0 to $5, step on past x1 and back to it, change it to $7, leave;
  // asm at p:0: a jump in place of the shown text, leave. One line each.
  const char typed[] = "$5\n\x0e\n\x15\n$7\n\x1b\njmp <$12\n\x1b\n";
  ASSERT_EQ(write(keys[1], typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
  con_test_plain(keys[0]);
  FILE* cmd_log = tmpfile();
  ASSERT_NE(cmd_log, nullptr);
  ses_cmd_log = cmd_log;
  ses_run_command("change x0", cmd_execute);
  ses_run_command("asm p:0", cmd_execute);
  ses_cmd_log = nullptr;
  con_plain = 0;
  plat::term_set_fds(0, 1);
  close(keys[0]);
  close(keys[1]);
  rewind(cmd_log);
  std::vector<std::string> got;
  char buf[512];
  while (fgets(buf, sizeof buf, cmd_log)) {
    buf[strcspn(buf, "\n")] = 0;
    got.push_back(buf);
  }
  fclose(cmd_log);
  std::vector<std::string> want = {
      "change x0",
      "change x0 $000005 ;Dec:000005  Fract: 0.0000006",
      "change x1 $000007 ;Dec:000007  Fract: 0.0000008",
      "asm p:0",
      "asm p:$0000 jmp <$12",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(peek(SP_P, 0), 0x0c0012u);
}

}  // namespace
}  // namespace hw
