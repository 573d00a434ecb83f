// The engine's speed on the cases its fast paths are for, each through the
// run driver in batches of SIM_SLICE_CLOCKS:
// - fir1, fir32: the 8-tap FIR kernel (bench_fir.h) on one 81022 and on
//   32 of them (clocks per second of each device; 32 against 1);
// - fir32_count: the 32 FIRs, each with a breakpoint that only counts
//   (i1) the writes of one of its outputs, a word of its own: every device
//   hits about once a batch, each at other times (against fir32);
// - fir300, hot8000: the FIR and a loop of 8000 distinct one-word
//   instructions on an 81300 (instructions per second; hot8000 against
//   fir300: the decode of a large program);
// - ssi_off, ssi_on: the FIR on an 81022 with its SSI sending a word from
//   its transmit interrupt whenever it can, with an output stream of the
//   SSI, against the same program with the SSI off;
// - free, prof, cond, ostream: the FIR with nothing watching, profiled,
//   with an expression breakpoint that never hits, with an output stream
//   of the FIR's outputs;
// - step_cy, step: the FIR under a step of $7fffffff cycles and of as many
//   instructions, which no batch ends (against free: what a long step
//   costs beside go);
// - prof8000: the loop of hot8000 profiled (the profiler on a program of
//   thousands of words);
// - brk_pc, brk_data, brk_count: the FIR with one breakpoint that the run
//   never reaches: a halt at p:$70, beyond the program; a halt at a write
//   of y:$200, a word it never touches; a count (i1) at p:$70 (against
//   free; cond is the same for an expression);
// - brk_read, brk_c: the FIR with a halt at a read of x:$200, and at a C
//   condition over the word at $200, neither of which the run ever meets;
// - mac, alu and their brk_pc, brk_data, cond, brk_c and step: kernels of
//   other shapes (bench_fir.h: the filter with its multiply-accumulates
//   written out; moves and data-ALU operations) free, with the breakpoints
//   above that never hit, and under a step of $7fffffff instructions;
// - fir1_console, fir32_console: fir1 and fir32 in the consoles' batches
//   (SIM_CONSOLE_SLICE_CLOCKS), whose stretches are longer;
// - tally1, tally32: one FIR and 32 of them, each with a breakpoint that
//   counts (i1) at p:$4a, in its loop, beside a halt at p:$70 that is never
//   reached; device n repeats its multiply-accumulate 7 - n % 4 times, so
//   that the devices hit at other times (tally32 against tally1).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// on a loaded machine. Instructions per simulated clock, which a busy
// machine does not move: bench/sim_ipc CASE runs one case under callgrind
// (this program with --batches K CASE runs K batches of the case and ends).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "bench_fir.h"
#include "bench_sim.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "core/asm.h"
#include "model/access.h"
#include "model/device.h"

using namespace sim;

