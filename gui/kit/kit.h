// The GUI kit: the application layer the GUI front end is written against.
// Dialogs, windows and menus come by name from the program's resource file
// (gui/res/README.md), items are found by name inside named groups, and all
// work is done in callbacks and posted events of one thread. The GUI code
// sees no toolkit type: everything it needs is here.
//
// Lifetime rules:
// - Items belong to their dialog; a dialog lives until destroy(), which is
//   always deferred: the object stays valid until control is back in the
//   event loop, but it leaves the window list and its events die at once.
// - Nested modal runs (run_modal, choosers) are the only nested loops.
// - Kit failures throw kit::error (what() names the resource, group and
//   item where one is involved); the GUI code's "exception frames" are
//   try/catch of kit::error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QWidget;  // the toolkit objects behind dialogs and items, opaque here
class QAction;
class QEventLoop;

namespace kit {

// ---------------------------------------------------------------- errors

class error : public std::runtime_error {
 public:
  error(const std::string& what, const char* file, int line, uint64_t dialog = 0)
      : std::runtime_error(what), file_(file), line_(line), dialog_(dialog) {}
  const char* file() const { return file_; }  // source file that raised it
  int line() const { return line_; }
  // The serial (dialog_serial) of the dialog whose resource lacks what was
  // asked of it (an item, an item of the kind asked for); 0 for none.
  uint64_t dialog() const { return dialog_; }

 private:
  const char* file_;
  int line_;
  uint64_t dialog_;
};
#define KIT_ERROR(text) ::kit::error((text), __FILE__, __LINE__)

class dialog;
// The toolkit cannot unwind through its own event dispatch: a kit::error
// raised by a hook of the program's (a button's or toggle's handler, a
// dialog's apply or close, a list's, a chooser's choice, a posted event)
// ends the event there and goes to this handler, which may run a nested
// loop (a notice). A failing draw hook or cell colour hook is dropped, and
// its error comes from a posted event. None set: the error goes on.
using error_handler = std::function<void(const error&)>;
void set_error_handler(error_handler h);
// Nor can a request the heap refuses (std::bad_alloc) unwind through it: a
// hook that meets one ends there, and this handler runs once the hook is
// left. None set: it goes on.
void set_no_memory_handler(void (*h)());
// Where the toolkit cannot go on (a thread it cannot start, where it would
// wait for it for ever; no memory of its own, where it would abort; its X
// connection broken, where it would exit with its other threads running):
// the handler gets its text (with the warnings it gave while the kit
// started, which wait until then) and ends the process. Set it before
// start. None set: the toolkit's own way, except that a painting thread
// that cannot start ends the process in start (status 1, after the
// toolkit's warning), where it waited for ever.
void set_fatal_handler(void (*h)(const char* text));
// With a fatal handler set, the toolkit's warnings wait from hold_messages
// (true) to the matching hold_messages (false), which gives them out (start
// holds them while it runs): a start-up that cannot finish ends with the
// fatal handler's one message.
void hold_messages(bool on);

// ------------------------------------------------------------ application

struct start_options {
  const char* resource_path = nullptr;  // default: <program dir>/<program>.vr
  const char* prefs_path = nullptr;     // default: $XDG_CONFIG_HOME/zelt/<program>.ini
};

// Starts the kit: the toolkit, the resource file (loaded and checked
// whole) and the preference store. argc may shrink (toolkit options are
// taken out). Text/number conversions stay in the C locale. No display
// to open (none named, or an X display that does not answer): kit::error
// "No display could be opened: ...", before the toolkit would end the
// process.
void start(int& argc, char** argv, const char* program, const start_options& opt = {});
bool started();
// Runs the event loop until quit(); returns the status given to quit().
int run();
void quit(int status = 0);
// Ends the kit: destroys every dialog, drops every event, writes and
// closes the preference store. start() may follow again (tests).
void shutdown();

std::string program_dir();  // folder of the running program
std::string current_dir();  // the process's working folder

// Platform flag word. platform_mdi (set by default here): the view windows
// live in a document area of the main window that can tile and cascade.
constexpr unsigned platform_mdi = 0x10000;
unsigned platform_flags();
void set_platform_flags(unsigned flags);  // tests: pretend another platform
// The display platform the toolkit runs on ("xcb", "offscreen", ...).
std::string platform_name();

// Kit memory: throws kit::error when the memory is not there.
void* mem_alloc(size_t size, bool zero);
void* mem_realloc(void* block, size_t size);
void mem_free(void* block);

// Processes pending events (and repaints) without waiting; tests and
// long operations that want the screen updated.
void process_events();

// --------------------------------------------------------------- objects

// Dialogs and items are objects: they carry one client data word and can
// own posted events, which die with them.
class object {
 public:
  virtual ~object();
  void* data() const { return data_; }
  void set_data(void* d) { data_ = d; }
  bool alive() const { return life_ && *life_; }
  std::weak_ptr<bool> life() const { return life_; }

