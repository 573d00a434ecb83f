// Schedule search: new instruction words are formed one by one from the
// operations whose dependences are met, under the parallel-move rules.
// Small blocks are searched exhaustively for the fewest words, larger ones
// get one greedy run guided by priorities.
// (The choices this file makes where the rules leave one open are listed
// in kiv.h.)
#include <cstring>

#include "kiv/kiv.h"

namespace kiv {

bool kiv_written_aregs[24];
long kiv_search_budget = 1000000;
bool kiv_search_prune = true;

int kiv_priority_key(int16_t priority) { return static_cast<int8_t>(priority & 0xff); }
kiv_search_stats kiv_last_search;

// ---------------------------------------------------------------- pairing rules

namespace {

inline uint32_t kind_of(const kiv_operation* op) { return op->cls & CL_KINDS; }
// The one register n: a pair (x, y) starts at the number of its low half but
// names two registers, which no paired move takes.
inline bool is_reg(const kiv_operand* o, int n) {
  return o->kind == KIND_REG && o->regno == n && o->cls != RC_PAIR;
}
inline bool is_whole_acc(const kiv_operand* o) {
  return o->kind == KIND_REG && o->cls == RC_ACC && (o->regno == REG_A0 || o->regno == REG_B0);
}
inline bool is_mem(const kiv_operand* o) { return o->kind >= KIND_XMEM && o->kind <= KIND_PMEM; }

}  // namespace

bool kiv_alu_move_compatible(const kiv_operation* alu, const kiv_operation* move) {
  if (move->n_out < 1 || alu->n_out < 1) return true;
  const kiv_operand* m = move->out[0];
  const kiv_operand* a = alu->out[0];
  if (m->kind != KIND_REG || a->kind != KIND_REG) return true;
  if (m->regno >= 0 && m->regno <= 2 && a->regno == 0) return false;
  if (m->regno >= 3 && m->regno <= 5 && a->regno == 3) return false;
  return true;
}

bool kiv_xr_pair_legal(const kiv_operation* rmove, const kiv_operation* m) {
  if (rmove->n_in < 1 || rmove->n_out < 1 || m->n_in < 1 || m->n_out < 1) return false;
  const kiv_operand* s = rmove->in[0];
  const kiv_operand* d = rmove->out[0];
  const kiv_operand* r = m->in[0]->kind == KIND_REG ? m->in[0] : m->out[0];
  // Beside a register move an immediate is read as a whole word: one that
  // may have been the short form (no long-form prefix) would change.
  if (m->in[0]->kind == KIND_EXPR && m->in[0]->expr->type != EX_PFX_GT) return false;
  bool writes_mem = is_mem(m->out[0]) && m->in[0]->kind == KIND_REG;
  bool y = kind_of(m) == CL_Y;
  int d_lo = y ? REG_X0 : REG_Y0, d_hi = y ? REG_X1 : REG_Y1;
  int r_lo = y ? REG_Y0 : REG_X0, r_hi = y ? REG_Y1 : REG_X1;
  if (is_whole_acc(s) && (is_reg(d, d_lo) || is_reg(d, d_hi)) &&
      (is_whole_acc(r) || is_reg(r, r_lo) || is_reg(r, r_hi)))
    return true;
  if (writes_mem && is_whole_acc(r) && is_whole_acc(d) && d->regno == r->regno && is_reg(s, r_lo))
    return true;
  return false;
}

bool kiv_xy_pair_legal(const kiv_operation* xmove, const kiv_operation* ymove) {
  auto split = [](const kiv_operation* m, const kiv_operand** reg, const kiv_operand** mem) {
    if (m->n_in < 1 || m->n_out < 1) return false;
    bool writes = m->in[0]->kind == KIND_REG;
    *reg = writes ? m->in[0] : m->out[0];
    *mem = writes ? m->out[0] : m->in[0];
    return (*reg)->kind == KIND_REG;
  };
  const kiv_operand *xr, *xm, *yr, *ym;
  if (!split(xmove, &xr, &xm) || !split(ymove, &yr, &ym)) return false;
  if (xm->kind != KIND_XMEM || ym->kind != KIND_YMEM) return false;
  auto mode_ok = [](int m) { return m == AM_IND || m == AM_POSTINC || m == AM_POSTDEC || m == AM_POSTINC_N; };
  if (!mode_ok(xm->cls) || !mode_ok(ym->cls)) return false;
  int xa = xm->expr->reg->regno, ya = ym->expr->reg->regno;
  if (xa >= 10 && xa <= 19 && ya >= 10 && ya <= 19) return false;
  if (xa >= 22 && xa <= 41 && ya >= 22 && ya <= 41) return false;
  if (!(is_whole_acc(xr) || is_reg(xr, REG_X0) || is_reg(xr, REG_X1))) return false;
  if (!(is_whole_acc(yr) || is_reg(yr, REG_Y0) || is_reg(yr, REG_Y1))) return false;
  return true;
}

uint64_t kiv_written_registers(const kiv_operation* op) {
  uint64_t m = 0;
  for (int k = 0; k < op->n_out; ++k) {
    const kiv_operand* o = op->out[k];
    if (o->kind == KIND_REG && o->regno >= 0 && o->regno < 64)
      m |= ((uint64_t{1} << kiv_reg_parts(o)) - 1) << o->regno;
  }
  return m;
}

namespace {

// The pairing rules by class.
bool classes_fit(kiv_operation* const* word, int n, const kiv_operation* op);

}  // namespace

bool kiv_move_fits(kiv_operation* const* word, int n, const kiv_operation* op) {
  if (n == 0) return true;
  if (!classes_fit(word, n, op)) return false;
  // One word never writes a register, or a part of one, twice: the
  // assembler refuses the duplicate destination, whichever pair of
  // operations it comes from and whatever the rules above checked.
  uint64_t mine = kiv_written_registers(op);
  for (int i = 0; i < n; ++i)
    if (kiv_written_registers(word[i]) & mine) return false;
  return true;
}

namespace {

bool classes_fit(kiv_operation* const* word, int n, const kiv_operation* op) {
  uint32_t F = 0;
  const kiv_operation *alu = nullptr, *xm = nullptr, *ym = nullptr, *rm = nullptr;
  for (int i = 0; i < n; ++i) {
    uint32_t k = kind_of(word[i]);
    F |= k;
    if (k == CL_ALU) alu = word[i];
    if (k == CL_X) xm = word[i];
    if (k == CL_Y) ym = word[i];
    if (k == CL_R) rm = word[i];
  }
  uint32_t C = kind_of(op);
  if (F & CL_WHOLE) return false;
  if (F & C) return false;
  switch (C) {
    case CL_WHOLE:
      return false;
    case CL_ALU:
      for (int i = 0; i < n; ++i)
        if ((kind_of(word[i]) & CL_DATA_MOVES) && !kiv_alu_move_compatible(op, word[i])) return false;
      return true;
    case CL_UPDATE:
      return !(F & CL_DATA_MOVES);
    case CL_X:
    case CL_Y: {
      uint32_t other = C == CL_X ? CL_Y : CL_X;
      const kiv_operation* om = C == CL_X ? ym : xm;
      if (F & (CL_UPDATE | CL_L)) return false;
      if ((F & other) && (F & CL_R)) return false;
      if (F == CL_ALU) return kiv_alu_move_compatible(alu, op);
      if ((F & other) && !(F & CL_R))
        return C == CL_X ? kiv_xy_pair_legal(op, om) : kiv_xy_pair_legal(om, op);
      if (F & CL_R) return kiv_xr_pair_legal(rm, op);
      return true;
    }
    case CL_L:
      if (F & (CL_UPDATE | CL_X | CL_Y | CL_R)) return false;
      return alu ? kiv_alu_move_compatible(alu, op) : true;
    case CL_R:
      if (F & (CL_UPDATE | CL_L)) return false;
      if ((F & CL_X) && (F & CL_Y)) return false;
      if (F & CL_X) return kiv_xr_pair_legal(op, xm);
      if (F & CL_Y) return kiv_xr_pair_legal(op, ym);
      if (F == CL_ALU) return kiv_alu_move_compatible(alu, op);
      return true;
  }
  return false;
}

}  // namespace

bool kiv_reads_updated_areg(const kiv_operation* op) {
  for (int i = 0; i < op->n_in; ++i) {
    const kiv_operand* o = op->in[i];
    if (o->kind == KIND_REG && kiv_is_areg(o->regno) && kiv_written_aregs[o->regno - 10]) return true;
  }
  return false;
}

void kiv_mark_written_aregs(kiv_operation* const* word, int n) {
  memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < word[i]->n_out; ++k) {
      const kiv_operand* o = word[i]->out[k];
      if (o->kind == KIND_REG && kiv_is_areg(o->regno) && !(o->flags & OPF_MODIFIED))
        kiv_written_aregs[o->regno - 10] = true;
    }
}

