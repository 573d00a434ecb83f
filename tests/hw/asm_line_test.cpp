// The one-line assembler: words of the examples, every error text it gives,
// and the spellings the disassembler never prints.
#include <gtest/gtest.h>

#include <string>

#include "cmd/cmd.h"
#include "core/expr.h"
#include "core/asm.h"
#include "isa/dis.h"

using namespace hw;

namespace {
// Feeds source lines to asm_line and reads the outcome from shared state: asm_count gives the
// number of words, 0 for a blank or comment line and -1 for an error, asm_result holds the words
// and cmd_error_text the reason. The next asm_line replaces that outcome, so it has to be read or
// copied first. Words and error texts are compared from tables of this type; other spellings are
// checked by disassembling the words and comparing the text.
struct asm_case {
  const char* line;
  int count;
  // w1 is compared only when count is 2; for a single word the second one is expected to be 0.
  uint32_t w0, w1;
  const char* error;   // when count is -1
};

// Works through the possible outcomes in order: the count first, then either the error text,
// nothing at all, or the words.
void expect_case(const asm_case& c) {
  asm_line(c.line);
  int n = asm_count();
  // A failed ASSERT leaves just this helper, so the caller's loop goes on to the next line of its
  // table. The error text is printed only for a negative count, because after a success it does
  // not belong to this line.
  ASSERT_EQ(n, c.count) << c.line << " : " << (n < 0 ? cmd_error_text : "");
  if (n < 0) {
    EXPECT_STREQ(cmd_error_text, c.error) << c.line;
    return;
  }
  // A line without an instruction promises nothing about the words, so they are not looked at.
  if (n == 0) return;
  EXPECT_EQ(asm_result.words[0], c.w0) << std::hex << c.line << " " << asm_result.words[0];
  // Catches a second word left over from an earlier, longer instruction.
  EXPECT_EQ(asm_result.words[1], n == 2 ? c.w1 : 0u) << std::hex << c.line << " " << asm_result.words[1];
}

// Gets the whole word array, since a long instruction has its operand in the second word. The
// local buffer is copied into the returned string before it goes away.
std::string dis_text(const uint32_t* words) {
  char text[DIS_TEXT_SIZE];
  dis_line_v8(words, text, 0, 0, nullptr);
  return text;
}
}  // namespace

