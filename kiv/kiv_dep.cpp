// Dependence analysis: def-use chains per machine resource, the dependence
// graph over a block's operations, tied pairs and priority classes.
// (The choices this file makes where the rules leave one open are listed
// in kiv.h.)
#include "kiv/kiv.h"

#include <cstring>

namespace kiv {

int kiv_dump_chains = 0;
int kiv_dump_graph = 0;
kiv_graph kiv_dd;

// ---------------------------------------------------------------- node arena

namespace {

constexpr int CHUNK_NODES = 128;
struct node_chunk {
  node_chunk* next;
  kiv_node nodes[CHUNK_NODES];
};
node_chunk* used_chunks = nullptr;  // head is the chunk being filled
node_chunk* free_chunks = nullptr;
int used_in_head = CHUNK_NODES;

void node_chunk_grow() {
  node_chunk* c = free_chunks;
  if (c) free_chunks = c->next;
  else c = static_cast<node_chunk*>(kiv_malloc(sizeof(node_chunk)));
  c->next = used_chunks;
  used_chunks = c;
  used_in_head = 0;
}

kiv_node* use_tail[KIV_NODES];
kiv_node* def_tail[KIV_NODES];

constexpr int USE = 1, DEF = 2;

}  // namespace

kiv_node* kiv_node_new(int word, int op, int kind) {
  if (used_in_head >= CHUNK_NODES) node_chunk_grow();
  kiv_node* n = &used_chunks->nodes[used_in_head++];
  n->word = static_cast<uint8_t>(word);
  n->op = static_cast<uint8_t>(op);
  n->kind = kind;
  n->next = nullptr;
  return n;
}

void kiv_node_chunks_recycle() {
  while (used_chunks) {
    node_chunk* c = used_chunks;
    used_chunks = c->next;
    c->next = free_chunks;
    free_chunks = c;
  }
  used_in_head = CHUNK_NODES;
}

// ---------------------------------------------------------------- resources

int kiv_operand_resource(const kiv_operand* o, int n, bool* memory) {
  *memory = false;
  switch (o->kind) {
    case KIND_REG: return n < kiv_reg_parts(o) ? o->regno + n : -1;
    case KIND_XMEM: *memory = true; return n == 0 ? RES_XMEM : -1;
    case KIND_YMEM: *memory = true; return n == 0 ? RES_YMEM : -1;
    case KIND_LMEM: *memory = true; return n == 0 ? RES_XMEM : n == 1 ? RES_YMEM : -1;
    case KIND_PMEM: *memory = true; return n == 0 ? RES_PMEM : -1;
  }
  return -1;
}

int kiv_op_priority(const kiv_operation* op) {
  if ((op->opcode == OP_MOVE || op->opcode == OP_LUA) && op->n_out > 0 &&
      op->out[0]->kind == KIND_REG) {
    int d = op->out[0]->regno;
    if (kiv_is_nreg(d)) return 5;
    if (kiv_is_rreg(d) || kiv_is_mreg(d)) return 4;
    return 3;
  }
  if (op->opcode == OP_LUA) return 3;
  if (op->opcode == OP_TFR) return 1;
  return 2;
}

// ---------------------------------------------------------------- graph

namespace {

inline int idx(const kiv_node* n) { return n->word * KIV_MAX_OPS + n->op; }

void add_edge(kiv_node** lists, kiv_node** tails, int from, const kiv_node* to) {
  kiv_node* e = kiv_node_new(to->word, to->op, 0);
  if (tails[from]) tails[from]->next = e;
  else lists[from] = e;
  tails[from] = e;
  kiv_dd.pred[idx(to)]++;
}

bool pair_in(kiv_node* list, int a, int b) {
  for (kiv_node* p = list; p; p = p->next)
    if (p->word == a && p->op == b) return true;
  return false;
}

// Tie lists and pending lists hold pairs of operations of one word: the
// node's word byte holds the first operation, its op byte the second.
bool tie_same_word(const kiv_node* reader, const kiv_node* writer) {
  int w = reader->word, r = reader->op, d = writer->op;
  if (pair_in(kiv_dd.ties[w], r, d) || pair_in(kiv_dd.ties[w], d, r)) return true;
  if (pair_in(kiv_dd.pending[w], d, r)) {
    kiv_node* t = kiv_node_new(r, d, 0);
    t->next = kiv_dd.ties[w];
    kiv_dd.ties[w] = t;
    // The two exchange values: they must share a word, so the edges from
    // the writer to the reader go.
    int wi = w * KIV_MAX_OPS + d, ri = w * KIV_MAX_OPS + r;
    int removed = 0;
    kiv_node** pp = &kiv_dd.use_succ[wi];
    kiv_node* last = nullptr;
    while (*pp) {
      if ((*pp)->word == w && (*pp)->op == r) {
        *pp = (*pp)->next;
        ++removed;
      } else {
        last = *pp;
        pp = &(*pp)->next;
      }
    }
    use_tail[wi] = last;
    kiv_dd.pred[ri] -= removed;
    return true;
  }
  kiv_node* p = kiv_node_new(r, d, 0);
  p->next = kiv_dd.pending[w];
  kiv_dd.pending[w] = p;
  return false;
}

void add_use_edge(const kiv_node* u, const kiv_node* d) {
  if (u->word == d->word && u->op == d->op) return;
  if (u->word == d->word && tie_same_word(u, d)) return;
  add_edge(kiv_dd.use_succ, use_tail, idx(u), d);
}

void add_def_edge(const kiv_node* from, const kiv_node* to) {
  // An operation that lists one resource twice among its outputs (a bit
  // operation on memory names its address register through the operand
  // and its copy) must not wait for itself.
  if (from->word == to->word && from->op == to->op) return;
  add_edge(kiv_dd.def_succ, def_tail, idx(from), to);
}

void chain_edges(kiv_node* p) {
  while (p) {
    if (p->kind == USE) {
      kiv_node* d = p;
      while (d && d->kind != DEF) d = d->next;
      if (!d) return;
      for (kiv_node* u = p; u != d; u = u->next)
        for (kiv_node* e = d; e && e->kind == DEF; e = e->next) add_use_edge(u, e);
      p = d;
    } else {
      kiv_node* last = p;
      while (last->next && last->next->kind == DEF) last = last->next;
      if (!last->next) return;
      for (kiv_node* e = p; e != last; e = e->next) add_def_edge(e, last);
      kiv_node* u = last->next;
      for (; u && u->kind == USE; u = u->next) add_def_edge(last, u);
      p = last->next;
    }
  }
}

void push_chain(int res, int word, int op, int kind) {
  kiv_node* n = kiv_node_new(word, op, kind);
  n->next = kiv_dd.chains[res];
  kiv_dd.chains[res] = n;
}

void dump_chains(FILE* f) {
  fputs("\n\ndumping def-use chains ...\n\n", f);
  for (int r = 0; r < KIV_RESOURCES; ++r) {
    if (!kiv_dd.chains[r]) continue;
    fprintf(f, "resource %04d:\n", r);
    for (kiv_node* n = kiv_dd.chains[r]; n; n = n->next)
      fprintf(f, "%s, word: %03d, operation: %02d\n", n->kind == USE ? "USE" : "DEF", n->word, n->op);
  }
}

void dump_list(FILE* f, const char* name, int w, int o, const kiv_node* l) {
  if (!l) return;
  fprintf(f, "%s[%03d][%03d]: ", name, w, o);
  for (; l; l = l->next) fprintf(f, "(%03d,%03d)", l->word, l->op);
  fputc('\n', f);
}

void dump_graph(const kiv_block* b, FILE* f) {
  fputs("\n\ndumping dag ...\n\n", f);
  for (int w = 0; w < b->count; ++w) {
    for (int o = 0; o < b->ins[w]->n_ops; ++o) {
      int i = w * KIV_MAX_OPS + o;
      fprintf(f, "dd_pred_counts[%03d][%03d] == %03d\n", w, o, kiv_dd.pred[i]);
      dump_list(f, "dd_use_succ_lists", w, o, kiv_dd.use_succ[i]);
      dump_list(f, "dd_def_succ_lists", w, o, kiv_dd.def_succ[i]);
    }
    fputc('\n', f);
  }
}

}  // namespace

void kiv_build_chains(const kiv_block* b, FILE* dump) {
  memset(&kiv_dd, 0, sizeof kiv_dd);
  memset(use_tail, 0, sizeof use_tail);
  memset(def_tail, 0, sizeof def_tail);
  kiv_dd.pred[KIV_END_NODE] = 1;
  // What the code after the block may read: every resource up to sr (the
  // data and address registers, sr, and the numbers between them that name
  // nothing) and the memories; and the flags unless the block ends in a
  // barrier that reads them itself (see kiv_read_block).
  for (int r = 0; r < KIV_RESOURCES; ++r) {
    bool live = r <= REG_SR || r == RES_PMEM || r == RES_XMEM || r == RES_YMEM ||
                (r == REG_CCR && b->flags_live);
    if (live) push_chain(r, KIV_MAX_WORDS, 0, USE);
  }
  for (int w = b->count - 1; w >= 0; --w) {
    const kiv_instruction* ins = b->ins[w];
    for (int o = ins->n_ops - 1; o >= 0; --o) {
      const kiv_operation* op = ins->ops[o];
      kiv_dd.pclass[w * KIV_MAX_OPS + o] = static_cast<uint8_t>(kiv_op_priority(op));
      for (int k = op->n_out - 1; k >= 0; --k) {
        bool mem;
        int res;
        for (int n = 0; (res = kiv_operand_resource(op->out[k], n, &mem)) >= 0; ++n) {
          push_chain(res, w, o, DEF);
          if (mem) push_chain(res, w, o, USE);  // a memory write reads it too
        }
      }
    }
    for (int o = ins->n_ops - 1; o >= 0; --o) {
      const kiv_operation* op = ins->ops[o];
      for (int k = op->n_in - 1; k >= 0; --k) {
        bool mem;
        int res;
        for (int n = 0; (res = kiv_operand_resource(op->in[k], n, &mem)) >= 0; ++n)
          push_chain(res, w, o, USE);
      }
    }
  }
  bool dumping = dump && b->count >= 2;
  if (dumping && kiv_dump_chains) dump_chains(dump);
  for (int r = 0; r < KIV_RESOURCES; ++r) chain_edges(kiv_dd.chains[r]);
  if (dumping && kiv_dump_graph) dump_graph(b, dump);
}

}  // namespace kiv
