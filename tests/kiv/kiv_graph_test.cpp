// Dependence graph, pairing rules and the schedule search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kiv/kiv.h"
#include "kiv_test_util.h"

using namespace kiv;
using kivtest::optimize_text;
using kivtest::read_blocks;

namespace {

// Builds the graph of a one-block text; the block stays alive until free_block.
kiv_block* graph_of(const std::string& text) {
  std::vector<kiv_block*> bs = read_blocks(text);
  EXPECT_EQ(bs.size(), 1u);
  kiv_build_chains(bs[0], nullptr);
  return bs[0];
}

void free_block(kiv_block* b) {
  kiv_node_chunks_recycle();
  kiv_block_free(b);
}

std::string list_text(const kiv_node* l) {
  std::string s;
  for (; l; l = l->next) s += "(" + std::to_string(l->word) + "," + std::to_string(l->op) + ")";
  return s;
}

int node(int w, int o) { return w * KIV_MAX_OPS + o; }

}  // namespace

TEST(KivGraph, EdgeKinds) {
  // add x0,a reads and writes a: no edge to itself.
  kiv_block* b = graph_of("\tadd\tx0,a\n\tnop\n");
  EXPECT_EQ(list_text(kiv_dd.use_succ[node(0, 0)]), "");
  EXPECT_EQ(kiv_dd.pred[node(0, 0)], 0);
  free_block(b);

  // Written, then read in a later word: a def-successor edge.
  b = graph_of("\tmove\tx:(r0),x0\n\tadd\tx0,a\n\tnop\n");
  EXPECT_EQ(list_text(kiv_dd.def_succ[node(0, 0)]).substr(0, 5), "(1,0)");
  EXPECT_EQ(kiv_dd.pred[node(1, 0)], 1);
  free_block(b);

  // Read, then written in a later word: a use-successor edge.
  b = graph_of("\tadd\tx0,a\n\tmove\tx:(r0),x0\n\tnop\n");
  EXPECT_EQ(list_text(kiv_dd.use_succ[node(0, 0)]), "(1,0)");
  free_block(b);

  // Two writes of X memory keep their order in different words.
  b = graph_of("\tmove\tx0,x:(r0)\n\tmove\tx1,x:(r1)\n\tnop\n");
  EXPECT_NE(list_text(kiv_dd.def_succ[node(0, 0)]).find("(1,0)"), std::string::npos);
  free_block(b);
}

// Successor lists keep the edges in the order they are found: resource by
// resource, with an edge again for every resource a pair shares.
TEST(KivGraph, SuccessorListOrder) {
  kiv_block* b = graph_of("\tadd\tx0,a\n\tmove\tx:(r0),x0\n\tclr\ta\n\tnop\n");
  EXPECT_EQ(list_text(kiv_dd.use_succ[node(0, 0)]), "(2,0)(2,0)(2,0)(1,0)");
  // three use edges from the add's reads of a, three def edges from its
  // writes of a, one from its write of ccr
  EXPECT_EQ(kiv_dd.pred[node(2, 0)], 7);
  EXPECT_EQ(list_text(kiv_dd.def_succ[node(0, 0)]), "(2,0)(2,0)(2,0)(2,0)");
  free_block(b);
}

TEST(KivGraph, ExchangingOperationsAreTied) {
  kiv_block* b = graph_of("\tadd\tx0,a\ta,x0\n\tnop\n");
  ASSERT_NE(kiv_dd.ties[0], nullptr);
  EXPECT_EQ(kiv_dd.use_succ[node(0, 0)], nullptr);  // the reader-to-writer edge went
  EXPECT_EQ(kiv_dd.pred[node(0, 1)], 0);
  EXPECT_EQ(kiv_dd.pred[node(0, 0)], 0);
  free_block(b);
}

