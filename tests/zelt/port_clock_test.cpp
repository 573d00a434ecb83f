// Under ZELT_CLOCK=virtual the program's waits run on the emulated
// hardware's own clock from the moment the hardware is installed, also when
// the link reaches it through the converter's network face and opens no
// port: an hour's wait passes at once and moves that clock by an hour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "zelt/port.h"

namespace {

TEST(PortClock, VirtualClockWithoutAPortOpened) {
  const char* was = getenv("ZELT_CLOCK");
  std::string kept = was ? was : "";
  plat::clock_inject(nullptr);
  setenv("ZELT_CLOCK", "virtual", 1);
  zelt::port_install_emulated();
  bool injected = plat::clock_injected();
  uint64_t before = plat::clock_ms();
  if (injected) plat::clock_sleep_ms(3600 * 1000);
  uint64_t moved = plat::clock_ms() - before;
  plat::clock_inject(nullptr);
  if (was) setenv("ZELT_CLOCK", kept.c_str(), 1);
  else unsetenv("ZELT_CLOCK");
  ASSERT_TRUE(injected);
  EXPECT_EQ(moved, 3600u * 1000u);
}

}  // namespace
