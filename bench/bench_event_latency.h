// The GUI programs' event-latency goal: while targets run, a user event
// posted to the event loop is handled within 50 ms. Each iteration posts one
// and waits for it; its wait is the iteration's time, and the longest and
// the mean go to the counters.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "gui/kit/kit.h"

namespace bench {

inline void event_latency_samples(benchmark::State& st) {
  using clk = std::chrono::steady_clock;
  double worst = 0, total = 0;
  int samples = 0;
  for (auto _ : st) {
    auto t0 = clk::now();
    clk::time_point t1;
    bool fired = false;
    kit::post([&] {
      t1 = clk::now();
      fired = true;
    });
    kit::run_until([&] { return fired; }, 5000);
    double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    worst = std::max(worst, ms);
    total += ms;
    samples++;
    st.SetIterationTime(ms / 1000);
  }
  st.counters["worst_ms"] = worst;
  st.counters["mean_ms"] = total / samples;
}

}  // namespace bench
