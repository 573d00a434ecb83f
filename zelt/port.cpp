/*
 * Routes port access, block transfers and waits to the emulated board, or answers as an empty bus.
 * The shared path variable decides which: port_setup_from_env sets it from the environment, and
 * the functions in zelt test it before touching the board. The plat functions at the end forward
 * to their zelt counterparts. port_install_emulated has to run before plat::port_open or
 * plat::kdrv_open can reach the board, because both check the installed flag first.
 */
#include "zelt/port.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/kdrv.h"

namespace zelt {

static plat::port_path path = plat::PORT_PATH_DIRECT;
// Has static storage, so the address passed to clock_inject stays valid for the rest of the
// program.
static plat::clock_source virtual_clock{0};

// The program's waits run on the emulated hardware's own clock whichever link
// reaches it: a link that opens no port (the converter's network face) waits
// on it too.
static void clock_from_env() {
  if (plat::clock_virtual_wanted()) plat::clock_inject(&virtual_clock);
}

plat::port_path port_setup_from_env() {
  const char* emu = getenv("ZELT_EMU");
  // Only the exact words "off" and "kdrv" leave the direct path; an unset variable or any other
  // text, such as "KDRV", selects it.
  if (emu && strcmp(emu, "off") == 0) path = plat::PORT_PATH_NONE;
  else if (emu && strcmp(emu, "kdrv") == 0) path = plat::PORT_PATH_DRIVER;
  else path = plat::PORT_PATH_DIRECT;
  clock_from_env();
  return path;
}

plat::port_path port_get_path() { return path; }
void port_set_path(plat::port_path p) { path = p; }

// Callers that measure a wait should take both readings on the same path, as changing it switches
// between two unrelated clocks.
uint64_t port_clock_ms() { return path == plat::PORT_PATH_NONE ? plat::clock_ms() : emu_board_time_ms(); }

void port_sleep_ms(unsigned ms) {
  if (path == plat::PORT_PATH_NONE) plat::clock_sleep_ms(ms);
  else emu_board_pass_ms(ms);
}

uint8_t port_inb(uint32_t port) {
  // The subtraction is unsigned, so a port below the base wraps to a huge offset and the single
  // test against 2 rejects both sides. With a base of 0x300, port 0x2ff gives 0xffffffff, while
  // 0x302 gives 2 and passes.
  uint32_t offset = port - emu_board_base();
  if (path == plat::PORT_PATH_NONE || offset > 2) return 0xff;
  return emu_board_in(int(offset));
}

void port_outb(uint32_t port, uint8_t value) {
  uint32_t offset = port - emu_board_base();
  if (path == plat::PORT_PATH_NONE || offset > 2) return;
  emu_board_out(int(offset), value);
}

uint32_t port_recv_bytes(uint32_t base, uint8_t select, uint8_t* bytes, uint32_t count) {
  // Block calls need the board's exact base, unlike the single-byte calls, which accept a port
  // within its range. A mismatch returns 0 without touching the board, and the send, ack, frame
  // and service calls below do the same.
  if (path == plat::PORT_PATH_NONE || base != emu_board_base()) return 0;
  return emu_board_recv_bytes(select, bytes, count);
}

uint32_t port_send_bytes(uint32_t base, uint8_t select, const uint8_t* bytes, uint32_t count) {
  if (path == plat::PORT_PATH_NONE || base != emu_board_base()) return 0;
  return emu_board_send_bytes(select, bytes, count);
}

int port_ack(uint32_t base, uint8_t select) {
  if (path == plat::PORT_PATH_NONE || base != emu_board_base()) return 0;
  return emu_board_ack(select);
}

int port_frame(uint32_t base, uint8_t select, const uint8_t* head, uint32_t nhead,
               const uint32_t* to_cc, uint32_t n_to, uint32_t* from_cc, uint32_t n_from) {
  if (path == plat::PORT_PATH_NONE || base != emu_board_base()) return 0;
  return emu_board_frame(select, head, nhead, to_cc, n_to, from_cc, n_from);
}

int port_service(uint32_t base, uint8_t select) {
  if (path == plat::PORT_PATH_NONE || base != emu_board_base()) return 0;
  return emu_board_service(select);
}

void port_idle_ms(unsigned ms) {
  // The board gets the first chance to take the idle time; when it returns 0, or no board is on
  // the bus, the program's clock sleeps instead.
  if (path != plat::PORT_PATH_NONE && emu_board_idle_ms(ms)) return;
  plat::clock_sleep_ms(ms);
}

static bool installed = false;

void port_install_emulated() {
  installed = true;
  // Chooses the clock at installation, so waits made before the first port_open already use it.
  clock_from_env();
  // A program that runs many sessions puts this hardware back between them.
  plat::port_set_reset(emu_reset);
}

}  // namespace zelt

// The machine's ports (platform/port_io.h) are this emulated hardware's,
// once the program installed it.
namespace plat {

port_path port_open(uint32_t base) {
  // Until the program installs the emulated hardware, the link is told that there are no ports,
  // and the environment is not read.
  if (!zelt::installed) return PORT_PATH_NONE;
  // The environment is read again on each open, which replaces a path set earlier through
  // port_set_path.
  port_path p = zelt::port_setup_from_env();
  // The emulated board is jumpered where the link looks for it.
  if (p == PORT_PATH_DIRECT) zelt::emu_board_set_base(base);
  return p;
}

uint8_t port_inb(uint32_t port) { return zelt::port_inb(port); }
void port_outb(uint32_t port, uint8_t value) { zelt::port_outb(port, value); }
uint32_t port_recv_bytes(uint32_t base, uint8_t select, uint8_t* bytes, uint32_t count) {
  return zelt::port_recv_bytes(base, select, bytes, count);
}
uint32_t port_send_bytes(uint32_t base, uint8_t select, const uint8_t* bytes, uint32_t count) {
  return zelt::port_send_bytes(base, select, bytes, count);
}
int port_ack(uint32_t base, uint8_t select) { return zelt::port_ack(base, select); }
int port_frame(uint32_t base, uint8_t select, const uint8_t* head, uint32_t nhead,
               const uint32_t* to_cc, uint32_t n_to, uint32_t* from_cc, uint32_t n_from) {
  return zelt::port_frame(base, select, head, nhead, to_cc, n_to, from_cc, n_from);
}
int port_service(uint32_t base, uint8_t select) { return zelt::port_service(base, select); }
void port_idle_ms(unsigned ms) {
  // Without installed hardware the board is never asked, and the wait goes straight to the
  // program's clock.
  if (zelt::installed) zelt::port_idle_ms(ms);
  else clock_sleep_ms(ms);
}
uint64_t port_clock_ms() { return zelt::port_clock_ms(); }
void port_sleep_ms(unsigned ms) { zelt::port_sleep_ms(ms); }
// Needs the installed flag here, and zelt::kdrv_open then refuses as well when the path is
// PORT_PATH_NONE. The path should therefore be set up before the driver is opened.
int kdrv_open(const char* name) { return zelt::installed ? zelt::kdrv_open(name) : -1; }
void kdrv_close(int handle) { zelt::kdrv_close(handle); }
int kdrv_control(int handle, uint32_t code, const uint8_t* in, uint32_t in_len, uint8_t* out,
                 uint32_t out_len, uint32_t* returned) {
  return zelt::kdrv_control(handle, code, in, in_len, out, out_len, returned);
}
void port_attach_chip(int dev, const char* model, const port_block* blocks, int count) {
  zelt::emu_board_attach_chip(dev, model, blocks, count);
}

}  // namespace plat