namespace {

char folder[64] = "";
int keys[2] = {-1, -1};

// Command lines as typed, their session text to nowhere.
void commands(std::initializer_list<const char*> lines) {
  if (keys[0] < 0 && pipe(keys) == 0) con_test_plain(keys[0]);
  fflush(stdout);
  int saved = dup(1);
  FILE* quiet = fopen("/dev/null", "w");
  if (quiet) dup2(fileno(quiet), 1);
  for (const char* text : lines) {
    char line[256];
    snprintf(line, sizeof line, "%s", text);
    if (cmd_parse_line(line, 1)) cmd_execute(0, line);
  }
  fflush(stdout);
  if (saved >= 0) {
    dup2(saved, 1);
    close(saved);
  }
  if (quiet) fclose(quiet);
}

// The streams' and the profiler's files go to a folder of their own.
void enter_folder() {
  snprintf(folder, sizeof folder, "/tmp/bench_engine_XXXXXX");
  if (!mkdtemp(folder) || chdir(folder) != 0) abort();
}

void leave_folder() {
  if (chdir("/") != 0) abort();
  std::string rm = std::string("rm -rf ") + folder;
  if (system(rm.c_str()) != 0) abort();
}

// The words of one line at p:at; their count.
uint32_t assemble(int n, uint32_t at, const char* line) {
  dev_make_current(n);
  asm_line(line);
  if (asm_count() < 1) {
    fprintf(stderr, "cannot assemble %s\n", line);
    abort();
  }
  for (int i = 0; i < asm_count(); i++) tgt_write_word(n, SP_P, at + uint32_t(i), &asm_result.words[i]);
  return uint32_t(asm_count());
}

void set_pc(int n, uint32_t pc) {
  int g = -1, r = -1;
  dev_reg_find(n, "pc", &g, &r);
  uint32_t v[4] = {pc, 0, 0, 0};
  dev_reg_write(n, g, r, v);
}

// 8000 distinct one-word instructions from p:$200 on, then a jump back: a
// data-ALU operation with a short immediate move into x0-y1.
void load_hot_words(int n) {
  static const char* const ops[] = {"add", "sub", "tfr", "cmp", "and", "or", "eor", "addl"};
  static const char* const src[] = {"x0", "x1", "y0", "y1"};
  static const char* const acc[] = {"a", "b"};
  static const char* const dst[] = {"x0", "x1", "y0", "y1"};
  std::set<uint32_t> seen;
  uint32_t at = 0x200;
  for (uint32_t k = 0; seen.size() < 8000; k++) {
    const char* op = ops[k % 8];
    bool pair = strcmp(op, "addl") == 0;
    char line[80];
    snprintf(line, sizeof line, "%s %s,%s #$%02x,%s", op,
             pair ? ((k / 8) % 2 ? "a" : "b") : src[(k / 8) % 4],
             pair ? ((k / 8) % 2 ? "b" : "a") : acc[(k / 32) % 2], unsigned((k / 64) % 256),
             dst[(k / 16384) % 4]);
    dev_make_current(n);
    asm_line(line);
    if (asm_count() != 1) continue;
    uint32_t word = asm_result.words[0];
    if (!seen.insert(word).second) continue;
    tgt_write_word(n, SP_P, at++, &word);
  }
  char jump[32];
  snprintf(jump, sizeof jump, "jmp $%x", 0x200u);
  assemble(n, at, jump);
  set_pc(n, 0x200);
}

// The FIR with the SSI of 81022 sending: set-up at p:$30, then the kernel at
// $40. Network mode, 24-bit words, two a frame, internal bit clock and
// frame sync, a word every 768 clocks; its transmit interrupt (a fast one at
// p:$10) writes the next word of a ring of 16 in x:$20 to tx.
void load_ssi(int n, bool on) {
  bench::fir_load(n);
  static const char* const setup_on[] = {
      "move #$20,r2",   "move #$f,m2",          "move #$e100,x0", "movep x0,x:$ffec",
      "move #$1f8,x0",  "movep x0,x:$ffe1",     "move #$5a30,x0", "movep x0,x:$ffed",
      "move #$1000,x0", "movep x0,x:$ffff",     "andi #$fc,mr",   "jmp $40",
  };
  static const char* const setup_off[] = {"move #$20,r2", "move #$f,m2", "jmp $40"};
  uint32_t at = 0x30;
  if (on)
    for (const char* line : setup_on) at += assemble(n, at, line);
  else
    for (const char* line : setup_off) at += assemble(n, at, line);
  assemble(n, 0x10, "movep x:(r2)+,x:$ffef");
  assemble(n, 0x11, "nop");
  for (uint32_t i = 0; i < 16; i++) {
    uint32_t v = (0x5a5a5a + i * 0x010203) & 0xffffff;
    tgt_write_word(n, SP_X, 0x20 + i, &v);
  }
  set_pc(n, 0x30);
}

struct engine_case {
  const char* name;
  int devices;
  void (*setup)();
  // The command that starts the run of device 0; null: a go of every device
  // that never stops by itself.
  const char* run = nullptr;
  // The batch's clocks (0: the GUI's, SIM_SLICE_CLOCKS).
  int clocks = 0;
};

void fir_devices(int count, const char* type) {
  for (int n = 0; n < count; n++) {
    dev_define(n, type);
    bench::fir_load(n);
  }
}

// The FIR on device 0 with the breakpoints of lines.
void fir_break(std::initializer_list<const char*> lines) {
  fir_devices(1, "81022");
  dev_select(0);
  commands(lines);
}

// Another kernel on device 0 (load) with the breakpoints of lines.
void kernel_break(void (*load)(int), std::initializer_list<const char*> lines) {
  dev_define(0, "81022");
  load(0);
  dev_select(0);
  commands(lines);
}

// count FIRs, each counting its passes at p:$4a beside a halt never reached.
void fir_tally(int count) {
  for (int n = 0; n < count; n++) {
    dev_define(n, "81022");
    bench::fir_load(n, 7 - n % 4);
    dev_select(n);
    commands({"break p:$4a i1", "break p:$70"});
  }
}

const engine_case cases[] = {
    {"fir1", 1, [] { fir_devices(1, "81022"); }},
    {"fir32", 32, [] { fir_devices(32, "81022"); }},
    {"fir1_console", 1, [] { fir_devices(1, "81022"); }, nullptr, SIM_CONSOLE_SLICE_CLOCKS},
    {"fir32_console", 32, [] { fir_devices(32, "81022"); }, nullptr, SIM_CONSOLE_SLICE_CLOCKS},
    {"fir32_count", 32,
     [] {
       fir_devices(32, "81022");
       for (int n = 0; n < 32; n++) {
         char line[48];
         snprintf(line, sizeof line, "break w y:$%x i1", 0x80 + n);
         dev_select(n);
         commands({line});
       }
     }},
    {"fir300", 1, [] { fir_devices(1, "81300"); }},
    {"hot8000", 1,
     [] {
       dev_define(0, "81300");
       load_hot_words(0);
     }},
    {"ssi_off", 1,
     [] {
       dev_define(0, "81022");
       load_ssi(0, false);
     }},
    {"ssi_on", 1,
     [] {
       dev_define(0, "81022");
       load_ssi(0, true);
       dev_select(0);
       commands({"output ssi txw -o"});
     }},
    {"free", 1, [] { fir_devices(1, "81022"); }},
    {"step_cy", 1, [] { fir_devices(1, "81022"); }, "step 7fffffff cy"},
    {"step", 1, [] { fir_devices(1, "81022"); }, "step 7fffffff"},
    {"prof", 1,
     [] {
       fir_devices(1, "81022");
       dev_select(0);
       commands({"log p prof -o"});
     }},
    {"prof8000", 1,
     [] {
       dev_define(0, "81300");
       load_hot_words(0);
       dev_select(0);
       commands({"log p prof -o"});
     }},
    {"cond", 1,
     [] {
       fir_devices(1, "81022");
       dev_select(0);
       commands({"break x1==$123456&&n3==1"});
     }},
    {"brk_pc", 1, [] { fir_break({"break p:$70"}); }},
    {"brk_data", 1, [] { fir_break({"break w y:$200"}); }},
    {"brk_count", 1, [] { fir_break({"break p:$70 i1"}); }},
    {"tally1", 1, [] { fir_tally(1); }},
    {"tally32", 32, [] { fir_tally(32); }},
    {"brk_read", 1, [] { fir_break({"break r x:$200"}); }},
    {"brk_c", 1, [] { fir_break({"break {*(int *)0x200==5}"}); }},
    {"mac", 1, [] { kernel_break(bench::mac_fir_load, {}); }},
    {"mac_brk_pc", 1, [] { kernel_break(bench::mac_fir_load, {"break p:$70"}); }},
    {"mac_brk_data", 1, [] { kernel_break(bench::mac_fir_load, {"break w y:$200"}); }},
    {"mac_cond", 1, [] { kernel_break(bench::mac_fir_load, {"break x0==$654321&&a1==$abcdef"}); }},
    {"mac_brk_c", 1, [] { kernel_break(bench::mac_fir_load, {"break {*(int *)0x200==5}"}); }},
    {"mac_step", 1, [] { kernel_break(bench::mac_fir_load, {}); }, "step 7fffffff"},
    {"alu", 1, [] { kernel_break(bench::alu_load, {}); }},
    {"alu_brk_pc", 1, [] { kernel_break(bench::alu_load, {"break p:$70"}); }},
    {"alu_brk_data", 1, [] { kernel_break(bench::alu_load, {"break w y:$200"}); }},
    {"alu_cond", 1, [] { kernel_break(bench::alu_load, {"break x0==$654321&&a1==$abcdef"}); }},
    {"alu_brk_c", 1, [] { kernel_break(bench::alu_load, {"break {*(int *)0x200==5}"}); }},
    {"alu_step", 1, [] { kernel_break(bench::alu_load, {}); }, "step 7fffffff"},
    {"ostream", 1,
     [] {
       fir_devices(1, "81022");
       dev_select(0);
       commands({"output y:$80..$9f fir_out -o"});
     }},
};

const engine_case* find_case(const char* name) {
  for (const engine_case& c : cases)
    if (strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

void start(const engine_case& c) {
  enter_folder();
  dev_init_types();
  c.setup();
  if (c.run) {
    dev_select(0);
    commands({c.run});
  } else {
    for (int n = 0; n < c.devices; n++) bench::sim_run_free(n);
  }
  cur_device = 0;
  dev_make_current(0);
}

void finish() {
  dev_select(0);
  commands({"log off"});
  bench::sim_free_all();
  leave_folder();
}

void BM_Engine(benchmark::State& state) {
  const engine_case& c = cases[state.range(0)];
  start(c);
  uint32_t ictr0 = device_inst_table[0]->ictr;
  bench::sim_run_batches(state, c.devices, c.clocks ? c.clocks : SIM_SLICE_CLOCKS);
  state.counters["instr/s per device"] =
      benchmark::Counter(double(device_inst_table[0]->ictr - ictr0), benchmark::Counter::kIsRate);
  state.SetLabel(c.name);
  finish();
}
BENCHMARK(BM_Engine)->DenseRange(0, int(std::size(cases)) - 1)->Unit(benchmark::kMicrosecond);

// K batches of one case, for callgrind (bench/sim_ipc).
int run_batches(const char* name, long batches) {
  const engine_case* c = find_case(name);
  if (!c) {
    fprintf(stderr, "no case %s\n", name);
    return 2;
  }
  start(*c);
  uint32_t ictr0 = device_inst_table[0]->ictr;
  const int clocks = c->clocks ? c->clocks : SIM_SLICE_CLOCKS;
  for (long i = 0; i < batches; i++)
    if (!sim_run_slice(nullptr, nullptr, clocks)) {
      fprintf(stderr, "the run stopped\n");
      return 1;
    }
  printf("case %s devices %d clocks %ld instructions %lu\n", name, c->devices, batches * long(clocks),
         (unsigned long)(device_inst_table[0]->ictr - ictr0));
  finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A fast path's share: SIM_FAST masks them as in the console.
  if (const char* f = getenv("SIM_FAST")) sim_fast = uint32_t(strtoul(f, nullptr, 0));
  if (argc == 4 && strcmp(argv[1], "--batches") == 0) return run_batches(argv[3], atol(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
