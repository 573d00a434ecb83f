// Register lookup by name and the case-blind name comparison of models,
// groups and registers.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

int dev_name_compare(const char* a, const char* b) {
  for (;; a++, b++) {
    int d = dev_lower(*a) - dev_lower(*b);
    if (d || !*a) return d;
  }
}

int dev_name_ncompare(const char* a, const char* b, int n) {
  for (int i = 0; i < n; i++, a++, b++) {
    int d = dev_lower(*a) - dev_lower(*b);
    if (d || !*a) return d;
  }
  return 0;
}

void dev_lowercase(char* text) {
  for (; text && *text; text++) *text = char(dev_lower(*text));
}

// Lookups by name remembered per model: the models never change, and the
// same few names (omr, sr, pc, the debug-port latches) are asked for on every
// memory access and every stop.
namespace {

constexpr int MEMO_SLOTS = 256;
constexpr size_t MEMO_NAME = 16;
struct reg_memo {
  const device_type* type;
  char name[MEMO_NAME];  // lower case
  int found, group, row;
};
reg_memo memo[MEMO_SLOTS];

// Slot and lower-cased copy of a name; -1 when it is too long to remember.
int memo_slot(const device_type* t, const char* name, char* lower) {
  uint32_t h = uint32_t(reinterpret_cast<uintptr_t>(t) >> 4) * 2654435761u;
  size_t i = 0;
  for (; name[i]; i++) {
    if (i + 1 >= MEMO_NAME) return -1;
    lower[i] = char(dev_lower(name[i]));
    h = (h ^ uint8_t(lower[i])) * 16777619u;
  }
  lower[i] = 0;
  return int(h % MEMO_SLOTS);
}

int find_by_name(const device_type* t, const char* name, int* group, int* row);

}  // namespace

int dev_reg_find(int n, const char* name, int* group, int* row) {
  if (!dev_defined(n) || !name || !*name) return 0;
  dev_make_current(n);
  char lower[MEMO_NAME];
  int slot = memo_slot(cur_type, name, lower);
  if (slot < 0) return find_by_name(cur_type, name, group, row);
  reg_memo& m = memo[slot];
  if (m.type != cur_type || strcmp(m.name, lower) != 0) {
    m.type = cur_type;
    memcpy(m.name, lower, sizeof m.name);
    m.found = find_by_name(cur_type, name, &m.group, &m.row);
  }
  if (m.found) {
    *group = m.group;
    *row = m.row;
  }
  return m.found;
}

int dev_reg_find_known(int n, dev_reg_name* reg, int* group, int* row) {
  if (!dev_make_current(n)) return 0;
  if (reg->type != cur_type) {
    reg->found = dev_reg_find(n, reg->name, &reg->group, &reg->row);
    reg->type = cur_type;
  }
  if (reg->found) {
    *group = reg->group;
    *row = reg->row;
  }
  return reg->found;
}

namespace {

// The characters of a model's register names (lower case). Operands such as
// addresses and numbers are tried as register names too: one with a
// character no name has is refused without a search.
struct name_chars {
  const device_type* type;
  uint32_t set[8];
};

const name_chars& chars_of(const device_type* t) {
  static name_chars cache[4];
  static int next;
  for (const name_chars& c : cache)
    if (c.type == t) return c;
  name_chars& c = cache[next];
  next = (next + 1) % 4;
  c = name_chars{t, {}};
  for (int g = 0; g < t->group_count; g++) {
    const reg_group_desc* d = t->groups[g].desc;
    for (int r = 0; r < d->row_count; r++)
      for (const char* p = d->rows[r].name; *p; p++) {
        unsigned char u = static_cast<unsigned char>(dev_lower(*p));
        c.set[u >> 5] |= 1u << (u & 31);
      }
  }
  return c;
}

// False when a character of the name's first n can be in no register name.
bool may_name(const device_type* t, const char* name, size_t n) {
  const name_chars& c = chars_of(t);
  for (size_t i = 0; i < n; i++) {
    unsigned char u = static_cast<unsigned char>(dev_lower(name[i]));
    if (!(c.set[u >> 5] & (1u << (u & 31)))) return false;
  }
  return true;
}

int find_by_name(const device_type* t, const char* name, int* group, int* row) {
  // Both passes compare all but the name's last character at least.
  if (!may_name(t, name, strlen(name) - 1)) return 0;
  // First pass: groups whose registers need no suffix.
  for (int g = 0; g < t->group_count; g++) {
    if (t->groups[g].suffix && t->groups[g].suffix[0]) continue;
    const reg_group_desc* d = t->groups[g].desc;
    for (int r = 0; r < d->row_count; r++)
      if (dev_name_compare(d->rows[r].name, name) == 0) {
        *group = g;
        *row = r;
        return 1;
      }
  }
  // Second pass: the last character names the group (tcr1 is tcr of timer1).
  size_t len = strlen(name);
  char last = name[len - 1];
  for (int g = 0; g < t->group_count; g++) {
    const char* sfx = t->groups[g].suffix;
    if (!sfx || sfx[0] != last) continue;
    const reg_group_desc* d = t->groups[g].desc;
    for (int r = 0; r < d->row_count; r++)
      if (strlen(d->rows[r].name) == len - 1 &&
          dev_name_ncompare(d->rows[r].name, name, int(len - 1)) == 0) {
        *group = g;
        *row = r;
        return 1;
      }
  }
  return 0;
}

}  // namespace

}  // namespace DSP_NS