// The shortest fitting form is chosen unless the line forces one: #$12 fits into the instruction,
// #$123 takes a second word, and #>$12 takes one because of the >. A < does not shorten an address
// that is too big, so jmp <$1000 still has two words.
TEST(AsmLine, ExamplesGiveTheirWords) {
  // In the second word of do #5,$100 the end address is stored less one, as 0x0FF. Floating
  // immediates are scaled by 2^23, so 0.5 is 0x400000 and -0.5 is 0xC00000, whereas the integer -1
  // is the plain pattern 0xFFFFFF.
  const asm_case cases[] = {
      {"move #$12,x0", 1, 0x241200, 0, nullptr},
      {"move #$123,x0", 2, 0x44F400, 0x123, nullptr},
      {"move #>$12,x0", 2, 0x44F400, 0x12, nullptr},
      {"jmp $FFF", 1, 0x0C0FFF, 0, nullptr},
      {"jmp $1000", 2, 0x0AF080, 0x1000, nullptr},
      {"jmp >$10", 2, 0x0AF080, 0x10, nullptr},
      {"jmp <$1000", 2, 0x0AF080, 0x1000, nullptr},
      {"bset #3,x:<<$45", 1, 0x0A8523, 0, nullptr},
      {"bset #3,x:$45", 2, 0x0A7023, 0x45, nullptr},
      {"move x:<<$45,a", 2, 0x56F000, 0x45, nullptr},
      {"mac x0,y0,a x:(r0)+,x0 y:(r5)+,y0", 1, 0xF0B8D2, 0, nullptr},
      {"and x0,a x:(r0)+,a0", 1, 0x50D846, 0, nullptr},
      {"do #5,$100", 2, 0x060580, 0x0FF, nullptr},
      {"; comment", 0, 0, 0, nullptr},
      {"", 0, 0, 0, nullptr},
      {"   ", 0, 0, 0, nullptr},
      {"   ;x", 0, 0, 0, nullptr},
      // Conditional jumps with an effective address carry bits 15-14 = 11.
      {"jeq (r0)", 1, 0x0AE0AA, 0, nullptr},
      {"jscs >$1234", 2, 0x0BF0A8, 0x1234, nullptr},
      {"jsr (r3)+", 1, 0x0BDB80, 0, nullptr},
      {"rep #<$10", 1, 0x0610A0, 0, nullptr},
      {"add x0,a", 1, 0x200040, 0, nullptr},
      {"nop", 1, 0x000000, 0, nullptr},
      {"inc b", 1, 0x000009, 0, nullptr},
      {"debug", 1, 0x000200, 0, nullptr},
      {"debugeq", 1, 0x00030A, 0, nullptr},
      {"enddo", 1, 0x00008C, 0, nullptr},
      {"move a,x0 #>$12,y0", 2, 0x10F400, 0x12, nullptr},
      {"movep x:$ffe1,y:$12", 2, 0x0870E1, 0x12, nullptr},
      {"movep p:$1234,x:$ffe0", 2, 0x08F060, 0x1234, nullptr},
      {"movep a,y:<<$ffe1", 1, 0x09CE21, 0, nullptr},
      {"movep x:#>$12,x:<<$ffe0", 2, 0x08F4A0, 0x12, nullptr},
      {"move a,ssh", 1, 0x04CEBC, 0, nullptr},
      {"move m0,sr", 1, 0x04E0B9, 0, nullptr},
      {"move #-1,x0", 2, 0x44F400, 0xFFFFFF, nullptr},
      {"teq x0,b r1,r0", 1, 0x03A148, 0, nullptr},
      {"mpy -y1,#3,a", 1, 0x0103C4, 0, nullptr},
      // Floating values of move sources and long immediates are fraction words.
      {"move #0.5,x0", 2, 0x44F400, 0x400000, nullptr},
      {"move #-0.5,a", 2, 0x56F400, 0xC00000, nullptr},
      {"move a,x0 #0.25,y0", 2, 0x10F400, 0x200000, nullptr},
  };
  for (const auto& c : cases) expect_case(c);
}

TEST(AsmLine, TheYMoveMayComeFirst) {
  asm_line("mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0");
  ASSERT_EQ(asm_count(), 1);
  // Copied now, because the next call to asm_line overwrites asm_result.
  uint32_t first = asm_result.words[0];
  asm_line("mac x0,y0,a y:(r4)+,y0 x:(r0)+,x0");
  ASSERT_EQ(asm_count(), 1);
  EXPECT_EQ(asm_result.words[0], first);
}