 protected:
  object();
  void kill();  // marks dead: owned events are dropped from now on

 private:
  void* data_ = nullptr;
  std::shared_ptr<bool> life_;
};

// --------------------------------------------------------- posted events

// A posted event {handler, flags, data}. The handler may change any field
// and post the same event again; an event that is not posted again from
// its handler is freed after it returns.
struct event {
  int (*handler)(event*) = nullptr;
  unsigned flags = 0;
  void* data = nullptr;
};
event* event_new(int (*handler)(event*), void* data, unsigned flags = 0,
                 object* owner = nullptr);
// Delay: seconds plus ticks of 1/60 s; (0, 0) and (0, 1) mean as soon as
// the loop is idle. Events fire in order of due time, then of posting.
void event_post(event* e, int seconds = 0, int ticks = 1);
// The same with a delay in milliseconds, for a check that sleeps briefly
// between its passes instead of spinning.
void event_post_ms(event* e, int ms);
void event_cancel(event* e);  // unposts and frees it
// The same with a closure; the event belongs to owner (none: the program).
void post(std::function<void()> fn, int seconds = 0, int ticks = 1, object* owner = nullptr);
int events_pending();  // posted and not yet fired
// Whether e is posted, due by now and the first of the queue: its handler
// may run at once instead of on the loop's next turn, in the same order.
bool event_next_due(const event* e);
uint64_t events_fired();  // posted events whose handlers ran so far (tests)

// Tests and demonstrations: the delays run on a virtual clock instead of
// the real one. It moves only with the loop: a pass that finds nothing due
// moves it on to the next timed event, and a pass that fired something
// moves it by one tick at most (a busy loop's turn), never past the next
// timed event. So timed events fire in the order of their due times, one
// due time per pass, however slowly the machine runs the program.
void set_virtual_clock(bool on);
bool virtual_clock();
int64_t clock_us();  // the clock the delays run on, in microseconds
// Tests: a held virtual clock stands still: only the events due by now
// fire (those posted without a delay among them).
void hold_clock(bool hold);
// Tests: runs the loop until pred() holds (true) or limit_ms of real time
// have passed (false). Never used by program code.
bool run_until(const std::function<bool()>& pred, int limit_ms = 5000);

// -------------------------------------------------------------------- fonts

struct color {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const color&) const = default;
};
constexpr color black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0},
    blue{0, 0, 255}, magenta{255, 0, 255}, green{0, 128, 0};

// A font value; the default one is "no font". Metrics are whole pixels
// and never 0, so callers can divide by them.
class font {
 public:
  font() = default;
  // "family:X-face:Y-size:N" (each part optional, any order); a family
  // the system does not have becomes the system's fixed font ("fixedsys"
  // too). An empty text gives no font.
  static font from(const std::string& desc);
  static font fixed();   // the system's fixed font, 10 points
  static font system();  // the default user-interface font

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const font& o) const;
  std::string description() const;  // "family:X-face:Y-size:N"
  std::string family() const;
  std::string face() const;  // "Regular", "Bold", ...
  int size() const;          // points, rounded
  int char_width() const;    // width of one character of a fixed font
  int line_height() const;
  int text_width(const std::string& text) const;

  struct impl;
  const impl* get() const { return impl_.get(); }
  explicit font(std::shared_ptr<const impl> p) : impl_(std::move(p)) {}

 private:
  std::shared_ptr<const impl> impl_;
};

// ---------------------------------------------------------------- dialogs

class dialog;
class item;
class field;
class toggle;
class choice;
class button;
class label;
class text_view;
class scroll_bar;
class status_bar;
class palette;
class menu_bar;
class menu;
class menu_item;
class list;
class list_view;
class ruler;
class canvas;
class doc_area;

// Positions for place(): per direction, relative to the screen (ref
// none), to a window, or to the main document area for adopted windows.
enum class place_at {
  keep,    // leave it where the kit put it
  start,   // left / top edge
  centre,  // centred
  end,     // right / bottom edge
  offset,  // the reference window's position plus a small step (cascade)
};

// A window's position and size, as kept in the preferences.
struct placement {
  int x = 0, y = 0, w = 0, h = 0;
  bool maximised = false;
};
// The part of a screen windows may take (panels and docks left out), in
// screen coordinates: of the screen showing the point x, y, else of the
// primary screen; all 0 without a screen.
placement screen_area(int x, int y);

enum class dialog_note {
  shown_first,    // the first time it is shown
  close_request,  // the window's close box (the handler decides; nothing closes)
  resized,
  moved,
  activated,      // became the active window
};

// Button roles from the resource file; a button with a role does its
// part of the confirm-style protocol after its own activate handler:
//   ok: apply hook, then (when it accepted) close; apply: apply hook only;
//   cancel / close: close. Closing asks the close hook, then hides the
//   window and ends a modal run with that button.
enum class role { none, ok, apply, cancel, close, alternative };

