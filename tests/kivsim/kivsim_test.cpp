// kiv checked by simulation: generated blocks, kiv's golden cases and the
// blocks kept from earlier faults go through kiv and the checker.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/kiv_symbolic.h"
#include "kivsim_check.h"
#include "kivsim_gen.h"

using namespace kivsim;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> files(const std::string& dir, const std::string& ext) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
        out.push_back(n.substr(0, n.size() - ext.size()));
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The corpus of the suite: 20,000 generated blocks with a fixed seed, in
// five suites that ctest runs side by side (KIVSIM_BLOCKS widens each by
// hand).
void run_corpus(uint64_t part) {
  long blocks = getenv("KIVSIM_BLOCKS") ? atol(getenv("KIVSIM_BLOCKS")) : 4000;
  block_gen gen(2026 + part);
  checker c;
  long bad = 0, kinds[BK_COUNT] = {};
  for (long i = 0; i < blocks && bad < 10; ++i) {
    block_kind k;
    std::vector<std::string> b = gen.make(&k);
    kinds[k]++;
    std::string e = c.check(b, kiv_rewrite(b), part * 1000000 + uint64_t(i));
    if (!e.empty()) {
      ++bad;
      ADD_FAILURE() << "block " << i << ": " << e;
    }
  }
  EXPECT_EQ(bad, 0);
  // Most rewrites must differ from their block, or the check proves little.
  EXPECT_GT(c.runs, blocks / 2);
  for (long k : kinds) EXPECT_GT(k, blocks / 10);
}
}  // namespace

TEST(KivSimCorpus1, GeneratedBlocksRunAlike) { run_corpus(1); }
TEST(KivSimCorpus2, GeneratedBlocksRunAlike) { run_corpus(2); }
TEST(KivSimCorpus3, GeneratedBlocksRunAlike) { run_corpus(3); }
TEST(KivSimCorpus4, GeneratedBlocksRunAlike) { run_corpus(4); }
TEST(KivSimCorpus5, GeneratedBlocksRunAlike) { run_corpus(5); }

// What the check reads is what a run leaves: a rewrite that swaps a load
// and its use, one that drops a store, one that changes a flag only, and a
// line the assembler refuses are all caught.
TEST(KivSim, WrongRewritesAreCaught) {
  checker c;
  struct {
    std::vector<std::string> original, rewritten;
    const char* what;
  } cases[] = {
      {{"\tmove\tx:(r0)+,x0", "\tadd\tx0,a"}, {"\tadd\tx0,a", "\tmove\tx:(r0)+,x0"}, "register a"},
      {{"\tmove\tx0,y:(r4)+", "\tmove\ty1,x:(r0)"}, {"\tmove\ty1,x:(r0)", "\tmove\t(r4)+"}, "memory y:"},
      {{"\tandi\t#254,ccr", "\ttfr\tx0,a"}, {"\ttfr\tx0,a", "\tnop"}, "register sr"},
      {{"\tadd\tx0,a"}, {"\tadd\tx0,a\tx:(r0)+,a"}, "the assembler refuses"},
  };
  for (auto& k : cases) {
    std::string e;
    for (uint64_t seed = 1; seed < 40 && e.empty(); ++seed) e = c.check(k.original, k.rewritten, seed);
    EXPECT_NE(e.find(k.what), std::string::npos) << e;
  }
  // A rewrite that runs alike passes.
  EXPECT_EQ(c.check({"\tmove\tx:(r0)+,x0", "\tmove\ty:(r4)+,y0"}, {"\tmove\tx:(r0)+,x0\ty:(r4)+,y0"}, 7), "");
}

// Every golden case of kiv, block by block, from several start states.
TEST(KivSim, GoldenCasesRunAlike) {
  std::string dir = std::string(KIV_TEST_DATA) + "/golden";
  checker c;
  long blocks = 0, skipped = 0, refused = 0;
  for (const std::string& name : files(dir, ".asm")) {
    int skip = 0;
    for (const block_pair& p : kiv_text_blocks(read_file(dir + "/" + name + ".asm"), &skip)) {
      ++blocks;
      for (uint64_t seed = 1; seed <= 8; ++seed) {
        std::string e = c.check(p.original, p.rewritten, seed);
        // Some cases hold forms the assembler does not take (kiv keeps
        // them as they are): nothing to run there.
        if (e.rfind("the original: the assembler refuses", 0) == 0) {
          ++refused;
          break;
        }
        EXPECT_EQ(e, "") << name;
        if (!e.empty()) break;
      }
    }
    skipped += skip;
  }
  EXPECT_GT(blocks, 40);
  EXPECT_LT(skipped + refused, blocks / 2);
}

// Blocks kept from faults the check found: NAME.asm, the block; NAME.old,
// the rewrite of the kiv that had the fault (which the check must still
// see), NAME.seed the start state that shows it. Today's kiv runs them
// alike from every start state tried.
TEST(KivSim, KeptBlocksRunAlike) {
  std::string dir = std::string(KIVSIM_DATA) + "/kept";
  checker c;
  int n = 0;
  for (const std::string& name : files(dir, ".asm")) {
    ++n;
    std::vector<std::string> b = kivsym::lines_of(read_file(dir + "/" + name + ".asm"));
    std::vector<std::string> old = kivsym::lines_of(read_file(dir + "/" + name + ".old"));
    uint64_t seed = strtoull(read_file(dir + "/" + name + ".seed").c_str(), nullptr, 10);
    EXPECT_NE(c.check(b, old, seed), "") << name << ": the old rewrite runs alike";
    std::vector<std::string> now = kiv_rewrite(b);
    for (uint64_t s = 0; s < 64; ++s) EXPECT_EQ(c.check(b, now, seed + s), "") << name;
  }
  EXPECT_GT(n, 0);
}

// The kiv program itself, many blocks in one run cut apart again (each
// block after the last; kiv keeps the address registers the block before
// wrote in mind, so its words may differ from the library's on one block).
TEST(KivSim, BatchRunMatchesTheLibrary) {
  block_gen gen(99);
  std::vector<std::vector<std::string>> blocks;
  for (int i = 0; i < 300; ++i) blocks.push_back(gen.make());
  std::string tmpl = testing::TempDir() + "/kivsim_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  auto out = kiv_rewrite_batch(KIV_BIN, blocks, tmpl);
  ASSERT_EQ(out.size(), blocks.size());
  checker c;
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(c.check(blocks[i], out[i], i), "") << i;
}
