// The DAX model through its group operations: the ado pin decoded as a
// receiver decodes biphase-mark, blocks of 192 frames, underrun, stop at the
// end of a frame, interrupts and the external clock.
#include "core/asm.h"
#include "sim/periph/periph_dax.h"
#include "tests/sim/serial_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

constexpr uint32_t XADR = 0xffdc, XCTR = 0xffde, XSTR = 0xffdf, IPR = 0xffff;
constexpr uint32_t XCB = 1u << 15, XUB = 1u << 14, XVB = 1u << 13, XCA = 1u << 12, XUA = 1u << 11,
                   XVA = 1u << 10, XSTP = 1u << 2, XIEN = 1u << 1, XEN = 1u << 0;
constexpr uint32_t XTIP = 0x10, XBLK = 0x08, XAUR = 0x04, XADE = 0x01;
constexpr uint32_t ACI = 0x200, ADO = 0x400;
constexpr int HALF = 8;  // device clocks per half cell on the internal clock

// What a receiver makes of the line: transitions per half cell, preambles
// by their transition patterns, a data cell's value by its mid-cell
// transition.
struct subframe {
  char preamble;  // 'Z' block start, 'X' channel A, 'Y' channel B, '?' none
  uint32_t audio;
  int v, u, c;
  bool parity_even;
  bool cells_ok;  // every data cell begins with a transition
};
std::vector<subframe> decode(const std::vector<int>& halves) {
  std::vector<subframe> out;
  static const int z[8] = {1, 0, 0, 1, 1, 1, 0, 0}, x[8] = {1, 0, 0, 1, 0, 0, 1, 1},
                   y[8] = {1, 0, 0, 1, 0, 1, 1, 0};
  for (size_t at = 1; at + 64 <= halves.size(); at += 64) {
    int t[64];
    for (int k = 0; k < 64; k++) t[k] = halves[at + k] != halves[at + k - 1];
    subframe s{'?', 0, 0, 0, 0, true, true};
    if (std::equal(t, t + 8, z)) s.preamble = 'Z';
    else if (std::equal(t, t + 8, x)) s.preamble = 'X';
    else if (std::equal(t, t + 8, y)) s.preamble = 'Y';
    int ones = 0;
    for (int cell = 0; cell < 28; cell++) {
      if (!t[8 + 2 * cell]) s.cells_ok = false;
      int bit = t[9 + 2 * cell];
      ones += bit;
      if (cell < 24) s.audio |= uint32_t(bit) << cell;
      else if (cell == 24) s.v = bit;
      else if (cell == 25) s.u = bit;
      else if (cell == 26) s.c = bit;
    }
    s.parity_even = ones % 2 == 0;
    out.push_back(s);
  }
  return out;
}

class Dax : public SerialEngine {
 protected:
  // Runs `clocks` clocks; the program refills both channels from `words`
  // whenever XADE asks (while there are words); the ado level of every
  // half cell is collected from the first change of the line on.
  void run(sim_device& d, long clocks, const std::vector<uint32_t>& words, size_t* used) {
    int last = driven(d, 3, ADO);
    long first = -1;
    for (long c = 0; c < clocks; c++) {
      clock(d);
      if ((rd(d, XSTR) & XADE) && *used + 1 < words.size()) {
        wr(d, XADR, words[(*used)++]);
        wr(d, XADR, words[(*used)++]);
      }
      int now = driven(d, 3, ADO);
      if (first < 0 && last >= 0 && now != last) {
        first = c;
        halves.push_back(last);
      }
      if (first >= 0 && (c - first) % HALF == 0) halves.push_back(now);
      last = now;
    }
  }
  std::vector<int> halves;
};

