// The emulated command converter's network face: a stream of frames over
// a real loopback connection, then the end of the stream.
//   Each whole frame up to the first malformed or unfinished one gets one
//   reply frame, in order, with the frame's head byte, the 0xFE mark and its
//   own length; nothing else comes back, and the face closes the connection.
//
// Input: the bytes the client sends.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fuzz/fuzz_env.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "zelt/emu_cc_face.h"

namespace {

using fuzz::check;

int port = -1;

// The request frames the face answers before it stops reading.
std::vector<uint8_t> answered_heads(const uint8_t* d, size_t n) {
  std::vector<uint8_t> heads;
  size_t at = 0;
  while (n - at >= 4) {
    size_t total = size_t(d[at + 2]) << 8 | d[at + 3];
    if (d[at + 1] != 0xFE || total < 6 || total > 8192 + 3 || n - at < total) break;
    heads.push_back(d[at]);
    at += total;
  }
  return heads;
}

// Everything the face sends until it closes; ten seconds without a byte is
// a hang. The face's time limits run on the process's clock, here a test
// clock that nothing else moves while the client waits: a second of it
// passes with each second of waiting. Else a connection someone else made
// to the face's port and left idle would hold the face for good, and this
// client behind it.
std::string read_all(int fd) {
  std::string out;
  char buf[8192];
  int silent = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) fuzz::fail("cannot wait for the network face");
    if (ready == 0) {
      if (++silent == 10) fuzz::fail("the network face neither answers nor closes");
      plat::clock_sleep_ms(1000);
      continue;
    }
    silent = 0;
    ssize_t got = recv(fd, buf, sizeof buf, 0);
    if (got <= 0) return out;
    out.append(buf, size_t(got));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  port = zelt::emu_cc_tcp_start(0);
  if (port <= 0) fuzz::fail("the network face does not start");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::net_error err;
  int fd = plat::net_tcp_connect("127.0.0.1", port, &err);
  check(fd >= 0, "cannot connect to the network face");
  check(size == 0 || plat::net_send_all(fd, data, size) == 0, "cannot send to the network face");
  shutdown(fd, SHUT_WR);
  std::string replies = read_all(fd);
  close(fd);
  std::vector<uint8_t> heads = answered_heads(data, size);
  size_t at = 0, k = 0;
  while (at < replies.size()) {
    check(replies.size() - at >= 7, "a reply frame shorter than its header and result");
    const uint8_t* f = reinterpret_cast<const uint8_t*>(replies.data()) + at;
    size_t total = size_t(f[2]) << 8 | f[3];
    check(f[1] == 0xFE, "a reply frame without its mark");
    check(total >= 7 && total <= replies.size() - at, "a reply frame of a wrong length");
    check(k < heads.size(), "more replies than whole frames sent");
    check(f[0] == heads[k], "a reply to another frame");
    at += total;
    k++;
  }
  check(k == heads.size(), "a whole frame without its reply");
  fuzz::fresh_device();
  return 0;
}
