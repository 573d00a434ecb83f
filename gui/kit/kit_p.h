// The kit's own parts behind kit.h: the resource tree, the application
// state and the Qt classes the items are made of. Only gui/kit includes it.
#pragma once
#include "gui/kit/kit.h"

#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>

class QAction;
class QApplication;
class QSettings;
class QTimer;
class QElapsedTimer;

namespace kit {

// The kit reads its files (the resources, the preferences) whole, into
// memory: one larger than this is refused by name, unread. The program's
// resource files are some ten kilobytes, a layout of the most windows a
// restore takes a few hundred.
constexpr long long file_size_max = 4 << 20;
inline std::string file_too_large() {
  return "larger than " + std::to_string(file_size_max) + " bytes";
}

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }
inline std::string ss(const QString& s) { return s.toUtf8().toStdString(); }
QColor qc(color c);

// One element of a resource file, after includes and fragments.
struct resources::node {
  std::string element;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<std::unique_ptr<node>> children;
  std::string file;
  int line = 0;

  const std::string* attr(const std::string& key) const;
  std::string text(const std::string& key, const std::string& def = "") const;
  int number(const std::string& key, int def) const;
  bool flag(const std::string& key, bool def) const;
  const std::string& name() const;  // "" for unnamed containers
};

// Element name -> item kind; false for containers and non-items.
bool element_kind(const std::string& element, const resources::node& n, kind* out);
// Finds an item node as dialog::find does; null when missing.
const resources::node* res_find_item(const resources::node& dlg, const std::string& path);

struct font::impl {
  QFont qfont;
  int cw = 1, lh = 1;
  explicit impl(const QFont& f);
};
QFont qfont_of(const font& f);
font font_of(const QFont& f);

struct event_rec : event {
  std::weak_ptr<bool> owner;
  bool has_owner = false;
  bool queued = false;
  bool running = false;
  bool cancelled = false;
  std::pair<int64_t, uint64_t> key{0, 0};
  std::function<void()> fn;
};

struct app_state {
  QApplication* qapp = nullptr;
  int* argc = nullptr;
  std::unique_ptr<resources> res;
  QSettings* settings = nullptr;
  std::unique_ptr<pref_record> root_pref;
  std::string prefs_file;
  // Why the preference file is neither read nor written (not a regular
  // file, too large); empty when it is used.
  std::string prefs_refused;
  // Changes the store holds that its file does not have yet.
  bool prefs_changed = false;
  // A file that was cut short: what the user is told of it (where it is
  // kept as it was), and the key of its last line, which ends before its
  // value does and is not read.
  std::string prefs_damage, prefs_cut_key;
  unsigned platform = platform_mdi;
  int quit_status = 0;
  uint64_t fired = 0;  // posted events whose handlers ran
  // The virtual clock (set_virtual_clock): its time in microseconds.
  bool virtual_clock = false;
  bool clock_held = false;
  int64_t virtual_now = 0;
  QElapsedTimer* clock = nullptr;
  QTimer* driver = nullptr;
  std::map<std::pair<int64_t, uint64_t>, event_rec*> queue;
  uint64_t seq = 0;
  std::vector<dialog*> windows;  // creation order, not destroyed
  // The same windows by address, each with its number in creation order:
  // a look-up does not walk the list.
  std::unordered_map<const dialog*, uint64_t> live;
  uint64_t made = 0;  // windows registered so far
  dialog* root = nullptr;
  std::map<std::string, dialog_factory> classes;
  std::map<std::string, std::unique_ptr<command>> commands;
  responder resp;
  std::vector<modal_record> log;
  // The keyboard of a widget of the main window or of a window in its
  // document area that went insensitive: it waits on the main window
  // until that widget is sensitive again.
  QPointer<QWidget> parked_focus;
  // The titles of document windows not shown yet, and the window being
  // opened: the area's frame elides its title each time it works out its
  // parts, some sixty times while it is taken, sized, placed and shown, so
  // the title comes once that is done.
  std::unordered_map<const dialog*, std::string> held_titles;
  const dialog* opening = nullptr;
  notice_width_rule notice_rule;
  error_handler on_error;
  void (*on_no_memory)() = nullptr;
};
app_state& app();
void schedule_events();
// Once the store is open on its file: whether the file was read whole,
// and if not, it kept as it was (prefs.cpp).
void prefs_check_whole();
void advance_busy(int64_t now);  // the virtual clock after a busy pass

