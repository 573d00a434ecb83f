// The session state file on the emulated hardware: save, change, load back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/brk.h"
#include "core/io_file.h"
#include "base/rmap.h"
#include "base/session.h"
#include "core/state_file.h"
#include "core/watch.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "signal_child.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"
#include "process_reset.h"
#include "base/paths.h"
#include "base/alloc.h"
#include "core/dev_life.h"

using namespace hw;

namespace {

constexpr int CI_SP = 38;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct StateFile : ::testing::Test {
  plat::clock_source clk{0};
  std::string dir;

  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    ses_ring_clear(ses_shared_ring);
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    char tmpl[] = "/tmp/state_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ses_last_error[0] = 0;
  }
  void TearDown() override {
    process_reset();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)!system(cmd.c_str());
  }
  std::string file(const char* name) const { return dir + "/" + name; }

  static void reg_put(int n, const char* name, uint32_t v) {
    int g, r;
    ASSERT_EQ(dev_reg_find(n, name, &g, &r), 1) << name;
    uint32_t w[4] = {v};
    ASSERT_EQ(dev_reg_write(n, g, r, w), 1) << name;
  }
  static zelt::emu_chip* chip(int n) { return zelt::emu_board_chip(n); }
  static uint32_t mem(int n, int space, uint32_t a) { return zelt::emu_chip_mem_read(chip(n), space, a); }
  static int block_of(int space) { return cur_type->space_map[space]; }
};

// The records a test fills and later compares field by field.
break_rec* add_break(dbg_state* st, int32_t number, uint32_t type) {
  auto* b = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
  b->number = number;
  b->type = type;
  brk_insert(st, b);
  return b;
}

void expect_same_break(const break_rec* a, const break_rec* b) {
  EXPECT_EQ(a->number, b->number);
  EXPECT_EQ(a->type, b->type);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->action, b->action);
  EXPECT_STREQ(a->condition, b->condition);
  EXPECT_STREQ(a->command, b->command);
  EXPECT_EQ(a->enabled, b->enabled);
  EXPECT_EQ(a->condition_token.lo, b->condition_token.lo);
  EXPECT_EQ(a->condition_token.mid, b->condition_token.mid);
  EXPECT_EQ(a->condition_token.hi, b->condition_token.hi);
  EXPECT_EQ(a->condition_token.row, b->condition_token.row);
  EXPECT_EQ(a->condition_token.dev, b->condition_token.dev);
  EXPECT_EQ(a->access, b->access);
  EXPECT_EQ(a->access2, b->access2);
  EXPECT_EQ(a->compare1, b->compare1);
  EXPECT_EQ(a->compare2, b->compare2);
  EXPECT_EQ(a->combine, b->combine);
  EXPECT_EQ(a->start, b->start);
  EXPECT_EQ(a->end, b->end);
  EXPECT_EQ(a->count, b->count);
  EXPECT_EQ(a->reload, b->reload);
  EXPECT_EQ(a->debug_word, b->debug_word);
  EXPECT_EQ(a->saved_word, b->saved_word);
  EXPECT_EQ(a->eof_file, b->eof_file);
}

