// Scanner, grammar records and printer.
#include <gtest/gtest.h>

#include "kiv/kiv.h"
#include "kiv_test_util.h"

using namespace kiv;
using kivtest::parse;
using kivtest::print;

namespace {

// Gives the token classes of one line, T_END included. The scanner's verdict goes to ok instead of
// being asserted here, so a test can feed a line that must fail; a caller that passes no ok checks
// the classes alone.
std::vector<int> classes(const std::string& line, bool* ok = nullptr) {
  std::vector<kiv_token> toks;
  int n = 0;
  bool r = kiv_scan_line(line.data(), line.size(), toks, &n);
  if (ok) *ok = r;
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(toks[i].cls);
  return out;
}

// Prints an operand the way the kiv printer does, plus a prime when OPF_MODIFIED is set. The prime
// separates a register changed by its addressing mode from one loaded with a value: "move
// x:(r0)+,x0" lists x0 and r0' as its outputs.
std::string reg_text(const kiv_operand* o) {
  // This test has to come before the printer is called, since the sticky record would add nothing
  // to the list and its place could not be checked.
  if (o->kind == KIND_REG && o->regno == REG_STICKY) return "sticky";  // no text of its own
  std::string s;
  kiv_print_operand(o, s);
  if (o->flags & OPF_MODIFIED) s += "'";
  return s;
}

// "opcode/subop/class in:[..] out:[..]" of one operation.
std::string describe(const kiv_operation* op) {
  std::string s = kiv_opcode_names[op->opcode];
  s += "/";
  s += kiv_sub_op_names[op->subop];
  // The kind bits are printed as a decimal number and the barrier bit is masked out of it, to be
  // shown as a trailing B. A plain operation of kind 1 reads "1", a jump "1B".
  s += "/" + std::to_string(op->cls & CL_KINDS) + ((op->cls & CL_BARRIER) ? "B" : "");
  s += " in:";
  for (int i = 0; i < op->n_in; ++i) s += (i ? "," : "") + reg_text(op->in[i]);
  s += " out:";
  for (int i = 0; i < op->n_out; ++i) s += (i ? "," : "") + reg_text(op->out[i]);
  return s;
}

}  // namespace

// The expectations on kiv_loop_flag depend on the order of the scans: the flag is global, set by
// the loop_beg line and cleared by the loop_end line after it.
TEST(KivScan, TokenRulesAndPriorities) {
  // Opcodes are matched in lower case only; in capitals they are ordinary identifiers.
  EXPECT_EQ(classes("MOVE Add"), (std::vector<int>{T_IDENT, T_IDENT, T_END}));
  EXPECT_EQ(classes("move movep add"), (std::vector<int>{T_MOVE, T_MOVE, T_ADD_OP, T_END}));
  EXPECT_EQ(classes("hx"), (std::vector<int>{T_IDENT, T_END}));
  EXPECT_EQ(classes("h1,hh1"), (std::vector<int>{T_IDENT, ',', T_IDENT, T_END}));
  // The blank matters: "x :" is the register pair followed by a colon, while "x:" in the next line
  // is a single memory-space token.
  EXPECT_EQ(classes("x :"), (std::vector<int>{T_XY_PAIR, ':', T_END}));
  EXPECT_EQ(classes("x:y:l:p:"), (std::vector<int>{T_XMEM, T_YMEM, T_LMEM, T_PMEM, T_END}));
  // Register numbers end at 7, so n8 and r8 fall back to identifiers, as does a3, which is no part
  // of an accumulator.
  EXPECT_EQ(classes("n n8 r8 a3 a10 ab"),
            (std::vector<int>{T_N_REG, T_IDENT, T_IDENT, T_IDENT, T_ACC_PART, T_ACC, T_END}));
  // 089 makes two numbers, because a leading 0 starts an octal number and 8 is not an octal digit:
  // the scanner takes 0, then 89.
  EXPECT_EQ(classes("#$ 089"), (std::vector<int>{'$', T_NUMBER, T_NUMBER, T_END}));
  // A directive takes the rest of the line into its one token, operands and comment included.
  EXPECT_EQ(classes("  .org p:0 ; c"), (std::vector<int>{T_DIRECTIVE, T_END}));
  EXPECT_EQ(classes("nop ;;;;kiv:loop_beg x"), (std::vector<int>{T_NOOPERAND_OP, T_EOL, T_END}));
  EXPECT_EQ(kiv_loop_flag, 1);
  EXPECT_EQ(classes(";;;;kiv:loop_end"), (std::vector<int>{T_EOL, T_END}));
  EXPECT_EQ(kiv_loop_flag, 0);
  // A marker must be spelled out in full; cut short, it is an ordinary comment.
  EXPECT_EQ(classes(";;;;kiv:loop"), (std::vector<int>{T_COMMENT, T_END}));
  EXPECT_EQ(classes("\bnop"), (std::vector<int>{T_EOL, T_NOOPERAND_OP, T_END}));
  EXPECT_EQ(classes("jhs jslo tgt debugle jset"),
            (std::vector<int>{T_JUMP_OP, T_JUMP_OP, T_TCC_OP, T_NOOPERAND_OP, T_BITJUMP_OP, T_END}));
  // A lone h skipped as a blank, and numbers past 32 bits, fail the line.
  bool ok = true;
  classes("move h,x0", &ok);
  EXPECT_FALSE(ok);
  classes("move #1, h1", &ok);  // the blank and the h are one skipped run
  EXPECT_FALSE(ok);
  // 4294967296 is 2 to the 32nd, the first value that needs a 33rd bit; $7FFFFFFF below is the
  // largest signed 32-bit value and must pass.
  classes("move #4294967296,x0", &ok);
  EXPECT_FALSE(ok);
  classes("move #$7FFFFFFF,x0", &ok);
  EXPECT_TRUE(ok);
}

