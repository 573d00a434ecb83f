// Disassembly texts and lengths, conflicts, legality and address prediction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "isa/dis.h"
#include "isa/isa_tables.h"

using namespace hw;

namespace {
struct dis_case {
  uint32_t w0, w1;
  int variant;   // 0: every variant
  const char* text;
  int len;
};

std::string dis(int variant, uint32_t w0, uint32_t w1, int* len, dis_snapshot* snap = nullptr) {
  uint32_t words[2] = {w0, w1};
  char text[DIS_TEXT_SIZE];
  std::memset(text, '#', sizeof text);
  int n = variant == 1   ? dis_line_v1(words, text, 0, 0, snap)
          : variant == 4 ? dis_line_v4(words, text, 0, 0, snap)
                         : dis_line_v8(words, text, 0, 0, snap);
  *len = n;
  return text;
}
}  // namespace

TEST(DisText, ExamplesTextsAndLengths) {
  const dis_case cases[] = {
      {0x000000, 0, 0, "nop", 1},
      {0x200000, 0, 0, "dc $200000", 0},
      {0x200040, 0, 0, "add x0,a ", 1},
      {0x0C0123, 0, 0, "jmp <$123", 1},
      {0x0AF080, 0x1234, 0, "jmp >$1234", 2},
      {0x000008, 0, 4, "inc a", 1},
      {0x000008, 0, 8, "inc a", 1},
      {0x000008, 0, 1, "dc $8", 0},
      {0x0605A0, 0, 0, "rep #<$5", 1},
      {0x060580, 0x000FFF, 0, "do #<$5,$1000", 2},
      {0xCA8000, 0, 0, "dc $ca8000", 0},
      {0xCA8046, 0, 0, "dc $ca8046", 0},
      // The texts of the layout table.
      {0x44D8FC, 0, 0, "mpy -y1,x1,b x:(r0)+,x0", 1},
      {0x241203, 0, 0, "tst a #$12,x0", 1},
      {0x56F000, 0x1234, 0, "move x:>$1234,a", 2},
      {0x5EF000, 0x1234, 0, "move y:>$1234,a", 2},
      {0x44F400, 0x123456, 0, "move #>$123456,x0", 2},
      {0x569200, 0, 0, "move x:<$12,a", 1},
      {0x08D8A0, 0, 0, "movep x:(r0)+,x:<<$ffe0", 1},
      {0x0C002A, 0, 0, "jmp <$2a", 1},
      {0x0503A0, 0, 0, "move #$3,m0", 1},
      {0x00FEB9, 0, 0, "and #$fe,ccr", 1},
      {0x0A602A, 0, 0, "bset #$a,x:(r0)", 1},
      {0x0610A0, 0, 0, "rep #<$10", 1},
      {0x0ACE03, 0x1234, 0, "jclr #$3,a,$1234", 2},
      {0x0AE0AA, 0, 0, "jeq (r0)", 1},
      {0x000308, 0, 8, "debugcs ", 1},
      {0x000200, 0, 4, "debug ", 1},
      {0x000200, 0, 1, "dc $200", 0},
      // Conflicts: add writes a, so a read into a1 is undefined; and only
      // changes a1, so a read into a0 is fine.
      {0x54D840, 0, 0, "dc $54d840", 0},
      {0x50D846, 0, 0, "and x0,a x:(r0)+,a0", 1},
      {0x54D846, 0, 0, "dc $54d846", 0},
      {0x50D803, 0, 0, "tst a x:(r0)+,a0", 1},
      // Immediate effective address: a read prints "#>", a write is undefined.
      {0x447400, 0x12, 0, "dc $447400", 0},
      {0x01D815, 0, 0, "norm r0,a", 1},
      {0x0100C4 | 3 << 8, 0, 8, "mpy -y1,#$3,a", 1},
      {0x0100C0, 0, 8, "mpy y1,#$0,a", 1},
      {0x0100C0, 0, 1, "dc $100c0", 0},
      {0x06FC00, 0x1233, 0, "dc $6fc00", 0},   // do ssh,...
      {0x06FC20, 0, 0, "rep ssh", 1},
      {0x04CEBC, 0, 0, "move a,ssh", 1},
      {0x0446BC, 0, 0, "move ssh,y0", 1},
      {0x04FCBC, 0, 0, "dc $4fcbc", 0},                 // ssh to ssh
      {0x0512B8, 0, 0, "dc $512b8", 0},                 // control code 000
      {0x2A0040, 0, 0, "dc $2a0040", 0},
      {0x2A0046, 0, 0, "and x0,a #$0,a2", 1},
      {0x080000, 0, 0, "move a,x:(r0)-n0 x0,a", 1},
      {0x088040, 0, 0, "dc $88040", 0},
      {0x098046, 0, 0, "and x0,a y0,b b,y:(r0)-n0", 1},
      {0x0B0000, 0, 0, "bchg #$0,x:<$0", 1},
      {0x0B8078, 0x100, 0, "dc $b8078", 0},             // bit 24
      {0x02A010, 0, 0, "dc $2a010", 0},                 // tcc with JJJ 001
      {0x03A148, 0, 0, "teq x0,b r1,r0", 1},
  };
  for (const auto& c : cases) {
    for (int v : {1, 4, 8}) {
      if (c.variant && c.variant != v) continue;
      int len = -1;
      EXPECT_EQ(dis(v, c.w0, c.w1, &len), c.text) << std::hex << c.w0 << " v" << v;
      EXPECT_EQ(len, c.len) << std::hex << c.w0 << " v" << v;
    }
  }
}