TEST_F(StateFile, WholeSessionRoundTrips) {
  // Slots: 0 and 2 defined, 1 undefined.
  ASSERT_EQ(dev_define(2, "81022"), 1);
  dev_make_current(0);
  cur_device = 0;
  reg_put(0, "x0", 0x123456);
  reg_put(0, "r1", 0x1001);
  reg_put(0, "pc", 0x40);
  reg_put(2, "pc", 0);
  // Stack levels 1..3 and sp 3.
  for (uint32_t level = 1; level <= 3; level++) {
    reg_put(0, "sp", level);
    reg_put(0, "ssh", 0x100 + level);
    reg_put(0, "ssl", 0x200 + level);
  }
  ASSERT_EQ(board_test::chip_reg(chip(0), CI_SP), 3u);
  uint32_t words[10] = {0x0af080, 0x001234, 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(tgt_write(0, SP_P, 0, 10, words), 1);
  uint32_t xv = 0xabcdef;
  ASSERT_EQ(tgt_write_word(0, SP_X, 0x10, &xv), 1);
  uint32_t yv = 0x777;
  ASSERT_EQ(tgt_write_word(2, SP_Y, 0x20, &yv), 1);
  dev_make_current(0);

  dbg_state* st = cur_state;
  st->cnt[0] = 0x11;
  st->cnt[3] = 0xff000001;
  st->default_radix = 1;
  st->asm_next_address = 0x33;
  break_rec* hwb = add_break(st, 2, BRK_HW_BIT | 0x800000 | 5);
  hwb->access = 3;
  hwb->access2 = 1;
  hwb->compare1 = 0xffffff;
  hwb->compare2 = -1;
  hwb->combine = 2;
  hwb->start = 0x10;
  hwb->end = 0x1f;
  hwb->count = 7;
  hwb->reload = 9;
  hwb->enabled = 1;
  hwb->action = BRK_ACT_S;
  snprintf(hwb->condition, sizeof hwb->condition, "x0==$10");
  snprintf(hwb->command, sizeof hwb->command, "display x:0..3");
  hwb->condition_token.lo = 0x10;
  hwb->condition_token.row = 7;
  hwb->condition_token.dev = 0;
  break_rec* eofb = add_break(st, 5, BRK_TYPE_EOF);
  eofb->eof_file = 1;
  eofb->count = 1;
  eofb->debug_word = 0x200;
  eofb->saved_word = 0xabc;

  struct {
    int32_t number, kind, radix;
    const char* text;
  } items[] = {{1, WATCH_REG, -1, "x0"}, {3, WATCH_EXPR, 1, "x:$10+1"}, {4, WATCH_C, 3, "count"},
               {7, WATCH_FLOAT, 2, "1.5*2"}};
  for (const auto& it : items) {
    auto* w = static_cast<watch_item*>(dsp_alloc(sizeof(watch_item), 1));
    w->number = it.number;
    w->kind = it.kind;
    w->radix = it.radix;
    snprintf(w->text, sizeof w->text, "%s", it.text);
    watch_insert(st, w);
  }

  // A data file read up to the middle of a repeat group inside another.
  std::string data = file("in.io");
  spit(data, "1 2 (3 (4 5)#3 6)#2 7\n");
  auto* head = static_cast<io_file*>(dsp_alloc(sizeof(io_file), 1));
  auto* rec = static_cast<io_file*>(dsp_alloc(sizeof(io_file), 1));
  head->next = rec;
  st->input_streams = head;
  snprintf(rec->path, sizeof rec->path, "%s", data.c_str());
  rec->number = 1;
  rec->address = 0x42;
  rec->radix = 3;
  rec->enabled = 1;
  rec->repeat = 2;
  rec->value.lo = 4;
  rec->file = fopen(data.c_str(), "rb");
  ASSERT_NE(rec->file, nullptr);
  ASSERT_EQ(fseek(rec->file, 10, SEEK_SET), 0);
  auto* inner = static_cast<iof_group*>(dsp_alloc(sizeof(iof_group), 1));
  auto* outer = static_cast<iof_group*>(dsp_alloc(sizeof(iof_group), 1));
  *inner = {8, 0, 2, outer, 2};
  *outer = {5, 0, 1, nullptr, 1};
  rec->groups = inner;

  rmap_set(&st->block_marks[block_of(SP_X)].radix_map, 0x10, 0x1f, 0xffff, 1);
  rmap_set(&st->block_marks[block_of(SP_P)].mode_map, 0x100, 0x1ff, 0xffff, 3);
  snprintf(ses_shared_ring->lines[7], SES_LINE_WIDTH, "a session line %%s {kept}");
  ses_shared_ring->current = 7;
  path_alt_list = static_cast<char*>(dsp_alloc(16, 1));
  strcpy(path_alt_list, "src,lib");

  // The debug port's registers hold one value at the save and another after.
  int gt, rt;
  ASSERT_EQ(dev_reg_find(0, "omulr", &gt, &rt), 1);
  reg_put(0, "omulr", 0x1111);
  // Reading the file back writes htx, which clears HTDE in the chips' hsr:
  // cleared before the save, the second save finds the same hsr.
  for (int n : {0, 2}) reg_put(n, "htx", 0);

  const break_rec hw_copy = *hwb, eof_copy = *eofb;
  std::string path = file("s.borv");
  ASSERT_EQ(state_save(path.c_str()), 0) << ses_last_error;
  std::string saved = slurp(path);
  ASSERT_EQ(saved.compare(0, 4, "711\n"), 0);

  // Everything changes after the save.
  reg_put(0, "omulr", 0x2222);
  reg_put(0, "x0", 0);
  reg_put(0, "sp", 0);
  uint32_t zeros[10] = {};
  ASSERT_EQ(tgt_write(0, SP_P, 0, 10, zeros), 1);
  ASSERT_EQ(tgt_write_word(0, SP_X, 0x10, zeros), 1);
  ASSERT_EQ(tgt_write_word(2, SP_Y, 0x20, zeros), 1);
  board_test::set_chip_ssh(chip(0), 2, 0);
  ASSERT_EQ(dev_define(1, "81044"), 1);
  ASSERT_EQ(dev_define(2, "81055"), 1);
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dsp_free(path_alt_list);
  path_alt_list = nullptr;
  ses_ring_clear(ses_shared_ring);
  dev_select(2);

  ASSERT_EQ(state_read(path.c_str()), 0);
  EXPECT_EQ(cur_device, 0);
  EXPECT_TRUE(dev_defined(0));
  EXPECT_FALSE(dev_defined(1));
  ASSERT_TRUE(dev_defined(2));
  EXPECT_STREQ(device_type_table[device_inst_table[2]->type_index]->name, "81022");

  // Target state.
  EXPECT_EQ(board_test::chip_reg(chip(0), 43), 0x123456u);  // x0
  EXPECT_EQ(board_test::chip_reg(chip(0), 31), 0x1001u);    // r1
  EXPECT_EQ(board_test::chip_reg(chip(0), CI_SP), 3u);
  for (int level = 1; level <= 3; level++) {
    EXPECT_EQ(board_test::chip_ssh(chip(0), level), 0x100u + level) << level;
    EXPECT_EQ(board_test::chip_ssl(chip(0), level), 0x200u + level) << level;
  }
  EXPECT_EQ(device_inst_table[0]->pc, 0x40u);
  for (int i = 0; i < 10; i++) EXPECT_EQ(mem(0, SP_P, i), words[i]) << i;
  EXPECT_EQ(mem(0, SP_X, 0x10), 0xabcdefu);
  EXPECT_EQ(mem(2, SP_Y, 0x20), 0x777u);
  EXPECT_EQ(zelt::emu_chip_tesk_read(chip(0), 3), 0x2222u) << "debug port written back";

  // Debugger state.
  st = dbg_state_table[0];
  EXPECT_EQ(st->cnt[0], 0x11u);
  EXPECT_EQ(st->cnt[3], 0xff000001u);
  EXPECT_EQ(st->default_radix, 1);
  EXPECT_EQ(st->asm_next_address, 0x33u);
  ASSERT_NE(st->break_head, nullptr);
  ASSERT_NE(st->break_head->next, nullptr);
  EXPECT_EQ(st->break_head->next->next, nullptr);
  expect_same_break(st->break_head, &hw_copy);
  expect_same_break(st->break_head->next, &eof_copy);

  int k = 0;
  for (watch_item* w = st->watch_head; w; w = w->next, k++) {
    ASSERT_LT(k, 4);
    EXPECT_EQ(w->number, items[k].number);
    EXPECT_EQ(w->kind, items[k].kind);
    EXPECT_EQ(w->radix, items[k].radix);
    EXPECT_STREQ(w->text, items[k].text);
    EXPECT_EQ(w->c_expression, nullptr);
  }
  EXPECT_EQ(k, 4);

  // The stream goes on where it was, inside both groups.
  ASSERT_NE(st->input_streams, nullptr);
  EXPECT_EQ(st->input_streams->number, 0);
  io_file* r = st->input_streams->next;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_STREQ(r->path, data.c_str());
  EXPECT_EQ(r->number, 1);
  EXPECT_EQ(r->address, 0x42u);
  EXPECT_EQ(r->repeat, 2);
  EXPECT_EQ(r->value.lo, 4u);
  ASSERT_NE(r->file, nullptr);
  EXPECT_EQ(ftell(r->file), 10);
  char rest[8] = {};
  ASSERT_NE(fgets(rest, sizeof rest, r->file), nullptr);
  EXPECT_STREQ(rest, "5)#3 6)");
  ASSERT_NE(r->groups, nullptr);
  EXPECT_EQ(r->groups->position, 8);
  EXPECT_EQ(r->groups->remaining, 2);
  ASSERT_NE(r->groups->next, nullptr);
  EXPECT_EQ(r->groups->next->position, 5);
  EXPECT_EQ(r->groups->next->remaining, 1);
  EXPECT_EQ(r->groups->next->next, nullptr);
  EXPECT_EQ(st->output_streams, nullptr);

  EXPECT_EQ(rmap_get(st->block_marks[block_of(SP_X)].radix_map, 0x15), 1u);
  EXPECT_EQ(rmap_get(st->block_marks[block_of(SP_X)].radix_map, 0x20), 0u);
  EXPECT_EQ(rmap_get(st->block_marks[block_of(SP_P)].mode_map, 0x1ff), 3u);
  EXPECT_STREQ(ses_shared_ring->lines[7], "a session line %s {kept}");
  EXPECT_EQ(ses_shared_ring->current, 7);
  ASSERT_NE(path_alt_list, nullptr);
  EXPECT_STREQ(path_alt_list, "src,lib");

  // Saved again with the same device state, the file is the same.
  ASSERT_EQ(fseek(r->file, 10, SEEK_SET), 0);
  reg_put(0, "omulr", 0x1111);
  std::string again = file("t.borv");
  ASSERT_EQ(state_save(again.c_str()), 0);
  EXPECT_TRUE(slurp(again) == saved);
  if (getenv("STATE_KEEP")) spit("/tmp/state_a.borv", saved), spit("/tmp/state_b.borv", slurp(again));
}

}  // namespace

