/*
 * Serves a driver's control requests in-process by running byte handshakes on the board's ports.
 * kdrv_control checks the buffers, then leaves transfers to send_byte, recv_word and ack, which go
 * through in and out and block in wait_status until a status bit changes. One drv record holds the
 * open flag, port base, time-out, version and request count, so all callers share one session.
 * kdrv_open must succeed before kdrv_control accepts a request.
 */
#include "zelt/kdrv.h"

#include <cstring>

#include "zelt/emu_board.h"
#include "zelt/port.h"

namespace zelt {

namespace {

struct kdrv_state {
  int open;
  uint32_t base;
  uint32_t timeout_s;
  uint32_t version;
  uint32_t requests;
};
constexpr kdrv_state drv_start{0, EMU_BOARD_BASE, 1, plat::KDRV_VERSION_WORD, 0};
kdrv_state drv = drv_start;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t in(int off) { return port_inb(drv.base + uint32_t(off)); }
void out(int off, uint8_t v) { port_outb(drv.base + uint32_t(off), v); }

// Polls fast first, then on the board's clock for the time-out, sleeping
// between passes.
int wait_status(bool want_set, uint8_t mask) {
  for (int i = 0; i < 0xffff; i++)
    if (((in(0) & mask) != 0) == want_set) return 1;
  uint64_t t0 = port_clock_ms();
  // The product is taken in 64 bits so a large time-out cannot wrap; a timeout_s of 1 gives up
  // once more than 1000 ms have passed.
  while (port_clock_ms() - t0 <= uint64_t(drv.timeout_s) * 1000) {
    if (((in(0) & mask) != 0) == want_set) return 1;
    port_sleep_ms(1);
  }
  return 0;
}

// The low three bits of dev go to bits 4 to 6 of the select byte: dev 3 gives 0x30, and 0x32 with
// the strobe. The data is written before the strobe rises, and the strobe drops only once the
// status bit is seen set.
int send_byte(int dev, uint8_t byte) {
  uint8_t sel = uint8_t((dev & 7) << 4);
  out(1, byte);
  out(0, sel);
  out(0, sel | 2);
  if (!wait_status(true, 4)) return 0;
  out(0, sel);
  if (!wait_status(false, 4)) return 0;
  out(1, 0);
  return 1;
}

// Joins three bytes, high byte first: 0x12, 0x34, 0x56 give 0x123456. *word is written only after
// all three handshakes finish.
int recv_word(int dev, uint32_t* word) {
  uint8_t sel = uint8_t((dev & 7) << 4);
  uint32_t w = 0;
  for (int i = 0; i < 3; i++) {
    if (!wait_status(true, 2)) return 0;
    out(0, sel | 4);
    w = (w << 8) | in(1);
    if (!wait_status(false, 2)) return 0;
    out(0, sel);
  }
  *word = w;
  return 1;
}

int ack(int dev) {
  out(0, uint8_t(((dev & 7) << 4) | 4));
  if (!wait_status(true, 1)) return 0;
  (void)in(1);
  out(2, 64);
  if (!wait_status(false, 1)) return 0;
  out(2, 0);
  return 1;
}

}  // namespace

int kdrv_open(const char* name) {
  if (!name || strcmp(name, plat::KDRV_NAME) != 0) return -1;
  if (port_get_path() == plat::PORT_PATH_NONE) return -1;
  drv.open = 1;
  return 1;
}

void kdrv_close(int handle) {
  if (handle == 1) drv.open = 0;
}

int kdrv_control(int handle, uint32_t code, const uint8_t* ib, uint32_t in_len, uint8_t* ob,
                 uint32_t out_len, uint32_t* returned) {
  if (returned) *returned = 0;
  if (handle != 1 || !drv.open) return 0;
  // Requests that fail below, or carry an unknown code, are counted too.
  drv.requests++;
  switch (code) {
    case plat::KDRV_READ_PORT:
      if (!ib || in_len < 4 || !ob || out_len < 1 || le32(ib) > 2) return 0;
      ob[0] = in(int(le32(ib)));
      if (returned) *returned = 1;
      return 1;
    case plat::KDRV_WRITE_PORT:
      if (!ib || in_len < 5 || le32(ib) > 2) return 0;
      out(int(le32(ib)), ib[4]);
      return 1;
    case plat::KDRV_READ_WORDS: {
      if (!ib || in_len < 10 || ib[4] != 3) return 0;
      uint32_t count = le32(ib);
      if (!ob || uint64_t(count) * 4 > out_len) return 0;
      for (uint32_t i = 0; i < count; i++) {
        uint32_t w;
        // A time-out here can leave earlier words in ob while *returned stays 0.
        if (!recv_word(ib[5], &w)) return 0;
        for (int b = 0; b < 4; b++) ob[4 * i + uint32_t(b)] = uint8_t(w >> (8 * b));
      }
      if (returned) *returned = count * 4;
      return 1;
    }
    case plat::KDRV_WRITE_BYTES: {
      if (!ib || in_len < 9) return 0;
      uint32_t count = le32(ib);
      // Widened before adding, since a count of 0xffffffff plus 8 would wrap to 7 in 32 bits and
      // pass.
      if (uint64_t(count) + 8 > in_len) return 0;
      for (uint32_t i = 0; i < count; i++)
        if (!send_byte(ib[5], ib[8 + i])) return 0;
      return 1;
    }
    case plat::KDRV_VERSION:
      if (!ob || out_len < 14) return 0;
      memset(ob, 0, 14);
      for (int i = 0; i < 4; i++) ob[8 + i] = uint8_t(drv.version >> (8 * i));
      if (returned) *returned = 14;
      return 1;
    case plat::KDRV_TIMEOUT:
      if (!ib || in_len < 12) return 0;
      drv.timeout_s = le32(ib + 8);
      return 1;
    case plat::KDRV_ACK:
      if (!ib || in_len < 10) return 0;
      return ack(ib[5]);
    case plat::KDRV_IO_BASE:
      if (!ib || in_len < 12) return 0;
      drv.base = le32(ib + 8);
      return 1;
    default: return 0;
  }
}

// Also puts back the port base and time-out that control requests may have changed.
void kdrv_reset() { drv = drv_start; }
void kdrv_set_version_word(uint32_t word) { drv.version = word; }
uint32_t kdrv_request_count() { return drv.requests; }

}  // namespace zelt
