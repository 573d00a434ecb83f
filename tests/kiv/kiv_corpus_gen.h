// The generated corpus of kiv's tests: label-free blocks of 2 to 50
// instructions of random forms, with and without loop markers, and a runner
// of the real kiv program on a text (KIV_BIN names it).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "kiv_symbolic.h"

namespace kivcorpus {

using kivsym::lines_of;

// Turns a seed into assembler text and can pass text through the real kiv. A single generator
// state is handed down by reference from corpus() through instruction(), moves() and alu() to the
// operand helpers, so each draw shifts all later ones: adding a form or a draw changes the whole
// text after it. corpus() keeps a drawn word only if the parser takes it, so the helpers may
// combine operands freely. run_kiv() is separate and works on whatever text it is given.
struct rng {
  uint64_t s;
  unsigned operator()(unsigned n) {
    // The state wraps modulo 2^64. The low bits of such a generator repeat with short periods, so
    // the result comes from the top 31 bits. n must not be 0.
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((s >> 33) % n);
  }
};

// One draw picks an entry with about equal chance, and an entry listed twice would come up twice
// as often. The list must not be empty, since its size is the divisor of the draw.
inline std::string pick(rng& r, std::initializer_list<const char*> l) {
  return *(l.begin() + r(static_cast<unsigned>(l.size())));
}

inline std::string areg(rng& r, int half) {  // half: 0 r0-r3, 1 r4-r7, -1 any
  // With half 1 and a draw of 2 this gives 1 * 4 + 2 = 6, that is r6.
  int k = half < 0 ? r(8) : half * 4 + r(4);
  return std::to_string(k);
}

inline std::string mem(rng& r, const char* space, int half, bool pair_mode) {
  std::string k = areg(r, half);
  std::string ea;
  // Pair mode stops at the first four forms, which are the ones a double X and Y move can encode.
  // An offset register carries the same number as its address register, so k is drawn once and
  // used for both.
  switch (r(pair_mode ? 4 : 7)) {
    case 0: ea = "(r" + k + ")"; break;
    case 1: ea = "(r" + k + ")+"; break;
    case 2: ea = "(r" + k + ")-"; break;
    case 3: ea = "(r" + k + ")+n" + k; break;
    case 4: ea = "-(r" + k + ")"; break;
    case 5: ea = "(r" + k + "+n" + k + ")"; break;
    default: ea = "<$" + std::to_string(r(64)); break;
  }
  return std::string(space) + ":" + ea;
}

inline std::string acc(rng& r) { return pick(r, {"a", "b"}); }
inline std::string xr(rng& r) { return pick(r, {"x0", "x1", "y0", "y1"}); }
inline std::string dreg(rng& r) { return pick(r, {"a", "b", "x0", "x1", "y0", "y1"}); }

inline std::string alu(rng& r) {
  switch (r(16)) {
    case 0: return "add " + xr(r) + "," + acc(r);
    case 1: return "sub " + acc(r) + "," + acc(r);
    case 2: return "mac " + xr(r) + "," + xr(r) + "," + acc(r);
    case 3: return "mpy -" + xr(r) + "," + xr(r) + "," + acc(r);
    case 4: return "clr " + acc(r);
    case 5: return "tst " + acc(r);
    case 6: return "cmp " + xr(r) + "," + acc(r);
    case 7: return "asl " + acc(r);
    case 8: return "rol " + acc(r);
    case 9: return "tfr " + xr(r) + "," + acc(r);
    case 10: return "and " + xr(r) + "," + acc(r);
    case 11: return "not " + acc(r);
    case 12: return "adc " + pick(r, {"x", "y"}) + "," + acc(r);
    case 13: return "macr " + xr(r) + "," + xr(r) + "," + acc(r);
    case 14: return "lsr " + acc(r);
    default: return "addl " + acc(r) + "," + acc(r);
  }
}

inline std::string moves(rng& r) {
  int h = r(2);
  switch (r(10)) {
    case 0: return mem(r, "x", -1, false) + "," + dreg(r);
    case 1: return dreg(r) + "," + mem(r, "x", -1, false);
    case 2: return mem(r, "y", -1, false) + "," + dreg(r);
    case 3: return pick(r, {"a", "b", "y0", "y1"}) + "," + mem(r, "y", -1, false);
    // The two addresses of a double move must use registers from opposite halves: with h = 1, X
    // takes r4-r7 and Y takes r0-r3.
    case 4: return mem(r, "x", h, true) + "," + pick(r, {"x0", "x1", "a", "b"}) + " " +
                   mem(r, "y", 1 - h, true) + "," + pick(r, {"y0", "y1", "a", "b"});
    case 5: return dreg(r) + "," + dreg(r);
    case 6: return acc(r) + "," + pick(r, {"y0", "y1"}) + " " + mem(r, "x", -1, false) + "," + pick(r, {"x0", "x1"});
    case 7: return "(r" + areg(r, -1) + ")" + pick(r, {"+", "-"});
    case 8: return "#" + std::to_string(r(100)) + "," + pick(r, {"x0", "y1", "a"});
    default: return pick(r, {"a", "b", "x0", "x1"}) + "," + mem(r, "x", -1, true) + " " +
                    acc(r) + "," + pick(r, {"x0", "x1"});
  }
}

inline std::string instruction(rng& r) {
  // The case labels set the weights out of 20: 5 moves alone, 3 operations alone, 4 operations
  // with moves beside them, and 1 for each of the eight remaining groups. The leading tab keeps
  // the mnemonic out of the label column.
  switch (r(20)) {
    case 0: case 1: case 2: case 3: case 4: return "\tmove\t" + moves(r);
    case 5: case 6: case 7: return "\t" + alu(r);
    case 8: case 9: case 10: case 11: return "\t" + alu(r) + "\t" + moves(r);
    case 12: return "\tmove\t#" + pick(r, {"buf", "tab", "7"}) + ",r" + areg(r, -1);
    case 13: return "\tmove\t#" + std::to_string(r(8)) + ",n" + areg(r, -1);
    // The lambda draws one number for both r and n, while the destination register gets a draw of
    // its own.
    case 14: return "\tlua\t(r" + [&] { std::string k = areg(r, -1); return k + ")+n" + k; }() + ",r" + areg(r, -1);
    case 15: return pick(r, {"\tmove\tl:(r2)+,a10", "\tmove\tb10,l:(r6)-", "\tmove\tp:(r3)+,x0", "\tmove\tx0,m1"});
    case 16: return pick(r, {"\tbtst\t#2,x:(r1)+", "\tbset\t#3,y:(r5)", "\tandi\t#$fe,ccr", "\tori\t#3,mr"});
    case 17: return pick(r, {"\tnorm\tr0,a", "\ttgt\tx0,a\tr0,r1", "\tinc\tb", "\tmpy\tx0,#3,b"});
    case 18: return "\tmove\t" + mem(r, "x", -1, false) + "," + mem(r, "y", -1, false);
    default: return "\tmove\t#" + std::to_string(r(50)) + "," + mem(r, "x", -1, false);
  }
}

inline std::string barrier(rng& r) {
  return pick(r, {"\tjcc\tlab", "\tjmp\tlab", "\tjsr\tfunc", "\trep\t#3", "\tdo\t#4,end", "\tnop",
                  "\tjclr\t#1,x:(r2),lab", "\tmove\tx0,omr", "\trts", "\tjseq\tfunc"});
}

// Lines kiv keeps verbatim: labels and spellings it does not know.
inline std::string stop_line(rng& r) {
  return pick(r, {"L1", "loop2\tmove\tx0,y0", "\tMOVE\tx:(r0)+,x0", "\tJEQ\tlab", "lab3\tadd\tx0,a"});
}

inline std::string corpus(uint64_t seed, int blocks, bool labels = false) {
  rng r{seed};
  std::string text;
  for (int b = 0; b < blocks; ++b) {
    bool loop = r(3) == 0;
    // A loop block has 2 + 0..7, so 2 to 9 instructions; any other has 2 + 0..48, so 2 to 50.
    int n = 2 + r(loop ? 8 : 49);
    if (loop) text += ";;;;kiv:loop_beg\n";
    for (int i = 0; i < n; ++i) {
      // Only words kiv reads: a word that writes one register twice (an
      // operation and a move into one accumulator) is kept as written.
      std::string word = instruction(r);
      // A null result means the word was refused and another is drawn; an accepted one is parsed
      // only as a check, and its instruction is freed here.
      kiv::kiv_instruction* ins;
      while (!(ins = kivtest::parse(word))) word = instruction(r);
      kiv::kiv_instruction_free(ins);
      text += word + "\n";
      // With labels off, the && skips the draw as well, so the same seed gives different
      // instructions with labels on.
      if (labels && r(12) == 0) text += stop_line(r) + "\n";
    }
    // About half the blocks end without a barrier. In a loop block it comes before the end marker,
    // so it lies inside the loop.
    if (r(2)) text += barrier(r) + "\n";
    if (r(4) == 0) text += "; between blocks\n";
    if (loop) text += ";;;;kiv:loop_end\n";
  }
  return text;
}

inline std::string run_kiv(const std::string& input) {
  // A folder of its own: other test programs may run this one at the same time.
  static std::string dir = [] {
    std::string tmpl = testing::TempDir() + "/kiv_corpus_XXXXXX";
    // mkdtemp writes the final name into tmpl itself. If it fails, the shared temporary folder is
    // used.
    return std::string(mkdtemp(tmpl.data()) ? tmpl.c_str() : testing::TempDir().c_str());
  }();
  std::string in = dir + "/kiv_corpus.asm", out = dir + "/kiv_corpus.out";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before kiv opens it.
  std::ofstream(in) << input;
  std::string cmd = std::string(KIV_BIN) + " -i " + in + " -o " + out;
  EXPECT_EQ(system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace kivcorpus
