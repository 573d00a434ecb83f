// The dependency tree (text), the call tree and the call graph (drawn in
// PostScript) of the subroutine profile, and the geometry they need.
#include "sim/prof/prof_tree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"

namespace DSP_NS {

namespace {

// Shows who calls whom in three forms: an indented text tree, a tree drawn in PostScript and a
// graph with arrows. Both trees walk the callees depth-first and expand a routine once, marking it
// with a flag that belongs to that drawing. The graph takes two passes: graph_layout gives each
// routine a box by packing its callees' boxes with prof_pack, then graph_draw turns the nested
// offsets into page positions. Labels and the order of routines come from the subroutine profile,
// which must be finished and sorted first.
struct pt {
  int x, y;
  bool operator==(const pt& o) const { return x == o.x && y == o.y; }
};

int sgn(int v) { return (v > 0) - (v < 0); }

// Removes repeated vertices and vertices on a straight line with both
// neighbours, until none is left.
void clean_outline(std::vector<pt>* ring) {
  bool changed = true;
  // Each removal shifts the vertices and may put new neighbours on one line, so the scan starts
  // over after every erase.
  while (changed && ring->size() > 2) {
    changed = false;
    size_t n = ring->size();
    for (size_t i = 0; i < n; ++i) {
      const pt& a = (*ring)[(i + n - 1) % n];
      const pt& v = (*ring)[i];
      const pt& b = (*ring)[(i + 1) % n];
      // Of (0,0), (0,5), (0,9) the middle vertex goes. The test also removes a vertex where the
      // outline turns straight back on itself.
      if (v == b || (a.x == v.x && v.x == b.x) || (a.y == v.y && v.y == b.y)) {
        ring->erase(ring->begin() + long(i));
        changed = true;
        break;
      }
    }
  }
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one covering x
// 0 to 4 and another covering 4 to 8 are both allowed.
bool overlaps(const prof_rect& a, int x0, int y0, int x1, int y1) {
  return a.x < x1 && x0 < a.x + a.w && a.y < y1 && y0 < a.y + a.h;
}

struct candidate {
  size_t child, vertex;
  int x0, y0, x1, y1;   // the rectangle
  pt corners[3];        // replacing the vertex, in ring order
};

// The grid cells the placed rectangles cover, over their bounding box: a
// candidate is tested against the cells it would cover, not against every
// rectangle placed. A rectangle without area covers no cell; the few of
// those are tested one by one.
class occupancy {
 public:
  void place(const prof_rect& q) {
    if (q.w <= 0 || q.h <= 0) {
      thin_.push_back(q);
      return;
    }
    // The grid must be grown first, as this may replace the cells and move the origin that at()
    // counts from.
    cover(q.x, q.y, q.x + q.w, q.y + q.h);
    for (int y = q.y; y < q.y + q.h; ++y)
      std::fill_n(cells_.begin() + long(at(q.x, y)), q.w, uint8_t(1));
  }
  bool taken(int x0, int y0, int x1, int y1) const {
    for (const prof_rect& q : thin_)
      if (overlaps(q, x0, y0, x1, y1)) return true;
    // Cells outside the grid are free by definition, so the tested area is cut down to the grid;
    // if nothing remains, the loops find nothing.
    x0 = std::max(x0, gx0_);
    y0 = std::max(y0, gy0_);
    x1 = std::min(x1, gx0_ + gw_);
    y1 = std::min(y1, gy0_ + gh_);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = cells_.data() + at(x0, y);
      for (int x = 0; x < x1 - x0; ++x)
        if (row[x]) return true;
    }
    return false;
  }

 private:
  std::vector<uint8_t> cells_;  // row by row from (gx0_, gy0_)
  // The grid's origin and size; a width of 0 means that nothing has been placed on it yet.
  int gx0_ = 0, gy0_ = 0, gw_ = 0, gh_ = 0;
  std::vector<prof_rect> thin_;

  // Valid only for a cell inside the grid. With origin (-2,0) and width 10, cell (1,3) is at 3 *
  // 10 + 3 = 33.
  size_t at(int x, int y) const { return size_t(y - gy0_) * size_t(gw_) + size_t(x - gx0_); }
  // Grows the grid to hold the area, by half again in each direction that
  // grows, so that a box growing a row at a time is copied seldom.
  void cover(int x0, int y0, int x1, int y1) {
    if (gw_ && x0 >= gx0_ && y0 >= gy0_ && x1 <= gx0_ + gw_ && y1 <= gy0_ + gh_) return;
    int nx0 = x0, ny0 = y0, nx1 = x1, ny1 = y1;
    if (gw_) {
      // A grid 10 wide has a margin of 6, so an area reaching to x 12 beyond a right edge at 10
      // moves that edge to 16, not 12. Sides that already suffice stay where they are.
      int mx = gw_ / 2 + 1, my = gh_ / 2 + 1;
      nx0 = x0 < gx0_ ? std::min(x0, gx0_ - mx) : gx0_;
      ny0 = y0 < gy0_ ? std::min(y0, gy0_ - my) : gy0_;
      nx1 = x1 > gx0_ + gw_ ? std::max(x1, gx0_ + gw_ + mx) : gx0_ + gw_;
      ny1 = y1 > gy0_ + gh_ ? std::max(y1, gy0_ + gh_ + my) : gy0_ + gh_;
    }
    std::vector<uint8_t> grown(size_t(nx1 - nx0) * size_t(ny1 - ny0), 0);
    for (int y = 0; y < gh_; ++y)
      std::copy_n(cells_.begin() + long(size_t(y) * size_t(gw_)), gw_,
                  grown.begin() + long(size_t(gy0_ + y - ny0) * size_t(nx1 - nx0) + size_t(gx0_ - nx0)));
    cells_.swap(grown);
    // Changed only after the copy, which still reads the rows by the old origin and size.
    gx0_ = nx0;
    gy0_ = ny0;
    gw_ = nx1 - nx0;
    gh_ = ny1 - ny0;
  }
};

// Rectangles of one size score alike wherever they go, so only the first
// unplaced one of each size is tried: the first wins every tie anyway.
struct size_group {
  int w, h;
  std::vector<size_t> members;  // ascending
  size_t next = 0;              // the first unplaced member
  bool empty() const { return next >= members.size(); }
  size_t first() const { return members[next]; }
};

}  // namespace

// Places the rectangles greedily to get a small box that is close to square. The largest goes
// first; each round then tries the open sizes at every vertex of the outline, keeps the best
// position and extends the outline around it. Only x and y are written, shifted at the end so that
// the box starts at (0,0). An empty list gives a size of 0 by 0.
void prof_pack(std::vector<prof_rect>* rects, int* width, int* height) {
  std::vector<prof_rect>& r = *rects;
  *width = *height = 0;
  if (r.empty()) return;
  size_t first = 0;
  for (size_t i = 1; i < r.size(); ++i)
    if (long(r[i].w) * r[i].h > long(r[first].w) * r[first].h) first = i;
  std::vector<size_group> groups;
  {
    std::vector<size_t> by_size(r.size());
    for (size_t i = 0; i < r.size(); ++i) by_size[i] = i;
    // The sort has to be stable: it keeps the indices ascending within a size, which the tie rule
    // needs when it compares first members.
    std::stable_sort(by_size.begin(), by_size.end(), [&](size_t a, size_t b) {
      return r[a].w != r[b].w ? r[a].w < r[b].w : r[a].h < r[b].h;
    });
    for (size_t i : by_size) {
      if (groups.empty() || groups.back().w != r[i].w || groups.back().h != r[i].h)
        groups.push_back({r[i].w, r[i].h, {}, 0});
      groups.back().members.push_back(i);
    }
  }
  // Works only for a child that is currently first in its group, and each choice below comes from
  // first(). A member that is passed over here would be placed again.
  auto take = [&](size_t child) {
    for (size_group& g : groups)
      if (!g.empty() && g.first() == child) {
        ++g.next;
        return;
      }
  };
  occupancy occ;
  r[first].x = r[first].y = 0;
  take(first);
  occ.place(r[first]);
  // Clockwise with y upward.
  std::vector<pt> ring = {{0, 0}, {0, r[first].h}, {r[first].w, r[first].h}, {r[first].w, 0}};
  int bx0 = 0, by0 = 0, bx1 = r[first].w, by1 = r[first].h;
  // Starts at 1 because one rectangle is placed already; each round places exactly one more.
  for (size_t round = 1; round < r.size(); ++round) {
    long best_score = LONG_MIN;
    candidate best{};
    bool found = false;
    size_t n = ring.size();
    for (const size_group& g : groups) {
      if (g.empty()) continue;
      size_t c = g.first();
      for (size_t v = 0; v < n; ++v) {
        const pt& a = ring[(v + n - 1) % n];
        const pt& p = ring[v];
        const pt& b = ring[(v + 1) % n];
        int inx = sgn(p.x - a.x), iny = sgn(p.y - a.y);
        int outx = sgn(b.x - p.x), outy = sgn(b.y - p.y);
        // The outline runs clockwise, so a right turn gives a negative cross product. At the top
        // left corner, coming up (0,1) and leaving right (1,0), it is 0 * 0 - 1 * 1 = -1, which is
        // convex.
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
          // The edges are parallel to the axes, so the rectangle extends along a horizontal edge
          // by its width and along a vertical one by its height.
          int ein = inx ? g.w : g.h;
          int eout = outx ? g.w : g.h;
          // The three corners other than the vertex. At vertex (0,4), going up and then right, a 2
          // by 3 rectangle tried with signs -1, -1 gets c1 (0,1), c3 (-2,4) and c2 (-2,1), so it
          // lies to the left of the incoming edge.
          pt c1 = {p.x + si * inx * ein, p.y + si * iny * ein};
          pt c3 = {p.x + so * outx * eout, p.y + so * outy * eout};
          pt c2 = {c1.x + c3.x - p.x, c1.y + c3.y - p.y};
          int x0 = std::min(p.x, c2.x), x1 = std::max(p.x, c2.x);
          int y0 = std::min(p.y, c2.y), y1 = std::max(p.y, c2.y);
          int W = std::max(bx1, x1) - std::min(bx0, x0);
          int H = std::max(by1, y1) - std::min(by0, y0);
          long d = long(W) - H;
          // Penalises a box that is far from square, and a large one. The sign term prefers wide
          // to tall: a 4 by 3 box scores 1 - 1 - 12 = -12, a 3 by 4 box -1 - 1 - 12 = -14.
          long score = sgn(int(d)) - d * d - long(W) * H;
          // The best score, and of equal ones the first child, vertex and try.
          if (score <= -9999 || (found && (score < best_score || (score == best_score && c >= best.child))))
            continue;
          // Tested last because it scans cells, so only a position that would win pays for it.
          if (occ.taken(x0, y0, x1, y1)) continue;
          found = true;
          best_score = score;
          best = {c, v, x0, y0, x1, y1, {c1, c2, c3}};
        }
      }
    }
    // Reached when every position was taken or scored -9999 or less, as any box of 100 by 100 does
    // with -10000.
    if (!found) {
      // Nothing fits well: the largest child left goes right of the box.
      size_t c = SIZE_MAX;
      for (const size_group& g : groups)
        if (!g.empty() && (c == SIZE_MAX || long(g.w) * g.h > long(r[c].w) * r[c].h ||
                           (long(g.w) * g.h == long(r[c].w) * r[c].h && g.first() < c)))
          c = g.first();
      r[c].x = bx1;
      r[c].y = by0;
      take(c);
      occ.place(r[c]);
      bx1 += r[c].w;
      by1 = std::max(by1, by0 + r[c].h);
      // The outline becomes the full bounding box, so gaps inside it are no longer offered to
      // later rectangles.
      ring = {{bx0, by0}, {bx0, by1}, {bx1, by1}, {bx1, by0}};
      continue;
    }
    r[best.child].x = best.x0;
    r[best.child].y = best.y0;
    take(best.child);
    occ.place(r[best.child]);
    ring.erase(ring.begin() + long(best.vertex));
    // The chosen vertex gives way to the other three corners, in ring order. They may coincide
    // with neighbours or lie on their lines, which the cleaning then removes.
    ring.insert(ring.begin() + long(best.vertex), best.corners, best.corners + 3);
    clean_outline(&ring);
    bx0 = std::min(bx0, best.x0);
    by0 = std::min(by0, best.y0);
    bx1 = std::max(bx1, best.x1);
    by1 = std::max(by1, best.y1);
  }
  // Rectangles may have been put left of or below the first one; with bx0 at -2 everything moves
  // right by 2.
  for (prof_rect& q : r) {
    q.x -= bx0;
    q.y -= by0;
  }
  *width = bx1 - bx0;
  *height = by1 - by0;
}

