// The headless platform's own screen is 800x600, smaller than the main
// window the resources give, which would be fitted into it: the GUI tests
// lay their windows out on a screen that holds the main window, as a
// desktop's does. A platform asked for otherwise is left alone.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

inline void headless_screen() {
  const char* p = getenv("QT_QPA_PLATFORM");
  if (p && strcmp(p, "offscreen") != 0) return;
  setenv("QT_QPA_PLATFORM", (std::string("offscreen:configfile=") + DSP_TEST_DATA "/gui/offscreen.json").c_str(), 1);
}
