#include "link/board.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/dsp_value.h"
#include "platform/port_io.h"

namespace DSP_NS {

uint32_t hib_base = 0x100;
int hib_timeout_s = 1;
int hib_core_scale = 6;
int hib_tesk_scale = 3;
int hib_nt = 0;
int hib_driver = -1;

namespace {

constexpr int FAST_POLLS = 0xffff;

void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

int drv(uint32_t code, const uint8_t* in, uint32_t in_len, uint8_t* out, uint32_t out_len) {
  uint32_t got = 0;
  return plat::kdrv_control(hib_driver, code, in, in_len, out, out_len, &got) ? 0 : -1;
}

// Request buffers of the driver path, kept between calls.
std::vector<uint8_t> drv_buf;

uint8_t sel_of(int dev) { return uint8_t((dev & 7) << 4); }

}  // namespace

// ---- port level ----

uint8_t hib_in(int offset) {
  if (!hib_nt) return plat::port_inb(hib_base + uint32_t(offset));
  uint8_t in[4], out[1] = {0xff};
  put_le32(in, uint32_t(offset));
  if (drv(plat::KDRV_READ_PORT, in, 4, out, 1) < 0) return 0xff;
  return out[0];
}

int hib_out(int offset, uint8_t value) {
  if (!hib_nt) {
    plat::port_outb(hib_base + uint32_t(offset), value);
    return 0;
  }
  uint8_t in[5];
  put_le32(in, uint32_t(offset));
  in[4] = value;
  return drv(plat::KDRV_WRITE_PORT, in, 5, nullptr, 0);
}

void hib_select(int dev) { hib_out(0, sel_of(dev)); }
void hib_deselect() { hib_out(0, 0); }

// Fast polls first: a live board answers within them. Then whole seconds on
// the board's clock, sleeping a little per pass. The port accesses of the
// handshakes are inlined where the build can see them: a frame makes
// several for every byte.
[[gnu::flatten]] int hib_wait_status(int want_set, uint8_t mask) {
  for (int i = 0; i < FAST_POLLS; i++)
    if (((hib_in(0) & mask) != 0) == (want_set != 0)) return 0;
  uint64_t t0 = plat::port_clock_ms();
  while (plat::port_clock_ms() - t0 <= uint64_t(hib_timeout_s) * 1000) {
    if (((hib_in(0) & mask) != 0) == (want_set != 0)) return 0;
    plat::port_sleep_ms(1);
  }
  return -1;
}

void hib_wait_timeout() {
  uint64_t t0 = plat::port_clock_ms();
  uint64_t span = uint64_t(hib_timeout_s) * 1000;
  for (;;) {
    uint64_t gone = plat::port_clock_ms() - t0;
    if (gone >= span) return;
    uint64_t left = span - gone;
    plat::port_sleep_ms(unsigned(left < 10 ? left : 10));
  }
}

[[gnu::flatten]] int hib_send_byte(int dev, uint8_t byte) {
  if (hib_nt) {
    uint8_t in[9] = {};
    put_le32(in, 1);
    in[5] = uint8_t(dev);
    in[8] = byte;
    return drv(plat::KDRV_WRITE_BYTES, in, 9, nullptr, 0);
  }
  uint8_t sel = sel_of(dev);
  hib_out(1, byte);
  hib_out(0, sel);
  hib_out(0, sel | 2);
  if (hib_wait_status(1, 4) < 0) return -1;
  hib_out(0, sel);
  if (hib_wait_status(0, 4) < 0) return -1;
  hib_out(1, 0);
  return 0;
}

// Bytes in a row: the bus makes the handshakes of those it can in one call
// (the emulated board does), the others go one by one.
static int send_bytes(int dev, const uint8_t* bytes, uint32_t n) {
  uint32_t i = hib_nt ? 0 : plat::port_send_bytes(hib_base, sel_of(dev), bytes, n);
  for (; i < n; i++)
    if (hib_send_byte(dev, bytes[i]) < 0) return -1;
  return 0;
}

int hib_send_words(int dev, uint32_t count, const uint32_t* words) {
  if (hib_nt) {
    drv_buf.assign(3 * size_t(count) + 8, 0);
    put_le32(drv_buf.data(), 3 * count);
    drv_buf[5] = uint8_t(dev);
    for (uint32_t i = 0; i < count; i++) {
      drv_buf[8 + 3 * i] = uint8_t(words[i] >> 16);
      drv_buf[9 + 3 * i] = uint8_t(words[i] >> 8);
      drv_buf[10 + 3 * i] = uint8_t(words[i]);
    }
    return drv(plat::KDRV_WRITE_BYTES, drv_buf.data(), uint32_t(drv_buf.size()), nullptr, 0);
  }
  uint8_t run[3 * 64];
  for (uint32_t i = 0; i < count;) {
    uint32_t n = count - i < 64 ? count - i : 64;
    for (uint32_t k = 0; k < n; k++) {
      uint32_t w = words[i + k];
      run[3 * k] = uint8_t(w >> 16);
      run[3 * k + 1] = uint8_t(w >> 8);
      run[3 * k + 2] = uint8_t(w);
    }
    if (send_bytes(dev, run, 3 * n) < 0) return -1;
    i += n;
  }
  return 0;
}

[[gnu::flatten]] int hib_recv_words(int dev, uint32_t count, uint32_t* words) {
  if (hib_nt) {
    uint8_t in[10] = {};
    put_le32(in, count);
    in[4] = 3;
    in[5] = uint8_t(dev);
    drv_buf.assign(4 * size_t(count), 0);
    if (drv(plat::KDRV_READ_WORDS, in, 10, drv_buf.data(), uint32_t(drv_buf.size())) < 0)
      return -1;
    for (uint32_t i = 0; i < count; i++) {
      const uint8_t* p = &drv_buf[4 * i];
      words[i] = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) & WORD24_MASK;
    }
    return 0;
  }
  uint8_t sel = sel_of(dev);
  // The bus takes runs of bytes in one call where it can (the emulated
  // board does); the handshakes below take what it leaves.
  uint32_t i = 0, w = 0;
  int b = 0;
  uint8_t run[3 * 64];
  while (i < count) {
    uint32_t want = count - i < 64 ? 3 * (count - i) : uint32_t(sizeof run);
    uint32_t got = plat::port_recv_bytes(hib_base, sel, run, want);
    uint32_t k = 0;
    // (whole words while none is begun)
    if (b == 0)
      for (; k + 3 <= got; k += 3) words[i++] = uint32_t(run[k]) << 16 | uint32_t(run[k + 1]) << 8 | run[k + 2];
    for (; k < got; k++) {
      w = (w << 8) | run[k];
      if (++b == 3) {
        words[i++] = w;
        w = 0;
        b = 0;
      }
    }
    if (got < want) break;
  }
  for (; i < count; i++) {
    for (; b < 3; b++) {
      if (hib_wait_status(1, 2) < 0) return -1;
      hib_out(0, uint8_t(sel | 4));
      w = (w << 8) | hib_in(1);
      if (hib_wait_status(0, 2) < 0) return -1;
      hib_out(0, sel);
    }
    words[i] = w;
    w = 0;
    b = 0;
  }
  return 0;
}

