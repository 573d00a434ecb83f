// A console on pipes with two bare devices sharing one ring, for the tests
// of the front-end hooks and the line editor.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmd/console/console.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "platform/term.h"
#include "model/device.h"
#include "process_reset.h"

namespace hw {

// A test that ends the process (end of input runs quit) must fail, not pass.
inline int& fe_test_running() {
  static int running = 0;
  return running;
}
inline void fe_test_exit_guard() {
  if (fe_test_running()) {
    fprintf(stderr, "process ended inside a console test\n");
    _exit(99);
  }
}

class ConsoleTest : public ::testing::Test {
 protected:
  int keys[2] = {-1, -1};
  FILE* screen = nullptr;  // what the terminal was sent
  device_inst inst[2]{};
  dbg_state state[2]{};
  ses_ring* ring = nullptr;
  device_inst* saved_inst[2];
  dbg_state* saved_state[2];

  void SetUp() override {
    process_reset();
    static int guard = (atexit(fe_test_exit_guard), 1);
    (void)guard;
    fe_test_running() = 1;
    ASSERT_EQ(pipe(keys), 0);
    screen = tmpfile();
    ASSERT_NE(screen, nullptr);
    con_test_terminal(keys[0], fileno(screen), 24, 80);
    ring = ses_ring_create();
    ses_ring_clear(ring);
    for (int i = 0; i < 2; i++) {
      saved_inst[i] = device_inst_table[i];
      saved_state[i] = dbg_state_table[i];
      state[i].ring = ring;
      device_inst_table[i] = &inst[i];
      dbg_state_table[i] = &state[i];
    }
    use_device(0);
    ses_last_printing_device = 0;
    ses_paging = 0;
    ses_paging_count = 0;
    ses_interrupt_request = 0;
    ses_cmd_log = nullptr;
    fe_mode = 0;
  }

  void TearDown() override {
    for (int i = 0; i < 2; i++) {
      device_inst_table[i] = saved_inst[i];
      dbg_state_table[i] = saved_state[i];
    }
    cur_inst = nullptr;
    cur_state = nullptr;
    cur_device = 0;
    ses_ring_destroy(ring);
    close(keys[0]);
    if (keys[1] >= 0) close(keys[1]);
    if (fed >= 0) close(fed);
    fclose(screen);
    plat::term_set_fds(0, 1);
    fe_test_running() = 0;
  }

  void use_device(int n) {
    cur_device = n;
    cur_inst = &inst[n];
    cur_state = &state[n];
  }

  // Keys that are still to come: the pipe stays open.
  void type(const std::string& s) {
    ASSERT_EQ(write(keys[1], s.data(), s.size()), ssize_t(s.size()));
  }
  // All the keys there will be: reading past them ends the input, which
  // fails the test instead of leaving it waiting.
  int fed = -1;
  void feed(const std::string& s) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], s.data(), s.size()), ssize_t(s.size()));
    close(p[1]);
    if (fed >= 0) close(fed);
    fed = p[0];
    plat::term_set_fds(fed, fileno(screen));
  }

  std::string ring_line(int back = 0) {
    return ring->lines[((ring->current - back) % SES_RING_LINES + SES_RING_LINES) % SES_RING_LINES];
  }

  std::string sent_to_terminal() {
    fflush(screen);
    std::string out;
    rewind(screen);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, screen)) > 0) out.append(buf, n);
    return out;
  }

  std::string row(int r) { return con_screen_row(r); }
};

}  // namespace hw
