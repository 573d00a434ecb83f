// The command dialogs under test: each is opened through its show
// function, its items are set as a user would, a button is pressed, and the
// command log is compared line by line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/session.h"
#include "gui/dialogs.h"
#include "gui_env.h"

namespace gui_test {

// The shown dialog of that resource name, or null.
inline kit::dialog* shown(const std::string& name) {
  for (kit::dialog* d : kit::windows())
    if (d->name() == name && d->alive() && d->is_open()) return d;
  return nullptr;
}

inline int count_shown(const std::string& name) {
  int n = 0;
  for (kit::dialog* d : kit::windows())
    if (d->name() == name && d->alive()) n++;
  return n;
}

inline void press(kit::dialog* d, const char* button) { d->press(d->get<kit::button>(button)); }

class DialogTest : public GuiTest {
 protected:
  // Starts the program and logs commands from here on.
  void start_logged() {
    start();
    type("log c cmds");
  }

  // The command log so far, one entry per line.
  std::vector<std::string> log() {
    if (ses_cmd_log) fflush(ses_cmd_log);
    std::vector<std::string> lines;
    std::string text = read_file("cmds.cmd"), cur;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
  }

  // The lines logged after the first skip ones.
  std::vector<std::string> log_from(size_t skip) {
    auto all = log();
    return all.size() > skip ? std::vector<std::string>(all.begin() + long(skip), all.end())
                             : std::vector<std::string>{};
  }

  // Selects a list row by its text; fails the test when there is none.
  void pick(kit::dialog* d, const char* list, const std::string& row) {
    auto* l = d->get<kit::list>(list);
    ASSERT_TRUE(l->select_text(row)) << list << ": no row " << row;
  }
};

}  // namespace gui_test
