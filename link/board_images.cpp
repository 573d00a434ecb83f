// Built-in converter images of this tool set's own (not taken from any
// converter product): a 59-word bootstrap and a 3929-word monitor. The
// emulated converter checks their form, not their code: a monitor begins
// with a jump to its entry at 0x40 and carries its revision in word 2.
#include <array>

#include "link/board.h"

namespace DSP_NS {

namespace {

constexpr uint32_t JMP = 0x0af080;     // jump, absolute address in the next word
constexpr uint32_t REVISION = 130;     // announced as 1.30
constexpr uint32_t MARK = 0x5a454c;    // "ZEL": marks the words as ours

constexpr std::array<uint32_t, HIB_BOOT_WORDS> make_bootstrap() {
  std::array<uint32_t, HIB_BOOT_WORDS> w{};
  w[0] = JMP;
  w[1] = HIB_BOOT_ADDRESS + 2;
  w[2] = MARK;
  w[HIB_BOOT_WORDS - 1] = MARK;
  return w;
}

constexpr std::array<uint32_t, HIB_MONITOR_WORDS> make_monitor() {
  std::array<uint32_t, HIB_MONITOR_WORDS> w{};
  w[0] = JMP;
  w[1] = 0x40;
  w[2] = REVISION;
  w[3] = MARK;
  w[0x40] = JMP;  // the entry idles in place
  w[0x41] = 0x40;
  w[HIB_MONITOR_WORDS - 1] = MARK;
  return w;
}

}  // namespace

constexpr std::array<uint32_t, HIB_BOOT_WORDS> hib_bootstrap_image = make_bootstrap();
constexpr std::array<uint32_t, HIB_MONITOR_WORDS> hib_monitor_image = make_monitor();

}  // namespace DSP_NS
