// The session state file in the simulator configuration: its own sections
// (no converter line, no stack, four range lists, pins, history, pages) and a
// round trip through them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/rmap.h"
#include "base/session.h"
#include "core/state_file.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/engine/engine.h"
#include "sim/engine_fixture.h"
#include "sim/svc_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

class SimState : public SimEngine {
 protected:
  std::string path;
  void SetUp() override {
    SimEngine::SetUp();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_make_current(0);
    char tmpl[] = "/tmp/simstateXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
  }
  void TearDown() override {
    unlink(path.c_str());
    SimEngine::TearDown();
  }
  static uint32_t word(int n, int space, uint32_t a) {
    uint32_t w = 0xdeadbeef;
    EXPECT_EQ(tgt_read_word(n, space, a, &w), 1);
    return w;
  }
};

TEST_F(SimState, SessionRoundTripsWithTheSimulatorSections) {
  ASSERT_EQ(dev_define(9, "81022"), 1);
  uint32_t w = 0x123456;
  ASSERT_EQ(tgt_write_word(0, SP_P, 3, &w), 1);
  ASSERT_EQ(tgt_write_word(9, SP_X, 0x4000, &w), 1);  // external memory, a paged block
  int g, r;
  ASSERT_EQ(dev_reg_find(0, "r2", &g, &r), 1);
  uint32_t v[4] = {0x77};
  ASSERT_EQ(dev_reg_write(0, g, r, v), 1);
  dev_make_current(0);
  cur_state->history_size = 70;  // more instructions than the ring holds
  cur_state->history[HIST_ENTRY_WORDS + 3] = 0xabc;
  rmap_set(&cur_state->block_marks[0].access_map[1], 4, 9, 0xffff, 1);
  ses_ring* ring = cur_state->ring;
  snprintf(ring->lines[3], SES_LINE_WIDTH, "device 0 line");
  ASSERT_NE(cur_inst->pins, nullptr);
  cur_inst->pins[0] = 0x5;

  ASSERT_EQ(state_save(path.c_str()), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  EXPECT_EQ(s.rfind("711\n[TAVRIK DSP81000 SIMULATOR:", 0), 0u);
  EXPECT_EQ(s.find("[stack]"), std::string::npos);
  EXPECT_NE(s.find("[io files and external memory]"), std::string::npos);
  EXPECT_NE(s.find("[port values]"), std::string::npos);

  w = 0;
  ASSERT_EQ(tgt_write_word(0, SP_P, 3, &w), 1);
  ASSERT_EQ(tgt_write_word(9, SP_X, 0x4000, &w), 1);
  ASSERT_EQ(dev_define(0, "81044"), 1);
  ASSERT_EQ(dev_define(4, "81022"), 1);
  dev_free(9);

  ASSERT_EQ(state_read(path.c_str()), 0);
  EXPECT_FALSE(dev_defined(4));
  ASSERT_TRUE(dev_defined(9));
  EXPECT_STREQ(device_type_table[device_inst_table[0]->type_index]->name, "81022");
  EXPECT_EQ(word(0, SP_P, 3), 0x123456u);
  EXPECT_EQ(word(9, SP_X, 0x4000), 0x123456u);
  uint32_t back[4] = {};
  ASSERT_EQ(dev_reg_read(0, g, r, back), 1);
  EXPECT_EQ(back[0], 0x77u);
  dbg_state* st = dbg_state_table[0];
  EXPECT_EQ(st->history_size, 70);
  EXPECT_EQ(st->history[HIST_ENTRY_WORDS + 3], 0xabcu);
  EXPECT_EQ(rmap_get(st->block_marks[0].access_map[1], 5), 1u);
  EXPECT_STREQ(st->ring->lines[3], "device 0 line");
  EXPECT_EQ(device_inst_table[0]->pins[0], 0x5u);
}

// Everything the engine keeps of a device, as words.
std::vector<uint32_t> device_words(int n) {
  std::vector<uint32_t> v;
  device_inst* inst = device_inst_table[n];
  dbg_state* st = dbg_state_table[n];
  const device_type* t = device_type_table[inst->type_index];
  for (int g = 0; g < t->group_count; g++)
    v.insert(v.end(), inst->reg_cache[g], inst->reg_cache[g] + t->groups[g].desc->value_slots);
  for (int b = 0; b < t->block_count; b++)
    if (inst->blocks[b].contents)
      v.insert(v.end(), inst->blocks[b].contents,
               inst->blocks[b].contents + t->blocks[b].contents_size);
  v.insert(v.end(), inst->signals, inst->signals + DEV_GLOBAL_SIGNALS);
  v.insert(v.end(), inst->pins, inst->pins + PIN_STATE_WORDS * t->pin_group_count);
  for (uint32_t w : {inst->pc, inst->cyc, inst->ictr, inst->flags}) v.push_back(w);
  v.insert(v.end(), st->cnt, st->cnt + 4);
  return v;
}

// A session of two simulated devices comes back word for word: the core
// state in its fixed layout (registers, stack, pipeline, interrupt and
// spare words), every register array, counter, signal word, pin state and
// memory block.
// A fresh 81022 saved and loaded again reads the same in every register,
// the host's status register with its HTDE ($000002) among them.
TEST_F(SimState, AFreshDeviceRoundTripsEveryRegister) {
  auto registers = [] {
    std::vector<uint32_t> v;
    for (int g = 0; g < cur_type->group_count; g++)
      for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) {
        uint32_t w[4] = {};
        EXPECT_EQ(dev_reg_read(0, g, r, w), 1) << cur_type->groups[g].desc->rows[r].name;
        v.insert(v.end(), w, w + 4);
      }
    return v;
  };
  int g, r;
  uint32_t hsr[4] = {};
  ASSERT_EQ(dev_reg_find(0, "hsr", &g, &r), 1);
  ASSERT_EQ(dev_reg_read(0, g, r, hsr), 1);
  EXPECT_EQ(hsr[0], 2u);
  std::vector<uint32_t> before = registers();
  ASSERT_EQ(state_save(path.c_str()), 0);
  ASSERT_EQ(state_read(path.c_str()), 0);
  dev_make_current(0);
  EXPECT_EQ(registers(), before);
}