class dialog : public object {
 public:
  ~dialog() override;

  const std::string& name() const { return name_; }  // resource name
  const std::string& class_name() const { return class_; }

  // Finds an item: "Name" is the shallowest item of that name (document
  // order among equals), "Group/Name" (any depth of groups) an item inside
  // that group. Missing: kit::error naming resource, group and item.
  item* find(const std::string& path) const;     // null when missing
  item* item_at(const std::string& path) const;  // throws when missing
  template <class T> T* get(const std::string& path) const;  // kind-checked
  const std::vector<item*>& items() const { return items_; }  // document order

  void set_title(const std::string& t);
  std::string title() const;

  void open();   // shows it (not modal unless input-modal is set)
  void close();  // hides it, without asking the close hook
  bool is_open() const;
  void raise();  // brings it to the front and shows it
  void destroy();  // deferred; see the lifetime rules at the top
  // A window of a document area that goes insensitive with the keyboard
  // leaves it on the main window and takes it back when sensitive again
  // (so do the main window's items); no other window comes forward.
  void set_sensitive(bool on);
  bool sensitive() const;
  // Input-modal: while open, user input goes to it only; the loop and
  // posted events keep running, open() returns at once.
  void set_input_modal(bool on);

  // A true modal run in a nested loop: returns the button that ended it,
  // or null for the close box or close(). With a responder installed the
  // responder answers instead (see test support).
  button* run_modal();
  bool in_modal_run() const { return modal_active_; }

  // Placement. With ref null: the screen, or the document area when the
  // dialog lives inside the main window.
  void place(place_at h, place_at v, const dialog* ref = nullptr);
  // A top-level window that has no place yet: no larger than the screen's
  // free area, and its frame (title bar) within it too once the window
  // manager framed it. A screen that holds the window leaves it alone.
  void fit_screen();
  // A window's place and the size of its inside: a top-level window's
  // inside on the screen (what the window manager adds around it left
  // out, so that the place read is the place set, whatever the manager
  // frames it with), a window in the document area its frame in the area.
  placement get_placement() const;
  void set_placement(const placement& p);
  // A top-level window with the window manager's frame (its title bar),
  // as the display server shows it; a document window as get_placement.
  placement outer_placement() const;
  void resize(int w, int h);  // outer size in pixels
  int width() const;
  int height() const;
  // The smallest outer size its items allow.
  int min_width() const;
  int min_height() const;
  // Makes a top-level window up to dh pixels taller, as far as the free
  // part of its screen allows (moving it up when needed); the pixels it
  // gained.
  int grow_height(int dh);

  dialog* owner() const { return owner_; }
  void set_owner(dialog* d) { owner_ = d; }
  doc_area* area() const { return area_; }  // the document area holding it, or null

  // Hooks. apply: true when the values were accepted. close: return true
  // to refuse the close (the window stays). note: see dialog_note.
  std::function<bool(dialog*)> on_apply;
  std::function<bool(dialog*)> on_close;
  std::function<void(dialog*, dialog_note)> on_note;

  // Runs the role protocol of a button as if the user pressed it.
  void press(button* b);
  // Tests: the Escape key as the user presses it in the window (it goes to
  // the item that has the keyboard, and what no item takes closes the
  // dialog as its Cancel or Close button would).
  void key_escape();
  // Tests: the Return key the same way (what no item takes presses the
  // default button).
  void key_return();

  QWidget* widget() const { return widget_; }  // the kit's own use
  QWidget* frame() const;                      // the top-level or document frame

 protected:
  dialog();

 private:
  friend struct dialog_builder;
  friend class doc_area;
  friend struct kit_internal;
  std::string name_, class_, resource_;
  QWidget* widget_ = nullptr;
  std::vector<item*> items_, dropped_;
  dialog* owner_ = nullptr;
  doc_area* area_ = nullptr;
  QEventLoop* modal_loop_ = nullptr;
  bool modal_active_ = false;
  QWidget* sub_ = nullptr;  // the document-area frame while adopted
  button* modal_result_ = nullptr;
  bool shown_once_ = false;
  bool input_modal_ = false;
  bool frame_check_ = false;  // placed before the window manager framed it
};

// Loads a dialog or window by its resource name; the class named in the
// resource (or cls) is made when registered, else a plain dialog.
dialog* dialog_load(const std::string& name, const std::string& cls = "");
using dialog_factory = std::function<dialog*()>;
// Registers a class derived from kit::dialog under a name; its factory
// returns new T (T's constructor must be accessible). Registering a name
// again replaces the factory.
void register_dialog_class(const std::string& name, dialog_factory f);
template <class T> void register_dialog_class(const std::string& name) {
  register_dialog_class(name, [] { return static_cast<dialog*>(new T); });
}
bool dialog_class_registered(const std::string& name);