namespace {

// What a refused load must leave alone.
struct snapshot {
  device_inst* inst[DEV_LIMIT];
  dbg_state* st[DEV_LIMIT];
  int cur;
  break_rec* breaks;
  uint32_t p0, x10, x0;
  std::string ring7;
};

snapshot take_snapshot() {
  snapshot s{};
  for (int n = 0; n < DEV_LIMIT; n++) {
    s.inst[n] = device_inst_table[n];
    s.st[n] = dbg_state_table[n];
  }
  s.cur = cur_device;
  s.breaks = dbg_state_table[0]->break_head;
  s.p0 = zelt::emu_chip_mem_read(zelt::emu_board_chip(0), SP_P, 0);
  s.x10 = zelt::emu_chip_mem_read(zelt::emu_board_chip(0), SP_X, 0x10);
  s.x0 = board_test::chip_reg(zelt::emu_board_chip(0), 43);
  s.ring7 = ses_shared_ring->lines[7];
  return s;
}

void expect_unchanged(const snapshot& a, const char* what) {
  snapshot b = take_snapshot();
  for (int n = 0; n < DEV_LIMIT; n++) {
    EXPECT_EQ(a.inst[n], b.inst[n]) << what << " slot " << n;
    EXPECT_EQ(a.st[n], b.st[n]) << what << " slot " << n;
  }
  EXPECT_EQ(a.cur, b.cur) << what;
  EXPECT_EQ(a.breaks, b.breaks) << what;
  EXPECT_EQ(a.p0, b.p0) << what;
  EXPECT_EQ(a.x10, b.x10) << what;
  EXPECT_EQ(a.x0, b.x0) << what;
  EXPECT_EQ(a.ring7, b.ring7) << what;
}

// A saved device 0 whose state differs from the live one afterwards.
std::string saved_then_changed(const std::string& path) {
  uint32_t w = 0x5a5a5a;
  EXPECT_EQ(tgt_write_word(0, SP_P, 0, &w), 1);
  auto* b = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
  b->number = 1;
  b->type = BRK_TYPE_SW;
  brk_insert(cur_state, b);
  snprintf(ses_shared_ring->lines[7], SES_LINE_WIDTH, "before the save");
  EXPECT_EQ(state_write(path.c_str(), 0, 0), 0);
  w = 0x121212;
  EXPECT_EQ(tgt_write_word(0, SP_P, 0, &w), 1);
  EXPECT_EQ(tgt_write_word(0, SP_X, 0x10, &w), 1);
  snprintf(ses_shared_ring->lines[7], SES_LINE_WIDTH, "after the save");
  return slurp(path);
}

// Every register of device 0 as a display reads it, the debug port's aside.
std::vector<uint32_t> all_registers() {
  std::vector<uint32_t> v;
  for (int g = 0; g < cur_type->group_count; g++) {
    if (strcmp(cur_type->groups[g].name, "tesk") == 0) continue;
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) {
      uint32_t w[4] = {};
      EXPECT_EQ(dev_reg_read(0, g, r, w), 1) << cur_type->groups[g].desc->rows[r].name;
      v.insert(v.end(), w, w + 4);
    }
  }
  return v;
}

