// Memory files in the simulator configuration: the same text reader into
// the simulated memories, and no byte-wide load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/session.h"
#include "cmd/cmd.h"
#include "core/lod.h"
#include "model/access.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

// Writes small memory files to a temporary path, loads them into a simulated 81022 and reads words
// back to check where they landed. SetUp makes device 0 current before a test runs; each put
// replaces the file's whole text, so it must come before the load that reads it.
class SimLod : public ::testing::Test {
 protected:
  std::string path;
  void SetUp() override {
    process_reset();
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_make_current(0);
    char tmpl[] = "/tmp/simlodXXXXXX.lod";
    // The 4 is the length of ".lod", which mkstemps keeps while it fills in the X's.
    int fd = mkstemps(tmpl, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
  }
  void TearDown() override {
    unlink(path.c_str());
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    ses_ring_destroy(ses_shared_ring);
    // SetUp creates a ring only when this pointer is null.
    ses_shared_ring = nullptr;
  }
  void put(const char* text) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }
  static uint32_t word(int space, uint32_t a) {
    uint32_t w = 0xdeadbeef;
    EXPECT_EQ(tgt_read_word(0, space, a, &w), 1);
    return w;
  }
};

TEST_F(SimLod, TextFileLoadsAndBadFileChangesNothing) {
  // An L pair goes to X, then Y: "1 2" at $20 gives X 1 and Y 2. _BLOCKDATA repeats its value: two
  // 5s, at Y $30 and $31.
  put("_DATA P 0000\n0AF080 001234\n_data x 0010\n7 8\n_DATA L 0020\n1 2\n_BLOCKDATA Y 0030 2 5\n_END 0\n");
  ASSERT_EQ(lod_load_memory(0, path.c_str()), 1);
  EXPECT_EQ(word(SP_P, 1), 0x1234u);
  EXPECT_EQ(word(SP_X, 0x11), 8u);
  EXPECT_EQ(word(SP_X, 0x20), 1u);
  EXPECT_EQ(word(SP_Y, 0x20), 2u);
  EXPECT_EQ(word(SP_Y, 0x31), 5u);

  // The valid 99 precedes the bad zz, yet X $10 must still hold the 7 loaded before.
  put("_DATA X 0010 99\n_DATA X 0 zz\n");
  EXPECT_EQ(lod_load_memory(0, path.c_str()), 0);
  EXPECT_EQ(word(SP_X, 0x10), 7u);
  EXPECT_EQ(lod_load_bytewide(0, 0, path.c_str()), 0);
}

TEST_F(SimLod, NoByteWideForm) {
  char line[256];
  snprintf(line, sizeof line, "load b 0 prog");
  EXPECT_EQ(cmd_parse_line(line, 0), nullptr);
  snprintf(line, sizeof line, "load m prog");
  EXPECT_NE(cmd_parse_line(line, 0), nullptr);
}

}  // namespace
}  // namespace DSP_NS
