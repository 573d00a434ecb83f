// Ordered collections of profiler records and the record constructors.
// A collection is an AVL tree of item pointers whose order is chosen by its
// kind; the same items are re-sorted into another kind when a report needs
// another order.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/alloc.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

// Every ordering decision goes through the order overloads below, so the item type and the
// collection's kind together decide where a record sits and which records count as equal. The tree
// helpers insert, remove and rebalance recursively and hand back the new subtree root, which the
// caller must store. The public prof_coll and prof_iter templates wrap them and keep count, spare
// node and storage mode in step. The record constructors at the end fill in the fields that order
// reads first, then insert into the collections of prof_cur, and return null when there is no
// current profile.
template <typename T>
int three(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Strings that may be missing order as empty.
int text_cmp(const char* a, const char* b) {
  int c = strcmp(a ? a : "", b ? b : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
int text_case_cmp(const char* a, const char* b) {
  int c = strcasecmp(a ? a : "", b ? b : "");
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A routine found from a call has no name of its own: it sorts by the
// display name it was given when the run ended.
const char* routine_sort_name(const prof_routine* r) { return r->name ? r->name : r->label; }

// Storage and section take part only when both names have them (storage from 0 up, section from 1
// up); otherwise they are skipped. That lets the key of prof_name_find, with -1 in both, match on
// text and kind alone.
int name_cmp(const prof_name* a, const prof_name* b) {
  if (int c = text_cmp(a->text, b->text)) return c;
  // Larger first.
  if (int c = three(b->kind, a->kind)) return c;
  if (a->storage >= 0 && b->storage >= 0)
    if (int c = three(b->storage, a->storage)) return c;
  if (a->section <= 0 || b->section <= 0) return 0;
  return three(b->section, a->section);
}

// Three-way order of two items of a kind of their type: < 0 a before b. A
// kind of another type does not order them.
int order(int32_t kind, const prof_memref* a, const prof_memref* b) {
  if (kind != PK_MEMREF) return 0;
  if (int c = three(a->mem_class, b->mem_class)) return c;
  return three(a->address, b->address);
}

int order(int32_t kind, const prof_instr* a, const prof_instr* b) {
  switch (kind) {
    case PK_INSTR:
      return three(a->dec.address, b->dec.address);
    case PK_INSTR_SOURCE:
      // A record without a file sorts after those with one; past this line both have a file or
      // neither has.
      if (!a->file != !b->file) return a->file ? 1 : -1;
      if (int c = text_cmp(a->file, b->file)) return c;
      // Compared as unsigned, so negative lines come last: the -2 of a created record becomes
      // 4294967294 and follows every ordinary line of its file.
      if (int c = three(uint32_t(a->line), uint32_t(b->line))) return c;
      return three(a->dec.address, b->dec.address);
    case PK_INSTR_SEQ:
      if (int c = three(a->seq, b->seq)) return c;
      return three(a->dec.address, b->dec.address);
    default:
      return 0;
  }
}

int order(int32_t kind, const prof_name* a, const prof_name* b) {
  switch (kind) {
    case PK_NAME:
      return name_cmp(a, b);
    case PK_NAME_ADDR: {
      bool la = a->kind == PN_LABEL, lb = b->kind == PN_LABEL;
      // Labels follow all other names. Among themselves they go by class and address, while the
      // rest keep the PK_NAME order.
      if (la != lb) return la ? 1 : -1;
      if (!la) return name_cmp(a, b);
      if (int c = three(a->mem_class, b->mem_class)) return c;
      return three(a->address, b->address);
    }
    default:
      return 0;
  }
}

int order(int32_t kind, const prof_routine* a, const prof_routine* b) {
  switch (kind) {
    case PK_ROUTINE: return three(a->number, b->number);
    // The operands are swapped so that the largest cycle counts come first. Routines with the same
    // cycles compare equal, so an insert that refuses duplicates would drop one of them.
    case PK_ROUTINE_CALLEE: return three(b->callee_cycles, a->callee_cycles);
    case PK_ROUTINE_SELF: return three(b->self_cycles, a->self_cycles);
    case PK_ROUTINE_NAME: return text_case_cmp(routine_sort_name(a), routine_sort_name(b));
    default: return 0;
  }
}

int order(int32_t kind, const prof_edge* a, const prof_edge* b) {
  switch (kind) {
    case PK_EDGE: return three(a->routine->number, b->routine->number);
    // Edges to two routines with the same display name are equal here, unlike under PK_EDGE, where
    // the routine number tells them apart.
    case PK_EDGE_NAME:
      return text_case_cmp(routine_sort_name(a->routine), routine_sort_name(b->routine));
    default: return 0;
  }
}

int order(int32_t kind, const prof_reloc* a, const prof_reloc* b) {
  if (kind != PK_RELOC) return 0;
  if (int c = three(a->loc_chunk, b->loc_chunk)) return c;
  return three(a->loc_offset, b->loc_offset);
}

// An empty subtree has height 0 and a leaf 1, which lets balance compare missing children without
// a special case.
template <class T>
int height(const prof_node<T>* n) {
  return n ? n->height : 0;
}

template <class T>
void fix_height(prof_node<T>* n) {
  n->height = 1 + std::max(height(n->left), height(n->right));
}

template <class T>
prof_node<T>* rotate_right(prof_node<T>* p) {
  prof_node<T>* q = p->left;
  p->left = q->right;
  q->right = p;
  // p is now below q, so its height must be brought up to date before q's is computed from it.
  fix_height(p);
  fix_height(q);
  return q;
}

template <class T>
prof_node<T>* rotate_left(prof_node<T>* p) {
  prof_node<T>* q = p->right;
  p->right = q->left;
  q->left = p;
  fix_height(p);
  fix_height(q);
  return q;
}

// Expects both subtrees to be balanced already and their heights to differ by at most 2, as after
// one insertion or removal below. It must run on each node on the way back up.
template <class T>
prof_node<T>* balance(prof_node<T>* n) {
  fix_height(n);
  int b = height(n->left) - height(n->right);
  if (b > 1) {
    // When the inner grandchild is the taller one, a single rotation would only move the imbalance
    // to the other side. Inserting 3, 1, 2 gives 3 with left child 1 and 1 with right child 2:
    // rotating 1 left and then 3 right puts 2 on top.
    if (height(n->left->left) < height(n->left->right)) n->left = rotate_left(n->left);
    return rotate_right(n);
  }
  if (b < -1) {
    if (height(n->right->right) < height(n->right->left)) n->right = rotate_right(n->right);
    return rotate_left(n);
  }
  return n;
}

template <class T>
prof_node<T>* new_node(prof_coll<T>* c) {
  // The node kept by the last mode 0 removal is used first, so moving an item by removing and
  // reinserting it needs no new node.
  prof_node<T>* n = c->spare;
  if (n) {
    c->spare = nullptr;
  } else {
    n = static_cast<prof_node<T>*>(c->heap ? prof_alloc(sizeof *n) : prof_new(sizeof *n));
  }
  *n = prof_node<T>{1, nullptr, nullptr, nullptr};
  return n;
}

template <class T>
void free_node(prof_coll<T>* c, prof_node<T>* n) {
  // Nodes that came from prof_new are not released one by one; only those of a heap collection go
  // back through dsp_free.
  if (c->heap) dsp_free(n);
}

// Inserts node fresh (item set) below n; returns the new subtree root.
template <class T>
prof_node<T>* insert_node(prof_node<T>* n, prof_node<T>* fresh, int32_t kind) {
  if (!n) return fresh;
  // An equal item goes left, so it comes before the equal ones already there: in an ascending walk
  // the latest inserted duplicate is met first.
  if (order(kind, fresh->item, n->item) <= 0) {
    n->left = insert_node(n->left, fresh, kind);
  } else {
    n->right = insert_node(n->right, fresh, kind);
  }
  return balance(n);
}

// With duplicates this returns the equal node nearest the root, which need not be the first in
// order.
template <class T>
prof_node<T>* find_node(prof_node<T>* n, const T* key, int32_t kind) {
  while (n) {
    int c = order(kind, key, n->item);
    if (c == 0) return n;
    n = c < 0 ? n->left : n->right;
  }
  return nullptr;
}

// Detaches the leftmost node of the subtree into *out.
template <class T>
prof_node<T>* take_min(prof_node<T>* n, prof_node<T>** out) {
  if (!n->left) {
    *out = n;
    // The minimum has no left child, so its right subtree can take its place whole.
    return n->right;
  }
  n->left = take_min(n->left, out);
  return balance(n);
}

// Removes one node equal to the key; *gone is the detached node.
template <class T>
prof_node<T>* remove_node(prof_node<T>* n, const T* key, int32_t kind, prof_node<T>** gone) {
  if (!n) return nullptr;
  int c = order(kind, key, n->item);
  if (c < 0) {
    n->left = remove_node(n->left, key, kind, gone);
  } else if (c > 0) {
    n->right = remove_node(n->right, key, kind, gone);
  } else {
    *gone = n;
    if (!n->left) return n->right;
    if (!n->right) return n->left;
    prof_node<T>* m;
    // With two children, the next node in order replaces n. take_min must finish before m's links
    // are overwritten, since it still reads m's old right subtree; balance then works out m's
    // height afresh.
    prof_node<T>* rest = take_min(n->right, &m);
    m->right = rest;
    m->left = n->left;
    return balance(m);
  }
  return balance(n);
}

// Children go before their parent, whose links are still needed to reach them. Items are freed
// only in a heap collection, whatever the items argument says.
template <class T>
void free_tree(prof_coll<T>* c, prof_node<T>* n, bool items) {
  if (!n) return;
  free_tree(c, n->left, items);
  free_tree(c, n->right, items);
  if (items && c->heap) dsp_free(n->item);
  free_node(c, n);
}

template <class T>
int walk(const prof_node<T>* n, int (*fn)(T*, void*), void* ctx, int order_) {
  if (!n) return 0;
  // The low bit of order_ reverses the direction, and the rest picks when a node is visited: 0 and
  // 1 between its subtrees, 2 and 3 before them, 4 and up after them. So 0 is ascending and 1
  // descending. The callback's result does not stop the walk.
  bool desc = order_ & 1;
  const prof_node<T>* first = desc ? n->right : n->left;
  const prof_node<T>* second = desc ? n->left : n->right;
  int r = 0;
  if (order_ >= 2 && order_ <= 3) r = fn(n->item, ctx);
  r = walk(first, fn, ctx, order_);
  if (order_ <= 1) r = fn(n->item, ctx);
  r = walk(second, fn, ctx, order_);
  if (order_ >= 4) r = fn(n->item, ctx);
  return r;
}

// Moves every node of the old tree into the collection (post-order, so
// that each node's children are saved before it is reused).
template <class T>
void move_nodes(prof_coll<T>* c, prof_node<T>* n) {
  if (!n) return;
  // insert_node relinks n and may rotate other nodes, so both children are read before anything is
  // moved.
  prof_node<T>* l = n->left;
  prof_node<T>* r = n->right;
  move_nodes(c, l);
  move_nodes(c, r);
  n->left = n->right = nullptr;
  n->height = 1;
  c->root = insert_node(c->root, n, c->kind);
  c->count++;
}

template <class T>
int copy_item(T* item, void* ctx) {
  // Duplicates are allowed because items distinct in the old order can tie in the new one, such as
  // two routines with equal self_cycles, and both must survive the copy.
  prof_coll_insert(static_cast<prof_coll<T>*>(ctx), item, 1);
  return 0;
}

}  // namespace

template <class T>
int prof_compare(int32_t kind, const T* a, const T* b) {
  int c = order(kind, a, b);
  // The result is not a sign: 0 means a comes after b, 1 that they are equal or the kind does not
  // order this type, and 2 that a comes before b.
  return c > 0 ? 0 : c < 0 ? 2 : 1;
}

template <class T>
prof_coll<T>* prof_coll_new(int32_t kind) {
  // The storage mode is fixed here and remembered in the collection, so that later allocations and
  // frees agree even if prof_cur has changed since.
  bool heap = prof_cur && prof_cur->plain_alloc;
  auto c = static_cast<prof_coll<T>*>(heap ? prof_alloc(sizeof(prof_coll<T>)) : prof_new(sizeof(prof_coll<T>)));
  *c = prof_coll<T>{nullptr, 0, kind, nullptr, heap ? 1 : 0};
  return c;
}

// Mode 1 releases items and nodes, mode 2 the nodes only, for items that another collection still
// holds. Any other mode leaves the tree's nodes and items alone and gives up just the collection
// and its spare.
template <class T>
void prof_coll_free(prof_coll<T>* c, int mode) {
  if (!c) return;
  if (mode == 1 || mode == 2) free_tree(c, c->root, mode == 1);
  if (c->heap) {
    dsp_free(c->spare);
    dsp_free(c);
  }
}

// Without duplicates, an equal item already present is returned and the new one is not inserted,
// so callers must go on with the returned pointer. Ownership of a refused item stays with the
// caller.
template <class T>
T* prof_coll_insert(prof_coll<T>* c, T* item, int duplicates) {
  if (!c) return nullptr;
  if (!duplicates)
    if (prof_node<T>* n = find_node(c->root, static_cast<const T*>(item), c->kind)) return n->item;
  prof_node<T>* fresh = new_node(c);
  fresh->item = item;
  c->root = insert_node(c->root, fresh, c->kind);
  c->count++;
  return item;
}

// Mode 0 detaches the item and keeps its node as the spare, mode 1 also frees the item in a heap
// collection, and other modes free only the node. After a mode 1 removal from a heap collection
// the result tells only that something was removed and must not be dereferenced.
template <class T>
T* prof_coll_remove(prof_coll<T>* c, prof_key<T> key, int mode) {
  if (!c) return nullptr;
  prof_node<T>* gone = nullptr;
  c->root = remove_node(c->root, key, c->kind, &gone);
  if (!gone) return nullptr;
  c->count--;
  T* item = gone->item;
  if (mode == 0) {
    // There is room for one spare, so an earlier one is released before it is replaced.
    if (c->spare) free_node(c, c->spare);
    c->spare = gone;
    return item;
  }
  if (mode == 1 && c->heap) dsp_free(item);
  free_node(c, gone);
  return item;
}

// An exact match wins in every mode. Failing that, mode 0 gives the nearest item before the key,
// mode 2 the nearest after it, and other modes null. With addresses 10, 20 and 30 and key 25, mode
// 0 returns 20 and mode 2 returns 30.
template <class T>
T* prof_coll_find(const prof_coll<T>* c, prof_key<T> key, int mode) {
  if (!c) return nullptr;
  T* best = nullptr;
  for (prof_node<T>* n = c->root; n;) {
    int o = order(c->kind, key, n->item);
    if (o == 0) return n->item;
    if (o > 0) {
      // The node orders before the key.
      if (mode == 0) best = n->item;
      n = n->right;
    } else {
      if (mode == 2) best = n->item;
      n = n->left;
    }
  }
  return best;
}

// Bit 0 of ends adds a call with a null item before the walk and bit 1 one after it, even for an
// empty collection, so a callback used with ends must accept null.
template <class T>
int prof_coll_walk(const prof_coll<T>* c, prof_walk_fn<T> fn, void* ctx, int order_, int ends) {
  if (!c || !fn) return 0;
  int r = 0;
  if (ends & 1) r = fn(nullptr, ctx);
  r = walk(c->root, fn, ctx, order_);
  if (ends & 2) r = fn(nullptr, ctx);
  return r;
}

template <class T>
prof_coll<T>* prof_coll_resort(prof_coll<T>* c, int32_t kind, int in_place) {
  if (!c) return nullptr;
  // In place, the nodes are reused and the same collection is returned. Otherwise the original
  // keeps its order, and the new collection shares its items, so only one of the two may free
  // them.
  if (in_place) {
    prof_node<T>* old = c->root;
    c->root = nullptr;
    c->count = 0;
    // The kind must change before the nodes move, since each is inserted by c->kind; the count
    // restarts from 0 because move_nodes counts them again.
    c->kind = kind;
    move_nodes(c, old);
    return c;
  }
  prof_coll<T>* n = prof_coll_new<T>(kind);
  walk(c->root, copy_item<T>, n, 0);
  return n;
}

template <class T>
int32_t prof_coll_count(const prof_coll<T>* c) {
  return c ? c->count : -1;
}

// A null from starts at the first item and a null to sets no upper end; both bounds are inclusive.
// Passing the same key twice visits all items equal to it, which is how prof_instr_find gets every
// record at one address. The iterator holds raw node pointers, so the tree must not change while
// it is in use.
template <class T>
bool prof_iter_begin(prof_iter<T>* it, const prof_coll<T>* c, prof_key<T> from, prof_key<T> to) {
  it->top = 0;
  it->coll = c;
  it->to = to;
  if (!c) return false;
  // Push the path to the first item at or after the from key: every node
  // whose item is not before the key, going left below it.
  for (prof_node<T>* n = c->root; n;) {
    // Nodes before the range are not pushed, so the stack holds only nodes still to be visited,
    // the next one on top.
    if (from && order(c->kind, n->item, from) < 0) {
      n = n->right;
    } else {
      if (it->top < PROF_ITER_DEPTH) it->node[it->top++] = n;
      n = n->left;
    }
  }
  if (it->top == 0) return false;
  if (to && order(c->kind, it->node[it->top - 1]->item, to) > 0) return false;
  return true;
}

template <class T>
T* prof_iter_step(prof_iter<T>* it) {
  if (it->top == 0) return nullptr;
  prof_node<T>* n = it->node[--it->top];
  if (it->to && order(it->coll->kind, n->item, it->to) > 0) {
    // Items come in ascending order, so the first one past the end finishes the iteration;
    // emptying the stack makes later steps return null too.
    it->top = 0;
    return nullptr;
  }
  // What follows n is the leftmost node of its right subtree, so that subtree's left edge is
  // pushed; if there is none, the next is the ancestor already on top.
  for (prof_node<T>* m = n->right; m; m = m->left)
    if (it->top < PROF_ITER_DEPTH) it->node[it->top++] = m;
  return n->item;
}

// The iterator is allocated here and frees itself when the stepping overload returns null.
// prof_iter_free is for a caller that stops earlier; using it after that null would free the
// iterator twice.
template <class T>
prof_iter<T>* prof_iter_next(const prof_coll<T>* c, prof_key<T> from, prof_key<T> to) {
  auto it = static_cast<prof_iter<T>*>(prof_alloc(sizeof(prof_iter<T>)));
  if (!prof_iter_begin(it, c, from, to)) {
    dsp_free(it);
    return nullptr;
  }
  return it;
}

template <class T>
T* prof_iter_next(prof_iter<T>* it) {
  if (!it) return nullptr;
  T* item = prof_iter_step(it);
  if (!item) dsp_free(it);
  return item;
}

template <class T>
void prof_iter_free(prof_iter<T>* it) {
  dsp_free(it);
}

// The collections of every record type.
#define PROF_COLL_OF(T)                                                                   \
  template int prof_compare(int32_t, const T*, const T*);                                 \
  template prof_coll<T>* prof_coll_new<T>(int32_t);                                       \
  template void prof_coll_free(prof_coll<T>*, int);                                       \
  template T* prof_coll_insert(prof_coll<T>*, T*, int);                                   \
  template T* prof_coll_remove(prof_coll<T>*, prof_key<T>, int);                          \
  template T* prof_coll_find(const prof_coll<T>*, prof_key<T>, int);                      \
  template int prof_coll_walk(const prof_coll<T>*, prof_walk_fn<T>, void*, int, int);      \
  template prof_coll<T>* prof_coll_resort(prof_coll<T>*, int32_t, int);                  \
  template int32_t prof_coll_count(const prof_coll<T>*);                                  \
  template bool prof_iter_begin(prof_iter<T>*, const prof_coll<T>*, prof_key<T>, prof_key<T>);\
  template T* prof_iter_step(prof_iter<T>*);                                              \
  template prof_iter<T>* prof_iter_next(const prof_coll<T>*, prof_key<T>, prof_key<T>);  \
  template T* prof_iter_next(prof_iter<T>*);                                              \
  template void prof_iter_free(prof_iter<T>*);
// The templates are defined in this source file, so other files can link only against the types
// instantiated here. A new record type needs an order overload and a line in this list.
PROF_COLL_OF(prof_memref)
PROF_COLL_OF(prof_instr)
PROF_COLL_OF(prof_name)
PROF_COLL_OF(prof_routine)
PROF_COLL_OF(prof_edge)
PROF_COLL_OF(prof_reloc)
#undef PROF_COLL_OF

// ---------------------------------------------------------------------------
// Records

prof_instr* prof_instr_find(uint32_t address, const isa_decoded* d, int mode) {
  // Several records can share an address when code is overlaid, so the mode chooses. Mode 0 takes
  // the latest executed, counting plain records even if never run; mode 1 the latest whose words
  // match d; mode 2 a plain one. Plain means no separate load location and not created during the
  // run.
  if (!prof_cur) return nullptr;
  prof_instr key{};
  key.dec.address = address;
  prof_iter<prof_instr> it;
  if (!prof_iter_begin(&it, prof_cur->instrs, &key, &key)) return nullptr;
  prof_instr* best = nullptr;
  while (auto r = prof_iter_step(&it)) {
    bool plain = r->load_class == 0 && !(r->dec.flags & PI_CREATED);
    switch (mode) {
      case 0:
        if ((r->last_cycle > 0 || plain) && (!best || r->last_cycle > best->last_cycle)) best = r;
        break;
      case 1: {
        if (!d || r->dec.opcode != d->opcode) break;
        // The second word is compared only for a two-word instruction; for others it does not
        // belong to the instruction.
        if ((d->flags & PI_TWO_WORDS) && r->dec.second != d->second) break;
        if (!best || r->last_cycle > best->last_cycle) best = r;
        break;
      }
      case 2:
        if (plain) best = r;
        break;
      default:  // any record
        return r;
    }
  }
  return best;
}

prof_instr* prof_instr_new(uint32_t address, uint32_t mem_class, uint32_t load_address,
                           const prof_source_line* source) {
  if (!prof_cur) return nullptr;
  isa_decoded d{};
  // The words are read where the code was loaded, which for an overlay may be data memory and not
  // yet the address it runs at. Class 3 reads space 0, class 1 space 1, and the others space 2.
  int space = mem_class == 3 ? 0 : mem_class == 1 ? 1 : 2;
  prof_decode(space, load_address, load_address, &d);
  if (d.mnemonic < 0) return nullptr;
  // This must come before the insertion, or the record would find itself. Once set, the flag makes
  // the counting code stop relying on its cache of one record per address.
  if (prof_instr_find(address, nullptr, 3)) prof_cur->shared_address = 1;
  auto r = static_cast<prof_instr*>(prof_new(sizeof(prof_instr)));
  r->dec = d;
  // The record keeps just the number of parallel moves, capped at 2, and drops the links and
  // references, which belong to a single decoding.
  r->moves = d.moves ? (d.moves->next ? 2 : 1) : 0;
  r->dec.moves = nullptr;
  r->dec.repeat = nullptr;
  memset(r->dec.refs, 0, sizeof r->dec.refs);
  r->dec.address = address;
  // Code that runs where it was loaded in class 3 gets no load location and so can be plain. Code
  // for 0x200 loaded from class 1 at 0x40 records 1 and 0x40, which a later copy into 0x200 is
  // matched against.
  if (address != load_address || mem_class != 3) {
    r->load_class = mem_class;
    r->load_address = load_address;
  }
  if (source && source->file) {
    r->stmt_label = source->label;
    r->file = source->file;
    r->line = source->line;
  } else {
    r->file = "{new}";
    r->line = -2;
    // The mark keeps the record from being plain, so mode 0 of prof_instr_find sees it only once
    // it has executed.
    r->dec.flags |= PI_CREATED;
  }
  prof_apply_directives(r, source);
  prof_count_static(r);
  prof_coll_insert(prof_cur->instrs, r, 1);
  // Taken after the insertion, so the first record gets 1.
  r->seq = uint32_t(prof_coll_count(prof_cur->instrs));
  return r;
}

prof_memref* prof_memref_new(int32_t mem_class, uint32_t address) {
  if (!prof_cur) return nullptr;
  auto m = static_cast<prof_memref*>(prof_new(sizeof(prof_memref)));
  m->mem_class = mem_class;
  m->address = address;
  // A location first seen after counting has begun is marked new; its first counted write clears
  // the mark and is tallied as a write to an undefined location.
  if (prof_cur->session != PSS_STARTED) m->flags = PM_NEW;
  prof_coll_insert(prof_cur->memrefs, m, 1);
  return m;
}

prof_memref* prof_memref_find(int32_t mem_class, uint32_t address) {
  if (!prof_cur) return nullptr;
  prof_memref key{mem_class, address, 0, 0, 0, 0};
  return prof_coll_find(prof_cur->memrefs, &key, 1);
}

// Names are inserted without a check for duplicates, so a caller that wants a single record must
// try prof_name_find first.
prof_name* prof_name_new(const char* text, int32_t kind) {
  if (!prof_cur) return nullptr;
  auto n = static_cast<prof_name*>(prof_new(sizeof(prof_name)));
  n->text = prof_strdup(text);
  n->kind = kind;
  n->section = -1;
  prof_coll_insert(prof_cur->names, n, 1);
  return n;
}

prof_name* prof_name_find(const char* text, int32_t kind) {
  if (!prof_cur) return nullptr;
  prof_name key{};
  key.text = text;
  key.kind = kind;
  key.section = -1;
  key.storage = -1;
  return prof_coll_find(prof_cur->names, &key, 1);
}

prof_routine* prof_routine_new(prof_instr* entry, const char* name, int32_t kind) {
  if (!prof_cur) return nullptr;
  auto r = static_cast<prof_routine*>(prof_new(sizeof(prof_routine)));
  // The number is given before the insertion because PK_ROUTINE orders by it; being fresh each
  // time, it keeps the duplicate check from refusing the routine.
  r->number = ++prof_cur->last_routine_number;
  r->entries = prof_coll_new<prof_instr>(PK_INSTR_SOURCE);
  r->call_points = prof_coll_new<prof_instr>(PK_INSTR_SOURCE);
  r->callees = prof_coll_new<prof_edge>(PK_EDGE);
  r->callers = prof_coll_new<prof_edge>(PK_EDGE);
  if (kind == PN_INLINE) r->flags |= PR_INLINE;
  prof_coll_insert(prof_cur->routines, r, 0);
  if (entry) {
    prof_coll_insert(r->entries, entry, 0);
    entry->entered_routine = r;
  }
  if (name) {
    prof_name* n = prof_name_new(name, kind);
    n->routine = r;
    // The routine shares the text of its name record rather than holding a copy, so the two must
    // live equally long. Without a name it sorts by its label.
    r->name = n->text;
  }
  return r;
}

prof_edge* prof_edge_new(prof_coll<prof_edge>* edges, prof_routine* r) {
  auto e = static_cast<prof_edge*>(prof_new(sizeof(prof_edge)));
  e->routine = r;
  // If the routine already has an edge here, that edge is returned with its counts and the new one
  // is not linked in.
  return prof_coll_insert(edges, e, 0);
}

prof_edge* prof_edge_find(prof_coll<prof_edge>* edges, prof_routine* r) {
  prof_edge key{r, 0, 0};
  return prof_coll_find(edges, &key, 1);
}

void prof_edge_remove(prof_coll<prof_edge>* edges, prof_routine* r) {
  prof_edge key{r, 0, 0};
  // Mode 2 unlinks the edge without freeing its record.
  prof_coll_remove(edges, &key, 2);
}

}  // namespace DSP_NS