// A fresh chip saved and loaded again is the chip it was, register for
// register: the load writes the host's transmit register only where it must,
// since that write empties the status register's HTDE ($000002 after a
// reset, as a program that waits for it sees it), and no write sets it again.
TEST_F(StateFile, AFreshChipRoundTripsEveryRegister) {
  auto peripherals = [] {
    std::vector<uint32_t> w;
    for (uint32_t a = 0xffc0; a <= 0xffff; a++) w.push_back(mem(0, zelt::EMU_SP_X, a));
    return w;
  };
  EXPECT_EQ(mem(0, zelt::EMU_SP_X, 0xffe9), 2u);
  std::vector<uint32_t> regs = all_registers(), words = peripherals();
  std::string path = file("t1.borv");
  ASSERT_EQ(state_save(path.c_str()), 0);
  ASSERT_EQ(state_read(path.c_str()), 0);
  EXPECT_EQ(mem(0, zelt::EMU_SP_X, 0xffe9), 2u);
  EXPECT_EQ(peripherals(), words);
  EXPECT_EQ(all_registers(), regs);
}

// Every writable register of every model at random values, with the SCI's
// and the host's pins switched on, and then (but in the first round) the
// chip run for a while with its peripherals at work, comes back from a state
// file after a reset; what the chip cannot be brought back to (a status bit
// that only a peripheral's own work sets, a word in a shifter, an access in
// flight, a waiting word the debugger did not write itself) the load names:
// the register, with its saved and its loaded value. No note is false: the
// register it names differs as it says, a lost word waited, and a word
// written again is the one the test wrote.
// (a suite of its own, two tests per model, each of half its rounds: each
// its own entry in the test list, tests/CMakeLists.txt)
class StateRoundTrip : public StateFile, public testing::WithParamInterface<int> {};

constexpr int ROUNDS = 6, HALVES = 2;

// Model t's halves are the parameters t * HALVES + h.
std::vector<int> hardware_model_halves() {
  std::vector<int> v;
  for (int t = 0; t < DEV_TYPE_SLOTS_HW && dev_models_hw[t]; t++)
    for (int h = 0; h < HALVES; h++) v.push_back(t * HALVES + h);
  return v;
}

// The chip runs count instructions as a step command runs it: the change
// marks cleared first (a word the debugger wrote into a transmit register is
// not known to wait from then on: the program may have written another),
// then a step on the chip, to its stop.
void run_chip(long count) {
  int g, r;
  ASSERT_EQ(dev_reg_find(0, "pc", &g, &r), 1);
  uint32_t pc[4] = {0};  // words of zeros: nops
  ASSERT_EQ(dev_reg_write(0, g, r, pc), 1);
  dev_make_current(0);
  dev_clear_change_marks();
  ASSERT_EQ(tgt_step(0, count), 1);
  int stopped = 0;
  for (int polls = 0; polls < 100000 && (stopped = tgt_poll_stopped(0)) == 0; polls++) {}
  ASSERT_EQ(stopped, 1);
  ASSERT_TRUE(dev_read_all_regs(0));
}

// The rule of kind that names the group's row as its register (or, for
// the queued words, as their status register).
const reg_load_rule* rule_naming(int g, int r, uint8_t kind) {
  for (const reg_load_rule* k = cur_type->groups[g].desc->load_rules; k && k->kind; k++)
    if (k->kind == kind && (kind == REG_LOAD_QUEUED ? k->other == r : k->row == r || k->alias == r)) return k;
  return nullptr;
}