// Two channels with their status bits, frame after frame: the first frame
// of the block with the Z preamble, channel B with Y, the next frames with X;
// even parity; 1024 changes of the peripheral clock per frame.
TEST_F(Dax, FramesOnTheLine) {
  sim_device& d = define(0, "81111");
  std::vector<uint32_t> w = {0x123456, 0xabcdef, 0x000001, 0x800000, 0xffffff, 0x000000,
                             0x5a5a5a, 0xa5a5a5};
  size_t used = 0;
  wr(d, XADR, w[used++]);
  wr(d, XADR, w[used++]);
  wr(d, XCTR, XEN | XVA | XCB | XUB);
  run(d, 5 * 1024, w, &used);
  std::vector<subframe> s = decode(halves);
  ASSERT_GE(s.size(), 8u);
  for (size_t i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].preamble, i == 0 ? 'Z' : i % 2 ? 'Y' : 'X');
    EXPECT_EQ(s[i].audio, w[i]);
    EXPECT_TRUE(s[i].parity_even);
    EXPECT_TRUE(s[i].cells_ok);
    EXPECT_EQ(s[i].v, i % 2 ? 0 : 1);
    EXPECT_EQ(s[i].u, i % 2 ? 1 : 0);
    EXPECT_EQ(s[i].c, i % 2 ? 1 : 0);
  }
  }

// The 192nd frame sets XBLK with its load; the next one is a block start.
// Clocked through the group's step alone, with the peripheral clock changing
// every clock as the counter group changes it, to keep the two blocks quick.
TEST_F(Dax, BlocksOf192Frames) {
  sim_device& d = define(0, "81111");
  sim_group& g = group(d, "dax");
  g.ops->bus_write(d, g, XCTR, XEN, 1);
  std::vector<uint64_t> blk;
  uint64_t loads = 0;
  uint32_t prev = 0;
  for (uint64_t c = 1; c <= 2 * 192 * 1024 + 2048; c++) {
    g.ops->clock_step(d, g);
    d.sig[SIG_CLOCK] ^= 1;
    uint32_t s = g.regs[DAX_XSTR];
    if ((s & XBLK) && !(prev & XBLK)) blk.push_back(c);
    if (s & XADE) {
      loads++;
      g.ops->bus_write(d, g, XADR, 1, 1);
      g.ops->bus_write(d, g, XADR, 2, 1);
    }
    prev = g.regs[DAX_XSTR];
  }
  ASSERT_EQ(blk.size(), 2u);
  EXPECT_EQ(blk[1] - blk[0], 192u * 1024);
  // A load every 1024 clocks from the second clock on.
  EXPECT_EQ(loads, (2u * 192 * 1024 + 2048 - 2) / 1024 + 1);
  EXPECT_EQ(g.regs[DAX_XSTR] & XAUR, 0u);
}

// Data not refilled: XAUR and the old data again; cleared by reading xstr
// and then writing xadrb. Interrupts follow the status with XIEN.
TEST_F(Dax, UnderrunAndInterrupts) {
  sim_device& d = define(0, "81111");
  sim_group& g = group(d, "dax");
  wr(d, IPR, 0x10000);
  wr(d, XADR, 0x111111);
  wr(d, XADR, 0x222222);
  wr(d, XCTR, XEN | XIEN);
  for (int c = 0; c < 16; c++) clock(d);
  EXPECT_EQ(rd(d, XSTR) & (XADE | XTIP), XADE | XTIP);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x56);
  for (int c = 0; c < 1024; c++) clock(d);
  EXPECT_EQ(rd(d, XSTR, 0) & XAUR, XAUR);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x50);
  g.ops->ack_vector(d, g, 0x50);
  EXPECT_EQ(g.regs[DAX_UNDERRUN_PENDING], 0u);
  // A write of xadrb alone, without the status read: XAUR stays.
  wr(d, XADR, 0x333333);
  wr(d, XADR, 0x444444);
  EXPECT_EQ(rd(d, XSTR, 0) & XAUR, XAUR);
  EXPECT_EQ(rd(d, XSTR) & XAUR, XAUR);
  wr(d, XADR, 0x333333);
  wr(d, XADR, 0x444444);
  EXPECT_EQ(rd(d, XSTR, 0) & (XAUR | XADE), 0u);
  // Without an ipr field no vector.
  wr(d, IPR, 0);
  EXPECT_EQ(g.ops->pending_vector(d, g), -1);
}

