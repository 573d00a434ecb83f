// The generated corpus: label-free blocks of 2 to 50 instructions of random
// legal forms, with and without loop markers, go through the real kiv. The
// output never has more lines than the input, every output line parses
// again, and the output computes what the input computes: both are run on
// symbolic values (each result a hash of its operation and the values it
// read) and the states at every barrier and at the end must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/kiv.h"
#include "kiv_test_util.h"

using namespace kiv;

namespace {

struct rng {
  uint64_t s;
  unsigned operator()(unsigned n) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((s >> 33) % n);
  }
};

std::string pick(rng& r, std::initializer_list<const char*> l) {
  return *(l.begin() + r(static_cast<unsigned>(l.size())));
}

std::string areg(rng& r, int half) {  // half: 0 r0-r3, 1 r4-r7, -1 any
  int k = half < 0 ? r(8) : half * 4 + r(4);
  return std::to_string(k);
}

std::string mem(rng& r, const char* space, int half, bool pair_mode) {
  std::string k = areg(r, half);
  std::string ea;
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

std::string acc(rng& r) { return pick(r, {"a", "b"}); }
std::string xr(rng& r) { return pick(r, {"x0", "x1", "y0", "y1"}); }
std::string dreg(rng& r) { return pick(r, {"a", "b", "x0", "x1", "y0", "y1"}); }

std::string alu(rng& r) {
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

std::string moves(rng& r) {
  int h = r(2);
  switch (r(10)) {
    case 0: return mem(r, "x", -1, false) + "," + dreg(r);
    case 1: return dreg(r) + "," + mem(r, "x", -1, false);
    case 2: return mem(r, "y", -1, false) + "," + dreg(r);
    case 3: return pick(r, {"a", "b", "y0", "y1"}) + "," + mem(r, "y", -1, false);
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

std::string instruction(rng& r) {
  switch (r(20)) {
    case 0: case 1: case 2: case 3: case 4: return "\tmove\t" + moves(r);
    case 5: case 6: case 7: return "\t" + alu(r);
    case 8: case 9: case 10: case 11: return "\t" + alu(r) + "\t" + moves(r);
    case 12: return "\tmove\t#" + pick(r, {"buf", "tab", "7"}) + ",r" + areg(r, -1);
    case 13: return "\tmove\t#" + std::to_string(r(8)) + ",n" + areg(r, -1);
    case 14: return "\tlua\t(r" + [&] { std::string k = areg(r, -1); return k + ")+n" + k; }() + ",r" + areg(r, -1);
    case 15: return pick(r, {"\tmove\tl:(r2)+,a10", "\tmove\tb10,l:(r6)-", "\tmove\tp:(r3)+,x0", "\tmove\tx0,m1"});
    case 16: return pick(r, {"\tbtst\t#2,x:(r1)+", "\tbset\t#3,y:(r5)", "\tandi\t#$fe,ccr", "\tori\t#3,mr"});
    case 17: return pick(r, {"\tnorm\tr0,a", "\ttgt\tx0,a\tr0,r1", "\tinc\tb", "\tmpy\tx0,#3,b"});
    case 18: return "\tmove\t" + mem(r, "x", -1, false) + "," + mem(r, "y", -1, false);
    default: return "\tmove\t#" + std::to_string(r(50)) + "," + mem(r, "x", -1, false);
  }
}

std::string barrier(rng& r) {
  return pick(r, {"\tjcc\tlab", "\tjmp\tlab", "\tjsr\tfunc", "\trep\t#3", "\tdo\t#4,end", "\tnop",
                  "\tjclr\t#1,x:(r2),lab", "\tmove\tx0,omr", "\trts", "\tjseq\tfunc"});
}

// Lines kiv keeps verbatim: labels and spellings it does not know.
std::string stop_line(rng& r) {
  return pick(r, {"L1", "loop2\tmove\tx0,y0", "\tMOVE\tx:(r0)+,x0", "\tJEQ\tlab", "lab3\tadd\tx0,a"});
}

std::string corpus(uint64_t seed, int blocks, bool labels = false) {
  rng r{seed};
  std::string text;
  for (int b = 0; b < blocks; ++b) {
    bool loop = r(3) == 0;
    int n = 2 + r(loop ? 8 : 49);
    if (loop) text += ";;;;kiv:loop_beg\n";
    for (int i = 0; i < n; ++i) {
      text += instruction(r) + "\n";
      if (labels && r(12) == 0) text += stop_line(r) + "\n";
    }
    if (r(2)) text += barrier(r) + "\n";
    if (r(4) == 0) text += "; between blocks\n";
    if (loop) text += ";;;;kiv:loop_end\n";
  }
  return text;
}

// ---------------------------------------------------------------- symbolic run

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}
uint64_t text_hash(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

struct machine {
  uint64_t res[KIV_RESOURCES];
  std::vector<uint64_t> snapshots;

  machine() {
    for (int i = 0; i < KIV_RESOURCES; ++i) res[i] = mix(77, i);
  }
  uint64_t addr(const kiv_operand* o) const {
    if (o->cls == AM_ABS) {
      std::string s;
      kiv_print_operand(o, s);
      return text_hash(s);
    }
    int rn = o->expr->reg->regno;
    uint64_t h = mix(o->cls, res[rn]);
    if (o->cls >= AM_POSTINC_N && o->cls <= AM_INDEX_N) h = mix(h, res[rn + 1]);  // nn
    return h;
  }
  uint64_t read(const kiv_operand* o) const {
    if (o->kind == KIND_EXPR) {
      std::string s;
      kiv_print_operand(o, s);
      return text_hash(s);
    }
    if (o->kind == KIND_EA) return addr(o);
    uint64_t h = 5;
    bool m;
    int r;
    for (int n = 0; (r = kiv_operand_resource(o, n, &m)) >= 0; ++n) h = mix(h, res[r]);
    if (o->kind != KIND_REG) h = mix(h, addr(o));
    return h;
  }
  uint64_t snapshot() const {
    uint64_t h = 11;
    for (int r = 0; r < KIV_RESOURCES; ++r) {
      bool dead = (r > REG_M7 && r < REG_SR) || (r > REG_SR && r < REG_CCR) || (r > REG_CCR && r < RES_PMEM);
      if (!dead) h = mix(h, res[r]);
    }
    return h;
  }
  void word(const kiv_instruction* ins) {
    struct write { int r; uint64_t v; bool mem; };
    std::vector<write> writes;
    bool barrier = false;
    for (int k = 0; k < ins->n_ops; ++k) {
      const kiv_operation* op = ins->ops[k];
      barrier |= (op->cls & CL_BARRIER) != 0;
      kiv_instruction one{};
      one.n_ops = 1;
      one.ops[0] = const_cast<kiv_operation*>(op);
      std::string text;
      kiv_print_instruction(&one, text);
      uint64_t v = text_hash(text);
      for (int i = 0; i < op->n_in; ++i) v = mix(v, read(op->in[i]));
      for (int o = 0; o < op->n_out; ++o) {
        const kiv_operand* out = op->out[o];
        bool m;
        int r;
        uint64_t a = out->kind >= KIND_XMEM ? addr(out) : 0;
        for (int n = 0; (r = kiv_operand_resource(out, n, &m)) >= 0; ++n)
          writes.push_back({r, mix(mix(v, o), m ? a : n), m});
      }
    }
    if (barrier) snapshots.push_back(snapshot());
    for (const write& w : writes) res[w.r] = w.mem ? mix(res[w.r], w.v) : w.v;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// Runs a program's lines; false when a line does not parse. With
// opaque_stops, a line that does not parse is code kiv does not know: the
// state must agree there, so it is a point of comparison.
bool run(const std::vector<std::string>& lines, machine& m, std::string* bad, bool opaque_stops = false) {
  for (const std::string& l : lines) {
    kiv_line pl;
    kiv_parse_line(l.data(), l.size(), &pl);
    if (!pl.ok && opaque_stops) {
      m.snapshots.push_back(m.snapshot());
      continue;
    }
    if (!pl.ok) {
      *bad = l;
      return false;
    }
    if (pl.kind == LINE_INSTR) {
      m.word(pl.instr);
      kiv_instruction_free(pl.instr);
    }
  }
  m.snapshots.push_back(m.snapshot());
  return true;
}

std::string run_kiv(const std::string& input) {
  // A folder of its own: other test programs may run this one at the same time.
  static std::string dir = [] {
    std::string tmpl = testing::TempDir() + "/kiv_corpus_XXXXXX";
    return std::string(mkdtemp(tmpl.data()) ? tmpl.c_str() : testing::TempDir().c_str());
  }();
  std::string in = dir + "/kiv_corpus.asm", out = dir + "/kiv_corpus.out";
  std::ofstream(in) << input;
  std::string cmd = std::string(KIV_BIN) + " -i " + in + " -o " + out;
  EXPECT_EQ(system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

TEST(KivCorpus, RandomBlocksKeepWhatTheyCompute) {
  // KIV_CORPUS_SEEDS widens the run by hand; the suite uses a few seeds.
  int seeds = getenv("KIV_CORPUS_SEEDS") ? atoi(getenv("KIV_CORPUS_SEEDS")) : 4;
  for (uint64_t seed = 1; seed <= static_cast<uint64_t>(seeds); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string input = corpus(seed, 60);
    std::string output = run_kiv(input);
    std::vector<std::string> in_lines = lines_of(input), out_lines = lines_of(output);
    EXPECT_LE(out_lines.size(), in_lines.size());
    machine a, b;
    std::string bad;
    ASSERT_TRUE(run(in_lines, a, &bad)) << "input line does not parse: " << bad;
    ASSERT_TRUE(run(out_lines, b, &bad)) << "output line does not parse again: " << bad;
    ASSERT_EQ(a.snapshots.size(), b.snapshots.size());
    for (size_t i = 0; i < a.snapshots.size(); ++i)
      ASSERT_EQ(a.snapshots[i], b.snapshots[i]) << "state differs at barrier " << i;
    // The corpus is meant to exercise the search: some blocks must shrink.
    EXPECT_LT(out_lines.size(), in_lines.size());
  }
}

// The symbolic run itself tells programs apart that compute differently.
TEST(KivCorpus, SymbolicRunSeesAChangedOrder) {
  machine a, b;
  std::string bad;
  ASSERT_TRUE(run({"\tmove\tx:(r0)+,x0", "\tadd\tx0,a"}, a, &bad));
  ASSERT_TRUE(run({"\tadd\tx0,a", "\tmove\tx:(r0)+,x0"}, b, &bad));
  EXPECT_NE(a.snapshots.back(), b.snapshots.back());
  machine c, d;
  ASSERT_TRUE(run({"\tmove\tx:(r0)+,x0", "\tmove\ty:(r4)+,y0"}, c, &bad));
  ASSERT_TRUE(run({"\tmove\tx:(r0)+,x0\ty:(r4)+,y0"}, d, &bad));
  EXPECT_EQ(c.snapshots.back(), d.snapshots.back());
}

// With labels and unknown spellings among the instructions, the state where
// such a line stands must be the same before and after kiv.
TEST(KivCorpus, StopLinesSeeTheSameState) {
  for (uint64_t seed = 100; seed < 103; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string input = corpus(seed, 60, true);
    std::string output = run_kiv(input);
    std::vector<std::string> in_lines = lines_of(input), out_lines = lines_of(output);
    EXPECT_LE(out_lines.size(), in_lines.size());
    machine a, b;
    std::string bad;
    ASSERT_TRUE(run(in_lines, a, &bad, true));
    ASSERT_TRUE(run(out_lines, b, &bad, true));
    ASSERT_EQ(a.snapshots.size(), b.snapshots.size());
    for (size_t i = 0; i < a.snapshots.size(); ++i)
      ASSERT_EQ(a.snapshots[i], b.snapshots[i]) << "state differs at point " << i;
  }
}
