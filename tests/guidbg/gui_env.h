// debugger-gui started in this process on the emulated hardware, headless:
// each test boots the real program (its start-up, splash chain, windows),
// types commands into the Command window, and reads what the program
// shows: the session, the command log, window titles, item states and the
// notices the responder answered. Timed steps run at 1/1000 (the program's
// virtual clock), so no test waits on wall-clock seconds.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmd.h"
#include "core/dbg_state.h"
#include "core/editor.h"
#include "core/fe.h"
#include "core/session.h"
#include "gui/cmdline.h"
#include "gui/gui.h"
#include "gui/session.h"
#include "gui/view_window.h"
#include "gui/kit/kit.h"
#include "model/device.h"

namespace hw {
kit::field* gui_command_line();
kit::list_view* gui_command_history();
const char* gui_help_line_text();
const char* gui_error_line_text();
}  // namespace hw

namespace gui_test {

using namespace hw;

inline std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
}

inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A ring line as the session shows it: the bright and normal codes out.
inline std::string plain(const char* line) {
  std::string s;
  for (const char* p = line; *p; p++)
    if (*p != 7 && *p != 15) s += *p;
  return s;
}

class GuiTest : public ::testing::Test {
 protected:
  std::string dir;    // the test's own working folder
  std::string prefs;  // its preference file
  std::string home;
  std::string res_path = DSP_BIN_DIR "/debugger-gui.vr";  // the program's resources
  std::vector<std::string> answers;  // notices' answers, in turn; "Ok" when none is left
  std::function<std::string(const kit::modal_record&, kit::dialog*)> respond;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char tmpl[] = "/tmp/guidbg.XXXXXX";
    dir = mkdtemp(tmpl);
    prefs = dir + "/prefs/" + info->name() + ".ini";
    char cwd[4096];
    home = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    if (chdir(dir.c_str()) != 0) FAIL() << "no folder " << dir;
  }

  void TearDown() override {
    stop_running();
    gui_reset();
    if (chdir(home.c_str()) != 0) perror("chdir");
    std::filesystem::remove_all(dir);
  }

  // Starts the program with these arguments; false when start-up failed
  // (the status is in status_).
  bool boot(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "debugger-gui");
    argv_store = args;
    argv_ptrs.clear();
    for (auto& a : argv_store) argv_ptrs.push_back(a.data());
    argv_ptrs.push_back(nullptr);
    argc_ = int(args.size());
    kit::start_options o;
    o.resource_path = res_path.c_str();
    o.prefs_path = prefs.c_str();
    // Notices of the start-up itself need their answer too.
    kit::set_responder([this](const kit::modal_record& r, kit::dialog* d) {
      if (respond) return respond(r, d);
      if (answers.empty()) return std::string(r.kind == "file" || r.kind == "font" ? "" : "Ok");
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
    status_ = gui_boot(argc_, argv_ptrs.data(), o);
    if (status_ >= 0) return false;
    return true;
  }

  // Boots and runs the splash chain until the start-up file step is over.
  void start(std::vector<std::string> args = {}) {
    ASSERT_TRUE(boot(std::move(args)));
    ASSERT_TRUE(kit::run_until([] { return gui_main_dialog() != nullptr; }, 10000));
    // The start-up file step comes 2 seconds after the main window.
    settle(3);
  }

  // Lets the loop run until the program's timed steps due within so many
  // seconds (of its scaled clock) have run.
  void settle(int seconds) {
    bool done = false;
    kit::post([&] { done = true; }, seconds, 0);
    kit::run_until([&] { return done; }, 10000);
  }

  bool until(const std::function<bool()>& pred, int limit_ms = 10000) {
    return kit::run_until(pred, limit_ms);
  }

  // Types a line into the command line and presses Return.
  void type(const std::string& line) {
    kit::field* f = gui_command_line();
    ASSERT_NE(f, nullptr);
    f->type(line);
    f->key_return();
  }

  // The newest n lines of the session ring, oldest first, as shown.
  std::vector<std::string> ring(int n = 100) {
    std::vector<std::string> out;
    if (!cur_state || !cur_state->ring) return out;
    ses_ring* r = cur_state->ring;
    for (int k = n - 1; k >= 0; k--) {
      const char* l = r->lines[((r->current - k) % SES_RING_LINES + SES_RING_LINES) % SES_RING_LINES];
      out.push_back(plain(l));
    }
    return out;
  }
  std::string session() {
    std::string s;
    for (const auto& l : ring()) s += l + "\n";
    return s;
  }

  // The notices answered so far: their texts.
  std::vector<std::string> notices() {
    std::vector<std::string> v;
    for (const auto& r : kit::modal_log())
      if (r.kind == "notice") v.push_back(r.text);
    return v;
  }

  kit::dialog* window(int kind, int device = -2, int number = -1) {
    view_window* w = win_find(kind, device, number);
    return w ? w->dialog : nullptr;
  }

  // The devices still running are stopped, so that the emulated chips are
  // in debug mode for the next test.
  void stop_running() {
    if (!kit::started() || gui_quitting) return;
    for (int n = 0; n < DEV_LIMIT; n++) {
      if (!dbg_state_table[n] || !dbg_state_table[n]->running) continue;
      char line[32];
      snprintf(line, sizeof line, "force dv%d b", n);
      gui_run_line(line);
      until([n] { return !dbg_state_table[n] || !dbg_state_table[n]->running; }, 5000);
    }
  }

  int status_ = -1;
  int argc_ = 0;
  std::vector<std::string> argv_store;
  std::vector<char*> argv_ptrs;
};

}  // namespace gui_test

namespace gui_test {

// A program on the emulated chip: $40 clears r0, $41..$43 count r0 up in a
// loop that never ends, $44 is a debug instruction.
inline void copy_loop_program(const std::string& dir) {
  std::filesystem::copy_file(DSP_TEST_DATA "/guidbg/data/loop.lod", dir + "/loop.lod");
}

// Whether a menu, submenu or menu entry of the main window can be chosen
// (its menus enabled too), and a palette button.
inline bool menu_enabled(const char* name) {
  auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
  for (kit::menu* m : bar->menus()) {
    if (m->name() == name) return m->enabled();
    if (kit::menu_item* e = m->entry(name)) return e->enabled() && m->enabled();
    if (kit::menu* s = m->submenu(name)) return s->enabled() && m->enabled();
  }
  ADD_FAILURE() << "no menu entry " << name;
  return false;
}

inline bool palette_enabled(const char* name) {
  return gui_main_dialog()->get<kit::palette>("Win_Palette")->get_button(name)->enabled();
}

}  // namespace gui_test
