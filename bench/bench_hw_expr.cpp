// Evaluations per second of a 20-operator DSP expression: integer operators
// over one-, two- and three-word values, and the same length with floating
// operands.
#include <benchmark/benchmark.h>

#include "core/expr.h"

using namespace hw;

namespace {

constexpr uint32_t MODE = 0x04000008;   // the built-in types

// 20 binary operators (and two unary ones) over literals of every word count.
const char* const integer_text =
    "($123456+7*3-(4<<2)/2+$0FFFFFF%5)^(~9&$ff|$123456789abc>>3)-(10==10)+11*-12+13-14/2+`15+1";
const char* const floating_text =
    "1.5*2.25+.5-3.75/1.5+0.125*8-2e-3+1.0e1/4-0.5*0.5+7.25-1.5+2.5*3-1/0.5+0.75";

void run(benchmark::State& state, const char* text) {
  for (auto _ : state) {
    expr_cursor = text;
    dsp_value* v = expr_parse(MODE);
    if (!v) {
      state.SkipWithError("the expression failed");
      break;
    }
    benchmark::DoNotOptimize(v->lo);
    expr_free(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void bm_expr_integer_20_ops(benchmark::State& state) { run(state, integer_text); }
void bm_expr_floating_20_ops(benchmark::State& state) { run(state, floating_text); }

BENCHMARK(bm_expr_integer_20_ops);
BENCHMARK(bm_expr_floating_20_ops);

}  // namespace

BENCHMARK_MAIN();
