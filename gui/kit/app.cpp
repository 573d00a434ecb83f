// Application start, the event queue with timed posts, the window list,
// commands, kit memory and the test support (responder, screenshots).
#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QSettings>
#include <QStyleOption>
#include <QThreadPool>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <malloc.h>
#include <mutex>
#include <memory>
#include <unordered_map>
#include <vector>

#include <pthread.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "gui/kit/kit_p.h"
#include "gui/kit/widgets_p.h"
#include "platform/rewrite.h"

namespace kit {

app_state& app() {
  static app_state s;
  return s;
}

QColor qc(color c) { return QColor(c.r, c.g, c.b); }

// ---------------------------------------------------------------- objects

object::object() : life_(std::make_shared<bool>(true)) {}
object::~object() { kill(); }
void object::kill() {
  if (life_) *life_ = false;
}

// ------------------------------------------------------------ application

namespace {

std::string config_home() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  if (x && *x) return x;
  const char* h = std::getenv("HOME");
  return std::string(h && *h ? h : ".") + "/.config";
}

// Why the preference file at path cannot serve: "" when it can (also when
// there is none yet).
std::string prefs_refusal(const std::string& path) {
  // The store rewrites the file through a temporary one and a rename, so
  // the rule of the rewrites holds for reading and writing it alike.
  switch (plat::rewrite_refusal(path.c_str())) {
    case plat::REWRITE_FOLDER: return "Is a folder, not a file";
    case plat::REWRITE_NOT_FILE: return "Not a regular file";
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size > file_size_max) return file_too_large();
  return "";
}

// The style's own icons come from image files read and decoded each time
// they are asked for, and a document window's frame menu asks for its
// entries' icons as the window is made: every window opened read them
// again. Asked for once here.
class icons_kept_style : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override {
    if (opt) return QProxyStyle::standardIcon(sp, opt, w);
    auto it = icons_.find(sp);
    if (it == icons_.end()) it = icons_.emplace(sp, QProxyStyle::standardIcon(sp, nullptr, w)).first;
    return it->second;
  }
  // A document window's title bar with the title its frame keeps from the
  // document area (doc_frame), cut as the area cuts it.
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override {
    auto* bar = cc == CC_TitleBar ? qstyleoption_cast<const QStyleOptionTitleBar*>(opt) : nullptr;
    auto* frame = bar && p ? dynamic_cast<const doc_frame*>(w) : nullptr;
    if (!frame || frame->area_has_title() || !bar->text.isEmpty() || frame->windowTitle().isEmpty())
      return QProxyStyle::drawComplexControl(cc, opt, p, w);
    QStyleOptionTitleBar o = *bar;
    o.text = frame->windowTitle();
    o.fontMetrics = p->fontMetrics();
    const int width = subControlRect(CC_TitleBar, &o, SC_TitleBarLabel, w).width();
    o.text = const_cast<doc_frame*>(frame)->fitted_title(o.fontMetrics, p->font(), width);
    QProxyStyle::drawComplexControl(cc, &o, p, w);
  }
  // A document window that goes into the area, is hidden or goes asks
  // whether a maximised window keeps its own title bar, and where it does
  // not, marks the main window unmodified: each mark writes the main
  // window's title to the display again (its name properties, which the
  // window manager answers with properties and events of its own), four
  // times for each window that comes and goes, a thousand windows taking
  // the program and the display server through some twenty thousand
  // events. A window that is not maximised has put nothing in the menu bar
  // and marked nothing: for it the answer spares the mark, and the area
  // asks the rest of what it asks only of a maximised window.
  int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w,
                QStyleHintReturn* ret) const override {
    if (hint == SH_Workspace_FillSpaceOnMaximize)
      if (auto* s = qobject_cast<const QMdiSubWindow*>(w); s && !s->isMaximized()) return 1;
    return QProxyStyle::styleHint(hint, opt, w, ret);
  }

 private:
  mutable std::unordered_map<int, QIcon> icons_;
};

void prefs_open(const std::string& path) {
  app_state& a = app();
  QDir().mkpath(QFileInfo(qs(path)).absolutePath());
  a.prefs_file = path;
  a.prefs_refused = prefs_refusal(path);
  if (a.prefs_refused.empty()) {
    a.settings = new QSettings(qs(path), QSettings::IniFormat);
    prefs_check_whole();
  } else {
    // The program starts with the defaults, as without a file; the store
    // lives in memory only, and a save says why it cannot be written.
    std::fprintf(stderr, "The preferences are not read: %s: %s\n", path.c_str(),
                 a.prefs_refused.c_str());
    a.settings = new QSettings(QString(), QSettings::IniFormat);
  }
  a.root_pref = std::make_unique<pref_record>("");
}