TEST(KivScan, NumberValues) {
  std::vector<kiv_token> toks;
  int n = 0;
  std::string line = "$1F 017 089 2147483647";
  ASSERT_TRUE(kiv_scan_line(line.data(), line.size(), toks, &n));
  // Four words give six tokens: 089 counts twice and T_END is the last.
  ASSERT_EQ(n, 6);
  // Hexadecimal 1F is 16 + 15, and octal 017 is 8 + 7.
  EXPECT_EQ(toks[0].num, 31);
  EXPECT_EQ(toks[1].num, 15);
  EXPECT_EQ(toks[2].num, 0);
  EXPECT_EQ(toks[3].num, 89);
  EXPECT_EQ(toks[4].num, 2147483647);
}

// The records each rule builds.
TEST(KivGrammar, OperationRecords) {
  // Each string is what describe() returns, so the order of the inputs and outputs is checked
  // along with their presence. An empty list means the parser must reject the line.
  struct { const char* line; std::vector<std::string> ops; } cases[] = {
    {"mpy x0,y0,a", {"mpy/NO_SUB_OPR/2 in:x0,y0,mr,ccr out:a,ccr"}},
    {"mpy -x0,y0,a", {"mpy/NEGATE_MULT/2 in:x0,y0,mr,ccr out:a,ccr"}},
    {"mpy x0,#3,a", {"mpy/NO_SUB_OPR/1 in:x0,#3,mr,ccr out:a,ccr"}},
    {"mac x0,y0,b", {"mac/NO_SUB_OPR/2 in:x0,y0,b,mr,ccr out:b,ccr"}},
    {"move x0,m2", {"move/NO_SUB_OPR/1 in:x0,r2 out:m2,r2"}},
    {"move m2,x0", {"move/NO_SUB_OPR/1B in:m2 out:x0"}},
    {"move x0,omr", {"move/NO_SUB_OPR/1B in:x0 out:omr"}},
    {"move x:(r0)+,x0", {"move/NO_SUB_OPR/8 in:x:(r0)+,r0 out:x0,r0'"}},
    {"move (r1)+n5", {}},  // offset register of another index
    {"move (r1)+n1", {"update/NO_SUB_OPR/4 in:(r1)+n1,r1,n1 out:r1'"}},
    {"inc a", {"inc/NO_SUB_OPR/1 in:a,mr out:a,ccr"}},
    {"dec b", {"dec/NO_SUB_OPR/1 in:b,mr out:b,ccr"}},
    {"rol a", {"rol/ROTATE/2 in:a1,ccr,mr out:a1,ccr"}},
    {"lsr b", {"lsr/LOGIC_SHIFT/2 in:b1,mr,ccr out:b1,ccr"}},
    {"clr b", {"clr/NO_SUB_OPR/2 in:mr,ccr out:b,ccr"}},
    {"adc x,a", {"adc/CC_AS_INPUT/2 in:x,a,ccr,mr out:a,ccr"}},
    {"tst b", {"tst/NO_SUB_OPR/2 in:b,mr,ccr out:ccr"}},
    {"tfr x0,a", {"tfr/NO_SUB_OPR/2 in:x0 out:a"}},
    // A conditional transfer may leave its destinations as they were, so it
    // reads them; norm steps by the flags.
    {"tgt x0,a r0,r1", {"t/gt/1 in:x0,r0,ccr,a,r1 out:a,r1"}},
    {"tlt y1,b", {"t/lt/1 in:y1,ccr,b out:b"}},
    {"lua (r0)+n0,r1", {"lua/NO_SUB_OPR/1 in:(r0)+n0,r0,n0 out:r1"}},
    {"norm r3,a", {"norm/NO_SUB_OPR/1 in:r3,a,ccr,mr out:r3,a,ccr"}},
    {"andi #$fe,ccr", {"andi/NO_SUB_OPR/1 in:#254,ccr,sticky out:ccr,sticky"}},
    {"jhs exit", {"j/cc/1B in:exit,ccr out:"}},
    {"rep #4", {"rep/NO_SUB_OPR/1B in:#4 out:"}},
    {"btst #1,x:(r2)+", {"btst/NO_SUB_OPR/1 in:#1,x:(r2)+,ccr,r2 out:ccr,r2'"}},
    {"add x0,a x:(r0)+,x0 y:(r4)+,y0",
     {"add/NO_SUB_OPR/2 in:x0,a,mr out:a,ccr", "move/NO_SUB_OPR/8 in:x:(r0)+,r0 out:x0,r0'",
      "move/NO_SUB_OPR/16 in:y:(r4)+,r4 out:y0,r4'"}},
    {"move a,x0 y:(r4)+,y1", {"move/NO_SUB_OPR/64 in:a,mr,sticky out:x0", "move/NO_SUB_OPR/16 in:y:(r4)+,r4 out:y1,r4'"}},
    // Immediate to memory and memory to memory list their address registers
    // too, so they cannot move across a write of them.
    {"move #5,x:(r0)", {"move/NO_SUB_OPR/8 in:#5,r0 out:x:(r0)"}},
    {"move x:(r0)+,y:(r1)", {"move/NO_SUB_OPR/8 in:x:(r0)+,r0,r1 out:y:(r1),r0'"}},
    {"move #5,x0", {"move/NO_SUB_OPR/8 in:#5 out:x0"}},
    {"move p:(r3)+,x0", {"move/NO_SUB_OPR/1 in:p:(r3)+,r3 out:x0,r3'"}},
    {"move l:(r2),a10", {"move/NO_SUB_OPR/32 in:l:(r2),r2 out:a10"}},
    {"loop move x0,y0", {}},
    {"move x0,y0,a1", {}},
    {"move a,b b,a", {}},  // two register moves are not a form of the grammar
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    kiv_instruction* ins = parse(c.line);
    if (c.ops.empty()) {
      EXPECT_EQ(ins, nullptr);
      continue;
    }
    ASSERT_NE(ins, nullptr);
    // Stops the test on a wrong count, as the loop below indexes c.ops by the instruction's own
    // number of operations.
    ASSERT_EQ(ins->n_ops, c.ops.size());
    for (int k = 0; k < ins->n_ops; ++k) EXPECT_EQ(describe(ins->ops[k]), c.ops[k]);
    kiv_instruction_free(ins);
  }
}

