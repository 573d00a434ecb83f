// A symbolic run of assembly: each result a hash of its operation and the
// values it read. Two programs that compute the same agree on what the code
// after each block can see: the registers and memories live at the block's
// end, and what its barriers read. What is dead there (the flags after a
// barrier that tests them itself, the mode and loop registers, the sticky
// bits) may differ, as kiv's dependence rules allow, and is forgotten alike
// on both sides. Used by the corpus test and the fuzz target.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/kiv.h"
#include "kiv_test_util.h"

namespace kivsym {

using namespace kiv;

inline uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdull;
}
inline uint64_t text_hash(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The lines of a text as kiv reads them: a CR before the LF, or at the end
// of the text, is no part of the line.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    at = end + 1;
  }
  return out;
}

// Live at a block's end, as kiv's chains have it: the accumulator parts,
// x0-y1, the address unit, sr and the three memories, and the flags when
// the code after the block may test them.
inline bool live_at_end(int r, bool flags_live) {
  return r <= REG_SR || r == RES_PMEM || r == RES_XMEM || r == RES_YMEM || (r == REG_CCR && flags_live);
}

struct machine {
  uint64_t res[KIV_RESOURCES];
  // What each block's barriers read (in a fixed order) and then what it
  // leaves live, block after block.
  std::vector<uint64_t> snapshots;
  std::vector<uint64_t> barrier_reads;  // of the block being run
  int blocks = 0;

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
  // One instruction word: every operation reads before any writes.
  void word(const kiv_instruction* ins) {
    struct write { int r; uint64_t v; bool mem; };
    std::vector<write> writes;
    for (int k = 0; k < ins->n_ops; ++k) {
      const kiv_operation* op = ins->ops[k];
      kiv_instruction one{};
      one.n_ops = 1;
      one.ops[0] = const_cast<kiv_operation*>(op);
      std::string text;
      kiv_print_instruction(&one, text);
      uint64_t v = text_hash(text);
      for (int i = 0; i < op->n_in; ++i) v = mix(v, read(op->in[i]));
      // A jump, loop or control move sees what it reads where it stands.
      if (op->cls & CL_BARRIER) barrier_reads.push_back(v);
      for (int o = 0; o < op->n_out; ++o) {
        const kiv_operand* out = op->out[o];
        bool m;
        int r;
        uint64_t a = out->kind >= KIND_XMEM ? addr(out) : 0;
        for (int n = 0; (r = kiv_operand_resource(out, n, &m)) >= 0; ++n)
          writes.push_back({r, mix(mix(v, o), m ? a : n), m});
      }
    }
    for (const write& w : writes) res[w.r] = w.mem ? mix(res[w.r], w.v) : w.v;
  }
  // The end of a block: what the code after it sees is compared, what is
  // dead there is forgotten (the same on both sides, block by block).
  void block_end(bool flags_live) {
    std::sort(barrier_reads.begin(), barrier_reads.end());
    snapshots.insert(snapshots.end(), barrier_reads.begin(), barrier_reads.end());
    barrier_reads.clear();
    uint64_t h = 11;
    for (int r = 0; r < KIV_RESOURCES; ++r)
      if (live_at_end(r, flags_live)) h = mix(h, res[r]);
    snapshots.push_back(h);
    ++blocks;
    for (int r = 0; r < KIV_RESOURCES; ++r)
      if (!live_at_end(r, flags_live)) res[r] = mix(mix(1234567, blocks), r);
  }
};

// Runs lines as one block that ends at the last line (and at every line
// that does not parse, with opaque_stops: code kiv does not know, where
// the state must agree); false when a line does not parse otherwise.
inline bool run(const std::vector<std::string>& lines, machine& m, std::string* bad, bool opaque_stops = false) {
  for (const std::string& l : lines) {
    kiv_line pl;
    kiv_parse_line(l.data(), l.size(), &pl);
    if (!pl.ok && opaque_stops) {
      m.block_end(true);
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
  m.block_end(true);
  return true;
}

// kiv's block loop on a text, in-process, as a fresh kiv process runs it;
// each block is run symbolically as it was read and as kiv writes it, and
// the two sides must agree at every block's end. Returns what went wrong
// ("" when nothing did); *output receives kiv's text.
inline std::string check(const std::string& input, std::string* output) {
  output->clear();
  if (input.empty()) return "";
  kiv_loop_flag = 0;
  memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
  machine in, out;
  std::string fault;
  for (kiv_block* b : kivtest::read_blocks(input)) {
    for (int k = 0; k < b->count; ++k) in.word(b->ins[k]);
    in.block_end(b->flags_live);
    kiv_optimize_block(b);
    kiv_format_block(b, *output, false);
    for (int k = 0; k < b->count && fault.empty(); ++k) {
      std::string line;
      kiv_print_instruction(b->ins[k], line);
      line.pop_back();
      kiv_line pl;
      kiv_parse_line(line.data(), line.size(), &pl);
      if (!pl.ok || pl.kind != LINE_INSTR) {
        fault = "an output word does not parse again: " + line;
      } else {
        out.word(pl.instr);
      }
      if (pl.instr) kiv_instruction_free(pl.instr);
    }
    out.block_end(b->flags_live);
    if (fault.empty() && in.snapshots != out.snapshots)
      fault = "the output computes something else in block " + std::to_string(in.blocks);
    kiv_block_free(b);
  }
  return fault;
}

}  // namespace kivsym
