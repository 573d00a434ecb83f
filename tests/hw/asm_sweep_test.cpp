// Disassembly and assembly against each other over every class row: each
// row's fields are varied over their codes; every word that prints as an
// instruction assembles back from its text to the same words and prints the
// same text again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmd/cmd.h"
#include "core/expr.h"
#include "core/asm.h"
#include "isa/dis.h"
#include "isa/isa_tables.h"

using namespace hw;

namespace {

// Places the low bits of k into the set bits of mask, lowest first.
uint32_t deposit(uint32_t k, uint32_t mask) {
  uint32_t w = 0;
  for (int b = 0; b < 24; ++b)
    if (mask & (1u << b)) {
      if (k & 1) w |= 1u << b;
      k >>= 1;
    }
  return w;
}
int popcount(uint32_t m) { return __builtin_popcount(m); }

std::string dis8(uint32_t w0, uint32_t w1, int* len) {
  uint32_t words[2] = {w0, w1};
  char text[DIS_TEXT_SIZE];
  *len = dis_line_v8(words, text, 0, 0, nullptr);
  return text;
}

// Words with two encodings of one text. The assembler chooses one of them:
// a read of the immediate through the Y space (printed like the X space),
// and a move between two program-controller registers written either way.
bool alias(uint32_t cls, uint32_t w) {
  uint32_t ea = (w >> 8) & 63;
  switch (cls) {
    case 1: case 3: case 5: case 7:
      return ea == ISA_EA_IMM && (w & 0x80000);
    case 79: case 80:
      return ea == ISA_EA_IMM && (w & 0x40);
    case 85: case 86: {
      uint32_t other = (w >> 8) & 63;
      return !(w & 0x8000) && ((other >= 32 && other <= 39) || other >= 57);
    }
    default:
      return false;
  }
}

struct sweep_stats {
  long words = 0, printed = 0, aliases = 0, refused = 0;
};

void check_word(uint32_t cls, uint32_t w, uint32_t ext, sweep_stats& s) {
  ++s.words;
  int len;
  std::string text = dis8(w, ext, &len);
  if (len == 0) return;
  ++s.printed;
  asm_line(text.c_str());
  int n = asm_count();
  if (cls == 109 && (((w >> 8) & 31) == 0 || ((w >> 8) & 31) >= 24)) {
    // The multiply with a shift count outside 1-23 prints, but is no instruction.
    ASSERT_EQ(n, -1) << text;
    ++s.refused;
    return;
  }
  ASSERT_EQ(n, len) << std::hex << w << " [" << text << "] " << cmd_error_text;
  if (asm_result.words[0] != w || (len == 2 && asm_result.words[1] != (ext & 0xFFFF))) {
    ASSERT_TRUE(alias(cls, w)) << std::hex << w << " [" << text << "] assembled to " << asm_result.words[0]
                               << " " << asm_result.words[1];
    ++s.aliases;
  }
  int len2;
  ASSERT_EQ(dis8(asm_result.words[0], asm_result.words[1], &len2), text) << std::hex << w;
  ASSERT_EQ(len2, len);
}

// Every row: the fields other than the operation byte over all their codes
// (a spread subset when there are more than 2^15 combinations), each with a
// handful of operation bytes; and the whole operation byte with a spread of
// move fields.
TEST(AsmSweep, EveryClassRowRoundTrips) {
  const uint32_t ops[] = {0x00, 0x03, 0x0B, 0x40, 0x48, 0x46, 0x4E, 0x84, 0xFB};
  sweep_stats s;
  for (int i = 0; i < ISA_ROW_COUNT - 1; ++i) {
    const isa_row& r = isa_rows[i];
    uint32_t value = dis_class_table[i].value;
    uint32_t opbits = isa_pattern_bits(r.pattern, 'o');
    uint32_t fields = isa_pattern_bits(r.pattern, 'F') & ~opbits;
    uint32_t combos = 1u << popcount(fields);
    uint32_t step = combos > (1u << 15) ? 7 : 1;
    for (uint32_t k = 0; k < combos; k += step) {
      uint32_t w = value | deposit(k, fields);
      uint32_t ext = (k & 1) ? 0x000012 : 0x001234;
      if (!opbits) {
        check_word(r.cls, w, ext, s);
        if (HasFatalFailure()) return;
        continue;
      }
      for (uint32_t op : ops) {
        check_word(r.cls, w | op, ext, s);
        if (HasFatalFailure()) return;
      }
    }
    for (uint32_t op = 0; opbits && op < 256; ++op) {
      for (uint32_t k = 0; k < combos; k += combos / 16 + 1) {
        check_word(r.cls, value | deposit(k, fields) | op, 0x1234, s);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(s.printed, 100000);
  EXPECT_GT(s.aliases, 0);
  EXPECT_GT(s.refused, 0);
  std::printf("swept %ld words, %ld printed, %ld aliases, %ld refused\n", s.words, s.printed, s.aliases,
              s.refused);
}

}  // namespace