// One kiv_line is reused for all the calls. Only a line that parsed as an instruction leaves a
// record in instr, which the caller has to free before the next parse overwrites the pointer.
TEST(KivGrammar, LineKinds) {
  kiv_line l;
  std::string s = "   ; note";
  kiv_parse_line(s.data(), s.size(), &l);
  EXPECT_TRUE(l.ok);
  EXPECT_EQ(l.kind, LINE_TEXT);
  // A comment line loses its leading blanks, whereas the directive below keeps its tab. Both gain
  // a newline.
  EXPECT_EQ(l.text, "; note\n");
  s = "\t.org p:$0 ; c";
  kiv_parse_line(s.data(), s.size(), &l);
  EXPECT_EQ(l.kind, LINE_DIRECTIVE);
  EXPECT_EQ(l.text, "\t.org p:$0 ; c\n");
  s = "";
  kiv_parse_line(s.data(), s.size(), &l);
  EXPECT_EQ(l.kind, LINE_TEXT);
  EXPECT_EQ(l.text, "\n");
  s = "nop ; why";
  kiv_parse_line(s.data(), s.size(), &l);
  EXPECT_EQ(l.kind, LINE_INSTR);
  // For an instruction the text holds just the trailing comment; the instruction itself is in
  // instr.
  EXPECT_EQ(l.text, "; why\n");
  kiv_instruction_free(l.instr);
  // Nesting deeper than the parser allows fails like a syntax error.
  s = "move #" + std::string(3000, '(') + "1" + std::string(3000, ')') + ",x0";
  kiv_parse_line(s.data(), s.size(), &l);
  EXPECT_FALSE(l.ok);
  // So do endless operator chains (their trees are walked recursively).
  s = "move #1";
  for (int i = 0; i < 100000; ++i) s += "+1";
  kiv_parse_line(s.data(), s.size(), &l);
  EXPECT_FALSE(l.ok);
  s = "move #1";
  for (int i = 0; i < 1500; ++i) s += "+1";
  // The joined string is a temporary that lives until the end of this statement, long enough for
  // the call. The 3 is the length of ",x0".
  kiv_parse_line((s + ",x0").data(), s.size() + 3, &l);
  EXPECT_TRUE(l.ok);
  kiv_instruction_free(l.instr);
}

