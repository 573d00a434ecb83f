// Symbolic debugging on the emulated hardware: the shared cases on an 81022
// at the emulated board.
#include <gtest/gtest.h>

#include "hw/board_ready.h"
#include "platform/clock.h"
#include "core/dev_life.h"

namespace {
plat::clock_source cdb_clock{0};
}

namespace hw {
inline void cdb_env_up() {
  board_test::emu_ready(&cdb_clock);
  dev_init_types();
  if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  cur_device = 0;
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dev_select(0);
}
inline void cdb_env_down() { board_test::devices_release(); }
}  // namespace hw

#include "cdb_cases.h"
#include "cio_cases.h"
#include "view_cases.h"
#include "cdb_expr_cases.h"
#include "cdb_eval_cases.h"