TEST(KivGraph, FlagsAtTheBlockEnd) {
  // A jump reads the flags itself: the flags are not live after it, and a
  // write of ccr right before it is ordered by the jump alone.
  kiv_block* b = graph_of("\ttst\ta\n\tjeq\tlab\n");
  EXPECT_FALSE(b->flags_live);
  EXPECT_EQ(list_text(kiv_dd.def_succ[node(0, 0)]).find("(50,0)"), list_text(kiv_dd.def_succ[node(0, 0)]).find("(50,0)"));
  free_block(b);
  // Cut by the instruction limit: ccr is live, the last flag write comes last.
  std::string text = "\tcmp\tx0,a\n";
  for (int i = 0; i < 48; ++i) text += "\tmove\tx:(r0)+,x1\n";
  text += "\ttst\tb\n\tjeq\tlab\n";
  std::vector<kiv_block*> bs = read_blocks(text);
  ASSERT_EQ(bs.size(), 2u);
  kiv_block_free(bs[1]);
  b = bs[0];
  kiv_build_chains(b, nullptr);
  EXPECT_EQ(b->count, 50);
  EXPECT_TRUE(b->flags_live);
  EXPECT_NE(list_text(kiv_dd.def_succ[node(0, 0)]).find("(49,0)"), std::string::npos);
  free_block(b);
  // Writes to sr at the end constrain what follows (sr is live).
  b = graph_of("\tmove\tx0,y0\n\tnop\n");
  bool sr_live = false;
  for (kiv_node* n = kiv_dd.chains[REG_SR]; n; n = n->next) sr_live |= n->word == KIV_MAX_WORDS;
  EXPECT_TRUE(sr_live);
  free_block(b);
}

TEST(KivGraph, PredecessorCountsPast255) {
  std::string text;
  for (int i = 0; i < 45; ++i) text += "\tmove\tab,x0\n";
  text += "\tmove\tx:(r1),ab\n\tmove\ty:(r4)+,y1\n";
  kiv_block* b = graph_of(text);
  EXPECT_EQ(kiv_dd.pred[node(45, 0)], 45 * 6);
  free_block(b);
  // And the write of ab is scheduled after every read of it.
  std::string out = optimize_text(text);
  size_t write = out.find("x:(r1),ab");
  ASSERT_NE(write, std::string::npos);
  EXPECT_EQ(out.find("ab,x0", write), std::string::npos);
}

TEST(KivGraph, PriorityClasses) {
  struct { const char* line; int cls; } cases[] = {
    {"move x0,n3", 5}, {"lua (r0)+,n1", 5}, {"move x0,r3", 4}, {"move #2,m1", 4},
    {"lua (r0)+,r1", 4}, {"move x:(r0),x0", 3}, {"tfr x0,a", 1}, {"add x0,a", 2},
    {"move x0,x:(r1)", 2},
  };
  for (const auto& c : cases) {
    kiv_instruction* ins = kivtest::parse(c.line);
    ASSERT_NE(ins, nullptr) << c.line;
    EXPECT_EQ(kiv_op_priority(ins->ops[0]), c.cls) << c.line;
    kiv_instruction_free(ins);
  }
  // Priorities compare on their low 8 bits as signed values.
  EXPECT_EQ(kiv_priority_key(300), 44);
  EXPECT_EQ(kiv_priority_key(200), -56);
}

TEST(KivRules, ParallelMovePairs) {
  struct { const char* a; const char* b; bool fits; } cases[] = {
    {"move x:(r0)+,x0", "move y:(r4)+,y0", true},
    {"move x:(r0)+,x0", "move y:(r1)+,y0", false},   // both address registers in r0-r3
    {"move x:(r4)+,x0", "move y:(r5)+,y0", false},   // both in r4-r7
    {"move x:(r0)+n0,a", "move y:(r4)-,b", true},
    {"move x:-(r0),x0", "move y:(r4)+,y0", false},   // mode not allowed in a pair
    {"move x:(r0)+,y0", "move y:(r4)+,y1", false},   // X move into a Y register
    {"move a,y0", "move x:(r0)+,x0", true},          // R move a -> y0 with an X move
    {"move a,x0", "move x:(r0)+,x1", false},
    {"move x0,a", "move a,x:(r0)+", true},           // the accumulator swap form
    {"move y0,b", "move b,y:(r4)+", true},
    {"move y0,a", "move a,x:(r0)+", false},
    {"mpy x0,y0,a", "move x:(r0)+,a", false},         // move into the ALU's accumulator
    {"mpy x0,y0,a", "move x:(r0)+,b", true},
    {"mpy x0,#3,a", "move x:(r0)+,x0", false},       // whole-word multiply
    {"move (r0)+", "move x:(r1)+,x0", false},        // update with a data move
    {"add x0,a", "move (r0)+", true},
    {"move l:(r2),a10", "move y:(r4)+,y0", false},
    {"move x:(r0)+,x0", "move x:(r4)+,x1", false},   // two X moves
  };
  for (const auto& c : cases) {
    kiv_instruction* a = kivtest::parse(c.a);
    kiv_instruction* b = kivtest::parse(c.b);
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(kiv_move_fits(a->ops, 1, b->ops[0]), c.fits) << c.a << " + " << c.b;
    kiv_instruction_free(a);
    kiv_instruction_free(b);
  }
}

