// C values: expression-tree nodes and their freeing, saved trees, the
// evaluation stack and the shared text buffer.
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "base/alloc.h"

namespace DSP_NS {

// -------------------------------------------------------------- nodes

namespace {

// Nodes of the parse under way, and those it dropped.
std::vector<cdb_node*> pool, discards;

// Frees the node, its value and its argument cells, but not its children or argument expressions.
// Those are nodes of their own in the pool, and following them here would free them twice.
void free_node(cdb_node* n) {
  for (cdb_arg* a = n->args; a;) {
    cdb_arg* next = a->next;
    dsp_free(a);
    a = next;
  }
  dsp_free(n->value);
  dsp_free(n);
}

}  // namespace

// The pool owns the new node until cdb_pool_keep, so a builder that fails halfway can simply
// return null and leave its nodes to cdb_pool_free_all.
cdb_node* cdb_new_node() {
  cdb_node* n = static_cast<cdb_node*>(dsp_alloc(sizeof(cdb_node), 1));
  if (!n) return nullptr;
  n->value = static_cast<cdb_value*>(dsp_alloc(sizeof(cdb_value), 1));
  if (!n->value) {
    dsp_free(n);
    return nullptr;
  }
  n->depth = 1;
  pool.push_back(n);
  return n;
}

void cdb_node_discard(cdb_node* node) {
  if (node) discards.push_back(node);
}

void cdb_pool_keep() {
  // Clearing the pool without freeing hands the surviving nodes to whoever holds the tree. The
  // discarded ones are freed one by one, since nodes below them may still be in use.
  pool.clear();
  for (cdb_node* n : discards) free_node(n);
  discards.clear();
}

void cdb_pool_free_all() {
  // Discarded nodes are still listed in the pool, so freeing the discards as well would free them
  // twice.
  for (cdb_node* n : pool) free_node(n);
  pool.clear();
  discards.clear();
}

// Children and arguments must have their own depth right already: depths 1 and 3 below give 4
// here. The result is 0 once the limit is passed, but the depth is set all the same.
int cdb_node_fix_depth(cdb_node* node) {
  int d = 0;
  for (cdb_node* c : node->child)
    if (c && c->depth > d) d = c->depth;
  for (cdb_arg* a = node->args; a; a = a->next)
    if (a->expr && a->expr->depth > d) d = a->expr->depth;
  node->depth = d + 1;
  return node->depth <= CDB_MAX_DEPTH;
}

// Frees everything below the node, so no node may hang in two places, and none may still be in the
// pool.
void cdb_free_tree(cdb_node* node) {
  if (!node) return;
  for (cdb_node* c : node->child) cdb_free_tree(c);
  for (cdb_arg* a = node->args; a;) {
    cdb_arg* next = a->next;
    cdb_free_tree(a->expr);
    dsp_free(a);
    a = next;
  }
  dsp_free(node->value);
  dsp_free(node);
}

int cdb_tree_has_call(const cdb_node* node) {
  if (!node) return 0;
  if (node->token == TK_CALL) return 1;
  for (const cdb_node* c : node->child)
    if (cdb_tree_has_call(c)) return 1;
  for (const cdb_arg* a = node->args; a; a = a->next)
    if (cdb_tree_has_call(a->expr)) return 1;
  return 0;
}

const cdb_value* cdb_node_value(const cdb_node* node) { return node ? node->value : nullptr; }

// ------------------------------------------------------ saved trees

namespace {

bool flatten(const cdb_node* n, int64_t index, std::vector<cdb_saved_node>* out) {
  // The root is 0 and child k of node i is 3 * i + 1 + k, so the last child of node 1 is 6. The
  // index is 64 bits wide so that it can pass the 32-bit limit and be refused here instead of
  // wrapping. Argument lists have no saved form.
  if (index > INT32_MAX || n->args) return false;
  const cdb_value* v = n->value;
  cdb_saved_node s{};
  s.index = int32_t(index);
  s.token = n->token;
  uint64_t d = std::bit_cast<uint64_t>(v->dval);
  uint32_t f = std::bit_cast<uint32_t>(v->fval);
  s.dval_high = uint32_t(d >> 32);
  s.dval_low = uint32_t(d);
  s.fval_high = f >> 16;
  s.fval_low = f & 0xffff;
  s.word0 = v->words[0];
  s.word1 = v->words[1];
  s.space = int32_t(v->space);
  s.address = v->address;
  s.unread = v->lvalue;
  s.type = v->type;
  s.location = int32_t(v->location);
  s.tag = int32_t(v->tag);
  memcpy(s.dims, v->dims, sizeof s.dims);
  out->push_back(s);
  for (int k = 0; k < 3; k++)
    if (n->child[k] && !flatten(n->child[k], 3 * index + 1 + k, out)) return false;
  return true;
}

}  // namespace

bool cdb_tree_flatten(const cdb_node* root, std::vector<cdb_saved_node>* out) {
  out->clear();
  // On failure *out may hold the nodes visited so far, so only a true result makes it usable.
  return root && flatten(root, 0, out);
}

cdb_node* cdb_tree_build(const std::vector<cdb_saved_node>& nodes) {
  std::unordered_map<int32_t, cdb_node*> by_index;
  cdb_node* root = nullptr;
  bool ok = !nodes.empty() && nodes[0].index == 0;
  for (size_t k = 0; k < nodes.size() && ok; k++) {
    const cdb_saved_node& s = nodes[k];
    cdb_node* parent = nullptr;
    int slot = 0;
    if (k > 0) {
      // Every other node hangs in a free slot of a node read before it.
      auto at = s.index > 0 ? by_index.find((s.index - 1) / 3) : by_index.end();
      // Undoes the numbering of flatten: index 6 has parent (6 - 1) / 3 = 1 and slot 5 % 3 = 2.
      slot = s.index > 0 ? (s.index - 1) % 3 : 0;
      if (at == by_index.end() || at->second->child[slot] || by_index.count(s.index)) {
        ok = false;
        break;
      }
      parent = at->second;
    }
    // Allocated directly and not through cdb_new_node, so the pool does not own these nodes; the
    // tree belongs to the caller, to be freed with cdb_free_tree.
    cdb_node* n = static_cast<cdb_node*>(dsp_alloc(sizeof(cdb_node), 1));
    cdb_value* v = n ? static_cast<cdb_value*>(dsp_alloc(sizeof(cdb_value), 1)) : nullptr;
    if (!v) {
      dsp_free(n);
      ok = false;
      break;
    }
    n->value = v;
    n->token = s.token;
    v->dval = std::bit_cast<double>(uint64_t(s.dval_high) << 32 | s.dval_low);
    v->fval = std::bit_cast<float>((s.fval_high & 0xffff) << 16 | (s.fval_low & 0xffff));
    v->words[0] = s.word0;
    v->words[1] = s.word1;
    v->space = uint32_t(s.space);
    v->address = s.address;
    v->lvalue = s.unread;
    v->type = s.type;
    v->location = uint32_t(s.location);
    v->tag = uint32_t(s.tag);
    memcpy(v->dims, s.dims, sizeof v->dims);
    if (parent)
      parent->child[slot] = n;
    else
      root = n;
    by_index[s.index] = n;
  }
  // A parent always precedes its children in the list, so walking it backwards reaches the
  // children first and cdb_node_fix_depth finds their depths done.
  for (size_t k = nodes.size(); ok && k-- > 0;) {
    // Heights from the leaves up, and the shapes the walk relies on: a leaf,
    // ?: with three operands, a unary operator with the middle one, a binary
    // operator with the outer two. A saved tree holds no call.
    cdb_node* n = by_index[nodes[k].index];
    bool l = n->child[0], m = n->child[1], r = n->child[2];
    bool shape = n->token == 0 ? !l && !m && !r
                 : n->token == TK_COND ? l && m && r
                 : (m && !l && !r) || (l && r && !m);
    ok = shape && n->token != TK_CALL && cdb_node_fix_depth(n);
  }
  if (!ok) {
    // Every node made hangs from the root.
    cdb_free_tree(root);
    return nullptr;
  }
  return root;
}

// --------------------------------------------------- evaluation stack

namespace {
cdb_node* stack_slots[CDB_STACK_SLOTS];
int stack_index = 0;
}  // namespace

// A push past the last slot would land on the walk's own root: refused.
int cdb_stack_push(cdb_node* node) {
  if (stack_index >= CDB_STACK_SLOTS) {
    CDB_INTERNAL();
    return 0;
  }
  stack_slots[stack_index++] = node;
  return 1;
}

cdb_node* cdb_stack_pop() { return stack_index == 0 ? nullptr : stack_slots[--stack_index]; }
void cdb_stack_reset() { stack_index = 0; }
int cdb_stack_depth() { return stack_index; }

int cdb_stack_save(cdb_node** out) {
  // Copies the pointers, not the nodes. The caller's array needs room for the current depth, at
  // most CDB_STACK_SLOTS entries.
  memcpy(out, stack_slots, sizeof(cdb_node*) * size_t(stack_index));
  return stack_index;
}

void cdb_stack_restore(cdb_node* const* in, int depth) {
  // A depth outside the stack's range empties the stack instead of copying out of bounds.
  if (depth < 0 || depth > CDB_STACK_SLOTS) depth = 0;
  memcpy(stack_slots, in, sizeof(cdb_node*) * size_t(depth));
  stack_index = depth;
}

// -------------------------------------------------------- text buffer

namespace {
std::string out_text;
}

void cdb_out_reset() { out_text.clear(); }
void cdb_out_append(const char* text) {
  if (text) out_text += text;
}
void cdb_out_appendf(const char* fmt, ...) {
  // Formatted text is cut to LINE_MAX_CHARS - 1 characters per call; cdb_out_append has no such
  // limit.
  char text[LINE_MAX_CHARS];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  out_text += text;
}
// The pointer is good until the buffer is next appended to or reset.
const char* cdb_out_text() { return out_text.c_str(); }

}  // namespace DSP_NS