// Writes an arrow that stops just short of its target, by 2 units on a vertical line and by about
// 3.46 otherwise. From (0,0) to (30,40) the tip falls at (27,37), after the fractions are cut off.
// The result is empty when the shortened line has no length.
std::string prof_arrow_ends(int x1, int y1, int x2, int y2) {
  int ex, ey;
  if (x1 == x2) {
    ex = x2;
    ey = y1 < y2 ? y2 - 2 : y2 + 2;
  } else {
    double dx = x1 - x2, dy = y1 - y2;
    double len = std::sqrt(dx * dx + dy * dy);
    double r = std::sqrt(12.0);
    ex = int(x2 + dx / len * r);
    ey = int(y2 + dy / len * r);
  }
  if (ex == x1 && ey == y1) return std::string();
  char out[96];
  // The direction comes first, y before x, then the tip and then the start.
  snprintf(out, sizeof out, "%d %d %d %d %d %d ar ", ey - y1, ex - x1, ex, ey, x1, y1);
  return out;
}

// ---- drawn and written trees (needs sim/prof/prof.h) ----

namespace {

constexpr int TREE_LEVELS = 16;  // the text tree stops at depth 10, the drawing at x 450
constexpr int TEXT_TREE_DEPTH = 10;
constexpr int CALL_TREE_X = 450;

// The callees of a routine other than itself, in their collection's order.
std::vector<prof_routine*> callees_of(const prof_routine* r) {
  std::vector<prof_routine*> out;
  prof_iter<prof_edge> it;
  if (!prof_iter_begin(&it, r->callees, nullptr, nullptr)) return out;
  while (auto* e = prof_iter_step(&it))
    if (e->routine != r) out.push_back(e->routine);
  return out;
}

bool calls_itself(const prof_routine* r) { return (r->flags & PR_SELF_CALL) != 0; }

std::vector<prof_routine*> routines_in_order() {
  std::vector<prof_routine*> out;
  prof_iter<prof_routine> it;
  if (!prof_iter_begin(&it, prof_cur->routines, nullptr, nullptr)) return out;
  while (auto* r = prof_iter_step(&it)) out.push_back(r);
  return out;
}

struct text_tree {
  int depth = 0;
  // For each level, whether more siblings follow there; if so, its vertical bar continues through
  // the lines below.
  bool more[TREE_LEVELS + 1] = {};

