// The walk over the hardware stack that the stack listings show: ssh and ssl
// are read at each level by moving sp there, and sp goes back afterwards.
#include <cstring>

#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {
constexpr int SP = 0, SSH = 1, SSL = 2;
const char* const stack_names[3] = {"sp", "ssh", "ssl"};
}  // namespace

dev_stack_marks::dev_stack_marks(int n, bool active) {
  for (int i = 0; active && i < 3; i++) {
    int g, r;
    if (!cur_state || !cur_state->group_marks_ || !dev_reg_find(n, stack_names[i], &g, &r)) continue;
    if (uint32_t* f = cur_state->group_marks_[g].row_flags) {
      flag_[i] = f + r;
      kept_[i] = f[r];
    }
  }
}

dev_stack_marks::~dev_stack_marks() {
  for (int i = 0; i < 3; i++)
    if (flag_[i]) *flag_[i] = kept_[i];
}

int dev_stack_walk(int n, dev_stack_levels* s) {
  int g[3], r[3];
  *s = dev_stack_levels{};
  for (int i = 0; i < 3; i++)
    if (!dev_reg_find(n, stack_names[i], &g[i], &r[i])) return -1;
  uint32_t sp[4] = {};
  if (!dev_reg_read(n, g[SP], r[SP], sp)) return -1;
  s->sp = sp[0];
  dev_stack_marks marks(n);
  bool failed = false;
  // Each level is selected with sp's error and underflow marks kept: a
  // write that dropped them and the write of sp back would raise the
  // stack-error interrupt again, and the listing would change the program.
  const uint32_t error_bits = s->sp & (DEV_SP_OVERFLOW | DEV_SP_UNDERFLOW);
  for (int level = DEV_STACK_LEVELS - 1; level > 0; level--) {
    uint32_t at = uint32_t(level) | error_bits, hi[4] = {}, lo[4] = {};
    if (!dev_reg_write(n, g[SP], r[SP], &at) || !dev_reg_read(n, g[SSH], r[SSH], hi) ||
        !dev_reg_read(n, g[SSL], r[SSL], lo)) {
      failed = true;
      break;
    }
    s->ssh[level] = hi[0];
    s->ssl[level] = lo[0];
    s->lowest = level;
  }
  if (!failed) s->lowest = 0;  // level 0 holds nothing: zeros, never read
  // sp goes back whatever happened above.
  uint32_t back = s->sp;
  if (!dev_reg_write(n, g[SP], r[SP], &back)) failed = true;
  return failed ? 0 : 1;
}

int dev_stack_put(int n, const dev_stack_levels& s) {
  int g[3], r[3];
  for (int i = 0; i < 3; i++)
    if (!dev_reg_find(n, stack_names[i], &g[i], &r[i])) return -1;
  uint32_t sp[4] = {};
  if (!dev_reg_read(n, g[SP], r[SP], sp)) return -1;
  dev_stack_marks marks(n);
  bool failed = false;
  for (int level = DEV_STACK_LEVELS - 1; level >= 0 && !failed; level--) {
    uint32_t at = uint32_t(level), hi = s.ssh[level], lo = s.ssl[level];
    failed = !dev_reg_write(n, g[SP], r[SP], &at) || !dev_reg_write(n, g[SSH], r[SSH], &hi) ||
             !dev_reg_write(n, g[SSL], r[SSL], &lo);
  }
  if (!dev_reg_write(n, g[SP], r[SP], sp)) failed = true;
  return failed ? 0 : 1;
}

bool dev_stack_row(const reg_row& r) {
  return strcmp(r.name, stack_names[SSH]) == 0 || strcmp(r.name, stack_names[SSL]) == 0;
}

}  // namespace DSP_NS