// XEN cleared with XSTP: the frame finishes, then the line idles high and
// XTIP clears; without XSTP it stops at once and resumes where it was.
TEST_F(Dax, StopAtTheEndOfTheFrame) {
  sim_device& d = define(0, "81111");
  sim_group& g = group(d, "dax");
  wr(d, XCTR, XEN | XSTP);
  for (int c = 0; c < 300; c++) clock(d);
  wr(d, XCTR, XSTP);
  int c = 0;
  while ((g.regs[DAX_XSTR] & XTIP) && c < 2048) {
    clock(d);
    c++;
  }
  // The first half cell comes with the first change of the peripheral
  // clock (the second clock); the frame's 128 half cells, then the stop's.
  EXPECT_EQ(300 + c, 2 + 128 * HALF);
  clock(d);
  EXPECT_EQ(driven(d, 3, ADO), 1);
  EXPECT_EQ(g.regs[DAX_FRAME_STATE], 0u);
  wr(d, XCTR, XEN);
  for (int k = 0; k < 100; k++) clock(d);
  uint32_t state = g.regs[DAX_FRAME_STATE];
  wr(d, XCTR, 0);
  for (int k = 0; k < 100; k++) clock(d);
  EXPECT_EQ(g.regs[DAX_FRAME_STATE], state);
  EXPECT_EQ(driven(d, 3, ADO), 1);
}

// XCS 1 to 3: a half cell lasts 2, 3 or 4 rising edges of aci.
TEST_F(Dax, ExternalClock) {
  for (uint32_t xcs : {1u, 2u, 3u}) {
    SCOPED_TRACE(xcs);
    sim_device& d = define(0, "81111");
    sim_group& g = group(d, "dax");
    wr(d, XCTR, XEN | xcs << 3);
    int rising = 0;
    uint32_t before = g.regs[DAX_FRAME_STATE];
    // The first rising edge starts the first half cell.
    for (int k = 0; k < 2 * int(xcs + 1) * 5 + 1; k++) {
      input(d, 3, ACI, k % 2 == 0);
      clock(d);
      if (k % 2 == 0) rising++;
    }
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(g.regs[DAX_FRAME_STATE], uint32_t((rising - 1) / int(xcs + 1) + 1));
    dev_free(0);
  }
}

// While the core stops or the reset pin holds the device, ado rests high and
// the transmitter starts over at the next block.
TEST_F(Dax, HeldByStopAndReset) {
  for (int signal : {SIG_STOP, SIG_RESET}) {
    SCOPED_TRACE(signal);
    sim_device& d = define(0, "81111");
    sim_group& g = group(d, "dax");
    wr(d, XCTR, XEN | XIEN | XVA | XCB);
    for (int c = 0; c < 2000; c++) clock(d);
    EXPECT_NE(g.regs[DAX_FRAME_COUNT], 0u);
    d.sig[signal] = 1;
    g.ops->clock_step(d, g);
    EXPECT_EQ(driven(d, 3, ADO), 1);
    EXPECT_EQ(g.regs[DAX_HELD], 1u);
    EXPECT_EQ(g.regs[DAX_FRAME_STATE] | g.regs[DAX_FRAME_COUNT] | g.regs[DAX_XSTR], 0u);
    EXPECT_EQ(g.regs[DAX_XCTR], XVA | XCB);  // the channels' status bits survive
    d.sig[signal] = 0;
    dev_free(0);
  }
}

// A program on the core refills both channels whenever XADE asks; the line
// carries its words in order.
TEST_F(Dax, ProgramRefills) {
  sim_device& d = define(0, "81111");
  std::vector<uint32_t> w = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666};
  for (uint32_t i = 0; i < w.size(); i++) ASSERT_EQ(poke(0, SP_X, 0x100 + i, w[i]), 1);
  const char* const prog[] = {"move #$100,r0", "jclr #0,x:$ffdf,$41", "movep x:(r0)+,x:$ffdc",
                              "movep x:(r0)+,x:$ffdc", "jmp $41"};
  uint32_t at = 0x40;
  for (const char* line : prog) {
    asm_line(line);
    ASSERT_GE(asm_count(), 1) << line;
    for (int i = 0; i < asm_count(); i++) ASSERT_EQ(tgt_write_word(0, SP_P, at++, &asm_result.words[i]), 1);
  }
  ASSERT_EQ(set(0, "pc", 0x40), 1);
  wr(d, XCTR, XEN);
  size_t none = 0;
  run(d, 4 * 1024, {}, &none);
  std::vector<subframe> s = decode(halves);
  ASSERT_GE(s.size(), 6u);
  // The first frame goes out before the program's first words arrive.
  for (size_t i = 2; i < 6; i++) EXPECT_EQ(s[i].audio, w[i - 2]) << i;
}

}  // namespace
}  // namespace DSP_NS