[[gnu::flatten]] int hib_wait_ack(int dev) {
  if (hib_nt) {
    uint8_t in[10] = {};
    in[5] = uint8_t(dev);
    return drv(plat::KDRV_ACK, in, 10, nullptr, 0);
  }
  // The bus makes the handshake in one call where it can (the emulated
  // board does).
  if (plat::port_ack(hib_base, sel_of(dev))) return 0;
  hib_out(0, uint8_t(sel_of(dev) | 4));
  if (hib_wait_status(1, 1) < 0) return -1;
  (void)hib_in(1);
  hib_out(2, 64);
  if (hib_wait_status(0, 1) < 0) return -1;
  hib_out(2, 0);
  return 0;
}

// ---- frame level ----

// A whole frame in one call where the bus makes it so (the emulated board
// does for frames of data to or from a halted chip, and for the go): the
// same ports, in the same order, as the handshakes below. 1 made, 0 left
// to the handshakes, -1 made and failed.
static int bus_frame(int dev, const uint8_t* head, uint32_t n, const uint32_t* out, uint32_t n_out,
                     uint32_t* in, uint32_t n_in) {
  if (hib_nt) return 0;
  int r = plat::port_frame(hib_base, sel_of(dev), head, n, out, n_out, in, n_in);
  return r < 0 ? -1 : r == 1 ? 1 : 0;
}