// The application's windows that were not destroyed, oldest first; the
// root window comes first. The root window is a dialog without a screen
// window: it only carries client data.
std::vector<dialog*> windows();
dialog* root_window();
// Windows are numbered from 1 as they are made, never again the same
// number while the process lives (a restart of the kit goes on counting):
// the number of a window not destroyed (0 for none), and the number the
// next one gets.
uint64_t dialog_serial(const dialog* d);
uint64_t dialog_serial_next();

// A window kept past the moment it was found (in a global, a record, an
// event, across a nested loop or a restart of the kit). Whether it still
// stands is asked here, never of a bare pointer: once destroyed, a window's
// address may be taken at once by a later window, which a pointer cannot
// tell from it. The reference holds the window's number with it and reads
// as null from the window's destruction on.
class dialog_ref {
 public:
  constexpr dialog_ref() = default;
  constexpr dialog_ref(std::nullptr_t) {}
  // The window d is now (a destroyed one: null).
  dialog_ref(dialog* d) : d_(d), serial_(d ? dialog_serial(d) : 0) {}
  dialog* get() const { return serial_ && dialog_serial(d_) == serial_ ? d_ : nullptr; }
  dialog* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  dialog* d_ = nullptr;
  uint64_t serial_ = 0;
};

// ------------------------------------------------------------------ items

enum class kind {
  group, label, field, int_field, toggle, choice, button, text_view,
  scroll_bar, status_bar, palette, menu_bar, menu, menu_item, list,
  multi_list, list_view, ruler, canvas, doc_area,
};
const char* kind_name(kind k);  // the resource's element name ("list" ...)

enum class mouse_kind { press, release, double_click, move };
struct mouse_event {
  mouse_kind type;
  int x, y;        // in the item, pixels
  int button;      // 1 left, 2 right, 3 middle
  int clicks;      // 1 or 2
  int row = -1, col = -1;  // list views: the cell under the point
};

class item : public object {
 public:
  ~item() override;
  const std::string& name() const { return name_; }
  std::string path() const;  // "Group/Name" for messages
  // The resource file its element is written in, for messages.
  const std::string& file() const { return file_; }
  kit::kind kind() const { return kind_; }
  dialog* owner_dialog() const { return dialog_; }
  item* parent_item() const { return parent_; }  // enclosing group, menu, palette ...

  void set_enabled(bool on);
  bool enabled() const;
  bool visible() const;
  void focus();
  font get_font() const;
  void set_font(const font& f);  // no font: back to the default
  int width() const;
  int height() const;
  // Natural size request in pixels (0: keep); the dialog's fit() uses it.
  void set_preferred_size(int w, int h);
  void repaint();
  // Repaints only a rectangle of the item (pixels), for items that change
  // a few rows at a time.
  void repaint(int x, int y, int w, int h);

  QWidget* widget() const { return w_; }

 protected:
  item() = default;
  friend struct dialog_builder;
  friend struct kit_internal;
  friend class dialog;
  std::string name_;
  kit::kind kind_ = kit::kind::group;
  dialog* dialog_ = nullptr;
  item* parent_ = nullptr;  // enclosing item (group, menu, palette) or null
  // The resource file the item's element is written in (a fragment's file
  // may be another than its dialog's), for the messages about its parts.
  std::string file_;
  QWidget* w_ = nullptr;
  font font_;
};

class label : public item {
 public:
  void set_text(const std::string& t);
  std::string text() const;
};

class group : public item {
 public:
  const std::vector<item*>& children() const { return children_; }

 private:
  friend struct dialog_builder;
  std::vector<item*> children_;
};

// Text and integer fields. Return applies, the cancel key (Escape)
// cancels (without on_cancel it goes to the dialog), and every other key
// that changes the text is notified after the change with its character
// (or a key_ code).
enum : int { key_backspace = 8, key_delete = 127, key_left = 0x1001, key_right, key_other };
class field : public item {
 public:
  std::string text() const;
  void set_text(const std::string& t);
  int int_value() const;  // 0 when the text is not a number
  void set_int(int v);
  int cursor() const;
  void set_cursor(int pos);
  int selection_end() const;    // the cursor without a selection
  void select_all();
  // Tests: type text as keys (each key notified), then Return or Escape.
  void type(const std::string& text);
  void key_return();
  void key_escape();

  std::function<void(field*)> on_apply;
  std::function<void(field*)> on_cancel;
  std::function<void(field*, int key)> on_key;
};

class toggle : public item {
 public:
  bool on() const;
  void set_on(bool on);  // notifies on_change like a click
  std::string text() const;
  choice* group_of() const;  // the choice group it belongs to, or null
  std::function<void(toggle*)> on_change;  // after every change of state
};

