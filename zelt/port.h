// The machine's I/O ports as the board link sees them (inb/outb style). On
// Linux there is no port I/O: the bus carries the emulated Zelt board, or
// nothing at all. How the board is reached is chosen by the environment
// setting ZELT_EMU, never by the link's address text:
//   unset / "ports"  the board's ports are accessed directly
//   "kdrv"           through the kernel driver's control requests
//   "off"            no board on the bus (and no driver)
// The board link's waits run on the emulated board's own time whenever the
// bus carries it; ZELT_CLOCK=virtual puts the program's other waits and
// time-outs on a virtual clock as well (tests).
#pragma once
#include <cstdint>

namespace plat {

enum port_path : int { PORT_PATH_NONE = 0, PORT_PATH_DIRECT = 1, PORT_PATH_DRIVER = 2 };

// Reads the environment settings once per call: the path, and the virtual
// clock when asked for.
port_path port_setup_from_env();
port_path port_get_path();
void port_set_path(port_path path);

// The clock of the board link's waits: the emulated board's own time while
// the bus carries it (directly or through the driver), else the program's.
uint64_t port_clock_ms();
void port_sleep_ms(unsigned ms);

// One byte from or to an I/O port; an empty bus reads 0xff.
uint8_t port_inb(uint32_t port);
void port_outb(uint32_t port, uint8_t value);

}  // namespace plat
