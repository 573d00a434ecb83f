// The in-cell editor: the base class's operations, the press and release
// rule that starts an edit, and the editor's life on its list.
#include "gui/incell.h"

#include <cstdlib>
#include <new>

#include "base/fe.h"
#include "base/alloc.h"

namespace DSP_NS {

namespace {

// A release this close to its press, in both directions, is a click.
constexpr int CLICK_SLACK = 5;

// The kit may end the field by itself (rows cut under it): the editing
// bit follows.
void sync(incell* e) {
  if ((e->flags & INCELL_EDITING) && !e->list->editing()) e->flags &= ~INCELL_EDITING;
}

bool base_cell_rect(incell* e, int* x, int* y, int* w, int* h) {
  if (e->row < 0 || e->col < 0) return false;
  return e->list->cell_rect(e->row, e->col, x, y, w, h);
}

// Ending an edit stores nothing: the typed text goes away with the field.
void base_cancel_edit(incell* e) { incell_set_editing(e, false); }

// Stores through the class table, so a derived class's store_text gets the text. After the sync,
// an edit the kit has already ended stores nothing.
void base_commit_edit(incell* e) {
  sync(e);
  if (!(e->flags & INCELL_EDITING)) return;
  // The text is held in a string of its own while store_text changes the list, and the field ends
  // only after that.
  std::string text = e->list->edit_field()->text();
  e->cls->store_text(e, text);
  incell_set_editing(e, false);
}

// Row and column are set first because incell_set_editing opens the field on them; they stay set
// even when no edit starts.
void base_set_current_cell(incell* e, int row, int col) {
  e->row = row;
  e->col = col;
  incell_set_editing(e, true);
}

const std::string* base_current_text(incell* e) {
  if (e->row < 0 || e->col < 0 || e->row >= e->list->rows() || e->col >= e->list->columns())
    return nullptr;
  return &e->list->cell(e->row, e->col);
}

void base_store_text(incell* e, const std::string& text) {
  if (e->row >= 0 && e->col >= 0) e->list->set_cell(e->row, e->col, text);
}

kit::list_view::cell_color base_cell_color(incell*, int, int) { return {}; }

const incell_class base = {
    "xincell",         base_cell_rect,    base_cancel_edit, base_commit_edit, base_set_current_cell,
    base_current_text, base_store_text,   base_cell_color,
};

bool on_mouse(kit::list_view* lv, const kit::mouse_event& m) {
  incell* e = incell_of(lv);
  if (!e) return false;
  sync(e);
  switch (m.type) {
    case kit::mouse_kind::press:
    case kit::mouse_kind::double_click:
      // A press inside the field never comes here: this one lies elsewhere.
      if (e->flags & INCELL_EDITING) e->cls->cancel_edit(e);
      // The release is judged against this point, and -1 there means no press has come yet.
      e->press_x = m.x;
      e->press_y = m.y;
      e->after_double = m.type == kit::mouse_kind::double_click;
      return false;
    case kit::mouse_kind::release: {
      // The release that ends a double click starts no edit; the mark is used up, so the next
      // single click works again.
      if (e->after_double) {
        e->after_double = false;
        return false;
      }
      if ((e->flags & INCELL_EDITING) || m.button != 1 || e->press_x < 0) return false;
      // Pressed at (100, 40), a release at (104, 36) is a click, but one at (105, 40) is not.
      if (std::abs(m.x - e->press_x) >= CLICK_SLACK || std::abs(m.y - e->press_y) >= CLICK_SLACK)
        return false;
      // The cell under the press is edited, even if the release slipped onto a neighbour within
      // the slack.
      auto cell = lv->cell_at(e->press_x, e->press_y);
      if (cell.first >= 0 && cell.second >= 0) e->cls->set_current_cell(e, cell.first, cell.second);
      return false;
    }
    case kit::mouse_kind::move:
      return false;
  }
  return false;
}

}  // namespace

const incell_class* incell_base_class() { return &base; }

// Starts from a copy of the base table, so a derived class replaces just the entries it changes.
// The name is kept as a pointer and must outlive the class.
incell_class incell_derive(const char* name) {
  incell_class c = base;
  c.name = name;
  return c;
}

// The list's data slot holds the editor until incell_detach, and the hooks find it there. On a
// failed allocation the list is left untouched.
incell* incell_attach(kit::list_view* lv, const incell_class* cls, void* owner) {
  auto* e = new (std::nothrow) incell{cls, lv, -1, -1, -1, -1, INCELL_EDITABLE, false, owner};
  if (!e) {
    fe_report_error("Insufficient memory: dsp_alloc");
    return nullptr;
  }
  lv->set_data(e);
  lv->on_mouse = on_mouse;
  lv->on_edit_apply = [](kit::list_view* l) {
    if (incell* ed = incell_of(l)) ed->cls->commit_edit(ed);
  };
  lv->on_edit_cancel = [](kit::list_view* l) {
    if (incell* ed = incell_of(l)) ed->cls->cancel_edit(ed);
  };
  lv->on_cell_color = [](kit::list_view* l, int row, int col) {
    incell* ed = incell_of(l);
    return ed ? ed->cls->cell_color(ed, row, col) : kit::list_view::cell_color{};
  };
  return e;
}

void incell_detach(kit::list_view* lv) {
  incell* e = incell_of(lv);
  if (!e) return;
  // An open edit is dropped, not stored, while the editor still exists; the hooks and the data
  // slot are cleared before the delete.
  incell_set_editing(e, false);
  lv->on_mouse = nullptr;
  lv->on_edit_apply = nullptr;
  lv->on_edit_cancel = nullptr;
  lv->on_cell_color = nullptr;
  lv->set_data(nullptr);
  delete e;
}

incell* incell_of(const kit::list_view* lv) { return lv ? static_cast<incell*>(lv->data()) : nullptr; }

void incell_set_editing(incell* e, bool on) {
  if (!e) return;
  sync(e);
  kit::list_view* lv = e->list;
  if (!on) {
    if (!(e->flags & INCELL_EDITING)) return;
    // Cleared before end_edit, so that a cancel or commit arriving from within that call finds no
    // edit and returns.
    e->flags &= ~INCELL_EDITING;
    lv->end_edit();
    return;
  }
  if (!(e->flags & INCELL_EDITABLE) || (e->flags & INCELL_EDITING)) return;
  if (e->row < 0 || e->col < 0 || e->row >= lv->rows() || e->col >= lv->columns()) return;
  lv->begin_edit(e->row, e->col);
  // The list may open no field; the editing bit then stays clear.
  if (!lv->editing()) return;
  // A cell without a value gives an empty field.
  const std::string* text = e->cls->current_text(e);
  kit::field* f = lv->edit_field();
  f->set_text(text ? *text : std::string());
  f->select_all();
  e->flags |= INCELL_EDITING;
}

void incell_set_editable(incell* e, bool on) {
  if (!e) return;
  if (on) {
    e->flags |= INCELL_EDITABLE;
    return;
  }
  incell_set_editing(e, false);
  e->flags &= ~INCELL_EDITABLE;
}

// The bit alone may be stale after the kit ended the field, and a const editor cannot be synced,
// so the list is asked too.
bool incell_editing(const incell* e) {
  return e && (e->flags & INCELL_EDITING) && e->list->editing();
}

}  // namespace DSP_NS
