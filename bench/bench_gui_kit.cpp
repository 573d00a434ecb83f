// The GUI kit's speed goals, headless: a list view of 2,000 rows by 8
// columns filled and repainted in under 50 ms, and the whole resource file
// of a program loaded and checked in under 20 ms.
#include <benchmark/benchmark.h>

#include <QTableView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/kit/kit.h"

namespace {

constexpr int rows = 2000, cols = 8;

kit::dialog* grid = nullptr;

void start_kit() {
  static int argc = 1;
  static char arg0[] = "bench_gui_kit";
  static char* argv[] = {arg0, nullptr};
  kit::start_options o;
  std::string res = std::string(DSP_SOURCE_DIR) + "/tests/gui/kit_test.vr";
  std::string prefs = "/tmp/bench_gui_kit.ini";
  o.resource_path = res.c_str();
  o.prefs_path = prefs.c_str();
  kit::start(argc, argv, "bench-gui-kit", o);
  grid = kit::dialog_load("Grid");
  grid->resize(900, 700);
  auto* lv = grid->get<kit::list_view>("Grid_List");
  lv->set_columns(cols);
  for (int c = 0; c < cols; c++) lv->set_column_width(c, 100);
  grid->open();
  kit::process_events();
}

// Fill every cell anew (the texts change each round, as a memory window's
// do after a run), then paint the window as the screen would.
void BM_list_view_fill_repaint(benchmark::State& st) {
  auto* lv = grid->get<kit::list_view>("Grid_List");
  char text[32];
  int round = 0;
  for (auto _ : st) {
    lv->clear();
    lv->set_rows(rows);
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) {
        std::snprintf(text, sizeof text, "$%06x", (r * cols + c + round) & 0xffffff);
        lv->set_cell(r, c, text);
      }
    kit::process_events();  // the queued change notice
    lv->widget()->repaint();
    round++;
  }
  st.counters["cells"] = rows * cols;
}
BENCHMARK(BM_list_view_fill_repaint)->Unit(benchmark::kMillisecond);

void BM_resource_file_load(benchmark::State& st) {
  std::string path = std::string(DSP_BIN_DIR) + "/debugger-gui.vr";
  for (auto _ : st) {
    auto r = kit::resources::load(path);
    benchmark::DoNotOptimize(r.get());
  }
}
BENCHMARK(BM_resource_file_load)->Unit(benchmark::kMillisecond);

// Loading a dialog by name and building its window, for the main window.
void BM_main_window_load(benchmark::State& st) {
  for (auto _ : st) {
    kit::dialog* m = kit::dialog_load("Main");
    m->destroy();
    kit::process_events();
  }
}
BENCHMARK(BM_main_window_load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  start_kit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kit::shutdown();
  return 0;
}
