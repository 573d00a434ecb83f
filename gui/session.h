// The session screen and the Session window: what they offer each other
// and the tests.
#pragma once
#include <string>

#include "base/config.h"

namespace DSP_NS {

constexpr int SCREEN_ROWS_MAX = 100;
constexpr int SCREEN_COLS_MAX = 256;

// Appends a line to the current device's session (the ring, the screen,
// paging, the logs); 0 when no device state is current.
int fe_output_line(const char* text, int no_cmd_log, int raw);

// Sets the screen's size (rows, columns and page length; at least 1 each)
// and blanks it under a hold; the next refresh shows it.
void gui_screen_layout(int rows, int cols);
// Moves the cursor row by a change in the number of rows (a resize).
void gui_screen_move_cursor(int drow);
int gui_screen_rows();
int gui_screen_cols();
// The rows as the Session window draws them (in screen order): text and
// attribute bytes (7 normal, 15 bright), gui_screen_cols() of each.
const char* gui_screen_shown_text(int row);
const unsigned char* gui_screen_shown_attr(int row);
// A shown row without its trailing blanks (tests).
std::string gui_screen_row_text(int row);

// The Session window's part (gui/win_session.cpp): repaint from the copy,
// and the scroll bar's range and value.
void gui_session_repaint();
void gui_session_scroll_range(int min, int max, int value);
// Destroys the More box (with the Session window); the next pause makes one.
void gui_more_box_forget();
void gui_session_reset();

}  // namespace DSP_NS
