// A symbolic run of assembly lines: each result a hash of its operation and
// the values it read. Two programs that compute the same agree at every
// barrier and at the end. Used by the corpus test and the fuzz target.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/kiv.h"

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

// The lines of a text as kiv reads them: a CR before the LF is no part of
// the line.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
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
inline bool run(const std::vector<std::string>& lines, machine& m, std::string* bad, bool opaque_stops = false) {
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

}  // namespace kivsym
