#include "fuzz/fuzz_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/paths.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "core/lod.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/chip/sim_chip.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"
#include "zelt/port.h"
#include "base/alloc.h"
#include "core/dev_life.h"

namespace fuzz {

namespace {

plat::clock_source clock_now{0};

zelt::emu_chip* chip() { return zelt::emu_board_chip_state(0); }

constexpr size_t MEM_WORDS = size_t(zelt::EMU_SPACES) * zelt::EMU_MEM_WORDS;
// The peripherals' registers at X:$FFC0 up change without a write through
// the debug path (a reset, the models themselves): read in every snapshot.
constexpr uint32_t IO_BASE = 0xffc0;
constexpr size_t IO_FIRST = size_t(zelt::EMU_SP_X) * zelt::EMU_MEM_WORDS + IO_BASE;
constexpr size_t IO_END = size_t(zelt::EMU_SP_X) * zelt::EMU_MEM_WORDS + zelt::EMU_MEM_WORDS;

// The engine's chip behind each converter, with the words written to it
// through the chip interface noted. Nothing else of the hardware
// configuration reaches a chip's memory, so a word nobody wrote still holds
// what it held when device 0 was made afresh (or, after a power-on, what
// the model holds at power-on): a snapshot reads only the noted words,
// which keeps it from crossing the whole chip's memory word by word for
// every input. A run or another model may change any word: the next
// snapshot reads them all.
class noting_chip final : public zelt::chip {
 public:
  explicit noting_chip(zelt::chip* inner) : inner_(inner), written_(MEM_WORDS) {}
  ~noting_chip() override { delete inner_; }

  void attach(const char* model, const zelt::emu_region* map, int count) override {
    if (model && model_ != model) {
      model_ = model;
      all_ = true;
    }
    inner_->attach(model, map, count);
  }
  void power_on() override {
    inner_->power_on();
    forget();
    powered_ = true;
  }
  void reset() override { inner_->reset(); }
  uint32_t mem_read(int space, uint32_t address) override { return inner_->mem_read(space, address); }
  void mem_write(int space, uint32_t address, uint32_t word) override {
    if (space >= 0 && space < zelt::EMU_SPACES && address < zelt::EMU_MEM_WORDS) {
      size_t k = size_t(space) * zelt::EMU_MEM_WORDS + address;
      if (!written_[k]) {
        written_[k] = true;
        list_.push_back(k);
      }
    }
    inner_->mem_write(space, address, word);
  }
  uint32_t reg_read(int index) override { return inner_->reg_read(index); }
  void reg_write(int index, uint32_t value) override { inner_->reg_write(index, value); }
  int run(int budget, zelt::chip_port& port, int* halted) override {
    all_ = true;
    return inner_->run(budget, port, halted);
  }

  // Any word may differ from what it held at the last forget().
  bool all() const { return all_; }
  // No word written since a power-on.
  bool powered() const { return powered_; }
  const std::string& model() const { return model_; }
  const std::vector<size_t>& written() const { return list_; }
  void forget() {
    for (size_t k : list_) written_[k] = false;
    list_.clear();
    all_ = false;
    powered_ = false;
  }
  void forget_all() {
    forget();
    all_ = true;
  }

