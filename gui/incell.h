// The in-cell editor of the list windows: a one-line field laid over the
// cell the user clicks, so that a value is changed by typing over it in
// place. A click edits only when its release lies within 5 pixels of its
// press (a drag selects and never edits); Return hands the text to the
// window's commit operation, Escape or a press elsewhere drops it.
//
// Each window makes its own class from the base one (incell_derive) and
// replaces the operations it needs: the set-current-cell check of which
// cells may be edited, the commit that composes a command line, the colour
// a cell is drawn in. The list view's own edit triggers stay off, so a
// double click keeps the meaning each window gives it.
#pragma once
#include <string>

#include "base/config.h"
#include "gui/kit/kit.h"

namespace DSP_NS {

struct incell;

// The operations of an editor class, in the order windows override them.
struct incell_class {
  const char* name;
  // 1: the current cell's rectangle, clipped to the visible width; false
  // when there is no current cell.
  bool (*cell_rect)(incell* e, int* x, int* y, int* w, int* h);
  // 2: ends editing without committing.
  void (*cancel_edit)(incell* e);
  // 3: while editing: hands the field's text to store_text, then ends
  // editing. Return in the field calls it.
  void (*commit_edit)(incell* e);
  // 4: remembers the cell and begins editing it.
  void (*set_current_cell)(incell* e, int row, int col);
  // 5: the current cell's text, or null.
  const std::string* (*current_text)(incell* e);
  // 6: replaces the current cell's value by the text.
  void (*store_text)(incell* e, const std::string& text);
  // The colour a cell's text is drawn in (none: the list's own).
  kit::list_view::cell_color (*cell_color)(incell* e, int row, int col);
};

enum : unsigned {
  INCELL_EDITING = 0x10,
  INCELL_EDITABLE = 0x100,
};

// The editor of one list: kept as the list view's client data.
struct incell {
  const incell_class* cls;
  kit::list_view* list;
  int press_x, press_y;  // last press; -1, -1 before any
  int row, col;          // the cell edited or last chosen; -1, -1 for none
  unsigned flags;
  bool after_double;     // the release that ends a double click edits nothing
  void* owner;           // the window's own record
};

// The base class ("xincell").
const incell_class* incell_base_class();
// A class made from the base one under a name: replace its operations.
incell_class incell_derive(const char* name);

// Makes the list an in-cell list of the class: editing allowed, no current
// cell. The list's client data is the editor from now on. Null after an
// allocation failure (reported).
incell* incell_attach(kit::list_view* lv, const incell_class* cls, void* owner);
// The list is closing: editing ends without storing; the editor is freed.
void incell_detach(kit::list_view* lv);
// The editor of a list, or null.
incell* incell_of(const kit::list_view* lv);

// Begins (on) or ends (off) editing the current cell. Beginning needs
// editing allowed and no edit running.
void incell_set_editing(incell* e, bool on);
// Allows or forbids editing; forbidding ends a running edit unstored.
void incell_set_editable(incell* e, bool on);
bool incell_editing(const incell* e);

}  // namespace DSP_NS
