// What focus_probe.h declares, over Qt: included by one file of each test
// program.
#pragma once
#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "focus_probe.h"

namespace focus_probe {

bool keyboard_on(const kit::item* it) {
  QWidget* w = it ? it->widget() : nullptr;
  return w && QApplication::activeWindow() == w->window() && w->window()->focusWidget() == w;
}

bool main_active(const kit::dialog* main) {
  QWidget* top = main->frame()->window();
  return kit::run_until([&] { return QApplication::activeWindow() == top; }, 60000);
}

void away_and_back(const kit::dialog* main) {
  QWidget* top = main->frame()->window();
  // A window of ours stands for the other program's: hidden, it leaves
  // the program without the keyboard.
  QWidget other;
  other.show();
  other.activateWindow();
  kit::run_until([&] { return QApplication::activeWindow() == &other; });
  other.hide();
  kit::run_until([] { return QApplication::activeWindow() == nullptr; });
  top->activateWindow();
  kit::run_until([&] { return QApplication::activeWindow() == top; });
  kit::process_events();
}

void keys(const kit::dialog* main, const std::vector<std::string>& presses) {
  // The top-level window gets them, as from the display server; the
  // toolkit hands them on to an open menu or the widget with the keyboard.
  QWindow* w = main->frame()->window()->windowHandle();
  for (const std::string& p : presses) {
    if (p.rfind("text:", 0) == 0) {
      for (char c : p.substr(5)) QTest::keyClick(w, c);
    } else if (p == "Alt") {
      // As an X server reports it: the press carries its own modifier,
      // the release none.
      QTest::simulateEvent(w, true, Qt::Key_Alt, Qt::AltModifier, QString(), false);
      QTest::simulateEvent(w, false, Qt::Key_Alt, Qt::NoModifier, QString(), false);
    } else {
      QKeyCombination k = QKeySequence::fromString(QString::fromStdString(p))[0];
      QTest::keyClick(w, k.key(), k.keyboardModifiers());
    }
    kit::process_events();
  }
}

bool menu_open() { return QApplication::activePopupWidget() != nullptr; }

void close_menus() {
  while (QWidget* p = QApplication::activePopupWidget()) {
    p->close();
    kit::process_events();
  }
}

}  // namespace focus_probe