int hib_frame_read(int dev, int cmd, uint32_t address, uint32_t count, uint32_t* words) {
  if (count > 0xffff) return -1;
  address &= 0xffff;
  const uint8_t h[5] = {uint8_t(cmd), uint8_t(address >> 8), uint8_t(address), uint8_t(count >> 8),
                        uint8_t(count)};
  if (int b = bus_frame(dev, h, 5, nullptr, 0, words, count)) return b > 0 ? 0 : -1;
  hib_select(dev);
  int r = send_bytes(dev, h, 5);
  if (r == 0) r = hib_recv_words(dev, count, words);
  if (r == 0) r = hib_wait_ack(dev);
  hib_deselect();
  return r;
}

int hib_frame_write(int dev, int cmd, uint32_t address, uint32_t count, const uint32_t* words) {
  if (count > 0xffff) return -1;
  bool fill = cmd == HIB_FILL_P || cmd == HIB_FILL_X || cmd == HIB_FILL_Y;
  address &= 0xffff;
  const uint8_t h[5] = {uint8_t(cmd), uint8_t(address >> 8), uint8_t(address), uint8_t(count >> 8),
                        uint8_t(count)};
  if (int b = bus_frame(dev, h, 5, words, fill ? 1 : count, nullptr, 0)) return b > 0 ? 0 : -1;
  hib_select(dev);
  int r = send_bytes(dev, h, 5);
  if (r == 0) r = hib_send_words(dev, fill ? 1 : count, words);
  if (r == 0) r = hib_wait_ack(dev);
  hib_deselect();
  return r;
}

// Frames with single-byte fields: the command and its bytes, then words
// in or out, then the acknowledge.
static int short_frame(int dev, const uint8_t* bytes, int n, uint32_t in_count, uint32_t* in,
                       uint32_t out_count, const uint32_t* out, bool ack) {
  if (ack && n > 0)
    if (int b = bus_frame(dev, bytes, uint32_t(n), out, out_count, in, in_count)) return b > 0 ? 0 : -1;
  hib_select(dev);
  int r = 0;
  if (n > 0) r = send_bytes(dev, bytes, uint32_t(n));
  if (r == 0 && out_count) r = hib_send_words(dev, out_count, out);
  if (r == 0 && in_count) r = hib_recv_words(dev, in_count, in);
  if (r == 0 && ack) r = hib_wait_ack(dev);
  hib_deselect();
  return r;
}

// ---- commands ----

int hib_go(int dev, uint32_t opilr, uint32_t opdbr) {
  const uint8_t cmd = HIB_GO;
  const uint32_t w[2] = {opilr & WORD24_MASK, opdbr & WORD24_MASK};
  return short_frame(dev, &cmd, 1, 0, nullptr, 2, w, true);
}

static const int read_cmd[3] = {HIB_READ_P, HIB_READ_X, HIB_READ_Y};
static const int write_cmd[3] = {HIB_WRITE_P, HIB_WRITE_X, HIB_WRITE_Y};
static const int fill_cmd[3] = {HIB_FILL_P, HIB_FILL_X, HIB_FILL_Y};

