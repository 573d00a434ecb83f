// kiv's block reader, scheduler and printer, in-process on assembly text.
//   The output has no more instruction lines than the input (a comment after
//   an instruction moves to a line of its own before it).
//   When every input line parses, every output line parses again.
//   The output computes what the input computes: run on symbolic values,
//   both agree at every barrier, at every line kiv does not know, and at the
//   end (the check of kiv's corpus test). Not for an input with a word whose
//   operations write one register twice: the assembler refuses such a word
//   ("Duplicate destination register not allowed"), and what it computes is
//   not defined.
//
// Input: the assembly text. kiv links nothing of the debugger.
#include "kiv/kiv.h"
#include "kiv/kiv_symbolic.h"
#include "kiv/kiv_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <set>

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

bool duplicate_destination(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    kiv::kiv_line pl;
    kiv::kiv_parse_line(l.data(), l.size(), &pl);
    if (!pl.instr) continue;
    std::set<int> written;
    bool dup = false;
    for (int k = 0; k < pl.instr->n_ops && !dup; ++k) {
      std::set<int> mine;
      const kiv::kiv_operation* op = pl.instr->ops[k];
      for (int o = 0; o < op->n_out; ++o) {
        bool memory;
        int r;
        for (int n = 0; (r = kiv::kiv_operand_resource(op->out[o], n, &memory)) >= 0; ++n)
          if (!memory) mine.insert(r);
      }
      for (int r : mine) dup |= !written.insert(r).second;
    }
    kiv::kiv_instruction_free(pl.instr);
    if (dup) return true;
  }
  return false;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  fprintf(stderr, "\nfuzz target: %s: %s\n", what, detail.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string output = kivtest::optimize_text(input);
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
  if (duplicate_destination(in_lines)) return 0;
  kivsym::machine a, b;
  kivsym::run(in_lines, a, &bad, true);
  kivsym::run(out_lines, b, &bad, true);
  if (a.snapshots.size() != b.snapshots.size())
    fail("the output stops at another number of points", output);
  for (size_t i = 0; i < a.snapshots.size(); i++)
    if (a.snapshots[i] != b.snapshots[i]) fail("the output computes something else", output);
  return 0;
}