TEST_P(StateRoundTrip, EveryWritableRegister) {
  const int type = GetParam() / HALVES, half = GetParam() % HALVES;
  std::mt19937 rng(78 + unsigned(type));
  // The peripheral area's words, X's then Y's.
  auto peripherals = [] {
    std::vector<uint32_t> w;
    for (int sp : {int(zelt::EMU_SP_X), int(zelt::EMU_SP_Y)})
      for (uint32_t a = 0xff80; a <= 0xffff; a++) w.push_back(mem(0, sp, a));
    return w;
  };
  const char* model = dev_models_hw[type]->name;
  for (int round = 0; round < ROUNDS; round++) {
    SCOPED_TRACE(std::string(model) + " round " + std::to_string(round));
    // The other half's rounds draw their numbers only: each round is the
    // same in either test.
    const bool mine = round * HALVES / ROUNDS == half;
    dev_free(0);
    ASSERT_EQ(dev_define(0, model), 1);
    dev_select(0);
    // The chip behind the converter becomes one of the model.
    if (mine) {
      ASSERT_EQ(tgt_connect(0), 1);
      ASSERT_EQ(tgt_reset_debug(0), 1);
      ASSERT_TRUE(dev_read_all_regs(0));
    }
    std::vector<std::vector<uint32_t>> written(size_t(cur_type->group_count));
    for (int g = 0; g < cur_type->group_count; g++) {
      const reg_group_desc* d = cur_type->groups[g].desc;
      written[size_t(g)].assign(size_t(d->row_count), 0);
      if (g == 0 || strcmp(cur_type->groups[g].name, "tesk") == 0) continue;  // the core and the debug port: other tests
      for (int r = 0; r < d->row_count; r++) {
        const reg_row& row = d->rows[r];
        if ((row.format & VF_RW) == VF_READ || (row.format & VF_WORDS_MASK) > 1) continue;
        uint32_t w[4] = {uint32_t(rng()) & row.mask};
        // The ports' control registers give their pins to the SCI and
        // the host.
        if (!strcmp(row.name, "pcc")) w[0] = row.mask;
        if (!strcmp(row.name, "pbc")) w[0] = 1;
        written[size_t(g)][size_t(r)] = w[0];
        if (mine) {
          ASSERT_EQ(dev_reg_write(0, g, r, w), 1) << row.name;
        }
      }
    }
    // The model without a debug port (74711) cannot be run by the debugger.
    int tg, tr;
    bool ran = round > 0 && dev_reg_find(0, "oscr", &tg, &tr);
    const long steps = ran ? 1 + long(rng() % 200) : 0;
    // The bus-control word at x:$fffe, a core word that no peripheral
    // holds, and every word of Y's end, through memory as a program would
    // write them.
    uint32_t bcr = uint32_t(rng()) & 0xffff, ys[128];
    for (uint32_t& y : ys) y = uint32_t(rng()) & 0xffffff;
    if (!mine) continue;
    ASSERT_EQ(tgt_write_word(0, SP_X, 0xfffe, &bcr), 1);
    ASSERT_EQ(tgt_write(0, SP_Y, 0xff80, 128, ys), 1);
    if (ran) run_chip(steps);
    std::vector<uint32_t> regs = all_registers(), words = peripherals();
    std::string path = file("rt.borv");
    ASSERT_EQ(state_save(path.c_str()), 0);
    ASSERT_EQ(tgt_reset_debug(0), 1);
    ASSERT_TRUE(dev_read_all_regs(0));
    ASSERT_EQ(state_read(path.c_str()), 0);
    std::vector<uint32_t> now = all_registers(), now_words = peripherals();

    // Where each register's words lie in the lists above.
    auto at_of = [](int g, int r) {
      size_t at = 0;
      for (int k = 0; k < g; k++)
        if (strcmp(cur_type->groups[k].name, "tesk") != 0) at += 4 * size_t(cur_type->groups[k].desc->row_count);
      return at + 4 * size_t(r);
    };
    std::vector<std::pair<int, int>> named;  // the registers the notes account for
    for (const std::string& note : state_read_notes()) {
      SCOPED_TRACE(note);
      size_t colon = note.find(": ");
      ASSERT_EQ(note.compare(0, 4, "Dv0 "), 0);
      ASSERT_NE(colon, std::string::npos);
      std::string name = note.substr(4, colon - 4), what = note.substr(colon + 2);
      int g, r;
      ASSERT_EQ(dev_reg_find(0, name.c_str(), &g, &r), 1);
      unsigned long saved = 0, loaded = 0;
      char tail[2];
      if (sscanf(what.c_str(), "$%lx cannot be given back: loaded as $%lx%1s", &saved, &loaded, tail) == 2) {
        EXPECT_EQ(saved, regs[at_of(g, r)]);
        EXPECT_EQ(loaded, now[at_of(g, r)]);
        EXPECT_NE(saved, loaded);
        named.push_back({g, r});
      } else if (what == "its waiting word was lost" || what == "its queued word was lost") {
        const reg_load_rule* k = rule_naming(g, r, what[4] == 'w' ? REG_LOAD_TRANSMIT : REG_LOAD_QUEUED);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(regs[at_of(g, k->other)] & k->bit, 0u) << "no word waited";
        named.push_back({g, k->other});
      } else if (sscanf(what.c_str(), "its waiting word cannot be read back: written again as $%lx%1s", &saved,
                        tail) == 1) {
        EXPECT_FALSE(ran) << "a run makes the word unknown";
        ASSERT_NE(rule_naming(g, r, REG_LOAD_TRANSMIT), nullptr);
        EXPECT_EQ(saved, written[size_t(g)][size_t(r)]);
      } else {
        ADD_FAILURE() << "an unknown note";
      }
    }
    std::string differ;
    char text[96];
    for (int g = 0; g < cur_type->group_count; g++) {
      if (strcmp(cur_type->groups[g].name, "tesk") == 0) continue;
      for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) {
        size_t at = at_of(g, r);
        uint32_t a;
        if (std::find(named.begin(), named.end(), std::make_pair(g, r)) != named.end()) {
          if (reg_x_address(cur_type->groups[g], r, &a)) words[a - 0xff80] = now_words[a - 0xff80];
          continue;
        }
        if (now[at] != regs[at]) {
          snprintf(text, sizeof text, " %s %06x->%06x", cur_type->groups[g].desc->rows[r].name,
                   unsigned(regs[at]), unsigned(now[at]));
          differ += text;
        }
      }
    }
    for (size_t i = 0; i < words.size(); i++)
      if (now_words[i] != words[i]) {
        snprintf(text, sizeof text, " %c:$%04x %06x->%06x", i < 128 ? 'x' : 'y', unsigned(0xff80 + i % 128),
                 unsigned(words[i]), unsigned(now_words[i]));
        differ += text;
      }
    EXPECT_EQ(differ, "") << "given back wrong, and not named";
  }
}

INSTANTIATE_TEST_SUITE_P(Models, StateRoundTrip, testing::ValuesIn(hardware_model_halves()),
                         [](const testing::TestParamInfo<int>& i) {
                           return std::string(dev_models_hw[i.param / HALVES]->name) + "_" +
                                  std::to_string(i.param % HALVES);
                         });

