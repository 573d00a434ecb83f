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
