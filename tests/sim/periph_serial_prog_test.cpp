// The serial models under programs that the core runs: two devices in an
// SSI network joined by their pins, one program feeding tx as TDE asks, the
// other storing rx as RDF comes, by polling and by the receive interrupt.
#include <cstdio>

#include "core/asm.h"
#include "tests/sim/serial_fixture.h"

namespace DSP_NS {
namespace {

class SerialProgram : public SerialEngine {
 public:
  // Assembles the lines into program memory from `at` on; pc at `at`.
  static void load(int n, uint32_t at, std::initializer_list<const char*> lines) {
    dev_make_current(n);
    uint32_t a = at;
    for (const char* line : lines) {
      asm_line(line);
      int count = asm_count();
      ASSERT_GE(count, 1) << line;
      for (int i = 0; i < count; i++) ASSERT_EQ(tgt_write_word(n, SP_P, a++, &asm_result.words[i]), 1);
    }
    ASSERT_EQ(set(n, "pc", at), 1);
  }
};

constexpr uint32_t SCK = 0x40, PC5 = 0x20, SRD = 0x80, STD = 0x100;

void network(sim_device& a, sim_device& b) {
  for (sim_device* d : {&a, &b}) {
    SerialEngine::wr(*d, 0xffec, 3u << 13 | 1u << 8);  // 24 bits, two words a frame
    SerialEngine::wr(*d, 0xffe1, 0x1f8);
  }
  SerialEngine::wr(a, 0xffed, 0x1000 | 0x800 | 0x200 | 0x20 | 0x10);  // TE MOD SYN SCKD SCD2
}

void run_pair(sim_device& a, sim_device& b, int clocks) {
  for (int c = 0; c < clocks; c++) {
    SerialEngine::clock(a);
    SerialEngine::link(a, SCK, b, SCK);
    SerialEngine::link(a, PC5, b, PC5);
    SerialEngine::link(a, STD, b, SRD);
    SerialEngine::clock(b);
  }
}

const uint32_t words[] = {0x123456, 0xabcdef, 0x000001, 0x800000, 0x5a5a5a, 0x0f0f0f};

TEST_F(SerialProgram, SsiNetworkPolled) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  for (uint32_t i = 0; i < 6; i++) ASSERT_EQ(poke(0, SP_X, 0x100 + i, words[i]), 1);
  load(0, 0x40, {"move #$100,r0", "jclr #6,x:$ffee,$41", "movep x:(r0)+,x:$ffef", "jmp $41"});
  load(1, 0x40, {"move #$200,r1", "jclr #7,x:$ffee,$41", "movep x:$ffef,x:(r1)+", "jmp $41"});
  network(a, b);
  wr(b, 0xffed, 0x2000 | 0x800 | 0x200);  // RE MOD SYN
  run_pair(a, b, 7 * 96 + 400);
  for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(mem(1, SP_X, 0x200 + i), words[i]) << i;
}

// The receiver takes each word in a fast interrupt at the SSI's receive
// vector; the main program only loops.
TEST_F(SerialProgram, SsiReceiveInterrupt) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  for (uint32_t i = 0; i < 6; i++) ASSERT_EQ(poke(0, SP_X, 0x100 + i, words[i]), 1);
  load(0, 0x40, {"move #$100,r0", "jclr #6,x:$ffee,$41", "movep x:(r0)+,x:$ffef", "jmp $41"});
  load(1, 0x0c, {"movep x:$ffef,x:(r1)+", "nop"});
  load(1, 0x40, {"move #$200,r1", "andi #$fc,mr", "jmp $42"});
  network(a, b);
  wr(b, 0xffff, 0x1000);
  wr(b, 0xffed, 0x8000 | 0x2000 | 0x800 | 0x200);  // RIE RE MOD SYN
  run_pair(a, b, 7 * 96 + 400);
  for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(mem(1, SP_X, 0x200 + i), words[i]) << i;
  // The sender goes on with the zeros after its words, in time: no underrun.
  uint32_t end = reg(1, "r1");
  EXPECT_GT(end, 0x206u);
  for (uint32_t at = 0x206; at < end; at++) EXPECT_EQ(mem(1, SP_X, at), 0u) << at;
  EXPECT_EQ(rd(a, 0xffee, 0) & 0x10, 0u);
}

// A program sends characters on the SCI; another device's program receives
// them from its rxd, joined to the first one's txd.
TEST_F(SerialProgram, SciLine) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  const uint32_t chars[] = {0x48, 0x69, 0x21, 0x0d};
  for (uint32_t i = 0; i < 4; i++) ASSERT_EQ(poke(0, SP_X, 0x100 + i, chars[i]), 1);
  load(0, 0x40, {"move #$100,r0", "jclr #1,x:$fff1,$41", "movep x:(r0)+,x:$fff4", "jmp $41"});
  load(1, 0x40, {"move #$200,r1", "jclr #2,x:$fff1,$41", "movep x:$fff4,x:(r1)+", "jmp $41"});
  for (sim_device* d : {&a, &b}) wr(*d, 0xffe1, 7);
  wr(a, 0xfff0, 0x200 | 2);  // TE, 10-bit frames
  wr(b, 0xfff0, 0x100 | 2);  // RE
  for (int c = 0; c < 7 * 10 * 64; c++) {
    clock(a);
    link(a, 0x2, b, 0x1);
    clock(b);
  }
  for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(mem(1, SP_X, 0x200 + i), chars[i]) << i;
}

}  // namespace
}  // namespace DSP_NS