// ---------------------------------------------------------------- search state

namespace {

constexpr int DONE = 127;

struct sched_state {
  kiv_block* b;
  kiv_operation* op[KIV_NODES];
  int nodes[KIV_NODES];  // indices of the block's operations, ascending
  int n_nodes;
  int pred0[KIV_NODES];
  bool table0[24];
  int16_t prio[KIV_NODES];
  uint64_t written[KIV_NODES];  // registers each operation writes
  // one run
  int pred[KIV_NODES];
  int ready[KIV_NODES];  // ready[n_ready - 1] is the front of the list
  int n_ready;
  kiv_operation* word[KIV_MAX_OPS];
  int word_nodes[KIV_MAX_OPS];
  int n_word;
  uint64_t word_written;  // registers the current word writes
  int res[KIV_MAX_WORDS][KIV_MAX_OPS];
  int res_n[KIV_MAX_WORDS];
  int n_res;
  // exhaustive decisions, one per group placed: choice[d] at depth d
  int choice[KIV_NODES + 1];
  int n_choice;
  // best schedule so far
  int best[KIV_MAX_WORDS][KIV_MAX_OPS];
  int best_n[KIV_MAX_WORDS];
  int n_best;  // 0: none yet
  // operation counts by class for the lower bound
  int unclosed[8];
  int bound;  // a run that cannot end below this many words is abandoned
  long steps;
};

sched_state S;

int class_slot(uint32_t k) {
  switch (k) {
    case CL_WHOLE: return 0;
    case CL_ALU: return 1;
    case CL_UPDATE: return 2;
    case CL_X: return 3;
    case CL_Y: return 4;
    case CL_L: return 5;
    case CL_R: return 6;
  }
  return 0;
}

// Fewest words that can hold operations of these counts: one ALU per
// word, whole-word operations alone, and an L move or an update shares
// its word with no other move.
int words_lower_bound(const int* c) {
  int xyr = c[3] + c[4] + c[6];
  int most = c[3] > c[4] ? c[3] : c[4];
  if (c[6] > most) most = c[6];
  int moves = c[5] + c[2] + ((xyr + 1) / 2 > most ? (xyr + 1) / 2 : most);
  return c[0] + (c[1] > moves ? c[1] : moves);
}

void ready_push_front(int i) { S.ready[S.n_ready++] = i; }

void ready_remove(int i) {
  for (int k = 0; k < S.n_ready; ++k)
    if (S.ready[k] == i) {
      memmove(&S.ready[k], &S.ready[k + 1], sizeof(int) * (S.n_ready - k - 1));
      --S.n_ready;
      return;
    }
}

void release(const kiv_node* l) {
  for (; l; l = l->next) {
    int i = l->word * KIV_MAX_OPS + l->op;
    if (--S.pred[i] == 0) ready_push_front(i);
  }
}

// Group of a node: the node and every operation tied to it; the closure's
// nodes come first, the starting node last.
int tied_group(int i, int* g) {
  int w = i / KIV_MAX_OPS;
  int n = 0;
  g[n++] = i;
  if (kiv_dd.ties[w]) {
    bool added = true;
    while (added) {
      added = false;
      for (int k = 0; k < n; ++k) {
        int o = g[k] % KIV_MAX_OPS;
        for (kiv_node* t = kiv_dd.ties[w]; t; t = t->next) {
          int other = t->op == o ? t->word : t->word == o ? t->op : -1;
          if (other < 0) continue;
          int oi = w * KIV_MAX_OPS + other;
          bool present = false;
          for (int m = 0; m < n; ++m) present |= g[m] == oi;
          if (!present && n < KIV_MAX_OPS) {
            g[n++] = oi;
            added = true;
          }
        }
      }
    }
  }
  // g holds the start first; the group's order is the reverse.
  for (int a = 0, z = n - 1; a < z; ++a, --z) {
    int t = g[a];
    g[a] = g[z];
    g[z] = t;
  }
  return n;
}

bool group_fits(const int* g, int n) {
  for (int k = 0; k < n; ++k)
    if (S.pred[g[k]] != 0) return false;
  kiv_operation* copy[KIV_MAX_OPS * 2];
  int nc = S.n_word;
  memcpy(copy, S.word, sizeof(kiv_operation*) * nc);
  // kiv_move_fits, with the written registers worked out once per block.
  uint64_t written = S.word_written;
  for (int k = 0; k < n; ++k) {
    kiv_operation* op = S.op[g[k]];
    if (nc >= KIV_MAX_OPS) return false;
    if (nc > 0 && ((written & S.written[g[k]]) || !classes_fit(copy, nc, op))) return false;
    if (kiv_reads_updated_areg(op)) return false;
    written |= S.written[g[k]];
    copy[nc++] = op;
  }
  return true;
}

bool feasible(int node, int* g, int* n) {
  *n = tied_group(node, g);
  if (!group_fits(g, *n)) return false;
  return !(S.op[node]->cls & CL_BARRIER) || S.n_ready == 1;
}

// Steps the decisions back from depth d: the previous decision tries its
// next alternative and this one starts over.
void step_back(int d) {
  if (d == 0) {
    S.choice[0] = DONE;
    S.n_choice = 1;
    return;
  }
  S.choice[d - 1] += 1;
  S.choice[d] = 0;
  S.n_choice = d + 1;
}

// One run; true when it completes. exhaustive: follow the decisions.
bool schedule_run(bool exhaustive) {
  memcpy(S.pred, S.pred0, sizeof S.pred);
  memcpy(kiv_written_aregs, S.table0, sizeof kiv_written_aregs);
  S.n_ready = 0;
  for (int k = 0; k < S.n_nodes; ++k)
    if (S.pred[S.nodes[k]] == 0) ready_push_front(S.nodes[k]);
  S.n_word = 0;
  S.word_written = 0;
  S.n_res = 0;
  int depth = 0;
  int empty_closes = 0;
  memset(S.unclosed, 0, sizeof S.unclosed);
  for (int k = 0; k < S.n_nodes; ++k) S.unclosed[class_slot(kind_of(S.op[S.nodes[k]]))]++;
  int g[KIV_MAX_OPS], gn = 0;
  for (;;) {
    if (S.n_ready == 0 && S.n_word == 0) break;
    ++S.steps;
    if (exhaustive && kiv_search_prune && S.n_res + words_lower_bound(S.unclosed) >= S.bound) {
      // No completion of this path can be strictly shorter than the best.
      ++kiv_last_search.pruned;
      step_back(depth);
      return false;
    }
    bool chosen = false;
    if (exhaustive) {
      int want = S.choice[depth], seen = 0;
      for (int k = S.n_ready - 1; k >= 0; --k) {
        int tg[KIV_MAX_OPS], tn;
        if (!feasible(S.ready[k], tg, &tn)) continue;
        if (seen++ == want) {
          memcpy(g, tg, sizeof tg);
          gn = tn;
          chosen = true;
          break;
        }
      }
      if (!chosen && seen > 0) {
        step_back(depth);
        return false;
      }
      if (chosen) {
        if (S.n_choice == depth + 1) {
          S.choice[depth + 1] = 0;
          S.n_choice = depth + 2;
        }
        ++depth;
      }
    } else {
      int best_cls = -1, best_pri = 0;
      for (int k = S.n_ready - 1; k >= 0; --k) {
        int tg[KIV_MAX_OPS], tn;
        int node = S.ready[k];
        if (!feasible(node, tg, &tn)) continue;
        int cls = kiv_dd.pclass[node];
        int pri = kiv_priority_key(S.prio[node]);
        if (cls > best_cls || (cls == best_cls && pri > best_pri)) {
          best_cls = cls;
          best_pri = pri;
          memcpy(g, tg, sizeof tg);
          gn = tn;
          chosen = true;
        }
      }
    }
    if (chosen) {
      empty_closes = 0;
      for (int k = 0; k < gn; ++k) {
        S.word[S.n_word] = S.op[g[k]];
        S.word_nodes[S.n_word++] = g[k];
        S.word_written |= S.written[g[k]];
        ready_remove(g[k]);
      }
      for (int k = 0; k < gn; ++k) release(kiv_dd.use_succ[g[k]]);
      continue;
    }
    // Nothing fits: close the word.
    kiv_mark_written_aregs(S.word, S.n_word);
    if (S.n_word == 0) {
      if (++empty_closes >= 2) {
        if (exhaustive) step_back(depth);
        return false;
      }
      continue;
    }
    if (S.n_res >= KIV_MAX_WORDS) {
      if (exhaustive) step_back(depth);
      return false;
    }
    for (int k = 0; k < S.n_word; ++k) {
      S.res[S.n_res][k] = S.word_nodes[k];
      S.unclosed[class_slot(kind_of(S.word[k]))]--;
    }
    S.res_n[S.n_res++] = S.n_word;
    int closed = S.n_word;
    S.n_word = 0;
    S.word_written = 0;
    for (int k = 0; k < closed; ++k) release(kiv_dd.def_succ[S.res[S.n_res - 1][k]]);
    if (S.n_res > S.b->count || S.n_res == KIV_MAX_WORDS) {
      if (exhaustive) step_back(depth);
      return false;
    }
  }
  int placed = 0;
  for (int w = 0; w < S.n_res; ++w) placed += S.res_n[w];
  if (placed != S.n_nodes) {
    // Operations left waiting with nothing ready: never drop them.
    if (exhaustive) step_back(depth);
    return false;
  }
  if (exhaustive) {
    if (depth == 0) {
      S.choice[0] = DONE;
      S.n_choice = 1;
    } else {
      S.n_choice = depth;
      S.choice[depth - 1] += 1;
    }
  }
  return true;
}

void keep_result() {
  memcpy(S.best, S.res, sizeof S.res);
  memcpy(S.best_n, S.res_n, sizeof S.res_n);
  S.n_best = S.n_res;
}

// Longest chain of def-successor edges, in words.
int path_lower_bound() {
  int dist[KIV_NODES] = {};
  int most = 0;
  for (int k = 0; k < S.n_nodes; ++k) {
    int i = S.nodes[k];
    if (dist[i] == 0) dist[i] = 1;
    if (dist[i] > most) most = dist[i];
    for (kiv_node* l = kiv_dd.def_succ[i]; l; l = l->next) {
      int j = l->word * KIV_MAX_OPS + l->op;
      if (j != KIV_END_NODE && j > i && dist[j] < dist[i] + 1) dist[j] = dist[i] + 1;
    }
  }
  return most;
}

bool search_exhaustive() {
  S.n_choice = 1;
  S.choice[0] = 0;
  S.n_best = 0;
  S.bound = S.b->count + 1;
  int counts[8] = {};
  for (int k = 0; k < S.n_nodes; ++k) counts[class_slot(kind_of(S.op[S.nodes[k]]))]++;
  int lb = words_lower_bound(counts);
  int lp = path_lower_bound();
  if (lp > lb) lb = lp;
  while (S.choice[0] != DONE) {
    if (S.steps > kiv_search_budget) {
      kiv_last_search.budget_hit = true;
      break;
    }
    ++kiv_last_search.runs;
    if (!schedule_run(true)) continue;
    // Ties keep the earlier schedule.
    if (!S.n_best || S.n_res < S.n_best) {
      keep_result();
      S.bound = S.n_best;
      if (kiv_search_prune && S.n_best <= lb) break;
    }
  }
  return S.n_best > 0;
}

// Puts the chosen schedule into the block: the operations move into new
// instruction records, the old records go.
void install(kiv_block* b, int (*words)[KIV_MAX_OPS], const int* counts, int n) {
  kiv_instruction* fresh[KIV_MAX_WORDS];
  for (int w = 0; w < n; ++w) {
    kiv_instruction* ins = kiv_instruction_alloc();
    for (int k = 0; k < counts[w]; ++k) ins->ops[ins->n_ops++] = S.op[words[w][k]];
    fresh[w] = ins;
  }
  for (int w = 0; w < b->count; ++w) {
    b->ins[w]->n_ops = 0;
    kiv_instruction_release(b->ins[w]);
  }
  for (int w = 0; w < n; ++w) b->ins[w] = fresh[w];
  b->count = n;
}

}  // namespace

