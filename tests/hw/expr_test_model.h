// A small model of a 24-bit device for the evaluator's and the operand
// recognisers' tests: the memory map and core registers of the default type,
// reduced, behind the expr_env table. Memory, registers, flag words, display
// tags and symbols are set by the test.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "base/dbg_state.h"
#include "cmd/cmd.h"
#include "core/expr.h"
#include "model/device.h"

namespace test_model {

using namespace hw;

struct block {
  const char* name;
  int space;
  // Both low and high belong to the block.
  uint32_t low, high, mask, format, attributes;
};

// A row's position is the block number that block_get, block_for and address_tag use, so inserting
// a row renumbers those after it. Space 19 has two rows with a gap between them, which exercises
// the address search in block_for.
inline const block blocks[] = {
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
constexpr int block_count = sizeof blocks / sizeof blocks[0];

struct reg {
  const char* name;
  // The low three bits give the word count that reg_read works from.
  uint32_t format;
  uint32_t display;
};
// A row's position is the register number, which key() combines with the group number.
inline const reg core_rows[] = {
    {"a", 0x00100004, 0x204010}, {"a0", 0x04000001, 0x204010}, {"a1", 0x04000001, 0x204010},
    {"a2", 0x40000001, 0x204010}, {"omr", 0x40000001, 0x205010}, {"pc", 0x10000001, 0x204010},
    {"r0", 0x10000001, 0x204010}, {"r1", 0x10000001, 0x204010}, {"sr", 0x10000001, 0x204010},
    {"x", 0x00800002, 0x204010},  {"x0", 0x04000001, 0x204010}, {"x1", 0x04000001, 0x204010},
    {"y", 0x00800002, 0x000010},
};
inline const reg count_rows[] = {{"cnt1", 0x02000001, 0x204010}, {"cnt2", 0x02000001, 0x204010}};
// A peripheral: srx may feed an input data file (flag 2048), stx an output one (4096).
inline const reg sci_rows[] = {{"scr", 0x10000061, 0x204010}, {"srx", 0x40000021, 0x204810},
                               {"stx", 0x40000041, 0x205010}};
struct group {
  const char* name;
  const reg* rows;
  int count;
};
inline const group groups[] = {
    {"core", core_rows, sizeof core_rows / sizeof core_rows[0]},
    {"count", count_rows, 2},
    {"sci", sci_rows, 3},
};
// Bounds the loops over groups, and has to be changed together with that table and
// group_flag_words.
constexpr int group_count = 3;

struct state {
  // Keyed by space number in the upper 32 bits and address in the lower; tags has the same layout
  // but with the block number on top.
  std::map<uint64_t, uint32_t> memory;
  std::map<int, std::pair<uint32_t[3], int>> regs;
  std::map<int, uint32_t> flag_words;
  std::map<std::string, std::pair<int, uint32_t>> labels;
  std::map<std::string, std::pair<int, uint32_t>> lines;
  std::map<uint64_t, int> tags;
  bool fail_reads = false;
  int last_device = -1;   // the device number of the last read
  uint32_t core_flags = 0x04000008;
};

// The functions in env are plain pointers with no context argument, so they reach the test's
// settings through this single shared instance.
inline state& st() {
  static state s;
  return s;
}
// Unique as long as a group has at most 256 rows; scr, group 2 row 0, gets 512.
inline int key(int g, int r) { return g * 256 + r; }

inline uint32_t core_flags() { return st().core_flags; }
inline int get_block_count() { return block_count; }
inline int block_get(int b, expr_block_info* out) {
  // An out-of-range number leaves *out untouched.
  if (b < 0 || b >= block_count) return 0;
  const block& s = blocks[b];
  *out = {s.name, s.space, s.low, s.high, s.mask, s.format, s.attributes};
  return 1;
}
// Falls back to the first block of the space when no range holds the address, and gives -1 only
// for a space without blocks. In space 19, address 0xffc0 finds block 6, while 0x200 lies in the
// gap and gets block 5.
inline int block_for(int space, uint32_t address) {
  int first = -1;
  for (int b = 0; b < block_count; b++) {
    if (blocks[b].space != space) continue;
    if (first < 0) first = b;
    if (address >= blocks[b].low && address <= blocks[b].high) return b;
  }
  return first;
}
inline int address_tag(int block, uint32_t address) {
  auto it = st().tags.find((static_cast<uint64_t>(block) << 32) | address);
  return it == st().tags.end() ? 0 : it->second;
}
inline uint32_t mem(int s, uint32_t a) {
  auto it = st().memory.find((static_cast<uint64_t>(s) << 32) | a);
  // Words never set read as zero, and looking them up adds no entry.
  return it == st().memory.end() ? 0u : it->second;
}
inline int read_word(int n, int space, uint32_t address, uint32_t* out) {
  // Recorded before the failure test, so a refused read still shows which device was asked.
  st().last_device = n;
  if (st().fail_reads) return 0;
  if (space == 3) {   // long memory: Y then X
    // The caller's buffer needs room for two words here. With 1 stored in X and 2 in Y at the
    // address, out becomes {2, 1}.
    out[0] = mem(2, address);
    out[1] = mem(1, address);
  } else {
    out[0] = mem(space, address);
  }
  return 1;
}
// Ignores case and takes the first match in table order; *g and *r are written only on success.
inline int reg_find(int, const char* name, int* g, int* r) {
  for (int gi = 0; gi < group_count; gi++) {
    for (int ri = 0; ri < groups[gi].count; ri++) {
      if (strcasecmp(groups[gi].rows[ri].name, name) == 0) {
        *g = gi;
        *r = ri;
        return 1;
      }
    }
  }
  return 0;
}
// g and r index the tables unchecked, so they must come from reg_find. Registers the test has not
// set read as zero in every word.
inline int reg_read(int n, int g, int r, uint32_t* value) {
  st().last_device = n;
  if (st().fail_reads) return 0;
  auto it = st().regs.find(key(g, r));
  int words = groups[g].rows[r].format & 7;
  // Format code 4 stands for three words: a (0x00100004) fills value[0] to value[2], whereas x0
  // (0x04000001) fills value[0] alone.
  if (words == 4) words = 3;
  for (int i = 0; i < words; i++) value[i] = (it == st().regs.end()) ? 0 : it->second.first[i];
  return 1;
}
inline uint32_t reg_format(int g, int r) { return groups[g].rows[r].format; }
inline uint32_t reg_display(int g, int r) { return groups[g].rows[r].display; }
// A word given through set_flag_word replaces the table's display word here, while reg_display
// keeps returning the table's.
inline uint32_t reg_flag_word(int g, int r) {
  auto it = st().flag_words.find(key(g, r));
  return it == st().flag_words.end() ? groups[g].rows[r].display : it->second;
}
inline int symbol_count() { return static_cast<int>(st().labels.size()); }
// Label names match with case, unlike register names. Only space and addr of *v are written.
inline int lookup_label(const char* name, dsp_value* v) {
  auto it = st().labels.find(name);
  if (it == st().labels.end()) return 0;
  v->space = static_cast<uint32_t>(it->second.first);
  v->addr = it->second.second;
  return 1;
}
// *code is written only on failure, so callers must look at the return value first.
inline int file_line_value(const char* text, dsp_value* v, int* code) {
  auto it = st().lines.find(text);
  if (it == st().lines.end()) {
    *code = -1;
    return 0;
  }
  v->space = static_cast<uint32_t>(it->second.first);
  v->addr = it->second.second;
  return 1;
}

// Runs parallel to groups: 38 belongs to sci.
inline const uint32_t group_flag_words[] = {0, 0, 38};
inline int get_group_count() { return group_count; }
inline const char* group_name(int g) { return groups[g].name; }
inline uint32_t group_flags(int g) { return group_flag_words[g]; }
inline const char* const ports[] = {"porta", "portd", "imc"};
inline int port_find(const char* name) {
  for (int i = 0; i < 3; i++)
    if (strcasecmp(ports[i], name) == 0) return i;
  return -1;
}
// Pins with their alternative names.
inline const char* const pins[][3] = {{"reset", nullptr, nullptr}, {"modc", "nmi", nullptr},
                                      {"pc0", "rxd", nullptr}, {"pc1", "txd", nullptr}};
// Alternative names share the pin's index, so modc and nmi both give 1. Empty slots are skipped
// because strcasecmp needs a real string.
inline int pin_find(const char* name) {
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++)
      if (pins[i][k] && strcasecmp(pins[i][k], name) == 0) return i;
  return -1;
}

// Filled by position, so the order must follow the members of expr_env_ops. Several neighbours,
// such as reg_format, reg_flag_word and reg_display, have the same signature, and swapping them
// would still compile.
inline const expr_env_ops env = {
    core_flags, get_block_count, block_get, block_for, address_tag, read_word, reg_find, reg_read,
    reg_format, reg_flag_word, reg_display, symbol_count, lookup_label, file_line_value,
    get_group_count, group_name, group_flags, port_find, pin_find,
};

// Installs the model with a fresh state and a debugger state of the given
// default radix (0 binary, 1 decimal, 3 hexadecimal).
struct fixture {
  dbg_state dbg{};
  dbg_state* saved_state;
  const expr_env_ops* saved_env;
  explicit fixture(int radix = 3) {
    // Drops memory, labels, tags and the failing-read switch left by an earlier test, so settings
    // have to be made after the fixture is built.
    st() = state();
    dbg.default_radix = radix;
    saved_state = cur_state;
    saved_env = expr_env;
    cur_state = &dbg;
    expr_env = &env;
  }
  // cur_state points into this object, so it must be put back before dbg goes away. Only the two
  // pointers are restored; the contents of st() stay until the next fixture.
  ~fixture() {
    cur_state = saved_state;
    expr_env = saved_env;
  }
  void set_word(int space, uint32_t address, uint32_t value) {
    st().memory[(static_cast<uint64_t>(space) << 32) | address] = value;
  }
  void set_reg(const char* name, uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0) {
    int g, r;
    // An unknown name is ignored without a report, and the register then keeps reading as before.
    if (!reg_find(0, name, &g, &r)) return;
    auto& e = st().regs[key(g, r)];
    e.first[0] = w0, e.first[1] = w1, e.first[2] = w2;
  }
  void set_flag_word(const char* name, uint32_t flags) {
    int g, r;
    if (reg_find(0, name, &g, &r)) st().flag_words[key(g, r)] = flags;
  }
  void add_label(const char* name, int space, uint32_t address) { st().labels[name] = {space, address}; }
  void add_line(const char* text, int space, uint32_t address) { st().lines[text] = {space, address}; }
  // Takes a block number, the position in blocks, not a space number as set_word does.
  void set_tag(int block, uint32_t address, int tag) {
    st().tags[(static_cast<uint64_t>(block) << 32) | address] = tag;
  }
  void fail_reads(bool on) { st().fail_reads = on; }
};

// Fills the parse state as the tokenizer does for a line of blank-separated
// tokens; token 1 is the command word.
inline void tokens(const char* line) {
  memset(&cmd_ps, 0, sizeof cmd_ps);
  snprintf(cmd_ps.typed, sizeof cmd_ps.typed, "%s", line);
  int n = 0, k = 0, len = static_cast<int>(strlen(cmd_ps.typed));
  while (k < len) {
    while (k < len && cmd_ps.typed[k] == ' ') cmd_ps.typed[k++] = '\0';
    if (k >= len) break;
    cmd_ps.start[++n] = k;
    // All tokens begin as 'u'; the evaluate recogniser changes this to kinds such as 'r' or 'C'.
    cmd_ps.kind[n] = 'u';
    while (k < len && cmd_ps.typed[k] != ' ') k++;
  }
  cmd_ps.count = n;
  cmd_ps.kind[n + 1] = 'e';
  cmd_ps.start[n + 1] = len;
  // Copied after the split, so work has the same terminators and offsets as typed, which keeps its
  // case. The cast is needed because tolower is undefined for negative char values.
  for (int i = 0; i < len; i++) cmd_ps.work[i] = static_cast<char>(tolower(static_cast<unsigned char>(cmd_ps.typed[i])));
  cmd_error_text = nullptr;
  // Column 0 is a valid error position, so -1 marks that none has been set.
  cmd_ps.err_col = -1;
}

}  // namespace test_model
