// The GUI front end: the program's start-up, the one entry through which
// every command line runs (gui_execute), the run state that the posted
// events share, and the modal runs that park running targets and command
// files. Both GUI programs link it, each in its own configuration (the
// configuration's differences are the table of gui/cfg.h).
//
// Rules every window, dialog and menu follows:
// - An action is a command line: check it with cmd_parse_line (line, 1),
//   then run it with gui_execute (or gui_run_checked for a line that may
//   name a device list). Widgets never call the target.
// - A dialog or notice that needs an answer runs through gui_run_modal (a
//   file chooser through gui_run_chooser): they park the running targets
//   and the command file, so that no posted event re-enters the core while
//   the nested loop runs.
// - Windows and dialogs are destroyed only through dialog::destroy()
//   (deferred); a window kept for later (a global, a callback that may
//   outlive it, across a nested loop) is kept as a kit::dialog_ref, which
//   says whether it still stands.
#pragma once
#include <string>

#include "base/config.h"
#include "gui/kit/kit.h"

namespace DSP_NS {

// ---- run state of the front end (one program-wide instance) ----

extern int gui_wait_flag;        // a wait command is pending
extern int gui_modal_flag;       // a modal run, or the saved layout being restored
extern int gui_restoring;        // the saved layout is being restored: no busy and idle per line
extern int gui_refresh_pending;  // fe_data_changed came while the modal flag was set
extern int gui_park_depth;       // nested loops holding a gui_park: the run events wait
extern int gui_error_seen;       // set by fe_report_error, cleared by fe_data_changed
extern int gui_quitting;         // set by fe_quit: every run event ends
extern int gui_file_refresh;     // the windows refresh for a command file's lines

// ---- start-up ----

// Starts the program: the kit (with opt's resource and preference paths,
// for tests), the link and device 0, the banner, the splash. Returns -1
// when the event loop is to run, else the status to exit with (a start-up
// failure, its message on standard output).
int gui_boot(int& argc, char** argv, const kit::start_options& opt = {});
// The program's main: set_up (the program's own, before the kit: null for
// none), gui_boot, the event loop, then exit with the status. From its
// start a refused request ends the program with a message and status 1,
// wherever it is refused.
[[noreturn]] void gui_start(int argc, char** argv, void (*set_up)() = nullptr);
// The start-up file's turn has come: an end from here on is not the
// start's ("cannot go on" instead of "cannot start").
void gui_start_done();
// The room the core leaves the toolkit while the event loop runs, its runs
// and commands, and the windows they open (dsp_alloc_keep_room): the
// toolkit does not survive a refusal of its own.
constexpr size_t GUI_TOOLKIT_ROOM = size_t{4} << 20;
// What a start-up leaves for its first paint besides that room (the main
// window's backing store, the fonts' first glyphs): a start-up that
// leaves less ends before it, and one that leaves this much still has the
// room whole once it painted.
constexpr size_t GUI_FIRST_PAINT_ROOM = size_t{2} << 20;
// What one more window may take of the toolkit (its widgets, its frame,
// its rows laid out), besides that room: a window command that finds less
// opens nothing.
constexpr size_t GUI_WINDOW_ROOM = size_t{512} << 10;
// A refusal met by a part of the process that allocates for itself (the
// simulated chips behind the link, in the middle of their run): a line of
// the current device's session, as the core's own refusals are.
void gui_say_refusal(const char* text);
// Undoes gui_boot for the next test in the same process: the windows, the
// core's process state (ses_reset_process: devices, the link, the command
// files, the logs), the hardware behind the link, the kit and the GUI's own
// state.
void gui_reset();

// ---- running command lines ----

// Runs a line that the caller has just checked with cmd_parse_line (line, 1).
void gui_execute(char* line);
// Runs a checked line on each device of its list: a device that runs gets
// "Device is not in debug mode" for a command that may not run then. A
// line whose check found no command line (a comment, a command file's
// name) runs as it is. The current device is kept.
void gui_run_checked(char* line);
// Checks a composed line and runs it as above; 0 when the check refused it
// (the parse error is left for cmd_show_parse_error).
int gui_run_line(const char* text);

// Run events (kit event handlers); each returns 1.
int gui_run_poll(kit::event* e);
int gui_macro_continue(kit::event* e);
int gui_wait_event(kit::event* e);
int gui_wait_poll_event(kit::event* e);
int gui_quit_event(kit::event* e);
// The way out of every quit: the windows close, command files and the
// target are let go, and the loop ends with status (-1: the one the quit
// on error asks for, else 0). fe_quit saves the layout first.
void gui_end_program(int status);
// Milliseconds a pending wait sleeps between two looks at its end: the
// program waits at next to no cost and still goes on at once.
constexpr int GUI_WAIT_CHECK_MS = 5;
// Posts the continuation of the running command file: the wait event when
// a wait is pending (after GUI_WAIT_CHECK_MS), else the next line.
void gui_post_macro_continue(kit::event* reuse = nullptr);
// Posts the configuration's run event (the run poll on the hardware).
void gui_post_run_event();
// A hook of the program's met a request the heap refused, past every
// page-out (the kit's no-memory handler): said in the session; what runs
// stops at its next boundary, as at a Stop, and the session goes on.
void gui_no_memory();
// The run event's handler says it took the event (it posts it again or
// lets it go), and posts it again through the second, so that one run event
// at most is ever pending.
void gui_run_event_taken(kit::event* e);
void gui_run_event_repost(kit::event* e);

// Runs a dialog or notice modally with the running targets and the command
// file parked; the dialog is destroyed afterwards. The button that closed
// it, or null (it is destroyed too: compare its name before returning).
std::string gui_run_modal(kit::dialog* d);
// The same, keeping the dialog (a box made once and shown again): the
// button that closed it, or null.
kit::button* gui_run_modal_keep(kit::dialog* d);
// The same for a file chooser; its choice goes to its on_choose hook.
void gui_run_chooser(kit::file_chooser* c);
// Parks running targets and the command file for a nested loop that is
// not a dialog to destroy (the More box, field editing): the restore runs
// when the guard goes out of scope.
struct gui_park {
  explicit gui_park(bool mark_busy = false);
  ~gui_park();
  gui_park(const gui_park&) = delete;
  gui_park& operator=(const gui_park&) = delete;

