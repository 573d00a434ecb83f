// debugger-gui's speed goals, headless, on the emulated hardware:
// - a start-up to the default windows;
// - from the end of the splash chain to an idle prompt with a restored
//   layout of 10 windows: under 300 ms; a layout of 100, 300 and 1,000
//   windows restores in a time that grows with their count;
// - 1,000 windows opened by the command lines of a start-up file, and
//   saved and torn down at quit, each in about 2 s, growing with their
//   count;
// - the Session window takes 100,000 session lines in under 2 s;
// - while a target runs, a posted user event is handled within 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "bench_event_latency.h"
#include "cmd/cmd.h"
#include "cmd/macro.h"
#include "gui/gui.h"
#include "gui/session.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "sim/chip/emu_setup.h"
#include "zelt/debug_port.h"

// Under callgrind (--collect-atstart=no) only the timed parts count, so
// that the instruction counts compare the same work as the CPU times.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TIMED_START() CALLGRIND_TOGGLE_COLLECT
#define TIMED_STOP() CALLGRIND_TOGGLE_COLLECT
#else
#define TIMED_START() ((void)0)
#define TIMED_STOP() ((void)0)
#endif

namespace {

std::string work;
std::string prefs;

void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char tmpl[] = "/tmp/bench_guidbg.XXXXXX";
  work = mkdtemp(tmpl);
  setenv("XDG_RUNTIME_DIR", work.c_str(), 0);
  std::filesystem::copy_file(std::string(DSP_SOURCE_DIR) + "/tests/guidbg/data/loop.lod",
                             work + "/loop.lod");
  if (chdir(work.c_str()) != 0) std::abort();
  prefs = work + "/bench.ini";
  sim::sim_emulated_hardware_setup();
}

// Boots the program; its splash timer stays far ahead (real seconds).
void boot() {
  static int argc;
  static char arg0[] = "debugger-gui";
  static char* argv[] = {arg0, nullptr};
  argc = 1;
  // The time of the emulated chips, as the program's main chooses it: a
  // reset between benchmarks puts them back on emulated time.
  zelt::emu_exec_time_from_env();
  kit::start_options o;
  std::string res = std::string(DSP_BIN_DIR) + "/debugger-gui.vr";
  o.resource_path = res.c_str();
  o.prefs_path = prefs.c_str();
  if (hw::gui_boot(argc, argv, o) >= 0) std::abort();
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
}

// The splash chain's last step by hand, with the default windows or the
// saved layout, which comes back in turns of the loop; the start-up file's
// step it posts at the end is dropped.
void main_window_now() {
  kit::event* e = kit::event_new(hw::gui_after_splash, nullptr);
  hw::gui_after_splash(e);
  kit::run_until([] { return !hw::pref_restore_windows_pending(); }, 24 * 3600 * 1000);
  kit::event_cancel(e);
  kit::process_events();
}

void run(const char* line) {
  if (!hw::gui_run_line(line)) std::abort();
}

// A saved layout of 10 windows over two devices.
void write_layout() {
  std::filesystem::remove(prefs);
  boot();
  main_window_now();
  run("device dv1");
  run("device dv0");
  const char* lines[] = {"wwatch win1", "wwatch win2", "wregister", "wregister win2 ssi",
                         "wmemory x", "wmemory dv1 p", "wstack", "wsource"};
  for (const char* l : lines) run(l);
  kit::prefs_root()->set_int("SavePos", 1);
  run("quit");
  hw::gui_reset();
}

// The program's own CPU time: the machine the benchmarks run on is shared.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The view windows open whose kind KEEP takes.
template <class Keep>
int count_views(Keep keep) {
  int n = 0;
  for (kit::dialog* d : kit::windows())
    if (hw::view_window* w = hw::win_record(d))
      if (keep(int(w->kind))) n++;
  return n;
}

// Each iteration boots and times the splash chain's last step, which
// restores the saved layout; the view windows it brought back, counted.
void time_restores(benchmark::State& st, int expected) {
  int windows = 0;
  for (auto _ : st) {
    boot();
    double t0 = cpu_seconds();
    TIMED_START();
    main_window_now();
    TIMED_STOP();
    st.SetIterationTime(cpu_seconds() - t0);
    windows = count_views([](int kind) { return kind != hw::WIN_MAIN && kind != hw::WIN_PLACEHOLDER; });
    hw::gui_reset();
  }
  if (windows != expected) st.SkipWithError("the layout did not come back whole");
  st.counters["windows"] = windows;
}

