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
#include "kiv_symbolic.h"
#include "kiv_test_util.h"

using namespace kiv;
using namespace kivcorpus;
using kivsym::machine;
using kivsym::run;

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