// The load rules of the models name rows by their place: rows that moved,
// or a rule left on a row of another kind, show here. A transmit register
// is one the core only writes, at an address, and its status bit lies in a
// status row it can read; a complemented count and its control are
// read-write, the control written after the count; a status register that
// the core writes is one that the debugger reads only.
TEST_F(StateFile, LoadRulesNameRowsOfTheirKind) {
  int rules = 0;
  for (int t = 0; t < DEV_TYPE_SLOTS_HW && dev_models_hw[t]; t++)
    for (int g = 0; g < dev_models_hw[t]->group_count; g++) {
      const reg_group& grp = dev_models_hw[t]->groups[g];
      const reg_group_desc* d = grp.desc;
      auto access = [&](int r) { return r >= 0 && r < d->row_count ? d->rows[r].format & VF_RW : 0u; };
      for (const reg_load_rule* k = d->load_rules; k && k->kind; k++, rules++) {
        SCOPED_TRACE(std::string(dev_models_hw[t]->name) + " " + grp.name + " rule " + std::to_string(k - d->load_rules));
        uint32_t a;
        ASSERT_TRUE(k->row >= 0 && k->row < d->row_count);
        EXPECT_TRUE(reg_x_address(grp, k->row, &a));
        switch (k->kind) {
          case REG_LOAD_TRANSMIT:
          case REG_LOAD_QUEUED:
            EXPECT_EQ(access(k->row), uint32_t(VF_WRITE)) << d->rows[k->row].name;
            if (k->alias >= 0) {
              EXPECT_EQ(access(k->alias), uint32_t(VF_WRITE));
            }
            ASSERT_TRUE(k->other >= 0 && k->other < d->row_count);
            EXPECT_TRUE(access(k->other) & VF_READ) << d->rows[k->other].name;
            EXPECT_NE(k->bit, 0u);
            EXPECT_EQ(k->bit & d->rows[k->other].mask, k->bit);
            break;
          case REG_LOAD_COMPLEMENT:
            EXPECT_EQ(access(k->row), uint32_t(VF_RW));
            EXPECT_EQ(access(k->other), uint32_t(VF_RW));
            EXPECT_GT(k->other, k->row);
            EXPECT_EQ((k->bit | k->mask) & d->rows[k->other].mask, k->bit | k->mask);
            EXPECT_EQ(k->value & ~k->mask, 0u);
            break;
          case REG_LOAD_STATUS:
            EXPECT_EQ(access(k->row), uint32_t(VF_READ)) << d->rows[k->row].name;
            break;
          default:
            ADD_FAILURE() << "kind " << int(k->kind);
        }
      }
    }
  EXPECT_GT(rules, 0);
}

TEST_F(StateFile, IncompleteFileIsRefusedAndNothingChanges) {
  std::string path = file("bad.borv");
  std::string text = saved_then_changed(path);
  ASSERT_EQ(text.compare(0, 4, "711\n"), 0);
  spit(path, "708" + text.substr(3));
  snapshot before = take_snapshot();
  EXPECT_EQ(state_read(path.c_str()), 1);
  expect_unchanged(before, "708");
  // The same file marked complete loads.
  spit(path, text);
  EXPECT_EQ(state_read(path.c_str()), 0);
  EXPECT_EQ(zelt::emu_chip_mem_read(chip(0), SP_P, 0), 0x5a5a5au);
  EXPECT_STREQ(ses_shared_ring->lines[7], "before the save");
  // With CRLF line ends it loads the same.
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  spit(path, crlf);
  snprintf(ses_shared_ring->lines[7], SES_LINE_WIDTH, "changed");
  EXPECT_EQ(state_read(path.c_str()), 0);
  EXPECT_STREQ(ses_shared_ring->lines[7], "before the save");
  ASSERT_NE(cur_state->break_head, nullptr);
  EXPECT_STREQ(cur_state->break_head->command, "");
}

// Truncated and corrupted copies of a good file: each is refused whole (or,
// when the damage still reads as a valid file, loads); no crash, no
// sanitizer report. (Two tests: each reads the file a hundred times and more.)
TEST_F(StateFile, TruncatedFilesAreRefusedWhole) {
  std::string path = file("fuzz.borv");
  std::string good = saved_then_changed(path);
  // Every section start, and places inside the small sections after memory.
  std::vector<size_t> cuts;
  for (size_t at = good.find("\n["); at != std::string::npos; at = good.find("\n[", at + 1))
    cuts.push_back(at + 1 + (cuts.size() % 3));
  size_t tail = good.rfind("[memory display tags]");
  for (size_t at = tail; at < good.size(); at += 151) cuts.push_back(at);
  // Shortest last, so one file is cut shorter and shorter.
  std::sort(cuts.rbegin(), cuts.rend());
  for (size_t cut : cuts) {
    snapshot before = take_snapshot();
    ASSERT_EQ(truncate(path.c_str(), off_t(cut)), 0);
    EXPECT_EQ(state_read(path.c_str()), 1) << "cut at " << cut;
    expect_unchanged(before, "truncated");
  }
}

TEST_F(StateFile, CorruptedFilesAreRefusedWhole) {
  std::string path = file("fuzz.borv");
  std::string good = saved_then_changed(path);
  size_t tail = good.rfind("[memory display tags]");
  // Damage is done in place: one byte written and put back.
  auto poke = [&](size_t at, char c) {
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, &c, 1, off_t(at)), 1);
    close(fd);
  };
  // Damage to the lines of numbers and headers (texts take any character;
  // the banner is not checked): characters that cannot stand there.
  std::vector<size_t> spots, tail_spots;
  for (size_t line = good.find('\n') + 1; line < good.size();) {
    size_t end = good.find('\n', line);
    if (end == std::string::npos) end = good.size();
    bool banner = good.compare(line, 7, "[TAVRIK") == 0;
    if (good[line] != '^' && !banner)
      for (size_t at = line; at <= end && at < good.size(); at++)
        (at >= tail ? tail_spots : spots).push_back(at);
    line = end + 1;
  }
  ASSERT_FALSE(spots.empty());
  ASSERT_FALSE(tail_spots.empty());
  const char garbage[] = {'x', '[', '^', '#', '\0'};
  unsigned seed = 12345;
  for (int i = 0; i < 150; i++) {
    seed = seed * 1103515245u + 12345u;
    const std::vector<size_t>& from = i % 4 == 0 ? spots : tail_spots;
    size_t at = from[(seed >> 8) % from.size()];
    char c = garbage[(seed >> 3) % sizeof garbage];
    if (c == good[at]) continue;
    poke(at, c);
    snapshot before = take_snapshot();
    EXPECT_EQ(state_read(path.c_str()), 1) << "damage at " << at;
    expect_unchanged(before, "corrupted");
    poke(at, good[at]);
  }
  // Counts far beyond their limits.
  struct {
    const char* find;
    const char* replace;
  } counts[] = {{"[numdevices]\n1", "[numdevices]\n9"},
                {"[breakpoint count]\n1", "[breakpoint count]\n2147483647"},
                {"[watch list]\n0", "[watch list]\n-1"},
                {"[winsz]\n100", "[winsz]\n99999999999999999999"},
                {"[FOPEN_MAX]\n20", "[FOPEN_MAX]\n1000000"},
                {"[devindex devtype]\n0 0", "[devindex devtype]\n0 11"},
                {"[devindex devtype]\n0 0", "[devindex devtype]\n8 0"},
                {"[numdevices]\n1", "[numdevices]\n-1"}};
  for (const auto& c : counts) {
    std::string bad = good;
    size_t at = bad.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.find;
    bad.replace(at, strlen(c.find), c.replace);
    spit(path, bad);
    snapshot before = take_snapshot();
    EXPECT_EQ(state_read(path.c_str()), 1) << c.replace;
    expect_unchanged(before, c.replace);
  }
}

