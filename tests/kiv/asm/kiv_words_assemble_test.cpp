// Every word kiv writes must assemble. The lines of the generated corpus
// that the debugger's one-line assembler takes go through the real kiv, and
// each word it writes back goes through that assembler again. kiv links
// nothing of the debugger; only this test program holds both sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "base/dbg_state.h"
#include "kiv_corpus_gen.h"
#include "core/asm.h"
#include "model/device.h"

using namespace kivcorpus;

namespace {

// The assembler's error text for a line, or "" when it assembles. kiv
// writes its numbers in decimal: the assembler reads them so.
std::string asm_error(const std::string& line) {
  static hw::dbg_state decimal = [] {
    hw::dbg_state d{};
    d.default_radix = 1;
    return d;
  }();
  hw::dbg_state* saved = hw::cur_state;
  hw::cur_state = &decimal;
  hw::asm_line(line.c_str());
  hw::cur_state = saved;
  int n = hw::asm_count();
  if (n >= 0) return "";
  return hw::cmd_error_text ? hw::cmd_error_text : "?";
}

bool is_text(const std::string& l) {
  size_t i = l.find_first_not_of(" \t");
  return i == std::string::npos || l[i] == ';';
}

}  // namespace

TEST(KivWords, EveryWrittenWordAssembles) {
  int seeds = getenv("KIV_CORPUS_SEEDS") ? atoi(getenv("KIV_CORPUS_SEEDS")) : 6;
  size_t packed = 0;
  for (uint64_t seed = 1; seed <= static_cast<uint64_t>(seeds); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Only what assembles goes in: a word kiv writes may hold nothing the
    // assembler did not take alone.
    std::string input;
    size_t in_words = 0;
    for (const std::string& l : lines_of(corpus(seed, 60))) {
      if (is_text(l)) input += l + "\n";
      else if (asm_error(l).empty()) {
        input += l + "\n";
        ++in_words;
      }
    }
    size_t out_words = 0;
    for (const std::string& l : lines_of(run_kiv(input))) {
      if (is_text(l)) continue;
      ++out_words;
      EXPECT_EQ(asm_error(l), "") << "kiv wrote [" << l << "]";
    }
    EXPECT_LE(out_words, in_words);
    packed += in_words - out_words;
  }
  // The corpus must make kiv pack words, or the check proves nothing.
  EXPECT_GT(packed, 100u);
}

// The faults this check was written for, one word each.
TEST(KivWords, KnownWordsAssemble) {
  const char* cases[] = {
    "\tmove\t#22,x1\n\tmove\tb,y1\n",
    "\tmove\t#22,x1\tb,y1\n",
    "\tadd\tx0,a\n\tmove\ty:(r4)+,y0\n\tmove\tx:(r0)+,a\n\tmove\tx:(r1)+,a\n",
    "\tror\tb\n\tmove\ty:(r4)+,y0\n\tmove\tr1,b\n\tmove\tx0,b\n",
  };
  for (const char* c : cases)
    for (const std::string& l : lines_of(run_kiv(c)))
      EXPECT_EQ(asm_error(l), "") << "kiv wrote [" << l << "] from\n" << c;
}
