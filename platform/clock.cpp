#include "platform/clock.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include <atomic>

namespace plat {

// Read from more than one thread (the emulated converter's network face
// times its clients on its own thread).
static std::atomic<clock_source*> injected{nullptr};

uint64_t clock_ms() {
  if (clock_source* s = injected.load()) return std::atomic_ref<uint64_t>(s->now_ms).load();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void clock_sleep_ms(unsigned ms) {
  if (clock_source* s = injected.load()) {
    std::atomic_ref<uint64_t>(s->now_ms).fetch_add(ms);
    return;
  }
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void clock_inject(clock_source* source) { injected.store(source); }
bool clock_injected() { return injected.load() != nullptr; }

bool clock_virtual_wanted() {
  const char* clk = getenv("ZELT_CLOCK");
  return clk && strcmp(clk, "virtual") == 0;
}

}  // namespace plat
