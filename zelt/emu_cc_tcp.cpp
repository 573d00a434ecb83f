#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "zelt/emu_board.h"
#include "zelt/emu_cc_face.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace zelt {

namespace {

// The converter serves one client at a time: a client that does not
// complete a frame, does not take a reply, or sits idle while another client
// waits, is dropped after this long.
constexpr uint64_t FACE_IDLE_MS = 5000;
// While a client is timed, the face looks at the clock this often: the
// clock may be a test's, which moves without the face's own waits.
constexpr int FACE_LOOK_MS = 20;

// The clients that wait, taken from the listen queue as they come, with the
// time each came and the time its first byte was seen: a client that has
// sent nothing since it came has been idle all that time, and a frame's
// limit runs from its first byte, whether it came while the client waited
// or not; so a row of idle clients, or of clients with an unfinished frame,
// costs the next client one limit in all, not one each. A byte there at the
// first look at a client may have come with it: it counts from its arrival.
// Beyond this many, clients wait in the listen queue: one seen there came
// when it was first seen, not when there was room for it. Only the face's
// thread touches them.
constexpr uint64_t NOT_SEEN = UINT64_MAX;
struct waiting_client {
  int fd;
  uint64_t came;
  uint64_t first_byte;
  bool looked;  // polled at least once
};
constexpr size_t FACE_WAITING_MAX = 16;
std::deque<waiting_client> waiting;
uint64_t queued_since = NOT_SEEN;

void take_waiting(int listen_fd, uint64_t now) {
  int fd = plat::net_accept(listen_fd);
  if (fd >= 0) waiting.push_back({fd, queued_since != NOT_SEEN ? queued_since : now, NOT_SEEN, false});
  queued_since = NOT_SEEN;
}

}  // namespace

// One connection, the client c: frames in, frames out, until the peer
// closes or is dropped. A frame is packet byte 0, 0xFE, the total length
// (big-endian), packet bytes 1 on.
static void serve_connection(const waiting_client& c, int listen_fd) {
  int fd = c.fd;
  std::vector<uint8_t> in;
  std::vector<uint8_t> packet(8192), reply(8192), frame(8192 + 3);
  uint8_t buf[4096];
  uint64_t quiet_since = c.came;  // the last byte, or the connection's arrival
  uint64_t frame_since = 0;       // the first byte of the frame not yet whole
  uint64_t sent_waiting = c.first_byte;  // the first byte, when it came while waiting
  bool first_look = !c.looked;
  // This connection, the listen queue (while there is room, or until a
  // client is seen there), and the waiting clients whose first byte has not
  // been seen yet (a negative fd is not looked at).
  pollfd p[2 + FACE_WAITING_MAX];
  for (;;) {
    bool timed = !in.empty() || !waiting.empty();
    bool room = waiting.size() < FACE_WAITING_MAX;
    p[0] = {fd, POLLIN, 0};
    p[1] = {room || queued_since == NOT_SEEN ? listen_fd : -1, POLLIN, 0};
    size_t looked = 0;
    for (const waiting_client& w : waiting)
      p[2 + looked++] = {w.first_byte == NOT_SEEN ? w.fd : -1, POLLIN, 0};
    int ready = poll(p, nfds_t(2 + looked), timed ? FACE_LOOK_MS : -1);
    if (ready < 0 && errno != EINTR) break;
    uint64_t now = plat::clock_ms();
    bool at_first_look = first_look && ready >= 0;
    if (ready >= 0) first_look = false;
    for (size_t i = 0; ready >= 0 && i < looked; i++) {
      waiting_client& w = waiting[i];
      if (p[2 + i].fd < 0) continue;
      if (p[2 + i].revents) w.first_byte = w.looked ? now : w.came;
      w.looked = true;
    }
    if (ready > 0 && (p[1].revents & POLLIN)) {
      if (room)
        take_waiting(listen_fd, now);
      else
        queued_since = now;
    }
    // A frame is whole within the limit of its first byte, however its
    // bytes trickle in.
    if (!in.empty() && now - frame_since >= FACE_IDLE_MS) break;
    if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      // Idle while another client waits: since the later of its last byte
      // and the first waiting client's arrival.
      if (!waiting.empty() && now - std::max(quiet_since, waiting.front().came) >= FACE_IDLE_MS) break;
      continue;
    }
    long n = plat::net_recv(fd, buf, sizeof buf);
    if (n <= 0) break;
    quiet_since = now;
    if (in.empty()) frame_since = sent_waiting != NOT_SEEN ? sent_waiting : at_first_look ? c.came : now;
    sent_waiting = NOT_SEEN;
    in.insert(in.end(), buf, buf + n);
    while (in.size() >= 4) {
      size_t total = size_t(in[2]) << 8 | in[3];
      if (in[1] != 0xFE || total < 6 || total > 8192 + 3) {
        plat::net_close(fd);
        return;
      }
      if (in.size() < total) break;
      packet[0] = in[0];
      memcpy(packet.data() + 1, in.data() + 4, total - 4);
      size_t plen = total - 3;
      in.erase(in.begin(), in.begin() + long(total));
      // The bytes behind it, which came now, start the next frame.
      frame_since = now;
      int rlen = emu_cc_command(packet.data(), plen, reply.data());
      size_t out = size_t(rlen) + 3;
      frame[0] = reply[0];
      frame[1] = 0xFE;
      frame[2] = uint8_t(out >> 8);
      frame[3] = uint8_t(out);
      memcpy(frame.data() + 4, reply.data() + 1, size_t(rlen) - 1);
      // A client that does not take its replies holds the face no longer
      // than one that goes silent.
      if (plat::net_send_within(fd, frame.data(), out, FACE_IDLE_MS, FACE_LOOK_MS) != 0) {
        plat::net_close(fd);
        return;
      }
    }
  }
  plat::net_close(fd);
}

static void serve(int listen_fd) {
  for (;;) {
    if (waiting.empty()) {
      pollfd p{listen_fd, POLLIN, 0};
      if (poll(&p, 1, -1) > 0) take_waiting(listen_fd, plat::clock_ms());
      continue;
    }
    // One client at a time, as the converter serves one debugger.
    waiting_client c = waiting.front();
    waiting.pop_front();
    serve_connection(c, listen_fd);
  }
}

int emu_cc_tcp_start(int port) {
  int bound = 0;
  int fd = plat::net_listen_loopback(port, &bound);
  if (fd < 0) return -1;
  // From here on the board's ports and this thread's packets can meet.
  emu_system_lock().shared();
  // The face lives as long as the process; the thread is never joined.
  std::thread(serve, fd).detach();
  return bound;
}

int emu_cc_tcp_start_from_env() {
  const char* text = getenv("ZELT_EMU_TCP");
  if (!text || !*text) return 0;
  char* end = nullptr;
  long port = strtol(text, &end, 10);
  if (*end || port < 1 || port > 65535) return -1;
  return emu_cc_tcp_start(int(port)) > 0 ? 1 : -1;
}

}  // namespace zelt