TEST(KivPrinter, SlotOrderAndForms) {
  // The printed form is fixed, whatever the input looked like: an ALU operation first, then an
  // immediate move, a register move, the X move and the Y move. So "x:(r0)+,x0 a,y0" comes out
  // with a,y0 in front. Numbers turn decimal ($10 becomes 16), compound expressions get
  // parentheses, and an unsigned multiply gains a plus sign. A null out marks a line the parser
  // must reject.
  struct { const char* in; const char* out; } cases[] = {
    {"move y:(r4)+,y0 a,x0", "\tmove\ta,x0\ty:(r4)+,y0\n"},
    {"move y:(r4)+,y0 x:(r0)+,x0", nullptr},  // not a form: the X move comes first
    {"move a,x0 y:(r4)+,y0", "\tmove\ta,x0\ty:(r4)+,y0\n"},
    {"move x:(r0)+,x0 a,y0", "\tmove\ta,y0\tx:(r0)+,x0\n"},
    {"mpy x0,y0,a", "\tmpy\t+x0,y0,a\n"},
    {"tcc x0,a", "\ttcc\tx0,a\t\n"},
    {"tgt x0,b r0,r1", "\ttgt\tx0,b\tr0,r1\n"},
    // The assembler reads an immediate move only in the first field.
    {"move b,y1 #22,x1", "\tmove\t#>22,x1\tb,y1\n"},
    {"add x0,a b,y0 #5,x1", "\tadd\tx0,a\t#>5,x1\tb,y0\n"},
    {"norm r0,a", "\tnorm\tr0,a\n"},
    {"add a,b (r0)+", "\tadd\ta,b\t(r0)+\n"},
    {"move #(1+2)*-3,x0", "\tmove\t#((1+2)*(-3)),x0\n"},
    {"move #--3,x0", nullptr},
    {"move #(1+2)*(-3),x0", "\tmove\t#((1+2)*(-3)),x0\n"},
    {"move x:<<$10,x0", "\tmove\tx:<<16,x0\n"},
    {"jmp >lab+1", "\tjmp\t>(lab+1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    kiv_instruction* ins = parse(c.in);
    if (!c.out) {
      EXPECT_EQ(ins, nullptr);
      continue;
    }
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(print(ins), c.out);
    kiv_instruction_free(ins);
  }
}

// Compares addresses to show that operations and operands are duplicated, then frees the original
// and prints the copy, which must not lean on anything just freed.
TEST(KivRecords, CopiesAreDeepAndSharedRecordsStay) {
  kiv_instruction* ins = parse("add x0,a x:(r0)+,x0");
  ASSERT_NE(ins, nullptr);
  kiv_instruction* c = kiv_instruction_copy(ins);
  EXPECT_NE(c->ops[0], ins->ops[0]);
  EXPECT_NE(c->ops[1]->in[0], ins->ops[1]->in[0]);
  // The second output of the add is ccr. Both instructions point to this one record, so freeing
  // either of them must leave it in place for the other.
  EXPECT_EQ(c->ops[0]->out[1], &kiv_ccr_operand);  // the shared ccr is not copied
  EXPECT_EQ(print(c), print(ins));
  kiv_instruction_free(ins);
  // The expected text is written out because the original can no longer be printed.
  EXPECT_EQ(print(c), "\tadd\tx0,a\tx:(r0)+,x0\n");
  kiv_instruction_free(c);
}