 private:
  zelt::chip* inner_;
  std::string model_;
  bool all_ = true;
  bool powered_ = false;
  std::vector<bool> written_;
  std::vector<size_t> list_;
};

zelt::chip* make_noting_chip() {
  zelt::chip* inner = sim::sim_chip_create();
  return inner ? new noting_chip(inner) : nullptr;
}

noting_chip& noted() {
  auto* c = dynamic_cast<noting_chip*>(chip()->impl);
  if (!c) fail("converter 0 has no chip of the fuzz targets");
  return *c;
}

// Every word of the chip's memory as device 0 was made afresh; and of each
// model as it powers on.
std::vector<uint32_t> baseline;
std::map<std::string, std::vector<uint32_t>> power_images;

uint32_t word_at(size_t k) {
  return zelt::emu_chip_mem_read(chip(), int(k / zelt::EMU_MEM_WORDS), uint32_t(k % zelt::EMU_MEM_WORDS));
}
void put_word(size_t k, uint32_t w) {
  if (word_at(k) != w)
    zelt::emu_chip_mem_write(chip(), int(k / zelt::EMU_MEM_WORDS), uint32_t(k % zelt::EMU_MEM_WORDS), w);
}

// What a word nobody wrote holds now; null when any word may differ.
const std::vector<uint32_t>* reference(const noting_chip& c) {
  if (c.all()) return nullptr;
  if (c.powered()) {
    auto it = power_images.find(c.model());
    return it == power_images.end() ? nullptr : &it->second;
  }
  return baseline.empty() ? nullptr : &baseline;
}

void read_every_word(std::vector<uint32_t>* mem) {
  mem->resize(MEM_WORDS);
  for (size_t k = 0; k < MEM_WORDS; k++) (*mem)[k] = word_at(k);
}

// FUZZ_CHECK_SNAPSHOTS=N: every Nth snapshot also reads every word, and a
// word the notes missed fails the run (the test build's runs set it).
long check_every() {
  static long every = [] {
    const char* v = getenv("FUZZ_CHECK_SNAPSHOTS");
    return v ? atol(v) : 0;
  }();
  return every;
}

// The chip's memory as it is now.
void read_memory(std::vector<uint32_t>* mem) {
  noting_chip& c = noted();
  const std::vector<uint32_t>* ref = reference(c);
  if (!ref) {
    read_every_word(mem);
    return;
  }
  *mem = *ref;
  for (size_t k : c.written()) (*mem)[k] = word_at(k);
  for (size_t k = IO_FIRST; k < IO_END; k++) (*mem)[k] = word_at(k);
  static long count = 0;
  if (check_every() > 0 && count++ % check_every() == 0) {
    static std::vector<uint32_t> every;
    read_every_word(&every);
    for (size_t k = 0; k < MEM_WORDS; k++)
      if (every[k] != (*mem)[k]) {
        char text[96];
        snprintf(text, sizeof text, "%c:$%04zx is %06x, noted as %06x", "pxy"[k / zelt::EMU_MEM_WORDS],
                 k % zelt::EMU_MEM_WORDS, unsigned(every[k]), unsigned((*mem)[k]));
        fail("a snapshot missed a word the chip changed", text);
      }
  }
}

// What the last fresh device was made from: the pattern, or the power-on
// image of a model (its name).
std::string fresh_kind;

// The chip's core registers and stack as the first reset from each start
// left them. A reset clears neither the address registers nor the stack:
// without putting them back, what an input left there would be the next
// input's start.
struct chip_registers {
  uint32_t core[zelt::EMU_CORE_REGS];
  uint32_t ssh[zelt::EMU_STACK_DEPTH], ssl[zelt::EMU_STACK_DEPTH];
};
std::map<std::string, chip_registers> reset_registers;

void set_chip_ssl(zelt::emu_chip* c, int level, uint32_t v) {
  uint32_t sp = board_test::chip_reg(c, zelt::EMU_REG_SP);
  board_test::set_chip_reg(c, zelt::EMU_REG_SP, uint32_t(level));
  board_test::set_chip_reg(c, zelt::EMU_REG_SSL, v);
  board_test::set_chip_reg(c, zelt::EMU_REG_SP, sp);
}

// Only what differs is written: a write of the pc restarts the pipeline.
void reset_chip_registers() {
  using namespace board_test;
  zelt::emu_chip* c = chip();
  auto it = reset_registers.find(fresh_kind);
  if (it == reset_registers.end()) {
    chip_registers& r = reset_registers[fresh_kind];
    for (int i = 0; i < zelt::EMU_CORE_REGS; i++) r.core[i] = chip_reg(c, i);
    for (int level = 0; level < zelt::EMU_STACK_DEPTH; level++) {
      r.ssh[level] = chip_ssh(c, level);
      r.ssl[level] = chip_ssl(c, level);
    }
    return;
  }
  const chip_registers& r = it->second;
  for (int level = 0; level < zelt::EMU_STACK_DEPTH; level++) {
    if (chip_ssh(c, level) != r.ssh[level]) set_chip_ssh(c, level, r.ssh[level]);
    if (chip_ssl(c, level) != r.ssl[level]) set_chip_ssl(c, level, r.ssl[level]);
  }
  for (int i = 0; i < zelt::EMU_CORE_REGS; i++) {
    if (i == zelt::EMU_REG_SSH || i == zelt::EMU_REG_SSL || i == zelt::EMU_REG_SP) continue;
    if (chip_reg(c, i) != r.core[i]) set_chip_reg(c, i, r.core[i]);
  }
  if (chip_reg(c, zelt::EMU_REG_SP) != r.core[zelt::EMU_REG_SP])
    set_chip_reg(c, zelt::EMU_REG_SP, r.core[zelt::EMU_REG_SP]);
}

// FUZZ_CHECK_SNAPSHOTS=N also checks the first N fresh devices, then every
// Nth, against the first one made from the same start (a short run of a
// target whose inputs take seconds makes only a few): every word of the
// chip's memory, read through the chip, its registers and device 0's
// caches. A word or register an input changed and the restore missed fails
// the run, however fast the restore went about it.
void check_fresh() {
  static std::map<std::string, target_state> first;
  static long count = 0;
  long k = count++;
  if (check_every() <= 0 || (k > check_every() && k % check_every() != 0)) return;
  target_state now;
  read_every_word(&now.mem);
  read_state_registers(&now);
  auto it = first.find(fresh_kind);
  if (it == first.end()) {
    first.emplace(fresh_kind, std::move(now));
    return;
  }
  if (now != it->second)
    fail("a fresh device differs from the first one",
         fresh_kind + ": " + describe_difference(it->second, now));
}

}  // namespace

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_scratch();
  zelt::port_install_emulated();
  sim::sim_chip_install();
  zelt::chip_set_maker(make_noting_chip);
  board_test::emu_ready(&clock_now);
  // Device 0 starts on the pattern, not on the power-on image.
  noted().forget_all();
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
  noting_chip& n = noted();
  // The first power-on of the model: its memory, once (a target that
  // powers the board on for every input makes device 0 afresh from it).
  if (n.powered() && n.written().empty() && !power_images.count(n.model())) {
    std::vector<uint32_t>& image = power_images[n.model()];
    image.resize(MEM_WORDS);
    for (size_t k = 0; k < MEM_WORDS; k++) image[k] = word_at(k);
  }
  if (const std::vector<uint32_t>* ref = reference(n)) {
    for (size_t k : n.written()) put_word(k, (*ref)[k]);  // noted already: the list stays
    for (size_t k = IO_FIRST; k < IO_END; k++) put_word(k, (*ref)[k]);
    zelt::emu_chip_reset(c, 1);
    if (ref != &baseline) {
      baseline = *ref;
      fresh_kind = "the power-on image of " + n.model();
    }
  } else {
    // A pattern that no loader writes by chance, as far as the chip keeps
    // it (ROM, the peripherals' registers and missing memory read what they
    // read): the baseline of every snapshot until the next run.
    for (size_t k = 0; k < MEM_WORDS; k++) {
      uint32_t sp = uint32_t(k / zelt::EMU_MEM_WORDS), a = uint32_t(k % zelt::EMU_MEM_WORDS);
      put_word(k, (0x5a0000u | a) ^ (sp << 20));
    }
    zelt::emu_chip_reset(c, 1);
    baseline.resize(MEM_WORDS);
    for (size_t k = 0; k < MEM_WORDS; k++) baseline[k] = word_at(k);
    fresh_kind = "the pattern";
  }
  reset_chip_registers();
  n.forget();
  cur_device = 0;
  if (dev_define(0, "81022") != 1) fail("cannot define device 0");
  dev_select(0);
  snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", dir().c_str());
  // Every register read once: a reader that only reads registers then finds
  // them in the caches and leaves the caches as they were.
  read_registers();
  zelt::emu_trace_clear();
  check_fresh();
}

void read_registers() {
  using namespace hw;
  dev_make_current(0);
  for (int g = 0; g < cur_type->group_count; g++)
    for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) {
      uint32_t v[4] = {};
      dev_reg_read(0, g, r, v);
    }
}

void snapshot(target_state* s) {
  read_memory(&s->mem);
  read_state_registers(s);
}

void read_state_registers(target_state* s) {
  using namespace hw;
  zelt::emu_chip* c = chip();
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

// Only the words that differ are written: most inputs change a few. A word
// neither written nor different from the reference in the state holds the
// state's word already.
void restore_memory(const target_state& s) {
  noting_chip& c = noted();
  const std::vector<uint32_t>* ref = reference(c);
  if (!ref) {
    for (size_t k = 0; k < MEM_WORDS; k++) put_word(k, s.mem[k]);
    return;
  }
  for (size_t k : c.written()) put_word(k, s.mem[k]);  // noted already: the list stays
  for (size_t k = 0; k < MEM_WORDS; k++)
    if (s.mem[k] != (*ref)[k] || (k >= IO_FIRST && k < IO_END)) put_word(k, s.mem[k]);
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
