// The emulated command converters' packet face and network face, and the run
// control of the emulated chip that both faces and the board frames share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelt/emu_chip.h"

namespace zelt {

constexpr int EMU_CC_VERSION_MAJOR = 2;
constexpr int EMU_CC_VERSION_MINOR = 5;
constexpr uint32_t EMU_TRACE_BIT = 0x10;  // oscr trace mode of the built-in cores

// Run control of the chip. A running chip executes its program (debug_port.h)
// a slice at a time, on each poll of its state, until it stops or is stopped;
// then it raises its service request.
void emu_cc_chip_go(emu_chip* chip, uint32_t opilr, uint32_t opdbr);
void emu_cc_chip_step(emu_chip* chip, uint32_t count);
void emu_cc_chip_stop(emu_chip* chip);

// The converters' packet settings (speeds, chain) as at power-on (emu_reset).
void emu_cc_reset();

// Length of the request packet at the start of data (from its command and
// count fields), 0 when it cannot be told or is longer than avail.
size_t emu_cc_packet_length(const uint8_t* data, size_t avail);
// Answers one request packet of avail bytes at most; the reply length
// (reply holds at least 8192 bytes). Safe to call from the network thread.
int emu_cc_command(const uint8_t* request, size_t avail, uint8_t* reply);

// Starts the network face on 127.0.0.1:port on a thread of its own; the
// port actually bound (port 0 picks a free one), or -1.
int emu_cc_tcp_start(int port);
// Starts it when the environment names a port (ZELT_EMU_TCP=PORT); 1 when
// started, 0 when not asked for, -1 when the port could not be served.
int emu_cc_tcp_start_from_env();

}  // namespace zelt

// Entry of the transport library: the library finds it in the program that
// loaded it, so its packets reach this process's emulated system.
extern "C" int zelt_emu_cc_command(const unsigned char* request, unsigned char* reply);
