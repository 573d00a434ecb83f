// A GUI program started in this process, headless: what the debugger's and
// the simulator's GUI tests share. Each test boots the real program (its
// start-up, splash chain, windows), types commands into the Command window,
// and reads what the program shows: the session, window titles, item states
// and the notices the responder answered. Timed steps run on the program's
// virtual clock, which moves with the event loop and not with the wall
// clock: no test waits on wall-clock seconds, and a test's own timed step
// keeps its place among the program's however slowly the machine runs.
//
// The front end is the one of the configuration the test program links
// (DSP_NS); each program's gui_env.h derives its fixture from gui_env_test
// and adds what only that program needs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "focus_probe.h"
#include "gui/cmdline.h"
#include "gui/gui.h"
#include "gui/kit/kit.h"
#include "gui/session.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {
kit::field* gui_command_line();
kit::list_view* gui_command_history();
const char* gui_help_line_text();
const char* gui_error_line_text();
}  // namespace DSP_NS

namespace gui_env {

using namespace DSP_NS;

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

// What a run leaves the user: stopping, resetting and quitting, and neither
// other menus nor Go.
inline void expect_busy_for_a_run() {
  EXPECT_FALSE(menu_enabled("DisplayMenu"));
  EXPECT_FALSE(menu_enabled("M_Exec_Go"));
  EXPECT_TRUE(menu_enabled("M_Exec_Stop"));
  EXPECT_TRUE(menu_enabled("M_File_Quit"));
  EXPECT_FALSE(palette_enabled("Palette_Go"));
  EXPECT_TRUE(palette_enabled("Palette_Stop"));
}

// The key letters of the main window's menus as the program shows them:
// one line per menu and letter that more than one entry share, and one per
// entry without a letter ("File: x: Open, Exit"; "File: none: About").
inline void menu_key_faults(const std::string& menu, const std::vector<kit::item*>& entries,
                            std::vector<std::string>* faults) {
  std::map<char, std::vector<std::string>> by_key;
  for (kit::item* it : entries) {
    auto* m = dynamic_cast<kit::menu*>(it);
    auto* e = dynamic_cast<kit::menu_item*>(it);
    if (!m && !e) continue;
    by_key[m ? m->key() : e->key()].push_back(m ? m->title() : e->title());
    if (m) menu_key_faults(m->title(), m->entries(), faults);
  }
  for (const auto& [key, titles] : by_key) {
    if (key && titles.size() < 2) continue;
    std::string line = menu + ": " + (key ? std::string(1, key) : "none") + ":";
    for (size_t i = 0; i < titles.size(); i++) line += (i ? ", " : " ") + titles[i];
    faults->push_back(line);
  }
}
inline std::vector<std::string> menu_key_faults() {
  std::vector<std::string> faults;
  auto* bar = gui_main_dialog()->get<kit::menu_bar>("Main_Menu_Bar");
  std::vector<kit::item*> menus;
  for (kit::menu* m : bar->menus()) menus.push_back(m);
  menu_key_faults("menu bar", menus, &faults);
  return faults;
}

// One row of a canvas as its draw routine paints it.
struct painted {
  std::string text;
  kit::color fg;
};
// Paints the canvas through its own draw routine: each text run lands in
// the row of its position (blanks at the end taken off). With a count of
// rows, only those from `first` are in what is painted.
inline std::vector<painted> paint(kit::canvas* c, int first = 0, int count = -1) {
  struct recorder : kit::painter {
    kit::font f;
    int top = 0, bottom = -1;  // the pixel rows painted; all when bottom < 0
    std::vector<painted> rows;
    bool exposed(int, int y, int, int h) const override { return bottom < 0 || (y < bottom && y + h > top); }
    void fill(int, int, int, int, kit::color) override {}
    void text(int x, int y, const char* s, size_t n, kit::color c) override {
      size_t r = size_t(y / f.line_height()), col = size_t(x / f.char_width());
      if (rows.size() <= r) rows.resize(r + 1);
      std::string& t = rows[r].text;
      if (t.size() < col) t.resize(col, ' ');
      t.replace(col, std::string::npos, s, n);
      rows[r].fg = c;
    }
    const kit::font& get_font() const override { return f; }
  } rec;
  kit::process_events();  // a pending re-layout first
  rec.f = c->get_font();
  if (count >= 0) {
    rec.top = first * rec.f.line_height();
    rec.bottom = (first + count) * rec.f.line_height();
  }
  if (c->on_draw) c->on_draw(c, rec);
  for (painted& p : rec.rows)
    while (!p.text.empty() && p.text.back() == ' ') p.text.pop_back();
  return rec.rows;
}

// The program's posted events that fire while the event loop turns so
// many times with the program's clock standing still (a probe event posted
// again at once marks each turn): a program that only waits has nothing
// to do then.
inline int events_while_the_clock_stands(int turns) {
  kit::hold_clock(true);
  int left = turns;
  std::function<void()> probe = [&] {
    if (--left > 0) kit::post(probe);
  };
  uint64_t before = kit::events_fired();
  kit::post(probe);
  kit::run_until([&] { return left <= 0; }, 10000);
  kit::hold_clock(false);
  return int(kit::events_fired() - before) - turns;
}

class gui_env_test : public ::testing::Test {
 protected:
  // The program's name (its argv[0] and its resource file's name) and the
  // prefix of the tests' working folders.
  gui_env_test(const char* program, const char* folder_prefix)
      : res_path(std::string(DSP_BIN_DIR "/") + program + ".vr"),
        program_(program),
        folder_prefix_(folder_prefix) {}

