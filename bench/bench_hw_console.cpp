// Start-up and command-loop throughput of the real console debugger, run as
// a separate process in plain mode (standard input and output not terminals).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

// The program measured: this build's, or the one BENCH_CONSOLE names (the
// `make run` build: BENCH_CONSOLE=build-run/bin/debugger-console).
static const std::string program = getenv("BENCH_CONSOLE") && *getenv("BENCH_CONSOLE")
                                       ? std::string(getenv("BENCH_CONSOLE"))
                                       : std::string(DSP_BIN_DIR) + "/debugger-console";

// The environment of the runs: the caller's without ZELT_CLOCK, plus the
// setting when one is asked for.
static std::vector<std::string> run_env(const char* clock) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++)
    if (strncmp(*e, "ZELT_CLOCK=", 11) != 0) env.emplace_back(*e);
  if (clock) env.push_back(std::string("ZELT_CLOCK=") + clock);
  return env;
}

// Runs the program itself (no shell in between, so only its own start-up is
// timed) in dir, with stdin from the file named input there (the program
// quits at its end) and stdout discarded.
static int run_console(const std::string& dir, const char* arg, const char* input,
                       const std::vector<std::string>& env) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {program.c_str(), arg, nullptr};
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, const_cast<char**>(argv), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

static std::string make_dir() {
  char tmpl[] = "/tmp/bench_console_XXXXXX";
  const char* d = mkdtemp(tmpl);
  std::string dir = d ? d : "/tmp";
  FILE* f = fopen((dir + "/quit.in").c_str(), "w");
  if (f) {
    fputs("quit\n", f);
    fclose(f);
  }
  return dir;
}

// Start-up to the first prompt and quit, as `printf 'quit\n' | debugger-console`:
// with no setting (the board's waits pass in its own time), and with the
// virtual clock the tests use.
static void BM_StartupToFirstPrompt(benchmark::State& state, const char* clock) {
  std::string dir = make_dir();
  std::vector<std::string> env = run_env(clock);
  for (auto _ : state) {
    if (run_console(dir, nullptr, "quit.in", env) != 0) state.SkipWithError("console failed");
  }
}
BENCHMARK_CAPTURE(BM_StartupToFirstPrompt, default_clock, nullptr)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartupToFirstPrompt, virtual_clock, "virtual")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_CommandFile100k(benchmark::State& state) {
  std::string dir = make_dir();
  FILE* f = fopen((dir + "/big.cmd").c_str(), "w");
  for (int i = 0; i < 50000; i++) fputs("; a comment line\nradix\n", f);
  fclose(f);
  std::vector<std::string> env = run_env(nullptr);
  for (auto _ : state) {
    if (run_console(dir, "big", "quit.in", env) != 0) state.SkipWithError("console failed");
  }
  state.counters["lines/s"] =
      benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommandFile100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The command path with work behind each line: evaluation of expressions
// over registers and memory, changes and displays of registers and memory
// ranges, ten lines to a round, 100,000 lines in all.
static void BM_MixedCommands100k(benchmark::State& state) {
  std::string dir = make_dir();
  FILE* f = fopen((dir + "/mixed.cmd").c_str(), "w");
  for (int i = 0; i < 10000; i++)
    fprintf(f,
            "evaluate $%x+r0*3-(x:$%x>>2)\n"
            "change r0 $%x\n"
            "display r0\n"
            "change x:$%x..$%x $%06x\n"
            "display x:$%x..$%x\n"
            "evaluate h x:$%x+y:$%x\n"
            "change a $123456\n"
            "display a b\n"
            "change y:$%x $%x\n"
            "display p:$%x..$%x\n",
            i, i & 0xff, i & 0xffff, i & 0xff, (i & 0xff) + 7, i * 7 & 0xffffff, i & 0xff,
            (i & 0xff) + 7, i & 0xff, i & 0xff, i & 0xff, i, i & 0xff, (i & 0xff) + 3);
  fclose(f);
  std::vector<std::string> env = run_env(nullptr);
  for (auto _ : state) {
    if (run_console(dir, "mixed", "quit.in", env) != 0) state.SkipWithError("console failed");
  }
  state.counters["lines/s"] =
      benchmark::Counter(100000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixedCommands100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