// Exclusive toggles; the index is the toggle's order in the resource.
class choice : public item {
 public:
  int index() const;  // -1 when none is on
  void set_index(int i);
  const std::vector<toggle*>& toggles() const { return toggles_; }
  toggle* toggle_named(const std::string& name) const;  // null when absent

 private:
  friend struct dialog_builder;
  std::vector<toggle*> toggles_;
};

class button : public item {
 public:
  kit::role role() const { return role_; }
  std::string text() const;
  // As a click: the activate handler, the command of its name (palette
  // buttons), then the role protocol. Refused (false) when disabled.
  bool activate();
  std::function<void(button*)> on_activate;

 private:
  friend struct dialog_builder;
  kit::role role_ = kit::role::none;
};

// Styled text: runs of colour and weight.
struct style {
  color fg = black;
  bool bold = false;
  bool operator==(const style&) const = default;
};
class text_view : public item {
 public:
  void clear();
  void insert(const std::string& t, const style& s = {});  // at the insertion point
  void append(const std::string& t);  // plain, at the end
  std::string text() const;
  style style_at(int pos) const;  // of the character at pos
  void set_cursor_end();
  void scroll_to_top();
  void set_read_only(bool on);
  int line_count() const;
  // Pixels a line of text has before it is cut (or wrapped).
  int line_width() const;
};

class scroll_bar : public item {
 public:
  void set_range(int min, int max);
  int minimum() const;
  int maximum() const;
  void set_value(int v);  // not notified
  int value() const;
  void set_page_step(int n);
  void set_line_step(int n);
  // Tests: moves it as the user would (notified).
  void user_move(int v);
  std::function<void(scroll_bar*, int value)> on_change;  // user moves only
};

class status_bar : public item {
 public:
  // Shown at most once a frame (16 ms): a newer text replaces one that
  // waits; text() is the newest.
  void set_text(const std::string& t);
  std::string text() const;
};

// Single and multiple selection lists of text rows.
class list : public item {
 public:
  bool multiple() const { return kind_ == kit::kind::multi_list; }
  void clear();
  void append(const std::string& t);
  int count() const;
  std::string text(int row) const;  // "" out of range
  void set_text(int row, const std::string& t);
  int selected() const;  // first selected row, -1 for none
  std::vector<int> selected_rows() const;  // row order
  std::string selected_text() const;       // "" for none
  void select(int row, bool on = true);    // single: replaces the selection
  bool select_text(const std::string& t);  // first row with that text
  void clear_selection();
  void set_row_height(int h);
  // Tests: clicks and double-clicks a row as the user would.
  void user_click(int row);
  std::function<void(list*)> on_select;  // the selection changed
  std::function<void(list*, int row)> on_double_click;
};

// Rows x columns of text cells over a model: only the cells on screen are
// asked for when painting, so filling is cheap. The column header is the
// list's ruler (an item of its own when the resource names one).
class list_view : public item {
 public:
  enum class selection_mode { none, single, multi };
  void set_rows(int n);  // new rows are empty
  int rows() const;
  void set_columns(int n);
  int columns() const;
  // A row past the end adds rows up to it; a column past the end is ignored.
  void set_cell(int row, int col, const std::string& t);
  const std::string& cell(int row, int col) const;  // "" out of range
  void clear();  // 0 rows
  void set_column_width(int col, int w);
  int column_width(int col) const;
  void set_row_height(int h);
  int row_height() const;
  int cell_margin() const;  // inner margin of a cell, each side
  int visible_rows() const;  // whole rows that fit, at least 1
  // The list's own scroll bars (on by default); off for a list that shows
  // exactly what fits and scrolls by other means.
  void set_scroll_bars(bool on);
  int view_width() const;    // inner size of the scrolled area
  int view_height() const;
  void scroll_to(int row, int col);

  // The current cell (-1, -1 for none).
  int current_row() const;
  int current_col() const;
  void set_current(int row, int col);

  void set_selection_mode(selection_mode m);
  void select_cell(int row, int col, bool on = true);
  bool cell_selected(int row, int col) const;
  std::vector<std::pair<int, int>> selected_cells() const;  // row order
  void clear_selection();

  // Drawing colour of a cell's text, asked when the cell is painted
  // (kit::color{} with valid false: the normal colour).
  struct cell_color {
    color c;
    bool valid = false;
  };
  std::function<cell_color(list_view*, int row, int col)> on_cell_color;
  // Called for every cell that becomes selected; false takes it out again.
  std::function<bool(list_view*, int row, int col)> on_select;
  std::function<void(list_view*, int row, int col)> on_double_click;
  // Raw mouse events, before the list's own handling; true consumes it.
  std::function<bool(list_view*, const mouse_event&)> on_mouse;

