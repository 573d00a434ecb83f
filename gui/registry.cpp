// The view-window registry: records, numbering, the walkers the core calls,
// placement inside the main window, and small helpers of the windows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/brk.h"
#include "core/cmd.h"
#include "core/dbg_state.h"
#include "core/editor.h"
#include "core/fe.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "model/regs.h"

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
  if (w && w->close) {
    try {
      w->close(d);
    } catch (const kit::error&) {
    }
  }
  if (!kit::dialog_exists(d)) return;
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
    for (kit::dialog* d : kit::windows())
      if (kit::dialog_serial(d) >= first) take_down(d);
    while (guard_records.size() > mark) {
      delete guard_records.back();
      guard_records.pop_back();
    }
  }
  if (--guard_depth == 0) guard_records.clear();
  if (!ok) fe_report_error(text.c_str());
  return ok;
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
  auto wins = kit::windows();
  int i = 1;
  for (bool again = true; again;) {
    again = false;
    for (kit::dialog* d : wins) {
      view_window* w = win_record(d);
      if (w && w->kind == kind && (device == -2 || w->device == device) && w->number == i) {
        i++;
        again = true;
        break;
      }
    }
  }
  return i;
}

view_window* win_find(int kind, int device, int number) {
  for (kit::dialog* d : kit::windows()) {
    view_window* w = win_record(d);
    if (w && w->kind == kind && (device == -2 || w->device == device) &&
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

// A window of the snapshot that is still there with the same record.
static bool snap_alive(const win_snap* s) {
  return kit::dialog_exists(s->dialog) && win_record(s->dialog) == s->rec;
}

void fe_close_windows(int device) {
  win_snap* snap = win_snapshot();
  kit::dialog* main = nullptr;
  for (win_snap* s = snap; s; s = s->next) {
    if (!snap_alive(s)) continue;
    view_window* w = s->rec;
    if (w->device != device && device != -2) continue;
    if (w->kind == WIN_MAIN) {
      if (device == -2) main = s->dialog;
      continue;
    }
    if (w->kind == WIN_PLACEHOLDER) continue;  // the root window stays
    if (w->close)
      w->close(s->dialog);
    else
      s->dialog->destroy();
  }
  win_snapshot_free(snap);
  if (main && kit::dialog_exists(main)) {
    view_window* w = win_record(main);
    if (w && w->close)
      w->close(main);
    else
      main->destroy();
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
    if (!snap_alive(s)) continue;
    view_window* w = s->rec;
    if (!w->update) continue;
    if (device == w->device || device == -2 || w->device == -1) w->update(s->dialog, value);
  }
  win_snapshot_free(snap);
}

void win_set_busy(int busy, int device) {
  // A busy callback may open or close windows: walk a copy of the list.
  for (kit::dialog* d : kit::windows()) {
    if (!kit::dialog_exists(d)) continue;
    view_window* w = win_record(d);
    if (!w || !w->dialog || !w->busy) continue;
    if (w->device == device || device == -2) w->busy(d, busy);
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

// Moves the window, as it is sized now, inside the visible area (smaller
// when it does not fit), clear of the Command window where there is room:
// it stays where it is when that is so and keep_if_clear is set, else it
// takes the spot that covers least of the other windows, the highest, then
// the leftmost.
void place_in_view(kit::dialog* d, bool keep_if_clear) {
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
  // What the window should not cover: the Command window above all (the
  // user types there), then as little as can be of the others.
  rect command{0, 0, 0, 0};
  std::vector<rect> others;
  view_window* rec = win_record(d);
  for (kit::dialog* o : area->adopted()) {
    if (o == d || !o->is_open()) continue;
    view_window* w = win_record(o);
    if (w && w->kind == WIN_COMMAND && !(rec && rec->kind == WIN_COMMAND))
      command = rect_of(o);
    else
      others.push_back(rect_of(o));
  }
  auto inside = [&](const rect& r) {
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= vw && r.y + r.h <= vh;
  };
  if (keep_if_clear && inside(me) && overlap(me, command) == 0) return;
  // Candidates: the area's edges and the edges of the other windows, as
  // far as the window stays whole inside the area.
  std::vector<int> xs{0, vw - me.w}, ys{0, vh - me.h};
  auto add_edges = [&](const rect& r) {
    xs.push_back(r.x + r.w);
    xs.push_back(r.x - me.w);
    ys.push_back(r.y + r.h);
    ys.push_back(r.y - me.h);
  };
  for (const rect& r : others) add_edges(r);
  if (command.w > 0) add_edges(command);
  long best_cmd = -1, best_rest = 0;
  rect best = me;
  for (int y : ys) {
    if (y < 0 || y + me.h > vh) continue;
    for (int x : xs) {
      if (x < 0 || x + me.w > vw) continue;
      rect c{x, y, me.w, me.h};
      long on_cmd = overlap(c, command), rest = 0;
      for (const rect& r : others) rest += overlap(c, r);
      bool better = best_cmd < 0 || on_cmd < best_cmd || (on_cmd == best_cmd && rest < best_rest) ||
                    (on_cmd == best_cmd && rest == best_rest &&
                     (y < best.y || (y == best.y && x < best.x)));
      if (better) {
        best_cmd = on_cmd;
        best_rest = rest;
        best = c;
      }
    }
  }
  if (best_cmd < 0) best = {0, 0, me.w, me.h};
  d->set_placement({best.x, best.y, me.w, me.h, false});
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
  place_in_view(d, ref != nullptr);
  return ref != nullptr;
}

bool gui_adopt_window(kit::dialog* d) {
  kit::dialog* main = gui_main_dialog();
  if (main) {
    d->set_owner(main);
    main->get<kit::doc_area>("Main_View")->adopt(d);
  }
  bool placed = true;
  if (restore_placement_set)
    d->set_placement(restore_placement);
  else
    placed = gui_place_new_window(d);
  if (main) main->get<kit::doc_area>("Main_View")->layout();
  return placed;
}

void gui_release_window(kit::dialog* d) {
  kit::dialog* main = gui_main_dialog();
  if (!main || d->owner() != main || !d->area()) return;
  auto* area = main->get<kit::doc_area>("Main_View");
  area->release(d);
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

void gui_insert_markup(const char* text, kit::text_view* t, const kit::style& bright) {
  std::string plain, run;
  bool in_run = false;
  auto flush_plain = [&] {
    if (!plain.empty()) t->insert(plain);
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
      t->insert(run, bright);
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
  t->set_cursor_end();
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

int win_run_line(int device, const char* text) {
  int keep = cur_device;
  if (dev_defined(device)) dev_select(device);
  int ran = gui_run_line(text);
  if (gui_quitting) return ran;
  if (dev_defined(keep)) dev_select(keep);
  ses_show_prompt();
  return ran;
}

void win_report_refusal() {
  fe_report_error(cmd_error_text && *cmd_error_text ? cmd_error_text : "Invalid parameter");
}

}  // namespace DSP_NS
