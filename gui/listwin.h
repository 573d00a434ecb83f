// What the list windows of a device share (Watch, Stack, Register,
// Memory, Output, Input): the frame with its record and callbacks, the
// list's set-up, the selection hooks, and running a line the window
// composed on the window's device.
#pragma once
#include <string>

#include "base/config.h"
#include "gui/kit/kit.h"
#include "gui/view_window.h"

namespace DSP_NS {

struct listwin_spec {
  int kind;
  int device;
  int number;
  const char* resource;   // the dialog
  const char* list_name;  // its list view, the item that takes the font
  win_busy_fn busy;
  win_update_fn update;
  win_close_fn close;
  // A size change; null: it ends in-cell editing of the list.
  void (*resized)(kit::dialog* d);
};

// Loads the dialog, makes its record (the font of its kind, else the one
// chosen for all windows), titles, adopts and opens it. Null when the
// record could not be made (the dialog is gone then).
view_window* listwin_open(const listwin_spec& s, const std::string& title);
// The list view of a window's record.
kit::list_view* listwin_list(const view_window* w);
// The end of every close: out of the main window, record freed, destroyed.
void listwin_close(kit::dialog* d);

// Closes the current device's windows of a kind (number -1: all of them);
// nothing is said when there is none.
void listwin_close_all(int kind, int number);

// Row height: the line of the list's font and a pixel above and below.
void listwin_row_height(kit::list_view* lv);
// Nothing the user clicks stays selected.
void listwin_no_selection(kit::list_view* lv);

// A typed value that the composed line cannot hold whole is refused with a
// notice naming the field, never cut (a cut number is another valid one).
// true when it fits.
bool listwin_fits(const std::string& text, size_t max, const std::string& field);

}  // namespace DSP_NS
