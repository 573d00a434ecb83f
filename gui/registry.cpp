// The view-window registry: records, numbering, the walkers the core calls,
// placement inside the main window, and small helpers of the windows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/paths.h"
#include "core/brk.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "model/target.h"
#include "model/regs.h"
#include "base/alloc.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

kit::font kind_fonts[WIN_KINDS];

// The placement the saved layout gives the next adopted window.
bool restore_placement_set = false;
kit::placement restore_placement;

// Inside gui_guarded: the records made and not freed yet, which a failure
// frees with the windows it takes down.
int guard_depth = 0;
std::vector<view_window*> guard_records;

bool guarded_record(view_window* w) {
  return std::find(guard_records.begin(), guard_records.end(), w) != guard_records.end();
}

// A window made inside a failed guard goes again: through its close
// callback when it got that far, else directly.
void take_down(kit::dialog* d) {
  view_window* w = win_record(d);
  kit::dialog_ref ref = d;
  if (w && w->close) {
    try {
      w->close(d);
    } catch (const kit::error&) {
    }
  }
  if (!ref) return;
  try {
    gui_release_window(d);
  } catch (const kit::error&) {
  }
  if (w && win_record(d) == w && guarded_record(w)) win_record_free(w);
  d->set_data(nullptr);
  d->destroy();
}

}  // namespace

view_window* win_record_new(int kind, int device, int number) {
  auto* w = new (std::nothrow) view_window{};
  if (!w) {
    fe_report_error("Insufficient memory: dsp_alloc");
    return nullptr;
  }
  w->kind = kind;
  w->device = device;
  w->number = number;
  w->shown_index = -1;
  if (guard_depth) guard_records.push_back(w);
  return w;
}

void win_record_free(view_window* w) {
  if (guard_depth && w) guard_records.erase(std::remove(guard_records.begin(), guard_records.end(), w),
                                            guard_records.end());
  delete w;
}

bool gui_window_room() {
  if (!dsp_alloc_room_short(GUI_WINDOW_ROOM)) return true;
  dsp_alloc_refused_new();
  return false;
}

bool gui_guarded(const std::function<void()>& fn) {
  uint64_t first = kit::dialog_serial_next();
  size_t mark = guard_records.size();
  guard_depth++;
  bool ok = true;
  std::string text;
  try {
    fn();
  } catch (const kit::error& e) {
    ok = false;
    text = e.what();
    auto wins = kit::windows();
    std::vector<kit::dialog_ref> made;
    for (kit::dialog* d : wins)
      if (kit::dialog_serial(d) >= first) made.emplace_back(d);
    // One window's close may take down another.
    for (const kit::dialog_ref& r : made)
      if (kit::dialog* d = r.get()) take_down(d);
    while (guard_records.size() > mark) {
      delete guard_records.back();
      guard_records.pop_back();
    }
  }
  if (--guard_depth == 0) guard_records.clear();
  if (!ok) fe_report_error(text.c_str());
  return ok;
}

void gui_kit_error(const kit::error& e) {
  // The window or dialog whose resource lacks what was asked of it goes,
  // as one made inside gui_guarded does; the main window stays (what the
  // program reaches of it is checked as it is built).
  for (kit::dialog* d : kit::windows())
    if (e.dialog() && kit::dialog_serial(d) == e.dialog() && d != gui_main_dialog() &&
        d != kit::root_window())
      take_down(d);
  fe_report_error(e.what());
}

view_window* win_record(const kit::dialog* d) {
  return d ? static_cast<view_window*>(d->data()) : nullptr;
}

kit::font& win_kind_font(int kind) {
  static kit::font none;
  if (kind < 0 || kind >= WIN_KINDS) return none = kit::font();
  return kind_fonts[kind];
}

void win_take_font(view_window* w) {
  kit::font f = win_kind_font(w->kind);
  if (!f) {
    f = win_kind_font(WIN_ALL);
    w->font = f;
  }
  if (f && w->item) w->item->set_font(f);
}