// The toolkit ends the process when it finds no display to open; without
// a platform chosen and without a display named, that is known before it
// tries, and the user is told how to run without one.
bool display_named(int argc, char** argv) {
  for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* e = std::getenv(v);
    if (e && *e) return true;
  }
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  return false;
}

// The X display the toolkit is going to open: "" when it opens another
// kind of platform, or none is named.
std::string x_display(int argc, char** argv) {
  const char* p = std::getenv("QT_QPA_PLATFORM");
  const char* d = std::getenv("DISPLAY");
  std::string platform = p ? p : "", display = d ? d : "";
  for (int i = 1; i + 1 < argc; i++) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      platform = argv[i + 1];
    if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
      display = argv[i + 1];
  }
  platform = platform.substr(0, platform.find_first_of(":;"));
  return platform.empty() || platform == "xcb" ? display : "";
}

// An X display that does not answer (no server there, a stale name) ends
// the process in the toolkit with its own message: it is tried first.
bool x_display_answers(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
}

}  // namespace

namespace {
// Set by the message handler when the toolkit could not start a thread.
std::atomic<bool> thread_refused{false};
void watch_x_connection();
}  // namespace

// The pool's threads all start here, at the start-up: the toolkit started
// them at its first large fills, in the middle of a session, where the
// address space for their stacks could be gone and a thread that cannot
// start ended the program. Each task waits until every one has a thread of
// its own. (The pool's own wait for its tasks would end its threads.) A
// thread the system refuses never runs its task: the toolkit says so as it
// starts it, and the wait ends there, the tasks that did start let go; the
// start then ends the process (the fatal handler, where there is one, has
// ended it first).
// False when a thread could not start.
namespace {
bool start_pooled_threads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int n = pool->maxThreadCount();
  struct meeting {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0, started = 0;
    bool given_up = false;
  };
  auto m = std::make_shared<meeting>();
  thread_refused = false;
  for (int i = 0; i < n && !thread_refused; i++)
    pool->start([m, n] {
      std::unique_lock<std::mutex> lock(m->m);
      m->arrived++;
      m->cv.notify_all();
      m->cv.wait(lock, [&] { return m->arrived == n || m->given_up; });
      m->started++;
      m->cv.notify_all();
    });
  std::unique_lock<std::mutex> lock(m->m);
  if (thread_refused) {
    m->given_up = true;
    m->cv.notify_all();
    return false;
  }
  m->cv.wait(lock, [&] { return m->started == n; });
  return true;
}
}  // namespace

