// What the kit does not tell about a window and the tests want to see:
// whether it is modal, and the screen it is centred on. Apart from the
// program's headers, whose field names Qt's keywords would take.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

}  // namespace gui_test

// The keyboard and the window manager (tests/gui/focus_probe.h).
#include "../gui/focus_probe_impl.h"
