// What focus_probe.h declares, over Qt: included by one file of each test
// program.
#pragma once
#include <QApplication>
#include <QWidget>

#include "focus_probe.h"

namespace focus_probe {

bool keyboard_on(const kit::item* it) {
  QWidget* w = it ? it->widget() : nullptr;
  return w && QApplication::activeWindow() == w->window() && w->window()->focusWidget() == w;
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

}  // namespace focus_probe
