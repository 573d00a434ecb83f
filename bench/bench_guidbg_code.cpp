// debugger-gui's code windows, headless, on the emulated hardware:
// following the program counter in the Source window of a 10,000-line file
// while tracing updates in under 10 ms a step. One trace step is the
// command, the run on the chip, the poll that sees it stop, the update of
// every window and the paint. The program is straight-line code, one
// instruction a source line, its lines spread over the whole file, so the
// red line walks down the file and the view moves every screenful.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/dbg_state.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "sim/chip/emu_setup.h"
#include "tools/cld_writer.h"
#include "zelt/debug_port.h"

namespace {

using clk = std::chrono::steady_clock;

constexpr int FILE_LINES = 10000;
constexpr int STEPS = 1900;         // instructions of the program
constexpr int LINES_PER_STEP = 5;   // source lines between two instructions
constexpr uint32_t CODE = 0x40;
constexpr uint32_t ONE_TO_R1 = 0x310100;  // move #$1,r1

std::string work, prefs;

// big.c: 10,000 lines; big.cld: main at p:$40, instruction k at line
// 1 + 5k.
void write_program() {
  std::string text;
  char line[96];
  for (int l = 1; l <= FILE_LINES; l++) {
    snprintf(line, sizeof line, "    r1 = %d;\t/* line %d of the traced file */\n", l, l);
    text += line;
  }
  FILE* f = fopen((work + "/big.c").c_str(), "wb");
  if (!f || fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
  fclose(f);

  cldw::writer w(709);
  w.set_entry(CODE, 0);
  w.add_section({".txt", 0x0000, 0, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0000, 2, 16, 0x40 | 0x400, {0}, {}});
  cldw::section code{".txt", CODE, 0, 0, 0x20, {}, {}};
  code.lines.push_back({CODE, 0, 0});
  for (int k = 0; k < STEPS; k++) {
    code.raw.push_back(ONE_TO_R1);
    code.lines.push_back({CODE + uint32_t(k), 0, 1 + LINES_PER_STEP * k});
  }
  int sec = w.add_section(code);
  cldw::symbol file{".file", 0, 0, -2, 0, 103, {w.file_aux("big.c", 2)}, false};
  int file_index = w.add_symbol(file);
  cldw::aux_entry has_lines;
  has_lines.w[2] = 1;
  w.add_symbol({".txt", 0, 0, sec, 0, 202, {has_lines}, false});
  cldw::aux_entry fa, bf, ef;
  fa.w[1] = STEPS;
  int fn = w.add_symbol({"Fmain", CODE, 0, sec, 4 | (2 << 4), 2, {fa}, false});
  w.line_pointer(fn, 3, sec, 0);
  bf.w[1] = 1;
  bf.w[5] = 4;
  w.add_symbol({".bf", CODE, 0, sec, 0, 101, {bf}, false});
  ef.w[1] = uint32_t(LINES_PER_STEP * STEPS);
  w.add_symbol({".ef", CODE + STEPS - 2, 0, sec, 0, 101, {ef}, false});
  w.add_symbol({".efcn", CODE + STEPS - 1, 0, sec, 0, -1, {}, false});
  w.sym(file_index).value = uint32_t(w.entry_count());
  std::string bytes = w.build().bytes;
  f = fopen((work + "/big.cld").c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  fclose(f);
}

void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char tmpl[] = "/tmp/bench_guidbg_code.XXXXXX";
  work = mkdtemp(tmpl);
  setenv("XDG_RUNTIME_DIR", work.c_str(), 0);
  if (chdir(work.c_str()) != 0) std::abort();
  prefs = work + "/bench.ini";
  write_program();
  sim::sim_emulated_hardware_setup();
}

void run(const char* line) {
  if (!hw::gui_run_line(line)) std::abort();
  kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 5000);
}

// The program with its windows, stopped at the first instruction.
void boot(bool source_window) {
  static int argc;
  static char arg0[] = "debugger-gui";
  static char* argv[] = {arg0, nullptr};
  argc = 1;
  std::filesystem::remove(prefs);
  // The time of the emulated chips, as the program's main chooses it: a
  // reset between benchmarks puts them back on emulated time.
  zelt::emu_exec_time_from_env();
  kit::start_options o;
  std::string res = std::string(DSP_BIN_DIR) + "/debugger-gui.vr";
  o.resource_path = res.c_str();
  o.prefs_path = prefs.c_str();
  if (hw::gui_boot(argc, argv, o) >= 0) std::abort();
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  kit::event* e = kit::event_new(hw::gui_after_splash, nullptr);
  hw::gui_after_splash(e);
  kit::event_cancel(e);
  kit::process_events();
  run("load big");
  run("change pc $40");
  if (source_window) run("wsource");
  kit::process_events();
}

// One trace step a round, timed from the command to the painted windows.
void trace_steps(benchmark::State& st, bool source_window) {
  setup_once();
  boot(source_window);
  double worst = 0, total = 0;
  int steps = 0;
  for (auto _ : st) {
    if (steps > 0 && steps % STEPS == STEPS - 1) {
      st.PauseTiming();
      run("change pc $40");
      st.ResumeTiming();
    }
    auto t0 = clk::now();
    run("trace");
    kit::process_events();
    double ms = std::chrono::duration<double, std::milli>(clk::now() - t0).count();
    st.SetIterationTime(ms / 1000);
    worst = std::max(worst, ms);
    total += ms;
    steps++;
  }
  hw::view_window* w = hw::win_find(hw::WIN_SOURCE, 0);
  if (source_window && !w) st.SkipWithError("no Source window");
  if (hw::cur_inst->pc == CODE) st.SkipWithError("the trace did not move");
  st.counters["mean_ms"] = total / steps;
  st.counters["worst_ms"] = worst;
  hw::gui_reset();
}

void BM_trace_following_pc_in_source_window(benchmark::State& st) { trace_steps(st, true); }
BENCHMARK(BM_trace_following_pc_in_source_window)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(STEPS);

// The same steps without the Source window: what the window adds.
void BM_trace_without_source_window(benchmark::State& st) { trace_steps(st, false); }
BENCHMARK(BM_trace_without_source_window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(STEPS);

}  // namespace

BENCHMARK_MAIN();