void start(int& argc, char** argv, const char* program, const start_options& opt) {
  app_state& a = app();
  if (a.res) throw KIT_ERROR("the kit is already started");
  if (!qApp) {
    const char* without = " To run without a display, set QT_QPA_PLATFORM=offscreen.";
    if (!display_named(argc, argv))
      throw KIT_ERROR(std::string("No display could be opened: DISPLAY is not set.") + without);
    std::string x = x_display(argc, argv);
    if (!x.empty() && !x_display_answers(x))
      throw KIT_ERROR("No display could be opened: the X display \"" + x + "\" does not answer." + without);
    a.argc = &argc;
    // The C library gives each thread that allocates an arena of its own,
    // each reserving 64 MB of address space: under an address-space limit
    // the toolkit's threads took more of it than the program's own work
    // (a start-up refused under a limit where a smaller one let it start).
    // The threads share one; they allocate little.
    mallopt(M_ARENA_MAX, 1);
    install_messages();
    hold_messages(true);
    // The toolkit's own event loop, not GLib's: GLib ends the process on
    // the first request its heap refuses ("GSlice: failed to allocate").
    setenv("QT_NO_GLIB", "1", 0);
    a.qapp = new QApplication(argc, argv);
    // The toolkit's pooled threads (its image conversions) reserve the
    // whole stack a process may have, 8 MB each, by default: under an
    // address-space limit they took more of it than the program's own
    // work, and one that cannot start is waited for.
    QThreadPool::globalInstance()->setStackSize(1 << 20);
    // Nor do they end when idle: one that ended started again at a later
    // paint, where the memory its stack needs may be gone by then.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
    const bool pooled = start_pooled_threads();
    if (pooled) watch_x_connection();
    hold_messages(false);
    if (!pooled) {
      // The pool waits at the process's end for the thread that never
      // ran: nothing but this end is left.
      std::fputs("The toolkit cannot start its painting threads\n", stderr);
      std::fflush(stdout);
      _exit(1);
    }
    // A plain mark instead of the toolkit's logo on every window.
    QPixmap mark(32, 32);
    mark.fill(QColor(40, 70, 120));
    QApplication::setWindowIcon(QIcon(mark));
  }
  if (!dynamic_cast<icons_kept_style*>(QApplication::style())) QApplication::setStyle(new icons_kept_style);
  // Numbers are read and written in the C locale whatever Qt set.
  std::setlocale(LC_NUMERIC, "C");
  std::string res = opt.resource_path ? opt.resource_path
                                      : program_dir() + "/" + program + ".vr";
  a.res = resources::load(res);
  prefs_open(opt.prefs_path ? opt.prefs_path : config_home() + "/zelt/" + program + ".ini");
  a.clock = new QElapsedTimer;
  a.clock->start();
  a.driver = new QTimer;
  a.driver->setSingleShot(true);
  a.driver->setTimerType(Qt::PreciseTimer);
  QObject::connect(a.driver, &QTimer::timeout, [] {
    app_state& s = app();
    bool moving = s.virtual_clock && !s.clock_held;
    // Nothing due: the virtual clock goes straight to the next timed event.
    if (moving && !s.queue.empty() && s.queue.begin()->first.first > s.virtual_now)
      s.virtual_now = s.queue.begin()->first.first;
    int64_t now = clock_us();
    uint64_t limit = s.seq;  // events posted while dispatching wait a turn
    uint64_t fired_before = s.fired;
    while (!s.queue.empty()) {
      auto it = s.queue.begin();
      if (it->first.first > now || it->first.second >= limit) break;
      event_rec* e = it->second;
      s.queue.erase(it);
      e->queued = false;
      if (e->has_owner && e->owner.expired()) {
        delete e;
        continue;
      }
      if (e->has_owner) {
        auto life = e->owner.lock();
        if (!life || !*life) {
          delete e;
          continue;
        }
      }
      e->running = true;
      s.fired++;
      run_hook([e] {
        if (e->fn)
          e->fn();
        else if (e->handler)
          e->handler(e);
      });
      e->running = false;
      if (e->cancelled || !e->queued) {
        if (e->queued) s.queue.erase(e->key);
        delete e;
      }
      if (!s.driver) return;  // shut down from a handler
    }
    if (moving && s.fired != fired_before) advance_busy(now);
    schedule_events();
  });
  struct root_dialog : dialog {};
  a.root = new root_dialog;
  kit_internal::name(a.root) = "root";
  kit_internal::register_window(a.root);
}

bool started() { return app().res != nullptr; }

int run() {
  app().quit_status = 0;
  return QApplication::exec();
}

void quit(int status) {
  app().quit_status = status;
  QCoreApplication::exit(status);
}

void shutdown() {
  app_state& a = app();
  a.resp = nullptr;
  auto wins = a.windows;
  for (dialog* d : wins) {
    if (d == a.root) continue;
    d->destroy();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents();
  kit_internal::unregister_window(a.root);
  delete a.root;
  a.root = nullptr;
  a.windows.clear();
  a.live.clear();
  for (auto& [k, e] : a.queue) delete e;
  a.queue.clear();
  delete a.driver;
  a.driver = nullptr;
  delete a.clock;
  a.clock = nullptr;
  if (a.settings) {
    if (a.prefs_refused.empty()) a.settings->sync();
    delete a.settings;
    a.settings = nullptr;
  }
  a.prefs_refused.clear();
  a.prefs_changed = false;
  a.prefs_damage.clear();
  a.prefs_cut_key.clear();
  a.root_pref.reset();
  a.res.reset();
  a.commands.clear();
  a.log.clear();
  a.notice_rule = nullptr;
  a.on_error = nullptr;
  a.virtual_clock = false;
  a.clock_held = false;
  a.virtual_now = 0;
  a.platform = platform_mdi;
}

std::string program_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe.parent_path().string();
  return qApp ? ss(QCoreApplication::applicationDirPath()) : ".";
}

std::string current_dir() { return ss(QDir::currentPath()); }

unsigned platform_flags() { return app().platform; }
void set_platform_flags(unsigned f) { app().platform = f; }
std::string platform_name() { return qApp ? ss(QGuiApplication::platformName()) : ""; }