// A memory word is a hexadecimal token of at most 32 bits (the chip keeps
// 24), any blanks around it; anything else refuses the whole file.
TEST_F(StateFile, MemoryWordTokens) {
  std::string path = file("words.borv");
  zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_X, 0x5, 0xabcdef);
  ASSERT_EQ(state_save(path.c_str()), 0);
  std::string good = slurp(path);
  // Blocks that overlap hold the word each (the last one loaded wins).
  std::vector<size_t> at;
  for (size_t i = good.find(" abcdef "); i != std::string::npos; i = good.find(" abcdef ", i + 1))
    at.push_back(i + 1);
  ASSERT_FALSE(at.empty());
  struct {
    const char* token;
    int refused;
    uint32_t value;
  } cases[] = {
      {"abcdef", 0, 0xabcdef},           {"ABCDEF", 0, 0xabcdef},
      {"000000000000abcdef", 0, 0xabcdef}, {"\tabcdef\r", 0, 0xabcdef},
      {"ffffffff", 0, 0xffffff},         {"-0", 0, 0},
      {"100000000", 1, 0},               {"-1", 1, 0},
      {"-", 1, 0},                       {"abcdefg", 1, 0},
      {"abc def", 1, 0},                 {"", 1, 0},
  };
  for (const auto& c : cases) {
    std::string text = good;
    for (auto i = at.rbegin(); i != at.rend(); ++i) text.replace(*i, 6, c.token);
    spit(path, text);
    zelt::emu_chip_mem_write(chip(0), zelt::EMU_SP_X, 0x5, 0x111111);
    EXPECT_EQ(state_read(path.c_str()), c.refused) << "\"" << c.token << "\"";
    EXPECT_EQ(mem(0, zelt::EMU_SP_X, 0x5), c.refused ? 0x111111u : c.value) << "\"" << c.token << "\"";
  }
}

// Texts longer than any the file holds, as a path and as a header.
TEST_F(StateFile, OverlongTextsAreRefused) {
  std::string path = file("long.borv");
  std::string good = saved_then_changed(path);
  // Inside the working directory's text, and inside a header's brackets.
  for (const char* mark : {"[pathwork]\n^", "[watch list"}) {
    std::string bad = good;
    size_t at = bad.find(mark);
    ASSERT_NE(at, std::string::npos);
    bad.insert(at + strlen(mark), std::string(200000, 'a'));
    spit(path, bad);
    snapshot before = take_snapshot();
    EXPECT_EQ(state_read(path.c_str()), 1) << mark;
    expect_unchanged(before, mark);
  }
}

TEST_F(StateFile, FailedSaveKeepsThePreviousFile) {
  std::string path = file("keep.borv");
  ASSERT_EQ(state_save(path.c_str()), 0);
  std::string good = slurp(path);
  auto only_file = [&] {
    std::string cmd = "ls -A '" + dir + "' | wc -l";
    FILE* p = popen(cmd.c_str(), "r");
    int n = -1;
    if (p) {
      if (fscanf(p, "%d", &n) != 1) n = -1;
      pclose(p);
    }
    return n == 1;
  };

  // A running device.
  cur_state->running = 1;
  EXPECT_EQ(state_save(path.c_str()), 2);
  EXPECT_STREQ(ses_last_error, "Device is not in debug mode");
  cur_state->running = 0;
  EXPECT_TRUE(slurp(path) == good);
  EXPECT_TRUE(only_file());

  // The device stops answering in the middle of the save.
  ses_last_error[0] = 0;
  zelt::emu_board_refuse_frame(0, 40);
  EXPECT_EQ(state_save(path.c_str()), 1);
  zelt::emu_board_refuse_frame(0, 0);
  EXPECT_TRUE(slurp(path) == good);
  EXPECT_TRUE(only_file());

  // A new file has the usual permissions; a rewritten one keeps its own.
  struct stat info;
  mode_t mask = umask(022);
  std::string fresh = file("fresh.borv");
  ASSERT_EQ(state_save(fresh.c_str()), 0);
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(state_save(path.c_str()), 0);
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  umask(mask);

  // No such folder.
  EXPECT_EQ(state_save((dir + "/none/x.borv").c_str()), 2);
  EXPECT_EQ(std::string(ses_last_error), "Error opening file:" + dir + "/none/x.borv: No such file or directory");
}

