// The call graph's geometry: packing callee rectangles without overlap into
// a small, square box, and arrows that stop on the target's circle.
#include <gtest/gtest.h>

#include <vector>

#include "sim/prof_tree.h"

namespace DSP_NS {
namespace {

void expect_disjoint_inside(const std::vector<prof_rect>& r, int w, int h) {
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_GE(r[i].x, 0);
    EXPECT_GE(r[i].y, 0);
    EXPECT_LE(r[i].x + r[i].w, w);
    EXPECT_LE(r[i].y + r[i].h, h);
    for (size_t j = i + 1; j < r.size(); ++j) {
      bool apart = r[i].x + r[i].w <= r[j].x || r[j].x + r[j].w <= r[i].x ||
                   r[i].y + r[i].h <= r[j].y || r[j].y + r[j].h <= r[i].y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

TEST(ProfPack, SmallSetsPackSquare) {
  struct {
    std::vector<prof_rect> in;
    int w, h;
  } cases[] = {
      {{{1, 1, 0, 0}}, 1, 1},
      // Beside (2x1 scores -2) rather than above (1x2 scores -4).
      {{{1, 1, 0, 0}, {1, 1, 0, 0}}, 2, 1},
      // The third on top (2x2, -4) rather than in a row (3x1, -6).
      {{{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}, 2, 2},
      // The fourth fills the notch.
      {{{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}, 2, 2},
      // The largest goes first; the small ones fill its side.
      {{{1, 1, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}}, 3, 2},
  };
  for (auto& c : cases) {
    std::vector<prof_rect> r = c.in;
    int w, h;
    prof_pack(&r, &w, &h);
    EXPECT_EQ(w, c.w) << c.in.size();
    EXPECT_EQ(h, c.h) << c.in.size();
    expect_disjoint_inside(r, w, h);
  }
  std::vector<prof_rect> first = {{1, 1, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}};
  int w, h;
  prof_pack(&first, &w, &h);
  EXPECT_EQ(first[1].x, 1);  // the 2x2 stands right of the two small ones
  EXPECT_EQ(first[1].y, 0);
}

TEST(ProfPack, ManyMixedRectanglesNeverOverlap) {
  std::vector<prof_rect> r;
  for (int i = 0; i < 12; ++i) r.push_back({1 + i % 3, 1 + (i * 7) % 4, 0, 0});
  int w, h;
  prof_pack(&r, &w, &h);
  expect_disjoint_inside(r, w, h);
  int area = 0;
  for (auto& q : r) area += q.w * q.h;
  EXPECT_GE(w * h, area);
  EXPECT_LE(w * h, 2 * area);  // packed, not strung out
}

TEST(ProfArrow, EndsOnTheTargetCircle) {
  EXPECT_EQ(prof_arrow_ends(0, 0, 0, 10), "8 0 0 8 0 0 ar ");
  EXPECT_EQ(prof_arrow_ends(0, 10, 0, 0), "-8 0 0 2 0 10 ar ");
  // sqrt(12) = 3.46 short of (10, 0): x 6.54, cut to 6.
  EXPECT_EQ(prof_arrow_ends(0, 0, 10, 0), "0 6 6 0 0 0 ar ");
  // 45 degrees: 10 - 3.46 / sqrt(2) = 7.55.
  EXPECT_EQ(prof_arrow_ends(0, 0, 10, 10), "7 7 7 7 0 0 ar ");
  // An arrow of no length is left out (its angle is undefined).
  EXPECT_EQ(prof_arrow_ends(5, 5, 5, 7), "");
  EXPECT_EQ(prof_arrow_ends(2, 0, 6, 0), "");  // 6 - 3.46 cuts to 2
}

}  // namespace
}  // namespace DSP_NS

// ---- the trees of a hand-made call graph ----

#include "sim/prof_report.h"
#include "tests/sim/prof_program.h"

namespace DSP_NS {
namespace {

using namespace prof_test;

// main calls sub1 and sub2, sub1 calls sub2, sub2 calls itself.
struct ProfTrees : ProfSession {
  prof_routine *main_r = nullptr, *sub1 = nullptr, *sub2 = nullptr;
  void SetUp() override {
    ProfSession::SetUp();
    if (HasFatalFailure()) return;
    run("log p prof -o");
    ASSERT_TRUE(prof_select(false));
    main_r = prof_routine_new(nullptr, "main", PN_ROUTINE);
    sub1 = prof_routine_new(nullptr, "sub1", PN_ROUTINE);
    sub2 = prof_routine_new(nullptr, "sub2", PN_ROUTINE);
    prof_cur->first_routine = main_r;
    call(main_r, sub1);
    call(main_r, sub2);
    call(sub1, sub2);
    call(sub2, sub2);
    sub2->flags |= PR_SELF_CALL;
    main_r->callee_cycles = 300;
    sub1->callee_cycles = 100;
    prof_coll_resort(prof_cur->routines, PK_ROUTINE_CALLEE, 1);
  }
  static void call(prof_routine* from, prof_routine* to) {
    prof_edge_new(from->callees, to);
    prof_edge_new(to->callers, from);
  }
};

TEST_F(ProfTrees, TextTreeListsEachRoutineOnce) {
  report_files r;
  prof_printf("x\n");
  prof_dep_tree_text();
  r.close();
  EXPECT_NE(r.text.find("Subroutine Dependency Graph\n"
                        "o main(M)\n"
                        "|       \n"
                        "|-------o sub1\n"
                        "|       |       \n"
                        "|       `-------o sub2<-->\n"
                        "|       \n"
                        "`-------o (sub2)\n"
                        "\n\n"),
            std::string::npos)
      << r.text;
  EXPECT_EQ(r.ps.find("Dependency"), std::string::npos);  // text only
}

TEST_F(ProfTrees, CallTreeDrawsBoxesConnectorsAndLines) {
  report_files r;
  prof_printf("x\n");
  prof_ps_call_tree();
  r.close();
  EXPECT_NE(r.ps.find("(main\\(M\\)) 1 40 700 rc \n"
                      "30 75 115 670 ia (sub1) 1 115 670 rc \n"
                      "30 75 190 640 ia (sub2) 1 190 640 rc \n"
                      "180 630 rv \n"
                      "40 700 40 610 li \n"
                      "30 75 115 610 ia (sub2) 0 115 610 rc \n"),
            std::string::npos)
      << r.ps;
  EXPECT_NE(r.ps.find("%%Page: 2 "), std::string::npos);  // a page of its own
  EXPECT_EQ(r.text.find("rc"), std::string::npos);
}

TEST_F(ProfTrees, CallGraphIsLaidOutAndJitteredBySeed) {
  auto draw = [](uint32_t seed) {
    report_files r("/work/prog/small.cld", seed);
    prof_printf("x\n");
    prof_ps_call_graph();
    r.close();
    return r.ps.substr(r.ps.find("%% Subroutine call graph"));
  };
  std::string a = draw(7);
  for (prof_routine* r : {main_r, sub1, sub2}) r->flags &= ~uint32_t(PR_IN_GRAPH);
  std::string b = draw(7);
  EXPECT_EQ(a, b);
  // sub2 is laid out under sub1 (the first to reach it): a column of three
  // rows, 550 by 216 points each.
  EXPECT_EQ(main_r->width, 1);
  EXPECT_EQ(main_r->height, 3);
  EXPECT_EQ(sub1->height, 2);
  EXPECT_GE(main_r->x, 142);
  EXPECT_LT(main_r->x, 142 + 183);
  EXPECT_GE(main_r->y, 518);
  EXPECT_LT(main_r->y, 518 + 72);
  EXPECT_EQ(count_of(a, " cp\n"), 3);
  EXPECT_EQ(count_of(a, " ra\n"), 1);
  EXPECT_EQ(count_of(a, " ar \n"), 3);
  EXPECT_NE(a.find("(main\\(M\\)) 7 "), std::string::npos);
  EXPECT_NE(a.find("(sub2) -12 "), std::string::npos);
  for (prof_routine* r : {main_r, sub1, sub2}) r->flags &= ~uint32_t(PR_IN_GRAPH);
  EXPECT_NE(draw(8), a);
}

}  // namespace
}  // namespace DSP_NS