int win_next_number(int device, int kind) {
  // The numbers taken, marked in one walk: a search from 1 that walked the
  // windows again for each number taken grew with the square of their
  // count for each window opened without a number. The lowest free one is
  // at most one past the count of windows, so larger ones are left out.
  const std::vector<kit::dialog*> wins = kit::windows();
  std::vector<bool> taken(wins.size() + 2, false);
  for (kit::dialog* d : wins) {
    view_window* w = win_record(d);
    if (!w || w->kind != kind || (device != FE_EVERY_DEVICE && w->device != device)) continue;
    if (w->number >= 1 && size_t(w->number) < taken.size()) taken[size_t(w->number)] = true;
  }
  int i = 1;
  while (taken[size_t(i)]) i++;
  return i;
}

view_window* win_find(int kind, int device, int number) {
  for (kit::dialog* d : kit::windows()) {
    view_window* w = win_record(d);
    if (w && w->kind == kind && (device == FE_EVERY_DEVICE || w->device == device) &&
        (number == -1 || w->number == number))
      return w;
  }
  return nullptr;
}

// ---- snapshots and walkers ----

win_snap* win_snapshot() {
  win_snap* head = nullptr;
  for (kit::dialog* d : kit::windows()) {
    view_window* w = win_record(d);
    if (!w) continue;
    auto* n = new (std::nothrow) win_snap{w, d, head};
    if (!n) break;  // the walk covers the windows listed so far
    head = n;
  }
  return head;
}

void win_snapshot_free(win_snap* s) {
  while (s) {
    win_snap* n = s->next;
    delete s;
    s = n;
  }
}

void fe_close_windows(int device) {
  win_snap* snap = win_snapshot();
  kit::dialog_ref main;
  for (win_snap* s = snap; s; s = s->next) {
    kit::dialog* d = s->live();
    if (!d) continue;
    view_window* w = s->rec;
    if (w->device != device && device != FE_EVERY_DEVICE) continue;
    if (w->kind == WIN_MAIN) {
      if (device == FE_EVERY_DEVICE) main = d;
      continue;
    }
    if (w->kind == WIN_PLACEHOLDER) continue;  // the root window stays
    if (w->close)
      w->close(d);
    else
      d->destroy();
  }
  win_snapshot_free(snap);
  if (kit::dialog* m = main.get()) {
    view_window* w = win_record(m);
    if (w && w->close)
      w->close(m);
    else
      m->destroy();
  }
}

void fe_data_changed(int device, int value) {
  if (gui_modal_flag) {
    gui_refresh_pending = 1;
    return;
  }
  gui_error_seen = 0;
  gui_refresh_pending = 0;
  win_snap* snap = win_snapshot();
  for (win_snap* s = snap; s && !gui_error_seen; s = s->next) {
    kit::dialog* d = s->live();
    if (!d) continue;
    view_window* w = s->rec;
    if (!w->update) continue;
    if (device == w->device || device == FE_EVERY_DEVICE || w->device == -1) w->update(d, value);
  }
  win_snapshot_free(snap);
}

void win_set_busy(int busy, int device) {
  // A busy callback may open or close windows: walk a copy of the list.
  auto wins = kit::windows();
  std::vector<kit::dialog_ref> refs(wins.begin(), wins.end());
  for (const kit::dialog_ref& r : refs) {
    kit::dialog* d = r.get();
    if (!d) continue;
    view_window* w = win_record(d);
    if (!w || !w->dialog || !w->busy) continue;
    if (w->device == device || device == FE_EVERY_DEVICE) w->busy(d, busy);
  }
}

// ---- placement in the main window ----

void gui_set_restore_placement(const kit::placement* p) {
  restore_placement_set = p != nullptr;
  if (p) restore_placement = *p;
}