  void node(prof_routine* r) {
    ++depth;
    for (int l = 1; l <= depth - 2; ++l) prof_printf(PROF_TEXT_ONLY "%s", more[l] ? "|       " : "        ");
    // The last child of a routine gets a corner instead of a bar, as nothing continues below it.
    if (depth > 1) prof_printf(PROF_TEXT_ONLY "%s", more[depth - 1] ? "|-------" : "`-------");
    std::vector<prof_routine*> kids = callees_of(r);
    // A routine already expanded, or one with callees at the depth limit, is only named in
    // parentheses. In the second case it is not flagged, so it can still be expanded in another
    // place.
    bool expand = !(r->flags & PR_IN_DEPS) && !(depth >= TEXT_TREE_DEPTH && !kids.empty());
    const char* name = prof_routine_label(r);
    if (expand)
      prof_printf(PROF_TEXT_ONLY "o %s%s\n", name, calls_itself(r) ? "<-->" : "");
    else
      prof_printf(PROF_TEXT_ONLY "o (%s)\n", name);
    if (expand) {
      // Set before descending, so a routine that is reached again from its own callees is not
      // expanded and the recursion ends.
      r->flags |= PR_IN_DEPS;
      size_t n = kids.size();
      for (prof_routine* c : kids) {
        --n;
        more[std::min(depth, TREE_LEVELS)] = n > 0;
        // A spacer line above each child; the bar at the current level is always drawn, because
        // that child hangs from it.
        for (int l = 1; l <= depth; ++l)
          prof_printf(PROF_TEXT_ONLY "%s", l == depth || more[std::min(l, TREE_LEVELS)] ? "|       " : "        ");
        prof_printf(PROF_TEXT_ONLY "\n");
        node(c);
      }
    }
    --depth;
  }
};

// Draws one row per routine, going down the page. A vertical line can be drawn only once the
// subtree beside it is finished, so child_x and start_y keep its column and start for each level
// until then.
struct call_tree {
  int depth = 0;
  int y = 700;
  int child_x[TREE_LEVELS + 2] = {};
  int start_y[TREE_LEVELS + 2] = {};
  bool more[TREE_LEVELS + 2] = {};

