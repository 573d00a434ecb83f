#include "fuzz/fuzz_env.h"

#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/editor.h"
#include "core/entry.h"
#include "core/lod.h"
#include "core/session.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/chip/sim_chip.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"
#include "zelt/port.h"

namespace fuzz {

namespace {

plat::clock_source clock_now{0};

zelt::emu_chip* chip() { return zelt::emu_board_chip(0); }

}  // namespace

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_scratch();
  zelt::port_install_emulated();
  sim::sim_chip_install();
  board_test::emu_ready(&clock_now);
  hw::dev_init_types();
  hw::ses_shared_ring = hw::ses_ring_create();
  fresh_device();
}

uint32_t chip_word(int space, uint32_t address) {
  return zelt::emu_chip_mem_read(chip(), space, address);
}
void set_chip_word(int space, uint32_t address, uint32_t word) {
  zelt::emu_chip_mem_write(chip(), space, address, word);
}

void fresh_device() {
  using namespace hw;
  lod_blocks_clear();
  dsp_free(path_alt_list);
  path_alt_list = nullptr;
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  zelt::emu_chip* c = chip();
  // A pattern that no loader writes by chance.
  static std::vector<uint32_t> pattern;
  if (pattern.empty())
    for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
      for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a++)
        pattern.push_back((0x5a0000u | a) ^ (uint32_t(sp) << 20));
  static target_state now;
  now.mem = pattern;
  restore_memory(now);
  zelt::emu_chip_reset(c, 1);
  cur_device = 0;
  if (dev_define(0, "81022") != 1) fail("cannot define device 0");
  dev_select(0);
  snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", dir().c_str());
  // Every register read once: a reader that only reads registers then finds
  // them in the caches and leaves the caches as they were.
  for (int g = 0; g < cur_type->group_count; g++)
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) {
      uint32_t v[4] = {};
      dev_reg_read(0, g, r, v);
    }
  zelt::emu_trace_clear();
}

void snapshot(target_state* s) {
  using namespace hw;
  zelt::emu_chip* c = chip();
  s->mem.resize(size_t(zelt::EMU_SPACES) * zelt::EMU_MEM_WORDS);
  for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
    for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a++)
      s->mem[size_t(sp) * zelt::EMU_MEM_WORDS + a] = zelt::emu_chip_mem_read(c, sp, a);
  s->regs.clear();
  for (int r = 0; r < zelt::EMU_CORE_REGS; r++) s->regs.push_back(board_test::chip_reg(c, r));
  for (int level = 0; level < zelt::EMU_STACK_DEPTH; level++) {
    s->regs.push_back(board_test::chip_ssh(c, level));
    s->regs.push_back(board_test::chip_ssl(c, level));
  }
  s->regs.insert(s->regs.end(), c->tesk, c->tesk + zelt::EMU_TESK_REGS);
  s->regs.push_back(uint32_t(c->debug_mode));
  const device_inst* inst = device_inst_table[0];
  if (inst && inst->reg_cache) {
    const device_type* t = device_type_table[inst->type_index];
    for (int g = 0; g < t->group_count; g++)
      if (const uint32_t* r = inst->reg_cache[g])
        s->regs.insert(s->regs.end(), r, r + t->groups[g].desc->value_slots);
  }
}

// Only the words that differ are written: most inputs change a few.
void restore_memory(const target_state& s) {
  zelt::emu_chip* c = chip();
  for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
    for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a++) {
      uint32_t w = s.mem[size_t(sp) * zelt::EMU_MEM_WORDS + a];
      if (zelt::emu_chip_mem_read(c, sp, a) != w) zelt::emu_chip_mem_write(c, sp, a, w);
    }
}

std::string describe_difference(const target_state& a, const target_state& b) {
  char text[128];
  for (size_t i = 0; i < a.mem.size() && i < b.mem.size(); i++)
    if (a.mem[i] != b.mem[i]) {
      snprintf(text, sizeof text, "memory %c:$%04zx %06x -> %06x", "pxy"[i / zelt::EMU_MEM_WORDS],
               i % zelt::EMU_MEM_WORDS, unsigned(a.mem[i]), unsigned(b.mem[i]));
      return text;
    }
  for (size_t i = 0; i < a.regs.size() && i < b.regs.size(); i++)
    if (a.regs[i] != b.regs[i]) {
      snprintf(text, sizeof text, "register word %zu %08x -> %08x", i, unsigned(a.regs[i]),
               unsigned(b.regs[i]));
      return text;
    }
  return a.regs.size() != b.regs.size() ? "register words differ in number" : "no difference";
}

std::string changed_blocks(const target_state& a, const target_state& b) {
  std::string blocks;
  for (int sp = 0; sp < zelt::EMU_SPACES; sp++) {
    const uint32_t* x = &a.mem[size_t(sp) * zelt::EMU_MEM_WORDS];
    const uint32_t* y = &b.mem[size_t(sp) * zelt::EMU_MEM_WORDS];
    uint32_t lo = 0, hi = zelt::EMU_MEM_WORDS;
    while (lo < hi && x[lo] == y[lo]) lo++;
    while (hi > lo && x[hi - 1] == y[hi - 1]) hi--;
    if (lo == hi) continue;
    char text[40];
    snprintf(text, sizeof text, " %c:$%x..$%x", "pxy"[sp], unsigned(lo), unsigned(hi - 1));
    blocks += text;
  }
  return blocks;
}

void check_same(const target_state& before, const target_state& after, const char* what) {
  if (before != after) fail(what, describe_difference(before, after));
}

void check_same_memory(const target_state& before, const target_state& after, const char* what) {
  if (before.mem != after.mem) fail(what, describe_difference(before, after));
}

void run(const std::string& line) { hw::ses_run_command(line.c_str(), hw::cmd_execute); }

}  // namespace fuzz