namespace {

struct rect {
  int x, y, w, h;
};

long overlap(const rect& a, const rect& b) {
  long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

rect rect_of(const kit::dialog* d) {
  kit::placement p = d->get_placement();
  return {p.x, p.y, p.w, p.h};
}

// The Session and Source windows are where the user follows the program
// and keep coming back to the front: a window put over them would go
// behind them again.
bool comes_forward(int kind) { return kind == WIN_SESSION || kind == WIN_SOURCE; }

// A window goes no smaller than half its own size to be seen whole in a
// free part of the area: a list still shows half its columns and rows, the
// rest a scroll away; smaller, it would be mostly frame and scroll bars,
// and it is better whole at its size over other windows.
constexpr int SHRINK_DIVISOR = 2;

// What a window placed in the area would cover, worst first: the Command
// window (the user types there), the windows that come forward, the rest.
struct cover {
  long command, forward, rest;
  bool none() const { return command == 0 && forward == 0 && rest == 0; }
  bool operator<(const cover& o) const {
    if (command != o.command) return command < o.command;
    if (forward != o.forward) return forward < o.forward;
    return rest < o.rest;
  }
};

struct placed_window {
  const kit::dialog* dialog;
  rect at;
  int tier;  // 0 the Command window, 1 one that comes forward, 2 the rest
};

cover cover_of(const rect& c, const std::vector<placed_window>& wins,
               const kit::dialog* skip = nullptr) {
  cover v{0, 0, 0};
  for (const placed_window& o : wins) {
    if (o.dialog == skip) continue;
    long a = overlap(c, o.at);
    (o.tier == 0 ? v.command : o.tier == 1 ? v.forward : v.rest) += a;
  }
  return v;
}

// The grid's tables are kept from one placement to the next: over a
// thousand windows they are megabytes, and taken fresh from the system for
// each window placed (pages zeroed and faulted in one by one) they cost
// more than the sums themselves. One grid at a time uses them; a second
// one, alive meanwhile, has its own.
struct grid_tables {
  std::vector<long> count, sums;
  // Per coordinate of the area, how many cuts lie below it (and first
  // whether it is one): the cuts are sorted and looked up through these.
  std::vector<int> below_x, below_y;
  bool taken = false;
};
grid_tables kept_tables;
constexpr size_t kept_cells = size_t(1) << 18;

// The area the windows cover inside a rectangle, read in constant time from
// sums over a grid cut at the windows' edges and at every coordinate the
// placement asks about: it weighs every spot beside every window, and
// summing the overlaps window by window for each made opening windows one
// by one grow with the cube of their number (and the fourth power for the
// free parts). The windows count as cut to the area, which is all a spot
// inside it can meet.
class coverage {
 public:
  coverage(int vw, int vh) : vw_(vw), vh_(vh) {
    if (!kept_tables.taken) {
      kept_tables.taken = true;
      tables_ = &kept_tables;
    }
  }
  ~coverage() {
    if (tables_ != &kept_tables) return;
    kept_tables.taken = false;
    // Kept up to a few megabytes: a grid larger than that is rare, and
    // its tables would stay taken from a program short of memory.
    if (kept_tables.count.capacity() > kept_cells) kept_tables = grid_tables();
  }
  coverage(const coverage&) = delete;
  coverage& operator=(const coverage&) = delete;
  // A coordinate to be asked about; those outside the area are left out.
  void cut_x(int x) {
    if (x >= 0 && x <= vw_) xs_.push_back(x);
  }
  void cut_y(int y) {
    if (y >= 0 && y <= vh_) ys_.push_back(y);
  }
  void build(const std::vector<placed_window>& wins) {
    for (const placed_window& o : wins) {
      cut_x(std::clamp(o.at.x, 0, vw_));
      cut_x(std::clamp(o.at.x + o.at.w, 0, vw_));
      cut_y(std::clamp(o.at.y, 0, vh_));
      cut_y(std::clamp(o.at.y + o.at.h, 0, vh_));
    }
    // Every cut lies inside the area: marked in a table as long as the
    // area is wide, they come out sorted and once each without a sort.
    rank(xs_, vw_, tables_->below_x);
    rank(ys_, vh_, tables_->below_y);
    const size_t kx = xs_.size(), ky = ys_.size();
    // How many windows cover each cell (from the changes at their
    // corners), then the sums of the covered area below and left of each
    // grid point.
    std::vector<long>& count = tables_->count;
    count.assign(kx * ky, 0);
    for (const placed_window& o : wins) {
      int x0 = std::clamp(o.at.x, 0, vw_), x1 = std::clamp(o.at.x + o.at.w, 0, vw_);
      int y0 = std::clamp(o.at.y, 0, vh_), y1 = std::clamp(o.at.y + o.at.h, 0, vh_);
      if (x0 >= x1 || y0 >= y1) continue;
      size_t i0 = ix(x0), i1 = ix(x1), j0 = iy(y0), j1 = iy(y1);
      count[i0 * ky + j0]++;
      count[i1 * ky + j0]--;
      count[i0 * ky + j1]--;
      count[i1 * ky + j1]++;
    }
    for (size_t i = 0; i < kx; i++)
      for (size_t j = 0; j < ky; j++) {
        long& c = count[i * ky + j];
        if (i) c += count[(i - 1) * ky + j];
        if (j) c += count[i * ky + j - 1];
        if (i && j) c -= count[(i - 1) * ky + j - 1];
      }
    std::vector<long>& sums = tables_->sums;
    sums.assign(kx * ky, 0);
    for (size_t i = 1; i < kx; i++)
      for (size_t j = 1; j < ky; j++)
        sums[i * ky + j] = sums[(i - 1) * ky + j] + sums[i * ky + j - 1] -
                           sums[(i - 1) * ky + j - 1] +
                            count[(i - 1) * ky + j - 1] * long(xs_[i] - xs_[i - 1]) *
                                (ys_[j] - ys_[j - 1]);
  }
  // The covered area of [x0, x1) x [y0, y1), each of them cut.
  long area(int x0, int y0, int x1, int y1) const {
    const size_t ky = ys_.size();
    size_t i0 = ix(x0), i1 = ix(x1), j0 = iy(y0), j1 = iy(y1);
    const std::vector<long>& sums = tables_->sums;
    return sums[i1 * ky + j1] - sums[i0 * ky + j1] - sums[i1 * ky + j0] + sums[i0 * ky + j0];
  }
  bool free(int x0, int y0, int x1, int y1) const { return area(x0, y0, x1, y1) == 0; }
  // The cut y values from..to (both inclusive), ascending.
  std::pair<const int*, const int*> ys_between(int from, int to) const {
    const int* b = ys_.data();
    return {b + (std::lower_bound(ys_.begin(), ys_.end(), from) - ys_.begin()),
            b + (std::upper_bound(ys_.begin(), ys_.end(), to) - ys_.begin())};
  }

 private:
  // Sorts the cuts v (each in 0..high) and drops repeats; below[c] is
  // then the number of cuts less than c.
  static void rank(std::vector<int>& v, int high, std::vector<int>& below) {
    below.assign(size_t(high) + 2, 0);
    for (int c : v) below[size_t(c)] = 1;
    v.clear();
    int n = 0;
    for (int c = 0; c <= high + 1; c++) {
      int cut = below[size_t(c)];
      below[size_t(c)] = n;
      if (cut) {
        v.push_back(c);
        n++;
      }
    }
  }
  static size_t at(const std::vector<int>& cuts, const std::vector<int>& below, int c) {
    if (c >= 0 && size_t(c) < below.size()) return size_t(below[size_t(c)]);
    return size_t(std::lower_bound(cuts.begin(), cuts.end(), c) - cuts.begin());
  }
  size_t ix(int x) const { return at(xs_, tables_->below_x, x); }
  size_t iy(int y) const { return at(ys_, tables_->below_y, y); }
  int vw_, vh_;
  std::vector<int> xs_, ys_;
  grid_tables own_;
  grid_tables* tables_ = &own_;
};

// Marks kept from one placement to the next for the two below.
std::vector<unsigned char> kept_marks;

// Each value once, in the order first given.
std::vector<int> distinct(const std::vector<int>& v) {
  std::vector<int> out;
  if (v.empty()) return out;
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const long span = long(*hi) - *lo + 1;
  if (span <= (1L << 20)) {
    const int low = *lo;
    kept_marks.assign(size_t(span), 0);
    for (int x : v) {
      unsigned char& m = kept_marks[size_t(long(x) - low)];
      if (!m) out.push_back(x);
      m = 1;
    }
    return out;
  }
  std::vector<int> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  std::vector<bool> taken(sorted.size(), false);
  for (int x : v) {
    size_t i = size_t(std::lower_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
    if (!taken[i]) out.push_back(x);
    taken[i] = true;
  }
  return out;
}

// The spot of a w x h window inside the vw x vh area that covers least
// (as cover orders it), the highest, then the leftmost; candidates are the
// area's edges and the other windows' edges. The Command window and the
// windows that come forward are few: their overlaps are summed one by one,
// the rest's are what all cover less theirs.
rect least_covering(int w, int h, int vw, int vh, const std::vector<placed_window>& wins,
                    cover* covered) {
  std::vector<int> xs{0, vw - w}, ys{0, vh - h};
  for (const placed_window& o : wins) {
    xs.push_back(o.at.x + o.at.w);
    xs.push_back(o.at.x - w);
    ys.push_back(o.at.y + o.at.h);
    ys.push_back(o.at.y - h);
  }
  // Those in 0..high, ascending and once each.
  auto keep = [](std::vector<int>& v, int high) {
    if (high < 0) {
      v.clear();
      return;
    }
    kept_marks.assign(size_t(high) + 1, 0);
    for (int c : v)
      if (c >= 0 && c <= high) kept_marks[size_t(c)] = 1;
    v.clear();
    for (int c = 0; c <= high; c++)
      if (kept_marks[size_t(c)]) v.push_back(c);
  };
  keep(xs, vw - w);
  keep(ys, vh - h);
  coverage all(vw, vh);
  for (int x : xs) {
    all.cut_x(x);
    all.cut_x(x + w);
  }
  for (int y : ys) {
    all.cut_y(y);
    all.cut_y(y + h);
  }
  all.build(wins);
  std::vector<placed_window> few;
  for (const placed_window& o : wins)
    if (o.tier < 2) few.push_back(o);
  bool found = false;
  rect best{0, 0, w, h};
  cover best_cover = cover_of(best, wins);
  // Highest first, then leftmost: a spot replaces the best only when it
  // covers less.
  for (int y : ys) {
    for (int x : xs) {
      rect c{x, y, w, h};
      cover v = cover_of(c, few);
      v.rest = all.area(x, y, x + w, y + h) - v.command - v.forward;
      if (!found || v < best_cover) {
        found = true;
        best_cover = v;
        best = c;
      }
    }
    if (found && best_cover.none()) break;
  }
  *covered = best_cover;
  return best;
}

// The largest window of at most w x h and at least min_w x min_h that a
// free part of the area holds whole (the highest, then the leftmost, among
// equals); false when no free part is that large. A free part starts at
// the area's edge or another window's far edge and ends at the area's edge
// or another window's near edge.
bool free_spot(int w, int h, int min_w, int min_h, int vw, int vh,
               const std::vector<placed_window>& wins, rect* spot) {
  std::vector<int> lefts{0}, tops{0}, rights{vw};
  for (const placed_window& o : wins) {
    lefts.push_back(o.at.x + o.at.w);
    tops.push_back(o.at.y + o.at.h);
    rights.push_back(o.at.x);
  }
  // Of equal spots the first found stays: the rights keep their order.
  lefts = distinct(lefts);
  tops = distinct(tops);
  rights = distinct(rights);
  coverage all(vw, vh);
  for (int left : lefts) {
    all.cut_x(left);
    all.cut_x(left + w);
    all.cut_x(left + min_w);
  }
  for (int right : rights) all.cut_x(right);
  for (int top : tops) {
    all.cut_y(top);
    all.cut_y(top + h);
    all.cut_y(top + min_h);
  }
  all.cut_y(vh);
  all.build(wins);
  bool found = false;
  for (int top : tops) {
    if (top < 0 || top + min_h > vh) continue;
    for (int left : lefts) {
      // Every spot from here holds the smallest one at its corner.
      if (left < 0 || left + min_w > vw || !all.free(left, top, left + min_w, top + min_h)) continue;
      for (int right : rights) {
        if (right > vw || right - left < min_w) continue;
        int width = std::min(w, right - left);
        // Down from top as far as no window across the width stops it:
        // to the nearest top edge of one below.
        int bottom = std::min(vh, top + h);
        if (!all.free(left, top, left + width, bottom)) {
          auto [from, to] = all.ys_between(top + min_h, bottom);
          const int* stop = std::partition_point(
              from, to, [&](int b) { return all.free(left, top, left + width, b); });
          if (stop == from) continue;
          bottom = stop[-1];
        }
        rect c{left, top, width, bottom - top};
        long a = long(c.w) * c.h, best_a = long(spot->w) * spot->h;
        if (!found || a > best_a ||
            (a == best_a && (top < spot->y || (top == spot->y && left < spot->x)))) {
          found = true;
          *spot = c;
        }
      }
    }
  }
  return found;
}

// Moves the window, as it is sized now, inside the visible area (smaller
// when it does not fit). Beside ref (the window of its kind it steps from)
// it stays where it is while that shows it whole, clear of the Command
// window and over no more of the windows that come forward than ref is.
// Else it takes a spot clear of every window; failing that, a free part of
// the area that holds it made smaller (down to half its size); failing
// that, the spot that covers least (see cover). A window that comes
// forward keeps its size: it is seen whole over the others anyway, and a
// Source window would cut its lines.
void place_in_view(kit::dialog* d, const kit::dialog* ref) {
  kit::doc_area* area = d->area();
  if (!area || area->view_width() <= 0 || area->view_height() <= 0) return;
  // A window not shown yet takes its natural size here, unless it has one.
  d->place(kit::place_at::keep, kit::place_at::keep);
  const int vw = area->view_width(), vh = area->view_height();
  rect me = rect_of(d);
  if (me.w > vw || me.h > vh) {
    me.w = std::min(me.w, vw);
    me.h = std::min(me.h, vh);
    d->resize(me.w, me.h);
  }
  std::vector<placed_window> wins;
  for (kit::dialog* o : area->adopted()) {
    if (o == d || !o->is_open()) continue;
    view_window* w = win_record(o);
    int tier = !w ? 2 : w->kind == WIN_COMMAND ? 0 : comes_forward(w->kind) ? 1 : 2;
    wins.push_back({o, rect_of(o), tier});
  }
  auto inside = [&](const rect& r) {
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= vw && r.y + r.h <= vh;
  };
  if (ref && inside(me)) {
    cover here = cover_of(me, wins, ref), there = cover_of(rect_of(ref), wins, ref);
    if (here.command == 0 && here.forward <= there.forward) return;
  }
  cover covered;
  rect best = least_covering(me.w, me.h, vw, vh, wins, &covered);
  view_window* rec = win_record(d);
  if (!covered.none() && !(rec && comes_forward(rec->kind))) {
    int min_w = std::min(me.w, std::max((me.w + SHRINK_DIVISOR - 1) / SHRINK_DIVISOR, d->min_width()));
    int min_h = std::min(me.h, std::max((me.h + SHRINK_DIVISOR - 1) / SHRINK_DIVISOR, d->min_height()));
    rect smaller{0, 0, 0, 0};
    if (free_spot(me.w, me.h, min_w, min_h, vw, vh, wins, &smaller)) best = smaller;
  }
  d->set_placement({best.x, best.y, best.w, best.h, false});
}

}  // namespace

bool gui_place_new_window(kit::dialog* d) {
  view_window* rec = win_record(d);
  kit::dialog* ref = nullptr;
  if (rec) {
    // Beside the newest window of its kind: the highest number, or for
    // windows without numbers the highest device.
    int best = -1 << 30;
    for (kit::dialog* o : kit::windows()) {
      view_window* w = win_record(o);
      if (!w || o == d || w->kind != rec->kind) continue;
      int key = rec->number == 0 ? w->device : w->number;
      if (key > best) {
        best = key;
        ref = o;
      }
    }
  }
  if (ref) d->place(kit::place_at::offset, kit::place_at::offset, ref);
  place_in_view(d, ref);
  return ref != nullptr;
}

namespace {

// A saved place kept inside the visible part of the area the window came
// into (smaller where it is larger): wherever the main window and the
// screen are now, no restored window lies out of reach.
kit::placement inside_view(const kit::dialog* d, kit::placement p) {
  kit::doc_area* area = d->area();
  if (!area || area->view_width() <= 0 || area->view_height() <= 0) return p;
  const int vw = area->view_width(), vh = area->view_height();
  if (p.w > 0 && p.h > 0) {
    p.w = std::min(p.w, vw);
    p.h = std::min(p.h, vh);
  }
  int w = p.w > 0 ? p.w : std::min(d->width(), vw), h = p.h > 0 ? p.h : std::min(d->height(), vh);
  p.x = std::clamp(p.x, 0, vw - w);
  p.y = std::clamp(p.y, 0, vh - h);
  return p;
}

}  // namespace

bool gui_adopt_window(kit::dialog* d) {
  kit::dialog* main = gui_main_dialog();
  if (main) {
    d->set_owner(main);
    main->get<kit::doc_area>("Main_View")->adopt(d);
  }
  bool placed = true;
  if (restore_placement_set)
    d->set_placement(inside_view(d, restore_placement));
  else
    placed = gui_place_new_window(d);
  if (main) main->get<kit::doc_area>("Main_View")->layout();
  return placed;
}

void gui_release_window(kit::dialog* d) {
  kit::dialog* main = gui_main_dialog();
  if (!main || d->owner() != main || !d->area()) return;
  auto* area = main->get<kit::doc_area>("Main_View");
  // Every caller destroys the window next.
  area->take_out(d);
  area->layout();
}

void win_tile() {
  if (kit::dialog* m = gui_main_dialog()) m->get<kit::doc_area>("Main_View")->tile();
}

void win_cascade() {
  if (kit::dialog* m = gui_main_dialog()) m->get<kit::doc_area>("Main_View")->cascade();
}

// ---- helpers ----

void gui_finish_list(kit::list* l) {
  l->set_row_height(l->get_font().line_height());
  if (l->count() > 0) l->select(0);
}

namespace {

// The runs a markup text shows, in order: put (text, bright) for each.
template <class Put>
void markup_runs(const char* text, Put&& put) {
  std::string plain, run;
  bool in_run = false;
  auto flush_plain = [&] {
    if (!plain.empty()) put(plain, false);
    plain.clear();
  };
  for (const char* p = text ? text : ""; *p; p++) {
    char c = *p;
    if (c == '$' && (p[1] == '{' || p[1] == '}')) {
      (in_run ? run : plain) += *++p;
    } else if (c == '{' && !in_run) {
      flush_plain();
      in_run = true;
    } else if (c == '}' && in_run) {
      put(run, true);
      run.clear();
      in_run = false;
      // The character after the run goes with it, unstyled.
      if (p[1]) {
        plain += *++p;
      } else {
        plain += ' ';
      }
      flush_plain();
    } else {
      (in_run ? run : plain) += c;
    }
  }
  if (in_run) plain += run;  // a run that is not closed has no style
  flush_plain();
}

}  // namespace

void gui_insert_markup(const char* text, kit::text_view* t, const kit::style& bright) {
  markup_runs(text, [&](const std::string& run, bool is_bright) {
    if (is_bright) {
      t->insert(run, bright);
    } else {
      t->insert(run);
    }
  });
  t->set_cursor_end();
}

std::string gui_markup_plain(const char* text) {
  std::string shown;
  markup_runs(text, [&](const std::string& run, bool) { shown += run; });
  return shown;
}

int gui_load_text_file(kit::text_view* t, const char* path) {
  FILE* f = path_open_regular(path, "rb");
  if (!f) return 0;
  // Chunks are cut after their last line end and the rest carried on, so
  // that no line is split between two insertions.
  constexpr size_t CHUNK = 7680;
  char buf[CHUNK];
  std::string carry;
  size_t n;
  while ((n = fread(buf, 1, CHUNK, f)) > 0) {
    std::string chunk = carry + std::string(buf, n);
    size_t cut = chunk.rfind('\n');
    if (cut == std::string::npos) {
      t->append(chunk + "\n");
      carry.clear();
    } else {
      t->append(chunk.substr(0, cut + 1));
      carry = chunk.substr(cut + 1);
    }
  }
  int ok = !ferror(f);
  fclose(f);
  if (!carry.empty()) t->append(carry);
  t->scroll_to_top();
  return ok;
}

int gui_next_reg_by_name(int group, int row) {
  if (!cur_type || group < 0 || group >= cur_type->group_count) return -1;
  const reg_group& g = cur_type->groups[group];
  int count = g.desc ? g.desc->row_count : 0;
  const char* after = row >= 0 && row < count ? g.desc->rows[row].name : nullptr;
  int best = -1;
  for (int i = 0; i < count; i++) {
    const char* n = g.desc->rows[i].name;
    if (!n || (after && strcmp(n, after) <= 0)) continue;
    if (best < 0 || strcmp(n, g.desc->rows[best].name) < 0) best = i;
  }
  return best;
}

int gui_next_break_number() {
  int n = 1;
  if (!cur_state) return n;
  for (break_rec* b = cur_state->break_head; b; b = b->next) {
    if (b->number == 0) continue;  // the list head
    if (b->number != n) break;
    n++;
  }
  return n;
}

void win_attach(view_window* w, kit::dialog* d, kit::item* item, win_busy_fn busy,
                win_update_fn update, win_close_fn close, void (*resized)(kit::dialog*)) {
  w->dialog = d;
  w->item = item;
  w->busy = busy;
  w->update = update;
  w->close = close;
  win_take_font(w);
  d->set_data(w);
  d->on_note = [resized](kit::dialog* dd, kit::dialog_note n) {
    if (n == kit::dialog_note::close_request) {
      if (view_window* r = win_record(dd)) r->close(dd);
    } else if (n == kit::dialog_note::resized && resized) {
      resized(dd);
    }
  };
}

bool win_target_readable(int device) {
  if (!dev_defined(device)) return false;
  const dbg_state* st = dbg_state_table[device];
  if (!st || (device_inst_table[device]->flags & DEV_SWITCHED_OFF)) return false;
  // (a chip runs on while a modal dialog holds its run flag down)
  return (!st->running && !tgt_device_runs(device)) || !cfg_rules.running_registers_stale;
}

win_device_scope::win_device_scope(int device)
    : keep_(cur_device), inst_(cur_inst), state_(cur_state), type_(cur_type), ext_(cur_ext) {
  if (!dev_defined(device)) return;
  cur_device = device;
  dev_make_current(device);
}

win_device_scope::~win_device_scope() {
  cur_device = keep_;
  cur_inst = inst_;
  cur_state = state_;
  cur_type = type_;
  cur_ext = ext_;
}

int win_run_line(int device, const char* text, win_refusal how) {
  int keep = cur_device;
  if (dev_defined(device)) dev_select(device);
  int ran = gui_run_line(text);
  if (gui_quitting) return ran;
  if (dev_defined(keep)) dev_select(keep);
  ses_show_prompt();
  if (ran) return ran;
  if (how == WIN_REFUSAL_NOTICE)
    fe_report_error(cmd_error_text && *cmd_error_text ? cmd_error_text : "Invalid parameter");
  else if (how == WIN_REFUSAL_ERROR_LINE)
    ses_set_error_line(cmd_error_text);
  return ran;
}

}  // namespace DSP_NS
