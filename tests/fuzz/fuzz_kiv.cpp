// kiv's block reader, scheduler and printer, in-process on assembly text.
//   The output has no more instruction lines than the input (a comment after
//   an instruction moves to a line of its own before it).
//   When every input line parses, every output line parses again.
//   The output computes what the input computes: run on symbolic values
//   block by block, both agree on what each block's barriers read and on
//   what is live at each block's end (kiv_symbolic.h, the check of kiv's
//   corpus test).
//
// Input: the assembly text. kiv links nothing of the debugger.
#include "kiv/kiv.h"
#include "kiv/kiv_symbolic.h"
#include "kiv/kiv_test_util.h"

#include <cstdio>
#include <cstdlib>

namespace {

int instruction_lines(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines) {
    kiv::kiv_line pl;
    kiv::kiv_parse_line(l.data(), l.size(), &pl);
    if (pl.instr) kiv::kiv_instruction_free(pl.instr);
    n += pl.ok && pl.kind == kiv::LINE_INSTR;
  }
  return n;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  fprintf(stderr, "\nfuzz target: %s: %s\n", what, detail.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string output;
  std::string fault = kivsym::check(input, &output);
  if (!fault.empty()) fail(fault.c_str(), output);
  std::vector<std::string> in_lines = kivsym::lines_of(input), out_lines = kivsym::lines_of(output);
  int in_count = instruction_lines(in_lines), out_count = instruction_lines(out_lines);
  if (out_count > in_count)
    fail("more instruction lines out than in",
         std::to_string(in_count) + " -> " + std::to_string(out_count));
  std::string bad;
  kivsym::machine strict;
  if (kivsym::run(in_lines, strict, &bad)) {
    kivsym::machine again;
    if (!kivsym::run(out_lines, again, &bad)) fail("an output line does not parse", bad);
  }
  return 0;
}
