// Device definition, selection, reset and release, register lookup and the
// current-device discipline, compiled once per configuration.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "base/session.h"
#include "hw/board_ready.h"
#include "model/access.h"
#include "model/device.h"
#include "model/models.h"
#include "model/regs.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace DSP_NS {

class DevInstance : public ::testing::Test {
 protected:
  plat::clock_source clk_{0};
  void SetUp() override {
    process_reset();
    if (!DSP_SIM) board_test::emu_ready(&clk_);  // register and memory access reach the board
    dev_init_types();
    if (!DSP_SIM && !ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
  }
  void TearDown() override {
    plat::clock_inject(nullptr);
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    cur_inst = nullptr;
    cur_state = nullptr;
    cur_type = nullptr;
    cur_ext = nullptr;
    if (!DSP_SIM) {
      ses_ring_destroy(ses_shared_ring);
      ses_shared_ring = nullptr;
    }
  }
  static int find(int n, const char* name, int* g, int* r) { return dev_reg_find(n, name, g, r); }
};

TEST_F(DevInstance, DefineSetsUpTheInstanceAndItsState) {
  const char* model = DSP_SIM ? "81000" : "81022";
  ASSERT_EQ(dev_define(1, model), 1);
  device_inst* inst = device_inst_table[1];
  dbg_state* st = dbg_state_table[1];
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(st, nullptr);
  // The new device is current as far as instance, type and state go.
  EXPECT_EQ(cur_inst, inst);
  EXPECT_EQ(cur_state, st);
  EXPECT_EQ(cur_type, device_type_table[0]);
  EXPECT_EQ(inst->type_index, 0);
  EXPECT_EQ(inst->number, 1);
  EXPECT_EQ(inst->clock_khz, 10000);
  EXPECT_EQ(inst->debug_clock_khz, 10000);
  EXPECT_EQ(inst->debug_clock_enabled, 0);
  EXPECT_STREQ(inst->workdir, "./");
  EXPECT_EQ(st->default_radix, 3);
  EXPECT_EQ(st->cio_enabled, 1);
  EXPECT_EQ(st->running, 0);
  EXPECT_EQ(st->view_mode, 0);
  EXPECT_EQ(st->regs_changed, 1);
  EXPECT_EQ(st->cio_capacity, 3);
  EXPECT_EQ(st->cio_first_free, 3);
  ASSERT_NE(st->cio_files, nullptr);
  for (int i = 0; i < 20; i++) EXPECT_EQ(st->cio_text_mode[i], i < 3 ? 1 : 0);
  EXPECT_EQ(st->cio_send_buffer.count, 0);
  EXPECT_EQ(st->cio_send_buffer.capacity, CIO_BUFFER_WORDS);
  EXPECT_EQ(st->cio_receive_buffer.capacity, CIO_BUFFER_WORDS);
  ASSERT_NE(st->cio_receive_buffer.words, nullptr);
  if (DSP_SIM) {
    EXPECT_NE(st->ring, nullptr);
    EXPECT_NE(st->ring, ses_shared_ring);
    EXPECT_NE(st->history, nullptr);
  } else {
    EXPECT_EQ(st->ring, ses_shared_ring);
  }
  // Register marks start from the rows' display flags, caches from zero (the
  // simulator's hardware reset then gives the registers their reset values
  // and drives its bus pins: tests/sim/core_reset_test.cpp).
  const device_type* t = cur_type;
  for (int g = 0; g < t->group_count; g++) {
    const reg_group_desc* d = t->groups[g].desc;
    // The simulator's SCI rewrites its flags word at its reset ($26 on every
    // model: it takes its stream values itself).
    if (DSP_SIM && strcmp(t->groups[g].name, "sci") == 0)
      EXPECT_EQ(st->group_marks_[g].attr, 0x26u);
    else
      EXPECT_EQ(st->group_marks_[g].attr, d->flags);
    for (int r = 0; r < d->row_count; r++)
      EXPECT_EQ(st->group_marks_[g].row_flags[r], d->rows[r].display_flags & ~RF_CHANGE_MARKS);
    for (int v = 0; v < d->value_slots && !DSP_SIM; v++) EXPECT_EQ(inst->reg_cache[g][v], 0u);
  }
  // Pin states: the model's rows in both halves.
  for (int g = 0; g < t->pin_group_count && !DSP_SIM; g++)
    for (int w = 0; w < 5; w++) {
      EXPECT_EQ(inst->pins[g * PIN_STATE_WORDS + w], t->pin_groups[g].words[w]);
      EXPECT_EQ(inst->pins[g * PIN_STATE_WORDS + PIN_HALF_WORDS + w], t->pin_groups[g].words[w]);
    }
  // Contents buffers exist for the blocks the debugger keeps.
  for (int b = 0; b < t->block_count; b++)
    EXPECT_EQ(inst->blocks[b].contents != nullptr, t->blocks[b].contents_size != 0) << b;
}

TEST_F(DevInstance, DefineFindsModelsInAnyCaseAndRefusesBadInput) {
  ASSERT_EQ(dev_define(2, "81044ROM"), 1);
  EXPECT_STREQ(device_type_table[device_inst_table[2]->type_index]->name, "81044rom");
  EXPECT_EQ(dev_define(3, "81033"), 0);
  EXPECT_EQ(device_inst_table[3], nullptr);
  EXPECT_EQ(dev_define(3, ""), 0);
  EXPECT_EQ(dev_define(3, nullptr), 0);
  EXPECT_EQ(dev_define(-1, "81022"), 0);
  EXPECT_EQ(dev_define(DEV_LIMIT, "81022"), 0);
  // A failed define leaves an existing device alone.
  device_inst* before = device_inst_table[2];
  EXPECT_EQ(dev_define(2, "nosuch"), 0);
  EXPECT_EQ(device_inst_table[2], before);
}

TEST_F(DevInstance, RedefineGivesAFreshDeviceOfTheNewModel) {
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dbg_state* st = dbg_state_table[0];
  st->default_radix = 1;
  st->view_mode = 2;
  int g = 0, r = 0;
  ASSERT_EQ(find(0, "r3", &g, &r), 1);
  uint32_t v = 0x1234;
  ASSERT_EQ(dev_reg_write(0, g, r, &v), 1);
  ASSERT_EQ(dev_define(0, "81300"), 1);
  st = dbg_state_table[0];
  EXPECT_EQ(st->default_radix, 3);
  EXPECT_EQ(st->view_mode, 0);
  EXPECT_STREQ(device_type_table[device_inst_table[0]->type_index]->name, "81300");
  ASSERT_EQ(find(0, "r3", &g, &r), 1);
  ASSERT_EQ(dev_reg_read(0, g, r, &v), 1);
  EXPECT_EQ(v, 0u);
}

TEST_F(DevInstance, SelectingAnUndefinedDeviceDefinesItWithTheFirstModel) {
  ASSERT_EQ(dev_define(0, "81055"), 1);
  dev_select(0);
  EXPECT_EQ(cur_device, 0);
  dev_select(5);
  ASSERT_NE(device_inst_table[5], nullptr);
  EXPECT_EQ(device_inst_table[5]->type_index, 0);
  EXPECT_EQ(cur_device, 5);
  EXPECT_EQ(cur_inst, device_inst_table[5]);
  EXPECT_EQ(cur_state, dbg_state_table[5]);
  EXPECT_EQ(cur_type, device_type_table[0]);
  EXPECT_EQ(cur_ext, device_type_ext_table[0]);
  EXPECT_EQ(dbg_state_table[5]->running, 0);
  // Selecting a defined device just makes it current.
  dev_select(0);
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(cur_type, device_type_table[dev_type_find("81055")]);
  // Out of range: nothing changes.
  dev_select(DEV_LIMIT);
  dev_select(-1);
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(cur_inst, device_inst_table[0]);
}

TEST_F(DevInstance, FreeReleasesADeviceAndKeepsAnotherCurrent) {
  ASSERT_EQ(dev_define(0, DSP_SIM ? "81000" : "81022"), 1);
  ASSERT_EQ(dev_define(1, "81111"), 1);
  dev_select(0);
  dev_free(1);
  EXPECT_EQ(device_inst_table[1], nullptr);
  EXPECT_EQ(dbg_state_table[1], nullptr);
  EXPECT_EQ(cur_inst, device_inst_table[0]);
  EXPECT_EQ(cur_state, dbg_state_table[0]);
  // Undefined and out-of-range numbers are ignored.
  dev_free(1);
  dev_free(-3);
  dev_free(DEV_LIMIT);
  // Freeing the current device leaves no current instance or state behind.
  dev_free(0);
  EXPECT_EQ(cur_inst, nullptr);
  EXPECT_EQ(cur_state, nullptr);
}

TEST_F(DevInstance, EveryModelDefinesResetsAndFreesInEverySlot) {
  for (int i = 0; device_type_table[i]; i++) {
    int n = i % DEV_LIMIT;
    ASSERT_EQ(dev_define(n, device_type_table[i]->name), 1) << device_type_table[i]->name;
    dev_select(n);
    cur_state->default_radix = 0;
    cur_inst->flags = DEV_SWITCHED_OFF;
    dev_reset_state();
    EXPECT_EQ(cur_state->default_radix, 3);
    EXPECT_EQ(cur_inst->flags, 0u);
  }
  // The last device can be defined, and one past it cannot.
  EXPECT_EQ(dev_define(DEV_LIMIT - 1, device_type_table[1]->name), 1);
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  for (int n = 0; n < DEV_LIMIT; n++) EXPECT_EQ(device_inst_table[n], nullptr);
}

TEST_F(DevInstance, AllDeviceNumbersCanBeDefinedAtOnce) {
  for (int n = 0; n < DEV_LIMIT; n++) ASSERT_EQ(dev_define(n, device_type_table[n % 3]->name), 1);
  for (int n = 0; n < DEV_LIMIT; n++) {
    EXPECT_EQ(device_inst_table[n]->number, n);
    if (DSP_SIM && n > 0) {
      EXPECT_NE(dbg_state_table[n]->ring, dbg_state_table[n - 1]->ring);
    }
  }
}

TEST_F(DevInstance, ResetStateRestoresDefaultsAndClearsMarks) {
  ASSERT_EQ(dev_define(0, DSP_SIM ? "81000" : "81022"), 1);
  dev_select(0);
  int g = 0, r = 0;
  ASSERT_EQ(find(0, "x0", &g, &r), 1);
  uint32_t v = 0xabcdef;
  ASSERT_EQ(dev_reg_write(0, g, r, &v), 1);
  EXPECT_TRUE(cur_state->group_marks_[g].row_flags[r] & RF_CHANGED);
  cur_state->running = 1;
  cur_state->cio_text_mode[7] = 1;
  cur_state->dis_continue = 1;
  strcpy(cur_inst->workdir, "/elsewhere/");
  dev_reset_state();
  EXPECT_EQ(cur_state->running, 0);
  EXPECT_EQ(cur_state->cio_text_mode[7], 0);
  EXPECT_EQ(cur_state->dis_continue, 0);
  EXPECT_STREQ(cur_inst->workdir, "./");
  EXPECT_EQ(cur_state->group_marks_[g].row_flags[r] & RF_CHANGE_MARKS, 0u);
  ASSERT_EQ(dev_reg_read(0, g, r, &v), 1);
  EXPECT_EQ(v, 0u);
}

// Register lookup: case-blind, suffix groups only in the second pass.
TEST_F(DevInstance, RegisterLookupUsesTwoPasses) {
  ASSERT_EQ(dev_define(1, "81300"), 1);
  int g = -1, r = -1;
  const device_type* t = device_type_table[dev_type_find("81300")];
  ASSERT_EQ(find(1, "tcr1", &g, &r), 1);
  EXPECT_STREQ(t->groups[g].name, "timer1");
  EXPECT_STREQ(t->groups[g].desc->rows[r].name, "tcr");
  ASSERT_EQ(find(1, "TCSR0", &g, &r), 1);
  EXPECT_STREQ(t->groups[g].name, "timer0");
  EXPECT_STREQ(t->groups[g].desc->rows[r].name, "tcsr");
  EXPECT_EQ(find(1, "tcr", &g, &r), 0);
  EXPECT_EQ(find(1, "tcr2", &g, &r), 0);
  EXPECT_EQ(find(1, "", &g, &r), 0);
  EXPECT_EQ(find(1, "0", &g, &r), 0);
  ASSERT_EQ(find(1, "OmR", &g, &r), 1);
  EXPECT_EQ(g, 0);
  EXPECT_STREQ(t->groups[0].desc->rows[r].name, "omr");
  // Where the timer has no suffix, tcr is found directly.
  ASSERT_EQ(dev_define(2, "81055"), 1);
  ASSERT_EQ(find(2, "tcr", &g, &r), 1);
  EXPECT_STREQ(device_type_table[dev_type_find("81055")]->groups[g].name, "timer");
  // Undefined devices find nothing.
  EXPECT_EQ(find(6, "pc", &g, &r), 0);
  EXPECT_EQ(find(-1, "pc", &g, &r), 0);
}

TEST_F(DevInstance, NameComparisonIgnoresCase) {
  EXPECT_EQ(dev_name_compare("Omr", "oMR"), 0);
  EXPECT_LT(dev_name_compare("a", "B"), 0);
  EXPECT_GT(dev_name_compare("ab", "a"), 0);
  EXPECT_EQ(dev_name_ncompare("TCRx", "tcry", 3), 0);
  EXPECT_EQ(dev_name_ncompare("abc", "xyz", 0), 0);
  EXPECT_NE(dev_name_ncompare("abc", "abd", 3), 0);
  char s[] = "MiXeD";
  dev_lowercase(s);
  EXPECT_STREQ(s, "mixed");
}

// Register operations switch the current device and leave it switched;
// memory entry points put the previous device back on every path.
TEST_F(DevInstance, CurrentDeviceDiscipline) {
  ASSERT_EQ(dev_define(2, "81022"), 1);
  ASSERT_EQ(dev_define(5, "81044"), 1);
  dev_select(2);
  uint32_t w = 0x123456;
  EXPECT_EQ(tgt_write_word(5, SP_XI, 0x10, &w), 1);
  EXPECT_EQ(cur_inst, device_inst_table[2]);
  EXPECT_EQ(cur_type, device_type_table[dev_type_find("81022")]);
  w = 0;
  EXPECT_EQ(tgt_read_word(5, SP_XI, 0x10, &w), 1);
  EXPECT_EQ(w, 0x123456u);
  EXPECT_EQ(cur_inst, device_inst_table[2]);
  // Failing calls change nothing either.
  EXPECT_EQ(tgt_read_word(6, SP_XI, 0x10, &w), 0);
  EXPECT_EQ(tgt_read_word(DEV_LIMIT, SP_XI, 0x10, &w), 0);
  EXPECT_EQ(cur_inst, device_inst_table[2]);
  // Device 2 does not see device 5's memory.
  EXPECT_EQ(tgt_read_word(2, SP_XI, 0x10, &w), 1);
  EXPECT_EQ(w, 0u);
  int g = 0, r = 0;
  ASSERT_EQ(find(5, "pc", &g, &r), 1);
  EXPECT_EQ(cur_inst, device_inst_table[5]);
  EXPECT_EQ(cur_state, dbg_state_table[5]);
}

TEST_F(DevInstance, BlockLookupIsBoundsChecked) {
  ASSERT_EQ(dev_define(0, "81111"), 1);
  dev_select(0);
  const device_type* t = cur_type;
  EXPECT_EQ(dev_block_for(-1, 0), -1);
  EXPECT_EQ(dev_block_for(DEV_SPACE_MAP_SIZE, 0), -1);
  EXPECT_EQ(dev_block_for(100000, 0), -1);
  EXPECT_EQ(dev_block_for(4, 0), -1);        // unused code
  EXPECT_EQ(dev_block_for(SP_DM, 0), -1);    // no such memory on this model
  int b = dev_block_for(SP_XE, 0xb00);
  ASSERT_GE(b, 0);
  EXPECT_EQ(t->blocks[b].low, 0xa00u);
  b = dev_block_for(SP_XE, 0x2000);
  EXPECT_EQ(t->blocks[b].low, 0x1000u);
  b = dev_block_for(SP_XI, 0xffd0);
  EXPECT_EQ(t->blocks[b].low, 0xffc0u);
  b = dev_block_for(SP_XI, 0xd80);
  EXPECT_EQ(t->blocks[b].low, 0xd00u);
  // An address no block of the space holds gives the space's first block.
  b = dev_block_for(SP_XI, 0x8000);
  EXPECT_EQ(b, t->space_map[SP_XI]);
  // The 16-bit flag is not set on the built-in models: a 24-bit address
  // beyond the blocks is not folded into them.
  b = dev_block_for(SP_XI, 0x10d80);
  EXPECT_EQ(b, t->space_map[SP_XI]);
  // No current model: no block.
  cur_type = nullptr;
  EXPECT_EQ(dev_block_for(SP_P, 0), -1);
}

TEST_F(DevInstance, ClearChangeMarksSwitchesTheDeviceOn) {
  ASSERT_EQ(dev_define(0, DSP_SIM ? "81000" : "81022"), 1);
  dev_select(0);
  int g = 0, r = 0;
  ASSERT_EQ(find(0, "a", &g, &r), 1);
  uint32_t a[3] = {1, 2, 3};
  ASSERT_EQ(dev_reg_write(0, g, r, a), 1);
  cur_inst->flags = DEV_SWITCHED_OFF;
  cur_state->dis_continue = 1;
  cur_state->block_marks[0].change[0] = 7;
  dev_clear_change_marks();
  EXPECT_EQ(cur_inst->flags, 0u);
  EXPECT_EQ(cur_state->dis_continue, 0);
  EXPECT_EQ(cur_state->block_marks[0].change[0], 0u);
  for (int k = 0; k < 4; k++) EXPECT_EQ(cur_state->group_marks_[0].row_flags[k] & RF_CHANGE_MARKS, 0u);
  uint32_t back[3] = {};
  ASSERT_EQ(dev_reg_read(0, g, r, back), 1);
  EXPECT_EQ(back[2], 3u);
}

}  // namespace DSP_NS