TEST_F(SimState, TwoDevicesComeBackWordForWord) {
  ASSERT_EQ(dev_define(1, "81055"), 1);
  for (int n = 0; n < 2; n++) {
    device_inst* inst = device_inst_table[n];
    const device_type* t = device_type_table[inst->type_index];
    uint32_t k = 0x10000 * uint32_t(n + 1);
    // Any word, beyond the rows' masks too: the arrays are the models' own.
    for (int g = 0; g < t->group_count; g++)
      for (int w = 0; w < t->groups[g].desc->value_slots; w++) inst->reg_cache[g][w] = ++k * 0x9e37u;
    inst->reg_cache[0][CS_SP] = 5;
    // The counter group's jump word is the jump flag's place in the file.
    int g = -1, r = -1;
    ASSERT_EQ(dev_reg_find(n, "jump", &g, &r), 1);
    dbg_state_table[n]->jump_taken = 1;
    inst->reg_cache[g][r] = 1;
    for (int b = 0; b < t->block_count; b++)
      for (uint32_t i = 0; i < t->blocks[b].contents_size && inst->blocks[b].contents; i++)
        dev_block_storage(inst, b)[i] = (++k * 0x7f4au) & 0xffffff;
    for (int w = 0; w < DEV_GLOBAL_SIGNALS; w++) inst->signals[w] = ++k;
    // The file keeps the five state words of every pin-state group and the
    // analog values of the first.
    for (int p = 0; p < t->pin_group_count; p++)
      for (int half = 0; half < 2; half++)
        for (int w = 0; w < (p == 0 ? PIN_HALF_WORDS : 5); w++)
          inst->pins[p * PIN_STATE_WORDS + half * PIN_HALF_WORDS + w] = ++k * 3;
    inst->cyc = 1234 + n;
    inst->ictr = 617 + n;
    inst->flags = SIM_ST_PC;
    for (int i = 0; i < 4; i++) dbg_state_table[n]->cnt[i] = ++k;
    uint32_t w = 0x600d + n;
    ASSERT_EQ(tgt_write_word(n, SP_YE, 0x8000, &w), 1);
  }
  std::vector<uint32_t> before[2] = {device_words(0), device_words(1)};
  ASSERT_EQ(state_save(path.c_str()), 0);

  for (int n = 0; n < 2; n++) dev_free(n);
  ASSERT_EQ(dev_define(0, "81044"), 1);
  ASSERT_EQ(state_read(path.c_str()), 0);
  for (int n = 0; n < 2; n++) {
    ASSERT_TRUE(dev_defined(n));
    std::vector<uint32_t> after = device_words(n);
    ASSERT_EQ(after.size(), before[n].size());
    for (size_t i = 0; i < after.size(); i++) EXPECT_EQ(after[i], before[n][i]) << n << " word " << i;
    EXPECT_EQ(word(n, SP_YE, 0x8000), 0x600du + n);
  }
}

