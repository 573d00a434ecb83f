// Preferences and the saved layout: the devices and windows are written at
// quit when SavePos is set, and restored after the splash by replaying
// ordinary command lines (device, then the window commands), so that they
// pass the same checks as typed ones. The AppPrefs dialog sets SavePos and
// chooses fonts per window kind.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "model/target.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

kit::dialog_ref prefs_dlg;

// The rows of the AppPrefs list and the window kind each stands for.
struct font_row {
  const char* text;
  int kind;
};
const font_row font_rows[] = {
    {"All Windows", WIN_ALL}, {"Assembly", WIN_ASM},   {"Source", WIN_SOURCE},
    {"Register", WIN_REGISTER}, {"Memory", WIN_MEMORY}, {"Stack", WIN_STACK},
    {"Calls", WIN_CALLS},       {"Watch", WIN_WATCH},   {"List File", WIN_LIST},
    {"Input", WIN_INPUT},       {"Output", WIN_OUTPUT}, {"Breakpoints", WIN_BREAKPOINTS},
};

// Bounds on the records the restore reads: the program saves one record a
// device, and no one keeps a thousand windows; a length written by hand
// never makes it walk records the file does not have.
constexpr int device_records_max = DEV_LIMIT;
constexpr int window_records_max = 1024;

// The main window's restored placement kept on the available area of the
// screen that shows its corner (else the primary one). The windows inside
// it are kept inside its visible area as they come (gui_adopt_window).
kit::placement on_screen(kit::placement p) {
  kit::placement a = kit::screen_area(p.x, p.y);
  if (a.w <= 0 || a.h <= 0) return p;
  p.w = std::min(p.w, a.w);
  p.h = std::min(p.h, a.h);
  p.x = std::clamp(p.x, a.x, a.x + a.w - std::max(p.w, 1));
  p.y = std::clamp(p.y, a.y, a.y + a.h - std::max(p.h, 1));
  return p;
}

int type_count() {
  int n = 0;
  while (n < DEV_TYPE_SLOTS && device_type_table[n]) n++;
  return n;
}

// A kind that has a window command to replay.
bool restorable_kind(int k) {
  switch (k) {
    case WIN_ASM: case WIN_BREAKPOINTS: case WIN_CALLS: case WIN_COMMAND: case WIN_INPUT:
    case WIN_LIST: case WIN_MEMORY: case WIN_OUTPUT: case WIN_REGISTER: case WIN_SESSION:
    case WIN_SOURCE: case WIN_STACK: case WIN_WATCH:
      return true;
  }
  return false;
}

bool any_device_kind(int k) { return k == WIN_COMMAND || k == WIN_LIST || k == WIN_SESSION; }

kit::ruler* ruler_of(kit::dialog* d) {
  kit::item* it = d->find("Ruler");
  return it ? dynamic_cast<kit::ruler*>(it) : nullptr;
}

// Replays the window command of one saved window.
void win_recreate(int kind, int device, int number, int block, int group) {
  int keep = cur_device;
  if (device >= 0) dev_select(device);
  char line[LINE_MAX_CHARS] = "";
  switch (kind) {
    case WIN_ASM: snprintf(line, sizeof line, "wasm"); break;
    case WIN_BREAKPOINTS: snprintf(line, sizeof line, "wbreak"); break;
    case WIN_CALLS: snprintf(line, sizeof line, "wcalls"); break;
    case WIN_COMMAND: snprintf(line, sizeof line, "wcommand"); break;
    case WIN_INPUT: snprintf(line, sizeof line, "winput"); break;
    case WIN_LIST: snprintf(line, sizeof line, "wlist win%d", number); break;
    case WIN_MEMORY:
      if (cur_type && block >= 0 && block < cur_type->block_count) {
        const mem_block& b = cur_type->blocks[block];
        uint32_t low = b.low;
        if (dev_core_flags(cur_type) & CF_ADDR16) low &= 0xffff;
        snprintf(line, sizeof line, "wmemory win%d %s $%lx", number, b.name, (unsigned long)low);
      }
      break;
    case WIN_OUTPUT: snprintf(line, sizeof line, "woutput"); break;
    case WIN_REGISTER:
      if (cur_type && group >= 0 && group < cur_type->group_count)
        snprintf(line, sizeof line, "wregister win%d %s", number, cur_type->groups[group].name);
      break;
    case WIN_SESSION: snprintf(line, sizeof line, "wsession"); break;
    case WIN_SOURCE: snprintf(line, sizeof line, "wsource"); break;
    case WIN_STACK: snprintf(line, sizeof line, "wstack"); break;
    case WIN_WATCH: snprintf(line, sizeof line, "wwatch win%d", number); break;
    default: break;
  }
  if (line[0] && cmd_parse_line(line, 1)) gui_execute(line);
  if (dev_defined(keep)) dev_select(keep);
  ses_show_prompt();
}

