// A defined 81022 on the emulated board, working in a folder of its own,
// with the session log kept for the printed lines, and the request
// registers a program sets before its debug instruction.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "core/io_file.h"
#include "base/session.h"
#include "hw/board_ready.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace hw {

// Gives each test a freshly defined device, a temporary folder and a session log, and removes them
// afterwards. Tests run command lines and read back what the log gained, or set up a request and
// call the service themselves. The log is one stream, written by the session and read by the
// helpers, so each helper that reads it must leave it positioned at its end.
class IofTest : public ::testing::Test {
 protected:
  plat::clock_source clk{0};
  FILE* log = nullptr;
  // mkdtemp replaces the X's in place, so the array must be writable and serves one test only.
  char dir[64] = "/tmp/ioftestXXXXXX";

  void SetUp() override {
    process_reset();
    ASSERT_NE(mkdtemp(dir), nullptr);
    board_test::emu_ready(&clk);
    dev_init_types();
    // The ring is made only if none exists, so a later test may use the same one.
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    // The working folder is stored with a closing slash, while path() adds its own to dir.
    snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s/", dir);
    log = tmpfile();
    ASSERT_NE(log, nullptr);
    cur_state->session_log = log;
  }
  void TearDown() override {
    // Detached before the close, so that the release of the devices below cannot print to a closed
    // stream.
    if (cur_state) cur_state->session_log = nullptr;
    fclose(log);
    board_test::devices_release();
    std::string rm = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(rm.c_str()), 0);
  }

  std::string path(const char* name) { return std::string(dir) + "/" + name; }
  void write_file(const char* name, const std::string& text) {
    FILE* f = fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  }
  std::string read_file(const char* name) {
    std::string out;
    FILE* f = fopen(path(name).c_str(), "rb");
    // A missing file gives a text of its own, to tell it from an empty one.
    if (!f) return "(missing)";
    int c;
    while ((c = getc(f)) != EOF) out += char(c);
    fclose(f);
    return out;
  }

  // Runs the lines; what the session printed after the last line's echo.
  std::vector<std::string> run(std::initializer_list<const char*> lines) {
    long from = 0;
    for (const char* l : lines) {
      // Taken anew for each line, so only the last line's output is returned.
      from = ftell(log);
      ses_run_command(l, cmd_execute);
      from = skip_echo(from);
    }
    return printed_since(from);
  }
  // Returns the offset after one logged line, or the given offset if nothing was logged there.
  long skip_echo(long from) {
    fflush(log);
    fseek(log, from, SEEK_SET);
    char buf[1024];
    long after = from;
    if (fgets(buf, sizeof buf, log)) after = ftell(log);
    // Back to the end, or the session's next text would overwrite what is already logged.
    fseek(log, 0, SEEK_END);
    return after;
  }
  long mark() {
    fflush(log);
    return ftell(log);
  }
  std::vector<std::string> printed_since(long from) {
    fflush(log);
    std::vector<std::string> out;
    fseek(log, from, SEEK_SET);
    char buf[1024];
    while (fgets(buf, sizeof buf, log)) {
      // Lines come back without their newline; one longer than the buffer would come back in
      // pieces.
      buf[strcspn(buf, "\n")] = 0;
      out.push_back(buf);
    }
    fseek(log, 0, SEEK_END);
    return out;
  }

  void set_reg(const char* name, uint32_t v) {
    int g, r;
    ASSERT_EQ(dev_reg_find(0, name, &g, &r), 1) << name;
    // The value goes in the first word, and the two others are zero.
    uint32_t w[3] = {v, 0, 0};
    ASSERT_EQ(dev_reg_write(0, g, r, w), 1) << name;
  }
  uint32_t get_reg(const char* name) {
    int g, r;
    uint32_t w[3] = {0, 0, 0};
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(dev_reg_find(0, name, &g, &r), 1) << name;
    EXPECT_EQ(dev_reg_read(0, g, r, w), 1) << name;
    return w[0];
  }
  // What a program's debug instruction at `at` leaves for the service:
  // file number and count in x0, buffer in r0, its space in r1.
  void request(uint32_t at, int file, int count, uint32_t buffer, int space = 1) {
    // File 2 with a count of 3 gives $020003; the count must stay below $10000 or it runs into the
    // file number.
    set_reg("x0", uint32_t(file) << 16 | uint32_t(count));
    set_reg("r0", buffer);
    set_reg("r1", uint32_t(space));
    zelt::emu_board_chip(0)->tesk[zelt::EMU_TESK_OPABF0] = at;
    // Read only after the address is set on the chip, so that the read picks it up.
    ASSERT_EQ(dev_read_tesk_regs(0, 0), 0);
    // Cleared so that a set flag afterwards comes from this request, not an earlier one.
    cur_state->input_eof = 0;
  }
  std::vector<uint32_t> peek(int space, uint32_t a, int n) {
    std::vector<uint32_t> w(size_t(n), 0);
    EXPECT_EQ(tgt_read(0, space, a, n, w.data()), 1);
    return w;
  }
  // Writes the same word v to n addresses; tests use it to show which words a request left alone.
  void fill(int space, uint32_t a, int n, uint32_t v) { ASSERT_EQ(tgt_fill(0, space, a, n, &v), 1); }
};

}  // namespace hw