// The frame carries a 16-bit address and count: anything larger would reach
// other words than asked for.
static bool mem_args_ok(int space, uint32_t address, uint32_t count) {
  return space >= HIB_P && space <= HIB_Y && address <= HIB_ADDRESS_MAX && count <= 0xffff;
}

int hib_read_mem(int dev, int space, uint32_t address, uint32_t count, uint32_t* words) {
  if (!mem_args_ok(space, address, count)) return -1;
  return hib_frame_read(dev, read_cmd[space], address, count, words);
}

int hib_write_mem(int dev, int space, uint32_t address, uint32_t count, const uint32_t* words) {
  if (!mem_args_ok(space, address, count)) return -1;
  return hib_frame_write(dev, write_cmd[space], address, count, words);
}

int hib_fill_mem(int dev, int space, uint32_t address, uint32_t count, uint32_t word) {
  if (!mem_args_ok(space, address, count)) return -1;
  return hib_frame_write(dev, fill_cmd[space], address, count, &word);
}

static bool core_args_ok(int first, int count) {
  return first >= 0 && count > 0 && first + count <= HIB_CORE_BLOCK;
}

static int core_read(int dev, int first, int count, uint32_t* words) {
  return hib_frame_read(dev, HIB_READ_CORE, uint32_t(first * hib_core_scale) & 0xffff,
                        uint32_t(count), words);
}

int hib_write_core_regs(int dev, int first, int count, const uint32_t* words) {
  if (!core_args_ok(first, count)) return -1;
  return hib_frame_write(dev, HIB_WRITE_CORE, uint32_t(first * hib_core_scale) & 0xffff,
                         uint32_t(count), words);
}

// Reading ssh pops the chip's stack, so a range that covers it is read with
// sp raised to 1 when the stack is empty, and sp is written back afterwards
// in every case, failures included. The values go through a block indexed by
// register number, so only the caller's range is ever written.
int hib_read_core_regs(int dev, int first, int count, uint32_t* words) {
  if (!core_args_ok(first, count)) return -1;
  // (only the caller's range is copied out, each of its words read or set)
  uint32_t regs[HIB_CORE_BLOCK];
  int last = first + count - 1;
  int r = 0;
  if (last < HIB_REG_SSH || first > HIB_REG_SSH) {
    r = core_read(dev, first, count, regs + first);
    if (r == 0 && first == HIB_REG_SSL) {
      uint32_t sp;
      r = core_read(dev, HIB_REG_SP, 1, &sp);
      if (r == 0 && sp == 0) regs[HIB_REG_SSL] = 0xffff;
    }
  } else {
    uint32_t sp;
    r = core_read(dev, HIB_REG_SP, 1, &sp);
    if (r == 0 && sp == 0) {
      if (count == 1) {
        regs[HIB_REG_SSH] = 0xffff;
      } else {
        const uint32_t one = 1, zero = 0;
        r = hib_write_core_regs(dev, HIB_REG_SP, 1, &one);
        if (r == 0) {
          r = core_read(dev, first, count, regs + first);
          int rs = hib_write_core_regs(dev, HIB_REG_SP, 1, &zero);
          if (r == 0) r = rs;
        }
        regs[HIB_REG_SP] = 0;
        regs[HIB_REG_SSH] = 0xffff;
        if (last >= HIB_REG_SSL) regs[HIB_REG_SSL] = 0xffff;
      }
    } else if (r == 0) {
      r = core_read(dev, first, count, regs + first);
      int rs = hib_write_core_regs(dev, HIB_REG_SP, 1, &sp);
      if (r == 0) r = rs;
      regs[HIB_REG_SP] = sp;
      if (r == 0 && last >= HIB_REG_SSL) r = core_read(dev, HIB_REG_SSL, 1, &regs[HIB_REG_SSL]);
    }
  }
  if (r == 0) memcpy(words, regs + first, sizeof(uint32_t) * size_t(count));
  return r;
}

