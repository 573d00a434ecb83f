/*
 * Answers command converter request packets by acting on the emulated chips. Each request is
 * measured from its command byte and count fields, checked for its sum and converter address, and
 * then carried out by one switch. A refused request gets a four-byte reply with a code in byte 3.
 * The speed and chain settings are static and outlive a request, so requests go through
 * emu_cc_command, which holds the system lock around the whole answer.
 */
#include "zelt/emu_cc_face.h"
#include "zelt/debug_port.h"

#include <cstring>
#include <mutex>

#include "zelt/emu_board.h"

namespace zelt {

static int emu_cc_speed[EMU_CONVERTERS];
static uint8_t emu_cc_chain[256];
static int emu_cc_chain_count;

void emu_cc_reset() {
  memset(emu_cc_speed, 0, sizeof emu_cc_speed);
  memset(emu_cc_chain, 0, sizeof emu_cc_chain);
  emu_cc_chain_count = 0;
}

static uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
static uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
static void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The length includes the closing checksum byte. Bytes beyond it are ignored, and a count field is
// read only once avail is known to cover it.
size_t emu_cc_packet_length(const uint8_t* d, size_t avail) {
  if (avail < 3) return 0;
  size_t n = 0;
  switch (d[1]) {
    case 0x00: case 0x01: case 0x23: case 0x25: n = 3; break;
    case 0x20: case 0x22: case 0x24: case 0x3C: case 0xF0: n = 4; break;
    case 0x11: case 0x48: n = 5; break;
    case 0x21: case 0x30: n = 7; break;
    case 0x41: n = 11; break;
    case 0xF3: n = 15; break;
    case 0x42: n = 18; break;
    case 0x1A:
      if (avail < 6) return 0;
      n = be16(d + 4) + 7;
      break;
    case 0x31:
      if (avail < 5) return 0;
      // The byte count wraps to 0 for a full packet of 64 words.
      n = (d[4] ? d[4] : 256) + 6;
      break;
    case 0x40:
      if (avail < 11) return 0;
      // Eleven bytes of header, the data and the checksum: a count of 4 makes a packet of 16
      // bytes.
      n = be16(d + 9) + 12;
      break;
    case 0xE0:
      if (avail < 3) return 0;
      n = d[2] == 3 ? 9 : 0;
      break;
    default: return 0;
  }
  return n <= avail ? n : 0;
}

static int reply_code(uint8_t* reply, int len, int code) {
  reply[3] = uint8_t(code);
  return len;
}

static int answer(const uint8_t* q, size_t avail, uint8_t* r) {
  r[0] = avail > 0 ? q[0] : 0;
  r[1] = avail > 1 ? q[1] : 0;
  r[2] = 0;
  r[3] = 0;
  size_t n = emu_cc_packet_length(q, avail);
  if (n == 0) return reply_code(r, 4, 20);
  // The sum covers the command up to the byte before the checksum, modulo 256, and leaves out the
  // address byte: 55 01 01 passes.
  unsigned sum = 0;
  for (size_t i = 1; i + 1 < n; i++) sum += q[i];
  if (uint8_t(sum) != q[n - 1]) return reply_code(r, 4, 20);
  // Converter 0 answers to 0x55 and converter 7 to 0x5C. A lower byte wraps to a large number,
  // 0x54 to 255, so the one comparison below refuses it too.
  int address = uint8_t(q[0] - 0x55);
  if (address >= EMU_CONVERTERS) return reply_code(r, 4, 6);
  emu_chip* chip = emu_board_chip(address);
  if (!chip) return reply_code(r, 4, 6);
  emu_board_converter_ready(address);
  int len = 4;
  switch (q[1]) {
    case 0x00:  // the state: a running chip makes progress while it is polled
      if (!chip->debug_mode) emu_exec_poll(chip);
      break;
    case 0x01:
      r[4] = EMU_CC_VERSION_MINOR;
      r[5] = EMU_CC_VERSION_MAJOR;
      len = 6;
      break;
    case 0x11: {
      uint32_t code = be16(q + 2);
      if (code < 1 || code > 8) return reply_code(r, 4, 20);
      emu_cc_speed[address] = int(code);
      break;
    }
    case 0x1A: {
      uint32_t count = be16(q + 4);
      // The length check allows counts up to 65535, so this limit is what keeps the copy inside
      // emu_cc_chain.
      if (count > 256) return reply_code(r, 4, 20);
      memcpy(emu_cc_chain, q + 6, count);
      emu_cc_chain_count = int(count);
      break;
    }
    case 0xF3:
      if (q[4] >= emu_cc_chain_count) return reply_code(r, 4, 20);
      break;
    case 0xF0: {
      int sub = q[2];
      if (!((sub >= 1 && sub <= 7) || sub == 0x20 || sub == 0x50 || sub == 0x90 || sub == 0x30))
        return reply_code(r, 4, 20);
      break;
    }
    case 0x20:
      // A step leaves the trace bit set, and emu_cc_chip_go would then trace again instead of
      // running free.
      chip->tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
      emu_cc_chip_go(chip, chip->tesk[EMU_TESK_OPILR], chip->tesk[EMU_TESK_OPDBR]);
      break;
    case 0x21:
      chip->tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
      emu_chip_reg_write(chip, EMU_REG_PC, be32(q + 2) & 0xffffff);
      emu_cc_chip_go(chip, 0, 0);  // from the written pc, not the latched pair
      break;
    case 0x22: emu_cc_chip_stop(chip); break;
    case 0x23: emu_chip_reset(chip, 0); break;
    case 0x24: emu_chip_reset(chip, 1); break;
    case 0x48: emu_cc_chip_step(chip, be16(q + 2)); break;
    case 0x25: case 0x42: break;
    case 0x3C:
      memset(r + 4, 0, 8);
      len = 12;
      break;
    case 0x30: {
      uint32_t first = be16(q + 2), last = be16(q + 4);
      // The order test comes first because the unsigned difference would wrap. From 0x10 to 0x12
      // gives three words and a reply of 17 bytes.
      if (last < first || last - first >= 64) return reply_code(r, 4, 20);
      r[4] = 0;
      for (uint32_t a = first; a <= last; a++)
        put32(r + 5 + 4 * (a - first), emu_chip_mem_read(chip, EMU_SP_P, a));
      len = int(5 + 4 * (last - first + 1));
      break;
    }
    case 0x31: {
      uint32_t first = be16(q + 2);
      // Six bytes are header and checksum. A count byte of 0 gives n = 262 and so 64 words; an
      // incomplete last word is dropped.
      uint32_t words = (n - 6) / 4;
      for (uint32_t i = 0; i < words; i++)
        emu_chip_mem_write(chip, EMU_SP_P, (first + i) & 0xffff, be32(q + 5 + 4 * i));
      break;
    }
    case 0x40: case 0x41: {
      // Bytes are the low eight bits of consecutive words of space a.
      uint32_t at = be32(q + 2);
      int space = q[6];
      uint32_t count = q[1] == 0x41 ? be16(q + 8) : be16(q + 9);
      // The limit keeps the longest read reply, 10 + 7680 bytes, within the 8192 the reply buffer
      // holds.
      if (space >= EMU_SPACES || count > 7680) return reply_code(r, 4, 20);
      for (uint32_t i = 0; i < count; i++) {
        uint32_t a = (at + i) & 0xffff;
        if (q[1] == 0x41)
          r[10 + i] = uint8_t(emu_chip_mem_read(chip, space, a));
        else
          emu_chip_mem_write(chip, space, a, q[11 + i]);
      }
      if (q[1] == 0x41) len = int(10 + count);
      break;
    }
    case 0xE0: break;  // the server's clock: nothing to route here
  }
  // This comes after the switch so that it also covers a request raised by the stop command.
  // Refused packets return earlier and leave the request pending.
  chip->service_request = 0;  // the converter answers its chip's request itself
  r[2] = chip->debug_mode ? 4 : 0;
  return len;
}

// The lock is not recursive: once it is shared, a caller that already holds it would spin here
// forever.
int emu_cc_command(const uint8_t* request, size_t avail, uint8_t* reply) {
  std::lock_guard<emu_lock> guard(emu_system_lock());
  return answer(request, avail, reply);
}

}  // namespace zelt