// Pages of the paged blocks that the image would not take are refused by
// the check, before anything changes.
// The core's working words have places of their own in the array, but the
// state file lists them where files have always had them: the places below
// are those of files written before (the register rows 0-54 first).
TEST_F(SimState, CoreWordsKeepTheirPlacesInTheFile) {
  struct placed {
    int word;       // the array's word
    int place;      // its place in the file's list
  } cases[] = {
      {CS_STACK_HI + 1, 56},  {CS_STACK_LO + 15, 86},   {CS_AGU_BASE + 3, 90},
      {CS_AGU_BASE + 7, 94},  {CS_ABS_LATCH_HI, 96},    {CS_ALU_S_MID, 97},
      {CS_ALU_A_EXT, 111},    {CS_ALU_OP, 112},         {CS_ALU_SR_WB, 120},
      {CS_PIPE_OPCODE, 121},  {CS_PIPE_EXT, 127},       {CS_PIPE_CTL_REC + 2, 133},
      {CS_PIPE_CLASS_FLAGS, 143}, {CS_PIPE_INTERNAL, 170}, {CS_PIPE_FETCH, 171},
      {CS_PIPE_NEW_INSTR, 186}, {CS_PIPE_BIT_PENDING, 190}, {CS_IRQ_NMI, 191},
      {CS_IRQ_LEVEL_D, 203},  {CS_PIN_IRQ_A, 204},      {CS_ARB_LEVEL, 222},
      {CS_SVC_ACTIVE, 223},   {CS_NMI_ARMED, 230},      {CS_REP_ACTIVE, 231},
      {CS_NEXT_PC_SOURCE, 239}, {CS_TRACE_T, 240},      {CS_TRACE_REQUEST, 243},
      {CS_WIN_LATCH, 244},    {CS_PIPE_CYCLES, 245},    {CS_PIPE_ARBITRATED, 258},
      {CS_SPARE + 37, 296},
  };
  uint32_t* w = cur_inst->engine->core;
  for (const placed& c : cases) w[c.word] = 0xA00000u + uint32_t(c.place);

  ASSERT_EQ(state_save(path.c_str()), 0);
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && line != "[regval]") {
  }
  std::vector<uint32_t> listed;
  while (std::getline(in, line) && !line.empty() && line[0] != '[')
    listed.push_back(uint32_t(strtoul(line.c_str(), nullptr, 16)));
  ASSERT_EQ(listed.size(), size_t(CORE_STATE_WORDS));
  for (const placed& c : cases) EXPECT_EQ(listed[size_t(c.place)], 0xA00000u + uint32_t(c.place)) << c.place;

  for (const placed& c : cases) w[c.word] = 0;
  ASSERT_EQ(state_read(path.c_str()), 0);
  w = device_inst_table[0]->engine->core;
  for (const placed& c : cases) EXPECT_EQ(w[c.word], 0xA00000u + uint32_t(c.place)) << c.place;
}