// Debug-port registers that sit in the upper 16 bits of the port's word:
// the shift of each into that word (a bit each by index: 0, 3-5, 7, 9 on).
constexpr uint32_t TESK_16BIT = 0xfffffeb9u;
static uint32_t tesk_shift(int index) { return (TESK_16BIT >> index & 1) * 8; }

int hib_read_tesk_regs(int dev, int first, int count, uint32_t* words) {
  if (first < 0 || count <= 0 || first + count > HIB_TESK_REGS) return -1;
  uint32_t raw[HIB_TESK_REGS];
  const uint8_t cmd[3] = {HIB_READ_TESK, uint8_t(first), uint8_t(count)};
  if (short_frame(dev, cmd, 3, uint32_t(count), raw, 0, nullptr, true) < 0) return -1;
  // the port sends the highest register first
  for (int i = 0; i < count; i++) {
    int reg = first + i;
    words[i] = raw[count - 1 - i] >> tesk_shift(reg);
  }
  return 0;
}

int hib_write_tesk_regs(int dev, int first, int count, const uint32_t* words) {
  if (first < 0 || count <= 0 || first + count > HIB_TESK_REGS) return -1;
  uint32_t cooked[HIB_TESK_REGS];
  for (int i = 0; i < count; i++)
    cooked[i] = (words[i] << tesk_shift(first + i)) & WORD24_MASK;
  const uint8_t cmd[3] = {HIB_WRITE_TESK, uint8_t(first * hib_tesk_scale), uint8_t(count)};
  return short_frame(dev, cmd, 3, 0, nullptr, uint32_t(count), cooked, true);
}

int hib_run_sequence(int dev) {
  const uint8_t cmd = HIB_RUN_SEQUENCE;
  return short_frame(dev, &cmd, 1, 0, nullptr, 0, nullptr, false);
}

// Converter-memory frames carry 8-bit address and count: a request that does
// not fit fails instead of touching another address.
static bool cc_args_ok(int space, uint32_t address, uint32_t count) {
  return space >= 0 && space <= 2 && address <= 0xff && count >= 1 && count <= 0xff &&
         address + count <= 0x100;
}

int hib_read_cc_mem(int dev, int space, uint32_t address, uint32_t count, uint32_t* words) {
  if (!cc_args_ok(space, address, count)) return -1;
  const uint8_t cmd[4] = {HIB_READ_CC, uint8_t(address), uint8_t(count), uint8_t(space)};
  return short_frame(dev, cmd, 4, count, words, 0, nullptr, true);
}

int hib_write_cc_mem(int dev, int space, uint32_t address, uint32_t count, const uint32_t* words) {
  if (!cc_args_ok(space, address, count)) return -1;
  const uint8_t cmd[4] = {HIB_WRITE_CC, uint8_t(address), uint8_t(count), uint8_t(space)};
  return short_frame(dev, cmd, 4, 0, nullptr, count, words, true);
}

int hib_command37(int dev, int a, int b) {
  const uint8_t cmd[3] = {HIB_CC_SETTING, uint8_t(a), uint8_t(b)};
  return short_frame(dev, cmd, 3, 0, nullptr, 0, nullptr, true);
}

int hib_reset_device(int dev, int mode) {
  (void)hib_poll_service(dev);
  hib_select(dev);
  int r = hib_send_byte(dev, HIB_RESET);
  if (r == 0) r = hib_send_byte(dev, uint8_t(mode));
  if (r == 0) {
    hib_out(2, 0);
    hib_wait_timeout();
    r = hib_send_byte(dev, 0);
  }
  if (r == 0) r = hib_wait_ack(dev);
  hib_deselect();
  if (r == 0 && mode == 1) {
    uint32_t oscr;
    r = hib_read_tesk_regs(dev, 0, 1, &oscr);
  }
  return r;
}

int hib_command_byte(int dev, int byte) {
  if (hib_poll_service(dev) == 1) return 0;  // it stopped by itself
  const uint8_t cmd = uint8_t(byte);
  return short_frame(dev, &cmd, 1, 0, nullptr, 0, nullptr, true);
}

