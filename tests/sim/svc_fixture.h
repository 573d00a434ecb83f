// A simulated 81022 behind the plain console for the run-time services'
// tests: command lines and runs with their session text, the engine's record
// at hand, and extra steps in the clock that act like a program's accesses.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "cmd/entry.h"
#include "base/session.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/core/core_regs.h"
#include "sim/core/memory.h"
#include "sim/debug/streams.h"
#include "sim/engine/engine.h"
#include "sim/engine_fixture.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace sim {

class SimService : public SimEngine {
 protected:
  int keys[2] = {-1, -1};
  char folder[64] = "/tmp/svc_XXXXXX";
  char old_dir[512] = "";

  void SetUp() override {
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    con_test_plain(keys[0]);
    SimEngine::SetUp();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    ses_last_printing_device = 0;
  }
  void TearDown() override {
    SimEngine::TearDown();
    con_plain = 0;
    close(keys[0]);
    close(keys[1]);
    if (chdir(old_dir) == 0) {
      std::string rm = std::string("rm -rf ") + folder;
      if (system(rm.c_str()) != 0) ADD_FAILURE() << "cleanup";
    }
  }

  // The spaces of the core's own accesses to internal X and Y memory.
  int xs = SP_XI, ys = SP_YI;

  sim_device& dev() { return *device_inst_table[0]->engine; }
  dbg_state* st() { return dbg_state_table[0]; }

  // One command line; its session text (a refusal as "refused: TEXT").
  std::string run(const char* text) {
    testing::internal::CaptureStdout();
    if (!ses_run_command(text, cmd_execute)) printf("refused: %s\n", cmd_error_text);
    fflush(stdout);
    return without_echo(text, testing::internal::GetCapturedStdout());
  }
  // The session text after the echo of the line.
  static std::string without_echo(const char* line, const std::string& out) {
    std::string echo = std::string(line) + "\n";
    return out.compare(0, echo.size(), echo) == 0 ? out.substr(echo.size()) : out;
  }
  // A run command and the run it starts, to its stop.
  std::string run_to_stop(const char* text) {
    testing::internal::CaptureStdout();
    ses_run_command(text, cmd_execute);
    int guard = 0;
    while (sim_run_slice() && ++guard < 100000) {
    }
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  // A step added at the end of the clock's peripheral steps.
  void add_step(sim_step_fn fn) {
    sim_device& d = dev();
    d.steps[d.step_count++] = {fn, d.core_group, 1u};
  }
  // A file as the run driver leaves it between its batches of clocks: the
  // streams' files flushed.
  static std::string file(const char* path) {
    stream_flush_outputs();
    return file_as_is(path);
  }
  static std::string file_as_is(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void write_file(const char* path, const char* text) {
    FILE* f = fopen(path, "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }
  static int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

}  // namespace sim
