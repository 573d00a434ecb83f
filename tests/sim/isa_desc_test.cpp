// The instruction-set analysis descriptor: the analysis decoder on the edge
// cases of the design (conditions and taken flags, bit jumps, do, immediate
// moves, long and XY moves, movep/movec/movem, extended-core words per core,
// 16-bit halves), its counting into a counter array, and the descriptor's
// tables. Each hand-encoded word is checked against the disassembler's text
// first, so a wrong encoding in the test shows as such.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "isa/dis.h"
#include "sim/core/dec_legal.h"
#include "sim/core/isa_desc.h"

namespace DSP_NS {
namespace {

constexpr uint32_t MODEL_81011 = 0x2, MODEL_81022 = 0x4;

std::string dis(uint32_t w0, uint32_t w1 = 0) {
  char text[DIS_TEXT_SIZE];
  const uint32_t words[2] = {w0, w1};
  dis_line_v4(words, text, 0, 0, nullptr);
  return text;
}

// A program memory of words, read through the decoder's read function.
struct program {
  std::map<uint32_t, uint32_t> words;
  uint32_t rep = 0;
  isa_env env{};
  program(uint32_t model_bits = MODEL_81022, uint32_t sr = 0x300) {
    env.read = [](void* user, int space, uint32_t address, uint32_t* word) {
      auto* p = static_cast<program*>(user);
      if (space != 0) return 0;
      auto it = p->words.find(address);
      *word = it == p->words.end() ? 0 : it->second;
      return 1;
    };
    env.user = this;
    env.model_bits = model_bits;
    env.sr = sr;
    env.omr = 2;
    env.rep_flag = &rep;
  }
  isa_decoded decode(uint32_t address, uint32_t next_pc) {
    isa_decoded r;
    std::memset(&r, 0, sizeof r);
    isa_decode_at(&env, address, next_pc, &r);
    return r;
  }
  // The instruction at $100, executed, with the pc that followed it.
  isa_decoded at(uint32_t w0, uint32_t w1 = 0, uint32_t next_pc = 0x200) {
    words[0x100] = w0;
    words[0x101] = w1;
    return decode(0x100, next_pc);
  }
};

void expect_operand(const isa_operand& o, int32_t kind, int32_t reg, uint32_t value, int32_t space,
                    const char* what) {
  EXPECT_EQ(o.kind, kind) << what;
  EXPECT_EQ(o.reg, reg) << what;
  EXPECT_EQ(o.value, value) << what;
  EXPECT_EQ(o.space, space) << what;
}
int moves_of(const isa_decoded& r) {
  int n = 0;
  for (const isa_move_node* m = r.moves; m; m = m->next) ++n;
  return n;
}

TEST(SimIsaDesc, ConditionalJumpsAndTheirCountingClass) {
  program p;  // sr $300: Z clear
  ASSERT_EQ(dis(0x0EA100), "jeq <$100");
  isa_decoded jeq = p.at(0x0EA100);
  EXPECT_EQ(jeq.mnemonic, ISA_MN_JMP);
  EXPECT_EQ(jeq.condition, 10);
  EXPECT_EQ(jeq.taken, 0);
  EXPECT_EQ(isa_count_class(&jeq), 95);
  EXPECT_EQ(isa_is_conditional(&jeq), 1);
  expect_operand(jeq.ops[0], ISA_K_ABS, 0, 0x100, ISA_SP_P, "target");

  ASSERT_EQ(dis(0x0C0100), "jmp <$100");
  isa_decoded jmp = p.at(0x0C0100);
  EXPECT_EQ(jmp.condition, 16);
  EXPECT_EQ(jmp.taken, 1);
  EXPECT_EQ(isa_count_class(&jmp), ISA_MN_JMP);
  EXPECT_EQ(isa_is_conditional(&jmp), 0);

  p.env.sr = 0x300 | 0x4;  // Z set: jeq holds
  EXPECT_EQ(p.at(0x0EA100).taken, 1);

  ASSERT_EQ(dis(0x0BE0A2), "jsne (r0)");
  isa_decoded jsne = p.at(0x0BE0A2);  // Z set: ne fails
  EXPECT_EQ(jsne.mnemonic, ISA_MN_JSR);
  EXPECT_EQ(isa_count_class(&jsne), 96);
  EXPECT_EQ(isa_is_call(&jsne), 1);
  EXPECT_EQ(jsne.taken, 0);
  expect_operand(jsne.ops[0], 5, 33, 0, ISA_SP_P, "(r0)");
}

TEST(SimIsaDesc, BitJumpTakenByWhereExecutionWent) {
  program p;
  ASSERT_EQ(dis(0x0A1083, 0x1234), "jclr #$3,x:<$10,$1234");
  isa_decoded fell = p.at(0x0A1083, 0x1234, 0x102);
  EXPECT_EQ(fell.mnemonic, ISA_MN_JCLR);
  EXPECT_EQ(fell.flags & ISA_F_TWO_WORDS, ISA_F_TWO_WORDS);
  EXPECT_EQ(fell.taken, 0);
  EXPECT_EQ(isa_is_conditional(&fell), 1);
  expect_operand(fell.ops[0], ISA_K_IMM, 0, 3, ISA_SP_NONE, "bit");
  expect_operand(fell.ops[1], ISA_K_ABS, 0, 0x10, ISA_SP_X, "address");
  expect_operand(fell.ops[2], ISA_K_ABS, 0, 0x1234, ISA_SP_P, "target");
  EXPECT_EQ(p.at(0x0A1083, 0x1234, 0x1234).taken, 1);

  // The bit operations and bit jumps by class: each class's mnemonic.
  struct {
    uint32_t word;
    const char* text;
    int32_t mnemonic;
  } forms[] = {
      {0x0BC465, "btst #$5,x0", 6},          {0x0BC445, "bchg #$5,x0", 2},
      {0x0AC465, "bset #$5,x0", 5},          {0x0AC445, "bclr #$5,x0", 3},
      {0x0BC425, "jsset #$5,x0,$0", 21},     {0x0BC405, "jsclr #$5,x0,$0", 18},
      {0x0AC425, "jset #$5,x0,$0", 19},      {0x0AC405, "jclr #$5,x0,$0", 17},
      {0x0B8465, "btst #$5,y:<<$ffc4", 6},   {0x0B84A5, "jsset #$5,x:<<$ffc4,$0", 21},
      {0x0A6045, "bclr #$5,y:(r0)", 3},      {0x0A60C5, "jclr #$5,y:(r0),$0", 17},
      {0x0A0405, "bclr #$5,x:<$4", 3},       {0x0B0485, "jsclr #$5,x:<$4,$0", 18},
  };
  for (auto& f : forms) {
    ASSERT_EQ(dis(f.word), f.text);
    EXPECT_EQ(p.at(f.word).mnemonic, f.mnemonic) << f.text;
  }
}

TEST(SimIsaDesc, DoRecordsItsCountAndTheFirstAddressAfterTheLoop) {
  program p;
  ASSERT_EQ(dis(0x060580, 0x0140), "do #<$5,$141");
  isa_decoded r = p.at(0x060580, 0x0140);
  EXPECT_EQ(r.mnemonic, ISA_MN_DO);
  expect_operand(r.ops[0], ISA_K_IMM, 0, 5, ISA_SP_NONE, "count");
  expect_operand(r.ops[1], ISA_K_ABS, 0, 0x141, ISA_SP_P, "end");
  EXPECT_EQ(r.flags & ISA_F_TWO_WORDS, ISA_F_TWO_WORDS);
  EXPECT_EQ(isa_loop_kind(&r), 1);
  EXPECT_EQ(isa_call_allowed(&r), 0);

  ASSERT_EQ(dis(0x0605A0), "rep #<$5");
  EXPECT_EQ(p.rep, 0u);
  isa_decoded rep = p.at(0x0605A0);
  EXPECT_EQ(rep.mnemonic, ISA_MN_REP);
  EXPECT_EQ(p.rep, 1u);
  EXPECT_EQ(rep.flags & ISA_F_TWO_WORDS, 0u);
}

TEST(SimIsaDesc, ImmediateShortMovesByDestination) {
  program p;
  ASSERT_EQ(dis(0x241200), "move #$12,x0");
  isa_decoded x0 = p.at(0x241200);
  EXPECT_EQ(x0.mnemonic, ISA_MN_MOVE);
  EXPECT_EQ(x0.flags, ISA_F_ALU_FORMAT);
  ASSERT_EQ(moves_of(x0), 1);
  expect_operand(x0.moves->ops[0], ISA_K_IMM, 0, 0x1200, ISA_SP_NONE, "#$12 to x0");
  expect_operand(x0.moves->ops[1], ISA_K_REG, 49, 0, ISA_SP_NONE, "x0");

  ASSERT_EQ(dis(0x301200), "move #$12,r0");
  isa_decoded r0 = p.at(0x301200);
  expect_operand(r0.moves->ops[0], ISA_K_IMM, 0, 0x12, ISA_SP_NONE, "#$12 to r0");
  expect_operand(r0.moves->ops[1], ISA_K_REG, 33, 0, ISA_SP_NONE, "r0");
}

TEST(SimIsaDesc, ParallelMovesBesideAnAluOperation) {
  program p;
  ASSERT_EQ(dis(0xF098D2), "mac y0,x0,a x:(r0)+,x0 y:(r4)+,y0");
  isa_decoded r = p.at(0xF098D2);
  EXPECT_EQ(r.mnemonic, 72);
  EXPECT_EQ(r.flags, ISA_F_ALU_FORMAT | ISA_F_ALU_OP);
  expect_operand(r.ops[0], ISA_K_REG, 52, 0, ISA_SP_NONE, "y0");
  expect_operand(r.ops[1], ISA_K_REG, 49, 0, ISA_SP_NONE, "x0");
  expect_operand(r.ops[2], ISA_K_REG, 1, 0, ISA_SP_NONE, "a");
  ASSERT_EQ(moves_of(r), 2);
  expect_operand(r.moves->ops[0], 4, 33, 0, ISA_SP_X, "x:(r0)+");
  expect_operand(r.moves->ops[1], ISA_K_REG, 49, 0, ISA_SP_NONE, "x0");
  expect_operand(r.moves->next->ops[0], 4, 37, 0, ISA_SP_Y, "y:(r4)+");
  expect_operand(r.moves->next->ops[1], ISA_K_REG, 52, 0, ISA_SP_NONE, "y0");

  ASSERT_EQ(dis(0xF098D6), "mac -y0,x0,a x:(r0)+,x0 y:(r4)+,y0");
  EXPECT_EQ(p.at(0xF098D6).flags & ISA_F_NEGATED, ISA_F_NEGATED);

  // A write exchanges the pair: the memory operand becomes the destination.
  ASSERT_EQ(dis(0x5E5800), "move a,y:(r0)+");
  isa_decoded w = p.at(0x5E5800);
  ASSERT_EQ(moves_of(w), 1);
  expect_operand(w.moves->ops[0], ISA_K_REG, 1, 0, ISA_SP_NONE, "a");
  expect_operand(w.moves->ops[1], 4, 33, 0, ISA_SP_Y, "y:(r0)+");

  // tcc: the transfer of address registers lands in operands 2 and 3.
  ASSERT_EQ(dis(0x03714A), "tgt x0,b r1,r2");
  isa_decoded t = p.at(0x03714A);
  EXPECT_EQ(t.mnemonic, ISA_MN_TCC);
  EXPECT_EQ(t.condition, 7);
  EXPECT_EQ(t.moves, nullptr);
  expect_operand(t.ops[0], ISA_K_REG, 49, 0, ISA_SP_NONE, "x0");
  expect_operand(t.ops[1], ISA_K_REG, 5, 0, ISA_SP_NONE, "b");
  expect_operand(t.ops[2], ISA_K_REG, 34, 0, ISA_SP_NONE, "r1");
  expect_operand(t.ops[3], ISA_K_REG, 35, 0, ISA_SP_NONE, "r2");
}

TEST(SimIsaDesc, MovepMovecMovemByOpcode) {
  program p;
  struct {
    uint32_t word;
    const char* text;
    int32_t mnemonic;
  } cases[] = {
      {0x08D8A0, "movep x:(r0)+,x:<<$ffe0", ISA_MN_MOVEP},
      {0x0858A0, "movep x:<<$ffe0,x:(r0)+", ISA_MN_MOVEP},
      {0x08D860, "movep p:(r0)+,x:<<$ffe0", ISA_MN_MOVEP},
      {0x08C420, "movep x0,x:<<$ffe0", ISA_MN_MOVEP},
      {0x05E020, "move x:(r0),m0", ISA_MN_MOVEC},
      {0x04C4BA, "move x0,omr", ISA_MN_MOVEC},
      {0x07D884, "move p:(r0)+,x0", ISA_MN_MOVEM},
      {0x070404, "move x0,p:<$4", ISA_MN_MOVEM},
  };
  for (auto& t : cases) {
    ASSERT_EQ(dis(t.word), t.text);
    isa_decoded r = p.at(t.word);
    EXPECT_EQ(r.mnemonic, t.mnemonic) << t.text;
    ASSERT_EQ(moves_of(r), 1) << t.text;
    if (t.mnemonic == ISA_MN_MOVEP) {
      const isa_operand& io = r.moves->ops[0].kind == ISA_K_ABS ? r.moves->ops[0] : r.moves->ops[1];
      EXPECT_GE(io.value, 0xFFC0u) << t.text;
    }
  }
  // Among legal words the opcode patterns pick exactly these classes.
  for (uint32_t w = 0x040000; w < 0x090000; ++w) {
    if (sim_dec_check_legal(w, MODEL_81022)) continue;
    uint32_t cls = dis_class_of(w);
    int32_t want = cls >= 65 && cls <= 67   ? ISA_MN_MOVEP
                   : cls >= 79 && cls <= 86 ? ISA_MN_MOVEC
                   : cls == 69 || cls == 70 ? ISA_MN_MOVEM
                                            : -2;
    isa_decoded r = p.at(w);
    if (want != -2) ASSERT_EQ(r.mnemonic, want) << std::hex << w;
    else ASSERT_TRUE(r.mnemonic != ISA_MN_MOVEP && r.mnemonic != ISA_MN_MOVEC && r.mnemonic != ISA_MN_MOVEM)
        << std::hex << w;
  }
}

TEST(SimIsaDesc, LegalityByCore) {
  // inc a and debug exist only on the extended core; on the base core they
  // match no row and are kept for the illegal-instruction interrupt.
  EXPECT_EQ(sim_dec_check_legal(0x000008, MODEL_81022), 0);
  EXPECT_EQ(sim_dec_check_legal(0x000008, MODEL_81011), 2);
  EXPECT_EQ(sim_dec_check_legal(0x000200, MODEL_81022), 0);
  EXPECT_EQ(sim_dec_check_legal(0x000200, MODEL_81011), 2);
  EXPECT_EQ(sim_class_of(0x000200, MODEL_81022), 94u);
  EXPECT_EQ(sim_class_of(0x000200, MODEL_81011), 108u);
  // An undefined operation byte is illegal everywhere and runs as a no-operation.
  EXPECT_EQ(sim_dec_check_legal(0x200004, MODEL_81022), 1);
  EXPECT_EQ(sim_dec_check_legal(0x200004, MODEL_81011), 1);
  EXPECT_EQ(sim_dec_check_legal(0x200013, MODEL_81011), 0);
}

TEST(SimIsaDesc, ExtendedCoreWordsByCore) {
  ASSERT_EQ(dis(0x000008), "inc a");
  program ext(MODEL_81022), base(MODEL_81011);
  isa_decoded on_ext = ext.at(0x000008);
  EXPECT_EQ(on_ext.mnemonic, ISA_MN_MOVE);
  EXPECT_EQ(on_ext.flags, ISA_F_ALU_FORMAT);
  isa_decoded on_base = base.at(0x000008);
  EXPECT_EQ(on_base.mnemonic, ISA_MN_NOP);
  EXPECT_EQ(on_base.condition, 16);
  EXPECT_EQ(on_base.ops[0].kind, ISA_K_NONE);
  // The failed decode at the next pc is no instruction: nothing is counted.
  base.words[0x100] = 0x000008;
  isa_decoded none = base.decode(0x100, 0x100);
  EXPECT_EQ(none.mnemonic, ISA_MN_NONE);
  EXPECT_EQ(isa_mnemonic_name(none.mnemonic), nullptr);
  std::vector<uint32_t> counters(ISA_COUNTERS_USED, 1);  // every class marked
  std::vector<uint32_t> before = counters;
  isa_count_operand_kinds(&none, counters.data());
  isa_count_parallel_moves(&none, counters.data());
  EXPECT_EQ(counters, before);
  // debug ($000200): class 108 on every core, legal only on the extended one.
  EXPECT_EQ(ext.at(0x000200).mnemonic, ISA_MN_MOVE);
  EXPECT_EQ(base.at(0x000200).mnemonic, ISA_MN_NOP);
  // A word no core allows (an undefined operation byte) is nop on both.
  EXPECT_EQ(ext.at(0x200004).mnemonic, ISA_MN_NOP);
}

TEST(SimIsaDesc, TwoWordInstructionInHalves) {
  program p;
  p.env.halves = true;
  // jmp >$2ABCD: opcode $0AF080 as halves $F080 and $0A; the second word's
  // halves $ABCD and $FE, of which only the low two bits count.
  ASSERT_EQ(dis(0x0AF080, 0x2ABCD), "jmp >$2abcd");
  p.words[0x100] = 0xF080;
  p.words[0x101] = 0x0A;
  p.words[0x102] = 0xABCD;
  p.words[0x103] = 0xFE;
  isa_decoded r = p.decode(0x100, 0x200);
  EXPECT_EQ(r.opcode, 0x0AF080u);
  EXPECT_EQ(r.second, 0x2ABCDu);
  EXPECT_EQ(r.mnemonic, ISA_MN_JMP);
  expect_operand(r.ops[0], ISA_K_ABS, 0, 0x2ABCD, ISA_SP_P, "target");
}

TEST(SimIsaDesc, CountsOperandKindsAndParallelMoves) {
  program p;
  std::vector<uint32_t> c(ISA_COUNTERS_USED, 0);
  c[13 + 0] = 1;  // the profiler reports the moves of class 0 (plain moves)
  ASSERT_EQ(dis(0x48D800), "move l:(r0)+,a");
  isa_decoded l = p.at(0x48D800);
  isa_count_parallel_moves(&l, c.data());
  EXPECT_EQ(c[2813], 1u);
  EXPECT_EQ(c[3023], 1u);
  EXPECT_EQ(c[3025], 1u);
  ASSERT_EQ(dis(0xF09800), "move x:(r0)+,x0 y:(r4)+,y0");
  isa_decoded xy = p.at(0xF09800);
  isa_count_parallel_moves(&xy, c.data());
  EXPECT_EQ(c[2813], 2u);
  EXPECT_EQ(c[3023], 2u);
  EXPECT_EQ(c[3025], 1u);
  isa_decoded one = p.at(0x241200);
  isa_count_parallel_moves(&one, c.data());
  EXPECT_EQ(c[2613], 1u);
  EXPECT_EQ(c[3021], 1u);
  // Unmarked classes count nothing; a paired move counts as paired.
  isa_decoded mac = p.at(0xF098D2);
  isa_count_parallel_moves(&mac, c.data());
  EXPECT_EQ(c[2813 + 72], 0u);
  c[13 + 72] = 1;
  isa_count_parallel_moves(&mac, c.data());
  EXPECT_EQ(c[2813 + 72], 1u);
  EXPECT_EQ(c[3024], 1u);

  // Operand kinds: mac counts Multiplication with its second source; the
  // moves count as sources and targets.
  std::vector<uint32_t> k(ISA_COUNTERS_USED, 0);
  isa_count_operand_kinds(&mac, k.data());
  const int mul = 3027, src = 3027 + 16 * 7, dst = 3027 + 16 * 8;
  EXPECT_EQ(k[mul], 1u);
  EXPECT_EQ(k[mul + 12], 1u);
  EXPECT_EQ(k[src], 2u);
  EXPECT_EQ(k[src + 5], 2u);
  EXPECT_EQ(k[dst], 2u);
  EXPECT_EQ(k[dst + 12], 2u);
  uint32_t total = 0;
  for (uint32_t v : k) total += v;
  EXPECT_EQ(total, 10u);
  // jmp: Control with its target.
  std::vector<uint32_t> j(ISA_COUNTERS_USED, 0);
  isa_decoded jmp = p.at(0x0C0100);
  isa_count_operand_kinds(&jmp, j.data());
  EXPECT_EQ(j[3027 + 16 * 5], 1u);
  EXPECT_EQ(j[3027 + 16 * 5 + 9], 1u);
}

TEST(SimIsaDesc, DescriptorTables) {
  EXPECT_EQ(isa_family.category_count, 9);
  EXPECT_EQ(isa_family.mnemonic_count, 102);
  EXPECT_STREQ(isa_family.category_names[3], "Bit field & Multi-bit shift");
  EXPECT_STREQ(isa_family.category_members[6], "(do)");
  EXPECT_EQ(isa_family.decode_at, &isa_decode_at);
  EXPECT_STREQ(isa_mnemonic_name(95), "jcc");
  EXPECT_STREQ(isa_mnemonic_name(0), "move");
  EXPECT_STREQ(isa_mnemonic_name(101), "movep");
  EXPECT_EQ(isa_mnemonic_name(102), nullptr);
  const char* names[ISA_CATEGORIES * ISA_KIND_CLASSES] = {};
  isa_mode_names(names);
  EXPECT_STREQ(names[5 * 16 + 14], "opcode relative_indirect");
  EXPECT_STREQ(names[8 * 16 + 13], "opcode src,s:(Rn+absolute)");
  EXPECT_EQ(names[0], nullptr);

  program p;
  isa_decoded r = p.at(0x0C0100);
  std::string line = isa_listing_line(&r);
  EXPECT_EQ(line, "        jmp <$100\r\n");

  isa_decoded rts = p.at(0x00000C);
  EXPECT_EQ(isa_is_return(&rts), 1);
  isa_decoded stop = p.at(0x000087);
  EXPECT_EQ(stop.flags & ISA_F_STOP_WAIT, ISA_F_STOP_WAIT);
  EXPECT_EQ(isa_call_allowed(&stop), 0);
  // Without a profiler nothing is written.
  isa_decoded untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);
  isa_decode_at(nullptr, 0x100, 0x101, &untouched);
  EXPECT_EQ(untouched.address, 0x5A5A5A5Au);
}

}  // namespace
}  // namespace DSP_NS
