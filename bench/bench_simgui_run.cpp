// simulator-gui's speed goals, headless:
// - the 8-tap FIR kernel runs at no less than 0.8 times the clocks per
//   second of simulator-console's run loop (the same run driver called in a
//   loop, with its user-interrupt check between slices), measured in the
//   same process, with the main window, the Session, a Register and a
//   Memory window open and the status bar counting;
// - while 32 devices run, a posted user event is handled within 50 ms;
// - a command file's 5-second wait costs under 1.5 seconds of processor
//   time (the program sleeps while it waits).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "bench_event_latency.h"
#include "bench_fir.h"
#include "bench_sim.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "simgui/sim_gui.h"
#include "core/dev_life.h"
#include "cmd/macro.h"

namespace {

std::string work;
std::string prefs;

void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char tmpl[] = "/tmp/bench_simgui.XXXXXX";
  work = mkdtemp(tmpl);
  setenv("XDG_RUNTIME_DIR", work.c_str(), 0);
  if (chdir(work.c_str()) != 0) std::abort();
  prefs = work + "/bench.ini";
}

void boot() {
  static int argc;
  static char arg0[] = "simulator-gui";
  static char* argv[] = {arg0, nullptr};
  argc = 1;
  std::filesystem::remove(prefs);
  kit::start_options o;
  std::string res = std::string(DSP_BIN_DIR) + "/simulator-gui.vr";
  o.resource_path = res.c_str();
  o.prefs_path = prefs.c_str();
  if (sim::gui_boot(argc, argv, o) >= 0) std::abort();
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  // The splash chain's last step by hand, with the default windows.
  kit::event* e = kit::event_new(sim::gui_after_splash, nullptr);
  sim::gui_after_splash(e);
  kit::event_cancel(e);
  kit::process_events();
}

void run(const char* line) {
  if (!sim::gui_run_line(line)) std::abort();
}

// Device n of the FIR benchmark's model with the kernel loaded.
void fir_device(int n) {
  char line[32];
  std::snprintf(line, sizeof line, "device dv%d 81022", n);
  run(line);
  bench::fir_load(n);
}

// The run loop of simulator-console: slices while the current device runs,
// the user interrupt looked at between them.
void BM_console_fir(benchmark::State& st) {
  setup_once();
  sim::dev_init_types();
  sim::dev_define(0, "81022");
  sim::cur_device = 0;
  bench::fir_load(0);
  bench::sim_run_free(0);
  for (auto _ : st) {
    if (!sim::sim_run_slice()) st.SkipWithError("the run stopped");
    sim::fe_check_interrupt();
  }
  st.counters["clocks/s"] = benchmark::Counter(double(st.iterations()) * sim::SIM_SLICE_CLOCKS,
                                               benchmark::Counter::kIsRate);
  bench::sim_free_all();
}

// The same kernel in simulator-gui: "go", then the event loop runs for
// each iteration's 200 ms with the windows open.
void BM_gui_fir(benchmark::State& st) {
  setup_once();
  boot();
  fir_device(0);
  run("wregister");
  run("wmemory y $80");
  run("go");
  if (!sim::cur_state->running) std::abort();
  // The windows' first layout and drawing, once, before the measure.
  kit::post([] { kit::quit(0); }, 0, 12);
  kit::run();
  uint64_t clocks = 0;
  for (auto _ : st) {
    uint32_t c0 = sim::device_inst_table[0]->cyc;
    // The program's own event loop, as it runs between the user's
    // actions, for 200 ms (12 ticks of 1/60 s).
    kit::post([] { kit::quit(0); }, 0, 12);
    kit::run();
    clocks += sim::device_inst_table[0]->cyc - c0;
  }
  std::string bar = sim::gui_status_bar() ? sim::gui_status_bar()->text() : "";
  if (bar.rfind("dev:0 pc:$", 0) != 0) st.SkipWithError("the status bar shows no counters");
  st.counters["clocks/s"] = benchmark::Counter(double(clocks), benchmark::Counter::kIsRate);
  sim::ses_interrupt_request = 1;
  kit::run_until([] { return !sim::cur_state->running; }, 10000);
  sim::gui_reset();
}

// A user event posted while 32 devices run: the time until it is handled,
// the longest of 200.
void BM_event_latency_32_devices(benchmark::State& st) {
  setup_once();
  boot();
  for (int n = 31; n >= 0; n--) fir_device(n);
  // Every device but the current one holds a run request; go starts the
  // current one, and all 32 run.
  for (int n = 1; n < 32; n++) bench::sim_run_free(n);
  run("go");
  if (!sim::cur_state->running) std::abort();
  bench::event_latency_samples(st);
  bool all = true;
  for (int n = 0; n < 32; n++) all &= sim::dbg_state_table[n]->running != 0;
  if (!all) st.SkipWithError("not every device ran");
  st.counters["clocks per device"] = sim::device_inst_table[31]->cyc;
  sim::ses_interrupt_request = 1;
  kit::run_until([] { return !sim::cur_state->running; }, 10000);
  sim::gui_reset();
}

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A command file waits 5 seconds in the program's own event loop, in real
// time: the processor time of the whole process (the toolkit's threads
// too) while the loop runs through the wait and a fifth of a second past
// it.
void BM_command_file_wait_5s(benchmark::State& st) {
  setup_once();
  boot();
  FILE* f = std::fopen("wait5.cmd", "w");
  if (!f) std::abort();
  std::fputs("wait 5\n", f);
  std::fclose(f);
  double cpu = 0;
  for (auto _ : st) {
    run("wait5");
    // The file's first line runs in the loop's next turn.
    kit::run_until([] { return sim::gui_wait_flag != 0; }, 5000);
    if (!sim::macro_running || !sim::gui_wait_flag) st.SkipWithError("the file did not wait");
    double c0 = process_cpu_seconds();
    kit::post([] { kit::quit(0); }, 5, 12);
    kit::run();
    cpu += process_cpu_seconds() - c0;
    if (sim::macro_running) st.SkipWithError("the wait did not end");
  }
  st.counters["cpu s per wait"] = cpu / double(st.iterations());
  sim::gui_reset();
}

}  // namespace

// Console and GUI alternate, three times each, so that the machine's noise
// falls on both alike; both rates are of wall-clock time.
BENCHMARK(BM_console_fir)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_gui_fir)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_console_fir)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_gui_fir)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_console_fir)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_gui_fir)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_event_latency_32_devices)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

BENCHMARK(BM_command_file_wait_5s)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
