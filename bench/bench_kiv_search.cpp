// kiv's speed goals: a 100,000-line file of heuristic blocks, the worst
// 4-instruction block (three operations per word) searched exhaustively,
// and the worst 7-instruction block between loop markers, which ends at the
// search budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kiv/kiv.h"

using namespace kiv;

namespace {

// Times reading, optimizing and formatting blocks of assembler text held in memory. The input is
// either generated from a fixed seed or one of two constant blocks, and run_text takes it through
// the whole path once per iteration. The optimizer keeps global state between blocks, which
// run_text resets before each pass, and the search counters are copied from a global after it.
unsigned long long seed = 88172645463325252ull;
// A xorshift step: the state must not be zero, or it would stay zero. Nothing resets it, so a
// second call of heuristic_file continues the sequence and gives different text.
unsigned rnd(unsigned n) {
  seed ^= seed << 13;
  seed ^= seed >> 7;
  seed ^= seed << 17;
  return static_cast<unsigned>(seed % n);
}
const char* pick(std::initializer_list<const char*> l) { return *(l.begin() + rnd(static_cast<unsigned>(l.size()))); }

std::string heuristic_line() {
  std::string k = std::to_string(rnd(4)), j = std::to_string(4 + rnd(4));
  switch (rnd(6)) {
    case 0: return std::string("\tmove\tx:(r") + k + ")+," + pick({"x0", "x1", "a", "b"}) + "\n";
    case 1: return std::string("\tmove\ty:(r") + j + ")+," + pick({"y0", "y1", "a", "b"}) + "\n";
    case 2: return std::string("\tmac\t") + pick({"x0", "x1"}) + "," + pick({"y0", "y1"}) + "," + pick({"a", "b"}) + "\n";
    case 3: return std::string("\tadd\t") + pick({"x0", "y1"}) + "," + pick({"a", "b"}) + "\tx:(r" + k + ")+,x1\n";
    case 4: return std::string("\tmove\t") + pick({"a", "b"}) + ",x:(r" + k + ")+\n";
    default: return std::string("\tmove\t#") + std::to_string(rnd(100)) + ",r" + k + "\n";
  }
}

// Blocks of 8 to 50 instructions outside loops: one greedy run each.
std::string heuristic_file(int lines) {
  std::string text;
  int n = 0;
  while (n < lines) {
    int len = 8 + static_cast<int>(rnd(43));
    // Stopping at lines - 1 leaves room for the closing jmp, so the text has exactly the requested
    // number of lines. With 3 lines left and len 8, two instructions and the jmp are written.
    for (int i = 0; i < len - 1 && n < lines - 1; ++i, ++n) text += heuristic_line();
    text += "\tjmp\tnext\n";
    ++n;
  }
  return text;
}

void run_text(const std::string& text, std::string& out) {
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  kiv_reader r;
  kiv_reader_init(&r, f);
  // worst7 opens a loop and has no closing marker, so state left by one pass must not reach the
  // next.
  kiv_loop_flag = 0;
  memset(kiv_written_aregs, 0, sizeof kiv_written_aregs);
  out.clear();
  while (kiv_block* b = kiv_read_block(&r)) {
    kiv_optimize_block(b);
    kiv_format_block(b, out, false);
    kiv_block_free(b);
  }
  fclose(f);
}

void BM_KivHeuristicFile100k(benchmark::State& state) {
  std::string text = heuristic_file(100000);
  std::string out;
  // Reserved outside the timed loop; the string does not have to grow there while the output is no
  // longer than the input.
  out.reserve(text.size());
  for (auto _ : state) {
    run_text(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["lines_in"] = 100000;
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  state.counters["lines_out"] = static_cast<double>(lines);
}
BENCHMARK(BM_KivHeuristicFile100k)->Unit(benchmark::kMillisecond);

// The slowest blocks a random search over three-operation words found.
const char worst4[] =
    "\ttfr y0,b\tx:(r1)+,x1\ty:(r7),y0\n"
    "\tcmp x0,a\tx:(r0)-,x1\ty:(r5)-,y1\n"
    "\tcmp y1,a\tx:(r1),b\ty:(r5)+,b\n"
    "\tadd y1,a\tx:(r0),a\ty:(r4)+,b\n";
const char worst7[] =
    ";;;;kiv:loop_beg\n"
    "\tadd y1,b\tb,x:(r2)+\ta,y:(r5)+\n"
    "\tadd x0,b\tx:(r1)+,x1\ta,y:(r7)+\n"
    "\tadd x0,a\tx:(r2),x0\ty:(r4),y0\n"
    "\tmac y0,y1,a\tx:(r3),b\ty:(r7),y0\n"
    "\tadd y1,a\tx:(r0),x1\tb,y:(r4)+\n"
    "\tsub y0,b\tx:(r3)+,x0\ty:(r5),a\n"
    "\tsub x0,b\tx:(r1),x1\ty:(r5)-,b\n";

void BM_KivBlock(benchmark::State& state, const char* text) {
  std::string out;
  kiv_search_stats stats{};
  for (auto _ : state) {
    run_text(text, out);
    // Overwritten in each pass, so the counters below describe the last one, not a sum.
    stats = kiv_last_search;
  }
  state.counters["steps"] = static_cast<double>(stats.steps);
  state.counters["runs"] = static_cast<double>(stats.runs);
  state.counters["budget_hit"] = stats.budget_hit;
  state.counters["budget"] = static_cast<double>(kiv_search_budget);
}
BENCHMARK_CAPTURE(BM_KivBlock, worst4, worst4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KivBlock, worst7_loop, worst7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