  // Ends the page in the middle of the tree: each vertical line still open is drawn down to here
  // and starts again at the top of the next page.
  void page_break() {
    for (int l = std::min(depth, TREE_LEVELS + 1); l >= 1; --l) {
      if (!more[l]) continue;
      // The line stands at the parent's column, which is 75 left of the children.
      int col = child_x[l] - 75;
      prof_printf(PROF_PS_RAW "%d %d %d %d li \n", col, start_y[l] + 30, col, y);
      start_y[l] = 700;
    }
    prof_printf(PROF_PS_ONLY "\f");
    y = 700;
  }

  void node(prof_routine* r, int x) {
    ++depth;
    int lvl = std::min(depth, TREE_LEVELS + 1);
    std::vector<prof_routine*> kids = callees_of(r);
    // Columns run 40, 115, 190 and so on, so the first one past the limit is 490, at the seventh
    // level. A routine with callees is not expanded there.
    bool expand = !(r->flags & PR_IN_TREE) && !(x >= CALL_TREE_X && !kids.empty());
    if (depth > 1) prof_printf(PROF_PS_RAW "%d %d %d %d ia ", 30, 75, x, y);
    prof_printf(PROF_PS_RAW "(%s) %d %d %d rc \n", prof_ps_string(prof_routine_label(r)).c_str(),
                expand ? 1 : 0, x, y);
    if (expand) {
      r->flags |= PR_IN_TREE;
      if (calls_itself(r)) prof_printf(PROF_PS_RAW "%d %d rv \n", x - 10, y - 10);
    }
    y -= 30;
    // From 700 in steps of 30, y falls to 10 after 23 rows, so a page holds 23 routines.
    if (y < 20) page_break();
    if (expand) {
      size_t n = kids.size();
      for (prof_routine* c : kids) {
        --n;
        child_x[lvl] = x + 75;
        start_y[lvl] = y;
        more[lvl] = n > 0;
        node(c, x + 75);
        // Uses start_y as it is now, since a page break inside the subtree may have reset it to
        // the top of the new page.
        if (more[lvl]) prof_printf(PROF_PS_RAW "%d %d %d %d li \n", x, start_y[lvl] + 30, x, y);
      }
    }
    --depth;
  }
};

// Sets width and height for r and everything reached from it, in grid cells. The mark is set on
// entry, so call loops end, and each routine lies in the box of the one caller that reached it
// first.
void graph_layout(prof_routine* r) {
  if (r->visit != 0) return;
  r->visit = 2;
  std::vector<prof_routine*> callees = callees_of(r);
  int count = 0;
  for (prof_routine* c : callees) {
    if (c->visit != 0) continue;
    c->parent = r;
    graph_layout(c);
    ++count;
  }
  if (!count) {
    r->width = r->height = 1;
    return;
  }
  std::vector<prof_routine*> kids;
  std::vector<prof_rect> rects;
  std::unordered_set<const prof_routine*> taken;
  for (prof_routine* c : callees) {
    // Skips callees that belong in another caller's box; the set keeps a callee that is listed
    // twice from being packed twice.
    if (c->parent != r || !taken.insert(c).second) continue;
    kids.push_back(c);
    rects.push_back({c->width, c->height, 0, 0});
  }
  int w = 0, h = 0;
  prof_pack(&rects, &w, &h);
  for (size_t i = 0; i < kids.size(); ++i) {
    kids[i]->x_off = rects[i].x;
    kids[i]->y_off = rects[i].y;
  }
  r->width = w;
  // The extra row holds the routine's own node above its callees. Two callees of 1 by 1 are packed
  // as 2 by 1, which makes the caller 2 by 2.
  r->height = h + 1;
}

void graph_draw(prof_routine* r, int ox, int oy, int sx, int sy) {
  // A routine drawn before keeps its position, and a later caller only adds an arrow to it.
  if (r->flags & PR_IN_GRAPH) return;
  r->flags |= PR_IN_GRAPH;
  // The middle of the box horizontally and the middle of its top row vertically, with a random
  // shift within the cell. For a box 2 wide at offset 0 and cells of 275 this is 275 - 91 + 50
  // plus the random part.
  r->x = int((ox + r->width / 2.0) * sx) - sx / 3 + 50 + prof_report_random(sx / 3);
  r->y = int((oy + r->height - 0.5) * sy) - sy / 3 + 50 + prof_report_random(sy / 3);
  bool has_callees = false;
  prof_iter<prof_edge> it;
  if (prof_iter_begin(&it, r->callees, nullptr, nullptr)) {
    while (auto* e = prof_iter_step(&it)) {
      prof_routine* c = e->routine;
      if (c == r) {
        prof_printf(PROF_PS_RAW "%d %d ra\n", r->x, r->y);
        continue;
      }
      has_callees = true;
      // The callee has to be placed first, because the arrow needs its x and y.
      graph_draw(c, ox + c->x_off, oy + c->y_off, sx, sy);
      std::string arrow = prof_arrow_ends(r->x, r->y, c->x, c->y);
      if (!arrow.empty()) prof_printf(PROF_PS_RAW "%s\n", arrow.c_str());
    }
  }
  prof_printf(PROF_PS_RAW "(%s) %d %d %d cp\n", prof_ps_string(prof_routine_label(r)).c_str(),
              has_callees ? 7 : -12, r->x, r->y);
}

}  // namespace

