// What the kit does not tell about a window and the tests want to see:
// whether it is modal, the screen it is centred on, and the document
// windows the main window's area activates. Apart from the
// program's headers, whose field names Qt's keywords would take.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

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

}  // namespace gui_test

// The keyboard and the window manager (tests/gui/focus_probe.h).
#include "../gui/focus_probe_impl.h"
