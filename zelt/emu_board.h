// The emulated Zelt host interface board: three I/O ports in front of up to
// eight command converters, each with its chip. Every port access is answered
// synchronously, so the board link's handshakes, frames, converter start-up
// and monitor download run exactly as against the real board.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "zelt/emu_chip.h"

namespace zelt {

constexpr int EMU_CONVERTERS = 8;
constexpr uint32_t EMU_BOARD_BASE = 0x100;  // where the board is jumpered

// Pseudo commands of the frame trace for the converter's start-up.
enum : int { EMU_EV_BOOTSTRAP = 0x100, EMU_EV_MONITOR = 0x101 };

// One frame as the converter saw it: the header as sent (address and count
// raw, before any register scaling), and the first data word in or out.
struct emu_frame {
  int dev;
  int cmd;
  uint32_t address;
  uint32_t count;
  uint32_t word0;
  int has_word0;
};

// Power-on: converters without a monitor, chips reset, trace empty, every
// test setting cleared.
void emu_board_power_on();
// The emulated hardware as at the process's start, for a process that runs
// many sessions (tests): behind every converter a fresh chip of the
// installed maker (of the default model, halted in debug mode, memory
// cleared), the board powered on, the bus direct, the driver closed and of
// its own version, chips' runs on emulated time and the converters' packet
// settings cleared. The board's time goes on.
void emu_reset();
uint32_t emu_board_base();
void emu_board_set_base(uint32_t base);

// The board's own time. The board answers every port access at once, so the
// waits of its protocol pass here and cost no wall-clock time.
uint64_t emu_board_time_ms();
void emu_board_pass_ms(unsigned ms);

// The one lock of the emulated system: every face (the board's ports, the
// converters' packets from the library or the TCP thread) holds it while it
// works on the board, the converters or the chips. While the process has no
// second face on a thread of its own it costs nothing and the ports skip it
// (shared() is called before such a thread starts); after that it is one
// atomic operation per access; a waiter yields.
class emu_lock {
 public:
  void lock() {
    if (!shared_) return;
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() {
    if (shared_) flag_.clear(std::memory_order_release);
  }
  // From here on the ports take the lock as well (emu_board.cpp).
  void shared();
  bool is_shared() const { return shared_; }

 private:
  bool shared_ = false;
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};
extern emu_lock emu_system_lock_instance;
inline emu_lock& emu_system_lock() { return emu_system_lock_instance; }

// The board's ports by offset 0..2.
uint8_t emu_board_in(int offset);
void emu_board_out(int offset, uint8_t value);
// The host's read handshakes for up to count bytes of the converter that
// select (a port 0 value) selects, as the ports would take them: the bytes
// taken, ending where the converter offers none.
uint32_t emu_board_recv_bytes(uint8_t select, uint8_t* bytes, uint32_t count);
// The host's write handshakes likewise: the bytes taken, ending before one
// that the converter might refuse or hold.
uint32_t emu_board_send_bytes(uint8_t select, const uint8_t* bytes, uint32_t count);
// The host's acknowledge handshake of the converter that select selects,
// made at once where it would pass without a wait and change nothing but
// what the handshake itself changes: 1 made, 0 left to the ports.
int emu_board_ack(uint8_t select);
// A whole frame of data to or from a halted chip (memory, registers, debug
// port, converter memory read), or the go that starts it, with its
// acknowledge, as the host's handshakes would make it from the select to
// the deselect, made at once where none of them would wait: the header's
// bytes, the words to the converter, the words it answers with (from the
// go's last byte on, every port access as the host makes it, the status
// polls that run the chip with them). 1 made, 0 nothing done (the ports
// are left to the host), -1 made up to a wait that did not pass.
int emu_board_frame(uint8_t select, const uint8_t* head, uint32_t nhead, const uint32_t* to_cc,
                    uint32_t n_to, uint32_t* from_cc, uint32_t n_from);
// The host's poll and service of the converter that select selects, its
// halted chip asking for service, as the host's status polls, selects and
// acknowledge strobe would make it, made at once where none of the polls
// would wait or run a chip. 1 made, 0 nothing done (the ports are left to
// the host).
int emu_board_service(uint8_t select);
// The host waits ms milliseconds: in real time the running chips run for
// that time, but EMU_BOARD_IDLE_MIN_MS at least, shared among them, and 1
// is returned; 0 when none runs or at the fixed rate (the host sleeps). A
// pass of the host's wait loop costs the chips a little each time; a longer
// one still answers sooner than a poll at its cap.
constexpr unsigned EMU_BOARD_IDLE_MIN_MS = 20;
int emu_board_idle_ms(unsigned ms);

// The chip of converter dev, for a holder that may run it: the board polls
// it from then on, as it does a chip its frames started.
emu_chip* emu_board_chip(int dev);
// The same for a holder that only reads and writes its memory and registers
// (a test's view of the chip): the board keeps polling only what its own
// frames started.
emu_chip* emu_board_chip_state(int dev);
// Attaches a chip of the named model, with the model's memory blocks, to
// converter dev: the link does it when it connects a device.
void emu_board_attach_chip(int dev, const char* model, const emu_region* regions, int count);

// Test settings: a converter that never answers; a converter with its
// monitor in ROM (no download, register scale factors 6 and 3).
void emu_board_set_mute(int dev, int mute);
void emu_board_set_rom_monitor(int dev, int on);
// The converter refuses the nth frame from now (1 the next one) and answers
// the others, so a test can fail one step of a multi-frame transfer.
void emu_board_refuse_frame(int dev, int nth);
// The converter calls hold as the nth frame from now starts, so a test can
// stop the process in the middle of a multi-frame transfer.
void emu_board_hold_frame(int dev, int nth, void (*hold)());
// A converter reached through its own packet interface runs its monitor from
// ROM, so the board's frames reach its chip too (scale factors 6 and 3).
void emu_board_converter_ready(int dev);
// 1 when the converter runs a monitor.
int emu_board_monitor_running(int dev);
// Converter memory (space 0 Y, 1 X, 2 P), as the monitor keeps it.
uint32_t emu_board_cc_word(int dev, int space, uint32_t address);

// The frame trace: the most recent frames, oldest first.
int emu_trace_count();
const emu_frame* emu_trace_at(int i);
void emu_trace_clear();

}  // namespace zelt