TEST_F(SimState, BadPagesAreRefusedWhole) {
  ASSERT_EQ(state_save(path.c_str()), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string good = text.str();
  const std::string pages = "[io files and external memory]\n0\n0\n0\n0\n\n1\n0\n2\n";
  size_t at = good.find(pages);
  ASSERT_NE(at, std::string::npos);
  const char* bad_pages[] = {
      "[io files and external memory]\n0\n0\n0\n0\n\n1\n100\n2\n",  // first page not at 0
      "[io files and external memory]\n0\n0\n0\n0\n\n1\n0\n4\n",    // a lone buffer page
      "[io files and external memory]\n0\n0\n0\n0\n\n1\n0\n1\n",    // a page on disk
      "[io files and external memory]\n0\n0\n0\n0\n\n0\n0\n2\n",    // no pages
  };
  for (const char* b : bad_pages) {
    std::string bad = good;
    bad.replace(at, pages.size(), b);
    std::ofstream(path, std::ios::trunc) << bad;
    device_inst* before = device_inst_table[0];
    EXPECT_EQ(state_read(path.c_str()), 1) << b;
    EXPECT_EQ(device_inst_table[0], before) << b;
  }
}

// A file that names a slot twice is damaged (its slot 0 entry made slot 31's
// here): refused whole, as any damaged file, before anything changes; the
// load would otherwise undo its first entry with its second and say nothing.
TEST_F(SimState, ASlotNamedTwiceIsRefused) {
  ASSERT_EQ(set(0, "x0", 0x123), 1);
  ASSERT_EQ(state_save(path.c_str()), 0);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string bad = text.str();
  size_t at = bad.find("[devindex devtype]\n0 ");
  ASSERT_NE(at, std::string::npos);
  bad.replace(at, strlen("[devindex devtype]\n0 "), "[devindex devtype]\n31 ");
  ASSERT_NE(bad.find("[devindex devtype]\n31 -1"), std::string::npos);
  std::ofstream(path, std::ios::trunc) << bad;
  ASSERT_EQ(set(0, "x0", 0x5), 1);
  device_inst* before = device_inst_table[0];
  EXPECT_EQ(state_read(path.c_str()), 1);
  EXPECT_EQ(device_inst_table[0], before);
  EXPECT_EQ(reg(0, "x0"), 0x5u);
  EXPECT_FALSE(dev_defined(31));
}

// Sessions of several devices of random models, each running a program of
// calls, returns, conditional jumps and a DO loop from a step request of its
// own: the first to finish stops them all, the others often in the middle
// of an instruction after a taken jump. Saved then and loaded into a fresh
// session, every device comes back as it stood: every register of every
// group as the displays read it (the counter group's jump flag among them),
// and everything the engine keeps of it.
class SimStateSessions : public sim::SimService {};

TEST_F(SimStateSessions, RandomSessionsOfSeveralModelsComeBack) {
  const char* const models[] = {"81000", "81011", "81022", "81044", "81044rom", "81055",
                                "81077", "81099", "81111", "81122", "74711",    "81300"};
  const std::string path = std::string(folder) + "/m.sim";
  // Every register as the displays read it, one line each.
  auto registers = [](int n) {
    std::vector<std::string> v;
    const device_type* t = device_type_table[device_inst_table[n]->type_index];
    char text[96];
    for (int g = 0; g < t->group_count; g++)
      for (int r = 0; r < t->groups[g].desc->row_count; r++) {
        uint32_t w[4] = {};
        EXPECT_EQ(dev_reg_read(n, g, r, w), 1);
        snprintf(text, sizeof text, "%s %x %x %x %x", t->groups[g].desc->rows[r].name, w[0], w[1], w[2], w[3]);
        v.push_back(text);
      }
    return v;
  };
  int jumps = 0;
  for (int seed = 0; seed < 12; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(static_cast<unsigned>(seed));
    const int count = 2 + int(rng() % 4);
    char line[64];
    for (int n = 0; n < count; n++) {
      snprintf(line, sizeof line, "device dv%d %s", n, models[rng() % std::size(models)]);
      run(line);
      // The program starts after 0 to 3 nops: the devices' instructions
      // end in different clocks.
      int at = int(rng() % 4);
      for (int k = 0; k < at; k++) {
        snprintf(line, sizeof line, "asm p:$%x nop", k);
        run(line);
      }
      for (const char* text : {"jsr $10", "jcc $20"}) {
        snprintf(line, sizeof line, "asm p:$%x %s", at, text);
        run(line);
        at += 2;
      }
      for (const char* text : {"asm p:$10 rts", "asm p:$20 do #2,$23", "asm p:$22 nop", "asm p:$23 jmp $0",
                               "change pc 0"})
        run(text);
    }
    snprintf(line, sizeof line, "step %d", 1 + int(rng() % 40));
    for (int n = 0; n < count; n++) {
      char select[32];
      snprintf(select, sizeof select, "device dv%d", n);
      run(select);
      if (n < count - 1) run(line);
      else run_to_stop(line);
    }
    std::vector<std::vector<std::string>> before;
    std::vector<std::vector<uint32_t>> words;
    for (int n = 0; n < count; n++) {
      before.push_back(registers(n));
      jumps += dbg_state_table[n]->jump_taken;
    }
    ASSERT_EQ(state_save(path.c_str()), 0);
    // (the words after the save: it puts the jump flag into its word)
    for (int n = 0; n < count; n++) words.push_back(device_words(n));
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    ASSERT_EQ(dev_define(0, "81011"), 1);
    ASSERT_EQ(state_read(path.c_str()), 0);
    for (int n = 0; n < count; n++) {
      ASSERT_TRUE(dev_defined(n));
      EXPECT_EQ(device_words(n), words[size_t(n)]) << "dv" << n;
      EXPECT_EQ(registers(n), before[size_t(n)]) << "dv" << n;
    }
    for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
  }
  // Some device did stop with the flag set.
  EXPECT_GT(jumps, 0);
}

}  // namespace
}  // namespace DSP_NS
