// The generated corpus (kiv_corpus_gen.h) goes through the real kiv. The
// output never has more lines than the input, every output line parses
// again, and the output computes what the input computes: both are run on
// symbolic values (each result a hash of its operation and the values it
// read), block by block, and must agree on what each block's barriers read
// and on what is live at its end.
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
    // Block by block, in-process: the same text, computing the same.
    std::string same;
    EXPECT_EQ(kivsym::check(input, &same), "");
    EXPECT_EQ(same, output);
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
    EXPECT_LE(lines_of(output).size(), lines_of(input).size());
    std::string same;
    EXPECT_EQ(kivsym::check(input, &same), "");
    EXPECT_EQ(same, output);
  }
}

// Only what the code after a block can see is compared: two writes of one
// register that a barrier's own write makes dead may trade places, and so
// may writes of what is not live at the block's end; a changed value that
// is live, or that a barrier reads, is told.
TEST(KivCorpus, SymbolicRunComparesWhatIsSeenAfterTheBlock) {
  struct side { std::vector<std::string> lines; bool flags_live; };
  auto seen = [](const side& s) {
    machine m;
    for (const std::string& l : s.lines) {
      kiv::kiv_instruction* ins = kivtest::parse(l);
      EXPECT_NE(ins, nullptr) << l;
      if (!ins) return std::vector<uint64_t>{};
      m.word(ins);
      kiv::kiv_instruction_free(ins);
    }
    m.block_end(s.flags_live);
    return m.snapshots;
  };
  struct pair_case { side a, b; bool same; };
  const pair_case cases[] = {
    {{{"\tmove\t#1,x0", "\tmove\tb,x0", "\tmove\tsr,x0"}, true},
     {{"\tmove\tb,x0", "\tmove\t#1,x0", "\tmove\tsr,x0"}, true}, true},
    {{{"\tmove\t#1,x0", "\tmove\tb,x0"}, true}, {{"\tmove\tb,x0", "\tmove\t#1,x0"}, true}, false},
    // A jump that tests the flags reads them where it stands; after the
    // block they count only where it leaves them live.
    {{{"\tadd\tx0,a", "\tadd\tx1,b", "\tjcc\tlab"}, false},
     {{"\tadd\tx1,b", "\tadd\tx0,a", "\tjcc\tlab"}, false}, false},
    {{{"\tadd\tx0,a", "\tadd\tx1,b"}, true}, {{"\tadd\tx1,b", "\tadd\tx0,a"}, true}, false},
    {{{"\tadd\tx0,a", "\tadd\tx1,b"}, false}, {{"\tadd\tx1,b", "\tadd\tx0,a"}, false}, true},
    // omr is not live at a block's end.
    {{{"\tlua\t(r0)+,omr", "\tlua\t(r1)+,omr"}, true}, {{"\tlua\t(r1)+,omr", "\tlua\t(r0)+,omr"}, true}, true},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.a.lines[0] + " / " + c.b.lines[0]);
    EXPECT_EQ(seen(c.a) == seen(c.b), c.same);
  }
}