void BM_restore_ten_windows(benchmark::State& st) {
  setup_once();
  write_layout();
  time_restores(st, 10);
}
BENCHMARK(BM_restore_ten_windows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A start-up without a saved layout: the boot and the splash chain's last
// step, which opens the default Session and Command windows (the Command
// window measures every text its help line shows).
void BM_start_default_windows(benchmark::State& st) {
  setup_once();
  std::filesystem::remove(prefs);
  int windows = 0;
  for (auto _ : st) {
    double t0 = cpu_seconds();
    TIMED_START();
    boot();
    main_window_now();
    TIMED_STOP();
    st.SetIterationTime(cpu_seconds() - t0);
    windows = count_views([](int kind) { return kind == hw::WIN_SESSION || kind == hw::WIN_COMMAND; });
    hw::gui_reset();
  }
  if (windows != 2) st.SkipWithError("the default windows did not open");
}
BENCHMARK(BM_start_default_windows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A saved layout as the program writes it: the Session and Command
// windows, then N Watch windows of device 0.
void write_watch_layout(int n) {
  std::filesystem::remove(prefs);
  boot();
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* a = root->array("WinPos", true);
  a->set_length(n + 2);
  const int kinds[] = {hw::WIN_SESSION, hw::WIN_COMMAND};
  for (int i = 0; i < 2; i++) {
    kit::pref_record* r = a->at(i);
    r->set_int("WinType", kinds[i]);
    r->set_int("WinNum", 0);
    r->set_int("DevNum", -1);
    r->set_placement(kit::placement{0, 300 * i, 600, 300 - 150 * i, false});
  }
  for (int i = 0; i < n; i++) {
    kit::pref_record* r = a->at(i + 2);
    r->set_int("WinType", hw::WIN_WATCH);
    r->set_int("WinNum", i + 1);
    r->set_int("DevNum", 0);
    r->set_placement(kit::placement{10 + i % 50, 10 + i % 40, 300, 200, false});
  }
  kit::prefs_flush();
  hw::gui_reset();
}

// That layout restored, in turns of the loop: a time that grows with N.
void BM_restore_records(benchmark::State& st) {
  setup_once();
  const int n = int(st.range(0));
  write_watch_layout(n);
  time_restores(st, n + 2);
}
BENCHMARK(BM_restore_records)->Arg(100)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int watch_windows() {
  int n = 0;
  for (kit::dialog* d : kit::windows())
    if (hw::view_window* w = hw::win_record(d))
      if (w->kind == hw::WIN_WATCH) n++;
  return n;
}

// N Watch windows of device 0 opened one by one by a command file of
// "wwatch winK" lines, as a start-up file opens them: each window is
// placed among those open before it.
void BM_open_by_command(benchmark::State& st) {
  setup_once();
  const int n = int(st.range(0));
  {
    std::ofstream f(work + "/many.cmd");
    for (int i = 1; i <= n; i++) f << "wwatch win" << i << "\n";
  }
  std::filesystem::remove(prefs);
  int windows = 0;
  for (auto _ : st) {
    boot();
    main_window_now();
    double t0 = cpu_seconds();
    TIMED_START();
    run("many");
    kit::run_until([] { return !hw::macro_running; }, 24 * 3600 * 1000);
    TIMED_STOP();
    st.SetIterationTime(cpu_seconds() - t0);
    windows = watch_windows();
    hw::gui_reset();
  }
  if (windows != n) st.SkipWithError("not every window opened");
  st.counters["windows"] = windows;
}
BENCHMARK(BM_open_by_command)->Arg(100)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A quit with SavePos set and that layout restored: the layout written to
// the preference file, the windows closed, and their teardown, which the
// quit leaves to the loop (here the kit's shutdown in the reset).
void BM_save_at_quit(benchmark::State& st) {
  setup_once();
  const int n = int(st.range(0));
  write_watch_layout(n);
  int windows = 0, saved = 0;
  for (auto _ : st) {
    boot();
    main_window_now();
    windows = watch_windows();
    double t0 = cpu_seconds();
    TIMED_START();
    run("quit");
    TIMED_STOP();
    const double quit_time = cpu_seconds() - t0;
    kit::pref_array* saved_list = kit::prefs_root()->array("WinPos", false);
    saved = saved_list ? saved_list->length() : 0;
    t0 = cpu_seconds();
    TIMED_START();
    hw::gui_reset();
    TIMED_STOP();
    st.SetIterationTime(quit_time + cpu_seconds() - t0);
  }
  if (windows != n) st.SkipWithError("the layout did not come back whole");
  if (saved != n + 2) st.SkipWithError("the layout was not saved whole");
  st.counters["windows"] = windows;
}
BENCHMARK(BM_save_at_quit)->Arg(100)->Arg(300)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_session_100k_lines(benchmark::State& st) {
  setup_once();
  std::filesystem::remove(prefs);
  boot();
  main_window_now();
  char line[64];
  for (auto _ : st) {
    for (int i = 0; i < 100000; i++) {
      std::snprintf(line, sizeof line, "p:$%04x %06x        = move x:(r0)+,a {%d}", i & 0xffff,
                    i * 7 & 0xffffff, i);
      hw::fe_print(line, 1);
    }
    kit::process_events();  // the window paints what it shows
  }
  st.counters["lines/s"] = benchmark::Counter(100000, benchmark::Counter::kIsIterationInvariantRate);
  hw::gui_reset();
}
BENCHMARK(BM_session_100k_lines)->Unit(benchmark::kMillisecond)->Iterations(3);

// A user event posted while a target runs: the time until it is handled,
// the longest of 200.
void BM_event_latency_while_running(benchmark::State& st) {
  setup_once();
  std::filesystem::remove(prefs);
  boot();
  main_window_now();
  run("load loop");
  run("change pc $40");
  run("go");
  if (!hw::dbg_state_table[0]->running) std::abort();
  bench::event_latency_samples(st);
  run("force b");
  kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 5000);
  hw::gui_reset();
}
BENCHMARK(BM_event_latency_while_running)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
