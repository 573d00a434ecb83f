// The call graph drawing of a subroutine profile: its layout packs the
// rectangles of each routine's callees. Measured over one routine that
// calls N routines which call nothing, and over one that calls N routines
// which call one to four routines each (rectangles of several sizes); and
// with the call graph report and the trees that go with it.
// The goal: 6,000 routines in well under two seconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"
#include "sim/prof/prof_tree.h"

using namespace sim;

namespace {

// A profiler area of its own, outside any device, holding the routines.
struct graph {
  prof_area area{};
  std::vector<prof_routine*> all;

  graph(int callees, bool nested) {
    prof_cur_area = &area;
    prof_st = &area.st;
    prof_cur = &area.data;
    prof_pool_init(&area.data.pool, PROF_CHUNK_SIZE);
    area.data.routines = prof_coll_new<prof_routine>(PK_ROUTINE);
    area.data.names = prof_coll_new<prof_name>(PK_NAME);
    prof_routine* main_r = make("main");
    area.data.first_routine = main_r;
    for (int i = 0; i < callees; ++i) {
      prof_routine* r = make("r" + std::to_string(i));
      call(main_r, r);
      for (int k = 0; nested && k < 1 + i % 4; ++k) call(r, make("r" + std::to_string(i) + "_" + std::to_string(k)));
    }
  }
  ~graph() {
    prof_pool_free(&area.data.pool);
    prof_cur_area = nullptr;
    prof_st = nullptr;
    prof_cur = nullptr;
  }
  prof_routine* make(const std::string& name) {
    prof_routine* r = prof_routine_new(nullptr, name.c_str(), PN_ROUTINE);
    all.push_back(r);
    return r;
  }
  static void call(prof_routine* from, prof_routine* to) {
    prof_edge_new(from->callees, to);
    prof_edge_new(to->callers, from);
  }
  // Laid out and drawn afresh; with all set, the call graph report and the
  // trees too, as the end of a profile writes them.
  void draw(bool all_reports) {
    for (prof_routine* r : all) {
      r->visit = 0;
      r->parent = nullptr;
      r->flags &= ~uint32_t(PR_IN_GRAPH | PR_IN_DEPS | PR_IN_TREE);
    }
    FILE* text = fopen("/dev/null", "w");
    FILE* ps = fopen("/dev/null", "w");
    if (!text || !ps) abort();
    prof_report_attach(text, ps, "graph.cld");
    if (all_reports) {
      prof_coll_resort(area.data.routines, PK_ROUTINE_NAME, 1);
      prof_report_call_graph();
      prof_coll_resort(area.data.routines, PK_ROUTINE_CALLEE, 1);
      prof_report_trees();
    } else {
      prof_ps_call_graph();
    }
    prof_report_close();
  }
};

void BM_ProfCallGraph(benchmark::State& state) {
  prof_report_fix_time(true, 0, 1);
  graph g(int(state.range(0)), state.range(1) != 0);
  for (auto _ : state) g.draw(false);
  state.counters["routines"] = double(g.all.size());
}

void BM_ProfCallReports(benchmark::State& state) {
  prof_report_fix_time(true, 0, 1);
  graph g(int(state.range(0)), false);
  for (auto _ : state) g.draw(true);
  state.counters["routines"] = double(g.all.size());
}

}  // namespace

BENCHMARK(BM_ProfCallGraph)
    ->ArgNames({"callees", "nested"})
    ->Args({1000, 0})
    ->Args({3000, 0})
    ->Args({6000, 0})
    ->Args({1200, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfCallReports)->ArgName("callees")->Arg(6000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
