// User-space stand-in of the board's kernel driver. It answers the driver's
// buffered control requests by driving the same I/O ports the direct path
// uses, doing a request's handshakes and waits itself.
#pragma once
#include <cstdint>

#include "platform/port_io.h"

namespace zelt {

// Opens the driver by name: a handle, or -1 when no driver is installed
// (no board) or the name is another.
int kdrv_open(const char* name);
void kdrv_close(int handle);
// One control request; buffers are little-endian and bounds-checked.
// 1 success, 0 failure (bad handle, code or buffer, or a handshake that
// timed out); *returned gets the bytes written to out.
int kdrv_control(int handle, uint32_t code, const uint8_t* in, uint32_t in_len, uint8_t* out,
                 uint32_t out_len, uint32_t* returned);

// Closed, of its own version, no request served yet (emu_reset).
void kdrv_reset();
// Tests: a driver of another version; the number of requests served.
void kdrv_set_version_word(uint32_t word);
uint32_t kdrv_request_count();

}  // namespace zelt
