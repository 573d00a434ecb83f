// The view-window registry: every window inside the main window carries a
// view_window record as its dialog's client data; the front end keeps no
// list of its own and walks the kit's window list instead.
//
// Adding a window kind (see gui/README.md): its file gui/win_NAME.cpp
// holds the window command's recogniser and its two actions (open, off);
// the open action builds the record (win_record_new), loads the dialog,
// attaches the record (set_data), calls gui_adopt_window, opens the dialog
// and fills it. The three callbacks are the window's answer to the front
// end: busy (a command or target runs: go insensitive), update (target
// data changed: refill), close (free the record, gui_release_window,
// destroy the dialog).
#pragma once
#include <functional>
#include <string>

#include "base/config.h"
#include "base/fe.h"
#include "cmd/cmd.h"
#include "gui/kit/kit.h"

namespace DSP_NS {

struct device_inst;
struct dbg_state;
struct device_type;
struct device_type_ext;

// Window kinds: the values are kept in the saved layout.
enum win_kind : int {
  WIN_ASM = 0,
  WIN_BREAKPOINTS = 1,
  WIN_CALLS = 2,
  WIN_COMMAND = 3,
  WIN_INPUT = 4,
  WIN_LIST = 5,
  WIN_MAIN = 6,
  WIN_MEMORY = 7,
  WIN_OUTPUT = 9,
  WIN_REGISTER = 11,
  WIN_PLACEHOLDER = 12,  // the record on the kit's root window
  WIN_SESSION = 13,
  WIN_SOURCE = 14,
  WIN_STACK = 15,
  WIN_WATCH = 16,
  WIN_ALL = 17,  // font choice for every window
  WIN_KINDS = 18,
};

using win_busy_fn = void (*)(kit::dialog* d, int busy);
using win_update_fn = void (*)(kit::dialog* d, int value);
using win_close_fn = void (*)(kit::dialog* d);

struct view_window {
  int kind;
  int device;  // -1: a window of every device
  int number;  // among windows of its kind and device, from 1
  int reserved;
  kit::dialog* dialog;
  kit::item* item;  // the item that takes the window's font, or null
  kit::font font;   // the window's own font; none: its kind's default
  win_busy_fn busy;
  win_update_fn update;
  win_close_fn close;  // null: the kit destroys the window directly
  // What the saved layout keeps of a Memory or Register window: the memory
  // block or register group shown (-1 for none).
  int shown_index;
};

// Runs fn; a kit error inside it (a resource file that lacks an item the
// code asks for) is reported with its text, which names the file and the
// item, and the windows and dialogs fn made are taken down with their
// records. False after such a failure.
bool gui_guarded(const std::function<void()>& fn);
// The same for a kit error a hook of a window or dialog raised later on (a
// dialog's apply that reads an item only at Ok, a button's handler): the
// kit's error handler, installed at start-up. The window or dialog that
// lacks the item is taken down, and the error reported.
void gui_kit_error(const kit::error& e);

// A new record (zeroed, shown_index -1); null after an allocation failure
// (reported).
view_window* win_record_new(int kind, int device, int number);
void win_record_free(view_window* w);
// The record a window carries, or null.
view_window* win_record(const kit::dialog* d);

// Default font of each kind (WIN_ALL: the font last chosen for all).
kit::font& win_kind_font(int kind);
// The font a new window of a kind starts with: its kind's default, else the
// one chosen for all windows (stored as the window's own font then).
void win_take_font(view_window* w);

// The lowest number from 1 that no window of the kind has for the device
// (FE_EVERY_DEVICE: for any device).
int win_next_number(int device, int kind);
// The first window of a kind (and device, FE_EVERY_DEVICE for any; number, -1 for any).
view_window* win_find(int kind, int device = FE_EVERY_DEVICE, int number = -1);

// Walkers called by the core and the front end.
void fe_close_windows(int device);
void fe_data_changed(int device, int value);
void win_set_busy(int busy, int device);

// A snapshot of the windows with records, newest first, that stays valid
// while callbacks open and close windows.
struct win_snap {
  view_window* rec;
  kit::dialog_ref dialog;
  win_snap* next;
  // The window while it still stands with its record, else null.
  kit::dialog* live() const {
    kit::dialog* d = dialog.get();
    return d && win_record(d) == rec ? d : nullptr;
  }
};
win_snap* win_snapshot();
void win_snapshot_free(win_snap* s);

// Puts a new window into the main window's document area and places it
// (restored placement while the layout is restored, else as
// gui_place_new_window does); takes a closing one out again. True when it
// was restored or put beside another of its kind.
bool gui_adopt_window(kit::dialog* d);
// Places a window of the document area at the size it has now: beside the
// newest window of its kind (a step down and right) while that shows it
// whole inside the area's visible part, clear of the Command window and
// over no more of the Session and Source windows than that one, else where
// it shows whole (smaller when it does not fit): clear of every window;
// else (other than a Session or Source window) made smaller, down to half
// its size, in a free part of the area; else clear of the Command window
// where there is room and over as little as can be of the Session and
// Source windows, then of the others. True when it went beside another of
// its kind.
bool gui_place_new_window(kit::dialog* d);
// Takes a closing window out of the main window's area; the caller destroys
// it next (it leaves with its frame).
void gui_release_window(kit::dialog* d);
void win_tile();
void win_cascade();
// The placement that restoring applies to the next adopted window.
void gui_set_restore_placement(const kit::placement* p);

// Small helpers the windows and dialogs share.
void gui_finish_list(kit::list* l);
// Inserts text with the session markup: "{" starts a bright run, "}" ends
// it (the character after "}" goes with the run, unstyled), "$" escapes a
// brace.
void gui_insert_markup(const char* text, kit::text_view* t, const kit::style& bright);
// The text that markup shows, without its styles.
std::string gui_markup_plain(const char* text);
// Loads a text file into a text item in chunks; 0 when it cannot be read.
int gui_load_text_file(kit::text_view* t, const char* path);
int gui_next_reg_by_name(int group, int row);
int gui_next_break_number();

// Fills a new window's record (its dialog, main item and callbacks), gives
// the item its font, attaches the record to the dialog and lets a close
// request from the window manager close the window; a resize of the window
// calls resized when given.
void win_attach(view_window* w, kit::dialog* d, kit::item* item, win_busy_fn busy,
                win_update_fn update, win_close_fn close,
                void (*resized)(kit::dialog*) = nullptr);

// A window's device made current while it reads or draws its device; the
// device current before is current again at the end.
// Whether a device's windows can show its state now: a defined device that
// is switched on and stopped, or running where a running device's registers
// are its real ones (the simulator's devices, held between two slices of
// the run driver, so that a run that stopped on another device leaves them
// as they are).
bool win_target_readable(int device);

struct win_device_scope {
  explicit win_device_scope(int device);
  ~win_device_scope();
  win_device_scope(const win_device_scope&) = delete;
  win_device_scope& operator=(const win_device_scope&) = delete;

