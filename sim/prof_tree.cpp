// The dependency tree (text), the call tree and the call graph (drawn in
// PostScript) of the subroutine profile, and the geometry they need.
#include "sim/prof_tree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace DSP_NS {

namespace {

// A vertex of the packing's outline. Coordinates are relative to the first rectangle's corner and
// can be negative until the final shift.
struct pt {
  int x, y;
  bool operator==(const pt& o) const { return x == o.x && y == o.y; }
};

int sgn(int v) { return (v > 0) - (v < 0); }

// Removes repeated vertices and vertices on a straight line with both
// neighbours, until none is left.
void clean_outline(std::vector<pt>* ring) {
  // Each erase moves the later vertices and invalidates the references, so the scan restarts from
  // the first one. The test on one shared coordinate also drops a spike that doubles back on
  // itself.
  bool changed = true;
  while (changed && ring->size() > 2) {
    changed = false;
    size_t n = ring->size();
    for (size_t i = 0; i < n; ++i) {
      const pt& a = (*ring)[(i + n - 1) % n];
      const pt& v = (*ring)[i];
      const pt& b = (*ring)[(i + 1) % n];
      if (v == b || (a.x == v.x && v.x == b.x) || (a.y == v.y && v.y == b.y)) {
        ring->erase(ring->begin() + long(i));
        changed = true;
        break;
      }
    }
  }
}

// The strict comparisons let rectangles share an edge: one spanning x 0 to 4 does not overlap one
// spanning 4 to 6.
bool overlaps(const prof_rect& a, int x0, int y0, int x1, int y1) {
  return a.x < x1 && x0 < a.x + a.w && a.y < y1 && y0 < a.y + a.h;
}

struct candidate {
  size_t child, vertex;
  int x0, y0, x1, y1;   // the rectangle
  pt corners[3];        // replacing the vertex, in ring order
};

}  // namespace

