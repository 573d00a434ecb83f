// The GUI kit's speed goals, headless: a list view of 2,000 rows by 8
// columns filled and repainted in under 50 ms, and the whole resource file
// of a program loaded and checked in under 20 ms. And how the cost of
// opening windows one by one in a document area grows with their number,
// as a layout restore of many windows does.
#include <benchmark/benchmark.h>

#include <QTableView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// N windows adopted by a document area, each given its own place and
// opened, then closed again: the time per window should grow no more than
// slowly with N.
void BM_area_open_many(benchmark::State& st) {
  const int n = int(st.range(0));
  kit::dialog* desk = kit::dialog_load("Desk");
  desk->resize(1000, 740);
  desk->open();
  auto* area = desk->get<kit::doc_area>("Desk_View");
  for (auto _ : st) {
    std::vector<kit::dialog*> wins;
    for (int i = 0; i < n; i++) {
      kit::dialog* d = kit::dialog_load("Board");
      area->adopt(d);
      d->set_placement({i % 500, i % 400, 300, 200, false});
      d->open();
      wins.push_back(d);
    }
    kit::process_events();
    for (kit::dialog* d : wins) d->destroy();
    kit::process_events();
  }
  st.counters["windows"] = n;
  desk->destroy();
  kit::process_events();
}
BENCHMARK(BM_area_open_many)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);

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
