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
static int run_program(const std::string& path, const std::string& dir, const char* arg,
                       const char* input, const std::vector<std::string>& env);
static int run_console(const std::string& dir, const char* arg, const char* input,
                       const std::vector<std::string>& env) {
  return run_program(program, dir, arg, input, env);
}

static int run_program(const std::string& path, const std::string& dir, const char* arg,
                       const char* input, const std::vector<std::string>& env) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {path.c_str(), arg, nullptr};
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, const_cast<char**>(argv), envp.data());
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

// The emulated chip end to end: an 8-tap FIR over 32 samples, 4,000 times
// (about 3.7 M clocks), ending at a debug instruction; `go` then `wait b` in
// the console debugger (in real time, as a user runs it), against `go` in
// the simulator's console on the same program. The chip should reach at
// least 0.9 of the simulator's rate: compare the two times.
static const char* const fir_lines[] = {
    "asm p:$40 move #0,r0", "asm p:$41 move #7,m0", "asm p:$42 move #0,r4", "asm p:$43 move #7,m4",
    "asm p:$44 move #$80,r1", "asm p:$45 move #$80,r5", "asm p:$46 move #$1f,m1",
    "asm p:$47 move #$1f,m5", "asm p:$48 do #$fa0,$54", "asm p:$4a do #$20,$53",
    "asm p:$4c move x:(r1)+,x0", "asm p:$4d move x0,x:(r0)", "asm p:$4e clr a x:(r0)+,x0 y:(r4)+,y0",
    "asm p:$4f rep #7", "asm p:$50 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$51 macr x0,y0,a (r0)-",
    "asm p:$52 move a,y:(r5)+", "asm p:$53 nop", "asm p:$54 debug", "change pc $40"};

static void BM_GoWaitFir(benchmark::State& state, bool simulator) {
  std::string dir = make_dir();
  FILE* f = fopen((dir + "/fir.cmd").c_str(), "w");
  if (simulator) fputs("device dv0 81022\n", f);
  for (const char* line : fir_lines) fprintf(f, "%s\n", line);
  fputs(simulator ? "go\nevaluate cyc\n" : "go\nwait b\ndisplay pc\n", f);
  fclose(f);
  std::string path = simulator ? std::string(DSP_BIN_DIR) + "/../tools/simulator-console" : program;
  std::vector<std::string> env = run_env(nullptr);
  for (auto _ : state) {
    if (run_program(path, dir, "fir", "quit.in", env) != 0) state.SkipWithError("program failed");
  }
}
BENCHMARK_CAPTURE(BM_GoWaitFir, debugger, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GoWaitFir, simulator, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// Breakpoint hits a user waits for: a note breakpoint inside two DO loops
// (1,000 passes of the inner one per outer pass), each hit a stop that `wait
// b` serves, shown and restarted, in the console debugger in real time;
// against the simulator's console on the same program, where the engine
// sees each hit itself. The argument is the outer count: the hits are a
// thousand times it.
static void BM_NoteHits(benchmark::State& state, bool simulator) {
  std::string dir = make_dir();
  FILE* f = fopen((dir + "/notes.cmd").c_str(), "w");
  if (simulator) fputs("device dv0 81022\n", f);
  fprintf(f,
          "display off\nasm p:$40 do #$%lx,$47\nasm p:$42 do #$3e8,$46\nasm p:$44 nop\n"
          "asm p:$45 move (r0)+\nasm p:$46 nop\nasm p:$47 debug\nchange pc $40 r0 0\n%s",
          long(state.range(0)), simulator ? "break p:$44 n\ngo\n" : "break al p:$44 n\ngo\nwait b\n");
  fclose(f);
  std::string path = simulator ? std::string(DSP_BIN_DIR) + "/../tools/simulator-console" : program;
  std::vector<std::string> env = run_env(nullptr);
  for (auto _ : state) {
    if (run_program(path, dir, "notes", "quit.in", env) != 0) state.SkipWithError("program failed");
  }
  state.counters["hits/s"] = benchmark::Counter(1000.0 * double(state.range(0)) * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_NoteHits, debugger, false)->Arg(2)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_NoteHits, simulator, true)->Arg(2)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