  // In-cell editing: a one-line field over a cell, following the cell
  // when the geometry changes. Return calls on_edit_apply, Escape
  // on_edit_cancel; neither ends the edit by itself.
  void begin_edit(int row, int col);  // the cell's text, all selected, focused
  void end_edit();
  bool editing() const;
  int edit_row() const;
  int edit_col() const;
  kit::field* edit_field() const;  // the overlay field
  std::function<void(list_view*)> on_edit_apply;
  std::function<void(list_view*)> on_edit_cancel;
  // The cell under a point of the item (-1 when none) and a cell's
  // rectangle in the item, clipped to the visible width.
  std::pair<int, int> cell_at(int x, int y) const;
  bool cell_rect(int row, int col, int* x, int* y, int* w, int* h) const;

  ruler* get_ruler() const { return ruler_; }

  // Tests: the user's clicks, as mouse events at the cell's centre (each
  // goes to the widget under the point: the in-cell field when it lies
  // there); the last one releases the button dx, dy pixels away.
  void user_click(int row, int col);
  void user_double_click(int row, int col);
  void user_press_release(int row, int col, int dx, int dy);

  struct model;
  model* data_model() const { return model_; }

 private:
  friend struct dialog_builder;
  friend class ruler;
  model* model_ = nullptr;
  ruler* ruler_ = nullptr;
  kit::field* edit_ = nullptr;
  int edit_row_ = -1, edit_col_ = -1;
};

// The column header of a list view: titles, widths, and the user's drags.
class ruler : public item {
 public:
  list_view* list() const { return list_; }
  int columns() const;  // as defined in the resource
  std::string title(int col) const;
  void set_title(int col, const std::string& t);
  int column_width(int col) const;
  void set_column_width(int col, int w);  // not notified
  int title_width(int col) const;  // the width the column's title needs
  // Tests: drags the divider after col so that col gets width w.
  void user_drag(int col, int w);
  std::function<void(ruler*, int col, int width)> on_drag;  // user drags only

 private:
  friend struct dialog_builder;
  friend class list_view;
  list_view* list_ = nullptr;
  int defined_ = 0;
  bool quiet_ = false;
};

// Drawing on a canvas: text at pixel positions or character cells.
class painter {
 public:
  virtual ~painter() = default;
  virtual void fill(int x, int y, int w, int h, color c) = 0;
  // Text with its top-left corner at (x, y), in the canvas's font.
  virtual void text(int x, int y, const char* s, size_t n, color c) = 0;
  // Text at a character cell of the canvas's font, over the background bg.
  void cells(int row, int col, const char* s, size_t n, color fg, color bg);
  virtual const font& get_font() const = 0;
  // Whether a rectangle lies in what is being painted: drawing outside it
  // changes nothing on the screen.
  virtual bool exposed(int, int, int, int) const { return true; }
};

class canvas : public item {
 public:
  color foreground() const;
  color background() const;
  // Size in whole character cells of its font (at least 1 each).
  int cols() const;
  int rows() const;
  std::function<void(canvas*, painter&)> on_draw;
  std::function<void(canvas*, const mouse_event&)> on_mouse;
  // Tests: a click (count 1 or 2) at a point.
  void user_click(int x, int y, int clicks);
};

// The main window's document area: windows adopted here live inside it.
// The main window or the program gaining or losing the keyboard moves none
// of them.
class doc_area : public item {
 public:
  void adopt(dialog* d);
  void release(dialog* d);  // it becomes a top-level window again
  // Takes out a window that is destroyed next: hidden at once, it goes with
  // its frame. (Moved out to the top level, a window makes the toolkit walk
  // every widget of the main window: closing many grew with the square of
  // their number.)
  void take_out(dialog* d);
  // Hides the area with every window in it, at once, before all of them
  // are closed at the program's end: a window hidden in a shown area hands
  // the keyboard to another, and the area retitles the main window, each
  // time walking all the windows left; in a hidden area it only goes.
  void hide_for_teardown();
  // Tile: the open windows side by side in a grid inside the visible
  // part, each whole in a tile of its own, no narrower than its items
  // allow. Where the part cannot hold them all at their smallest sizes,
  // windows are made lower than that, cut at their foot, each with its
  // title bar whole; the one with the keyboard, and the tallest one,
  // keep their smallest sizes.
  // Only where not even a title bar a row fits do rows overlap.
  void tile();
  void cascade();
  void layout();
  std::vector<dialog*> adopted() const;
  // The part of the area that shows windows, in the coordinates of the
  // adopted windows' placements (which start at its top-left corner).
  int view_width() const;
  int view_height() const;
  // The adopted windows from the bottom of the stack to the top, and the
  // one that has the keyboard (null when none).
  std::vector<dialog*> stacking() const;
  dialog* active() const;
  // Puts the windows in this order, bottom to top, above the others;
  // which one has the keyboard does not change.
  void restack(const std::vector<dialog*>& bottom_to_top);
  // While held, a window opened here comes to the front without taking
  // the keyboard: each window the area activates makes it go over all the
  // others, so that opening many one by one grows with the square of
  // their number. Letting go gives the keyboard to the last one opened,
  // unless one was raised after it. Holds nest.
  void hold_activation(bool on);
};

