// Monotonic clock of the whole tool set. Every time-out and wait reads it, so
// tests can replace it and never wait for wall-clock seconds.
#pragma once
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start.
uint64_t clock_ms();
// Sleeps a few milliseconds (wait loops), advancing an injected clock instead
// when one is installed.
void clock_sleep_ms(unsigned ms);

// Test hook: with a source installed, clock_ms() returns its value and
// clock_sleep_ms() advances it by the requested time without sleeping. Both
// may be called from any thread; while other threads read the clock, a
// test moves it with clock_sleep_ms only.
struct clock_source {
  uint64_t now_ms;
};
void clock_inject(clock_source* source);  // null restores the real clock
// Whether a source is installed: the clock moves only when told to.
bool clock_injected();

// Whether the program's clocks are to be virtual (ZELT_CLOCK=virtual, as
// in the tests): every clock that can run virtual asks here.
bool clock_virtual_wanted();

}  // namespace plat