// The session lines a ring holds, oldest first; the slots never written
// before the first line are left out.
std::vector<std::string> ring_lines(const ses_ring* r) {
  std::vector<std::string> v;
  if (!r) return v;
  for (int k = SES_RING_LINES - 1; k >= 0; k--)
    v.emplace_back(r->lines[(r->current - k + SES_RING_LINES) % SES_RING_LINES]);
  size_t used = 0;
  while (used < v.size() && v[used].empty()) used++;
  v.erase(v.begin(), v.begin() + long(used));
  return v;
}

// What the start-up printed (the banner) before the saved devices come
// back: a replayed device line redefines its device, which empties its
// session ring (on the hardware the one ring of every device); the lines
// go back in front of what the ring holds since.
struct kept_session {
  int device;
  std::vector<std::string> lines;
};

std::vector<kept_session> keep_sessions() {
  std::vector<kept_session> kept;
  std::vector<const ses_ring*> seen;
  for (int d = 0; d < DEV_LIMIT; d++) {
    const dbg_state* st = dbg_state_table[d];
    if (!st || !st->ring || std::find(seen.begin(), seen.end(), st->ring) != seen.end()) continue;
    seen.push_back(st->ring);
    kept.push_back({d, ring_lines(st->ring)});
  }
  return kept;
}

void put_back_sessions(const std::vector<kept_session>& kept) {
  bool changed = false;
  for (const kept_session& k : kept) {
    ses_ring* r = dbg_state_table[k.device] ? dbg_state_table[k.device]->ring : nullptr;
    if (!r || k.lines.empty()) continue;
    std::vector<std::string> now = ring_lines(r);
    if (now.size() >= k.lines.size() && std::equal(k.lines.begin(), k.lines.end(), now.begin()))
      continue;  // not emptied
    std::vector<std::string> all = k.lines;
    all.insert(all.end(), now.begin(), now.end());
    size_t from = all.size() > size_t(SES_RING_LINES) ? all.size() - SES_RING_LINES : 0;
    ses_ring_clear(r);
    for (size_t i = from; i < all.size(); i++)
      snprintf(ses_ring_push(r), SES_LINE_WIDTH, "%s", all[i].c_str());
    changed = true;
  }
  if (changed && dev_defined(cur_device)) fe_select_session(cur_device);
}

// A saved window as its record gives it, read when the restore begins: the
// windows come back over several turns of the loop, and the records may
// change meanwhile (AppPrefs writes the file); a quit meanwhile saves the
// ones not back yet from here.
struct saved_window {
  int kind, device, number, block, group;
  kit::placement place;
  bool has_font;
  int def_font;
  std::string font;
  bool has_ruler[2];
  int ruler[2];
};

struct window_restore {
  std::vector<saved_window> windows;
  size_t next = 0;
  // The windows come back without taking the keyboard one by one, over all
  // the turns; the last one takes it at the end.
  std::unique_ptr<gui_activation_hold> hold;
};
window_restore* restore = nullptr;

}  // namespace

// ---- saving ----