// Menus and palette. Activating a menu item or a palette button issues
// the command registered under the item's name.
class menu_item : public item {
 public:
  std::string title() const;
  // The title with its key letter (shown underlined); 0 for none.
  void set_title(const std::string& t, char key = 0);
  // The key letter its title shows, in lower case; 0 for none.
  char key() const;
  bool activate();  // as a user's choice; false when disabled or no command

 private:
  friend struct dialog_builder;
  friend struct kit_internal;
  QAction* act_ = nullptr;
};

class menu : public item {
 public:
  std::string title() const;
  char key() const;  // as menu_item::key
  std::vector<item*> entries() const;  // menu_items and submenus, in order
  menu* submenu(const std::string& name) const;  // any depth; null when absent
  menu_item* entry(const std::string& name) const;  // any depth; null when absent
  void remove(const std::string& name);  // an entry or submenu, any depth
  void set_default(const std::string& name);  // shows the entry as the default
};

class menu_bar : public item {
 public:
  std::vector<menu*> menus() const;  // top-level menus in order
  menu* get_menu(const std::string& name) const;  // any depth; throws when absent
  menu_item* get_entry(const std::string& name) const;  // any depth; throws when absent
  void redraw();
};

class palette : public item {
 public:
  const std::vector<button*>& buttons() const { return buttons_; }
  button* get_button(const std::string& name) const;  // throws when absent

 private:
  friend struct dialog_builder;
  std::vector<button*> buttons_;
};

// -------------------------------------------------------------- commands

// One command object per selector name; menu items and palette buttons
// of that name issue it. issue returns what the dispatcher returns.
struct command {
  std::string name;
  int number = 0;
  std::function<int(command*)> issue;
};
void command_add(const std::string& name, int number, std::function<int(command*)> issue);
command* command_find(const std::string& name);
// Issues the command of that name; -1 when there is none.
int command_issue(const std::string& name);

// ------------------------------------------------------------ resources

// The checked contents of one resource file (with its includes).
class resources {
 public:
  ~resources();
  static std::unique_ptr<resources> load(const std::string& path);  // throws
  const std::string& path() const { return path_; }
  bool has(const std::string& name) const;  // a dialog or window
  std::vector<std::string> names() const;   // dialogs and windows, file order
  // Kind of an item found as dialog_load's find() would, or null.
  const char* item_kind(const std::string& dialog, const std::string& path) const;
  std::string item_kind_name(const std::string& dialog, const std::string& path) const;
  // A dictionary entry; throws when the dictionary or key is missing.
  std::string dict(const std::string& dictionary, const std::string& key) const;
  bool dict_has(const std::string& dictionary, const std::string& key) const;

  struct node;
  const node* find(const std::string& name) const;

 private:
  resources() = default;
  std::string path_;
  std::vector<std::unique_ptr<node>> nodes_;
  struct dictionary {
    std::string name, file;  // the file that holds it, for messages
    std::vector<std::pair<std::string, std::string>> entries;
  };
  std::vector<dictionary> dicts_;
  std::vector<std::string> included_;  // the files path_ includes, in reading order
  friend struct res_loader;
};
const resources& app_resources();  // the program's, loaded by start()

// ---------------------------------------------- notices and choosers

// The standard message box: a text, OK, optionally Cancel and one
// alternative button, each with its own caption. Its buttons are items
// "Ok", "Cancel" and "Alternative" with those roles. Run it with
// run_modal(), or open() it input-modal without a nested loop.
struct notice_spec {
  std::string title;
  std::string ok = "OK";
  bool cancel = false;
  std::string cancel_text = "Cancel";
  std::string alternative;  // none when empty
  bool ok_button = true;    // false: no OK (a Cancel-only box)
};
dialog* notice_new(const std::string& text, const notice_spec& spec = {});
std::string notice_text(const dialog* d);
// The natural width of the notices made from now on, from the natural
// widths of their two parts (the text, the row of buttons); none: the
// toolkit's own layout.
using notice_width_rule = std::function<int(int text_width, int row_width)>;
void set_notice_width_rule(notice_width_rule rule);

// The file chooser. Filters come from the resource's "Filter Types"
// dictionary by name. The apply hook gets the chosen path and returns
// true to accept (the chooser closes) or false to keep it open.
class file_chooser : public dialog {
 public:
  enum class mode { open, save, directory };
  void set_mode(mode m);
  mode get_mode() const { return mode_; }
  void add_filter(const std::string& name);
  const std::vector<std::string>& filters() const { return filters_; }
  void set_dir(const std::string& dir);
  std::function<bool(file_chooser*, const std::string& path)> on_choose;
  // Tests and the responder: offers a path as the user's choice; returns
  // what on_choose said (true without a hook) and closes when accepted.
  bool choose(const std::string& path);