int hib_reset_jtag(int dev, int b) {
  const uint8_t cmd[2] = {HIB_JTAG_RESET, uint8_t(b)};
  return short_frame(dev, cmd, 2, 0, nullptr, 0, nullptr, true);
}

int hib_poll_service(int dev) {
  if (!hib_nt && plat::port_service(hib_base, sel_of(dev)) == 1) return 1;
  if (hib_in(0) & 8) return 0;
  hib_select(dev);
  if ((hib_in(0) & 0xf) != 1) return 0;
  return hib_service_interrupt(dev) < 0 ? -1 : 1;
}

int hib_set_family(int dev, int family) {
  if (hib_command37(dev, plat::HIB_SETTING_FAMILY, family) < 0) return -1;
  const uint8_t cmd[3] = {HIB_RESET, 2, uint8_t(family)};
  return short_frame(dev, cmd, 3, 0, nullptr, 0, nullptr, true);
}

int hib_reset_converter(int dev) {
  uint8_t sel = sel_of(dev);
  hib_out(0, sel);
  hib_out(0, sel | 1);
  hib_out(0, sel);
  if (hib_wait_status(1, 1) < 0) return -1;
  hib_out(2, 64);
  if (hib_wait_status(0, 1) < 0) return -1;
  hib_out(2, 0);
  return 0;
}

int hib_service_interrupt(int dev) {
  // The status port shows the selected converter: select this one first, or
  // another converter's status would be waited on.
  hib_select(dev);
  if (hib_wait_status(1, 1) < 0) return -1;
  hib_out(0, sel_of(dev));
  hib_out(2, 64);
  if (hib_wait_status(0, 1) < 0) return -1;
  hib_out(2, 0);
  return 0;
}

// ---- settings and texts ----

int hib_set_timeout(int seconds) {
  int r = 0;
  if (hib_nt) {
    uint8_t in[12] = {};
    put_le32(in + 8, uint32_t(seconds));
    r = drv(plat::KDRV_TIMEOUT, in, 12, nullptr, 0);
  }
  hib_timeout_s = seconds;
  return r;
}

int hib_set_base(uint32_t base) {
  if (hib_nt) {
    uint8_t in[12] = {};
    put_le32(in + 8, base);
    if (drv(plat::KDRV_IO_BASE, in, 12, nullptr, 0) < 0) return -1;
  }
  hib_base = base;
  return 0;
}

int hib_monitor_revision(int dev, char* text, size_t size) {
  uint32_t w;
  if (hib_read_cc_mem(dev, HIB_CC_X, 8, 1, &w) < 0) return -1;
  snprintf(text, size, "Command Converter monitor revision {%4.2f}", double(w & 0xfff) * 0.01);
  return 0;
}

void hib_chain_position(int dev, int* converter, int* chain, int* position) {
  *converter = dev;
  *chain = 0;
  *position = 0;
}
int hib_converter_of(int dev) { return dev; }
int hib_chain_length() { return 1; }
void hib_ignore() {}

int hib_driver_open() {
  hib_driver = plat::kdrv_open(plat::KDRV_NAME);
  if (hib_driver < 0) return 0;
  uint8_t out[14] = {};
  uint32_t got = 0;
  if (!plat::kdrv_control(hib_driver, plat::KDRV_VERSION, nullptr, 0, out, sizeof out, &got) ||
      got < 12 ||
      (uint32_t(out[8]) | uint32_t(out[9]) << 8 | uint32_t(out[10]) << 16 |
       uint32_t(out[11]) << 24) != plat::KDRV_VERSION_WORD) {
    hib_driver_close();
    return -1;
  }
  return 1;
}

void hib_driver_close() {
  if (hib_driver >= 0) plat::kdrv_close(hib_driver);
  hib_driver = -1;
}

}  // namespace DSP_NS
