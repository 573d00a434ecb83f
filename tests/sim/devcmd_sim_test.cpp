// The simulator's DEVICE command: single-device forms only, the short list
// over all 32 device numbers, and selection that leaves the device behind
// running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/alloc.h"
#include "base/dbg_state.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "cmd/entry.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

using namespace sim;

namespace {

struct SimDevCmdTest : ::testing::Test {
  int keys[2] = {-1, -1};

  void SetUp() override {
    process_reset();
    ASSERT_EQ(pipe(keys), 0);
    con_test_plain(keys[0]);
    dev_init_types();
    ASSERT_EQ(dev_define(0, "81000"), 1);
    dev_select(0);
    ses_last_printing_device = 0;
  }
  void TearDown() override {
    process_reset();
    con_plain = 0;
    close(keys[0]);
    close(keys[1]);
  }

  // The session text of one line, as plain mode prints it (echo first).
  std::string run(const char* text) {
    testing::internal::CaptureStdout();
    if (!ses_run_command(text, cmd_execute)) printf("refused: %s\n", cmd_error_text);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  static const char* model(int n) {
    return device_type_table[device_inst_table[n]->type_index]->name;
  }
};

TEST_F(SimDevCmdTest, ListCoversAllDeviceNumbers) {
  run("device dv17 on");
  std::string out = run("device");
  std::string expect =
      "device\n"
      "DEVICE STATUS TYPE      DEVICE STATUS TYPE    \n"
      "------ ------ --------  ------ ------ --------\n"
      "dv00   on     81000     dv16   unused\n"
      "dv01   unused           dv17   on     81000\n";
  for (int j = 2; j < 16; j++) {
    char row[64];
    snprintf(row, sizeof row, "dv%02d   unused           dv%02d   unused\n", j, j + 16);
    expect += row;
  }
  expect += "\n--Possible device types--\n";
  for (int k = 0; device_type_table[k]; k++) expect += std::string(device_type_table[k]->name) + "\n";
  EXPECT_EQ(out, expect);
}

TEST_F(SimDevCmdTest, SelectLeavesThePreviousDeviceRunning) {
  EXPECT_EQ(run("device dv5"), "device dv5\n");
  ASSERT_TRUE(dev_defined(5));
  EXPECT_STREQ(model(5), "81000");
  EXPECT_EQ(cur_device, 5);
  EXPECT_EQ(cur_inst, device_inst_table[5]);
  EXPECT_EQ(dbg_state_table[5]->running, 0);
  const dbg_state* left = dbg_state_table[0];
  EXPECT_EQ(left->running, 1);
  EXPECT_EQ(left->run_mode, RUN_GO);
  EXPECT_EQ(left->run_count, 1);
  // the simulator's own session of each device: no header lines
  EXPECT_EQ(run("device dv0"), "device dv0\n");
  EXPECT_EQ(dbg_state_table[5]->running, 1);
  EXPECT_EQ(dbg_state_table[0]->running, 0);
}

TEST_F(SimDevCmdTest, OnOffModelAndDeleteKeepTheCurrentDevice) {
  run("device dv3 81044");
  run("device dv4 on");
  ASSERT_TRUE(dev_defined(3) && dev_defined(4));
  EXPECT_STREQ(model(3), "81044");
  EXPECT_STREQ(model(4), "81000");
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(cur_inst, device_inst_table[0]);
  EXPECT_EQ(dbg_state_table[3]->running, 0);

  run("device dv3 off");
  EXPECT_EQ(device_inst_table[3]->flags & DEV_SWITCHED_OFF, DEV_SWITCHED_OFF);
  run("device dv3 on");
  EXPECT_EQ(device_inst_table[3]->flags & DEV_SWITCHED_OFF, 0u);

  run("device dv0 x");
  EXPECT_FALSE(dev_defined(0));
  EXPECT_EQ(cur_device, 3);
  run("device dv4 x");
  EXPECT_EQ(run("device dv3 x"), "device dv3 x\nCan't delete the only device.\n");
  EXPECT_TRUE(dev_defined(3));
}

// A device defined again as another model, refused for want of memory
// at one of the new model's requests, is made again as the model it was:
// the session keeps its devices and says the refusal once. (Refused while
// it was the current one, it left no device at all, and a command file's
// next lines were refused where no session could say so.)
TEST_F(SimDevCmdTest, ADefinitionAgainRefusedForMemoryKeepsTheModelItWas) {
  static int calls, fail_at;
  run("device dv3 81044");
  for (int dev : {0, 3}) {
    for (int k : {1, 3, 12}) {
      calls = 0;
      fail_at = k;
      dsp_alloc_fail_hook = [](size_t) { return int(++calls == fail_at); };
      char line[32];
      snprintf(line, sizeof line, "device dv%d 81077", dev);
      const std::string out = run(line);
      dsp_alloc_fail_hook = nullptr;
      ASSERT_GE(calls, k) << line;
      ASSERT_TRUE(dev_defined(0) && dev_defined(3)) << line << " refused at request " << k;
      EXPECT_STREQ(model(0), "81000") << line << " " << k;
      EXPECT_STREQ(model(3), "81044") << line << " " << k;
      EXPECT_EQ(cur_device, 0) << line;
      EXPECT_EQ(cur_inst, device_inst_table[0]) << line;
      EXPECT_EQ(std::string(line) + "\nInsufficient memory: dsp_alloc\n", out) << k;
    }
  }
  // Given memory, the same line makes the new model.
  run("device dv0 81077");
  EXPECT_STREQ(model(0), "81077");
}

// Where the definition again of the only device and its fallback to the
// model it was are both refused for want of memory, no device is left, and
// while memory stays short each line's selection of the current device
// (which would define it again) is refused too. Every command that works
// on a device is then refused at dispatch, once, on the error stream (no
// session is there to say it): asm wrote through the records of no device
// (a SIGSEGV), and others did the same or ran without a word. Once memory
// is there, the next line's selection defines the device again.
TEST_F(SimDevCmdTest, WithNoDeviceCommandsThatNeedOneAreRefused) {
  dsp_alloc_fail_hook = [](size_t) { return 1; };
  testing::internal::CaptureStderr();
  run("device dv0 81077");
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(dev_defined(0));
  ASSERT_EQ(cur_inst, nullptr);
  const char* lines[] = {
      "asm p:$40 nop", "asm p:$40", "break p:$40", "break off", "change pc $40", "change x:$10 1",
      "copy p:$0..$3 p:$10", "disassemble p:$0", "display pc", "display", "display x:$10",
      "down", "evaluate 1+1", "evaluate pc", "finish", "frame", "go", "go $40", "help", "help pc",
      "history", "input x:$10 in", "input off", "list", "load m nofile", "next",
      "output x:$10 out -o", "output off", "reset d", "reset s", "save p:$0..$3 prog -o",
      "save s st -o", "step", "step 10", "trace", "type {1}", "until $40", "up", "view a",
      "watch pc", "watch off", "where", "wait",
  };
  for (const char* line : lines) {
    testing::internal::CaptureStderr();
    const std::string out = run(line);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << line;
    const std::string said = "Insufficient memory: line not run\n";
    // (once; the selection's definitions again, refused, say theirs)
    size_t at = err.find(said);
    EXPECT_TRUE(at != std::string::npos && err.find(said, at + 1) == std::string::npos) << line << ": " << err;
    EXPECT_EQ(cur_inst, nullptr) << line;
  }
  // The session's settings keep to what there is: they run and refuse
  // nothing for want of a device (a register's radix has no register).
  const char* settings[] = {"log off", "more",     "more off",     "path",   "radix",
                            "radix d", "radix d x0", "redirect", "redirect off", "streams"};
  for (const char* line : settings) {
    testing::internal::CaptureStderr();
    run(line);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("line not run"), std::string::npos) << line << ": " << err;
    EXPECT_EQ(cur_inst, nullptr) << line;
  }
  dsp_alloc_fail_hook = nullptr;
  // Memory back: the device command defines the device again.
  // (its echo had no session to go to)
  run("device dv0 81044");
  ASSERT_TRUE(dev_defined(0));
  EXPECT_STREQ(model(0), "81044");
  EXPECT_EQ(cur_inst, device_inst_table[0]);
  EXPECT_NE(run("evaluate 1+1").find("Hex:000002"), std::string::npos);
}

TEST_F(SimDevCmdTest, HardwareFormsAreRefused) {
  const char* lines[] = {"device dv0,1 off", "device dv0..2 on", "device dv1 cc0",
                         "device dv1 pos0 81000", "device cc0 tms0 pos0 ir 8", "device dv32",
                         "device dv1 81300x"};
  for (const char* l : lines) EXPECT_EQ(run(l), "refused: Invalid parameter\n") << l;
  EXPECT_EQ(run("device dv1 on x"), "refused: Too many parameters\n");
  EXPECT_FALSE(dev_defined(1));
}

}  // namespace