// The debugger ended by TERM or HUP in the middle of a save (held at a frame
// of the transfer, its temporary file open): the signal handlers of the
// console remove the temporary file, and the old file stays as it was.
TEST_F(StateFile, EndingSignalInTheMiddleOfASaveLeavesNoTemporaryFile) {
  std::string path = file("held.borv");
  ASSERT_EQ(state_save(path.c_str()), 0);
  std::string good = slurp(path);
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    int status = signal_child::end_with(sig, [&] {
      zelt::emu_board_hold_frame(0, 40, signal_child::hold_here);
      state_save(path.c_str());
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(slurp(path) == good);
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(names, std::vector<std::string>{"held.borv"});
  }
}

int fail_countdown = 0;
int fail_nth(size_t) { return --fail_countdown == 0; }

TEST_F(StateFile, FailureWhileRebuildingLeavesAFreshDeviceZero) {
  ASSERT_EQ(dev_define(3, "81044"), 1);
  std::string path = file("mid.borv");
  ASSERT_EQ(state_save(path.c_str()), 0);
  ASSERT_EQ(dev_define(5, "81055"), 1);
  // The check passes; the first allocation of the rebuild fails.
  fail_countdown = 1;
  dsp_alloc_fail_hook = fail_nth;
  EXPECT_EQ(state_read(path.c_str()), 1);
  dsp_alloc_fail_hook = nullptr;
  EXPECT_EQ(cur_device, 0);
  ASSERT_TRUE(dev_defined(0));
  EXPECT_EQ(device_inst_table[0]->type_index, 0);
  for (int n = 1; n < DEV_LIMIT; n++) EXPECT_FALSE(dev_defined(n)) << n;
}

}  // namespace

namespace {

// What the fuzzing of the state file compares: the chip's core registers,
// its stack and debug port, and the register caches as a read of every
// register leaves them.
std::vector<uint32_t> chip_and_caches(std::vector<std::string>* names) {
  for (int g = 0; g < cur_type->group_count; g++)
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) {
      uint32_t v[4] = {};
      dev_reg_read(0, g, r, v);
    }
  zelt::emu_chip* c = zelt::emu_board_chip(0);
  std::vector<uint32_t> w;
  names->clear();
  for (int r = 0; r < zelt::EMU_CORE_REGS; r++) {
    w.push_back(board_test::chip_reg(c, r));
    names->push_back("chip register " + std::to_string(r));
  }
  for (int level = 0; level < zelt::EMU_STACK_DEPTH; level++) {
    w.push_back(board_test::chip_ssh(c, level));
    w.push_back(board_test::chip_ssl(c, level));
    names->push_back("ssh level " + std::to_string(level));
    names->push_back("ssl level " + std::to_string(level));
  }
  for (int k = 0; k < zelt::EMU_TESK_REGS; k++) {
    w.push_back(c->tesk[k]);
    names->push_back("debug port " + std::to_string(k));
  }
  w.push_back(uint32_t(c->debug_mode));
  names->push_back("debug mode");
  for (int g = 0; g < cur_type->group_count; g++) {
    const reg_group_desc* d = cur_type->groups[g].desc;
    for (int s = 0; s < d->value_slots; s++) {
      w.push_back(cur_inst->reg_cache[g][s]);
      names->push_back(std::string(cur_type->groups[g].name) + " slot " + std::to_string(s) +
                       (s < d->row_count ? std::string(" ") + d->rows[s].name : std::string()));
    }
  }
  return w;
}

// The lines of a state file with the value slots of device 0's groups
// changed: {group, slot, value}.
struct slot_edit {
  const char* group;
  int slot;
  uint32_t value;
};
std::string with_slots(const std::string& text, const std::vector<slot_edit>& edits) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  int group = -1;
  for (size_t i = 0; i < lines.size() && group + 1 < cur_type->group_count; i++) {
    if (lines[i] != "[regval]") continue;
    group++;
    for (const slot_edit& e : edits)
      if (!strcmp(cur_type->groups[group].name, e.group)) {
        char hex[16];
        snprintf(hex, sizeof hex, "%x", e.value);
        lines[i + 1 + size_t(e.slot)] = hex;
      }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace

// A state that loads saves back to one that loads to the same chip, with
// words waiting in the transmit registers of the host, the SSI and the SCI
// that the debugger did not write (the load names them as lost).
TEST_F(StateFile, AStateWithLostWaitingWordsSavesBackToTheSameChip) {
  std::string fresh = file("fresh.borv"), in = file("in.borv"), back = file("back.borv");
  ASSERT_EQ(state_save(fresh.c_str()), 0);
  int g, r;
  auto slot = [&](const char* name) {
    EXPECT_EQ(dev_reg_find(0, name, &g, &r), 1) << name;
    return r;
  };
  spit(in, with_slots(slurp(fresh), {{"host", slot("hsr"), 0}, {"ssi", slot("ssisr"), 0},
                                     {"sci", slot("ssr"), 0}, {"host", slot("htx"), 0x123456},
                                     {"ssi", slot("tx"), 0x654321}, {"sci", slot("stx"), 0x5a},
                                     {"core", slot("y0"), 4}}));
  ASSERT_EQ(state_read(in.c_str()), 0);
  std::vector<std::string> names;
  std::vector<uint32_t> after = chip_and_caches(&names);
  ASSERT_EQ(state_save(back.c_str()), 0);
  ASSERT_EQ(state_read(back.c_str()), 0);
  std::vector<uint32_t> again = chip_and_caches(&names);
  ASSERT_EQ(after.size(), again.size());
  std::string differ;
  for (size_t i = 0; i < after.size(); i++)
    if (after[i] != again[i])
      differ += " [" + std::to_string(i) + "] " + names[i] + ": " + std::to_string(after[i]) + " -> " +
                std::to_string(again[i]);
  EXPECT_EQ(differ, "");
}

