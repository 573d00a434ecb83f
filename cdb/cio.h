// The target C library service: a DSP program built with the target C
// library places each file or console request in its memory and calls its
// send entry, then calls its receive entry for the answer. Stopped at these
// entries, the debugger carries the request out on host files and writes the
// answer back (cio_service, cdb/cdb.h). This header is the service's inside:
// the protocol step and the host file table of a device.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct dbg_state;
struct cio_words;

// Request codes, the first word of every request.
enum : uint32_t {
  CIO_OPEN = 0, CIO_CLOSE = 1, CIO_READ = 2, CIO_WRITE = 3,
  CIO_SEEK = 4, CIO_REMOVE = 5, CIO_RENAME = 6, CIO_ACCESS = 7,
};

// Protocol states: what the next part of a request is.
enum : int32_t {
  CIO_IDLE = 0, CIO_OPEN_NAME = 1, CIO_READ_TAKEN = 2, CIO_WRITE_DATA = 3,
  CIO_REMOVE_NAME = 4, CIO_RENAME_OLD = 5, CIO_RENAME_NEW = 6, CIO_ACCESS_NAME = 7,
};

// Target open flags.
enum : uint32_t {
  CIO_O_ACCESS = 0x3, CIO_O_APPEND = 0x4, CIO_O_CREATE = 0x8, CIO_O_TRUNC = 0x10, CIO_O_BINARY = 0x20,
};

// Longest file name a request may carry.
constexpr int CIO_NAME_MAX = 255;

// Bytes one target word carries in binary transfers on the current device;
// 0 for a family the service does not serve.
int cio_bytes_per_word();
// The target's error code of a host errno value.
int32_t cio_errno_to_target(int host_errno);
// The error code of an open that failed: the code of its errno, or where
// that has none (-1, which a target reads as no error), the nearest code
// the target knows.
int32_t cio_open_error_code(int host_errno);

// Grows a buffer to hold at least words words (all zeroed when it grows);
// 0 when memory runs out.
int cio_buffer_reserve(cio_words* buffer, int32_t words);

// One protocol step on a device's state: takes the request when one is
// ready and answers it as its state asks. 0 when memory ran out.
int cio_service_request(dbg_state* st);

// Host files of the table on target descriptors. Each answers -1 with errno
// set on failure (cio_open -2 when memory ran out); errno is cleared before
// each host call.
int cio_open(dbg_state* st, const char* name, uint32_t target_flags);
// The host open of a file for the target (also when a state file opens the
// table again): it never waits, as opening a named pipe waits for its other
// end, and what is not a regular file stays without waits for reads and
// writes too, so that the debugger never hangs on a target's file.
int cio_host_open(const char* path, int flags, int mode);
int cio_close(dbg_state* st, int32_t fd);
// One character to the target's standard output, and one from its standard
// input (-1 at its end), as writes and reads on descriptors 1 and 0 do.
void cio_console_put(dbg_state* st, unsigned char c);
int32_t cio_console_get(dbg_state* st);

}  // namespace DSP_NS
