// The generated corpus (kiv_corpus_gen.h) goes through the real kiv. The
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
#include "kiv_corpus_gen.h"
#include "kiv_test_util.h"

using namespace kiv;
using namespace kivcorpus;

namespace {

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
