// The frame, list set-up and composed lines of the list windows.
#include "gui/listwin.h"

#include "gui/gui.h"
#include "gui/incell.h"
#include "model/device.h"

namespace DSP_NS {

view_window* listwin_open(const listwin_spec& s, const std::string& title) {
  kit::dialog* d = kit::dialog_load(s.resource);
  view_window* w = win_record_new(s.kind, s.device, s.number);
  if (!w) {
    d->destroy();
    return nullptr;
  }
  w->dialog = d;
  w->item = d->get<kit::list_view>(s.list_name);
  w->busy = s.busy;
  w->update = s.update;
  w->close = s.close;
  win_take_font(w);
  d->set_data(w);
  d->set_title(title);
  // Copied out of the spec so that the callback, which outlives this call, holds the pointer
  // itself and no reference to the caller's `s`.
  void (*resized)(kit::dialog*) = s.resized;
  d->on_note = [resized](kit::dialog* dd, kit::dialog_note n) {
    view_window* r = win_record(dd);
    // Looked up afresh for each note; without a record there is neither a close callback nor a
    // list to act on.
    if (!r) return;
    if (n == kit::dialog_note::close_request) {
      r->close(dd);
    } else if (n == kit::dialog_note::resized) {
      if (resized)
        resized(dd);
      else
        incell_set_editing(incell_of(listwin_list(r)), false);
    }
  };
  return w;
}

kit::list_view* listwin_list(const view_window* w) {
  return w ? static_cast<kit::list_view*>(w->item) : nullptr;
}

void listwin_close(kit::dialog* d) {
  gui_release_window(d);
  // The record is found through the dialog, so it is freed first; clearing the data then leaves no
  // pointer to freed memory while the dialog is destroyed.
  win_record_free(win_record(d));
  d->set_data(nullptr);
  d->destroy();
}

void listwin_close_all(int kind, int number) {
  // Closing a window can free its record, so the walk goes over a snapshot, and `live()` skips
  // dialogs already gone before `rec` is read.
  win_snap* snap = win_snapshot();
  for (win_snap* s = snap; s; s = s->next) {
    kit::dialog* d = s->live();
    if (!d) continue;
    view_window* w = s->rec;
    if (w->kind != kind || w->device != cur_device) continue;
    if (number >= 0 && w->number != number) continue;
    w->close(d);
  }
  win_snapshot_free(snap);
}

void listwin_row_height(kit::list_view* lv) {
  lv->set_row_height(lv->get_font().line_height() + 2);
}

void listwin_no_selection(kit::list_view* lv) {
  lv->on_select = [](kit::list_view*, int, int) { return false; };
}

bool listwin_fits(const std::string& text, size_t max, const std::string& field) {
  // The limit is inclusive and counts bytes: with `max` 8, eight pass and nine are refused.
  if (text.size() <= max) return true;
  kit::notice_spec spec;
  spec.title = "Value too long";
  gui_run_modal(kit::notice_new("Value too long: " + field, spec));
  return false;
}

}  // namespace DSP_NS