void* mem_alloc(size_t size, bool zero) {
  void* p = zero ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (!p) throw KIT_ERROR("out of memory: " + std::to_string(size) + " bytes");
  return p;
}
void* mem_realloc(void* block, size_t size) {
  void* p = std::realloc(block, size ? size : 1);
  if (!p) throw KIT_ERROR("out of memory: " + std::to_string(size) + " bytes");
  return p;
}
void mem_free(void* block) { std::free(block); }

void process_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// --------------------------------------------------------- posted events

int64_t clock_us() {
  app_state& a = app();
  if (a.virtual_clock) return a.virtual_now;
  return a.clock ? a.clock->nsecsElapsed() / 1000 : 0;
}

// A busy pass of the loop costs the virtual clock a tick, so that a timed
// event comes due even while events without a delay keep the loop busy (a
// run's poll); the clock never passes the next timed event, so no two due
// times fire in one pass.
void advance_busy(int64_t now) {
  app_state& a = app();
  int64_t next = now + 1000000 / 60;
  auto later = a.queue.upper_bound({now, UINT64_MAX});
  if (later != a.queue.end()) next = std::min(next, later->first.first);
  a.virtual_now = std::max(a.virtual_now, next);
}

void schedule_events() {
  app_state& a = app();
  if (!a.driver) return;
  if (a.queue.empty()) {
    a.driver->stop();
    return;
  }
  // Due times are in microseconds; the timer rounds a partial millisecond up.
  // The virtual clock gets there on the next pass, unless it is held.
  int64_t due = a.queue.begin()->first.first;
  int64_t wait = due - clock_us();
  if (a.virtual_clock) {
    if (wait > 0 && a.clock_held)
      a.driver->stop();
    else
      a.driver->start(0);
    return;
  }
  a.driver->start(wait > 0 ? (int)std::min<int64_t>((wait + 999) / 1000, 1 << 30) : 0);
}

event* event_new(int (*handler)(event*), void* data, unsigned flags, object* owner) {
  auto* e = new event_rec;
  e->handler = handler;
  e->data = data;
  e->flags = flags;
  if (owner) {
    e->owner = owner->life();
    e->has_owner = true;
  }
  return e;
}

namespace {

// Queues the event due after delay microseconds of the scaled clock.
void post_after(event* ev, double delay_us) {
  app_state& a = app();
  if (!a.driver) throw KIT_ERROR("event posted before the kit started");
  auto* e = static_cast<event_rec*>(ev);
  if (e->queued) a.queue.erase(e->key);
  e->key = {clock_us() + (int64_t)delay_us, a.seq++};
  e->queued = true;
  e->cancelled = false;
  a.queue[e->key] = e;
  schedule_events();
}

}  // namespace

void event_post(event* ev, int seconds, int ticks) {
  post_after(ev, seconds > 0 || ticks > 1 ? seconds * 1e6 + ticks * 1e6 / 60.0 : 0);
}

void event_post_ms(event* ev, int ms) { post_after(ev, ms > 0 ? ms * 1e3 : 0); }

void event_cancel(event* ev) {
  app_state& a = app();
  auto* e = static_cast<event_rec*>(ev);
  if (e->queued) {
    a.queue.erase(e->key);
    e->queued = false;
  }
  if (e->running)
    e->cancelled = true;  // freed when its handler returns
  else
    delete e;
  schedule_events();
}

void post(std::function<void()> fn, int seconds, int ticks, object* owner) {
  auto* e = static_cast<event_rec*>(event_new(nullptr, nullptr, 0, owner));
  e->fn = std::move(fn);
  event_post(e, seconds, ticks);
}

int events_pending() { return (int)app().queue.size(); }

bool event_next_due(const event* ev) {
  app_state& a = app();
  auto* e = static_cast<const event_rec*>(ev);
  return e && e->queued && !a.queue.empty() && a.queue.begin()->second == e &&
         e->key.first <= clock_us();
}
uint64_t events_fired() { return app().fired; }

void set_virtual_clock(bool on) {
  app_state& a = app();
  // It goes on from the real clock's reading: what is queued keeps its time.
  if (on && !a.virtual_clock) a.virtual_now = a.clock ? a.clock->nsecsElapsed() / 1000 : 0;
  a.virtual_clock = on;
  schedule_events();
}

bool virtual_clock() { return app().virtual_clock; }

void hold_clock(bool hold) {
  app().clock_held = hold;
  schedule_events();
}

bool run_until(const std::function<bool()>& pred, int limit_ms) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > limit_ms) return false;
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// ---------------------------------------------------------------- windows

