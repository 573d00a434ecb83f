// The source and assembly views on the fixture programs: where the view
// stands as the program counter moves, and the rows it formats. Included
// after cdb_cases.h, in each configuration. Expected rows are written from
// the fixture's sources and code (tools/cld_fixture.cpp) and the row formats.
#pragma once
#include "cdb/cdb.h"
#include "cdb/cdb_view.h"

namespace DSP_NS {
namespace {

class ViewTest : public CdbTest {
 protected:
  void SetUp() override {
    CdbTest::SetUp();
    scr_rows = 24;
    scr_cols = 80;
  }
  void TearDown() override {
    scr_rows = 24;
    scr_cols = 80;
    CdbTest::TearDown();
  }
  // Row r of the last view, without the blanks that pad it.
  static std::string row(int r) {
    std::string s = src_view_rows()[r];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static void show(int mode, uint32_t pc) {
    cur_state->view_mode = mode;
    cur_inst->pc = pc;
    src_refresh_view(SRC_VIEW_FOLLOW);
  }
};

TEST_F(ViewTest, TheSourceViewMovesOnlyWhenThePcLeavesItsLines) {
  ASSERT_EQ(load(), 0);
  show(2, 0x41);
  // Line 9 on the fourth row.
  EXPECT_EQ(row(0), "src:main.c@6 pc=main.c@9 p:$41 <Fadd+1> section:MAIN");
  EXPECT_EQ(row(1), "       6 static int calls;");
  EXPECT_EQ(row(4), "=>     9     calls = calls + 1;");
  EXPECT_EQ(row(18), "      23 }");
  EXPECT_EQ(row(19), "");
  EXPECT_EQ(cur_state->view_first_line, 6);
  EXPECT_EQ(cur_state->view_last_line, 26);
  // Line 16 is shown: the view stays, the mark moves.
  show(2, 0x4e);
  EXPECT_EQ(cur_state->view_first_line, 6);
  EXPECT_EQ(row(4), "       9     calls = calls + 1;");
  EXPECT_EQ(row(11), "=>    16         total = add(total, table[i]);");
  // Another file: its line on the fourth row, or the first row for line 4.
  show(2, 0x71);
  EXPECT_EQ(row(0), "src:util.c@2 pc=util.c@5 p:$71 <Fscale+1> section:UTIL");
  EXPECT_EQ(row(4), "=>     5     calls = calls + 1;");
  show(2, 0x70);
  EXPECT_EQ(cur_state->view_first_line, 2);
  // Scrolling by lines, never past the end of the file.
  src_refresh_view(-1);
  EXPECT_EQ(cur_state->view_first_line, 1);
  src_refresh_view(-5);
  EXPECT_EQ(cur_state->view_first_line, 1);
  src_refresh_view(20);
  EXPECT_EQ(cur_state->view_first_line, 21);  // util.c's last line
  src_refresh_view(20);
  EXPECT_EQ(cur_state->view_first_line, 21);
  // No line at the pc: no file shown, blank rows.
  show(2, 0x0);
  EXPECT_EQ(row(0), "no_source_file pc=@0 p:$0 <start> section:global");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(ci()->view_file, -1);
}

TEST_F(ViewTest, LongLinesAreCutAndTabsFillToTheNextEighthColumn) {
  // The same lines, with a tab after three characters and one of 200.
  std::string text = "/* x */\n" "int\ta, b;\n" + std::string(200, 'z') + "\n" "void set(void) {\n";
  put("run.c", text);
  ASSERT_EQ(load("fxrun.cld"), 0);
  scr_cols = 255;
  show(2, 0x40);
  EXPECT_EQ(row(2), "       2 int     a, b;");
  EXPECT_EQ(row(3), "       3 " + std::string(160, 'z'));
  EXPECT_EQ(row(4), "=>     4 void set(void) {");
  // Rows are cut at the screen width.
  scr_cols = 20;
  show(2, 0x40);
  EXPECT_EQ(row(3), "       3 zzzzzzzzzzz");
  EXPECT_EQ(strlen(src_view_rows()[3]), 20u);
}

TEST_F(ViewTest, TheAssemblyViewKeepsItsRangeWhileThePcStaysInIt) {
  // The simulator's models have no disassembler yet.
  if (DSP_SIM) GTEST_SKIP();
  ASSERT_EQ(load(), 0);
  show(1, 0x41);
  EXPECT_EQ(row(0), "asm:p:$41 pc=main.c@9 p:$41 <Fadd+1> section:MAIN");
  EXPECT_EQ(row(1), "=>000041     Fadd+0001 move x:>$27,a ; x:(Fname+1)");
  EXPECT_EQ(row(2), "  000043     Fadd+0003 move #$1,x0");
  EXPECT_EQ(row(9), "  00004b     Fsum      move r0,x:(r6)+");
  EXPECT_EQ(row(13), "  000050    Lloop+0002 jsr >$40 ; p:Fadd");
  EXPECT_EQ(row(14), "  000052    _next      cmp x0,a");
  EXPECT_EQ(cur_state->view_end, 0x5au);
  // Inside the range the rows stay; the mark moves.
  show(1, 0x50);
  EXPECT_EQ(cur_state->view_address, 0x41u);
  EXPECT_EQ(row(1), "  000041     Fadd+0001 move x:>$27,a ; x:(Fname+1)");
  EXPECT_EQ(row(13), "=>000050    Lloop+0002 jsr >$40 ; p:Fadd");
  // Leaving it starts the view at the pc.
  show(1, 0x70);
  EXPECT_EQ(cur_state->view_address, 0x70u);
  EXPECT_EQ(row(0), "asm:p:$70 pc=util.c@4 p:$70 <Fscale> section:UTIL");
  // Scrolling counts words.
  src_refresh_view(-(ses_rows() - 1));
  EXPECT_EQ(cur_state->view_address, 0x5cu);
}

TEST_F(ViewTest, APlainViewAtAnAddressAndTheRunningMark) {
  ASSERT_EQ(load("fxrun.cld"), 0);
  cur_state->view_mode = 1;
  cur_inst->pc = 0x4e;
  src_show_at(0x60, SP_P);
  EXPECT_EQ(row(0), "asm:p:$60 pc=run.c@15 p:$4e <Fmain+1> section:global");
  if (!DSP_SIM) {
    // The label column holds eight characters of a label.
    EXPECT_EQ(row(1), "  000060  F__send      rts");
    EXPECT_EQ(row(3), "  000062 send_cal      jsr <$60 ; p:F__send");
  }
  // A running device marks where it was started; the simulator marks the
  // pc as always.
  cur_state->running = 1;
  show(2, 0x4e);
  EXPECT_EQ(row(4), std::string(DSP_SIM ? "=>" : " >") + "    15     both();");
  cur_state->running = 0;
}

}  // namespace
}  // namespace DSP_NS