 private:
  bool running_[64];
  bool macro_;
  bool busy_;
};

// The main window's status bar, or null before it exists.
kit::status_bar* gui_status_bar();
kit::dialog* gui_main_dialog();
// While it stands, the windows opened in the main window come to the front
// without taking the keyboard one by one; the last one takes it at the
// end (a layout restored, a turn of command-file lines). It may outlive
// the main window (a quit during a restore).
struct gui_activation_hold {
  gui_activation_hold();
  ~gui_activation_hold();
  gui_activation_hold(const gui_activation_hold&) = delete;
  gui_activation_hold& operator=(const gui_activation_hold&) = delete;

 private:
  kit::dialog_ref main_;
};

// The length of a turn of work that goes on in the next turn of the loop
// (command-file lines, a layout's windows): what a turn changes is painted
// and its posted events handled between two turns, at a cost that grows
// with the windows open. Turns of a fixed time held fewer windows the
// busier the machine was, so that this cost, once per turn, came once per
// window or two and made the whole grow with the square of their count. A
// turn lasts `least_us`, or twice the loop's work since the last one ended
// where that took longer (up to ten times `least_us`), so that the work
// between turns keeps to a third of the whole.
class gui_turn_pacer {
 public:
  // The end of a turn starting now, on the kit's clock.
  int64_t start(int64_t least_us);
  // The turn ended with more to do in the next one at once: the loop's
  // work until then is measured; any other end measures nothing.
  void ended_with_more() { last_end_ = kit::clock_us(); }

 private:
  int64_t last_end_ = -1;
};

// Ends the pending wait's box (a command file abandoned during its wait).
void gui_wait_end_box();

// ---- the Command window (gui/win_command.cpp) ----

// A command file came to its end: the keyboard goes back to the command
// line, as after a typed command, from the window one of its lines opened.
void gui_command_file_ended();
// The keyboard goes to the command line (when the Command window is open),
// the windows staying stacked as they are: after a restored layout too.
void gui_command_take_keyboard();

// ---- the session screen (gui/session.cpp) ----

void gui_screen_set_hold(int n);

// ---- hooks of the menus and dialogs (gui/hooks.cpp) ----

// Asks "Are you sure you want to quit?"; on OK runs "quit". 0 when
// quitting, 1 when not.
int gui_confirm_quit();
// The file chooser of kind 0..9 (the table in hooks.cpp), opening an
// existing file (open 1) or naming one to save (open 0). apply gets the
// chosen path and returns 1 to accept it (the chooser closes) or 0.
int gui_file_chooser(int (*apply)(kit::file_chooser*, const char* path), int kind, int open);
void gui_set_placement_hook();
// Text of the current device type's family for titles ("81000"); "" for
// none.
const char* gui_family_text();
// The product word and the family text ("ZELT81000").
std::string gui_product_title();

// ---- splash, main window, preferences (their files) ----

void gui_splash(const char* startup_file);
int gui_after_splash(kit::event* e);
int gui_run_startup_file(kit::event* e);
void gui_about();
void gui_main_window();
void gui_update_menus(kit::dialog* d, int busy);
void gui_update_palette(kit::dialog* d, int busy);
void pref_dialog_show();
void pref_save_devices(kit::pref_record* root);
void pref_save_windows(kit::pref_record* root);
// The errors of a restored layout, still printed in the session: from
// start on they are gathered instead of each opening a notice, and show
// puts them in one notice (the first 20 lines); drop forgets them (a
// quit). Between the restore's turns (pause, resume) the user's own lines
// report theirs as usual.
enum class gather { start, pause, resume, show, drop };
void gui_gather_errors(gather g);
void pref_restore_devices(kit::pref_record* root);
// The saved windows come back in turns of the loop: begin reads their
// records, each turn brings back some (true while some remain; the last
// one refreshes every window), drop forgets the rest.
void pref_restore_windows_begin(kit::pref_record* root);
bool pref_restore_windows_turn();
bool pref_restore_windows_pending();
void pref_restore_windows_drop();
// The main window's saved place (SavePos set), kept on the screen: the
// window opens there. Moved once shown, a window manager may take the
// place asked for as the frame's instead of the inside's, depending on
// whether it has framed the window yet, so that the place crept by the
// frame from one session to the next.
bool pref_saved_main_placement(kit::placement* p);

// ---- menus (gui/menu.cpp) ----

// debugger-gui's selector names by number (0..GUI_SELECTORS-1).
constexpr int GUI_SELECTORS = 112;
extern const char* const gui_selector_names[GUI_SELECTORS];
// The dispatcher that every menu item and palette button issues: what the
// program's row of its selector says (gui_cfg.menu_rows). 1 when handled.
int gui_menu_dispatch(kit::command* c);
// Binds every selector name to the dispatcher.
void gui_bind_menus();

// ---- the system command (gui/system.cpp) ----

// Child processes of the system command still running (tests).
int gui_system_running();

}  // namespace DSP_NS
