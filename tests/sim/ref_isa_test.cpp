// The instruction-set reference checked on its own: a table of programs
// whose results were worked out by hand from the arithmetic and the
// instruction set's examples (not produced by the reference), assembled by
// the one-line assembler, so the encodings are checked on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "core/asm.h"
#include "sim/ref_isa.h"

namespace DSP_NS {
namespace {

using ref::isa_state;

// Programs are loaded here and pc starts here, so expected pc values are written as ORG plus the
// words passed: ORG + 1 after a one-word instruction, ORG + 2 after a two-word one. The loop ends
// in the assembler lines are absolute text, though ($44 is ORG + 4, $43 is ORG + 3), so a new ORG
// means changing those lines too.
constexpr uint32_t ORG = 0x40;

// Named fields of the reference state: a, b as 56-bit words, their parts,
// the registers, ssh1-15/ssl1-15, and memory words as x:ADDR, y:ADDR, p:ADDR
// (hexadecimal).
bool field(isa_state& s, const std::string& n, uint64_t* get, const uint64_t* set) {
  // Returns true so that a name match can return its result directly. A stored value is cut to 32
  // bits but not to the register's own width, so a table must give values that fit the register.
  auto reg = [&](uint32_t& r) {
    if (get) *get = r;
    if (set) r = uint32_t(*set);
    return true;
  };
  // The tables give an accumulator as a plain 56-bit pattern while the state holds an i128, so a
  // read goes through bits56 and a write through wrap56. A negative value therefore needs its
  // extension byte spelled out in the tables.
  if (n == "a" || n == "b") {
    ref::i128& v = n == "a" ? s.alu.a : s.alu.b;
    if (get) *get = ref::bits56(v);
    if (set) v = ref::wrap56(ref::i128(*set));
    return true;
  }
  // The part is computed from a copy of the accumulator. With a = A56(0x7F, 0x12, 5), a0 reads 5,
  // a1 reads 0x12 and a2 reads 0x7F, without sign extension.
  if (n.size() == 2 && (n[0] == 'a' || n[0] == 'b') && n[1] >= '0' && n[1] <= '2') {
    ref::i128 v = n[0] == 'a' ? s.alu.a : s.alu.b;
    uint32_t p = n[1] == '0' ? ref::acc0(v) : n[1] == '1' ? ref::acc1(v) : ref::acc2(v);
    if (get) *get = p;
    // There is no register behind p to write to, so setting a part is refused. A start entry must
    // name the whole accumulator, or the assertion in run_case stops the case.
    return !set;
  }
  if (n == "x0") return reg(s.alu.x0);
  if (n == "x1") return reg(s.alu.x1);
  if (n == "y0") return reg(s.alu.y0);
  if (n == "y1") return reg(s.alu.y1);
  if (n == "sr") return reg(s.alu.sr);
  if (n == "omr") return reg(s.omr);
  if (n == "la") return reg(s.la);
  if (n == "lc") return reg(s.lc);
  if (n == "sp") return reg(s.sp);
  if (n == "pc") return reg(s.pc);
  // The digit test keeps the index inside the eight-entry arrays. x0 to y1 have already returned
  // above; another first letter falls through to the checks below.
  if (n.size() == 2 && n[1] >= '0' && n[1] <= '7') {
    int i = n[1] - '0';
    if (n[0] == 'r') return reg(s.r[i]);
    if (n[0] == 'n') return reg(s.n[i]);
    if (n[0] == 'm') return reg(s.m[i]);
  }
  // The number after the prefix is decimal, and the mask keeps it inside the 16 entries, so ssh16
  // would name the same entry as ssh0.
  if (n.rfind("ssh", 0) == 0) return reg(s.ssh[std::atoi(n.c_str() + 3) & 15]);
  if (n.rfind("ssl", 0) == 0) return reg(s.ssl[std::atoi(n.c_str() + 3) & 15]);
  // The address is hexadecimal without a $ sign and wraps at 64K: x:10 is word 16 of X memory. A
  // first letter other than x or y selects P memory.
  if (n.size() > 2 && n[1] == ':') {
    int sp = n[0] == 'x' ? ref::MX : n[0] == 'y' ? ref::MY : ref::MP;
    return reg(s.mem[sp][std::strtoul(n.c_str() + 2, nullptr, 16) & 0xFFFF]);
  }
  // An unknown name is reported to the caller, whose assertion fails, so a misspelled table entry
  // can't pass as a check that was made.
  return false;
}

// One named field and its value, used both to set and to compare. The value has 64 bits because a
// whole accumulator needs 56.
struct nv {
  const char* name;
  uint64_t value;
};
// The tables fill this by position, so the order of the members is part of their format.
struct hand_case {
  const char* what;
  std::vector<const char*> lines;
  // The rep or do instruction is a step of its own: rep #3 before asl takes 1 + 3 = 4 steps, and
  // do #2 around two adds takes 1 + 2·2 = 5.
  int steps;                  // instructions executed (REP iterations count)
  // Both lists are sparse: what start leaves out keeps its reset value, and what expect leaves out
  // is not compared. A case that should prove a register or flag unchanged has to list it.
  std::vector<nv> start, expect;
};

// The start every case shares: linear addressing, interrupt mask 3.
void reset_state(isa_state& s) {
  // A fresh state also clears the three memories, so nothing is carried over from an earlier case.
  s = isa_state();
  // The default of 0 would select reverse-carry addressing, as the cases that set m0 to 0 show,
  // and plain post-increments would then step wrongly.
  for (auto& m : s.m) m = 0xFFFF;
  // Expected sr values include these two bits: 0x340 is the start value plus L (0x40), and 0x380
  // is the start value plus S (0x80).
  s.alu.sr = 0x300;
  s.pc = ORG;
}

// Assembles the lines into P memory from ORG on; the assembler's words.
void assemble(isa_state& s, const std::vector<const char*>& lines, uint32_t org = ORG) {
  // Runs on across the lines, so an instruction of two words moves the following ones up by one.
  uint32_t at = org;
  for (const char* l : lines) {
    // The assembler leaves its output in asm_result, so the words are copied out before the next
    // line is assembled.
    asm_line(l);
    int n = asm_count();
    // This assertion returns from assemble alone, which is why run_case has to look for a failure
    // afterwards. The error text may be null, and an empty string then takes its place.
    ASSERT_GT(n, 0) << l << ": " << (cmd_error_text ? cmd_error_text : "");
    for (int i = 0; i < n; i++) s.mem[ref::MP][at++] = asm_result.words[i];
  }
}

// The order matters: reset, assemble, then apply the start values, so that these override both the
// defaults and the program words. The jsr and rts case uses this to place its subroutine at p:80,
// outside the assembled lines.
void run_case(const hand_case& c, const ref::isa_cfg& cfg) {
  isa_state s;
  reset_state(s);
  assemble(s, c.lines);
  // Keeps a partly assembled program from running. The check covers the whole current test, so
  // after one fatal failure the later cases of the same table return here as well.
  if (::testing::Test::HasFatalFailure()) return;
  for (const nv& v : c.start) ASSERT_TRUE(field(s, v.name, nullptr, &v.value)) << c.what << ": " << v.name;
  // An illegal or unmodelled instruction ends the case at that step, before results are compared.
  for (int i = 0; i < c.steps; i++) ASSERT_EQ(ref::isa_step(s, cfg), ref::STEP_OK) << c.what << " step " << i;
  for (const nv& v : c.expect) {
    // Filled by field; the start value of all ones lies outside the 56-bit range of an
    // accumulator.
    uint64_t got = ~0ull;
    ASSERT_TRUE(field(s, v.name, &got, nullptr)) << c.what << ": " << v.name;
    // A mismatch does not end the case, so all wrong fields of one run are reported together. The
    // values are repeated in hexadecimal because the tables are written that way.
    EXPECT_EQ(got, v.value) << c.what << ": " << v.name << std::hex << " = $" << got << ", expected $" << v.value
                            << "\n" << ref::isa_state_text(s);
  }
}

// Accumulator words as ext:middle:low.
constexpr uint64_t A56(uint64_t e, uint64_t m, uint64_t l) { return e << 48 | m << 24 | l; }

// In the S case, middle word 0x400000 has bit 46 set and bit 45 clear, so sr becomes 0x300 + 0x80.
// Scaling up reads one bit lower: 0x100000 with low word 0x800000 gives 0x200001.
TEST(RefIsa, DataMovesByHand) {
  const hand_case cases[] = {
      {"short immediate into x0 is the top byte of a fraction", {"move #$12,x0"}, 1, {}, {{"x0", 0x120000}, {"pc", ORG + 1}}},
      {"short immediate into r0 is an integer", {"move #$12,r0"}, 1, {}, {{"r0", 0x12}}},
      {"short immediate into a: sign extension, low part cleared", {"move #$92,a"}, 1, {{"a", A56(0, 0, 5)}}, {{"a", A56(0xFF, 0x920000, 0)}}},
      {"short immediate into a1 is an integer, the other parts stay", {"move #$12,a1"}, 1, {{"a", A56(0x7F, 0x555555, 5)}}, {{"a", A56(0x7F, 0x12, 5)}}},
      {"long immediate", {"move #$123456,x0"}, 1, {}, {{"x0", 0x123456}, {"pc", ORG + 2}}},
      {"XY read, post-increment", {"move x:(r0)+,x0 y:(r4)+,y0"}, 1,
       {{"r0", 0x10}, {"r4", 0x20}, {"x:10", 0x123456}, {"y:20", 0x654321}},
       {{"x0", 0x123456}, {"y0", 0x654321}, {"r0", 0x11}, {"r4", 0x21}}},
      {"XY write, post-decrement and offset", {"move x1,x:(r1)- y1,y:(r6)+n6"}, 1,
       {{"r1", 0x10}, {"r6", 0x20}, {"n6", 3}, {"x1", 0xABCDEF}, {"y1", 0x13579B}},
       {{"x:10", 0xABCDEF}, {"y:20", 0x13579B}, {"r1", 0xF}, {"r6", 0x23}}},
      {"accumulator to memory passes when it fits", {"move a,x:$12"}, 1, {{"a", A56(0, 0x123456, 0x789ABC)}}, {{"x:12", 0x123456}, {"sr", 0x300}}},
      {"accumulator too large limits to the largest positive, L set", {"move a,x0"}, 1, {{"a", A56(1, 0, 0)}}, {{"x0", 0x7FFFFF}, {"sr", 0x340}}},
      {"negative out of range limits to $800000", {"move b,y1"}, 1, {{"b", A56(0xFE, 0x123456, 0)}}, {{"y1", 0x800000}, {"sr", 0x340}}},
      {"S when bits 46 and 45 of the moved value differ", {"move a,x0"}, 1, {{"a", A56(0, 0x400000, 0)}}, {{"x0", 0x400000}, {"sr", 0x380}}},
      {"scale down moves bits 48-25", {"move a,x0"}, 1, {{"sr", 0x700}, {"a", A56(0, 0x400000, 0)}}, {{"x0", 0x200000}}},
      {"scale up moves bits 46-23", {"move a,x0"}, 1, {{"sr", 0xB00}, {"a", A56(0, 0x100000, 0x800000)}}, {{"x0", 0x200001}}},
      {"a2 reads sign-extended", {"move a2,x0"}, 1, {{"a", A56(0x80, 0, 0)}}, {{"x0", 0xFFFF80}}},
      {"a word into a fills the extension with its sign", {"move x:(r0),a"}, 1, {{"x:0", 0x800001}, {"a", A56(0, 0, 7)}}, {{"a", A56(0xFF, 0x800001, 0)}}},
      {"register to register", {"move r3,x1"}, 1, {{"r3", 0xBEEF}}, {{"x1", 0xBEEF}}},
      {"L write of a10 and read into b", {"move a10,l:$5", "move l:$5,b"}, 2, {{"a", A56(0, 0x123456, 0x789ABC)}},
       {{"x:5", 0x123456}, {"y:5", 0x789ABC}, {"b", A56(0, 0x123456, 0x789ABC)}}},
      {"L read into b: sign from the X word", {"move l:(r1)+,b"}, 1, {{"r1", 7}, {"x:7", 0x800000}, {"y:7", 1}},
       {{"b", A56(0xFF, 0x800000, 1)}, {"r1", 8}}},
      {"L write of a limited pair", {"move a,l:$6"}, 1, {{"a", A56(1, 0, 0)}}, {{"x:6", 0x7FFFFF}, {"y:6", 0xFFFFFF}, {"sr", 0x340}}},
      {"L ab writes one word of each", {"move ab,l:$8"}, 1, {{"a", A56(0, 0x111111, 0x999999)}, {"b", A56(0, 0x222222, 0)}},
       {{"x:8", 0x111111}, {"y:8", 0x222222}}},
      {"exchange with X memory", {"move a,x:(r0) x0,a"}, 1, {{"r0", 0x30}, {"a", A56(0, 0x111111, 0x222222)}, {"x0", 0x333333}},
       {{"x:30", 0x111111}, {"a", A56(0, 0x333333, 0)}}},
      {"register and Y memory", {"move a,x0 y:(r4)+,y1"}, 1, {{"a", A56(0, 0x123456, 0)}, {"r4", 0x40}, {"y:40", 0x0000AA}},
       {{"x0", 0x123456}, {"y1", 0xAA}, {"r4", 0x41}}},
      {"X memory and register", {"move x:(r0),a b,y0"}, 1, {{"x:0", 0x400000}, {"b", A56(0, 0x654321, 0)}},
       {{"a", A56(0, 0x400000, 0)}, {"y0", 0x654321}}},
      {"address register update alone", {"move (r2)+n2"}, 1, {{"r2", 0x10}, {"n2", 0xFFFE}}, {{"r2", 0xE}}},
      {"pre-decrement reads the decremented address", {"move x:-(r3),x0"}, 1, {{"r3", 0x11}, {"x:10", 0x42}}, {{"x0", 0x42}, {"r3", 0x10}}},
      {"indexed leaves the register", {"move y:(r5+n5),y0"}, 1, {{"r5", 0x10}, {"n5", 4}, {"y:14", 0x77}}, {{"y0", 0x77}, {"r5", 0x10}}},
  };
  // The S case needs this configuration, since moves on the base core don't set S.
  for (const hand_case& c : cases) run_case(c, ref::CFG_81022);
}

// Modulo 10 means m0 = 9, with the buffer starting on a multiple of 16: from 0x29 the next address
// is 0x20. Reverse carry passes the carry to the right, so adding 8 repeatedly gives 8, 4, 0xC.
// With m0 = 0x8007, the block of 8 wraps 0x1237 to 0x1230, while the base core goes on to 0x1238.
TEST(RefIsa, AddressArithmeticByHand) {
  const hand_case cases[] = {
      {"modulo 10 wraps past the end", {"move x:(r0)+,x0"}, 1, {{"m0", 9}, {"r0", 0x29}}, {{"r0", 0x20}}},
      {"modulo 10 wraps below the start", {"move x:(r0)-,x0"}, 1, {{"m0", 9}, {"r0", 0x20}}, {{"r0", 0x29}}},
      {"modulo 10 by an offset", {"move x:(r0)+n0,x0"}, 1, {{"m0", 9}, {"r0", 0x25}, {"n0", 3}}, {{"r0", 0x28}}},
      {"linear wraps at 16 bits", {"move x:(r1)+,x0"}, 1, {{"r1", 0xFFFF}}, {{"r1", 0}}},
      {"reverse carry by 8", {"move x:(r0)+n0,x0", "move x:(r0)+n0,x0", "move x:(r0)+n0,x0"}, 3,
       {{"m0", 0}, {"n0", 8}, {"r0", 0}}, {{"r0", 0xC}}},
      // $0, $8, $4, $C, $2, $A, $6, $E, then $1.
      {"reverse carry by 8, eight steps", {"rep #8", "move x:(r0)+n0,x0"}, 9, {{"m0", 0}, {"n0", 8}, {"r0", 0}}, {{"r0", 1}}},
      {"multiple wrap in a block of 1 keeps the address", {"move x:(r0)+,x0"}, 1, {{"m0", 0x8000}, {"r0", 0x1237}}, {{"r0", 0x1237}}},
      {"multiple wrap in a block of 8", {"move x:(r0)+,x0"}, 1, {{"m0", 0x8007}, {"r0", 0x1237}}, {{"r0", 0x1230}}},
      {"lua gives the updated address, the register stays", {"lua (r0)+n0,r1"}, 1, {{"r0", 0x10}, {"n0", 4}}, {{"r1", 0x14}, {"r0", 0x10}}},
      {"lua into an offset register", {"lua (r6)-,n2"}, 1, {{"r6", 0x10}}, {{"n2", 0xF}, {"r6", 0x10}}},
  };
  for (const hand_case& c : cases) run_case(c, ref::CFG_81022);
  // On the base core $8007 is an ordinary modulo $8008 buffer.
  run_case({"base core: $8007 is a modulo buffer", {"move x:(r0)+,x0"}, 1, {{"m0", 0x8007}, {"r0", 0x1237}}, {{"r0", 0x1238}}},
           ref::CFG_81011);
}

// Expected sr values add flags to 0x300: C 1, V 2, Z 4, N 8, U 0x10, E 0x20, L 0x40. Negating the
// most negative value gives 0x37A, which is L, E, U, N and V. The and case expects N clear
// although the extension is 0xFF, because N follows the top bit of a1, here 0x0F0F00.
TEST(RefIsa, DataAluWithMovesByHand) {
  const hand_case cases[] = {
      // 0.5 + 0.5 = 1.0 needs the extension: E set, U clear.
      {"add into the extension", {"add x0,a"}, 1, {{"x0", 0x400000}, {"a", A56(0, 0x400000, 0)}},
       {{"a", A56(0, 0x800000, 0)}, {"sr", 0x320}}},
      // The move reads the old x0 and y0; 2·0.5·0.5 = 0.5 = $200000 in the middle.
      {"mac with the loads of the next operands", {"mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0"}, 1,
       {{"x0", 0x400000}, {"y0", 0x400000}, {"r0", 0x10}, {"r4", 0x10}, {"x:10", 0x111111}, {"y:10", 0x222222}},
       {{"a", A56(0, 0x200000, 0)}, {"x0", 0x111111}, {"y0", 0x222222}, {"r0", 0x11}, {"r4", 0x11}, {"sr", 0x310}}},
      {"the move reads the accumulator before the operation writes it", {"add x0,a a,x:$20"}, 1,
       {{"x0", 0x100000}, {"a", A56(0, 0x200000, 0)}}, {{"x:20", 0x200000}, {"a", A56(0, 0x300000, 0)}}},
      {"mpy of -1 by itself is +1 and not an overflow", {"mpy x0,x0,b"}, 1, {{"x0", 0x800000}}, {{"b", A56(0, 0x800000, 0)}, {"sr", 0x320}}},
      {"negated product", {"mpy -x1,y0,a"}, 1, {{"x1", 0x400000}, {"y0", 0x200000}}, {{"a", A56(0xFF, 0xF00000, 0)}, {"sr", 0x318}}},
      {"rnd rounds half to even up", {"rnd a"}, 1, {{"a", A56(0, 1, 0x800000)}}, {{"a", A56(0, 2, 0)}}},
      {"rnd rounds half to even down", {"rnd a"}, 1, {{"a", A56(0, 0, 0x800000)}}, {{"a", 0}, {"sr", 0x314}}},
      {"neg of the most negative overflows", {"neg a"}, 1, {{"a", A56(0x80, 0, 0)}}, {{"a", A56(0x80, 0, 0)}, {"sr", 0x37A}}},
      {"asr shifts the low bit into C", {"asr a"}, 1, {{"a", 1}}, {{"a", 0}, {"sr", 0x315}}},
      {"and changes only a1", {"and x0,a"}, 1, {{"x0", 0x0F0F0F}, {"a", A56(0xFF, 0xFFFF00, 0x123456)}},
       {{"a", A56(0xFF, 0x0F0F00, 0x123456)}, {"sr", 0x300}}},
      {"cmp leaves the destination, sets Z", {"cmp x0,a"}, 1, {{"x0", 0x100000}, {"a", A56(0, 0x100000, 0)}},
       {{"a", A56(0, 0x100000, 0)}, {"sr", 0x314}}},
      {"tst of a negative value", {"tst b"}, 1, {{"b", A56(0xFF, 0xC00000, 0)}}, {{"sr", 0x318}}},
      {"a data-ALU operation with a short immediate move", {"clr a #$40,x0"}, 1, {{"a", A56(0, 5, 5)}},
       {{"a", 0}, {"x0", 0x400000}, {"sr", 0x314}}},
  };
  for (const hand_case& c : cases) run_case(c, ref::CFG_81022);
}

// A return address counts all words of the caller: ORG + 1 for jsr, ORG + 2 for jsset, whose
// target is a second word. The stack cases fix the edges: a pop at sp 0 leaves 0x3F, and a push at
// 15 leaves 0x10 without writing ssh0. With the starting flags clear, jne and tgt hold while jeq
// and tlt fail.
TEST(RefIsa, ProgramControlByHand) {
  const hand_case cases[] = {
      {"jmp by a 12-bit address", {"jmp $80"}, 1, {}, {{"pc", 0x80}}},
      {"jcc not taken goes on", {"jeq $80"}, 1, {}, {{"pc", ORG + 1}}},
      {"jcc taken", {"jne $80"}, 1, {}, {{"pc", 0x80}}},
      {"jsr pushes the return address and sr", {"jsr $80"}, 1, {{"sr", 0x301}}, {{"pc", 0x80}, {"sp", 1}, {"ssh1", ORG + 1}, {"ssl1", 0x301}}},
      {"jmp by an address register, updated after", {"jmp (r0)+"}, 1, {{"r0", 0x90}}, {{"pc", 0x90}, {"r0", 0x91}}},
      {"jclr on a clear bit jumps", {"jclr #3,x:$10,$70"}, 1, {{"x:10", 0xF7}}, {{"pc", 0x70}}},
      {"jset on a clear bit goes on past the target word", {"jset #3,x:$10,$70"}, 1, {{"x:10", 0xF7}}, {{"pc", ORG + 2}}},
      {"jsset by a register bit calls", {"jsset #0,x0,$70"}, 1, {{"x0", 1}}, {{"pc", 0x70}, {"sp", 1}, {"ssh1", ORG + 2}}},
      {"bset sets the bit, C from its old value", {"bset #3,x:$10"}, 1, {{"x:10", 0}}, {{"x:10", 8}, {"sr", 0x300}}},
      {"bclr of a set bit", {"bclr #$17,y:$11"}, 1, {{"y:11", 0x800001}}, {{"y:11", 1}, {"sr", 0x301}}},
      {"bchg on a register", {"bchg #0,x0"}, 1, {{"x0", 1}}, {{"x0", 0}, {"sr", 0x301}}},
      {"btst changes nothing but C", {"btst #4,x:(r0)+"}, 1, {{"x:0", 0x10}}, {{"x:0", 0x10}, {"sr", 0x301}, {"r0", 1}}},
      {"jsr and rts", {"jsr $80"}, 2, {{"p:80", 0x00000C}}, {{"pc", ORG + 1}, {"sp", 0}}},
      {"rti restores sr", {"rti"}, 1, {{"sp", 1}, {"ssh1", 0x55}, {"ssl1", 0x0305}}, {{"pc", 0x55}, {"sr", 0x305}, {"sp", 0}}},
      {"a pop from an empty stack", {"move ssh,x0"}, 1, {}, {{"x0", 0}, {"sp", 0x3F}}},
      {"a push of ssh", {"move x0,ssh"}, 1, {{"x0", 0x123456}}, {{"sp", 1}, {"ssh1", 0x3456}}},
      {"the sixteenth push is lost with the stack error", {"move x0,ssh"}, 1, {{"sp", 15}, {"x0", 9}}, {{"sp", 0x10}, {"ssh0", 0}}},
      // rep #3 of asl: three iterations, lc back to its value before.
      {"rep repeats the next instruction", {"rep #3", "asl a"}, 4, {{"a", 1}, {"lc", 0x77}},
       {{"a", 8}, {"lc", 0x77}, {"pc", ORG + 2}}},
      {"do loop of two iterations restores la, lc and sp", {"do #2,$44", "add x0,a", "add x0,a", "nop"}, 5,
       {{"x0", 0x010000}, {"la", 0x11}, {"lc", 0x22}},
       {{"a", A56(0, 0x040000, 0)}, {"la", 0x11}, {"lc", 0x22}, {"sp", 0}, {"pc", ORG + 4}, {"sr", 0x310}}},
      {"do with a count of 1 runs once", {"do #1,$43", "add x0,a"}, 2, {{"x0", 0x010000}},
       {{"a", A56(0, 0x010000, 0)}, {"pc", ORG + 3}, {"sp", 0}}},
      {"enddo leaves the loop", {"do #5,$43", "enddo"}, 2, {{"la", 0x11}, {"lc", 0x22}}, {{"la", 0x11}, {"lc", 0x22}, {"sp", 0}, {"sr", 0x300}}},
      {"tcc copies when the condition holds", {"tgt x0,a r0,r1"}, 1, {{"x0", 0x800000}, {"r0", 0x44}},
       {{"a", A56(0xFF, 0x800000, 0)}, {"r1", 0x44}}},
      {"tcc does nothing when it fails", {"tlt x0,a"}, 1, {{"x0", 0x800000}}, {{"a", 0}}},
      {"and into ccr", {"and #$fe,ccr"}, 1, {{"sr", 0x301}}, {{"sr", 0x300}}},
      {"or into mr", {"or #$04,mr"}, 1, {}, {{"sr", 0x700}}},
      {"short immediate into m0", {"move #$5,m0"}, 1, {}, {{"m0", 5}}},
      {"X memory into lc keeps 16 bits", {"move x:$3,lc"}, 1, {{"x:3", 0x123456}}, {{"lc", 0x3456}}},
      {"P memory into x0", {"move p:$1a0,x0"}, 1, {{"p:1a0", 0xABCDEF}}, {{"x0", 0xABCDEF}, {"pc", ORG + 2}}},
      {"P memory takes a limited accumulator, S stays", {"move a,p:$1a0"}, 1, {{"a", A56(1, 0x400000, 0)}},
       {{"p:1a0", 0x7FFFFF}, {"sr", 0x340}}},
      {"x0 into P memory by a register", {"move x0,p:(r2)+"}, 1, {{"x0", 0x13}, {"r2", 0x1a0}}, {{"p:1a0", 0x13}, {"r2", 0x1a1}}},
      // norm with U set and Z clear: a shifts left, r0 counts down.
      {"norm step left", {"norm r0,a"}, 1, {{"sr", 0x310}, {"a", 1}, {"r0", 5}}, {{"a", 2}, {"r0", 4}, {"sr", 0x310}}},
      {"norm step right with E", {"norm r0,a"}, 1, {{"sr", 0x320}, {"a", A56(1, 0, 0)}, {"r0", 5}}, {{"a", A56(0, 0x800000, 0)}, {"r0", 6}, {"sr", 0x320}}},
      // 2·0.125 - 0.5 = -0.25: the quotient bit C is 0.
      {"div step", {"div x0,a"}, 1, {{"x0", 0x400000}, {"a", A56(0, 0x100000, 0)}}, {{"a", A56(0xFF, 0xE00000, 0)}, {"sr", 0x300}}},
      // 2^15 · 0.5 · 2 = 2^38: $004000 in the middle.
      {"mpy by a power of two", {"mpy y1,#8,a"}, 1, {{"y1", 0x400000}}, {{"a", A56(0, 0x004000, 0)}}},
      {"inc", {"inc b"}, 1, {{"b", A56(0xFF, 0xFFFFFF, 0xFFFFFF)}}, {{"b", 0}, {"sr", 0x315}}},
      {"dec", {"dec a"}, 1, {}, {{"a", A56(0xFF, 0xFFFFFF, 0xFFFFFF)}, {"sr", 0x319}}},
      {"movep into the peripheral space", {"movep x:(r0),x:<<$ffe0"}, 1, {{"x:0", 0x5A}}, {{"x:ffe0", 0x5A}}},
  };
  // Each case builds its own state, so the cases that end with a stack error don't disturb the
  // ones after them.
  for (const hand_case& c : cases) run_case(c, ref::CFG_81022);
}

}  // namespace
}  // namespace DSP_NS