 private:
  int keep_;
  device_inst* inst_;
  dbg_state* state_;
  const device_type* type_;
  const device_type_ext* ext_;
};
// How a window shows that the check refused its line: not at all (the line
// came from a click, nothing typed is lost), with the check's error in the
// session and a notice (fe_report_error: what the user typed in place is
// refused, the window keeps its editor on the cell), or on the error line.
enum win_refusal { WIN_REFUSAL_NONE, WIN_REFUSAL_NOTICE, WIN_REFUSAL_ERROR_LINE };
// A line a window composed, for the window's device: checked with that
// device current and run when accepted; then the device current before is
// selected again and the prompt shown. 0 when the check refused the line,
// reported as `how` says (nothing once the program quits).
int win_run_line(int device, const char* text, win_refusal how);

// ---- the window commands ----

// The thirteen window commands' records, in the command table after the
// configuration's own commands (gui/wincmd.cpp).
constexpr int GUI_WINDOW_COMMANDS = 13;
// Installs the configuration's table with the window commands added.
void gui_install_command_table();

// Each window command's recogniser and actions, one file per window
// (gui/win_NAME.cpp). Slot 0 of a command's actions opens (or refreshes)
// its window, slot 1 is the "off" form.
#define GUI_WINDOW_COMMAND(name) extern const cmd_action cmd_##name##_actions[2]; \
  const cmd_action* cmd_##name##_recognise();
GUI_WINDOW_COMMAND(wwatch)
GUI_WINDOW_COMMAND(wstack)
GUI_WINDOW_COMMAND(wsource)
GUI_WINDOW_COMMAND(wsession)
GUI_WINDOW_COMMAND(wregister)
GUI_WINDOW_COMMAND(woutput)
GUI_WINDOW_COMMAND(wmemory)
GUI_WINDOW_COMMAND(wlist)
GUI_WINDOW_COMMAND(winput)
GUI_WINDOW_COMMAND(wcommand)
GUI_WINDOW_COMMAND(wcalls)
GUI_WINDOW_COMMAND(wbreakpoint)
GUI_WINDOW_COMMAND(wasm)
#undef GUI_WINDOW_COMMAND

// A window command's actions, cmd_NAME_open and cmd_NAME_off, each run
// guarded: a resource file that lacks an item the window asks for refuses
// that window with a notice, and the session goes on.
template <void (*Action)(char*)> void win_guarded(char* line) {
  gui_guarded([line] { Action(line); });
}
// Whether the toolkit has room for one more window (GUI_WINDOW_ROOM)
// besides the room it keeps; if not, the refusal is said in the session
// ("Insufficient memory: dsp_alloc", as for a window record refused) and
// the window command opens nothing: the toolkit does not survive a window
// it cannot finish, where a refused window leaves the session going.
bool gui_window_room();
template <void (*Action)(char*)> void win_guarded_open(char* line) {
  if (gui_window_room()) win_guarded<Action>(line);
}
#define GUI_WINDOW_ACTIONS(name)                                                 \
  const cmd_action cmd_##name##_actions[2] = {{win_guarded_open<cmd_##name##_open>, 0}, \
                                              {win_guarded<cmd_##name##_off>, 0}}

// Recogniser of the plain window commands: the command alone (open) or
// "off" alone; anything else refused.
const cmd_action* win_recognise_open_off(const cmd_action* actions);
// Operands of the window commands that take a window number: the first
// operand after an optional "winN" (2 or 3; 0 when "win..." is no window
// number: refused), the number the checked line gave (-1 for none),
// whether a token stands at i, and whether it is "off".
int win_skip_number();
int win_number_given();
bool win_arg_present(int i);
bool win_is_off(int i);
// "off" at i and the end of the line: the command's off action, else null
// with the parse error set.
const cmd_action* win_off_to_end(int i, const cmd_action* actions);

// Closes the windows of a kind for the current device (number -1: all of
// them); "Window not found" when there is none.
void win_close_matching(int kind, int device, int number);
// The busy callback that only makes the window insensitive.
void win_busy_insensitive(kit::dialog* d, int busy);

}  // namespace DSP_NS
