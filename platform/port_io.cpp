/*
 * Keeps one reset callback, which port_reset calls unless it is null.
 */
#include "platform/port_io.h"

namespace plat {

namespace {
void (*hardware_reset)() = nullptr;
}

void port_set_reset(void (*reset)()) { hardware_reset = reset; }

void port_reset() {
  if (hardware_reset) hardware_reset();
}

}  // namespace plat
