// A define that runs out of memory at any of its allocations leaves the
// device undefined, frees what it had taken, and keeps the current device.
#pragma once
#include <gtest/gtest.h>

#include "base/session.h"
#include "base/alloc.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace dev_alloc {
inline int calls = 0;
inline int fail_at = 0;
inline int fail_nth(size_t) { return ++calls == fail_at; }
}  // namespace dev_alloc

TEST(DevAlloc, DefineFailsCleanlyAtEveryAllocation) {
  dev_init_types();
  if (!DSP_SIM && !ses_shared_ring) ses_shared_ring = ses_ring_create();
  ASSERT_EQ(dev_define(0, device_type_table[0]->name), 1);
  dev_select(0);
  // Count the allocations of a successful define.
  dev_alloc::calls = 0;
  dev_alloc::fail_at = 0;
  dsp_alloc_fail_hook = dev_alloc::fail_nth;
  const char* model = DSP_SIM ? "81077" : "81111";
  ASSERT_EQ(dev_define(1, model), 1);
  int total = dev_alloc::calls;
  dev_free(1);
  dev_select(0);
  ASSERT_GT(total, 10);
  for (int k = 1; k <= total; k++) {
    dev_alloc::calls = 0;
    dev_alloc::fail_at = k;
    EXPECT_EQ(dev_define(1, model), 0) << "allocation " << k;
    EXPECT_EQ(device_inst_table[1], nullptr) << k;
    EXPECT_EQ(dbg_state_table[1], nullptr) << k;
    EXPECT_EQ(cur_inst, device_inst_table[0]) << k;
    EXPECT_EQ(cur_state, dbg_state_table[0]) << k;
    EXPECT_EQ(cur_type, device_type_table[0]) << k;
  }
  // Redefining a defined device that then fails leaves it undefined.
  dev_alloc::fail_at = 0;
  ASSERT_EQ(dev_define(1, model), 1);
  dev_alloc::calls = 0;
  dev_alloc::fail_at = 3;
  EXPECT_EQ(dev_define(1, model), 0);
  EXPECT_EQ(device_inst_table[1], nullptr);
  dsp_alloc_fail_hook = nullptr;
  dev_free(0);
  if (!DSP_SIM) {
    ses_ring_destroy(ses_shared_ring);
    ses_shared_ring = nullptr;
  }
}

}  // namespace DSP_NS
