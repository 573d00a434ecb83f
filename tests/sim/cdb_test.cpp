// Symbolic debugging in the simulator configuration: the shared cases on a
// simulated 81022.
#include <gtest/gtest.h>

#include "base/session.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace sim {
inline void cdb_env_up() {
  dev_init_types();
  if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  cur_device = 0;
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dev_select(0);
}
inline void cdb_env_down() {
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  cur_inst = nullptr;
  cur_state = nullptr;
  cur_type = nullptr;
  cur_ext = nullptr;
  ses_ring_destroy(ses_shared_ring);
  ses_shared_ring = nullptr;
}
}  // namespace sim

#include "cdb_cases.h"
#include "cio_cases.h"
#include "view_cases.h"
#include "cdb_expr_cases.h"
#include "cdb_eval_cases.h"
