// The paged images of a defined device: which blocks have one, reads and
// writes by space and address, page-out across devices, and the swap file's
// place and lifetime.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "core/mem_image.h"
#include "model/device.h"
#include "model/devtype.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace hw {
void dev_init_types();
namespace {

std::vector<std::string> swap_files(const char* dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir);
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name).rfind("DSPMEM", 0) == 0) out.push_back(e->d_name);
  closedir(d);
  return out;
}

int fail_next = 0;
int fail_hook(size_t) { return fail_next > 0 ? (fail_next--, 1) : 0; }

struct MemDevice : ::testing::Test {
  char dir[64] = "/tmp/memdevXXXXXX";
  static void SetUpTestSuite() {
    static bool ready = false;
    if (!ready) dev_init_types();
    ready = true;
  }
  void SetUp() override {
    process_reset();
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(dev_define(0, "81022"), 1);
    ASSERT_EQ(dev_define(2, "81022"), 1);
    for (int d : {0, 2}) snprintf(device_inst_table[d]->workdir, 256, "%s/", dir);
    dev_select(0);
  }
  void TearDown() override {
    dsp_alloc_fail_hook = nullptr;
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    EXPECT_TRUE(swap_files(dir).empty()) << "swap file left behind";
    rmdir(dir);
  }
  // A word into the device's paged image of the address, as the memory
  // layer stores it (the hardware configuration has no other writer).
  static void put(int dev, int space, uint32_t a, uint32_t v) {
    dev_make_current(dev);
    int b = dev_block_for(space, a);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(cur_type->blocks[b].attributes & MB_PAGED);
    ASSERT_EQ(mem_image_put(&device_inst_table[dev]->blocks[b].image, a, v), 1);
    dev_make_current(cur_device);
  }
  static uint32_t rd(int dev, int space, uint32_t a) {
    uint32_t v = 0xdeadbeef;
    EXPECT_EQ(mem_image_read(dev, space, a, &v), 1);
    return v;
  }
};

TEST_F(MemDevice, ExternalBlocksArePagedAndOthersAreNot) {
  put(0, SP_XE, 0x1234, 0x123456);
  put(0, SP_YE, 0x1234, 0x654321);
  EXPECT_EQ(rd(0, SP_XE, 0x1234), 0x123456u);
  EXPECT_EQ(rd(0, SP_YE, 0x1234), 0x654321u);
  EXPECT_EQ(rd(0, SP_XE, 0x1235), 0u);
  EXPECT_EQ(rd(2, SP_XE, 0x1234), 0u);  // each device has its own image
  uint32_t v;
  EXPECT_EQ(mem_image_read(0, SP_XI, 0x10, &v), 0);  // on-chip: not paged
  EXPECT_EQ(mem_image_read(0, 999, 0, &v), 0);        // no such space
}

TEST_F(MemDevice, PageOutWalksDevicesAndSwapFilesGoWithTheirDevice) {
  // Device 0 holds only its two recent pages; device 2 has an older one.
  put(0, SP_XE, 0x100, 1);
  put(0, SP_XE, 0x200, 2);
  put(2, SP_XE, 0x100, 3);
  put(2, SP_XE, 0x200, 4);
  put(2, SP_XE, 0x300, 5);
  dsp_alloc_fail_hook = fail_hook;
  fail_next = 1;
  dsp_free(dsp_alloc(32, 0));
  auto files = swap_files(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("DSPMEM2_", 0), 0u) << files[0];
  fail_next = 1;
  dsp_free(dsp_alloc(32, 0));
  EXPECT_EQ(swap_files(dir).size(), 2u);  // device 0's recent page went next
  dsp_alloc_fail_hook = nullptr;
  EXPECT_EQ(rd(2, SP_XE, 0x100), 3u);
  EXPECT_EQ(rd(0, SP_XE, 0x100), 1u);
  EXPECT_EQ(rd(0, SP_XE, 0x200), 2u);

  dev_free(2);
  files = swap_files(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("DSPMEM0_", 0), 0u);
  mem_image_close(0);  // back to zeros, file removed
  EXPECT_TRUE(swap_files(dir).empty());
  EXPECT_EQ(rd(0, SP_XE, 0x100), 0u);
}

TEST_F(MemDevice, DeviceSaveAndLoadRoundTrip) {
  put(0, SP_XE, 0x10, 7);
  put(0, SP_YE, 0xff00, 9);
  put(0, SP_PE, 0x8000, 11);
  FILE* f = tmpfile();
  ASSERT_EQ(mem_image_save_device(0, f), 1);
  rewind(f);
  ASSERT_EQ(mem_image_load_device(2, f), 1);
  fclose(f);
  EXPECT_EQ(rd(2, SP_XE, 0x10), 7u);
  EXPECT_EQ(rd(2, SP_YE, 0xff00), 9u);
  EXPECT_EQ(rd(2, SP_PE, 0x8000), 11u);
  EXPECT_EQ(rd(2, SP_XE, 0x11), 0u);
}

}  // namespace
}  // namespace hw
