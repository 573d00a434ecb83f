// The command dialogs under test: each is opened through its show
// function, its items are set as a user would, a button is pressed, and the
// command log is compared line by line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "base/session.h"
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

// Each menu entry or palette button shows its dialog (closed again).
inline void entries_show(std::initializer_list<std::pair<const char*, const char*>> entries) {
  for (auto [entry, name] : entries) {
    EXPECT_EQ(kit::command_issue(entry), 1) << entry;
    kit::dialog* d = shown(name);
    ASSERT_NE(d, nullptr) << entry;
    press(d, "Cancel");
  }
}

// Runs fn with the current device type's core flags replaced: the hardware
// models all have the same, the debug ports of other families are made up.
inline void with_core_flags(uint32_t flags, const std::function<void()>& fn) {
  const device_type* real = cur_type;
  device_type t = *real;
  t.core_flags = flags;
  t.core_flags_get = nullptr;
  cur_type = &t;
  fn();
  cur_type = real;
}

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
