#include "zelt/emu_board.h"
#include "zelt/debug_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelt/emu_cc_face.h"
#include "zelt/emu_cc_seq.h"
#include "zelt/kdrv.h"
#include "zelt/port.h"
#include "platform/board_frames.h"

namespace zelt {

using enum plat::hib_cmd;
using enum plat::hib_cc_space;

namespace {

// Converter states from power-on to a running monitor.
enum conv_state : int {
  CV_NO_MONITOR,    // powered, nothing loaded
  CV_BOOT_HELD,     // the start-up line is held
  CV_WANTS_MONITOR, // released without a monitor: status bit 2 asks for one
  CV_BOOTSHIFT,     // receiving the bootstrap bit-serially on the control port
  CV_DOWNLOAD,      // the bootstrap runs and takes the monitor byte by byte
  CV_READY,         // the monitor runs and serves frames
  CV_FAILED,        // a bad bootstrap or monitor: silent until the next start-up
};

constexpr uint32_t CC_PMEM = 0x8000;
constexpr uint32_t CC_DMEM = 0x100;
constexpr uint32_t JMP_WORD = 0x0af080;  // first word of a monitor: a jump
constexpr int TRACE_CAP = 4096;
constexpr uint32_t ROM_REVISION = 0x0d2;  // a monitor in ROM announces 2.10
constexpr int SEQ_MAX_ITEMS = 0x10000;

struct emu_conv {
  int state;
  int mute;
  int rom_monitor;
  int refuse_in;  // frames until one is refused (0: none)
  int hold_in;    // frames until the hold hook is called (0: none)
  void (*hold)();
  int service_after_ack;  // a go or stop frame stopped the chip
  int core_scale, tesk_scale;
  emu_chip chip;
  uint32_t* pmem;  // CC_PMEM words once written, null: all 0
  uint32_t xmem[CC_DMEM];
  uint32_t ymem[CC_DMEM];
  // handshakes
  int byte_taken;   // status bit 2 after a byte strobe
  int ack_pending;  // status bit 0 once the output is drained
  int ack_held;     // the host holds the acknowledge strobe up
  int out_taken;    // the head byte was latched by strobe 4
  std::vector<uint8_t> out;
  size_t out_head;
  size_t out_len;  // out.size(), kept for the status poll
  // frame parser
  uint8_t hdr[8];
  int hdr_len, hdr_need;
  int in_data;
  uint32_t addr, count, need, done, acc, keep;
  int acc_bytes;
  int trace_slot;
  // The words of a read frame the host takes whole (board_frame), or null:
  // the answer goes to the output as bytes.
  uint32_t* sink;
  // bootstrap shift and download
  int edges, nbits;
  uint32_t frame_bits;
  std::vector<uint8_t> boot;
  std::vector<uint8_t> dl;
};

struct emu_board_state {
  uint8_t port0, port2;
  emu_conv* sel;  // the converter port 0 selects
  uint8_t data_to_cc;    // latched host byte
  uint8_t data_from_cc;  // latched converter byte
  emu_conv conv[EMU_CONVERTERS];
  std::vector<emu_frame> trace;  // grows to TRACE_CAP with use
  unsigned trace_room;           // trace.size(), kept for every frame's record
  int trace_first, trace_len;
  // Converters the status poll looks at: every one whose chip may run or
  // ask for service. The others are halted with nothing pending, and the
  // poll would pass them by; what may start a chip or raise its request
  // marks its converter.
  uint8_t watch;
  // Converters whose chip was handed out (emu_board_chip): it may change
  // without the board seeing it, so the poll always looks at them.
  uint8_t handed_out;
};

emu_board_state* board = nullptr;
// The board while no second face runs on a thread of its own: the ports
// reach it without the lock.
emu_board_state* board_unshared = nullptr;
// The base lives outside the board's record so that the port bus finds it
// on every access without more.
uint32_t board_base = EMU_BOARD_BASE;

void conv_reset_parser(emu_conv* c) {
  c->hdr_len = 0;
  c->hdr_need = 0;
  c->in_data = 0;
  c->acc = 0;
  c->acc_bytes = 0;
  c->trace_slot = -1;
}

[[gnu::noinline]] void conv_clear_io(emu_conv* c) {
  c->byte_taken = 0;
  c->ack_pending = 0;
  c->ack_held = 0;
  c->out_taken = 0;
  c->out.clear();
  c->out_head = c->out_len = 0;
  c->edges = 0;
  c->nbits = 0;
  c->frame_bits = 0;
  c->boot.clear();
  c->dl.clear();
  conv_reset_parser(c);
}

// The converter's program memory is there once something is loaded into it.
// A refusal is the program's to say, as any request of the standard
// library's (its new handler: a start-up ends with the reason, a command
// is refused), not an abort here.
uint32_t* pmem_words(emu_conv* c) {
  if (!c->pmem) c->pmem = new uint32_t[CC_PMEM]();
  return c->pmem;
}

uint32_t pmem_read(const emu_conv* c, uint32_t a) { return c->pmem ? c->pmem[a] : 0; }

// The service request of a stop that a frame caused follows that frame's
// acknowledge, which would otherwise take it for its own.
void defer_service(emu_conv* c) {
  if (!c->chip.service_request) return;
  c->chip.service_request = 0;
  c->service_after_ack = 1;
}

// A frame is being exchanged or acknowledged, up to the fall of the
// acknowledge strobe: a stop of the chip meanwhile (the go frame's own run)
// asks for service after it. Raised while the host holds the strobe up, the
// request would keep status bit 0 set where the host waits for it to drop.
bool frame_open(const emu_conv& c) { return c.ack_pending || c.ack_held || c.in_data || c.hdr_len; }

void conv_power_on(emu_conv* c) {
  c->state = CV_NO_MONITOR;
  c->mute = 0;
  c->rom_monitor = 0;
  c->refuse_in = 0;
  c->hold_in = 0;
  c->service_after_ack = 0;
  c->core_scale = 2;
  c->tesk_scale = 1;
  delete[] c->pmem;
  c->pmem = nullptr;
  memset(c->xmem, 0, sizeof c->xmem);
  memset(c->ymem, 0, sizeof c->ymem);
  conv_clear_io(c);
  emu_chip_power_on(&c->chip);
  c->chip.family = 0;
}

emu_board_state* get() {
  if (board) return board;
  board = new emu_board_state();
  if (!emu_system_lock_instance.is_shared()) board_unshared = board;
  for (auto& c : board->conv)
    if (!emu_chip_init(&c.chip)) {
      // The program installs the chips' maker before it reaches the board.
      fputs("The emulated converters have no chip\n", stderr);
      abort();
    }
  emu_board_power_on();
  return board;
}

// (the ring's room is taken as it fills, out of line)
[[gnu::noinline]] void trace_grow(emu_board_state* b, size_t slot) {
  b->trace.resize(slot + 1);
  b->trace_room = unsigned(b->trace.size());
}

// Every frame is recorded: inlined into the frame's start.
inline int trace_add(int dev, int cmd, uint32_t address, uint32_t count) {
  static_assert((TRACE_CAP & (TRACE_CAP - 1)) == 0, "the ring wraps by a mask");
  emu_board_state* b = board;
  unsigned slot;
  if (b->trace_len < TRACE_CAP) {
    slot = unsigned(b->trace_first + b->trace_len++) & (TRACE_CAP - 1);
  } else {
    slot = unsigned(b->trace_first);
    b->trace_first = int((slot + 1) & (TRACE_CAP - 1));
  }
  if (slot >= b->trace_room) trace_grow(b, slot);
  b->trace[slot] = emu_frame{dev, cmd, address, count, 0, 0};
  return int(slot);
}

void trace_word(emu_conv* c, uint32_t w) {
  if (c->trace_slot < 0) return;
  emu_frame& f = board->trace[c->trace_slot];
  if (!f.has_word0) {
    f.word0 = w;
    f.has_word0 = 1;
  }
}

// The words a read frame answers with, three bytes each behind what the
// output holds: the room made once for the frame, each word put there.
uint8_t* out_room(emu_conv* c, uint32_t words) {
  size_t at = c->out.size();
  c->out.resize(at + 3 * size_t(words));
  c->out_len = c->out.size();
  return c->out.data() + at;
}

inline uint8_t* out_put(uint8_t* p, uint32_t w) {
  p[0] = uint8_t(w >> 16);
  p[1] = uint8_t(w >> 8);
  p[2] = uint8_t(w);
  return p + 3;
}

// Where a read frame's answer goes, word by word: the output's bytes, or
// the words of a host that takes the frame whole.
struct answer {
  uint32_t* words;
  uint8_t* bytes;
  void put(uint32_t w) {
    if (words) *words++ = w & 0xffffff;
    else bytes = out_put(bytes, w);
  }
};

answer answer_room(emu_conv* c, uint32_t words) {
  if (uint32_t* w = c->sink) {
    c->sink = nullptr;
    return {w, nullptr};
  }
  return {nullptr, out_room(c, words)};
}

// Header length of a frame by its command byte; 0 for a byte the monitor
// does not know.
constexpr int header_len_of(int cmd) {
  switch (cmd) {
    case HIB_GO: case HIB_RUN_SEQUENCE: case HIB_STOP: case HIB_STOP_B: return 1;
    case HIB_JTAG_RESET: return 2;
    case HIB_READ_TESK: case HIB_WRITE_TESK: case HIB_CC_SETTING: case HIB_RESET: return 3;
    case HIB_READ_CC: case HIB_WRITE_CC: return 4;
    default: return cmd >= HIB_READ_P && cmd <= HIB_WRITE_Y ? 5 : 0;
  }
}

// A frame of this command may start, stop or reset the chip.
constexpr bool frame_moves_chip(int cmd) {
  return cmd == HIB_RUN_SEQUENCE || cmd == HIB_RESET || cmd == HIB_STOP || cmd == HIB_STOP_B;
}

// (by a table of every byte: each frame asks more than once)
struct header_lens {
  uint8_t len[256];
  uint8_t moves[256];
  constexpr header_lens() : len(), moves() {
    for (int b = 0; b < 256; b++) {
      len[b] = uint8_t(header_len_of(b));
      moves[b] = frame_moves_chip(b);
    }
  }
};
constexpr header_lens header_len_table;

inline int header_len(uint8_t cmd) { return header_len_table.len[cmd]; }

// The shift of each debug-port register into the port's word.
struct tesk_shifts {
  uint8_t by[EMU_TESK_REGS];
  constexpr tesk_shifts() : by() {
    for (int r = 0; r < EMU_TESK_REGS; r++) by[r] = (EMU_TESK_16BIT >> r & 1) ? 8 : 0;
  }
};
constexpr tesk_shifts tesk_shift_table;

int mem_space(int cmd) {
  switch (cmd) {
    case HIB_READ_P: case HIB_FILL_P: case HIB_WRITE_P: return EMU_SP_P;
    case HIB_READ_X: case HIB_FILL_X: case HIB_WRITE_X: return EMU_SP_X;
    default: return EMU_SP_Y;
  }
}

uint32_t cc_read(emu_conv* c, int space, uint32_t a) {
  a &= 0xff;
  switch (space) {
    case HIB_CC_Y: return c->ymem[a];
    case HIB_CC_X: return a == 1 ? (c->xmem[1] & ~1u) | uint32_t(c->chip.debug_mode) : c->xmem[a];
    case HIB_CC_P: return pmem_read(c, a);
    default: return 0;
  }
}

// The monitor's debug flag: setting it holds the chip in debug mode as the
// host asked (no service request: nothing stopped by itself); clearing it
// lets the chip run its program in user mode.
void set_debug_mode(emu_chip* chip, uint32_t on) {
  if (on && !chip->debug_mode) {
    emu_exec_halt(chip);
    emu_chip_stop(chip);
  } else if (!on && chip->debug_mode) {
    chip->tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
    emu_cc_chip_go(chip, chip->tesk[EMU_TESK_OPILR], chip->tesk[EMU_TESK_OPDBR]);
  }
}

void cc_write(emu_conv* c, int space, uint32_t a, uint32_t w) {
  a &= 0xff;
  w &= 0xffffff;
  switch (space) {
    case HIB_CC_Y: c->ymem[a] = w; break;
    case HIB_CC_X:
      c->xmem[a] = w;
      if (a == EMU_CC_DEBUG) set_debug_mode(&c->chip, w & 1);
      break;
    case HIB_CC_P: pmem_words(c)[a] = w; break;
    default: break;
  }
}

// A frame that may start, stop or reset the chip: the next status poll
// looks at its converter.
void watch_chip(const emu_conv* c) { board->watch |= uint8_t(1u << (c - board->conv)); }

void frame_done(emu_conv* c, int ack) {
  if (ack) c->ack_pending = 1;
  conv_reset_parser(c);
}

// A data word of a frame that carries words to the converter.
void frame_word(emu_conv* c, int dev, uint32_t w) {
  (void)dev;
  trace_word(c, w);
  int cmd = c->hdr[0];
  emu_chip* chip = &c->chip;
  uint32_t i = c->done;
  switch (cmd) {
    case HIB_GO:
      if (i == 0) c->keep = w;  // opilr; go once opdbr is in
      else {
        c->service_after_ack = 0;
        watch_chip(c);
        emu_cc_chip_go(chip, c->keep, w);
        defer_service(c);
      }
      break;
    case HIB_FILL_P: case HIB_FILL_X: case HIB_FILL_Y:
      for (uint32_t k = 0; k < c->count; k++)
        emu_chip_mem_write(chip, mem_space(cmd), (c->addr + k) & 0xffff, w);
      break;
    case HIB_WRITE_CORE: emu_chip_reg_write(chip, int(c->addr / c->core_scale + i), w); break;
    case HIB_WRITE_P: case HIB_WRITE_X: case HIB_WRITE_Y:
      emu_chip_mem_write(chip, mem_space(cmd), (c->addr + i) & 0xffff, w);
      break;
    case HIB_WRITE_TESK: {
      int r = int(c->addr / c->tesk_scale + i);
      emu_chip_tesk_write(chip, r, emu_tesk_is_16bit(r) ? w >> 8 : w);
      break;
    }
    case HIB_WRITE_CC:
      watch_chip(c);
      cc_write(c, c->hdr[3], c->addr + i, w);
      break;
    default: break;
  }
}

void frame_begin(emu_conv* c, int dev) {
  int cmd = c->hdr[0];
  const uint8_t* h = c->hdr;
  emu_chip* chip = &c->chip;
  switch (header_len(cmd)) {
    case 5: c->addr = uint32_t(h[1]) << 8 | h[2]; c->count = uint32_t(h[3]) << 8 | h[4]; break;
    case 4: c->addr = h[1]; c->count = h[2]; break;
    case 3: c->addr = h[1]; c->count = h[2]; break;
    case 2: c->addr = h[1]; c->count = 0; break;
    default: c->addr = 0; c->count = 0; break;
  }
  c->trace_slot = trace_add(dev, cmd, c->addr, c->count);
  c->done = 0;
  c->need = 0;
  if (header_len_table.moves[cmd]) watch_chip(c);
  switch (cmd) {
    case HIB_GO: c->need = 2; break;
    case HIB_READ_P: case HIB_READ_X: case HIB_READ_Y: {
      answer p = answer_room(c, c->count);
      const int space = mem_space(cmd);
      for (uint32_t k = 0; k < c->count; k++) {
        uint32_t w = emu_chip_mem_read(chip, space, (c->addr + k) & 0xffff);
        if (k == 0) trace_word(c, w);
        p.put(w);
      }
      return frame_done(c, 1);
    }
    case HIB_FILL_P: case HIB_FILL_X: case HIB_FILL_Y: c->need = 1; break;
    case HIB_READ_CORE: {
      int first = int(c->addr / c->core_scale);
      uint32_t words[EMU_CORE_REGS];
      answer p = answer_room(c, c->count);
      for (uint32_t k = 0; k < c->count; k += EMU_CORE_REGS) {
        int n = c->count - k < uint32_t(EMU_CORE_REGS) ? int(c->count - k) : EMU_CORE_REGS;
        // (a host that takes the words whole takes them as read: 24 bits)
        uint32_t* to = p.words ? p.words : words;
        emu_chip_reg_read_block(chip, first + int(k), n, to);
        if (k == 0) trace_word(c, to[0]);
        if (p.words) {
          for (int j = 0; j < n; j++) to[j] &= 0xffffff;
          p.words += n;
        } else {
          for (int j = 0; j < n; j++) p.put(words[j]);
        }
      }
      return frame_done(c, 1);
    }
    case HIB_WRITE_CORE: case HIB_WRITE_P: case HIB_WRITE_X: case HIB_WRITE_Y:
    case HIB_WRITE_TESK: case HIB_WRITE_CC: c->need = c->count; break;
    case HIB_READ_TESK: {
      // the debug port shifts its registers out from the highest down, the
      // 16-bit ones in the upper bits of the word (by a table: the kinds
      // alternate along the registers)
      answer p = answer_room(c, c->count);
      auto shifted = [&](uint32_t k) -> uint32_t {
        const uint32_t r = c->addr + k;
        if (r >= uint32_t(EMU_TESK_REGS)) return 0;
        return (chip->tesk[r] << tesk_shift_table.by[r]) & 0xffffff;
      };
      if (c->count) trace_word(c, shifted(c->count - 1));
      if (uint32_t* to = p.words) {
        // (the words above the port's registers first, then the registers)
        const uint32_t n = c->count;
        const uint32_t room = c->addr < uint32_t(EMU_TESK_REGS) ? uint32_t(EMU_TESK_REGS) - c->addr : 0;
        const uint32_t have = n < room ? n : room;
        for (uint32_t k = n; k > have; k--) *to++ = 0;
        for (uint32_t k = have; k-- > 0;) {
          const uint32_t r = c->addr + k;
          *to++ = (chip->tesk[r] << tesk_shift_table.by[r]) & 0xffffff;
        }
      } else {
        for (uint32_t k = c->count; k-- > 0;) p.put(shifted(k));
      }
      return frame_done(c, 1);
    }
    case HIB_RUN_SEQUENCE:
      // The sequence runs at once; its end raises the converter's request,
      // which the host services with the acknowledge strobe.
      emu_cc_run_sequence(emu_cc_mem{c->xmem, c->ymem, CC_DMEM}, chip, SEQ_MAX_ITEMS);
      return frame_done(c, 1);
    case HIB_READ_CC: {
      answer p = answer_room(c, c->count);
      for (uint32_t k = 0; k < c->count; k++) {
        uint32_t w = cc_read(c, h[3], c->addr + k);
        if (k == 0) trace_word(c, w);
        p.put(w);
      }
      return frame_done(c, 1);
    }
    case HIB_CC_SETTING:
      if (h[1] == plat::HIB_SETTING_FAMILY) chip->family = h[2];
      return frame_done(c, 1);
    case HIB_RESET:
      if (h[1] == 2) chip->family = h[2];
      else emu_chip_reset(chip, h[1] == 1);
      return frame_done(c, 1);
    case HIB_STOP: case HIB_STOP_B:
      emu_cc_chip_stop(chip);
      defer_service(c);
      return frame_done(c, 1);
    case HIB_JTAG_RESET: return frame_done(c, 1);
    default: return frame_done(c, 0);
  }
  if (c->need == 0) return frame_done(c, 1);
  c->in_data = 1;
}

void conv_frame_byte(emu_conv* c, int dev, uint8_t byte) {
  if (c->in_data) {
    c->acc = (c->acc << 8) | byte;
    if (++c->acc_bytes < 3) return;
    uint32_t w = c->acc & 0xffffff;
    c->acc_bytes = 0;
    c->acc = 0;
    frame_word(c, dev, w);
    if (++c->done >= c->need) frame_done(c, 1);
    return;
  }
  if (c->hdr_len == 0) {
    c->hdr_need = header_len(byte);
    if (c->hdr_need == 0) return;  // not a command: the monitor drops it
    // A stop not serviced yet waits for this frame's acknowledge, which
    // would otherwise take it for its own and lose it.
    defer_service(c);
  }
  c->hdr[c->hdr_len++] = byte;
  if (c->hdr_len == c->hdr_need) frame_begin(c, dev);
}

uint32_t le_word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// The bootstrap's loader: address, count, words, then the start address.
void conv_download_byte(emu_conv* c, int dev, uint8_t byte) {
  c->dl.push_back(byte);
  const uint8_t* d = c->dl.data();
  if (c->dl.size() < 4) return;
  uint32_t addr = d[0] | uint32_t(d[1]) << 8;
  uint32_t count = d[2] | uint32_t(d[3]) << 8;
  if (count == 0 || addr + count > CC_PMEM) {
    c->state = CV_FAILED;
    return;
  }
  if (c->dl.size() < 4 + 3 * size_t(count) + 2) return;
  const uint8_t* s = d + 4 + 3 * size_t(count);
  uint32_t start = s[0] | uint32_t(s[1]) << 8;
  uint32_t* pmem = pmem_words(c);
  for (uint32_t i = 0; i < count; i++) pmem[addr + i] = le_word(d + 4 + 3 * i);
  int slot = trace_add(dev, EMU_EV_MONITOR, addr, count);
  board->trace[slot].word0 = start;
  board->trace[slot].has_word0 = 1;
  c->dl.clear();
  if (start < addr || start >= addr + count || pmem[start] != JMP_WORD ||
      start + 2 >= CC_PMEM) {
    c->state = CV_FAILED;
    return;
  }
  // the monitor announces its revision from the word after its jump
  c->xmem[EMU_CC_REVISION] = pmem[start + 2] & 0xfff;
  c->core_scale = 2;
  c->tesk_scale = 1;
  c->state = CV_READY;
  conv_reset_parser(c);
}

// A test may have the converter refuse one frame: its first byte is never
// taken, so the host times out there and the next frame works again.
bool conv_refuses(emu_conv* c) {
  if (c->state != CV_READY || c->in_data || c->hdr_len != 0 || c->refuse_in == 0) return false;
  return --c->refuse_in == 0;
}

// Or have it call a hook as one frame starts, to stop the process there.
void conv_hold(emu_conv* c) {
  if (c->state != CV_READY || c->in_data || c->hdr_len != 0 || c->hold_in == 0) return;
  if (--c->hold_in == 0 && c->hold) c->hold();
}

// Out of line: the port accesses around a byte are many more than the bytes.
[[gnu::noinline]] void conv_byte(emu_conv* c, int dev, uint8_t byte) {
  if (c->state == CV_DOWNLOAD) conv_download_byte(c, dev, byte);
  else if (c->state == CV_READY) conv_frame_byte(c, dev, byte);
}

int conv_accepts_bytes(const emu_conv* c) {
  return !c->mute && (c->state == CV_DOWNLOAD || c->state == CV_READY);
}

// One bit of the bit-serial bootstrap: ten-bit frames of start bit 0, eight
// data bits least significant first, stop bit 1; then count, address and
// the words, three bytes each, least significant first.
[[gnu::noinline]] void conv_boot_bit(emu_conv* c, int dev, int bit) {
  if (c->nbits == 0 && bit != 0) return;  // idle line before a start bit
  c->frame_bits |= uint32_t(bit) << c->nbits;
  if (++c->nbits < 10) return;
  uint32_t f = c->frame_bits;
  c->nbits = 0;
  c->frame_bits = 0;
  if (!(f & 0x200)) {
    c->state = CV_FAILED;
    return;
  }
  c->boot.push_back(uint8_t(f >> 1));
  if (c->boot.size() < 6) return;
  const uint8_t* b = c->boot.data();
  uint32_t count = le_word(b), addr = le_word(b + 3);
  if (count == 0 || addr + count > CC_PMEM) {
    c->state = CV_FAILED;
    return;
  }
  if (c->boot.size() < 6 + 3 * size_t(count)) return;
  uint32_t* pmem = pmem_words(c);
  for (uint32_t i = 0; i < count; i++) pmem[addr + i] = le_word(b + 6 + 3 * i);
  trace_add(dev, EMU_EV_BOOTSTRAP, addr, count);
  c->boot.clear();
  c->state = CV_DOWNLOAD;
  c->dl.clear();
}

emu_conv* selected() { return board->sel; }

}  // namespace

void emu_board_power_on() {
  emu_board_state* b = get();
  board_base = EMU_BOARD_BASE;
  b->port0 = b->port2 = 0;
  b->sel = &b->conv[0];
  b->data_to_cc = b->data_from_cc = 0;
  for (auto& c : b->conv) conv_power_on(&c);
  b->trace_first = b->trace_len = 0;
  b->watch = 0xff;
}

void emu_reset() {
  std::lock_guard<emu_lock> guard(emu_system_lock());
  emu_board_state* b = get();
  for (auto& c : b->conv) {
    emu_chip_free(&c.chip);
    if (!emu_chip_init(&c.chip)) abort();  // the maker was there when the board was made
  }
  emu_board_power_on();
  b->handed_out = 0;
  port_set_path(plat::PORT_PATH_DIRECT);
  kdrv_reset();
  emu_exec_set_real_time(0);
  emu_exec_set_real_clock(nullptr);
  emu_cc_reset();
}

// Kept apart from the board's state: time passes whether or not anything
// was powered on yet.
static uint64_t board_time_ms = 0;
uint64_t emu_board_time_ms() { return board_time_ms; }
void emu_board_pass_ms(unsigned ms) { board_time_ms += ms; }

uint32_t emu_board_base() { return board_base; }
void emu_board_set_base(uint32_t base) {
  get();
  board_base = base;
}

emu_lock emu_system_lock_instance;

namespace {

// The chips of the converters in scan: running ones make progress while the
// host polls the board. 1 when one of them asks for service. Those that
// still run or ask stay watched.
[[gnu::noinline]] int poll_chips(emu_board_state* b, uint8_t scan) {
  // The running chips share the poll's time (debug_port.h).
  emu_chip* running[EMU_CONVERTERS];
  int n = 0;
  uint8_t polled = 0;
  for (int k = 0; k < EMU_CONVERTERS; k++) {
    emu_conv& c = b->conv[k];
    if ((scan >> k & 1) && !c.chip.debug_mode && !c.mute) {
      running[n++] = &c.chip;
      polled |= uint8_t(1u << k);
    }
  }
  if (n) emu_exec_poll_chips(running, n);
  int any_service = 0;
  uint8_t watch = 0;
  for (int k = 0; scan; k++, scan >>= 1) {
    if (!(scan & 1)) continue;
    emu_conv& c = b->conv[k];
    // A stop while a frame is still being exchanged or acknowledged (the go
    // frame itself) asks for service after its acknowledge.
    if ((polled >> k & 1) && frame_open(c)) defer_service(&c);
    any_service |= c.chip.service_request && !c.mute;
    if (!c.chip.debug_mode || c.chip.service_request) watch |= uint8_t(1u << k);
  }
  b->watch = watch;
  return any_service;
}

// The status port. Inlined into the port access without a call: the host
// polls it several times for every byte.
inline uint8_t selected_status(const emu_conv* c, int any_service) {
  uint8_t s = any_service ? 0 : 8;
  if (c->mute) return s;
  bool drained = c->out_head >= c->out_len;
  if ((c->ack_pending && drained) || c->chip.service_request) s |= 1;
  if (!drained && !c->out_taken) s |= 2;
  if (c->byte_taken || c->state == CV_WANTS_MONITOR) s |= 4;
  return s;
}

// Whether a status poll of the converters in scan would do nothing: none
// of their chips runs or asks for service. Such a poll only leaves them
// unwatched, which this does in its place. A chip handed out stays in the
// scan for good, but while it is halted it changes only by the board's own
// frames, so it is as quiet as a chip the board never handed out.
inline bool polls_quiet(emu_board_state* b) {
  uint8_t scan = b->watch | b->handed_out;
  for (int k = 0; scan; k++, scan >>= 1) {
    const emu_conv& c = b->conv[k];
    if ((scan & 1) && (!c.chip.debug_mode || c.chip.service_request)) return false;
  }
  b->watch = 0;
  return true;
}

[[gnu::noinline]] uint8_t status_after_poll(emu_board_state* b, uint8_t scan) {
  int any_service = poll_chips(b, scan);
  return selected_status(selected(), any_service);
}

inline uint8_t status(emu_board_state* b) {
  uint8_t scan = b->watch | b->handed_out;
  if (scan) return status_after_poll(b, scan);
  return selected_status(b->sel, 0);
}

// Port 2: the acknowledge strobe and the bit-serial start-up.
[[gnu::noinline]] void control_out(emu_board_state* b, uint8_t v) {
  uint8_t old = b->port2;
  b->port2 = v;
  int dev = (b->port0 >> 4) & 7;
  emu_conv* c = &b->conv[dev];
  if ((v & 64) && !(old & 64)) {
    c->ack_pending = 0;
    c->ack_held = 1;
    c->chip.service_request = 0;
  }
  if (!(v & 64) && (old & 64)) c->ack_held = 0;
  if (!(v & 64) && (old & 64) && c->service_after_ack) {
    // a stop raised by the frame just acknowledged asks for service now
    c->service_after_ack = 0;
    c->chip.service_request = 1;
    watch_chip(c);
  }
  if ((v & 32) && !(old & 32) && !c->mute &&
      (c->state == CV_WANTS_MONITOR || c->state == CV_BOOTSHIFT)) {
    c->state = CV_BOOTSHIFT;
    if (++c->edges == 16) {
      c->edges = 0;
      conv_boot_bit(c, dev, (v & 128) ? 1 : 0);
    }
  }
}

// Strobe 4 on port 0: a byte from the converter is latched; its release
// readies the next one.
inline void byte_from_converter(emu_board_state* b, emu_conv* c, uint8_t v, uint8_t rise) {
  if ((rise & 4) && !c->mute) {
    if (c->out_head < c->out_len && !c->out_taken) {
      b->data_from_cc = c->out[c->out_head++];
      c->out_taken = 1;
    } else {
      b->data_from_cc = 0;
    }
  } else if (!(v & 4)) {
    c->out_taken = 0;
    if (c->out_head >= c->out_len) {
      c->out.clear();
      c->out_head = c->out_len = 0;
    }
  }
}

// Port 0 when the start-up line moves, the reset request or the byte strobe
// rises.
[[gnu::noinline]] void select_out_events(emu_board_state* b, emu_conv* c, uint8_t v, uint8_t rise) {
  int dev = (v >> 4) & 7;
  if (v & 0x80) {
    // start-up line held: a RAM monitor is lost
    if (c->state != CV_BOOT_HELD) {
      conv_clear_io(c);
      c->state = CV_BOOT_HELD;
    }
    return;
  }
  if (c->state == CV_BOOT_HELD && !c->mute) {
    if (c->rom_monitor) {
      c->state = CV_READY;
      c->xmem[EMU_CC_REVISION] = ROM_REVISION;
      c->core_scale = 6;
      c->tesk_scale = 3;
      c->ack_pending = 1;
    } else {
      c->state = CV_WANTS_MONITOR;
    }
  }
  if ((rise & 1) && !c->mute) {
    conv_reset_parser(c);
    c->ack_pending = 1;
  }
  if (rise & 2) {
    if (c->hold_in) conv_hold(c);
    if (conv_accepts_bytes(c) && !conv_refuses(c)) {
      c->byte_taken = 1;
      conv_byte(c, dev, b->data_to_cc);
    }
  } else if (!(v & 2)) {
    c->byte_taken = 0;
  }
  byte_from_converter(b, c, v, rise);
}

// Port 0: the select and the strobes to the converter it selects. The
// common accesses (select, strobe 4, releases) make no call.
inline void select_out(emu_board_state* b, uint8_t v) {
  uint8_t old = b->port0;
  b->port0 = v;
  emu_conv* c = b->sel;
  // The strobes that rise with this write: all that are set when it selects
  // another converter.
  uint8_t rise = uint8_t(v & ~old);
  if ((old ^ v) & 0x70) {
    c = b->sel = &b->conv[(v >> 4) & 7];
    rise = v;
  }
  if ((v & 0x80) || (rise & 3) || c->state == CV_BOOT_HELD) return select_out_events(b, c, v, rise);
  if (!(v & 2)) c->byte_taken = 0;
  byte_from_converter(b, c, v, rise);
}

inline uint8_t board_in(emu_board_state* b, int offset) {
  if (offset == 0) return status(b);
  return offset == 1 ? b->data_from_cc : 0xff;
}

inline void board_out(emu_board_state* b, int offset, uint8_t v) {
  if (offset == 0) select_out(b, v);
  else if (offset == 1) b->data_to_cc = v;
  else if (offset == 2) control_out(b, v);
}

// Port accesses while another face runs on a thread of its own, or before
// the board exists.
[[gnu::noinline]] uint8_t board_in_slow(int offset) {
  std::lock_guard<emu_lock> guard(emu_system_lock());
  return board_in(get(), offset);
}

[[gnu::noinline]] void board_out_slow(int offset, uint8_t v) {
  std::lock_guard<emu_lock> guard(emu_system_lock());
  board_out(get(), offset, v);
}

// The port accesses of the host's read handshake, byte after byte: the
// status showing the byte, the strobe, the data port, the status after it
// (a converter withdraws its offer as its byte is taken), the release.
// While the polls are quiet the status reads change nothing, and the
// bytes offered are the converter's output as it stands: a run of them is
// taken at once, leaving what the last release leaves.
uint32_t board_recv(emu_board_state* b, uint8_t select, uint8_t* bytes, uint32_t count) {
  uint32_t i = 0;
  emu_conv* c = b->sel;
  if (b->port0 == select && !(select & 0x8f) && polls_quiet(b) &&
      c == &b->conv[(select >> 4) & 7] && !c->mute && c->state != CV_BOOT_HELD && !c->out_taken &&
      c->out_head < c->out_len) {
    size_t n = c->out_len - c->out_head < count ? c->out_len - c->out_head : count;
    memcpy(bytes, c->out.data() + c->out_head, n);
    c->out_head += n;
    b->data_from_cc = bytes[n - 1];
    c->byte_taken = 0;
    if (c->out_head >= c->out_len) {
      c->out.clear();
      c->out_head = c->out_len = 0;
    }
    i = uint32_t(n);
  }
  for (; i < count; i++) {
    if (!(status(b) & 2)) return i;
    select_out(b, uint8_t(select | 4));
    bytes[i] = b->data_from_cc;
    (void)status(b);
    select_out(b, select);
  }
  return count;
}

// A status poll whose value the handshake does not look at.
inline void send_poll(emu_board_state* b) {
  if (!polls_quiet(b)) (void)status(b);
}

// The port accesses of the host's write handshake, byte after byte, for
// the bytes a converter takes for sure (no refusal or hold set up by a
// test): the data port, the select, the strobe, the status showing the
// byte taken, the release, the status after it, the data port cleared.
// While the converter is selected already, reads frames and the polls are
// quiet, the polls find nothing to do and the strobe's edges only hand the
// byte to the parser: that much is done directly, and the rest of the
// handshake only when the byte leaves a chip running or asking (a go, a
// stop).
uint32_t board_send(emu_board_state* b, uint8_t select, const uint8_t* bytes, uint32_t count) {
  if (select & 0x8f) return 0;
  int dev = (select >> 4) & 7;
  emu_conv* c = &b->conv[dev];
  uint32_t i = 0;
  while (i < count) {
    if (c->mute || !conv_accepts_bytes(c) || c->refuse_in || c->hold_in) return i;
    if (b->port0 != select || b->sel != c || c->state != CV_READY || !polls_quiet(b)) {
      board_out(b, 1, bytes[i]);
      select_out(b, select);
      select_out(b, uint8_t(select | 2));
      send_poll(b);
      select_out(b, select);
      send_poll(b);
      board_out(b, 1, 0);
      i++;
      continue;
    }
    // The bytes go to the parser one after another for as long as the
    // converter stays ready and the polls quiet (a frame may start, stop or
    // reset the chip, or set the converter up otherwise); the select does
    // not move meanwhile.
    do {
      // The words of a memory write, three bytes each, go to the chip as
      // the parser would put them together.
      if (c->in_data && c->acc_bytes == 0 && c->hdr[0] >= HIB_WRITE_P &&
          c->hdr[0] <= HIB_WRITE_Y && count - i >= 3 && c->out_head >= c->out_len) {
        uint32_t w = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        frame_word(c, dev, w);
        if (++c->done >= c->need) frame_done(c, 1);
        byte_from_converter(b, c, select, 0);
        c->byte_taken = 0;
        b->data_to_cc = 0;
        i += 3;
        if (!polls_quiet(b)) break;
        continue;
      }
      b->data_to_cc = bytes[i];
      byte_from_converter(b, c, select, 0);
      c->byte_taken = 1;
      conv_frame_byte(c, dev, bytes[i]);
      byte_from_converter(b, c, select, 0);
      i++;
      if (!polls_quiet(b)) {
        b->port0 = uint8_t(select | 2);
        send_poll(b);
        select_out(b, select);
        send_poll(b);
        b->data_to_cc = 0;
        break;
      }
      c->byte_taken = 0;
      b->data_to_cc = 0;
    } while (i < count && !c->mute && c->state == CV_READY && !c->refuse_in && !c->hold_in);
  }
  return count;
}

// The acknowledge handshake as the ports take it (hib_wait_ack): strobe 4
// up, the status showing the acknowledge, the data port read, the strobe
// on port 2 up, the status dropping it, the strobe down. While the polls
// are quiet and the converter offers its acknowledge with its output
// drained, every status read finds what the handshake waits for and
// changes nothing, so the port writes alone are made.
int board_ack(emu_board_state* b, uint8_t select) {
  emu_conv* c = b->sel;
  if (b->port0 != select || (select & 0x8f) || c != &b->conv[(select >> 4) & 7] || c->mute ||
      c->state != CV_READY || !c->ack_pending || c->out_head < c->out_len || b->port2 != 0 ||
      !polls_quiet(b))
    return 0;
  select_out(b, uint8_t(select | 4));
  // (the strobe took no byte: the output is drained)
  control_out(b, 64);
  control_out(b, 0);
  return 1;
}

// Whether a frame of this command only moves words to or from a halted
// chip and the converter's memory: no go, stop, reset or setting. Its
// exchange leaves every chip and every poll as it found them.
bool data_frame(int cmd) {
  return (cmd >= HIB_READ_P && cmd <= HIB_WRITE_TESK) || cmd == HIB_READ_CC;
}

// The words a data frame carries to the converter and back, by its header;
// false for a header of another length than its command's.
bool frame_words(const uint8_t* h, uint32_t n, uint32_t* to_cc, uint32_t* from_cc) {
  int cmd = h[0];
  if (header_len(cmd) != int(n)) return false;
  uint32_t count = n == 5 ? uint32_t(h[3]) << 8 | h[4] : h[2];
  *to_cc = *from_cc = 0;
  switch (cmd) {
    case HIB_READ_P: case HIB_READ_X: case HIB_READ_Y: case HIB_READ_CORE: case HIB_READ_TESK:
    case HIB_READ_CC: *from_cc = count; break;
    case HIB_FILL_P: case HIB_FILL_X: case HIB_FILL_Y: *to_cc = 1; break;
    default: *to_cc = count; break;
  }
  return true;
}

// The select of converter c written again where the ports select it
// already, with its output drained (frame_at_once): the strobes stay down,
// so the byte marks drop and the drained output is let go, as select_out
// does.
inline void select_again(emu_board_state* b, emu_conv* c, uint8_t select) {
  if (b->port0 != select || b->sel != c || c->state == CV_BOOT_HELD || c->out_head < c->out_len)
    return select_out(b, select);
  c->byte_taken = 0;
  c->out_taken = 0;
  c->out.clear();
  c->out_head = c->out_len = 0;
}

// The deselect after a frame to converter c, strobe 4 up at most: where c
// is the converter the deselect selects (the first), it stays selected and
// this does what select_out does with no strobe rising.
inline void deselect(emu_board_state* b, emu_conv* c) {
  if (b->sel != c || (b->port0 & 0xfb) || c->state == CV_BOOT_HELD) return select_out(b, 0);
  b->port0 = 0;
  c->byte_taken = 0;
  c->out_taken = 0;
  if (c->out_head >= c->out_len) {
    c->out.clear();
    c->out_head = c->out_len = 0;
  }
}

// Whether a frame to converter c may be made in one call: it is ready with
// nothing under way or pending, its chip halted and the polls quiet.
bool frame_at_once(emu_board_state* b, const emu_conv* c) {
  // (the marks that must all be clear, tested as one)
  if (c->mute | c->refuse_in | c->hold_in | c->hdr_len | c->in_data | c->ack_pending | c->ack_held |
      c->service_after_ack | c->chip.service_request)
    return false;
  return c->state == CV_READY && c->out_head >= c->out_len && c->chip.debug_mode && polls_quiet(b);
}

// The host's wait for a status bit (hib_wait_status), its fast polls: true
// once the bits in mask are set (want) or clear.
bool wait_status_polls(emu_board_state* b, uint8_t mask, bool want) {
  for (int i = 0; i < 0xffff; i++)
    if (((board_in(b, 0) & mask) != 0) == want) return true;
  return false;
}

// The go frame (its byte and the two words of the start pair) as the link
// makes it, from the select to the deselect, where the converter is ready
// and idle, its chip halted and the polls quiet. Up to the last byte the
// handshakes find what they wait for and only hand the bytes to the
// parser, as board_send has them; the last byte starts the chip, and from
// there on every port access is made as the host makes it, each status
// poll with it (a running chip runs on at each). The acknowledge's waits
// pass at their first poll: the converter acknowledges with its output
// drained, and a stop during the frame asks for service only after the
// strobe falls. 1 made; 0 nothing done; -1 a wait that did not pass (the
// frame failed, as at the ports).
int board_go(emu_board_state* b, uint8_t select, const uint32_t* pair) {
  const int dev = (select >> 4) & 7;
  emu_conv* c = &b->conv[dev];
  if (!frame_at_once(b, c)) return 0;
  select_out(b, select);
  c->hdr[0] = HIB_GO;
  c->hdr_len = c->hdr_need = 1;
  frame_begin(c, dev);
  frame_word(c, dev, pair[0] & 0xffffff);
  c->done = 1;
  // The last byte: the start pair complete, the chip goes.
  b->data_to_cc = uint8_t(pair[1]);
  c->byte_taken = 1;
  frame_word(c, dev, pair[1] & 0xffffff);
  c->done = 2;
  frame_done(c, 1);
  byte_from_converter(b, c, select, 0);
  if (!polls_quiet(b)) {
    // (the strobe's rest: the status showing the byte taken, the release,
    // the status dropping it)
    b->port0 = uint8_t(select | 2);
    send_poll(b);
    select_out(b, select);
    send_poll(b);
  } else {
    c->byte_taken = 0;
  }
  b->data_to_cc = 0;
  int r = 1;
  if (!board_ack(b, select)) {
    select_out(b, uint8_t(select | 4));
    if (!wait_status_polls(b, 1, true)) r = -1;
    if (r == 1) {
      control_out(b, 64);
      if (!wait_status_polls(b, 1, false)) r = -1;
    }
    if (r == 1) control_out(b, 0);
  }
  select_out(b, 0);
  return r;
}

// A whole data frame as the link makes it, its ports in the same order:
// the select, the header and the words to the converter (write
// handshakes), the words from it (read handshakes), the acknowledge
// handshake, the deselect. Made here at once, the parser taking whole
// words, where every handshake would pass without a wait: the converter
// ready with nothing under way or pending, its chip halted and the polls
// quiet, which a data frame keeps them; a go goes to board_go. 1 made; 0
// nothing done, the ports left to the link; -1 a go that failed.
int board_frame(emu_board_state* b, uint8_t select, const uint8_t* head, uint32_t nhead,
                const uint32_t* to_cc, uint32_t n_to, uint32_t* from_cc, uint32_t n_from) {
  if ((select & 0x8f) || (b->port0 & 0x8f) || b->port2 != 0 || nhead == 0) return 0;
  if (head[0] == HIB_GO)
    return nhead == 1 && n_to == 2 && n_from == 0 ? board_go(b, select, to_cc) : 0;
  uint32_t want_to = 0, want_from = 0;
  if (!data_frame(head[0]) || !frame_words(head, nhead, &want_to, &want_from) ||
      want_to != n_to || want_from != n_from)
    return 0;
  int dev = (select >> 4) & 7;
  emu_conv* c = &b->conv[dev];
  if (!frame_at_once(b, c)) return 0;
  select_again(b, c, select);
  // (the header as the parser puts it together, the answer straight to
  // the host's words)
  if (nhead == 5) {
    memcpy(c->hdr, head, 5);
  } else {
    for (uint32_t i = 0; i < nhead; i++) c->hdr[i] = head[i];
  }
  c->hdr_len = c->hdr_need = int(nhead);
  c->sink = n_from ? from_cc : nullptr;
  frame_begin(c, dev);
  c->sink = nullptr;
  for (uint32_t i = 0; i < n_to && c->in_data; i++) {
    frame_word(c, dev, to_cc[i] & 0xffffff);
    if (++c->done >= c->need) frame_done(c, 1);
  }
  b->data_to_cc = 0;
  // The acknowledge: strobe 4 up takes no byte (the output is drained),
  // the strobe on port 2 up takes the acknowledge, then down (no stop is
  // owed a service by a data frame). Then the deselect.
  b->port0 = uint8_t(select | 4);
  b->data_from_cc = 0;
  c->byte_taken = 0;
  c->ack_pending = 0;
  c->ack_held = 0;
  deselect(b, c);
  return 1;
}

// The host's poll and service of a stopped chip (hib_poll_service): the
// status showing a request somewhere, the select, the status showing this
// converter's request alone, the select twice more, the acknowledge strobe
// on port 2 up, the status dropping the request, the strobe down. Where
// this converter's chip is halted and asks, the converter has nothing
// under way, and every other chip the polls look at is halted and quiet,
// no poll runs a chip and each finds what the host waits for: the port
// writes alone are made, and the polls' last look leaves nothing watched.
// 1 made; 0 nothing done, the ports left to the host.
int board_service(emu_board_state* b, uint8_t select) {
  if ((select & 0x8f) || (b->port0 & 0x8f) || b->port2 != 0) return 0;
  emu_conv* c = &b->conv[(select >> 4) & 7];
  if (c->mute || c->state != CV_READY || !c->chip.debug_mode || !c->chip.service_request ||
      c->service_after_ack || c->ack_held || c->hdr_len || c->in_data || c->byte_taken ||
      c->out_head < c->out_len)
    return 0;
  // (the status shows a request only of a chip the polls look at)
  const uint8_t mine = uint8_t(1u << (c - b->conv));
  if (!((b->watch | b->handed_out) & mine)) return 0;
  uint8_t scan = uint8_t((b->watch | b->handed_out) & ~mine);
  for (int k = 0; scan; k++, scan >>= 1) {
    const emu_conv& o = b->conv[k];
    if ((scan & 1) && (!o.chip.debug_mode || o.chip.service_request)) return 0;
  }
  // (the selects again change nothing; the strobe up takes the request
  // and any acknowledge, down owes no service, port 2 ends as it began)
  select_out(b, select);
  c->ack_pending = 0;
  c->ack_held = 0;
  c->chip.service_request = 0;
  b->watch = 0;
  return 1;
}

}  // namespace

int emu_board_service(uint8_t select) {
  if (!board_unshared) {
    std::lock_guard<emu_lock> guard(emu_system_lock());
    return board_service(get(), select);
  }
  return board_service(board_unshared, select);
}

int emu_board_ack(uint8_t select) {
  if (!board_unshared) {
    std::lock_guard<emu_lock> guard(emu_system_lock());
    return board_ack(get(), select);
  }
  return board_ack(board_unshared, select);
}

int emu_board_frame(uint8_t select, const uint8_t* head, uint32_t nhead, const uint32_t* to_cc,
                    uint32_t n_to, uint32_t* from_cc, uint32_t n_from) {
  if (!board_unshared) {
    std::lock_guard<emu_lock> guard(emu_system_lock());
    return board_frame(get(), select, head, nhead, to_cc, n_to, from_cc, n_from);
  }
  return board_frame(board_unshared, select, head, nhead, to_cc, n_to, from_cc, n_from);
}

uint8_t emu_board_in(int offset) {
  if (!board_unshared) return board_in_slow(offset);
  return board_in(board_unshared, offset);
}

void emu_board_out(int offset, uint8_t v) {
  if (!board_unshared) return board_out_slow(offset, v);
  board_out(board_unshared, offset, v);
}

uint32_t emu_board_recv_bytes(uint8_t select, uint8_t* bytes, uint32_t count) {
  if (!board_unshared) {
    std::lock_guard<emu_lock> guard(emu_system_lock());
    return board_recv(get(), select, bytes, count);
  }
  return board_recv(board_unshared, select, bytes, count);
}

uint32_t emu_board_send_bytes(uint8_t select, const uint8_t* bytes, uint32_t count) {
  if (!board_unshared) {
    std::lock_guard<emu_lock> guard(emu_system_lock());
    return board_send(get(), select, bytes, count);
  }
  return board_send(board_unshared, select, bytes, count);
}

int emu_board_idle_ms(unsigned ms) {
  std::lock_guard<emu_lock> guard(emu_system_lock());
  emu_board_state* b = get();
  if (!emu_exec_real_time()) return 0;
  int running = 0;
  for (auto& c : b->conv) running += !c.chip.debug_mode && !c.mute;
  if (!running) return 0;
  if (ms < EMU_BOARD_IDLE_MIN_MS) ms = EMU_BOARD_IDLE_MIN_MS;
  unsigned share = ms / unsigned(running) ? ms / unsigned(running) : 1;
  for (int k = 0; k < EMU_CONVERTERS; k++) {
    emu_conv& c = b->conv[k];
    if (c.chip.debug_mode || c.mute) continue;
    emu_exec_idle(&c.chip, share);
    // As after a poll: a stop during a frame asks for service after its
    // acknowledge, and the next status poll looks at the chip.
    if (frame_open(c)) defer_service(&c);
    b->watch |= uint8_t(1u << k);
  }
  return 1;
}

void emu_lock::shared() {
  shared_ = true;
  board_unshared = nullptr;
}

emu_chip* emu_board_chip(int dev) {
  emu_board_state* b = get();
  b->handed_out |= uint8_t(1u << (dev & 7));
  return &b->conv[dev & 7].chip;
}

emu_chip* emu_board_chip_state(int dev) { return &get()->conv[dev & 7].chip; }

// Marks a converter for the next status poll and gives it back.
static emu_conv* touched(int dev) {
  emu_board_state* b = get();
  b->watch |= uint8_t(1u << (dev & 7));
  return &b->conv[dev & 7];
}

void emu_board_attach_chip(int dev, const char* model, const emu_region* regions, int count) {
  emu_chip_attach(&touched(dev)->chip, model, regions, count);
}

void emu_board_set_mute(int dev, int mute) { touched(dev)->mute = mute ? 1 : 0; }
void emu_board_refuse_frame(int dev, int nth) { get()->conv[dev & 7].refuse_in = nth > 0 ? nth : 0; }

void emu_board_hold_frame(int dev, int nth, void (*hold)()) {
  emu_conv& c = get()->conv[dev & 7];
  c.hold_in = nth > 0 ? nth : 0;
  c.hold = hold;
}
void emu_board_set_rom_monitor(int dev, int on) { get()->conv[dev & 7].rom_monitor = on ? 1 : 0; }
void emu_board_converter_ready(int dev) {
  emu_conv* c = touched(dev);
  if (c->state == CV_READY || c->mute) return;
  conv_clear_io(c);
  c->state = CV_READY;
  c->xmem[EMU_CC_REVISION] = ROM_REVISION;
  c->core_scale = 6;
  c->tesk_scale = 3;
}

int emu_board_monitor_running(int dev) { return get()->conv[dev & 7].state == CV_READY; }

uint32_t emu_board_cc_word(int dev, int space, uint32_t address) {
  emu_board_state* b = get();
  emu_conv* c = &b->conv[dev & 7];
  if (space == HIB_CC_P && address < CC_PMEM) return pmem_read(c, address);
  return cc_read(c, space, address);
}

int emu_trace_count() { return get()->trace_len; }
const emu_frame* emu_trace_at(int i) {
  emu_board_state* b = get();
  if (i < 0 || i >= b->trace_len) return nullptr;
  return &b->trace[(b->trace_first + i) % TRACE_CAP];
}
void emu_trace_clear() {
  emu_board_state* b = get();
  b->trace_first = b->trace_len = 0;
  for (auto& c : b->conv) c.trace_slot = -1;
}

}  // namespace zelt