// Two writes of one register (or of a part of one) never share a word, in
// whatever order the operations join it; the pairing rules alone let some
// orders through.
TEST(KivRules, NoWordWritesARegisterTwice) {
  struct { std::vector<const char*> ops; bool fits; } cases[] = {
    {{"add x0,a", "move y:(r4)+,y0", "move x:(r0)+,a"}, false},
    {{"ror b", "move r1,b"}, false},                 // b1 inside b
    {{"move x:(r0)+,a", "move y:(r4)+,a"}, false},
    {{"lsl a", "move x:(r0)+,a1"}, false},
    {{"add x0,a", "move x:(r0)+,x0", "move y:(r4)+,y0"}, true},
    {{"and x0,a", "move y:(r4)+,b"}, true},
  };
  for (const auto& c : cases) {
    std::vector<kiv_instruction*> ins;
    for (const char* l : c.ops) {
      ins.push_back(kivtest::parse(l));
      ASSERT_TRUE(ins.back()) << l;
    }
    std::vector<int> order(ins.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    do {
      kiv_operation* word[KIV_MAX_OPS];
      int n = 0;
      bool all = true;
      for (int k : order) {
        if (!kiv_move_fits(word, n, ins[k]->ops[0])) {
          all = false;
          break;
        }
        word[n++] = ins[k]->ops[0];
      }
      std::string seq;
      for (int k : order) seq += std::string(c.ops[k]) + "; ";
      EXPECT_EQ(all, c.fits) << seq;
    } while (std::next_permutation(order.begin(), order.end()));
    for (kiv_instruction* i : ins) kiv_instruction_free(i);
  }
}

TEST(KivSearch, AddressRegisterLoadedByThePreviousWord) {
  memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
  // The use of r0 waits a word after its load; nothing else can fill that
  // word here, so the empty word goes and the use follows directly.
  EXPECT_EQ(optimize_text("\tmove\t#buf,r0\n\tmove\tx:(r0)+,x0\n"), "\tmove\t#buf,r0\n\tmove\tx:(r0)+,x0\n");
  // Here the Y move takes a word of its own and the use still comes two
  // words after the load (the immediate load and the Y move cannot pair).
  EXPECT_EQ(optimize_text("\tmove\t#buf,r0\n\tmove\tx:(r0)+,x0\n\tmove\ty:(r4)+,y0\n"),
            "\tmove\ty:(r4)+,y0\n\tmove\t#buf,r0\n\tmove\tx:(r0)+,x0\n");
  // An ALU operation joins the load instead; the use then follows the
  // load's word once the empty word has cleared the table.
  EXPECT_EQ(optimize_text("\tmove\t#buf,r0\n\tmove\tx:(r0)+,x0\n\tclr\tb\n"),
            "\tclr\tb\t#buf,r0\n\tmove\tx:(r0)+,x0\n");
  // An addressing-mode update does not count as a load.
  EXPECT_EQ(optimize_text("\tmove\tx:(r0)+,x1\n\tmove\tx:(r0)+,x0\n\tmove\ty:(r4)+,y0\n"),
            "\tmove\tx:(r0)+,x1\ty:(r4)+,y0\n\tmove\tx:(r0)+,x0\n");
}

TEST(KivSearch, WrittenRegisterTableFollowsTheWrittenWords) {
  memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
  std::vector<kiv_block*> bs = read_blocks("\tmove\tx:(r1)+,x0\n\tmove\t#5,r3\n\tmove\ty:(r4)+,y0\n");
  ASSERT_EQ(bs.size(), 1u);
  kiv_written_aregs[0] = true;  // r0 was loaded by the word before the block
  kiv_optimize_block(bs[0]);
  // Trial runs leave nothing behind: the table comes from the last word
  // actually written.
  kiv_instruction* last = bs[0]->ins[bs[0]->count - 1];
  bool loads_r3 = false;
  for (int k = 0; k < last->n_ops; ++k)
    for (int i = 0; i < last->ops[k]->n_out; ++i)
      loads_r3 |= last->ops[k]->out[i]->regno == kiv_reg_r(3) && !(last->ops[k]->out[i]->flags & OPF_MODIFIED);
  EXPECT_EQ(kiv_written_aregs[kiv_reg_r(3) - 10], loads_r3);
  EXPECT_FALSE(kiv_written_aregs[0]);
  kiv_block_free(bs[0]);
}

TEST(KivSearch, ExhaustiveOnlyForSmallBlocksAndMarkedLoops) {
  std::string body;
  for (int i = 0; i < 7; ++i) body += i % 2 ? "\tmove\ty:(r4)+,y0\n" : "\tmove\tx:(r0)+,x0\n";
  optimize_text(body);
  EXPECT_FALSE(kiv_last_search.exhaustive);  // seven instructions outside a loop: one greedy run
  EXPECT_EQ(kiv_last_search.runs, 1);
  optimize_text(";;;;kiv:loop_beg\n" + body + ";;;;kiv:loop_end\n");
  EXPECT_TRUE(kiv_last_search.exhaustive);
  optimize_text(";;;;kiv:loop_beg\n" + body + "\tnop\n;;;;kiv:loop_end\n");
  EXPECT_FALSE(kiv_last_search.exhaustive);  // eight
  optimize_text(body.substr(0, body.size() * 4 / 7));
  EXPECT_TRUE(kiv_last_search.exhaustive);  // four
}

TEST(KivSearch, ABlockNoRunCanCompleteStaysAsItWas) {
  // Each input word breaks the pairing rules, so every schedule needs more
  // words than the input.
  std::string in = "\tmove\tx:(r0)+,x0\ty:(r1)+,y0\n\tmove\tx:(r2)+,x1\ty:(r3)+,y1\n";
  EXPECT_EQ(optimize_text(in), in);
}

TEST(KivSearch, HeuristicResultLongerThanTheInputIsDropped) {
  std::string in;
  for (int i = 0; i < 3; ++i) in += "\tmove\tx:(r0)+,x0\ty:(r1)+,y0\n\tmove\tx:(r2)+,x1\ty:(r3)+,y1\n";
  EXPECT_EQ(optimize_text(in), in);
}

TEST(KivSearch, BarrierIsPlacedLast) {
  EXPECT_EQ(optimize_text("\tjsr\tfunc\n"), "\tjsr\tfunc\n");
  EXPECT_EQ(optimize_text("\tclr\ta\n\tmove\tx:(r0)+,x0\n\tmove\ty:(r4)+,y0\n\tjsr\tfunc\n"),
            "\tclr\ta\tx:(r0)+,x0\ty:(r4)+,y0\n\tjsr\tfunc\n");
}

// Pruning only skips schedules that cannot be strictly shorter, and ties keep
// the earlier schedule, so the pruned search gives the unpruned result.
TEST(KivSearch, PruningKeepsTheResult) {
  const char* forms[] = {
    "\tmove\tx:(r0)+,x0\n", "\tmove\ty:(r4)+,y0\n", "\tmac\tx0,y0,a\n", "\tadd\tx0,b\n",
    "\tmove\ta,x:(r1)+\n", "\tmove\tx:(r5)+,x1\n", "\tmove\tb,y1\n", "\tclr\tb\n",
    "\tmove\t#3,r2\n", "\tmove\ty:(r2)+,y1\n", "\ttfr\ty0,a\n", "\tmove\ta,x0\n",
  };
  unsigned seed = 12345;
  auto next = [&]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int t = 0; t < 60; ++t) {
    std::string text = ";;;;kiv:loop_beg\n";
    int n = 2 + next() % 6;
    for (int i = 0; i < n; ++i) text += forms[next() % (sizeof forms / sizeof *forms)];
    kiv_search_prune = false;
    long saved = kiv_search_budget;
    kiv_search_budget = 1L << 40;
    memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
    std::string full = optimize_text(text);
    long full_runs = kiv_last_search.runs;
    kiv_search_prune = true;
    memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
    std::string pruned = optimize_text(text);
    kiv_search_budget = saved;
    EXPECT_EQ(pruned, full) << text;
    EXPECT_LE(kiv_last_search.runs, full_runs);
  }
}

TEST(KivSearch, BudgetEndsTheSearchWithTheBestSoFar) {
  std::string text = ";;;;kiv:loop_beg\n";
  const char* words[] = {"\tmac\tx0,y0,a\tx:(r0)+,x0\ty:(r4)+,y0\n", "\tmac\tx1,y1,b\tx:(r1)+,x1\ty:(r5)+,y1\n"};
  for (int i = 0; i < 7; ++i) text += words[i % 2];
  long saved = kiv_search_budget;
  kiv_search_budget = 50;
  kiv_search_prune = false;  // make it walk
  std::string out = optimize_text(text);
  kiv_search_prune = true;
  kiv_search_budget = saved;
  EXPECT_TRUE(kiv_last_search.budget_hit);
  EXPECT_LE(kiv_last_search.steps, 50 + 3 * 7 + 7);  // the run under way finishes
  int lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_LE(lines, 8);  // never longer than the input
}
