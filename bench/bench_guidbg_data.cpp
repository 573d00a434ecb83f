// debugger-gui's data windows on the emulated hardware, headless: after a
// step, refreshing a Memory window of 1,000 visible words and the Register
// windows takes under 20 ms, one transfer per window (not one per word).
//
// Each step is followed by a fill of the shown words (every cell changes,
// the worst refresh); the refresh is timed up to the painted windows. The
// reference reads the same words and registers one transfer each, as a
// window without the block reads would.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/dbg_state.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "link/board.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/chip/emu_setup.h"
#include "zelt/emu_board.h"

namespace {

using clk = std::chrono::steady_clock;
constexpr int WORDS = 1000;

std::string work;

void run(const char* line) {
  if (!hw::gui_run_line(line)) std::abort();
}

// The program with a Memory window of at least 1,000 words on x, the core
// Register window and the ssi one, stopped in its loop.
void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char tmpl[] = "/tmp/bench_guidbg_data.XXXXXX";
  work = mkdtemp(tmpl);
  setenv("XDG_RUNTIME_DIR", work.c_str(), 0);
  std::filesystem::copy_file(std::string(DSP_SOURCE_DIR) + "/tests/guidbg/data/loop.lod",
                             work + "/loop.lod");
  if (chdir(work.c_str()) != 0) std::abort();
  sim::sim_emulated_hardware_setup();
  static int argc = 1;
  static char arg0[] = "debugger-gui";
  static char* argv[] = {arg0, nullptr};
  kit::start_options o;
  std::string res = std::string(DSP_BIN_DIR) + "/debugger-gui.vr";
  std::string prefs = work + "/bench.ini";
  o.resource_path = res.c_str();
  o.prefs_path = prefs.c_str();
  if (hw::gui_boot(argc, argv, o) >= 0) std::abort();
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  kit::event* e = kit::event_new(hw::gui_after_splash, nullptr);
  hw::gui_after_splash(e);
  kit::event_cancel(e);
  kit::process_events();
  run("load loop");
  run("change pc $41");
  run("wmemory x 0");
  run("wregister");
  run("wregister ssi");
  // Ten values a row, a hundred rows.
  hw::view_window* m = hw::win_find(hw::WIN_MEMORY, 0, 1);
  m->dialog->resize(1700, 2000);
  kit::process_events();
  m->update(m->dialog, 1);
  auto* lv = static_cast<kit::list_view*>(m->item);
  if (lv->rows() * (lv->columns() - 1) < WORDS) {
    std::fprintf(stderr, "only %d words shown\n", lv->rows() * (lv->columns() - 1));
    std::abort();
  }
}

void step() {
  run("step");
  kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 5000);
}

int frames_since_clear() {
  int n = 0;
  for (int i = 0; i < zelt::emu_trace_count(); i++) {
    int cmd = zelt::emu_trace_at(i)->cmd;
    n += cmd != zelt::EMU_EV_BOOTSTRAP && cmd != zelt::EMU_EV_MONITOR;
  }
  return n;
}

void BM_refresh_after_step(benchmark::State& st) {
  set_up();
  hw::view_window* wins[3] = {hw::win_find(hw::WIN_MEMORY, 0, 1),
                              hw::win_find(hw::WIN_REGISTER, 0, 1),
                              hw::win_find(hw::WIN_REGISTER, 0, 2)};
  auto* lv = static_cast<kit::list_view*>(wins[0]->item);
  int shown = lv->rows() * (lv->columns() - 1);
  double worst = 0, total = 0;
  int samples = 0, frames = 0;
  uint32_t fill = 1;
  // The first refresh of the grown window lays it out and paints it all.
  for (hw::view_window* w : wins) w->update(w->dialog, 0);
  kit::process_events();
  for (auto _ : st) {
    step();
    uint32_t v = fill++ & 0xffffff;
    hw::tgt_fill(0, hw::SP_X, 0, shown, &v);
    zelt::emu_trace_clear();
    auto t0 = clk::now();
    for (hw::view_window* w : wins) w->update(w->dialog, 0);
    kit::process_events();  // painted
    double ms = std::chrono::duration<double, std::milli>(clk::now() - t0).count();
    frames = frames_since_clear();
    worst = std::max(worst, ms);
    total += ms;
    samples++;
    st.SetIterationTime(ms / 1000);
  }
  st.counters["words"] = shown;
  st.counters["transfers"] = frames;
  st.counters["worst_ms"] = worst;
  st.counters["mean_ms"] = total / samples;
}
BENCHMARK(BM_refresh_after_step)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The same words and the ssi group's registers, one transfer each.
void BM_reference_one_transfer_per_word(benchmark::State& st) {
  set_up();
  int group = -1, row;
  hw::dev_make_current(0);
  for (int g = 0; g < hw::cur_type->group_count; g++)
    if (std::string(hw::cur_type->groups[g].name) == "ssi") group = g;
  if (group < 0) std::abort();
  int frames = 0;
  for (auto _ : st) {
    step();
    zelt::emu_trace_clear();
    auto t0 = clk::now();
    uint32_t w;
    for (uint32_t a = 0; a < WORDS; a++) hw::tgt_read_word(0, hw::SP_X, a, &w);
    for (row = 0; row < hw::cur_type->groups[group].desc->row_count; row++)
      hw::dev_reg_read(0, group, row, &w);
    st.SetIterationTime(std::chrono::duration<double>(clk::now() - t0).count());
    frames = frames_since_clear();
  }
  st.counters["transfers"] = frames;
}
BENCHMARK(BM_reference_one_transfer_per_word)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
