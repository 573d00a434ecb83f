// The call graph's geometry: packing callee rectangles without overlap into
// a small, square box, and arrows that stop on the target's circle.
#include <gtest/gtest.h>

#include <vector>

#include "sim/prof/prof_tree.h"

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

// The packing as the drawing's description reads, round by round: every
// unplaced rectangle tried at every outline vertex, tested against every
// rectangle placed. Slow (cubic), but plain; the packing must place every
// rectangle where this one does.
namespace ref {

struct pt {
  int x, y;
};
int sgn(int v) { return (v > 0) - (v < 0); }

void clean(std::vector<pt>* ring) {
  for (bool changed = true; changed && ring->size() > 2;) {
    changed = false;
    size_t n = ring->size();
    for (size_t i = 0; i < n && !changed; ++i) {
      pt a = (*ring)[(i + n - 1) % n], v = (*ring)[i], b = (*ring)[(i + 1) % n];
      if ((v.x == b.x && v.y == b.y) || (a.x == v.x && v.x == b.x) || (a.y == v.y && v.y == b.y)) {
        ring->erase(ring->begin() + long(i));
        changed = true;
      }
    }
  }
}

void pack(std::vector<prof_rect>* rects, int* width, int* height) {
  std::vector<prof_rect>& r = *rects;
  size_t first = 0;
  for (size_t i = 1; i < r.size(); ++i)
    if (long(r[i].w) * r[i].h > long(r[first].w) * r[first].h) first = i;
  std::vector<bool> placed(r.size(), false);
  r[first].x = r[first].y = 0;
  placed[first] = true;
  std::vector<pt> ring = {{0, 0}, {0, r[first].h}, {r[first].w, r[first].h}, {r[first].w, 0}};
  int bx0 = 0, by0 = 0, bx1 = r[first].w, by1 = r[first].h;
  for (size_t round = 1; round < r.size(); ++round) {
    bool found = false;
    long best = 0;
    size_t bc = 0, bv = 0;
    int b0x = 0, b0y = 0, b1x = 0, b1y = 0;
    pt corners[3] = {};
    size_t n = ring.size();
    for (size_t c = 0; c < r.size(); ++c) {
      if (placed[c]) continue;
      for (size_t v = 0; v < n; ++v) {
        pt a = ring[(v + n - 1) % n], p = ring[v], b = ring[(v + 1) % n];
        int inx = sgn(p.x - a.x), iny = sgn(p.y - a.y), outx = sgn(b.x - p.x), outy = sgn(b.y - p.y);
        bool convex = inx * outy - iny * outx < 0;
        int tries[2][2] = {{-1, convex ? -1 : 1}, {1, 1}};
        for (int t = 0; t < (convex ? 2 : 1); ++t) {
          int ein = inx ? r[c].w : r[c].h, eout = outx ? r[c].w : r[c].h;
          pt c1 = {p.x + tries[t][0] * inx * ein, p.y + tries[t][0] * iny * ein};
          pt c3 = {p.x + tries[t][1] * outx * eout, p.y + tries[t][1] * outy * eout};
          pt c2 = {c1.x + c3.x - p.x, c1.y + c3.y - p.y};
          int x0 = std::min(p.x, c2.x), x1 = std::max(p.x, c2.x);
          int y0 = std::min(p.y, c2.y), y1 = std::max(p.y, c2.y);
          bool crosses = false;
          for (size_t k = 0; k < r.size(); ++k)
            if (placed[k] && r[k].x < x1 && x0 < r[k].x + r[k].w && r[k].y < y1 && y0 < r[k].y + r[k].h)
              crosses = true;
          if (crosses) continue;
          int W = std::max(bx1, x1) - std::min(bx0, x0), H = std::max(by1, y1) - std::min(by0, y0);
          long d = long(W) - H;
          long score = sgn(int(d)) - d * d - long(W) * H;
          if (score <= -9999 || (found && score <= best)) continue;
          found = true;
          best = score;
          bc = c;
          bv = v;
          b0x = x0, b0y = y0, b1x = x1, b1y = y1;
          corners[0] = c1, corners[1] = c2, corners[2] = c3;
        }
      }
    }
    if (!found) {
      size_t c = SIZE_MAX;
      for (size_t i = 0; i < r.size(); ++i)
        if (!placed[i] && (c == SIZE_MAX || long(r[i].w) * r[i].h > long(r[c].w) * r[c].h)) c = i;
      r[c].x = bx1;
      r[c].y = by0;
      placed[c] = true;
      bx1 += r[c].w;
      by1 = std::max(by1, by0 + r[c].h);
      ring = {{bx0, by0}, {bx0, by1}, {bx1, by1}, {bx1, by0}};
      continue;
    }
    r[bc].x = b0x;
    r[bc].y = b0y;
    placed[bc] = true;
    ring.erase(ring.begin() + long(bv));
    ring.insert(ring.begin() + long(bv), corners, corners + 3);
    clean(&ring);
    bx0 = std::min(bx0, b0x), by0 = std::min(by0, b0y), bx1 = std::max(bx1, b1x), by1 = std::max(by1, b1y);
  }
  for (prof_rect& q : r) q.x -= bx0, q.y -= by0;
  *width = bx1 - bx0;
  *height = by1 - by0;
}

}  // namespace ref

// Random sets: many rectangles of a few sizes (the callees of one routine
// that call little), and sizes all different; some large enough to be
// refused everywhere (the box grows to the right then), some without area.
TEST(ProfPack, PlacesAsThePlainPacking) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % below);
  };
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    std::vector<prof_rect> in;
    int count = 1 + next(round < 110 ? 30 : 90);
    int sizes = round % 3 == 0 ? 1 + next(3) : 1000;
    uint32_t largest = round % 10 == 9 ? 120 : 6;
    int least = round % 7 == 3 ? 0 : 1;
    std::vector<prof_rect> kinds;
    for (int k = 0; k < std::min(sizes, count); ++k)
      kinds.push_back({least + next(largest), least + next(largest), 0, 0});
    for (int i = 0; i < count; ++i) in.push_back(kinds[size_t(next(uint32_t(kinds.size())))]);
    std::vector<prof_rect> want = in, got = in;
    int ww, wh, gw, gh;
    ref::pack(&want, &ww, &wh);
    prof_pack(&got, &gw, &gh);
    ASSERT_EQ(gw, ww);
    ASSERT_EQ(gh, wh);
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(got[i].x, want[i].x) << i;
      ASSERT_EQ(got[i].y, want[i].y) << i;
    }
    if (least) expect_disjoint_inside(got, gw, gh);
  }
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

#include "sim/prof/prof_report.h"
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
