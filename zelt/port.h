// The machine's I/O ports as the emulated bus carries them (inb/outb
// style). On Linux there is no port I/O: the bus carries the emulated Zelt
// board, or nothing at all. How the board is reached is chosen by the
// environment setting ZELT_EMU, never by the link's address text:
//   unset / "ports"  the board's ports are accessed directly
//   "kdrv"           through the kernel driver's control requests
//   "off"            no board on the bus (and no driver)
// The board link's waits run on the emulated board's own time whenever the
// bus carries it; ZELT_CLOCK=virtual puts the program's other waits and
// time-outs on a virtual clock as well (tests).
#pragma once
#include <cstdint>

#include "platform/port_io.h"

namespace zelt {

// The link's ports and driver requests (platform/port_io.h) reach this
// emulated hardware: the program installs it before it opens the link. Its
// reset (emu_reset) becomes the ports' (plat::port_reset).
void port_install_emulated();

// Reads the environment settings once per call: the path, and the virtual
// clock when asked for.
plat::port_path port_setup_from_env();
plat::port_path port_get_path();
void port_set_path(plat::port_path path);

// The clock of the board link's waits: the emulated board's own time while
// the bus carries it (directly or through the driver), else the program's.
uint64_t port_clock_ms();
void port_sleep_ms(unsigned ms);

// One byte from or to an I/O port; an empty bus reads 0xff.
uint8_t port_inb(uint32_t port);
void port_outb(uint32_t port, uint8_t value);
uint32_t port_recv_bytes(uint32_t base, uint8_t select, uint8_t* bytes, uint32_t count);
uint32_t port_send_bytes(uint32_t base, uint8_t select, const uint8_t* bytes, uint32_t count);
int port_ack(uint32_t base, uint8_t select);
int port_frame(uint32_t base, uint8_t select, const uint8_t* head, uint32_t nhead,
               const uint32_t* to_cc, uint32_t n_to, uint32_t* from_cc, uint32_t n_from);
int port_service(uint32_t base, uint8_t select);
void port_idle_ms(unsigned ms);

}  // namespace zelt