void kit_internal::register_window(dialog* d) {
  app_state& a = app();
  a.windows.push_back(d);
  a.live[d] = ++a.made;
}
void kit_internal::unregister_window(dialog* d) {
  app().live.erase(d);
  app().held_titles.erase(d);
  auto& w = app().windows;
  for (size_t i = 0; i < w.size(); i++)
    if (w[i] == d) {
      w.erase(w.begin() + i);
      return;
    }
}

std::vector<dialog*> windows() { return app().windows; }
dialog* root_window() { return app().root; }
uint64_t dialog_serial(const dialog* d) {
  auto it = app().live.find(d);
  return it == app().live.end() ? 0 : it->second;
}
uint64_t dialog_serial_next() { return app().made + 1; }
placement screen_area(int x, int y) {
  placement p;
  QScreen* s = QGuiApplication::screenAt(QPoint(x, y));
  if (!s) s = QGuiApplication::primaryScreen();
  if (s) {
    QRect r = s->availableGeometry();
    p.x = r.x();
    p.y = r.y();
    p.w = r.width();
    p.h = r.height();
  }
  return p;
}

void register_dialog_class(const std::string& name, dialog_factory f) {
  app().classes[name] = std::move(f);
}
bool dialog_class_registered(const std::string& name) { return app().classes.count(name) > 0; }

const resources& app_resources() {
  if (!app().res) throw KIT_ERROR("the kit is not started");
  return *app().res;
}

// -------------------------------------------------------------- commands

void command_add(const std::string& name, int number, std::function<int(command*)> issue) {
  auto c = std::make_unique<command>();
  c->name = name;
  c->number = number;
  c->issue = std::move(issue);
  app().commands[name] = std::move(c);
}
command* command_find(const std::string& name) {
  auto it = app().commands.find(name);
  return it == app().commands.end() ? nullptr : it->second.get();
}
int command_issue(const std::string& name) {
  command* c = command_find(name);
  if (!c || !c->issue) return -1;
  auto fn = c->issue;
  return fn(c);
}

void set_error_handler(error_handler h) { app().on_error = std::move(h); }

void set_no_memory_handler(void (*h)()) { app().on_no_memory = h; }

void hook_no_memory_later() {
  if (!app().on_no_memory) throw std::bad_alloc();
  post([] {
    if (auto handler = app().on_no_memory) handler();
  });
}