// Many rows differ from an accepted line in one detail, which pins down the check that must refuse
// it. mac with r0 and r5 assembles above, but with r0 and r1 it is an invalid pair; bit 24 is one
// past the last bit of a 24-bit word; $10000 is one past a 16-bit address.
TEST(AsmLine, ErrorTexts) {
  // The word columns are unused here, as expect_case returns after comparing the text.
  const asm_case cases[] = {
      {"add x0,a x:(r0)+,a", -1, 0, 0, "Duplicate destination register not allowed"},
      {"move x:(r0)+,a y:(r4)+,a", -1, 0, 0, "Duplicate destination register not allowed"},
      {"nop x0,a", -1, 0, 0, "Too many fields specified for instruction"},
      {"move", -1, 0, 0, "Not enough fields specified for instruction"},
      {"movep", -1, 0, 0, "Not enough fields specified for instruction"},
      {"jclr #0,x:$45,$100", -1, 0, 0, "Absolute address must be either short or I/O short"},
      {"jclr #0,x:<$45,$100", -1, 0, 0, "Absolute address too large to use short"},
      {"jclr #0,x:<<$1000,$100", -1, 0, 0, "Absolute address too small to use I/O short"},
      {"jclr #0,x:>$1000,$100", -1, 0, 0, "Long absolute address cannot be used"},
      {"bset #24,x:$10", -1, 0, 0, "Immediate value too large"},
      {"mpy x0,#0,a", -1, 0, 0, "Invalid shift amount"},
      {"mac x0,y0,a x:(r0)+,x0 y:(r1)+,y0", -1, 0, 0, "Invalid XY address register specification"},
      {"do x:$40,$100", -1, 0, 0, "Short absolute address too large"},
      {"do ssh,$100", -1, 0, 0, "Illegal use of SSH as loop count operand"},
      {"xyz", -1, 0, 0, "Unrecognized mnemonic"},
      {"abcdefghijklmnop", -1, 0, 0, "Unrecognized mnemonic"},
      {"move x:(r0)+n1,a", -1, 0, 0, "Offset register number must be the same as address register number"},
      {"move x:(r0,a", -1, 0, 0, "Address mode syntax error - probably missing ')'"},
      {"move x:-(r0,a", -1, 0, 0, "Address mode syntax error - probably missing ')'"},
      {"move x:(r0)q,a", -1, 0, 0, "Address mode syntax error"},
      {"move q:(r0),a", -1, 0, 0, "Illegal memory space specified"},
      {"move x:(r0)+,a,b", -1, 0, 0, "Address mode syntax error - extra characters"},
      {"add x0,a b", -1, 0, 0, "Address mode syntax error - expected comma"},
      {"inc x0", -1, 0, 0, "Invalid register specified"},
      {"addl a,a", -1, 0, 0, "Invalid register specified"},
      {"asl", -1, 0, 0, "Syntax error - missing address mode specifier"},
      {"div #3,a", -1, 0, 0, "Only register direct addressing allowed"},
      {"jmp x:(r0)", -1, 0, 0, "Illegal memory space specified - X:"},
      {"jmp p:(r0)", -1, 0, 0, "Illegal memory space specified - P:"},
      {"do l:(r0),$100", -1, 0, 0, "Illegal memory space specified - L:"},
      {"bset #3,(r0)", -1, 0, 0, "Missing memory space specifier"},
      {"move -(r0),a", -1, 0, 0, "Missing memory space specifier"},
      {"move (r0)", -1, 0, 0, "Missing memory space specifier"},
      {"lua -(r0),r0", -1, 0, 0, "Pre-decrement addressing mode not allowed"},
      {"lua (r0+n0),r0", -1, 0, 0, "Indexed address mode not allowed"},
      {"lua (r0),r0", -1, 0, 0, "No-update mode not allowed"},
      {"move x:(r0)-n0,x0 y:(r4)+,y0", -1, 0, 0, "Post-decrement by offset addressing mode not allowed"},
      {"mpy x1,x1,a", -1, 0, 0, "Invalid register combination"},
      {"andi $3,ccr", -1, 0, 0, "Immediate operand required"},
      {"and #$3,x0", -1, 0, 0, "Invalid register specified"},
      {"add x0,a p:(r0)+,a", -1, 0, 0, "Instruction does not allow data movement specified"},
      {"add x0,a #$3,m0", -1, 0, 0, "Instruction does not allow data movement specified"},
      {"movep x:(r0),y:(r1)", -1, 0, 0, "I/O short addressing must be used for either source or destination"},
      {"movep x:$1234,x:$4567", -1, 0, 0, "I/O short addressing must be used for either source or destination"},
      {"movep a,b", -1, 0, 0, "Either source or destination memory space must be X or Y"},
      {"movep a,x:<<$ffe0 b", -1, 0, 0, "Too many fields specified for instruction"},
      {"move ssh,ssh", -1, 0, 0, "SSH cannot be both source and destination register"},
      {"move #$12,x:(r0)", -1, 0, 0, "Illegal X field destination specified"},
      {"move x,a", -1, 0, 0, "Illegal X field destination specified"},
      {"move x0,l:(r0)", -1, 0, 0, "LLL encoding failure"},
      {"move a,b c", -1, 0, 0, "Too many fields specified for instruction"},
      {"move x:(r0)+,x0 y:(r4)+,y0 a,b", -1, 0, 0, "Too many fields specified for instruction"},
      {"teq x0,a r0,r1 r2,r3", -1, 0, 0, "Too many fields specified for instruction"},
      {"rep #$1000", -1, 0, 0, "Immediate value too large"},
      {"and #$100,ccr", -1, 0, 0, "Immediate value too large"},
      {"and #-1,ccr", -1, 0, 0, "Negative immediate value not allowed"},
      {"jmp $", -1, 0, 0, "Hex constant expected"},
      {"jmp $10000", -1, 0, 0, "Expression result too large"},
      {"and #0.5,ccr", -1, 0, 0, "Floating point value not allowed"},
      {"rep #-1", -1, 0, 0, "Negative immediate value not allowed"},
  };
  // Texts are compared in full, so rewording a message in the assembler means changing its rows
  // here too.
  for (const auto& c : cases) expect_case(c);
}