void prof_dep_tree_text() {
  prof_printf(PROF_TEXT_ONLY "\fSubroutine Dependency Graph\n");
  text_tree t;
  for (prof_routine* r : routines_in_order()) {
    // A routine that appeared under an earlier one gets no tree of its own, so the order of the
    // collection decides which routines become roots.
    if (r->flags & PR_IN_DEPS) continue;
    t.node(r);
    prof_printf(PROF_TEXT_ONLY "\n\n");
  }
}

void prof_ps_call_tree() {
  prof_printf(PROF_PS_ONLY "\f");
  prof_printf(PROF_PS_RAW "\n%%%% Subroutine call tree start\n");
  prof_font(PF_PUSH, PF_HELVETICA_BOLD, 10);
  prof_printf(PROF_PS_RAW "\n220 720 moveto \n(Subroutine Dependency Graph) sh \n");
  prof_font(PF_PUSH, PF_HELVETICA, 9);
  // One object serves all the roots, so each tree starts below the previous one and not at the top
  // of the page again.
  call_tree t;
  for (prof_routine* r : routines_in_order()) {
    if (r->flags & PR_IN_TREE) continue;
    t.node(r, 40);
  }
  // Two pops for the two fonts pushed above, so the font in use before the tree comes back.
  prof_font(PF_POP);
  prof_font(PF_POP);
  prof_printf(PROF_PS_RAW "\n%%%% Subroutine call tree end\n");
}