 private:
  friend file_chooser* file_chooser_new(mode);
  file_chooser() = default;
  mode mode_ = mode::open;
  std::vector<std::string> filters_;
};
file_chooser* file_chooser_new(file_chooser::mode m);

// The font chooser: run_modal() or open(); a chosen font goes to on_choose.
class font_chooser : public dialog {
 public:
  void set_font(const font& f);
  std::function<void(font_chooser*, const font&)> on_choose;
  void choose(const font& f);  // as the user's choice

 private:
  friend font_chooser* font_chooser_new(dialog*);
  font_chooser() = default;
};
font_chooser* font_chooser_new(dialog* owner);

// ------------------------------------------------------------ preferences

// The program's preference store: a tree of named records; fields are
// integers and texts; arrays are numbered records with a length.
class pref_array;
class pref_record {
 public:
  bool has(const std::string& key) const;
  bool get_int(const std::string& key, int* out) const;  // false when absent or not a number
  bool get_text(const std::string& key, std::string* out) const;
  void set_int(const std::string& key, int v);
  void set_text(const std::string& key, const std::string& v);
  // A record or array under this one; null when absent and not create.
  pref_record* record(const std::string& key, bool create);
  pref_array* array(const std::string& key, bool create);
  // A window's placement, kept under the field "Placement".
  void set_placement(const placement& p);
  bool get_placement(placement* out) const;
  static constexpr const char* placement_key = "Placement";

  explicit pref_record(std::string prefix) : prefix_(std::move(prefix)) {}
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
  std::vector<std::unique_ptr<pref_record>> records_;
  std::vector<std::unique_ptr<pref_array>> arrays_;
};
class pref_array {
 public:
  int length() const;
  // Sets the length; records at and beyond it are removed.
  void set_length(int n);
  pref_record* at(int i);  // 0-based; throws beyond the length
  // The indices below the length whose records the store holds, ascending,
  // at most limit of them: a length written by hand may promise far more
  // records than the file has.
  std::vector<int> present(int limit) const;

  explicit pref_array(std::string prefix) : prefix_(std::move(prefix)) {}
  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
  std::map<int, std::unique_ptr<pref_record>> recs_;
  // The length set last: the store holds no record past it (-1: none set
  // yet, the store may hold any).
  int known_end_ = -1;
};
pref_record* prefs_root();
void prefs_flush();  // writes the store to its file
// A preference file that was not read whole (cut short: its last line
// without its end, an array without its length) serves what could be read
// of it, and the file as it was is kept beside it under a name of its own
// ("NAME.damaged"), before the store can write over it. What the user is
// told of it, naming the copy; "" when the file was read whole. Where no
// copy can be made, the store never writes the file (a flush says why).
const std::string& prefs_damage();

// ------------------------------------------------------------ test support

// Every modal run of a notice, dialog or chooser goes to the responder
// when one is installed, and is recorded either way. The responder reads
// or fills the dialog and returns the answer: a button name ("Ok",
// "Cancel", "Alternative", or any button of a dialog; "" for the close
// box), for a file chooser the path ("" cancels), for a font chooser a
// font description ("" cancels). A refused path asks it again (at most
// 20 times, then the chooser is cancelled).
struct modal_record {
  std::string kind;  // "notice", "dialog", "file", "font"
  std::string name;  // resource name ("" for notices and choosers)
  std::string title;
  std::string text;    // a notice's text
  std::string answer;  // what was answered
};
using responder = std::function<std::string(const modal_record&, dialog*)>;
void set_responder(responder r);  // empty: real modal runs
const std::vector<modal_record>& modal_log();
void modal_log_clear();

// Renames an item of a dialog in the loaded resources, as a damaged
// resource file would name it: the dialogs made from then on lack it under
// its own name. False when the dialog has no such item.
bool rename_resource_item(const std::string& dialog, const std::string& path,
                          const std::string& to);

// Writes a picture of the window (with its frame contents, as shown) to a
// PNG file. Throws kit::error when it cannot be written.
void screenshot(const dialog* d, const std::string& png_path);
// The same through the display server's own copy of the screen, so that
// the picture shows what the platform displays.
void screenshot_screen(const dialog* d, const std::string& png_path);

// ----------------------------------------------------------- inline parts

template <class T> T* dialog::get(const std::string& path) const {
  item* it = item_at(path);
  if (T* t = dynamic_cast<T*>(it)) return t;
  throw error("resource " + resource_ + ": item \"" + path + "\" of dialog \"" + name_ + "\" is a " +
                  kind_name(it->kind()) + ", not the kind asked for",
              __FILE__, __LINE__, dialog_serial(this));
}

}  // namespace kit
