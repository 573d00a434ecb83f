// What the kit does not tell about a window and the tests want to see:
// whether it is modal, the screen it is centred on, and the document
// windows the main window's area activates. Apart from the
// program's headers, whose field names Qt's keywords would take.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "../gui/focus_probe.h"
#include "gui/kit/kit.h"

namespace gui_test {

bool probe_modal(const kit::dialog* d) { return d->frame() && d->frame()->isModal(); }

// The screen's free area and the window's outer size.
void probe_geometry(const kit::dialog* d, int* sx, int* sy, int* sw, int* sh, int* w, int* h) {
  QRect s = QGuiApplication::primaryScreen()->availableGeometry();
  *sx = s.x();
  *sy = s.y();
  *sw = s.width();
  *sh = s.height();
  QRect f = d->frame()->frameGeometry();
  *w = f.width();
  *h = f.height();
}

namespace {

// The document area, from the first event that reaches it, reports the
// windows it activates. The area is marked with the listener that hears it,
// not just as heard, so that an area one test's listener marked is heard
// again by a later test's (run after a restored layout, one test saw no
// activation at all).
struct activation_listener : QObject {
  // (a number of its own: a new listener may take a freed one's address)
  static inline int made = 0;
  const int number = ++made;
  std::vector<std::string> seen;
  bool eventFilter(QObject* o, QEvent*) override {
    auto* a = qobject_cast<QMdiArea*>(o);
    const QVariant me = number;
    if (a && a->property("probe_listener") != me) {
      a->setProperty("probe_listener", me);
      connect(a, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        if (s) seen.push_back(s->windowTitle().toStdString());
      });
    }
    return false;
  }
};
activation_listener* listener = nullptr;

}  // namespace

void probe_activations_start() {
  delete listener;
  listener = new activation_listener;
  qApp->installEventFilter(listener);
}

std::vector<std::string> probe_activations() {
  return listener ? listener->seen : std::vector<std::string>{};
}

namespace {

// The places (inside, on the screen) a top-level window titled so has from
// the moment it is shown: where it was shown, then each one it moved to.
struct place_listener : QObject {
  std::string title;
  std::vector<kit::placement> seen;
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !w->isWindow() || w->windowTitle().toStdString() != title) return false;
    bool shown = e->type() == QEvent::Show && seen.empty();
    if (shown || (e->type() == QEvent::Move && !seen.empty())) {
      QRect g = w->geometry();
      seen.push_back({g.x(), g.y(), g.width(), g.height(), false});
    }
    return false;
  }
};
place_listener* places = nullptr;

}  // namespace

void probe_places_start(const std::string& title) {
  delete places;
  places = new place_listener;
  places->title = title;
  qApp->installEventFilter(places);
}

std::vector<kit::placement> probe_places() {
  return places ? places->seen : std::vector<kit::placement>{};
}

namespace {

// The main window's marks of modified or not, each of which writes its
// title to the display again.
struct mark_counter : QObject {
  int marks = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ModifiedChange) marks++;
    return false;
  }
};
mark_counter* marks = nullptr;

}  // namespace

void probe_title_marks_start(const kit::dialog* main) {
  delete marks;
  marks = new mark_counter;
  main->frame()->installEventFilter(marks);
}

int probe_title_marks() { return marks ? marks->marks : 0; }

// ---- the user's mouse and keys ----

namespace {

// On a display server with xdotool, the user's input goes through the
// server, so that the window manager and the toolkit's own handling of the
// server's events see it as a user's; elsewhere it goes into the
// toolkit's window, as the platform delivers it.
bool by_server() {
  static const bool yes = QGuiApplication::platformName() == "xcb" && getenv("DISPLAY") &&
                          system("command -v xdotool >/dev/null 2>&1") == 0;
  return yes;
}

// Runs xdotool with these arguments while the loop goes on (it waits for
// the server, which waits for the program); false when it failed.
bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> all{"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = -1;
  bool ended = kit::run_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool point_click(QWidget* w, QPoint at, bool twice) {
  if (by_server()) {
    QPoint g = w->mapToGlobal(at);
    return xdotool({"mousemove", "--sync", std::to_string(g.x()), std::to_string(g.y()), "click", "--repeat",
                    twice ? "2" : "1", "--delay", "60", "1"});
  }
  QWindow* top = w->window()->windowHandle();
  QPoint in = w->mapTo(w->window(), at);
  if (twice) QTest::mouseDClick(top, Qt::LeftButton, Qt::NoModifier, in);
  else QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, in);
  kit::process_events();
  return true;
}

}  // namespace

bool probe_by_server() { return by_server(); }

bool probe_maximised(const kit::dialog* d) { return d->frame() && d->frame()->isMaximized(); }

bool probe_double_click_title(const kit::dialog* d) {
  QWidget* f = d->frame();
  if (!f) return false;
  // A third of the way along the bar: clear of the icon and the buttons.
  const int bar = f->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, f);
  if (!by_server()) return point_click(f, QPoint(f->width() / 3, bar / 2), true);
  // Through the server the two clicks are a double click only if they come
  // close enough in time: a busy machine may hold the tool between them.
  // Once the server has passed on every event the tool sent (a round trip)
  // and the toolkit has handled them, a double click seen has maximised the
  // window; two single clicks have not, and the user clicks twice again.
  for (int tries = 0; tries < 5; tries++) {
    if (!point_click(f, QPoint(f->width() / 3, bar / 2), true)) return false;
    QGuiApplication::sync();
    kit::process_events();
    if (f->isMaximized()) break;
  }
  return true;
}

bool probe_click_menu_bar_restore(const kit::dialog* main) {
  QMenuBar* bar = main->frame()->findChild<QMenuBar*>();
  QWidget* corner = bar ? bar->cornerWidget(Qt::TopRightCorner) : nullptr;
  if (!corner || !corner->isVisible()) return false;
  // The buttons of a maximised window, as the style lays them out.
  QStyleOptionComplex opt;
  opt.initFrom(corner);
  opt.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
  QRect r = corner->style()->subControlRect(QStyle::CC_MdiControls, &opt, QStyle::SC_MdiNormalButton, corner);
  if (r.isEmpty()) return false;
  return point_click(corner, r.center(), false);
}

bool probe_type(const kit::dialog* main, const std::string& text) {
  if (by_server()) return xdotool({"type", "--delay", "20", text}) && xdotool({"key", "Return"});
  focus_probe::keys(main, {"text:" + text, "Return"});
  return true;
}

}  // namespace gui_test

// The keyboard and the window manager (tests/gui/focus_probe.h).
#include "../gui/focus_probe_impl.h"