void prof_ps_call_graph() {
  prof_printf(PROF_PS_ONLY "\f");
  prof_printf(PROF_PS_RAW "\n%%%% Subroutine call graph\n");
  prof_font(PF_PUSH, PF_HELVETICA_BOLD, 10);
  prof_printf(PROF_PS_RAW "\n(Subroutine Dynamic Call Graph) sh \n0 setlinewidth \n");
  prof_font(PF_POP);
  prof_routine* first = prof_cur->first_routine;
  // Only what the first routine reaches is drawn; without one the page has just its heading.
  if (first) {
    graph_layout(first);
    if (first->width > 100 || first->height > 100) {
      prof_printf(PROF_PS_RAW "( : Sorry - Graph too Big) sh \n");
    } else {
      // Cell size in page units by whole-number division: a graph 4 wide gets cells of 550 / 4 =
      // 137. The limit of 100 above keeps a cell at least 5 wide and 6 high.
      int sx = 550 / std::max(1, first->width), sy = 650 / std::max(1, first->height);
      prof_font(PF_PUSH, PF_COURIER_BOLD, 7);
      graph_draw(first, 0, 0, sx, sy);
      prof_font(PF_POP);
    }
  }
  prof_printf(PROF_PS_ONLY "\f");
}

void prof_report_trees() {
  prof_dep_tree_text();
  prof_ps_call_tree();
  prof_ps_call_graph();
}

}  // namespace DSP_NS
