// Helpers of kiv's unit tests: parse lines, read blocks from text, run the
// block loop in-process.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/kiv.h"

namespace kivtest {

// Parses one line; null when it does not parse. Free with kiv_instruction_free.
inline kiv::kiv_instruction* parse(const std::string& line) {
  kiv::kiv_line l;
  kiv::kiv_parse_line(line.data(), line.size(), &l);
  if (!l.ok || l.kind != kiv::LINE_INSTR) {
    if (l.instr) kiv::kiv_instruction_free(l.instr);
    return nullptr;
  }
  return l.instr;
}

inline std::vector<kiv::kiv_block*> read_blocks(const std::string& text) {
  std::vector<kiv::kiv_block*> out;
  if (text.empty()) return out;
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  kiv::kiv_reader r;
  kiv::kiv_reader_init(&r, f);
  while (kiv::kiv_block* b = kiv::kiv_read_block(&r)) out.push_back(b);
  fclose(f);
  return out;
}

// The whole block loop on a text, in-process, as a fresh kiv process runs it.
inline std::string optimize_text(const std::string& text) {
  if (text.empty()) return "";
  kiv::kiv_loop_flag = 0;
  memset(kiv::kiv_written_aregs, 0, sizeof kiv::kiv_written_aregs);
  std::string out;
  for (kiv::kiv_block* b : read_blocks(text)) {
    kiv::kiv_optimize_block(b);
    kiv::kiv_format_block(b, out, false);
    kiv::kiv_block_free(b);
  }
  return out;
}

inline std::string print(const kiv::kiv_instruction* ins) {
  std::string s;
  kiv::kiv_print_instruction(ins, s);
  return s;
}

}  // namespace kivtest
