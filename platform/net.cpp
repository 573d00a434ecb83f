#include "platform/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace plat {

static bool resolve(const char* host, in_addr* out) {
  if (inet_pton(AF_INET, host, out) == 1) return true;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
  *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

int net_tcp_connect(const char* host, int port, net_error* err) {
  in_addr addr;
  if (!host || !resolve(host, &addr)) {
    *err = NET_BAD_HOST;
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *err = NET_NO_SOCKET;
    return -1;
  }
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(uint16_t(port));
  sa.sin_addr = addr;
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd);
    *err = NET_NO_CONNECT;
    return -1;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  *err = NET_OK;
  return fd;
}

// An injected clock moves a millisecond a pass. The passes of its first
// NET_REAL_LOOK_MS each wait that long in poll too, so that a peer answering
// on another thread of a busy machine gets the processor, and its reply is
// taken as it comes; a wait that spun took the peer's time, and its
// time-out could run out in a few hundredths of a second of real time.
// Beyond them the clock runs on at once: a silent peer costs a second.
constexpr uint64_t NET_REAL_LOOK_MS = 1000;
// A real clock: the longest single wait in poll, between looks at the clock.
constexpr uint64_t NET_POLL_MAX_MS = 50;

int net_wait(int fd, bool write_wait, uint64_t timeout_ms) {
  if (fd < 0) return -1;
  uint64_t start = clock_ms();
  for (;;) {
    bool injected = clock_injected();
    uint64_t waited = clock_ms() - start;
    uint64_t left = waited < timeout_ms ? timeout_ms - waited : 0;
    int look = injected ? (waited < NET_REAL_LOOK_MS && left ? 1 : 0)
                        : int(left < NET_POLL_MAX_MS ? left : NET_POLL_MAX_MS);
    pollfd p{fd, short(write_wait ? POLLOUT : POLLIN), 0};
    int n = poll(&p, 1, look);
    if (n < 0 && errno != EINTR) return -1;
    if (n > 0) {
      if (p.revents & (write_wait ? POLLOUT : POLLIN)) return 1;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    }
    if (clock_ms() - start >= timeout_ms) return 0;
    if (injected) clock_sleep_ms(1);
  }
}

int net_send_all(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (net_wait(fd, true, 20000) != 1) return -1;
        continue;
      }
      return -1;
    }
    p += n;
    len -= size_t(n);
  }
  return 0;
}

int net_send_within(int fd, const void* data, size_t len, uint64_t limit_ms, int look_ms) {
  const char* p = static_cast<const char*>(data);
  uint64_t start = clock_ms();
  while (len > 0) {
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      len -= size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
    if (clock_ms() - start >= limit_ms) return -1;
    pollfd w{fd, POLLOUT, 0};
    if (poll(&w, 1, look_ms) < 0 && errno != EINTR) return -1;
  }
  return 0;
}

long net_recv(int fd, void* data, size_t cap) {
  for (;;) {
    ssize_t n = recv(fd, data, cap, 0);
    if (n < 0 && errno == EINTR) continue;
    return long(n);
  }
}

void net_close(int fd) {
  if (fd >= 0) close(fd);
}

int net_listen_loopback(int port, int* bound) {
  if (port < 0 || port > 65535) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(uint16_t(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    close(fd);
    return -1;
  }
  if (bound) *bound = ntohs(sa.sin_port);
  return fd;
}

int net_accept(int listen_fd) {
  int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

}  // namespace plat