// Greedy: each round tries every unplaced rectangle at every outline vertex, keeps the position
// with the best score and splices its corners into the outline. An empty list gives a box of 0 by
// 0.
void prof_pack(std::vector<prof_rect>* rects, int* width, int* height) {
  std::vector<prof_rect>& r = *rects;
  *width = *height = 0;
  if (r.empty()) return;
  size_t first = 0;
  for (size_t i = 1; i < r.size(); ++i)
    if (long(r[i].w) * r[i].h > long(r[first].w) * r[first].h) first = i;
  std::vector<bool> placed(r.size(), false);
  std::vector<size_t> order;
  r[first].x = r[first].y = 0;
  placed[first] = true;
  order.push_back(first);
  // Clockwise with y upward.
  std::vector<pt> ring = {{0, 0}, {0, r[first].h}, {r[first].w, r[first].h}, {r[first].w, 0}};
  int bx0 = 0, by0 = 0, bx1 = r[first].w, by1 = r[first].h;
  for (size_t round = 1; round < r.size(); ++round) {
    long best_score = LONG_MIN;
    candidate best{};
    bool found = false;
    size_t n = ring.size();
    for (size_t c = 0; c < r.size(); ++c) {
      if (placed[c]) continue;
      for (size_t v = 0; v < n; ++v) {
        const pt& a = ring[(v + n - 1) % n];
        const pt& p = ring[v];
        const pt& b = ring[(v + 1) % n];
        int inx = sgn(p.x - a.x), iny = sgn(p.y - a.y);
        int outx = sgn(b.x - p.x), outy = sgn(b.y - p.y);
        // On a clockwise ring a right turn has a negative cross product: at (0, h) of the first
        // rectangle the directions are (0, 1) and then (1, 0), which gives -1.
        bool convex = inx * outy - iny * outx < 0;
        // Signs along the incoming and the outgoing axis: a convex vertex
        // takes a rectangle beside either edge, a concave one fills the notch.
        int tries[2][2] = {{-1, -1}, {1, 1}};
        int count = 2;
        if (!convex) {
          tries[0][0] = -1;
          tries[0][1] = 1;
          count = 1;
        }
        for (int t = 0; t < count; ++t) {
          int si = tries[t][0], so = tries[t][1];
          int ein = inx ? r[c].w : r[c].h;
          int eout = outx ? r[c].w : r[c].h;
          // c1 lies on the incoming axis, c3 on the outgoing one, and c2 is the corner opposite p.
          // At the first rectangle's top left vertex, signs -1, -1 put the child to its left and
          // 1, 1 on top of it.
          pt c1 = {p.x + si * inx * ein, p.y + si * iny * ein};
          pt c3 = {p.x + so * outx * eout, p.y + so * outy * eout};
          pt c2 = {c1.x + c3.x - p.x, c1.y + c3.y - p.y};
          int x0 = std::min(p.x, c2.x), x1 = std::max(p.x, c2.x);
          int y0 = std::min(p.y, c2.y), y1 = std::max(p.y, c2.y);
          bool crosses = false;
          // Only placed rectangles are tested, since x and y of the others are not set yet.
          for (size_t k : order)
            if (overlaps(r[k], x0, y0, x1, y1)) crosses = true;
          if (crosses) continue;
          int W = std::max(bx1, x1) - std::min(bx0, x0);
          int H = std::max(by1, y1) - std::min(by0, y0);
          long d = long(W) - H;
          // Higher is better. A box of 4 by 4 scores -16 and one of 8 by 2 scores 1 - 36 - 16 =
          // -51. The sign term prefers wide to tall: 5 by 4 gives -20, 4 by 5 gives -22.
          long score = sgn(int(d)) - d * d - long(W) * H;
          if (score <= -9999 || (found && score <= best_score)) continue;
          found = true;
          best_score = score;
          best = {c, v, x0, y0, x1, y1, {c1, c2, c3}};
        }
      }
    }
    if (!found) {
      // Nothing fits well: the largest child left goes right of the box.
      size_t c = SIZE_MAX;
      for (size_t i = 0; i < r.size(); ++i)
        if (!placed[i] && (c == SIZE_MAX || long(r[i].w) * r[i].h > long(r[c].w) * r[c].h))
          c = i;
      r[c].x = bx1;
      r[c].y = by0;
      placed[c] = true;
      order.push_back(c);
      bx1 += r[c].w;
      by1 = std::max(by1, by0 + r[c].h);
      // The outline becomes the whole box, so gaps inside it are not offered to later children.
      ring = {{bx0, by0}, {bx0, by1}, {bx1, by1}, {bx1, by0}};
      continue;
    }
    r[best.child].x = best.x0;
    r[best.child].y = best.y0;
    placed[best.child] = true;
    order.push_back(best.child);
    // The vertex index still holds because the ring does not change during the search.
    ring.erase(ring.begin() + long(best.vertex));
    ring.insert(ring.begin() + long(best.vertex), best.corners, best.corners + 3);
    clean_outline(&ring);
    bx0 = std::min(bx0, best.x0);
    by0 = std::min(by0, best.y0);
    bx1 = std::max(bx1, best.x1);
    by1 = std::max(by1, best.y1);
  }
  for (prof_rect& q : r) {
    q.x -= bx0;
    q.y -= by0;
  }
  *width = bx1 - bx0;
  *height = by1 - by0;
}

std::string prof_arrow_ends(int x1, int y1, int x2, int y2) {
  int ex, ey;
  if (x1 == x2) {
    ex = x2;
    // A vertical arrow stops 2 units short of the node's centre, on the side it comes from.
    ey = y1 < y2 ? y2 - 2 : y2 + 2;
  } else {
    double dx = x1 - x2, dy = y1 - y2;
    double len = std::sqrt(dx * dx + dy * dy);
    double r = std::sqrt(12.0);
    // The end is moved back towards the start by about 3.46 units, then truncated: from (0, 0) to
    // (10, 0) it becomes (6, 0).
    ex = int(x2 + dx / len * r);
    ey = int(y2 + dy / len * r);
  }
  if (ex == x1 && ey == y1) return std::string();
  char out[96];
  snprintf(out, sizeof out, "%d %d %d %d %d %d ar ", ey - y1, ex - x1, ex, ey, x1, y1);
  return out;
}

}  // namespace DSP_NS