namespace {

void (*fatal)(const char* text) = nullptr;
QtMessageHandler toolkit_messages = nullptr;
// While the toolkit starts, its warnings wait: a start it cannot finish
// ends with one message, the fatal handler's, which is given them.
std::mutex held_lock;
int holding = 0;
std::vector<std::string> held;

void messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // A thread that cannot start is waited for (the start-up, or a paint,
  // hangs); the toolkit ends the process with exit() where its X
  // connection broke, its other threads still running.
  const bool no_thread = text.startsWith(QLatin1String("QThread::start: Thread creation error"));
  if (no_thread) thread_refused = true;
  if (fatal && (type == QtFatalMsg || no_thread || text.startsWith(QLatin1String("The X11 connection broke")))) {
    std::string said = "the toolkit cannot go on";
    try {
      std::lock_guard<std::mutex> lock(held_lock);
      said.clear();
      for (const std::string& h : held) said += h + "\n";
      said += text.toStdString();
    } catch (const std::bad_alloc&) {
    }
    fatal(said.c_str());
  }
  if (fatal && type != QtFatalMsg) {
    try {
      std::lock_guard<std::mutex> lock(held_lock);
      if (holding > 0) {
        held.push_back(text.toStdString());
        return;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  // The toolkit says some things while an exception unwinds through it (one
  // thrown from an event handler): a second one from here, the heap
  // refusing the message's text, would end the process in std::terminate.
  try {
    if (toolkit_messages) {
      toolkit_messages(type, context, text);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(text));
    }
  } catch (const std::bad_alloc&) {
    std::fputs("(a message of the toolkit lost: no memory for its text)\n", stderr);
  }
}

}  // namespace

void hold_messages(bool on) {
  std::vector<std::string> out;
  {
    std::lock_guard<std::mutex> lock(held_lock);
    holding += on ? 1 : -1;
    if (holding == 0) out.swap(held);
  }
  for (const std::string& h : out) qWarning("%s", h.c_str());
}

void install_messages() {
  static const bool installed = (toolkit_messages = qInstallMessageHandler(messages), true);
  (void)installed;
}

namespace {

// The X connection's watch. The toolkit reads its X connection in a thread
// of its own and hears of a broken connection from it, in its event loop.
// Where the connection broke in that thread (a read the heap refused, which
// closes it for want of memory) while the loop's thread waited on a reply
// of its own (the pointer's place, asked at every window shown), the
// library never wakes the waiter: the reader has gone and the waiter polls
// a socket that says nothing more, for ever (Stop and Exit dead). The
// watch looks at the connection a few times a second; broken, it leaves
// the loop its own end for a while (the toolkit's message, the fatal
// handler), then ends the process itself the same way.
const char* x_error_text(int code) {
  switch (code) {
    case XCB_CONN_ERROR: return "Error on connection";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "Extension not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "Out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "Maximum allowed requested length exceeded";
    case XCB_CONN_CLOSED_PARSE_ERR: return "Failed to parse display string";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "Invalid screen";
    default: return "Unknown error";
  }
}

void* x_watch(void* arg) {
  auto* c = static_cast<xcb_connection_t*>(arg);
  constexpr int passes_per_second = 10;
  constexpr int loop_grace = 3 * passes_per_second;
  int broken_for = 0;
  for (;;) {
    usleep(1000000 / passes_per_second);
    const int code = xcb_connection_has_error(c);
    broken_for = code ? broken_for + 1 : 0;
    if (broken_for <= loop_grace) continue;
    char text[128];
    std::snprintf(text, sizeof text, "The X11 connection broke: %s (code %d)", x_error_text(code), code);
    if (fatal) fatal(text);
    std::fprintf(stderr, "%s\n", text);
    _exit(1);
  }
  return nullptr;
}

void watch_x_connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x ? x->connection() : nullptr;
  if (!c) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // (a small stack: under an address-space limit the default 8 MB would
  // take the toolkit's room)
  pthread_attr_setstacksize(&attr, size_t(64) << 10);
  pthread_t t;
  const int failed = pthread_create(&t, &attr, x_watch, c);
  pthread_attr_destroy(&attr);
  if (failed) {
    // (as a thread of the toolkit's that cannot start)
    const char* text = "QThread::start: Thread creation error (Resource temporarily unavailable)";
    if (fatal) fatal(text);
    std::fprintf(stderr, "%s\n", text);
    _exit(1);
  }
  pthread_detach(t);
}

}  // namespace

void set_fatal_handler(void (*h)(const char* text)) {
  fatal = h;
  install_messages();
}

void hook_failed_later(const error& e) {
  if (!app().on_error) throw e;
  post([e] {
    if (auto handler = app().on_error) handler(e);
  });
}

// ------------------------------------------------------------ test support

bool rename_resource_item(const std::string& dialog, const std::string& path, const std::string& to) {
  const resources::node* d = app_resources().find(dialog);
  auto* n = const_cast<resources::node*>(d ? res_find_item(*d, path) : nullptr);
  if (!n) return false;
  for (auto& [key, value] : n->attrs)
    if (key == "name") value = to;
  return true;
}

void set_responder(responder r) { app().resp = std::move(r); }
const std::vector<modal_record>& modal_log() { return app().log; }
void modal_log_clear() { app().log.clear(); }

void screenshot(const dialog* d, const std::string& png_path) {
  QWidget* f = d && d->alive() ? d->frame() : nullptr;
  if (!f) throw KIT_ERROR("screenshot of a window that is not on the screen");
  QPixmap pm = f->grab();
  if (pm.isNull() || !pm.save(qs(png_path), "PNG"))
    throw KIT_ERROR("cannot write the screenshot " + png_path);
}

void screenshot_screen(const dialog* d, const std::string& png_path) {
  QWidget* f = d && d->alive() ? d->frame() : nullptr;
  if (!f) throw KIT_ERROR("screenshot of a window that is not on the screen");
  QWidget* top = f->window();
  QScreen* s = top->screen();
  QPixmap pm = s ? s->grabWindow(top->winId()) : QPixmap();
  if (pm.isNull() || !pm.save(qs(png_path), "PNG"))
    throw KIT_ERROR("cannot write the screenshot " + png_path);
}

int char_unit_width() {
  static int w = 0;
  if (!w) w = std::max(1, QFontMetrics(QApplication::font()).averageCharWidth());
  return w;
}
int char_unit_height() {
  static int h = 0;
  if (!h) h = std::max(1, QFontMetrics(QApplication::font()).height());
  return h;
}

}  // namespace kit
