// The profiler's ordered collections and its arena, checked against the
// standard library's ordered containers as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/prof/prof.h"
#include "process_reset.h"

namespace DSP_NS {
namespace {

// A profiler area of its own, made current for the records' memory.
struct area_fixture : ::testing::Test {
  prof_area area{};
  // The three globals are saved when the fixture is constructed, before SetUp redirects them, so
  // TearDown can put back what was current before the test.
  prof_area* keep_area = prof_cur_area;
  prof_state* keep_st = prof_st;
  prof_data* keep_cur = prof_cur;
  void SetUp() override {
    process_reset();
    // These three pointers must name the same area: prof_new, prof_name_new and the others called
    // below take no area argument.
    prof_cur_area = &area;
    prof_st = &area.st;
    prof_cur = &area.data;
    prof_pool_init(&area.data.pool, PROF_CHUNK_SIZE);
  }
  void TearDown() override {
    // The tests free no record, node or iterator on their own, so nothing made in a test may be
    // used after this.
    prof_pool_free(&area.data.pool);
    prof_cur_area = keep_area;
    prof_st = keep_st;
    prof_cur = keep_cur;
  }
  // Makes a loose record with just the fields the orders compare; the test decides which
  // collection it goes into, if any.
  prof_instr* instr(uint32_t address, const char* file = nullptr, int32_t line = 0) {
    auto r = static_cast<prof_instr*>(prof_new(sizeof(prof_instr)));
    r->dec.address = address;
    r->file = file;
    r->line = line;
    return r;
  }
  // Unlike prof_routine_new, this enters the routine in no collection of the area and gives it the
  // number the test chooses.
  prof_routine* routine(int32_t number, const char* name, uint32_t self, uint32_t callee) {
    auto r = static_cast<prof_routine*>(prof_new(sizeof(prof_routine)));
    r->number = number;
    r->name = name;
    r->self_cycles = self;
    r->callee_cycles = callee;
    return r;
  }
};

std::vector<uint32_t> addresses(const prof_coll<prof_instr>* c) {
  std::vector<uint32_t> out;
  prof_iter<prof_instr> it;
  // With both bounds null the walk covers the whole collection; a false return means there is
  // nothing to step through.
  if (!prof_iter_begin(&it, c, nullptr, nullptr)) return out;
  while (auto r = prof_iter_step(&it)) out.push_back(r->dec.address);
  return out;
}

// Height of the subtree, checking the balance and the stored heights.
template <class T>
int checked_height(const prof_node<T>* n) {
  // The height is recomputed from the children rather than read from them, so a wrong stored
  // height cannot hide an imbalance. The checks are EXPECTs because an ASSERT needs a function
  // returning void.
  if (!n) return 0;
  int l = checked_height(n->left), r = checked_height(n->right);
  EXPECT_LE(std::abs(l - r), 1);
  EXPECT_EQ(n->height, 1 + std::max(l, r));
  return 1 + std::max(l, r);
}

using prof_coll_test = area_fixture;

TEST_F(prof_coll_test, random_inserts_and_removals_keep_order_and_balance) {
  std::mt19937 rng(7);
  prof_coll<prof_instr>* c = prof_coll_new<prof_instr>(PK_INSTR);
  std::multiset<uint32_t> ref;
  std::vector<prof_instr*> made;
  for (int i = 0; i < 3000; i++) {
    // With 3000 draws from 500 addresses, at least 2500 inserts meet an address already present,
    // so long runs of equal keys are exercised too.
    uint32_t a = rng() % 500;
    prof_instr* r = instr(a);
    made.push_back(r);
    ASSERT_EQ(prof_coll_insert(c, r, 1), r);
    ref.insert(a);
  }
  EXPECT_EQ(prof_coll_count(c), 3000);
  EXPECT_EQ(addresses(c), std::vector<uint32_t>(ref.begin(), ref.end()));
  // A balanced tree is at most about 1.44 * 11.55 = 16.6 levels high here, while a perfectly
  // filled one would need 12.
  int h = checked_height(c->root);
  EXPECT_LE(h, 17);  // 1.44 log2(3000)
  for (int i = 0; i < 1500; i++) {
    uint32_t a = rng() % 500;
    prof_instr key{};
    key.dec.address = a;
    // An address with no record left must give null, not its neighbour. Among equal records only
    // the address is compared, since the reference cannot tell which one went.
    void* got = prof_coll_remove(c, &key, 2);
    auto it = ref.find(a);
    if (it == ref.end()) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(static_cast<prof_instr*>(got)->dec.address, a);
      // Erasing by iterator drops a single entry, as the removal does; erasing by value would drop
      // all the equal ones.
      ref.erase(it);
    }
  }
  EXPECT_EQ(prof_coll_count(c), int32_t(ref.size()));
  EXPECT_EQ(addresses(c), std::vector<uint32_t>(ref.begin(), ref.end()));
  // Removal must rebalance and update the stored heights as well; the result is ignored because
  // the checks are inside.
  checked_height(c->root);
}

TEST_F(prof_coll_test, duplicates_rule) {
  prof_coll<prof_instr>* c = prof_coll_new<prof_instr>(PK_INSTR);
  prof_instr* old = instr(0x10);
  prof_instr* same = instr(0x10);
  // The neighbours 0x5 and 0x20 give the bounded iteration below something to leave out on either
  // side.
  prof_coll_insert(c, instr(0x5), 1);
  prof_coll_insert(c, old, 1);
  prof_coll_insert(c, instr(0x20), 1);
  // Refused: the one present comes back and nothing is added.
  EXPECT_EQ(prof_coll_insert(c, same, 0), old);
  EXPECT_EQ(prof_coll_count(c), 3);
  // Accepted: found before the old one.
  EXPECT_EQ(prof_coll_insert(c, same, 1), same);
  prof_instr key{};
  key.dec.address = 0x10;
  prof_iter<prof_instr> it;
  ASSERT_TRUE(prof_iter_begin(&it, c, &key, &key));
  EXPECT_EQ(prof_iter_step(&it), same);
  EXPECT_EQ(prof_iter_step(&it), old);
  EXPECT_EQ(prof_iter_step(&it), nullptr);
}

TEST_F(prof_coll_test, find_modes_and_iteration_bounds) {
  prof_coll<prof_instr>* c = prof_coll_new<prof_instr>(PK_INSTR);
  for (uint32_t a : {10u, 20u, 30u, 40u}) prof_coll_insert(c, instr(a), 0);
  // Mode 1 wants the exact key, mode 0 takes the nearest at or below it, mode 2 the nearest at or
  // above. Key 25 thus gives none, 20 and 30; key 5 has nothing below and key 45 nothing above.
  struct row {
    uint32_t key;
    int mode;
    int want;  // address, or -1 for none
  } rows[] = {
      {20, 1, 20}, {25, 1, -1}, {25, 0, 20}, {25, 2, 30}, {20, 0, 20}, {20, 2, 20},
      {5, 0, -1},  {5, 2, 10},  {45, 2, -1}, {45, 0, 40},
  };
  for (const row& r : rows) {
    prof_instr key{};
    key.dec.address = r.key;
    auto got = prof_coll_find(c, &key, r.mode);
    SCOPED_TRACE(testing::Message() << "key " << r.key << " mode " << r.mode);
    if (r.want < 0) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->dec.address, uint32_t(r.want));
    }
  }
  prof_instr from{}, to{};
  // A start past the last address, 40, gives no iterator at all rather than an empty one.
  from.dec.address = 41;
  EXPECT_EQ(prof_iter_next(c, &from, nullptr), nullptr);
  from.dec.address = 15;
  to.dec.address = 30;
  // Neither bound has to be present: 15 starts at 20. The upper bound is inclusive, so 30 is seen
  // and 40 is not.
  prof_iter<prof_instr>* it = prof_iter_next(c, &from, &to);
  ASSERT_NE(it, nullptr);
  std::vector<uint32_t> seen;
  while (auto r = prof_iter_next(it)) seen.push_back(r->dec.address);
  EXPECT_EQ(seen, (std::vector<uint32_t>{20, 30}));
  // A missing collection: nothing, count -1.
  EXPECT_EQ(prof_coll_count<prof_instr>(nullptr), -1);
  EXPECT_EQ(prof_coll_find<prof_instr>(nullptr, &from, 1), nullptr);
  EXPECT_EQ(prof_iter_next<prof_instr>(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(prof_coll_test, name_order_and_any_section) {
  prof_coll<prof_name>* c = prof_coll_new<prof_name>(PK_NAME);
  // Must come before the first prof_name_new, which enters each name in the area's collection
  // itself; nothing is inserted by hand here.
  area.data.names = c;
  prof_name* a = prof_name_new("loop", PN_LABEL);
  // The section changes while the name is already in the tree; it is the only one there, so no
  // order can be upset.
  a->section = 3;
  prof_name* b = prof_name_new("loop", PN_ROUTINE);
  prof_name* d = prof_name_new("alpha", PN_LABEL);
  // Same text: the larger kind first.
  std::vector<prof_name*> order;
  prof_iter<prof_name> it;
  ASSERT_TRUE(prof_iter_begin(&it, c, nullptr, nullptr));
  while (auto n = prof_iter_step(&it)) order.push_back(n);
  EXPECT_EQ(order, (std::vector<prof_name*>{d, b, a}));
  // Any section: section 3 is found by a key without one.
  EXPECT_EQ(prof_name_find("loop", PN_LABEL), a);
  EXPECT_EQ(prof_name_find("loop", PN_ROUTINE), b);
  EXPECT_EQ(prof_name_find("loop", PN_SYMBOL), nullptr);
  EXPECT_EQ(prof_name_find("beta", PN_LABEL), nullptr);
  // Kind 5: labels after everything else, by class and address.
  a->mem_class = 3;
  a->address = 0x40;
  d->mem_class = 3;
  d->address = 0x20;
  // A last argument of 0 builds a second collection over the same names; 1, as in the routine
  // test, re-sorts in place and returns the collection itself. Here b is no label and leads, then
  // d at 0x20 and a at 0x40.
  prof_coll<prof_name>* by_addr = prof_coll_resort(c, PK_NAME_ADDR, 0);
  order.clear();
  ASSERT_TRUE(prof_iter_begin(&it, by_addr, nullptr, nullptr));
  while (auto n = prof_iter_step(&it)) order.push_back(n);
  EXPECT_EQ(order, (std::vector<prof_name*>{b, d, a}));
  EXPECT_EQ(prof_coll_count(c), 3);  // the copy leaves the original
}

TEST_F(prof_coll_test, routine_and_source_orders) {
  prof_coll<prof_routine>* c = prof_coll_new<prof_routine>(PK_ROUTINE);
  prof_routine* r1 = routine(1, "main", 50, 900);
  prof_routine* r2 = routine(2, "Filter", 700, 0);
  prof_routine* r3 = routine(3, "emit", 200, 300);
  for (auto r : {r3, r1, r2}) prof_coll_insert(c, r, 0);
  auto list = [&]() {
    std::vector<int32_t> n;
    prof_iter<prof_routine> it;
    if (prof_iter_begin(&it, c, nullptr, nullptr))
      while (auto r = prof_iter_step(&it)) n.push_back(r->number);
    return n;
  };
  EXPECT_EQ(list(), (std::vector<int32_t>{1, 2, 3}));
  prof_node<prof_routine>* root = c->root;
  // Cycle orders run from the largest down: self 700, 200, 50 gives 2, 3, 1, and callee 900, 300,
  // 0 gives 1, 3, 2.
  EXPECT_EQ(prof_coll_resort(c, PK_ROUTINE_SELF, 1), c);
  EXPECT_EQ(list(), (std::vector<int32_t>{2, 3, 1}));
  prof_coll_resort(c, PK_ROUTINE_CALLEE, 1);
  EXPECT_EQ(list(), (std::vector<int32_t>{1, 3, 2}));
  // Names compare without regard to case; a plain byte comparison would put Filter before emit.
  prof_coll_resort(c, PK_ROUTINE_NAME, 1);
  EXPECT_EQ(list(), (std::vector<int32_t>{3, 2, 1}));  // emit, Filter, main
  EXPECT_EQ(prof_coll_count(c), 3);
  // The nodes were reused, not made again.
  std::set<prof_node<prof_routine>*> nodes;
  std::function<void(prof_node<prof_routine>*)> collect = [&](prof_node<prof_routine>* n) {
    if (!n) return;
    nodes.insert(n);
    collect(n->left);
    collect(n->right);
  };
  collect(c->root);
  // The old root may now sit anywhere in the tree, so it is looked up among all the nodes.
  EXPECT_TRUE(nodes.count(root));

  // Kind 2: records without a file first, then by file, line, address.
  prof_coll<prof_instr>* s = prof_coll_new<prof_instr>(PK_INSTR_SOURCE);
  prof_instr* a = instr(5, "b.asm", 3);
  prof_instr* b = instr(4, "a.asm", 9);
  prof_instr* d = instr(3, "a.asm", 2);
  prof_instr* e = instr(9, nullptr, 0);
  prof_instr* f = instr(1, "a.asm", 9);
  for (auto r : {a, b, d, e, f}) prof_coll_insert(s, r, 1);
  EXPECT_EQ(addresses(s), (std::vector<uint32_t>{9, 3, 1, 4, 5}));
}

TEST_F(prof_coll_test, walk_orders_and_ends) {
  prof_coll<prof_instr>* c = prof_coll_new<prof_instr>(PK_INSTR);
  // Inserting 2 first makes it the root with 1 and 3 as its children and no rotation, which the
  // expected strings below rely on.
  for (uint32_t a : {2u, 1u, 3u}) prof_coll_insert(c, instr(a), 0);
  struct rec {
    std::string seen;
  } r;
  auto fn = [](prof_instr* item, void* ctx) {
    auto& s = static_cast<rec*>(ctx)->seen;
    // A null item marks a call made for an end of the walk. The returned length is never 0, so a
    // nonzero return must not stop the walk.
    s += item ? char('0' + item->dec.address) : '|';
    return int(s.size());
  };
  // Orders 0 and 1 visit the node between its subtrees, 2 and 3 before them, 4 and 5 after them;
  // the odd ones take the right side first. Bit 0 of ends asks for a call before the walk, bit 1
  // for one after it.
  struct row {
    int order, ends;
    const char* want;
  } rows[] = {
      {0, 0, "123"}, {1, 0, "321"}, {2, 0, "213"}, {3, 0, "231"},
      {4, 0, "132"}, {5, 0, "312"}, {0, 3, "|123|"}, {1, 1, "|321"},
  };
  for (const row& w : rows) {
    r.seen.clear();
    int result = prof_coll_walk(c, fn, &r, w.order, w.ends);
    EXPECT_EQ(r.seen, w.want) << "order " << w.order;
    // The walk returns what the closing call returned, here the full length: 5 for "|123|".
    if (w.ends & 2) {
      EXPECT_EQ(result, int(strlen(w.want)));
    }
  }
  r.seen.clear();
  // Without a collection even the two end calls are left out.
  EXPECT_EQ(prof_coll_walk<prof_instr>(nullptr, fn, &r, 0, 3), 0);
  EXPECT_EQ(r.seen, "");
}

TEST_F(prof_coll_test, edges_by_routine) {
  // Both collections must exist before prof_routine_new, which numbers routines from 1 and enters
  // a named one among the names.
  area.data.routines = prof_coll_new<prof_routine>(PK_ROUTINE);
  area.data.names = prof_coll_new<prof_name>(PK_NAME);
  prof_routine* a = prof_routine_new(nullptr, "a", PN_ROUTINE);
  prof_routine* b = prof_routine_new(nullptr, nullptr, PN_ROUTINE);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(prof_name_find("a", PN_ROUTINE)->routine, a);
  prof_edge* e = prof_edge_new(a->callees, b);
  e->calls = 4;
  EXPECT_EQ(prof_edge_new(a->callees, b), e);  // one edge per routine
  EXPECT_EQ(prof_edge_find(a->callees, b), e);
  EXPECT_EQ(prof_edge_find(a->callees, a), nullptr);
  prof_edge_remove(a->callees, b);
  // The count is 0 and not -1: the collection stays, only empty.
  EXPECT_EQ(prof_coll_count(a->callees), 0);
}

TEST_F(prof_coll_test, arena_chunks) {
  prof_pool& p = area.data.pool;
  // A fresh pool already holds two chunks, one for strings and one for data.
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.first->kind, 1);  // the string chunk comes first
  auto x = static_cast<char*>(prof_pool_alloc(&p, 3));
  auto y = static_cast<char*>(prof_pool_alloc(&p, 5));
  EXPECT_EQ(y - x, 8);  // rounded to 8
  // A request larger than a chunk gets a chunk of its own size.
  prof_pool_alloc(&p, 30000);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.data->size, 30000u);
  // No room left: the next data goes to a new chunk of the usual size.
  prof_pool_alloc(&p, 16);
  EXPECT_EQ(p.count, 4);
  EXPECT_EQ(p.data->size, PROF_CHUNK_SIZE);
  const char* s = prof_pool_strdup(&p, "abc");
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(prof_pool_strdup(&p, nullptr), nullptr);
  EXPECT_EQ(p.strings, p.first);
  // "abc" takes 4 bytes with its terminator, and the null copy in between took none.
  EXPECT_EQ(prof_pool_strdup(&p, "de") - s, 4);  // strings are not rounded
}

}  // namespace
}  // namespace DSP_NS
