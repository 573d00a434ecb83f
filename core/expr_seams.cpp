// STAND-INS, to be removed piece by piece as the real entries land.
//
// The evaluator reads the current device's registers, memory, memory map and
// symbols through the entries declared in core/expr.h, and reports through
// cmd_set_error and fe_report_error. Until the device model, the target
// access layer, the symbol layer, the command dispatch and the console land,
// this file answers for them with one small fixed model of a 24-bit device
// (the memory map and core registers of the default type, reduced), which
// the evaluator's tests drive through the expr_seam_* functions below.
// Every definition is weak, so a real definition elsewhere wins.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/cmd.h"
#include "core/expr.h"
#include "core/fe.h"
#include "core/session.h"
#include "target/device.h"

#define SEAM __attribute__((weak))

namespace DSP_NS {

// ---- command dispatch (core/cmd.cpp)
SEAM const char* cmd_error_text = nullptr;
SEAM cmd_parse_state cmd_ps;
SEAM void cmd_set_error(const char* text) {
  cmd_error_text = text;
  expr_status = -1;
}

// ---- console front end
SEAM void fe_report_error(const char* text) {
  strncpy(ses_last_error, text, sizeof ses_last_error - 1);
  ses_last_error[sizeof ses_last_error - 1] = '\0';
}

SEAM void* fe_alloc(size_t size, int zero) { return zero ? calloc(1, size ? size : 1) : malloc(size ? size : 1); }
SEAM void* fe_realloc(void* block, size_t size) { return realloc(block, size ? size : 1); }
SEAM void fe_free(void* block) { free(block); }

// ---- device instances (target/device.cpp)
SEAM int cur_device = 0;
SEAM dbg_state* cur_state = nullptr;

namespace {

struct seam_block {
  const char* name;
  int space;
  uint32_t low, high, mask, format, attributes;
};

const seam_block seam_blocks[] = {
    {"p", 0, 0, 0xffff, 0xffff, 0x04000001, 0x201000},
    {"x", 1, 0, 0xffff, 0xffff, 0x04000001, 0x200000},
    {"y", 2, 0, 0xffff, 0xffff, 0x04000001, 0x200000},
    {"l", 3, 0, 0xffff, 0xffff, 0x00800002, 0x200000},
    {"pi", 14, 0, 0x1ff, 0xffff, 0x04000001, 0x607000},
    {"xi", 19, 0, 0xff, 0xffff, 0x04000001, 0x626000},
    {"xi", 19, 0xffc0, 0xffff, 0xffff, 0x04000001, 0x616000},
    {"yi", 24, 0, 0xff, 0xffff, 0x04000001, 0x606000},
    {"dm", 285, 0, 0xffffff, 0xffffff, 0x04000001, 0x1606000},
};
constexpr int SEAM_BLOCKS = sizeof seam_blocks / sizeof seam_blocks[0];

struct seam_reg {
  const char* name;
  uint32_t format;
  uint32_t display;
};

// Group 0, the core (a reduced set); group 1 a 32-bit counter group.
const seam_reg seam_core[] = {
    {"a", 0x00100004, 0x204010}, {"a0", 0x04000001, 0x204010}, {"a1", 0x04000001, 0x204010},
    {"a2", 0x40000001, 0x204010}, {"omr", 0x40000001, 0x205010}, {"pc", 0x10000001, 0x204010},
    {"r0", 0x10000001, 0x204010}, {"r1", 0x10000001, 0x204010}, {"sr", 0x10000001, 0x204010},
    {"x", 0x00800002, 0x204010},  {"x0", 0x04000001, 0x204010}, {"x1", 0x04000001, 0x204010},
};
const seam_reg seam_count[] = {
    {"cnt1", 0x02000001, 0x204010},
};
struct seam_group {
  const char* name;
  const seam_reg* rows;
  int count;
};
const seam_group seam_groups[] = {
    {"core", seam_core, sizeof seam_core / sizeof seam_core[0]},
    {"count", seam_count, 1},
};

struct seam_state {
  std::map<uint64_t, uint32_t> memory;
  std::map<int, uint32_t[3]> regs;
  std::map<int, uint32_t> reg_flags;
  std::map<std::string, std::pair<int, uint32_t>> labels;
  std::map<std::string, std::pair<int, uint32_t>> lines;
  std::map<uint64_t, int> tags;
  bool fail_reads = false;
};

seam_state& st() {
  static seam_state s;
  return s;
}

int reg_key(int g, int r) { return g * 256 + r; }

}  // namespace

// ---- test controls
void expr_seam_reset() { st() = seam_state(); }
void expr_seam_set_word(int space, uint32_t address, uint32_t value) {
  st().memory[(static_cast<uint64_t>(space) << 32) | address] = value;
}
void expr_seam_fail_reads(bool on) { st().fail_reads = on; }
int expr_seam_set_reg(const char* name, uint32_t w0, uint32_t w1, uint32_t w2) {
  int g, r;
  if (!dev_reg_find(cur_device, name, &g, &r)) return 0;
  uint32_t* w = st().regs[reg_key(g, r)];
  w[0] = w0, w[1] = w1, w[2] = w2;
  return 1;
}
int expr_seam_set_reg_flags(const char* name, uint32_t flags) {
  int g, r;
  if (!dev_reg_find(cur_device, name, &g, &r)) return 0;
  st().reg_flags[reg_key(g, r)] = flags;
  return 1;
}
void expr_seam_add_label(const char* name, int space, uint32_t address) {
  st().labels[name] = {space, address};
}
void expr_seam_add_line(const char* text, int space, uint32_t address) {
  st().lines[text] = {space, address};
}
void expr_seam_set_tag(int block, uint32_t address, int tag) {
  st().tags[(static_cast<uint64_t>(block) << 32) | address] = tag;
}

// ---- device model (target/devtype.h)
SEAM int expr_block_count() { return SEAM_BLOCKS; }
SEAM int expr_block_get(int b, expr_block_info* out) {
  if (b < 0 || b >= SEAM_BLOCKS) return 0;
  const seam_block& s = seam_blocks[b];
  *out = {s.name, s.space, s.low, s.high, s.mask, s.format, s.attributes};
  return 1;
}
SEAM uint32_t expr_core_flags() { return 0x04000008; }
SEAM uint32_t expr_reg_format(int group, int row) { return seam_groups[group].rows[row].format; }
SEAM uint32_t expr_reg_display_flags(int group, int row) { return seam_groups[group].rows[row].display; }
SEAM uint32_t expr_reg_flag_word(int group, int row) {
  auto it = st().reg_flags.find(reg_key(group, row));
  return it == st().reg_flags.end() ? seam_groups[group].rows[row].display : it->second;
}

// ---- register access (target/regs.h)
SEAM int dev_reg_find(int, const char* name, int* group, int* row) {
  for (int g = 0; g < 2; g++) {
    for (int r = 0; r < seam_groups[g].count; r++) {
      if (strcasecmp(seam_groups[g].rows[r].name, name) == 0) {
        *group = g;
        *row = r;
        return 1;
      }
    }
  }
  return 0;
}
SEAM int dev_reg_read(int, int group, int row, uint32_t* value) {
  if (st().fail_reads) return 0;
  auto it = st().regs.find(reg_key(group, row));
  int words = seam_groups[group].rows[row].format & 7;
  if (words == 4) words = 3;
  for (int i = 0; i < words; i++) value[i] = (it == st().regs.end()) ? 0 : it->second[i];
  return 1;
}

// ---- target access (target/tgt.h)
SEAM int tgt_read_word(int, int space, uint32_t address, uint32_t* out) {
  if (st().fail_reads) return 0;
  auto get = [](int s, uint32_t a) {
    auto it = st().memory.find((static_cast<uint64_t>(s) << 32) | a);
    return it == st().memory.end() ? 0u : it->second;
  };
  if (space == 3) {
    out[0] = get(2, address);
    out[1] = get(1, address);
  } else {
    out[0] = get(space, address);
  }
  return 1;
}
SEAM int dev_block_for(int space, uint32_t address) {
  int first = -1;
  for (int b = 0; b < SEAM_BLOCKS; b++) {
    if (seam_blocks[b].space != space) continue;
    if (first < 0) first = b;
    if (address >= seam_blocks[b].low && address <= seam_blocks[b].high) return b;
  }
  return first;
}
SEAM int dev_address_tag(int block, uint32_t address) {
  auto it = st().tags.find((static_cast<uint64_t>(block) << 32) | address);
  return it == st().tags.end() ? 0 : it->second;
}

// ---- symbols (cdb/cdb.h)
SEAM int symbol_count() { return static_cast<int>(st().labels.size()); }
SEAM int coff_lookup_label(const char* name, dsp_value* v) {
  auto it = st().labels.find(name);
  if (it == st().labels.end()) return 0;
  v->space = static_cast<uint32_t>(it->second.first);
  v->addr = it->second.second;
  return 1;
}
SEAM int src_file_line_value(const char* text, dsp_value* v, int* code) {
  auto it = st().lines.find(text);
  if (it == st().lines.end()) {
    *code = -1;
    return 0;
  }
  v->space = static_cast<uint32_t>(it->second.first);
  v->addr = it->second.second;
  return 1;
}

}  // namespace DSP_NS