void pref_save_devices(kit::pref_record* root) {
  kit::pref_array* a = root->array("Devices", true);
  int n = 0;
  for (int d = 0; d < DEV_LIMIT; d++) {
    device_inst* inst = device_inst_table[d];
    if (!inst || (inst->flags & DEV_SWITCHED_OFF)) continue;
    a->set_length(n + 1);
    kit::pref_record* r = a->at(n);
    r->set_int("DevNum", d);
    if (gui_cfg.prefs_chain) {
      int cc = 0, tms = 0, pos = 0;
      tgt_chain_position(d, &cc, &tms, &pos);
      r->set_int("CCNum", cc);
      r->set_int("TMSNum", tms);
      r->set_int("ChainPos", pos);
    }
    r->set_int("DevType", inst->type_index);
    n++;
  }
  // What was written is the whole list: an older, longer one never returns.
  a->set_length(n);
}

namespace {

// The next record of the saved list, with what every window's record has.
kit::pref_record* add_window_record(kit::pref_array* a, int* n, int kind, int number, int device,
                                    const kit::placement& place) {
  a->set_length(*n + 1);
  kit::pref_record* r = a->at((*n)++);
  r->set_int("WinType", kind);
  r->set_int("WinNum", number);
  r->set_int("DevNum", device);
  r->set_placement(place);
  return r;
}

}  // namespace

void pref_save_windows(kit::pref_record* root) {
  kit::pref_array* a = root->array("WinPos", true);
  int n = 0;
  for (kit::dialog* d : kit::windows()) {
    view_window* w = win_record(d);
    if (!w || w->kind == WIN_PLACEHOLDER) continue;
    if (w->kind == WIN_MAIN) {
      root->record("MainWin", true)->set_placement(d->get_placement());
      continue;
    }
    kit::pref_record* r = add_window_record(a, &n, w->kind, w->number, w->device, d->get_placement());
    r->set_int("defWinFont", w->font ? 0 : 1);
    kit::font f = w->font ? w->font : win_kind_font(w->kind);
    r->set_text("WinFont", f ? f.description() : "");
    if (w->kind == WIN_MEMORY) r->set_int("MemNum", w->shown_index);
    if (w->kind == WIN_REGISTER) {
      r->set_int("PeriphNum", w->shown_index);
      if (kit::ruler* ru = ruler_of(d)) {
        r->set_int("rulerSize1", ru->column_width(0));
        r->set_int("rulerSize2", ru->column_width(1));
      }
    }
  }
  // A quit while a layout comes back keeps the windows not back yet.
  if (restore)
    for (size_t i = restore->next; i < restore->windows.size(); i++) {
      const saved_window& s = restore->windows[i];
      kit::pref_record* r = add_window_record(a, &n, s.kind, s.number, s.device, s.place);
      if (s.has_font) {
        r->set_int("defWinFont", s.def_font);
        r->set_text("WinFont", s.font);
      }
      if (s.kind == WIN_MEMORY) r->set_int("MemNum", s.block);
      if (s.kind == WIN_REGISTER) r->set_int("PeriphNum", s.group);
      if (s.has_ruler[0]) r->set_int("rulerSize1", s.ruler[0]);
      if (s.has_ruler[1]) r->set_int("rulerSize2", s.ruler[1]);
    }
  a->set_length(n);
}

// ---- restoring ----

void pref_restore_devices(kit::pref_record* root) {
  kit::pref_array* a = root->array("Devices", false);
  if (!a) return;
  std::vector<kept_session> kept = keep_sessions();
  int types = type_count();
  for (int i : a->present(device_records_max)) {
    kit::pref_record* r = a->at(i);
    int dev, type, cc = 0, tms = 0, pos = 0;
    if (!r->get_int("DevNum", &dev) || !r->get_int("DevType", &type)) continue;
    if (gui_cfg.prefs_chain &&
        (!r->get_int("CCNum", &cc) || !r->get_int("TMSNum", &tms) || !r->get_int("ChainPos", &pos)))
      continue;
    if (dev < 0 || dev >= DEV_LIMIT || type < 0 || type >= types) continue;
    char line[LINE_MAX_CHARS];
    if (gui_cfg.prefs_chain)
      snprintf(line, sizeof line, "device dv%d cc%d tms%d pos%d %s", dev, cc, tms, pos,
               device_type_table[type]->name);
    else
      snprintf(line, sizeof line, "device dv%d %s", dev, device_type_table[type]->name);
    if (cmd_parse_line(line, 1)) gui_execute(line);
  }
  put_back_sessions(kept);
}

