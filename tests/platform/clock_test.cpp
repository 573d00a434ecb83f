/*
 * Checks that sleeping moves an injected clock by exactly that time, and the uninjected one by no
 * less.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, InjectedClockAdvancesOnlyBySleeps) {
  plat::clock_source src{1000};
  plat::clock_inject(&src);
  EXPECT_EQ(plat::clock_ms(), 1000u);
  plat::clock_sleep_ms(2500);
  EXPECT_EQ(plat::clock_ms(), 3500u);
  plat::clock_inject(nullptr);
  uint64_t a = plat::clock_ms();
  plat::clock_sleep_ms(2);
  // No exact match here: a real sleep may overrun.
  EXPECT_GE(plat::clock_ms(), a + 2);
}
