// Object-file debug information on the emulated hardware: loading a file of
// 10,000 symbols and 50,000 line entries, and the two lookups every address
// text and every label in an expression make (by name, by address) at 1k,
// 10k and 100k symbols.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_device.h"
#include "cdb/coff.h"
#include "model/device.h"
#include "tools/cld_writer.h"

namespace {

// The static flag brings the device up a single time for the whole process, since load() calls
// this before every benchmark.
void device_up() {
  static bool up = false;
  if (!up) bench::device_up();
  up = true;
}

// The function count must be a multiple of FILES, because write_object() divides it with integer
// division and would drop the remainder.
constexpr int FILES = 10;
constexpr uint32_t CODE = 0x1000, WORDS_PER_FUNCTION = 20;

// A program of `functions` C functions in ten files, each function with four
// symbols (its label, ".bf", ".ef" and a section label) and twenty line
// entries.
std::string write_object(int functions) {
  cldw::writer w(709);
  // These two empty sections take numbers 1 and 2, so the code section of file f is number 3 + f
  // in the symbols below.
  w.add_section({".txt", 0x0, 0, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, 1, 0, 0x40, {}, {}});
  int per_file = functions / FILES;
  for (int f = 0; f < FILES; f++) {
    cldw::section s{".txt", CODE + uint32_t(f * per_file) * WORDS_PER_FUNCTION, 0, 0, 0x20, {}, {}};
    for (int k = 0; k < per_file; k++) {
      uint32_t at = s.address + uint32_t(k) * WORDS_PER_FUNCTION;
      s.lines.push_back({at, 0, 0});
      for (uint32_t l = 1; l < WORDS_PER_FUNCTION; l++) s.lines.push_back({at + l - 1, 0, int32_t(l)});
    }
    w.add_section(s);
  }
  int previous_file = -1, previous_function = -1;
  for (int f = 0; f < FILES; f++) {
    char name[32];
    snprintf(name, sizeof name, "file%d.c", f);
    int file = w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux(name, 1)}, false});
    // Each .file symbol holds the index of the next one, known only once that one is added. The
    // last is closed after the loop with the table's end.
    if (previous_file >= 0) w.sym(previous_file).value = uint32_t(file);
    previous_file = file;
    cldw::aux_entry has_lines;
    has_lines.w[2] = 1;
    w.add_symbol({".txt", 0, 0, 3 + f, 0, 202, {has_lines}, false});
    for (int k = 0; k < per_file; k++) {
      uint32_t at = CODE + uint32_t(f * per_file + k) * WORDS_PER_FUNCTION;
      snprintf(name, sizeof name, "F%06d", f * per_file + k);
      cldw::aux_entry fa, bf, ef;
      fa.w[1] = WORDS_PER_FUNCTION;
      int fn = w.add_symbol({name, at, 0, 3 + f, 4 | (2 << 4), 2, {fa}, false});
      // Every function adds twenty line entries, so function k of a file starts at entry 20k of
      // its section; k = 3 gives 60.
      w.line_pointer(fn, 3, 3 + f, k * int(WORDS_PER_FUNCTION));
      // Functions are chained the same way through their auxiliary entry, across file boundaries
      // too.
      if (previous_function >= 0) w.sym(previous_function).aux[0].w[4] = uint32_t(fn);
      previous_function = fn;
      bf.w[1] = 10;
      ef.w[1] = WORDS_PER_FUNCTION - 1;
      w.add_symbol({".bf", at + 1, 0, 3 + f, 0, 101, {bf}, false});
      snprintf(name, sizeof name, "L%06d", f * per_file + k);
      w.add_symbol({name, at + 5, 0, 3 + f, 0, 213, {}, false});
      w.add_symbol({".ef", at + WORDS_PER_FUNCTION - 1, 0, 3 + f, 0, 101, {ef}, false});
    }
  }
  w.sym(previous_file).value = uint32_t(w.entry_count());
  char path[] = "/tmp/benchcldXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) abort();
  std::string bytes = w.build().bytes;
  if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) abort();
  close(fd);
  // The file stays on disk because load() keeps its path and may read it again.
  return path;
}

// One file per size, loaded on first use.
void load(int functions) {
  static std::map<int, std::string> files;
  static int loaded = -1;
  device_up();
  // Only the last size loaded is in the device, so going back to an earlier size loads its file
  // again without rewriting it.
  if (loaded == functions) return;
  auto it = files.find(functions);
  if (it == files.end()) it = files.emplace(functions, write_object(functions)).first;
  if (hw::coff_load_debug_info(0, it->second.c_str()) != 0) abort();
  hw::dev_make_current(0);
  loaded = functions;
}

void BM_coff_load_10k_symbols_50k_lines(benchmark::State& state) {
  load(2500);
  // load() has already put this file in the device, so each timed pass loads over existing debug
  // information.
  std::string path = hw::cur_state->object_path;
  for (auto _ : state)
    if (hw::coff_load_debug_info(0, path.c_str()) != 0) state.SkipWithError("load failed");
  hw::dev_make_current(0);
  state.counters["symbols"] = double(hw::symbol_count());
  state.counters["lines"] = double(hw::coff_current()->line_count);
}
BENCHMARK(BM_coff_load_10k_symbols_50k_lines)->Unit(benchmark::kMillisecond);

void BM_label_by_name(benchmark::State& state) {
  int functions = int(state.range(0));
  load(functions);
  // Address 0 lies below CODE, outside every generated function.
  hw::cur_inst->pc = 0;
  uint32_t k = 0;
  char name[32];
  for (auto _ : state) {
    snprintf(name, sizeof name, "F%06u", k);
    hw::dsp_value v{};
    if (!hw::coff_lookup_label(name, &v)) state.SkipWithError("label not found");
    // 7919 shares no factor with the sizes used, so every name comes up before one repeats: with
    // 250 functions, k runs 0, 169, 88, 7.
    k = (k + 7919) % uint32_t(functions);
  }
  state.SetComplexityN(4 * functions);
}
BENCHMARK(BM_label_by_name)->Arg(250)->Arg(2500)->Arg(25000)->Complexity(benchmark::oLogN);

void BM_label_of_address(benchmark::State& state) {
  int functions = int(state.range(0));
  load(functions);
  uint32_t span = uint32_t(functions) * WORDS_PER_FUNCTION, k = 0;
  for (auto _ : state) {
    int local;
    // k stays below span, so the address is always inside the generated code, and k = 0 asks for
    // CODE itself, where F000000 sits.
    if (!hw::coff_label_before(CODE + k, 0, &local)) state.SkipWithError("no label");
    k = (k + 7919) % span;
  }
  state.SetComplexityN(4 * functions);
}
BENCHMARK(BM_label_of_address)->Arg(250)->Arg(2500)->Arg(25000)->Complexity(benchmark::oLogN);

}  // namespace

BENCHMARK_MAIN();