  std::string dir;    // the test's own working folder
  std::string prefs;  // its preference file
  std::string home;
  std::string res_path;  // the program's resources
  std::vector<std::string> answers;  // notices' answers, in turn; "Ok" when none is left
  std::function<std::string(const kit::modal_record&, kit::dialog*)> respond;

  // gui_reset (TearDown) undoes the whole program for the next test: the
  // front end's own state and the core's.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string tmpl = "/tmp/" + folder_prefix_ + ".XXXXXX";
    dir = mkdtemp(tmpl.data());
    prefs = dir + "/prefs/" + info->name() + ".ini";
    char cwd[4096];
    home = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    if (chdir(dir.c_str()) != 0) FAIL() << "no folder " << dir;
  }

  void TearDown() override {
    gui_reset();
    if (chdir(home.c_str()) != 0) perror("chdir");
    std::filesystem::remove_all(dir);
  }

  // Starts the program with these arguments; false when start-up failed
  // (the status is in status_).
  bool boot(std::vector<std::string> args = {}) {
    args.insert(args.begin(), program_);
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
    return status_ < 0;
  }

  // Boots and runs the splash chain until the start-up file step is over.
  void start(std::vector<std::string> args = {}) {
    ASSERT_TRUE(boot(std::move(args)));
    ASSERT_TRUE(kit::run_until([] { return gui_main_dialog() != nullptr; }, 10000));
    // The start-up file step comes 2 seconds after the main window.
    settle(3);
  }