namespace {

// A turn of the restore ends after so many windows, or once the kit's
// clock passes its end (later where the loop's work between two turns
// takes longer: gui_turn_pacer): Qt handles what each new window posts (layouts,
// timers) only between two turns, and each event or timer added walks all
// those pending, so that one turn for a layout of a thousand windows took
// a time that grew faster than their number.
constexpr int restore_turn_windows = 50;
constexpr int64_t restore_turn_us = 100000;
gui_turn_pacer restore_pacer;

// The window a replayed line just opened: the newest of its kind, device
// and number (there is one at most), looked for from the newest end, where
// a search from the oldest walked every window restored before it.
view_window* restored_window(int kind, int device, int number) {
  const std::vector<kit::dialog*> wins = kit::windows();
  for (auto it = wins.rbegin(); it != wins.rend(); ++it) {
    view_window* w = win_record(*it);
    if (w && w->kind == kind && w->device == device && w->number == number) return w;
  }
  return nullptr;
}

void restore_window(const saved_window& s) {
  kit::placement p = s.place;
  gui_set_restore_placement(&p);
  win_recreate(s.kind, s.device, s.number, s.block, s.group);
  gui_set_restore_placement(nullptr);

  view_window* w = restored_window(s.kind, s.device, s.number);
  if (s.has_font) {
    kit::font f = kit::font::from(s.font);
    if (s.def_font == 1) win_kind_font(s.kind) = f;
    if (w) {
      w->font = s.def_font == 0 ? f : kit::font();
      if (w->item) w->item->set_font(f);
    }
  }
  if (w && s.kind == WIN_REGISTER) {
    if (kit::ruler* ru = ruler_of(w->dialog))
      for (int c = 0; c < 2; c++)
        if (s.has_ruler[c]) ru->set_column_width(c, s.ruler[c]);
  }
}

}  // namespace

void pref_restore_windows_begin(kit::pref_record* root) {
  pref_restore_windows_drop();
  auto job = std::make_unique<window_restore>();
  kit::pref_array* a = root->array("WinPos", false);
  for (int i : a ? a->present(window_records_max) : std::vector<int>()) {
    kit::pref_record* r = a->at(i);
    saved_window s{};
    if (!r->get_int("WinType", &s.kind) || !r->get_int("DevNum", &s.device) ||
        !r->get_int("WinNum", &s.number) || !r->get_placement(&s.place))
      continue;
    // A record that names no window this program has is skipped whole.
    if (!restorable_kind(s.kind) || s.number < 0 || s.number > 0xffff) continue;
    if (any_device_kind(s.kind) ? s.device != -1 : (s.device < 0 || s.device >= DEV_LIMIT))
      continue;
    r->get_int("MemNum", &s.block);
    r->get_int("PeriphNum", &s.group);
    if (s.kind == WIN_MEMORY || s.kind == WIN_REGISTER) {
      // Against the device as the restored devices define it.
      const device_type* t = dev_defined(s.device)
                                 ? device_type_table[device_inst_table[s.device]->type_index]
                                 : device_type_table[0];
      if (s.kind == WIN_MEMORY && (s.block < 0 || s.block >= t->block_count)) continue;
      if (s.kind == WIN_REGISTER && (s.group < 0 || s.group >= t->group_count)) continue;
    }
    s.has_font = r->get_int("defWinFont", &s.def_font) && r->get_text("WinFont", &s.font) &&
                 !s.font.empty();
    if (s.font.size() > 127) s.font.resize(127);
    s.has_ruler[0] = r->get_int("rulerSize1", &s.ruler[0]);
    s.has_ruler[1] = r->get_int("rulerSize2", &s.ruler[1]);
    job->windows.push_back(std::move(s));
  }
  job->hold = std::make_unique<gui_activation_hold>();
  restore = job.release();
}

