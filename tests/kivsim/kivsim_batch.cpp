// The simulation check with any build of the kiv program:
//   kivsim_batch KIV SEED BLOCKS [OUT-DIR]
// generates BLOCKS blocks from SEED, has KIV rewrite them all in one run and
// checks each rewrite in the engine. Every failing block is printed; with
// OUT-DIR it is also written there as NAME.asm (the block), NAME.old
// (KIV's rewrite) and NAME.seed, the form of the kept cases. KIV "-" is
// the kiv library in process; its failing blocks are also cut down to the
// fewest lines that still fail, for reading. Status 1 when a block failed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kivsim_check.h"
#include "kivsim_gen.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s KIV SEED BLOCKS [OUT-DIR]\n", argv[0]);
    return 2;
  }
  std::string kiv = argv[1];
  uint64_t seed = strtoull(argv[2], nullptr, 0);
  long count = strtol(argv[3], nullptr, 0);
  std::string dir = argc > 4 ? argv[4] : "";
  std::string scratch = dir.empty() ? "/tmp" : dir;
  kivsim::block_gen gen(seed);
  std::vector<std::vector<std::string>> blocks;
  for (long i = 0; i < count; ++i) blocks.push_back(gen.make());
  bool in_process = kiv == "-";
  std::vector<std::vector<std::string>> rewritten;
  if (in_process)
    for (const auto& b : blocks) rewritten.push_back(kivsim::kiv_rewrite(b));
  else
    rewritten = kivsim::kiv_rewrite_batch(kiv, blocks, scratch);
  if (rewritten.size() != blocks.size()) {
    fprintf(stderr, "%s failed or its output could not be cut into the blocks\n", kiv.c_str());
    return 2;
  }
  kivsim::checker c;
  long bad = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::string e = c.check(blocks[i], rewritten[i], seed + i);
    if (e.empty()) continue;
    ++bad;
    printf("block %zu (seed %llu): %s\n", i, static_cast<unsigned long long>(seed + i), e.c_str());
    if (in_process) {
      // Drop lines one at a time while the block still fails.
      std::vector<std::string> b = blocks[i];
      for (size_t k = 0; k < b.size();) {
        std::vector<std::string> t = b;
        t.erase(t.begin() + long(k));
        std::string te = c.check(t, kivsim::kiv_rewrite(t), seed + i);
        if (!te.empty() && te.find("refuses") == std::string::npos && te.find("reach") == std::string::npos &&
            te.find("leaves") == std::string::npos) {
          b = t;
          e = te;
        } else {
          ++k;
        }
      }
      printf("  cut down: %s\n", e.c_str());
    }
    if (dir.empty()) continue;
    std::string name = dir + "/block_" + std::to_string(i);
    std::ofstream a(name + ".asm"), o(name + ".old");
    for (const std::string& l : blocks[i]) a << l << "\n";
    for (const std::string& l : rewritten[i]) o << l << "\n";
  }
  printf("%zu blocks, %ld run, %ld assembled alike, %ld failed\n", blocks.size(), c.runs, c.same_words, bad);
  return bad ? 1 : 0;
}
