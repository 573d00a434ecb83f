// The quiet front end under the simulator configuration: commands run and
// change the device, but nothing reaches the screen or standard output, no
// key is read, no question is asked, and allocation never pages out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/session.h"
#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "model/access.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

int heap_requests = 0;
int count_request(size_t) {
  heap_requests++;
  return 0;
}

struct QuietFrontEnd : ::testing::Test {
  void SetUp() override {
    process_reset();
    dev_init_types();
    heap_requests = 0;
    dsp_alloc_fail_hook = count_request;
  }
  void TearDown() override {
    dsp_alloc_fail_hook = nullptr;
    process_reset();
  }
  static void run(const char* text) { ses_run_command(text, cmd_execute); }
};

TEST_F(QuietFrontEnd, CommandsWorkWithoutPrintingReadingKeysOrPaging) {
  // Keys waiting on standard input must still be there afterwards.
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "aoc\n", 4), 4);
  int saved_in = dup(0);
  ASSERT_EQ(dup2(keys[0], 0), 0);

  ASSERT_EQ(dev_define(0, "81000"), 1);
  dev_select(0);
  char dir[] = "/tmp/quiet_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string out = std::string(dir) + "/out.lod";
  FILE* f = fopen(out.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("old\n", f);
  fclose(f);

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run("change x:$10..$13 $123456");
  run("display x:$10..$13");
  run("evaluate x:$11+1");
  run("help change");
  run("display nosuchregister");
  // An existing output file: the answer nobody gave is cancel.
  run(("save x:$10..$13 " + out).c_str());
  run("more");
  fflush(stdout);
  std::string printed = testing::internal::GetCapturedStdout();
  std::string errors = testing::internal::GetCapturedStderr();

  uint32_t w = 0;
  EXPECT_EQ(tgt_read_word(0, SP_X, 0x12, &w), 1);
  EXPECT_EQ(w, 0x123456u);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(errors, "");
  f = fopen(out.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[16] = {};
  EXPECT_NE(fgets(text, sizeof text, f), nullptr);
  fclose(f);
  EXPECT_STREQ(text, "old\n");
  EXPECT_EQ(heap_requests, 0);

  ASSERT_EQ(dup2(saved_in, 0), 0);
  close(saved_in);
  close(keys[1]);
  char left[8] = {};
  EXPECT_EQ(read(keys[0], left, sizeof left), 4);
  EXPECT_STREQ(left, "aoc\n");
  close(keys[0]);
  unlink(out.c_str());
  rmdir(dir);
}

}  // namespace
