// Faults of the start-up, the preferences, the resource file and the saves
// that both GUI programs must take the same way: each case is a member of
// a fixture template over the program's own fixture, and each program's
// test file runs them all.
#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <sstream>

#include "../fifo_guard.h"
#include "../signal_child.h"
#include "platform/rewrite.h"
#include "gui_env_common.h"

namespace gui_faults {

using namespace gui_env;

// Counts the enabled-state changes of every widget while it lives.
struct enable_counter : QObject {
  int changes = 0;
  enable_counter() { QCoreApplication::instance()->installEventFilter(this); }
  ~enable_counter() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) changes++;
    return false;
  }
};

template <class Fixture>
class cases : public Fixture {
 protected:
  // The preference file as a hand or a damaged disk left it, before boot.
  void write_prefs(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(this->prefs).parent_path());
    write_file(this->prefs, text);
  }

  std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The view windows open, by kind (the main window and the root's record
  // left out).
  std::vector<int> window_kinds() {
    std::vector<int> v;
    for (kit::dialog* d : kit::windows())
      if (view_window* w = win_record(d))
        if (w->kind != WIN_MAIN && w->kind != WIN_PLACEHOLDER) v.push_back(w->kind);
    std::sort(v.begin(), v.end());
    return v;
  }

  // A copy of the program's resource files in the test's folder, with
  // texts of them replaced; the program then loads the copy.
  struct change {
    const char* file;
    std::string from, to;
  };
  void damage_resources(const std::vector<change>& changes) {
    std::string copy = this->dir + "/res";
    std::filesystem::create_directories(copy);
    for (const auto& e : std::filesystem::directory_iterator(DSP_BIN_DIR))
      if (e.path().extension() == ".vr")
        std::filesystem::copy_file(e.path(), copy + "/" + e.path().filename().string());
    for (const change& c : changes) {
      std::string text = read_file(copy + "/" + c.file);
      size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.from;
      text.replace(at, c.from.size(), c.to);
      write_file(copy + "/" + c.file, text);
    }
    this->res_path = copy + "/" + std::filesystem::path(this->res_path).filename().string();
  }

  // ---- the cases ----

  // TERM, HUP or INT while "save s" writes: the program ends by that signal,
  // the old file stays whole and no temporary file is left beside it. The
  // save is held where its file outgrows a size limit.
  void signal_during_save() {
    this->start();
    this->type("save s held.sta");
    std::string good = read_file(this->dir + "/held.sta");
    ASSERT_GT(good.size(), 2 * 4096u);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(strsignal(sig));
      int status = signal_child::end_with_own_handlers(sig, [&] {
        // The handlers the program installs at its start, as when started
        // with sig's default action (the test program may have been started
        // ignoring it, which the program leaves so).
        plat::rewrite_clean_up_on_signals();
        struct rlimit limit {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, [](int) { signal_child::hold_here(); });
        this->type("save s held.sta");
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_TRUE(read_file(this->dir + "/held.sta") == good);
      for (const std::string& name : files_in(this->dir))
        EXPECT_EQ(name.rfind("held.sta.", 0), std::string::npos) << name;
    }
  }

  // Window records written the way the program saves them.
  static std::string window_records(const std::vector<std::pair<int, int>>& kind_and_number, int dev) {
    std::string recs;
    int n = 0;
    for (auto [kind, number] : kind_and_number) {
      std::string k = std::to_string(++n);
      recs += k + "\\WinType=" + std::to_string(kind) + "\n" + k + "\\WinNum=" + std::to_string(number) +
              "\n" + k + "\\DevNum=" + std::to_string(dev) + "\n" + k + "\\Placement\\X=" + k + "\n" + k +
              "\\Placement\\Y=" + k + "\n" + k + "\\Placement\\Width=300\n" + k +
              "\\Placement\\Height=200\n";
    }
    return "[WinPos]\n" + recs + "size=" + std::to_string(n) + "\n";
  }

  // Records whose lines fail when run (here Memory windows whose resource
  // lacks an item): one notice for all of them, each error still in the
  // session; the windows that do come back are there.
  void failing_records_in_one_notice() {
    ASSERT_NO_FATAL_FAILURE(
        damage_resources({{"win-data.vr", "name=\"Mem_Scroll\"", "name=\"Mem_Scroll_Renamed\""}}));
    // More windows than one turn of the loop restores: the failures of
    // every turn come in the one notice.
    const int watches = 120;
    std::vector<std::pair<int, int>> recs{{WIN_MEMORY, 1}};
    for (int i = 1; i <= watches; i++) recs.push_back({WIN_WATCH, i});
    recs.insert(recs.end(), {{WIN_MEMORY, 2}, {WIN_MEMORY, 3}});
    write_prefs("[General]\nSavePos=1\n\n" + window_records(recs, 0));
    this->start();
    std::vector<std::string> got = this->notices();
    ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
    std::vector<std::string> lines;
    std::istringstream in(got[0]);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << got[0];
    for (const std::string& l : lines) {
      EXPECT_TRUE(has(l, "\"Mem_Scroll\"")) << l;
      EXPECT_TRUE(has(this->session(), l)) << l;
    }
    EXPECT_EQ(window_kinds(), std::vector<int>(watches, WIN_WATCH));
  }

  // Restoring a layout does not take every window busy and idle again for
  // each line it replays: the windows' enabled state changes no more often
  // than there are windows, not with their square.
  void restore_does_not_walk_every_window_per_line() {
    const int n = 40;
    std::vector<std::pair<int, int>> recs;
    for (int i = 1; i <= n; i++) recs.push_back({WIN_WATCH, i});
    write_prefs("[General]\nSavePos=1\n\n" + window_records(recs, 0));
    ASSERT_TRUE(this->boot());
    int changes = 0;
    {
      enable_counter count;
      ASSERT_TRUE(kit::run_until([] { return gui_main_dialog() != nullptr; }, 10000));
      changes = count.changes;
    }
    this->settle(3);
    std::vector<int> kinds = window_kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), int(WIN_WATCH)), n);
    EXPECT_LT(changes, n) << "the windows went busy and idle per replayed line";
  }

  // An array length far beyond the records present: only the records the
  // file has are read, and the program starts with them.
  void huge_array_lengths() {
    write_prefs("[General]\nSavePos=1\n\n[Devices]\nsize=2000000000\n\n[WinPos]\n"
                "1\\WinType=" + std::to_string(WIN_SESSION) + "\n1\\WinNum=0\n1\\DevNum=-1\n"
                "1\\Placement\\X=0\n1\\Placement\\Y=0\n1\\Placement\\Width=400\n1\\Placement\\Height=200\n"
                "1999999999\\WinType=" + std::to_string(WIN_COMMAND) + "\n1999999999\\WinNum=0\n"
                "1999999999\\DevNum=-1\n1999999999\\Placement\\X=0\n1999999999\\Placement\\Y=210\n"
                "1999999999\\Placement\\Width=400\n1999999999\\Placement\\Height=150\n"
                "size=2000000000\n");
    this->start();
    EXPECT_EQ(window_kinds(), (std::vector<int>{WIN_COMMAND, WIN_SESSION}));
    EXPECT_EQ(kit::prefs_root()->array("WinPos", false)->present(INT_MAX), (std::vector<int>{0, 1999999998}));
    EXPECT_TRUE(kit::prefs_root()->array("Devices", false)->present(INT_MAX).empty());
  }

  // Positions and sizes far off the screen come back on it: the main window
  // with its frame on the screen's available area, a window inside the main
  // window inside its visible area.
  void restored_placements_stay_on_the_screen() {
    write_prefs("[General]\nSavePos=1\n\n[MainWin]\nPlacement\\X=-3000\nPlacement\\Y=-2000\n"
                "Placement\\Width=2147483647\nPlacement\\Height=300\n\n[WinPos]\n"
                "1\\WinType=" + std::to_string(WIN_SESSION) + "\n1\\WinNum=0\n1\\DevNum=-1\n"
                "1\\Placement\\X=-3000\n1\\Placement\\Y=99999\n1\\Placement\\Width=2147483647\n"
                "1\\Placement\\Height=2147483647\n"
                "2\\WinType=" + std::to_string(WIN_COMMAND) + "\n2\\WinNum=0\n2\\DevNum=-1\n"
                "2\\Placement\\X=40\n2\\Placement\\Y=30\n2\\Placement\\Width=300\n2\\Placement\\Height=150\n"
                "3\\WinType=" + std::to_string(WIN_STACK) + "\n3\\WinNum=0\n3\\DevNum=0\n"
                "3\\Placement\\X=50\n3\\Placement\\Y=5000\n3\\Placement\\Width=300\n3\\Placement\\Height=150\n"
                "size=3\n");
    this->start();
    // The saved corner lies on no screen: the primary one takes the window.
    kit::placement area = kit::screen_area(-3000, -2000);
    ASSERT_GT(area.w, 0);
    kit::placement m = gui_main_dialog()->outer_placement();
    EXPECT_GE(m.x, area.x);
    EXPECT_GE(m.y, area.y);
    EXPECT_LE(m.x + m.w, area.x + area.w);
    EXPECT_EQ(m.w, area.w);
    EXPECT_EQ(gui_main_dialog()->get_placement().h, 300);
    auto* view = gui_main_dialog()->get<kit::doc_area>("Main_View");
    kit::placement s = this->window(WIN_SESSION)->get_placement();
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.w, view->view_width());
    EXPECT_EQ(s.h, view->view_height());
    // A window that fits stays where it was.
    kit::placement c = this->window(WIN_COMMAND)->get_placement();
    EXPECT_EQ(c.x, 40);
    EXPECT_EQ(c.y, 30);
    EXPECT_EQ(c.w, 300);
    // One below the visible area comes up to its bottom, whatever room the
    // screen has below the main window.
    ASSERT_NE(this->window(WIN_STACK), nullptr);
    kit::placement st = this->window(WIN_STACK)->get_placement();
    EXPECT_EQ(st.x, 50);
    EXPECT_EQ(st.y + st.h, view->view_height());
    EXPECT_EQ(st.h, 150);
  }

  // The saved devices come back by their device lines, which redefine
  // device 0 and empty sessions: what the start-up printed, the banner
  // first, stays in front of the session all the same.
  void restore_keeps_the_banner() {
    std::string devices = "[Devices]\n";
    for (int d : {0, 1}) {
      std::string k = std::to_string(d + 1) + "\\";
      devices += k + "DevNum=" + std::to_string(d) + "\n" + k + "CCNum=" + std::to_string(d) + "\n" +
                 k + "TMSNum=0\n" + k + "ChainPos=0\n" + k + "DevType=0\n";
    }
    write_prefs("[General]\nSavePos=1\n\n" + devices + "size=2\n\n" +
                window_records({{WIN_SESSION, 0}, {WIN_COMMAND, 0}}, -1));
    this->start();
    ASSERT_TRUE(dev_defined(1));
    std::string shown = this->session();
    size_t at = shown.find(std::string(dev_banner) + "\n");
    EXPECT_NE(at, std::string::npos) << shown;
    EXPECT_LT(at, shown.find("wsession\n")) << shown;
  }

  // SavePos set and no window that could come back: the Session and
  // Command windows, as without a saved layout.
  void no_usable_window_records_give_the_default_pair() {
    const std::string session_kind = std::to_string(WIN_SESSION);
    const char* bodies[] = {
        "",                                                          // SavePos alone
        "[WinPos]\n1\\WinType=13\n1\\WinNu",                        // cut inside WinPos
        "[WinPos]\n1\\WinType=99\n1\\WinNum=0\n1\\DevNum=-1\n1\\Placement\\X=0\n1\\Placement\\Y=0\n"
        "1\\Placement\\Width=9\n1\\Placement\\Height=9\n2\\WinType=13\n2\\WinNum=0\nsize=2\n",  // invalid
    };
    for (const char* body : bodies) {
      SCOPED_TRACE(body);
      write_prefs(std::string("[General]\nSavePos=1\n\n") + body);
      this->start();
      EXPECT_EQ(window_kinds(), (std::vector<int>{WIN_COMMAND, WIN_SESSION}));
      EXPECT_EQ(std::string(gui_history_entry(0)), "wcommand");
      EXPECT_EQ(std::string(gui_history_entry(1)), "wsession");
      gui_reset();
    }
  }

  // Preferences > OK on a folder that cannot take the file: a notice then,
  // with the file and why.
  void preferences_that_cannot_be_written_are_reported_at_once() {
    write_file(this->dir + "/blocker", "a file where the folder should be\n");
    this->prefs = this->dir + "/blocker/zelt/" + "prefs.ini";
    this->start();
    ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
    kit::dialog* p = nullptr;
    for (kit::dialog* d : kit::windows())
      if (d->name() == "AppPrefs") p = d;
    ASSERT_NE(p, nullptr);
    p->get<kit::toggle>("Save_Pos")->set_on(true);
    p->press(p->get<kit::button>("Ok"));
    std::vector<std::string> got = this->notices();
    ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
    EXPECT_TRUE(has(got[0], this->prefs)) << got[0];
    EXPECT_TRUE(has(got[0], "Not a directory")) << got[0];
  }

  // A preference file that is no plain file (a pipe nobody writes to, a
  // folder) or too large to read whole is neither read nor written: the
  // program starts at once with the defaults, and Preferences > OK says
  // which file and why, the file left as it was.
  void preferences_that_are_no_plain_file_are_left_alone() {
    std::filesystem::create_directories(std::filesystem::path(this->prefs).parent_path());
    const std::string layout = "[General]\nSavePos=1\n\n" + window_records({{WIN_WATCH, 1}}, 0);
    for (const char* kind : {"pipe", "folder", "large"}) {
      SCOPED_TRACE(kind);
      std::string why;
      std::unique_ptr<fifo_guard> pipe;
      if (kind == std::string("pipe")) {
        pipe = std::make_unique<fifo_guard>(this->prefs);
        why = "Not a regular file";
      } else if (kind == std::string("folder")) {
        std::filesystem::create_directory(this->prefs);
        why = "Is a folder, not a file";
      } else {
        // A layout at its start, then holes to 2 GB.
        write_prefs(layout);
        std::filesystem::resize_file(this->prefs, 2LL << 30);
        why = "larger than";
      }
      this->start();
      EXPECT_EQ(window_kinds(), (std::vector<int>{WIN_COMMAND, WIN_SESSION}));
      ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
      kit::dialog* p = nullptr;
      for (kit::dialog* d : kit::windows())
        if (d->name() == "AppPrefs") p = d;
      ASSERT_NE(p, nullptr);
      p->get<kit::toggle>("Save_Pos")->set_on(true);
      p->press(p->get<kit::button>("Ok"));
      std::vector<std::string> got = this->notices();
      ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
      EXPECT_TRUE(has(got[0], this->prefs + ": " + why)) << got[0];
      gui_reset();
      struct stat st;
      ASSERT_EQ(stat(this->prefs.c_str(), &st), 0);
      if (pipe) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(pipe->readers.load(), 0);
        pipe.reset();
      } else if (kind == std::string("folder")) {
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        std::filesystem::remove(this->prefs);
      } else {
        EXPECT_EQ(st.st_size, 2LL << 30);
        std::filesystem::remove(this->prefs);
      }
      kit::modal_log_clear();
    }
  }

  // A layout that cannot be saved at quit: the notice and the error stream
  // name the file and the reason.
  void a_failed_layout_save_names_the_file() {
    write_file(this->dir + "/blocker", "a file where the folder should be\n");
    this->prefs = this->dir + "/blocker/zelt/prefs.ini";
    this->start();
    ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
    for (kit::dialog* d : kit::windows())
      if (d->name() == "AppPrefs") {
        d->get<kit::toggle>("Save_Pos")->set_on(true);
        d->press(d->get<kit::button>("Ok"));
      }
    kit::modal_log_clear();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(kit::command_issue("M_File_Quit"), 1);
    ASSERT_TRUE(kit::run_until([] { return gui_quitting != 0; }));
    std::string err = ::testing::internal::GetCapturedStderr();
    const std::string want = "Error saving window positions: cannot write " + this->prefs + ": Not a directory";
    std::vector<std::string> got = this->notices();
    ASSERT_EQ(got.size(), 2u) << ::testing::PrintToString(got);
    EXPECT_EQ(got[1], want);
    EXPECT_TRUE(has(err, want + "\n")) << err;
  }

  // A preference file with a line the store cannot read: the layout is
  // written over it at quit with no word of a failed write, and a second
  // save writes again.
  void damaged_preferences_are_written_at_quit() {
    for (const char* damage : {"a line without an equals sign\n", "[Unclosed\nX=1\n"}) {
      SCOPED_TRACE(damage);
      write_prefs(std::string("[General]\nSavePos=1\n") + damage);
      this->start();
      kit::modal_log_clear();
      ::testing::internal::CaptureStderr();
      ASSERT_EQ(kit::command_issue("M_File_Quit"), 1);
      ASSERT_TRUE(kit::run_until([] { return gui_quitting != 0; }));
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(this->notices(), std::vector<std::string>{"Are you sure you want to quit?"});
      EXPECT_FALSE(has(err, "Error saving")) << err;
      gui_reset();
      std::string text = read_file(this->prefs);
      EXPECT_TRUE(has(text, "SavePos=1")) << text;
      EXPECT_TRUE(has(text, "[WinPos]")) << text;
      std::filesystem::remove(this->prefs);
    }
  }

  // A saved layout cut short, as a full disk or a crash leaves it: its last
  // line without its end and the array's length (written after its
  // records) lost. The records before the cut come back, the one the cut
  // went through does not; one notice names where the file is kept as it
  // was; the quit's save writes the layout of the windows that came back,
  // and the copy stays whole beside it. Cut at a line's end, the records
  // before it all come back.
  void a_layout_cut_short_comes_back_as_far_as_it_can_be_read() {
    const int watches = 30;
    std::vector<std::pair<int, int>> recs;
    for (int i = 1; i <= watches; i++) recs.push_back({WIN_WATCH, i});
    const std::string whole = "[General]\nSavePos=1\n\n" + window_records(recs, 0);
    // Cut in record 20's window number ("20\WinNum=20" read as 2), then
    // just before record 20.
    const size_t in_line = whole.find("20\\WinNum=20\n") + strlen("20\\WinNum=2");
    const size_t at_line = whole.find("20\\WinType=");
    for (size_t at : {in_line, at_line}) {
      SCOPED_TRACE(at == in_line ? "cut in a line" : "cut at a line's end");
      const std::string cut = whole.substr(0, at);
      write_prefs(cut);
      this->start();
      std::vector<int> numbers;
      for (int i = 1; i <= watches; i++)
        if (this->window(WIN_WATCH, 0, i)) numbers.push_back(i);
      std::vector<int> want;
      for (int i = 1; i <= 19; i++) want.push_back(i);
      EXPECT_EQ(numbers, want);
      EXPECT_EQ(window_kinds(), std::vector<int>(19, WIN_WATCH));
      const std::string kept = this->prefs + ".damaged";
      EXPECT_EQ(this->notices(),
                std::vector<std::string>{"The preference file was cut short: what could be read of it is "
                                         "used, and the file as it was is kept as " + kept});
      EXPECT_EQ(read_file(kept), cut);
      ASSERT_EQ(kit::command_issue("M_File_Quit"), 1);
      ASSERT_TRUE(kit::run_until([] { return gui_quitting != 0; }));
      gui_reset();
      std::string text = read_file(this->prefs);
      EXPECT_TRUE(has(text, "size=19\n")) << text;
      EXPECT_EQ(read_file(kept), cut);
      std::filesystem::remove(kept);
      std::filesystem::remove(this->prefs);
    }
  }

  // The same at full size: a layout of 1,002 windows (the Session and
  // Command windows, then 1,000 Watch windows, each record with every field
  // the program writes for it, no font among them) cut to its first
  // 150,000 bytes, in the middle of a record, its array's length lost with the
  // end. Every record before the cut comes back, as read off the bytes kept
  // here; the one notice names the kept copy; the quit writes the windows
  // that came back, and the copy still holds every record of the cut file.
  void a_large_layout_cut_short_comes_back_as_far_as_it_can_be_read() {
    const int watches = 1000;
    std::string whole = "[General]\nSavePos=1\n\n[WinPos]\n";
    std::vector<size_t> ends;  // where each record's lines end
    std::vector<int> numbers;  // each record's window number, 0 for the pair
    auto add = [&](int kind, int number, int dev, int x, int y, int w, int h) {
      const std::string k = std::to_string(ends.size() + 1) + "\\";
      for (const auto& [key, value] :
           std::vector<std::pair<std::string, std::string>>{{"DevNum", std::to_string(dev)},
                                                            {"Placement\\Height", std::to_string(h)},
                                                            {"Placement\\Maximised", "0"},
                                                            {"Placement\\Width", std::to_string(w)},
                                                            {"Placement\\X", std::to_string(x)},
                                                            {"Placement\\Y", std::to_string(y)},
                                                            {"WinFont", ""},
                                                            {"WinNum", std::to_string(number)},
                                                            {"WinType", std::to_string(kind)},
                                                            {"defWinFont", "1"}})
        whole += k + key + "=" + value + "\n";
      ends.push_back(whole.size());
      numbers.push_back(kind == WIN_WATCH ? number : 0);
    };
    add(WIN_SESSION, 0, -1, 0, 0, 700, 300);
    add(WIN_COMMAND, 0, -1, 0, 310, 700, 200);
    for (int i = 1; i <= watches; i++) add(WIN_WATCH, i, 0, 10 + i % 40 * 12, 20 + i % 30 * 14, 520, 220);
    whole += "size=" + std::to_string(ends.size()) + "\n";
    // As long as the program's own (186,430 bytes), cut as that was.
    ASSERT_GT(whole.size(), 180000u);
    ASSERT_LT(whole.size(), 190000u);
    const size_t at = 150000;
    const std::string cut = whole.substr(0, at);
    ASSERT_NE(cut.back(), '\n');
    std::vector<int> want;  // the watches whose records end before the cut
    for (size_t i = 0; i < ends.size(); i++)
      if (ends[i] <= at && numbers[i]) want.push_back(numbers[i]);
    ASSERT_GT(want.size(), 750u);
    ASSERT_LT(want.size(), size_t(watches));
    write_prefs(cut);
    this->start();
    ASSERT_TRUE(kit::run_until([] { return !pref_restore_windows_pending(); }, 600000));
    std::vector<int> got;
    for (kit::dialog* d : kit::windows())
      if (view_window* w = win_record(d))
        if (w->kind == WIN_WATCH) got.push_back(w->number);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_NE(this->window(WIN_SESSION), nullptr);
    EXPECT_NE(this->window(WIN_COMMAND), nullptr);
    const std::string kept = this->prefs + ".damaged";
    const std::vector<std::string> told{
        "The preference file was cut short: what could be read of it is used, and the file as it was is "
        "kept as " + kept};
    EXPECT_EQ(this->notices(), told);
    EXPECT_TRUE(read_file(kept) == cut);
    ASSERT_EQ(kit::command_issue("M_File_Quit"), 1);
    ASSERT_TRUE(kit::run_until([] { return gui_quitting != 0; }));
    // Said once: the quit asks its question and nothing else.
    std::vector<std::string> after = told;
    after.push_back("Are you sure you want to quit?");
    EXPECT_EQ(this->notices(), after);
    gui_reset();
    const std::string text = read_file(this->prefs);
    const size_t records = want.size() + 2;
    EXPECT_TRUE(has(text, "\nsize=" + std::to_string(records) + "\n"));
    size_t types = 0;
    for (size_t p = text.find("\\WinType="); p != std::string::npos; p = text.find("\\WinType=", p + 1)) types++;
    EXPECT_EQ(types, records);
    EXPECT_TRUE(read_file(kept) == cut);
    EXPECT_FALSE(std::filesystem::exists(kept + "-2"));
    std::filesystem::remove(kept);
    std::filesystem::remove(this->prefs);
  }

  // A resource file that lacks an item a window or dialog asks for: a
  // notice naming the file and the item, no such window or dialog, and the
  // session goes on.
  void missing_resource_items_refuse_the_window() {
    ASSERT_NO_FATAL_FAILURE(damage_resources({
        {"win-data.vr", "name=\"Mem_Scroll\"", "name=\"Mem_Scroll_Renamed\""},
        {"zelt-common.vr", "name=\"Save_Pos\"", "name=\"Save_Pos_Renamed\""},
    }));
    this->start();
    this->type("wmemory x");
    std::vector<std::string> got = this->notices();
    ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
    EXPECT_TRUE(has(got[0], this->dir + "/res/win-data.vr")) << got[0];
    EXPECT_TRUE(has(got[0], "\"Mem_Scroll\"")) << got[0];
    EXPECT_EQ(this->window(WIN_MEMORY), nullptr);
    EXPECT_EQ(kit::command_issue("M_File_Pref"), 1);
    got = this->notices();
    ASSERT_EQ(got.size(), 2u) << ::testing::PrintToString(got);
    EXPECT_TRUE(has(got[1], "zelt-common.vr")) << got[1];
    EXPECT_TRUE(has(got[1], "\"Save_Pos\"")) << got[1];
    for (kit::dialog* d : kit::windows()) EXPECT_NE(d->name(), "AppPrefs");
    // The rest works as before, the same window again refused the same way.
    this->type("wwatch r0");
    EXPECT_NE(this->window(WIN_WATCH), nullptr);
    this->type("wmemory x");
    EXPECT_EQ(this->notices().size(), 3u);
    EXPECT_EQ(this->window(WIN_MEMORY), nullptr);
  }

  // A resource file larger than the kit reads whole is refused by name, and
  // the start-up ends with status 1.
  void oversized_resource_file_ends_the_start_up() {
    ASSERT_NO_FATAL_FAILURE(damage_resources(
        {{"zelt-common.vr", "</resources>", "<!--" + std::string(4 << 20, 'x') + "--></resources>"}}));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(this->boot());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(this->status_, 1);
    EXPECT_EQ(out, "resource file " + this->dir + "/res/zelt-common.vr:0: larger than 4194304 bytes\n");
  }

  // The main window itself: nothing goes on without it, so the notice is
  // followed by the end of the program with status 1, which leaves the
  // saved layout as it was. The items it is checked for as it is built
  // are the ones the program reaches by name later on too (the run's
  // status bar, the palette's buttons), so that none of them is missed in
  // the middle of a command or a run. file "": the program's own.
  void missing_main_window_item_ends_the_program(std::string file, const std::string& item) {
    if (file.empty()) file = std::filesystem::path(this->res_path).filename().string();
    ASSERT_NO_FATAL_FAILURE(
        damage_resources({{file.c_str(), "name=\"" + item + "\"", "name=\"" + item + "_Renamed\""}}));
    const std::string layout = "[General]\nSavePos=1\n\n" + window_records({{WIN_WATCH, 2}}, 0);
    write_prefs(layout);
    ASSERT_TRUE(this->boot());
    // The program's own loop until it ends (a stop long after it should
    // have, if it does not).
    kit::post([] { kit::quit(99); }, 10000, 0);
    EXPECT_EQ(kit::run(), 1);
    EXPECT_TRUE(gui_quitting);
    std::vector<std::string> got = this->notices();
    ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
    EXPECT_TRUE(has(got[0], this->dir + "/res/" + file + ":")) << got[0];
    EXPECT_TRUE(has(got[0], "\"" + item + "\"")) << got[0];
    EXPECT_EQ(gui_main_dialog(), nullptr);
    EXPECT_EQ(read_file(this->prefs), layout);
  }

  // A menu entry renamed in the resource issues no selector: the start-up
  // names it with its file in a notice, and the program goes on.
  void renamed_menu_entry_is_named_at_start_up() {
    ASSERT_NO_FATAL_FAILURE(damage_resources(
        {{"zelt-common.vr", "name=\"M_Exec_Reset_Dev\"", "name=\"M_Exec_Reset_Device\""}}));
    this->start();
    std::vector<std::string> got = this->notices();
    ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
    EXPECT_TRUE(has(got[0], this->dir + "/res/zelt-common.vr:")) << got[0];
    EXPECT_TRUE(has(got[0], "\"M_Exec_Reset_Device\" is no selector")) << got[0];
    ASSERT_NE(gui_main_dialog(), nullptr);
    this->type("wwatch r0");
    EXPECT_NE(this->window(WIN_WATCH), nullptr);
  }

  // The file choosers' "Filter Types" lives in zelt-common.vr: a notice
  // about it names that file, for an entry it lacks and for the whole
  // dictionary renamed (then among the files it was looked for in).
  void missing_filter_types_name_the_file_that_holds_them() {
    const struct {
      const char* from;
      const char* to;
      const char* said;
    } cases[] = {
        {"key=\"Macro\"", "key=\"Macros\"", "dictionary \"Filter Types\" has no \"Macro\""},
        {"name=\"Filter Types\"", "name=\"Filter Kinds\"", "no dictionary \"Filter Types\""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.to);
      std::filesystem::remove_all(this->dir + "/res");
      ASSERT_NO_FATAL_FAILURE(damage_resources({{"zelt-common.vr", c.from, c.to}}));
      this->start();
      kit::modal_log_clear();
      EXPECT_EQ(kit::command_issue("M_File_Macro"), 1);
      std::vector<std::string> got = this->notices();
      ASSERT_EQ(got.size(), 1u) << ::testing::PrintToString(got);
      EXPECT_TRUE(has(got[0], c.said)) << got[0];
      EXPECT_TRUE(has(got[0], "zelt-common.vr")) << got[0];
      gui_reset();
    }
  }
};

}  // namespace gui_faults