namespace {
// The places where the legality predicates and the printed text differ on
// purpose: D6 code 56 (legal, printed "dc"), the control code 000 (the same
// code), the exchange forms with an absolute address (legal, "dc") and the
// multiply with a shift count of 0 or 24-31 (illegal, printed).
bool documented_difference(uint32_t cls, uint32_t w) {
  uint32_t hi6 = (w >> 8) & 63, lo6 = w & 63;
  switch (cls) {
    case 28: case 29: case 30: case 31: case 46: case 47: case 48: case 49:
    case 67: case 71: case 72:
      return hi6 == 56;
    case 69: case 70: case 79: case 81: case 83:
      return lo6 == 56;
    case 85: case 86:
      return hi6 == 56 || lo6 == 56;
    case 62: case 63: case 64: case 68:
      return hi6 == 0x30;
    case 109: {
      uint32_t n = (w >> 8) & 31;
      return n == 0 || n >= 24;
    }
    default:
      return false;
  }
}

// Every one-word opcode of one lookup (the base core's, 1, or the extended
// one, 8): the predicate of its class says legal exactly when the
// disassembler prints an instruction. *differences counts the documented
// places where they part.
void check_every_word(int variant, int* differences) {
  *differences = 0;
  for (uint32_t w = 0; w < 0x1000000; ++w) {
    uint32_t words[2] = {w, 0x1234};
    char text[DIS_TEXT_SIZE];
    int len = variant == 1 ? dis_line_v1(words, text, 0, 0, nullptr) : dis_line_v8(words, text, 0, 0, nullptr);
    uint32_t cls = variant == 1 ? dis_class_of(w) : dis_class_of_ext(w);
    int legal = dis_legal_table[cls](w);
    if (cls == uint32_t(ISA_CLASS_NONE)) {
      ASSERT_EQ(legal, 2);
      ASSERT_EQ(len, 0) << std::hex << w;
      continue;
    }
    if ((legal == 1) == (len > 0)) continue;
    ASSERT_TRUE(documented_difference(cls, w))
        << std::hex << w << " class " << std::dec << cls << " legal " << legal << " text " << text;
    ++*differences;
  }
}
}  // namespace

// Two tests of one sweep each, so that a sharded run spreads them.
TEST(DisLegal, PredicatesAgreeWithTheTextOverAllWordsOfTheBaseCore) {
  int differences = 0;
  check_every_word(1, &differences);
  EXPECT_GT(differences, 0);
}

TEST(DisLegal, PredicatesAgreeWithTheTextOverAllWordsOfTheExtendedCore) {
  int differences = 0;
  check_every_word(8, &differences);
  EXPECT_GT(differences, 0);
}

