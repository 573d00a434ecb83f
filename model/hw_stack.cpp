// The walk over the hardware stack that the stack listings show: ssh and ssl
// are read at each level by moving sp there, and sp goes back afterwards.
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

constexpr int SP = 0, SSH = 1, SSL = 2;

// The change marks of the registers the walk touches: writing sp marks it
// (and the ssh and ssl it selects) changed, which a look at the stack must
// not leave behind.
struct kept_marks {
  uint32_t* flag[3] = {};
  uint32_t kept[3] = {};
  kept_marks(const int* group, const int* row) {
    for (int i = 0; i < 3; i++) {
      if (!cur_state || !cur_state->group_marks_) return;
      if (uint32_t* f = cur_state->group_marks_[group[i]].row_flags) {
        flag[i] = f + row[i];
        kept[i] = f[row[i]];
      }
    }
  }
  ~kept_marks() {
    for (int i = 0; i < 3; i++)
      if (flag[i]) *flag[i] = kept[i];
  }
  kept_marks(const kept_marks&) = delete;
  kept_marks& operator=(const kept_marks&) = delete;
};

}  // namespace

int dev_stack_walk(int n, dev_stack_levels* s) {
  static const char* const names[3] = {"sp", "ssh", "ssl"};
  int g[3], r[3];
  *s = dev_stack_levels{};
  for (int i = 0; i < 3; i++)
    if (!dev_reg_find(n, names[i], &g[i], &r[i])) return -1;
  uint32_t sp[4] = {};
  if (!dev_reg_read(n, g[SP], r[SP], sp)) return -1;
  s->sp = sp[0];
  kept_marks marks(g, r);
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

}  // namespace DSP_NS