// Spellings the disassembler never prints, each with its canonical text.
TEST(AsmLine, AlternativeSpellings) {
  // The left text is assembled and the right one is what the disassembler prints for the resulting
  // words. A backquote marks a decimal number, so `18 comes back as $12 and `4095 as $fff. An
  // offset register written without a number takes that of the address register, so (r3+N) becomes
  // (r3+n3).
  const struct {
    const char* line;
    // Compared to the last character, including the trailing blank that the disassembler leaves
    // after some instructions, as in "lsl b ".
    const char* text;
  } cases[] = {
      {"MOVE #$12,X0", "move #$12,x0"},
      {"Move X:(R0)+N0,A", "move x:(r0)+n0,a"},
      {"move #`18,x0", "move #$12,x0"},
      {"jmp `4095", "jmp <$fff"},
      {"jhs (r0)", "jcc (r0)"},
      {"jlo (r0)", "jcs (r0)"},
      {"jsneq <$10", "jsne <$10"},
      {"tneq x0,a", "tne x0,a"},
      {"debughs", "debugcc "},
      {"mpy x0,y0,a", "mpy y0,x0,a "},
      {"mac +y1,x0,b", "mac x0,y1,b "},
      {"mpy x0,y1,a", "mpy x0,y1,a "},
      {"mac y0,y1,b", "mac y1,y0,b "},
      {"mac x0,y0,a y:(r4)+,y0 x:(r0)+,x0", "mac y0,x0,a x:(r0)+,x0 y:(r4)+,y0"},
      {"move y:(r4)+,y0 a,x0", "move a,x0 y:(r4)+,y0"},
      {"and x0,a1", "and x0,a "},
      {"lsl b1", "lsl b "},
      {"lea (r0)+,r1", "lua (r0)+,r1"},
      {"andi #$fe,ccr", "and #$fe,ccr"},
      {"ori #$3,mr", "or #$3,mr"},
      {"movec x:(r0)+,m0", "move x:(r0)+,m0"},
      {"movem p:(r0)+,a", "move p:(r0)+,a"},
      {"move x:(r0)+n,x0", "move x:(r0)+n0,x0"},
      {"move x:(r3+N),x0", "move x:(r3+n3),x0"},
      {"rep #$10", "rep #<$10"},
      {"do #$5,$1000", "do #<$5,$1000"},
      {"move x:$12,a", "move x:<$12,a"},
      {"bclr #3,x:$ffe0", "bclr #$3,x:<<$ffe0"},
      {"jclr #0,x:$ffe0,$100", "jclr #$0,x:<<$ffe0,$100"},
      {"move n:(r0)+", "move (r0)+"},
      {"  move\t#$12,x0\t; load", "move #$12,x0"},
      {"move #$12,x0 ;a,b", "move #$12,x0"},
  };
  for (const auto& c : cases) {
    asm_line(c.line);
    // Stops the whole test at the first refused line, since without new words there would be
    // nothing meaningful to disassemble.
    ASSERT_GT(asm_count(), 0) << c.line << " : " << cmd_error_text;
    EXPECT_EQ(dis_text(asm_result.words), c.text) << c.line;
  }
}

// The working copy is no fixed buffer: a long line is assembled or refused
// with its text, never written past.
TEST(AsmLine, LongLines) {
  // 814 characters of which only the first twelve matter: the blanks and the comment have to be
  // skipped without changing the instruction.
  std::string line = "move #$12,x0" + std::string(400, ' ') + "; " + std::string(400, 'c');
  asm_line(line.c_str());
  EXPECT_EQ(asm_count(), 1);
  // A single operand of 600 characters. Only the refusal is checked, not which text goes with it.
  std::string junk = "move " + std::string(600, 'x');
  asm_line(junk.c_str());
  EXPECT_EQ(asm_count(), -1);
  // Here the mnemonic itself is overlong, and it must get the same text as any other unknown name.
  std::string name(300, 'm');
  asm_line(name.c_str());
  EXPECT_EQ(asm_count(), -1);
  EXPECT_STREQ(cmd_error_text, "Unrecognized mnemonic");
}