kiv_block* kiv_optimize_block(kiv_block* b) {
  kiv_last_search = kiv_search_stats{};
  if (b->count >= 2) {
    S.b = b;
    S.n_nodes = 0;
    S.steps = 0;
    kiv_build_chains(b, stderr);
    for (int w = 0; w < b->count; ++w)
      for (int o = 0; o < b->ins[w]->n_ops; ++o) {
        int i = w * KIV_MAX_OPS + o;
        S.op[i] = b->ins[w]->ops[o];
        S.written[i] = kiv_written_registers(S.op[i]);
        S.nodes[S.n_nodes++] = i;
      }
    memcpy(S.pred0, kiv_dd.pred, sizeof S.pred0);
    memcpy(S.table0, kiv_written_aregs, sizeof S.table0);
    if (b->count <= 4 || (b->loop && b->count <= 7)) {
      kiv_last_search.exhaustive = true;
      if (search_exhaustive()) install(b, S.best, S.best_n, S.n_best);
    } else {
      memset(S.prio, 0, sizeof S.prio);
      for (int k = S.n_nodes - 1; k >= 0; --k) {
        int i = S.nodes[k];
        int16_t p = kiv_dd.pclass[i];
        for (kiv_node* l = kiv_dd.use_succ[i]; l; l = l->next)
          p = static_cast<int16_t>(p + S.prio[l->word * KIV_MAX_OPS + l->op]);
        S.prio[i] = p;
      }
      ++kiv_last_search.runs;
      if (schedule_run(false)) install(b, S.res, S.res_n, S.n_res);
    }
    kiv_last_search.steps = S.steps;
    kiv_node_chunks_recycle();
  }
  // The next block is checked against the last word actually written.
  if (b->count > 0) kiv_mark_written_aregs(b->ins[b->count - 1]->ops, b->ins[b->count - 1]->n_ops);
  return b;
}

}  // namespace kiv