  // Lets the loop run until the program's timed steps due within so many
  // seconds (of its virtual clock) have run, and no later one.
  void settle(int seconds) {
    bool done = false;
    kit::post([&] { done = true; }, seconds, 0);
    kit::run_until([&] { return done; }, 10000);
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
      const char* l =
          r->lines[((r->current - k) % SES_RING_LINES + SES_RING_LINES) % SES_RING_LINES];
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

  // Device 0's Output and Input windows, opened by their commands, with
  // their titles (call under ASSERT_NO_FATAL_FAILURE).
  void open_stream_windows(kit::dialog** out, kit::dialog** in) {
    type("woutput");
    type("winput");
    *out = window(WIN_OUTPUT, 0);
    *in = window(WIN_INPUT, 0);
    ASSERT_NE(*out, nullptr);
    ASSERT_NE(*in, nullptr);
    EXPECT_EQ((*out)->title(), "Dv00 Output");
    EXPECT_EQ((*in)->title(), "Dv00 Input");
  }

  // The main window's windows by title, bottom to top.
  static std::vector<std::string> stacking() {
    std::vector<std::string> v;
    for (kit::dialog* d : gui_main_dialog()->get<kit::doc_area>("Main_View")->stacking())
      v.push_back(d->title());
    return v;
  }

  // A command that keeps the program busy, and where the user has the
  // keyboard when it starts.
  struct busy_command {
    const char* what;
    kit::item* keyboard;
    std::function<void()> run;
  };
  // Runs each command from the windows stacked as chosen (titles, bottom
  // to top): afterwards, and once the main window lost and regained the
  // keyboard (as around a notice, or when the user turns to another
  // program and back), they are stacked so still, the keyboard is where it
  // was and the Command window is the active one.
  void expect_stacking_kept(const std::vector<std::string>& chosen,
                            const std::vector<busy_command>& commands) {
    kit::dialog* main = gui_main_dialog();
    auto* area = main->get<kit::doc_area>("Main_View");
    for (const busy_command& c : commands) {
      // As the user left them (again, should a command before have moved
      // them); a command gives the keyboard back to the command line.
      std::vector<kit::dialog*> order;
      for (const std::string& t : chosen)
        for (kit::dialog* d : area->adopted())
          if (d->title() == t) order.push_back(d);
      area->restack(order);
      type("radix h");
      c.keyboard->focus();
      focus_probe::away_and_back(main);
      c.run();
      kit::process_events();
      EXPECT_EQ(stacking(), chosen) << c.what;
      focus_probe::away_and_back(main);
      EXPECT_EQ(stacking(), chosen) << c.what << ", the main window active again";
      EXPECT_TRUE(focus_probe::keyboard_on(c.keyboard)) << c.what;
      EXPECT_EQ(area->active(), window(WIN_COMMAND)) << c.what;
    }
  }

  // Keys pressed in the main window's menus leave the keyboard on the
  // command line: whatever menus opened and closed with how many Escapes,
  // and after an entry ran, also one that stopped a run (start_run starts
  // an endless one), the line typed next runs as typed, none of its
  // letters choosing a menu or an entry of one.
  void expect_menus_give_the_keyboard_back(const std::function<void()>& start_run) {
    kit::dialog* main = gui_main_dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(focus_probe::main_active(main));
    const struct {
      const char* what;
      std::vector<std::string> keys;
      const char* ran;  // the line the entry runs, if any
      bool run;         // chosen while the target runs
    } cases[] = {
        {"Windows > Session", {"Alt+W", "Return"}, "wsession", false},
        // A window the entry opens takes the keyboard as it opens: it
        // goes back to the command line, as after a typed window command.
        {"Windows > Assembly by the arrows", {"Alt+W", "Down", "Down", "Down", "Return"}, "wasm", false},
        {"Windows > Stack by its letter", {"Alt+W", "K"}, "wstack", false},
        {"Windows > Session after a menu closed with one Escape",
         {"Alt+F", "Esc", "Alt+W", "Return"}, "wsession", false},
        {"Windows > Session after a menu closed with two", {"Alt+F", "Esc", "Esc", "Alt+W", "Return"},
         "wsession", false},
        {"two menus closed, the first with one Escape", {"Alt+F", "Esc", "Alt+W", "Esc", "Esc"}, nullptr,
         false},
        {"Execute > Stop after a menu closed with one Escape", {"Alt+F", "Esc", "Alt+E", "P"}, nullptr,
         true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      type("radix h");
      if (c.run) {
        start_run();
        ASSERT_TRUE(cur_state && cur_state->running);
      }
      kit::modal_log_clear();
      focus_probe::keys(main, c.keys);
      if (c.ran) {
        EXPECT_STREQ(gui_history_entry(0), c.ran);
      }
      if (c.run) {
        EXPECT_TRUE(kit::run_until([] { return !cur_state->running; }, 20000));
      }
      std::string before = gui_history_entry(0);
      focus_probe::keys(main, {"text:display pc", "Return"});
      EXPECT_STREQ(gui_history_entry(0), "display pc");
      EXPECT_EQ(gui_history_entry(1), before);
      EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
      EXPECT_TRUE(notices().empty()) << ::testing::PrintToString(notices());
    }
  }

  // Stop, as the Execute menu chooses it, and the run's end.
  void stop_run() {
    if (!cur_state || !cur_state->running) return;
    kit::command_issue("M_Exec_Stop");
    ASSERT_TRUE(kit::run_until([] { return !cur_state->running; }, 20000));
  }

  // Every menu of the bar opened by its key and closed with one Escape, and
  // Alt pressed and released alone: the bar keeps no keyboard of its own.
  // Idle, the line typed next runs as typed, none of its letters choosing a
  // menu or an entry. While a target runs (start_run starts an endless
  // run; the menus but File and Execute are disabled then), the letters
  // typed reach no menu ("fx", File > Exit, would ask whether to quit) and
  // once Stop ended the run the line typed runs as typed.
  void expect_no_keyboard_left_on_the_menu_bar(const std::function<void()>& start_run) {
    kit::dialog* main = gui_main_dialog();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(focus_probe::main_active(main));
    std::vector<std::vector<std::string>> presses;
    for (kit::menu* m : main->get<kit::menu_bar>("Main_Menu_Bar")->menus())
      presses.push_back({std::string("Alt+") + char(std::toupper(m->key())), "Esc"});
    presses.push_back({"Alt"});
    ASSERT_GE(presses.size(), 7u);
    // A question that opens all the same is refused, the program kept.
    respond = [](const kit::modal_record&, kit::dialog*) { return std::string("Cancel"); };
    for (bool running : {false, true}) {
      for (const auto& p : presses) {
        SCOPED_TRACE((running ? "running: " : "idle: ") + p[0] + (p.size() > 1 ? ", Esc" : ""));
        type("radix h");
        if (running) {
          start_run();
          ASSERT_TRUE(cur_state && cur_state->running);
        }
        kit::modal_log_clear();
        focus_probe::keys(main, p);
        EXPECT_FALSE(focus_probe::menu_open());
        if (running) {
          focus_probe::keys(main, {"text:fx"});
          EXPECT_FALSE(focus_probe::menu_open());
          EXPECT_TRUE(kit::modal_log().empty()) << kit::modal_log().front().text;
          EXPECT_TRUE(cur_state->running);
          focus_probe::close_menus();
          stop_run();
        }
        focus_probe::keys(main, {"text:display pc", "Return"});
        EXPECT_FALSE(focus_probe::menu_open());
        EXPECT_STREQ(gui_history_entry(0), "display pc");
        if (!running) {
          EXPECT_STREQ(gui_history_entry(1), "radix h");
        }
        EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
        EXPECT_TRUE(kit::modal_log().empty()) << kit::modal_log().front().text;
        // What a failure left behind does not carry over to the next case.
        focus_probe::close_menus();
        gui_command_line()->set_text("");
        gui_command_line()->focus();
        stop_run();
      }
    }
  }

  int status_ = -1;
  int argc_ = 0;
  std::vector<std::string> argv_store;
  std::vector<char*> argv_ptrs;

 private:
  std::string program_;
  std::string folder_prefix_;
};

}  // namespace gui_env
