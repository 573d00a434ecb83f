// Simulated devices for the engine's unit tests: defined and released per
// test, with register access by name and the engine's record at hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/engine/engine.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace DSP_NS {

class SimEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    process_reset();
    dev_init_types();
    cur_device = 0;
  }
  void TearDown() override { process_reset(); }
  // Defines device n of the model and makes it current.
  static sim_device& define(int n, const char* model) {
    EXPECT_EQ(dev_define(n, model), 1) << model;
    cur_device = n;
    dev_make_current(n);
    return *device_inst_table[n]->engine;
  }
  static int row(int n, const char* name, int* group = nullptr) {
    int g = -1, r = -1;
    EXPECT_EQ(dev_reg_find(n, name, &g, &r), 1) << name;
    if (group) *group = g;
    return r;
  }
  static uint32_t reg(int n, const char* name) {
    int g, r = row(n, name, &g);
    uint32_t v[4] = {};
    EXPECT_EQ(dev_reg_read(n, g, r, v), 1) << name;
    return v[0];
  }
  static int set(int n, const char* name, uint32_t value, uint32_t high = 0) {
    int g, r = row(n, name, &g);
    uint32_t v[4] = {value, high, 0, 0};
    return dev_reg_write(n, g, r, v);
  }
  static uint32_t mem(int n, int space, uint32_t a) {
    uint32_t w[2] = {0xdeadbeef, 0};
    EXPECT_EQ(tgt_read(n, space, a, 1, w), 1) << space << ":" << a;
    return w[0];
  }
  static int poke(int n, int space, uint32_t a, uint32_t v) { return tgt_write_word(n, space, a, &v); }
};

}  // namespace DSP_NS
