// Start-up and command-loop throughput of the real console debugger, run as
// a separate process in plain mode (standard input and output not terminals).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

static const std::string program = std::string(DSP_BIN_DIR) + "/debugger-console";

// Runs the program in dir with stdin from /dev/null and stdout discarded.
static int run_console(const std::string& dir, const char* arg) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string cmd = "cd '" + dir + "' && exec '" + program + "'" + (arg ? std::string(" ") + arg : "");
  const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", &fa, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The converter initialisation waits one whole board time-out by design; the
// emulator's virtual clock lets that wait pass at once, so what is measured is
// the program's own work.
static const int virtual_clock = setenv("ZELT_CLOCK", "virtual", 1);

static std::string make_dir() {
  char tmpl[] = "/tmp/bench_console_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

static void BM_StartupToFirstPrompt(benchmark::State& state) {
  std::string dir = make_dir();
  for (auto _ : state) {
    if (run_console(dir, nullptr) != 0) state.SkipWithError("console failed");
  }
}
BENCHMARK(BM_StartupToFirstPrompt)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_CommandFile100k(benchmark::State& state) {
  std::string dir = make_dir();
  FILE* f = fopen((dir + "/big.cmd").c_str(), "w");
  for (int i = 0; i < 50000; i++) fputs("; a comment line\nradix\n", f);
  fclose(f);
  for (auto _ : state) {
    if (run_console(dir, "big") != 0) state.SkipWithError("console failed");
  }
  state.counters["lines/s"] =
      benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandFile100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
