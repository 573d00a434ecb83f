#include "zelt/port.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "zelt/emu_board.h"

namespace plat {

static port_path path = PORT_PATH_DIRECT;
static clock_source virtual_clock{0};

port_path port_setup_from_env() {
  const char* emu = getenv("ZELT_EMU");
  if (emu && strcmp(emu, "off") == 0) path = PORT_PATH_NONE;
  else if (emu && strcmp(emu, "kdrv") == 0) path = PORT_PATH_DRIVER;
  else path = PORT_PATH_DIRECT;
  const char* clk = getenv("ZELT_CLOCK");
  if (clk && strcmp(clk, "virtual") == 0) clock_inject(&virtual_clock);
  return path;
}

port_path port_get_path() { return path; }
void port_set_path(port_path p) { path = p; }

uint64_t port_clock_ms() { return path == PORT_PATH_NONE ? clock_ms() : emu_board_time_ms(); }

void port_sleep_ms(unsigned ms) {
  if (path == PORT_PATH_NONE) clock_sleep_ms(ms);
  else emu_board_pass_ms(ms);
}

uint8_t port_inb(uint32_t port) {
  uint32_t offset = port - emu_board_base();
  if (path == PORT_PATH_NONE || offset > 2) return 0xff;
  return emu_board_in(int(offset));
}

void port_outb(uint32_t port, uint8_t value) {
  uint32_t offset = port - emu_board_base();
  if (path == PORT_PATH_NONE || offset > 2) return;
  emu_board_out(int(offset), value);
}

}  // namespace plat
