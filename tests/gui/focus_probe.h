// The keyboard and the window manager as the tests see them. The GUI
// programs' tests cannot include Qt beside the programs' headers (Qt's
// keywords would take their field names): each test program compiles
// focus_probe_impl.h in a file of its own.
#pragma once
#include <string>
#include <vector>

#include "gui/kit/kit.h"

namespace focus_probe {

// Whether the item has the keyboard: its window is the active one and the
// item is that window's keyboard widget.
bool keyboard_on(const kit::item* it);

// Waits until the main window is the active one. On a display server the
// window manager activates a new window when it gets round to it, which a
// busy machine can put off past the program's first steps.
bool main_active(const kit::dialog* main);

// The window manager takes the keyboard to another program's window and
// gives it back to the main window, as it does when a notice closes or
// the user turns to another program and back.
void away_and_back(const kit::dialog* main);

// Keys the user presses while the main window is the active one, each
// taking the window system's way into the program (shortcuts first, an
// open menu before the widget with the keyboard): a combination such as
// "Alt+F", "Esc" or "Return", "Alt" pressed and released alone, or "text:"
// and the characters typed one by one.
void keys(const kit::dialog* main, const std::vector<std::string>& presses);

// Whether a menu (or another popup) is open.
bool menu_open();

// Closes the popups still open, as a click elsewhere does.
void close_menus();

}  // namespace focus_probe
