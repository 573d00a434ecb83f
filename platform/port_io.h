// The machine's I/O ports and the board's kernel driver, as the board link
// reaches them. Linux gives a program neither: the emulated Zelt hardware
// provides them (zelt/port.cpp defines these functions), and the program
// installs it on the bus (zelt::port_install_emulated) before it opens the
// link, as it installs the chips behind the emulated converters. Until
// then no board answers: the link finds no way to the ports and no driver.
// The functions are bound when the program is linked rather than through a
// table: the board link's handshakes make several port accesses for every
// byte of a frame, and its transfer loops inline them. The reset between
// sessions is the one exception: it is rare, and registered by the install.
#pragma once
#include <cstdint>

namespace plat {

// How the machine lets a program reach the board's ports: not at all,
// directly, or through the kernel driver's control requests.
enum port_path : int { PORT_PATH_NONE = 0, PORT_PATH_DIRECT = 1, PORT_PATH_DRIVER = 2 };

// The kernel driver: its name, its control codes and the version it reports.
constexpr const char* KDRV_NAME = "\\\\.\\QdspDrv";
enum : uint32_t {
  KDRV_READ_PORT = 0x9c406400,
  KDRV_WRITE_PORT = 0x9c40a440,
  KDRV_READ_WORDS = 0x9c406480,
  KDRV_WRITE_BYTES = 0x9c40a4c0,
  KDRV_VERSION = 0x9c40a500,
  KDRV_TIMEOUT = 0x9c40a540,
  KDRV_ACK = 0x9c40a5c0,
  KDRV_IO_BASE = 0x9c40a600,
};
constexpr uint32_t KDRV_VERSION_WORD = 0x00010001;

// One memory block of a device's model, by the board frames' spaces.
enum : int { PORT_SP_P = 0, PORT_SP_X = 1, PORT_SP_Y = 2 };
struct port_block {
  int space;      // PORT_SP_*
  uint32_t low;   // inclusive
  uint32_t high;  // inclusive
};

// The link looks for the board at base: how it is reached (none while no
// board is installed).
port_path port_open(uint32_t base);
// One byte from or to an I/O port; an empty bus reads 0xff.
uint8_t port_inb(uint32_t port);
void port_outb(uint32_t port, uint8_t value);
// The board's read handshake for up to `count` bytes from the converter
// that `select` selects on port base+0 (for each byte: offered in the
// status, strobed, read from base+1, released), made by the bus in one call
// where it can: the bytes taken, stopping where the board offers none. The
// link makes the rest of the handshakes itself, with their waits.
uint32_t port_recv_bytes(uint32_t base, uint8_t select, uint8_t* bytes, uint32_t count);
// The write handshake likewise (for each byte: on base+1, strobed, taken in
// the status, released, the data port cleared): the bytes the board took,
// stopping before one it might not take.
uint32_t port_send_bytes(uint32_t base, uint8_t select, const uint8_t* bytes, uint32_t count);
// The board's acknowledge handshake at the end of a frame (strobe 4 up,
// the acknowledge offered in the status, the data port read, the
// acknowledge strobe on base+2 up until the status drops it, then down),
// made by the bus in one call where it can: 1 made, 0 left to the link.
int port_ack(uint32_t base, uint8_t select);
// A whole frame that moves data to or from a halted chip, or the go that
// starts it (the select, the header's bytes, the words to the converter,
// three bytes each, the words it answers with, the acknowledge, the
// deselect), made by the bus in one call where none of its handshakes
// would wait: 1 made, 0 nothing done, the frame left to the link, -1 made
// up to a wait that did not pass (the frame failed). The link asks only
// with the word counts its header announces.
int port_frame(uint32_t base, uint8_t select, const uint8_t* head, uint32_t nhead,
               const uint32_t* to_cc, uint32_t n_to, uint32_t* from_cc, uint32_t n_from);
// The service of a converter whose halted chip asks for it, as the link
// polls and services it (the status showing a request, the select, the
// status showing this converter's, the select twice more, the acknowledge
// strobe on base+2 up until the status drops the request, then down), made
// by the bus in one call where none of the polls would wait or run a chip:
// 1 made, 0 nothing done, the service left to the link.
int port_service(uint32_t base, uint8_t select);
// The host waits ms milliseconds for running chips. Real hardware runs on
// by itself while the host sleeps; the emulated hardware runs its running
// chips for that time instead, at the engine's pace, and sleeps only when
// none runs (or, on the virtual clock, always).
void port_idle_ms(unsigned ms);
// The clock of the board protocol's waits.
uint64_t port_clock_ms();
void port_sleep_ms(unsigned ms);
// The driver by name: a handle, or -1.
int kdrv_open(const char* name);
void kdrv_close(int handle);
// One control request: 1 success, 0 failure; *returned gets the bytes
// written to out.
int kdrv_control(int handle, uint32_t code, const uint8_t* in, uint32_t in_len, uint8_t* out,
                 uint32_t out_len, uint32_t* returned);
// The link connects a device of the named model on converter dev. Real
// hardware has its chip already; an emulated board puts one behind the
// converter.
void port_attach_chip(int dev, const char* model, const port_block* blocks, int count);

// The hardware behind the ports as at the program's start, for a process
// that runs many sessions (tests): the hardware's installer registers its
// reset (zelt::port_install_emulated registers the emulated hardware's);
// with none registered there is nothing to reset. Unlike the functions
// above, these are the platform's own (port_io.cpp).
void port_set_reset(void (*reset)());
void port_reset();

}  // namespace plat
