// Register lookup by name and the case-blind name comparison of models,
// groups and registers.
#include <cctype>
#include <cstring>

#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

static int dev_lower(int c) { return std::tolower(static_cast<unsigned char>(c)); }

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

int dev_reg_find(int n, const char* name, int* group, int* row) {
  if (!dev_defined(n) || !name || !*name) return 0;
  dev_make_current(n);
  const device_type* t = cur_type;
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

}  // namespace DSP_NS
