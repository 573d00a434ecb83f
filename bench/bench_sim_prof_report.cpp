// The profile of a program of 10,000 instructions with an object file and
// its source: reading them when profiling starts ("log p"), and writing
// every report when it ends ("log off p") after one run of the program.
// The goal: the reports in well under a second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "core/asm.h"
#include "model/access.h"
#include "model/device.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"
#include "tools/cld_writer.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

constexpr uint32_t BASE = 0x100;
constexpr int INSTRUCTIONS = 10000;
// Every 100th instruction calls one of 20 small routines past the main line.
constexpr int ROUTINES = 20;

uint32_t word_of(const char* text, int* count) {
  asm_line(text);
  *count = asm_count();
  if (*count < 1) {
    fprintf(stderr, "cannot assemble %s\n", text);
    abort();
  }
  return asm_result.words[0];
}

// prog.asm and prog.cld in the current folder: the main line at BASE, the
// routines in a section of their own at ROUTINE_BASE.
constexpr uint32_t ROUTINE_BASE = 0x3000;

void write_program() {
  dev_make_current(0);
  cldw::section code{".txt", BASE, 0, 0, 0x20, {}, {}};
  cldw::section subs{".txt", ROUTINE_BASE, 0, 0, 0x20, {}, {}};
  std::string src;
  int line = 0;
  auto add = [&](cldw::section* sec, const std::string& label, const std::string& text) {
    ++line;
    int n;
    uint32_t w = word_of(text.c_str(), &n);
    sec->lines.push_back({sec->address + uint32_t(sec->raw.size()), 0, line});
    sec->raw.push_back(w);
    if (n > 1) sec->raw.push_back(asm_result.words[1]);
    src += label + "\t" + text + "\n";
  };
  add(&code, "main", "move #$10,r0");
  for (int i = 1; i < INSTRUCTIONS - ROUTINES * 2 - 1; ++i) {
    char text[64];
    if (i % 100 == 0)
      snprintf(text, sizeof text, "jsr $%x", unsigned(ROUTINE_BASE + 2 * ((i / 100) % ROUTINES)));
    else
      snprintf(text, sizeof text, "%s", i % 3 ? "move x:(r0)+,a" : "add x0,a");
    add(&code, "", text);
  }
  add(&code, "", "debug");
  for (int r = 0; r < ROUTINES; ++r) {
    add(&subs, "sub" + std::to_string(r), "move (r1)+");
    add(&subs, "", "rts");
  }
  FILE* f = fopen("prog.asm", "w");
  fputs(src.c_str(), f);
  fclose(f);
  cldw::writer w(709);
  w.set_entry(BASE, 0);
  w.add_section({".txt", 0x0000, 0, 0, 0x20, {0x0af080, BASE}, {}});
  w.add_section(code);
  int sec = w.add_section(subs);
  cldw::symbol file;
  file.name = ".file";
  file.section = -2;
  file.sclass = 200;
  file.aux.push_back(w.file_aux("prog.asm"));
  w.add_symbol(file);
  for (int r = 0; r < ROUTINES; ++r) {
    cldw::symbol s;
    s.name = "sub" + std::to_string(r);
    s.value = ROUTINE_BASE + 2 * uint32_t(r);
    s.section = sec;
    s.type = 0x20;
    s.sclass = 2;
    w.add_symbol(s);
  }
  cldw::image img = w.build();
  f = fopen("prog.cld", "wb");
  fwrite(img.bytes.data(), 1, img.bytes.size(), f);
  fclose(f);
}

// Runs command lines with the session text out of the way.
void quietly(std::initializer_list<const char*> lines) {
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  for (const char* text : lines) {
    char line[256];
    snprintf(line, sizeof line, "%s", text);
    if (cmd_parse_line(line, 1)) {
      cmd_execute(cur_device, line);
      while (sim_run_slice()) {
      }
    }
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
}

char work_dir[] = "/tmp/bench_prof_XXXXXX";

void remove_work_dir() {
  std::string rm = std::string("rm -rf ") + work_dir;
  if (system(rm.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", work_dir);
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!mkdtemp(work_dir) || chdir(work_dir) != 0) abort();
  atexit(remove_work_dir);
  dev_init_types();
  dev_define(0, "81022");
  dev_select(0);
  write_program();
  prof_report_fix_time(true, 0, 1);
  quietly({"load prog.cld"});
}

void BM_ProfStart(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    quietly({"log p prof -o"});
    state.PauseTiming();
    quietly({"log off p"});
    state.ResumeTiming();
  }
}

void BM_ProfReports(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    state.PauseTiming();
    quietly({"change pc $100", "log p prof -o", "go"});
    state.ResumeTiming();
    quietly({"log off p"});
  }
  state.counters["instructions"] = INSTRUCTIONS;
}

}  // namespace

BENCHMARK(BM_ProfStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfReports)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
