#include "platform/clock.h"

#include <time.h>

namespace plat {

static clock_source* injected = nullptr;

uint64_t clock_ms() {
  if (injected) return injected->now_ms;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void clock_sleep_ms(unsigned ms) {
  if (injected) {
    injected->now_ms += ms;
    return;
  }
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void clock_inject(clock_source* source) { injected = source; }

}  // namespace plat