// Internal access to the classes' private parts.
struct kit_internal {
  static void register_window(dialog* d);
  static void unregister_window(dialog* d);
  static void end_modal(dialog* d, button* b);
  static bool close_protocol(dialog* d, button* b);
  static void note(dialog* d, dialog_note n);
  static void set_frame_filter(dialog* d, QWidget* frame);
  static QWidget*& sub(dialog* d);
  static std::string& resource(dialog* d) { return d->resource_; }
  static std::string& name(dialog* d) { return d->name_; }
  static void add_item(dialog* d, item* it);
  static void drop_item(dialog* d, item* it);
  static button* default_button(dialog* d);
  // Escape pressed in the dialog: its Cancel button, else its Close
  // button, else a notice's only button. False when it has none of them.
  static bool escape(dialog* d);
  static bool& modal_active(dialog* d);
  static void show_held_title(dialog* d);
  // A top-level window placed before its frame was known: once the
  // window manager shows the frame, the frame is moved onto the screen
  // (now, or from an event of the frame: once the event is done).
  static void frame_onto_screen(dialog* d, bool now);
  static QAction* action(menu_item* mi) { return mi->act_; }
  // Makes w the dialog's widget: a window of the list, deleted with it.
  static void attach(dialog* d, QWidget* w, const std::string& resource);
};

// Builds a dialog's widgets and items from its resource node.
struct dialog_builder {
  dialog* d;
  std::string file;
  void build(const resources::node& n);
  void build_children(const resources::node& n, item* parent, class QBoxLayout* lay,
                      group* scope_group);
  item* build_item(const resources::node& n, kind k, item* parent, QWidget* parent_w);
  void finish_item(item* it, const resources::node& n, kind k, item* parent, QWidget* w);
  void build_menu(menu* m, const resources::node& n);
  item* build_list_view(const resources::node& c, item* parent);
  static menu_item* make_menu_item(dialog* d, menu* parent, const resources::node& n);
};

// Command dispatch from menu actions.
QAction* menu_item_action(menu_item* mi);

// Runs a hook of the program's, which returns what f returns: a kit::error
// it raises goes to the program's handler (set_error_handler), after the
// hook is left, and the result is then fallback. Without a handler the
// error goes on.
template <class R, class F> R run_hook(R fallback, F&& f) {
  std::optional<error> failed;
  try {
    return f();
  } catch (const error& e) {
    if (!app().on_error) throw;
    failed = e;
  } catch (const std::bad_alloc&) {
    if (!app().on_no_memory) throw;
  }
  if (!failed) {
    app().on_no_memory();
    return fallback;
  }
  auto handler = app().on_error;
  handler(*failed);
  return fallback;
}
template <class F> void run_hook(F&& f) {
  run_hook(0, [&] {
    f();
    return 0;
  });
}
// A hook that runs where no nested loop may (painting, a list's data): its
// kit::error drops it (set to null), and the handler gets the error from a
// posted event.
void hook_failed_later(const error& e);
// The same for a refused request (std::bad_alloc) of such a hook: the
// program's no-memory handler runs from a posted event.
void hook_no_memory_later();
// The toolkit's messages go through the kit (the fatal handler, a thread
// refused): installed once, at the start.
void install_messages();

// Helper: call a hook by copy, so that it may replace itself.
template <class F, class... A> void call_hook(const F& f, A&&... a) {
  if (!f) return;
  F copy = f;
  run_hook([&] { copy(std::forward<A>(a)...); });
}

// A break chance of no width that a label's text may hold where a word
// too wide for it may wrap; the label's text is read without it.
constexpr char16_t wrap_chance = 0x200B;

int char_unit_width();   // average character width of the default font
int char_unit_height();  // line height of the default font

}  // namespace kit