TEST(DisPredict, ModifierArithmetic) {
  struct {
    uint32_t r, o;
    int sub;
    uint32_t m, variant, expect;
  } cases[] = {
      {0x1234, 1, 0, 0xFFFF, 1, 0x1235},   // linear
      {0xFFFF, 1, 0, 0xFFFF, 4, 0x0000},
      {0x0009, 1, 0, 9, 1, 0x0000},        // modulo 10 wraps up
      {0x0000, 1, 1, 9, 1, 0x0009},        // and down
      {0x0105, 3, 0, 9, 1, 0x0108},
      {0x0000, 8, 0, 0, 1, 0x0008},        // bit-reverse
      {0x0008, 8, 0, 0, 1, 0x0004},
      {0x0007, 1, 0, 0x8007, 4, 0x0000},   // multiple wrap on the extended core
      {0x0007, 1, 0, 0x8007, 1, 0x0008},   // linear on the base core
      {0x0007, 1, 0, 0xC007, 4, 0x0008},   // bits 15-14 = 11: linear
  };
  for (auto& c : cases)
    EXPECT_EQ(dis_modifier_add(c.r, c.o, c.sub, c.m, c.variant), c.expect)
        << std::hex << c.r << " " << c.o << " m " << c.m;
}

TEST(DisPredict, OperandAddresses) {
  dis_snapshot s{};
  for (int i = 0; i < 8; ++i) {
    s.w[DIS_SNAP_R + i] = 0x100 * (i + 1);
    s.w[DIS_SNAP_N + i] = 2;
    s.w[DIS_SNAP_M + i] = 0xFFFF;
  }
  struct {
    uint32_t w0, w1, flags, p, x, y;
  } cases[] = {
      {0x44D800, 0, DIS_OP_X, 0, 0x100, 0},                 // move x:(r0)+,x0
      {0x4CE800, 0, DIS_OP_Y, 0, 0, 0x102},                 // move y:(r0+n0),x0
      {0xC0D800, 0, DIS_OP_X | DIS_OP_Y, 0, 0x100, 0x700},  // x:(r0)+,x0 y:(r6),y0
      {0x0C0123, 0, DIS_OP_P, 0x123, 0, 0},                 // jmp <$123
      {0x0AF080, 0x1234, DIS_OP_P, 0x1234, 0, 0},           // jmp >$1234
      {0x060580, 0x0FFF, DIS_OP_P, 0x1000, 0, 0},           // do end
      {0x0A0083, 0x0300, DIS_OP_X | DIS_OP_P, 0x300, 0, 0}, // jclr #3,x:<$0,$300
      {0x08D8A0, 0, DIS_OP_X | DIS_OP_X_IN_Y, 0, 0xFFE0, 0x100},  // movep x:(r0)+,x:<<$ffe0
      {0x09D8E0, 0, DIS_OP_Y | DIS_OP_Y_IN_X, 0, 0x100, 0xFFE0},  // movep y:(r0)+,y:<<$ffe0
      {0x08F8E0, 0, DIS_OP_X | DIS_OP_Y, 0, 0xFFE0, 0xFF},  // movep y:-(r0),x:<<$ffe0
      {0x044818, 0, DIS_OP_X, 0, 0x102, 0},                 // lua (r0)+n0,n0
      {0x4B6000, 0, DIS_OP_L, 0, 0x100, 0},                 // move ba,l:(r0)
  };
  for (auto& c : cases) {
    uint32_t words[2] = {c.w0, c.w1};
    char text[DIS_TEXT_SIZE];
    s.w[DIS_SNAP_FLAGS] = s.w[DIS_SNAP_P] = s.w[DIS_SNAP_X] = s.w[DIS_SNAP_Y] = 0;
    int len = dis_line_v8(words, text, 0, 0, &s);
    EXPECT_EQ(s.w[DIS_SNAP_LEN], uint32_t(len)) << text;
    EXPECT_EQ(s.w[DIS_SNAP_FLAGS], c.flags) << text;
    EXPECT_EQ(s.w[DIS_SNAP_P], (c.flags & DIS_OP_P) ? c.p : 0u) << text;
    EXPECT_EQ(s.w[DIS_SNAP_X], c.x) << text;
    EXPECT_EQ(s.w[DIS_SNAP_Y], c.y) << text;
  }
}