bool pref_restore_windows_turn() {
  if (!restore) return false;
  {
    int was = gui_modal_flag;
    gui_modal_flag = 1;
    const int64_t end = restore_pacer.start(restore_turn_us);
    try {
      for (int n = 0; restore->next < restore->windows.size() && !gui_quitting; n++) {
        if (n == restore_turn_windows) break;
        if (n > 0 && kit::clock_us() >= end) {
          restore_pacer.ended_with_more();
          break;
        }
        // Taken before it runs: a window that fails to come back is not tried again.
        saved_window s = restore->windows[restore->next++];
        restore_window(s);
      }
    } catch (...) {
      gui_set_restore_placement(nullptr);
      gui_modal_flag = was;
      throw;
    }
    gui_modal_flag = was;
  }
  if (gui_quitting) {
    pref_restore_windows_drop();
    return false;
  }
  if (restore->next < restore->windows.size()) return true;
  pref_restore_windows_drop();  // the last window restored takes the keyboard
  fe_data_changed(FE_EVERY_DEVICE, 1);
  return false;
}

bool pref_restore_windows_pending() { return restore != nullptr; }

void pref_restore_windows_drop() {
  delete restore;
  restore = nullptr;
}

bool pref_saved_main_placement(kit::placement* p) {
  try {
    kit::pref_record* root = kit::prefs_root();
    int save = 0;
    kit::pref_record* m = root ? root->record("MainWin", false) : nullptr;
    if (!m || !root->get_int("SavePos", &save) || !save || !m->get_placement(p)) return false;
    *p = on_screen(*p);
    return true;
  } catch (const kit::error&) {
    return false;
  }
}

// ---- the AppPrefs dialog and fonts ----

void win_apply_font(int kind, kit::dialog* owner) {
  kit::font_chooser* fc = kit::font_chooser_new(owner);
  fc->place(kit::place_at::centre, kit::place_at::centre, owner);
  for (kit::dialog* d : kit::windows()) {
    view_window* w = win_record(d);
    if (w && w->item && (kind == WIN_ALL || w->kind == kind)) {
      fc->set_font(w->item->get_font());
      break;
    }
  }
  fc->on_choose = [kind](kit::font_chooser*, const kit::font& f) {
    win_kind_font(kind) = f;
    win_snap* snap = win_snapshot();
    for (win_snap* s = snap; s; s = s->next) {
      view_window* w = s->rec;
      kit::dialog* d = s->live();
      if (!d || !w->item) continue;
      if (kind != WIN_ALL && w->kind != kind) continue;
      w->font = kind == WIN_ALL ? f : kit::font();
      w->item->set_font(f);
      if (w->update) w->update(d, 1);
    }
    win_snapshot_free(snap);
  };
  fc->on_close = [](kit::dialog* d) {
    d->destroy();
    return false;
  };
  fc->open();
}

void pref_dialog_show() {
  if (prefs_dlg) return;
  kit::dialog* d = kit::dialog_load("AppPrefs");
  prefs_dlg = d;
  d->on_apply = [](kit::dialog* dd) {
    try {
      kit::prefs_root()->set_int("SavePos", dd->get<kit::toggle>("Save_Pos")->on() ? 1 : 0);
      kit::prefs_flush();
    } catch (const kit::error& e) {
      // Now, with the file and the reason: at quit it would come too late.
      fe_report_error((std::string("Error saving preferences: ") + e.what()).c_str());
    }
    return true;
  };
  d->on_close = [](kit::dialog* dd) {
    dd->destroy();  // prefs_dlg reads null from here on
    return false;
  };
  int save = 0;
  kit::pref_record* root = kit::prefs_root();
  d->get<kit::toggle>("Save_Pos")->set_on(root && root->get_int("SavePos", &save) && save != 0);
  auto* list = d->get<kit::list>("Windows_List");
  for (const font_row& r : font_rows) list->append(r.text);
  gui_finish_list(list);
  d->get<kit::button>("Font")->on_activate = [](kit::button* b) {
    kit::dialog* dd = b->owner_dialog();
    int row = dd->get<kit::list>("Windows_List")->selected();
    if (row >= 0 && row < int(std::size(font_rows))) win_apply_font(font_rows[row].kind, dd);
  };
  d->place(kit::place_at::centre, kit::place_at::centre);
  d->open();
}

void gui_prefs_reset() {
  pref_restore_windows_drop();
  prefs_dlg = nullptr;
  for (int k = 0; k < WIN_KINDS; k++) win_kind_font(k) = kit::font();
}

}  // namespace DSP_NS
