// TCP over POSIX sockets for the converter client and the emulated
// converter's network face. Waits poll the socket and count time on the
// injectable clock, so no test waits for wall-clock seconds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

enum net_error {
  NET_OK = 0,
  NET_BAD_HOST = 1,     // neither a dotted address nor a name the resolver knows
  NET_NO_SOCKET = 2,
  NET_NO_CONNECT = 3,
};

// Connects to host:port (IPv4); the socket, or -1 with *err set.
int net_tcp_connect(const char* host, int port, net_error* err);
// Waits until the socket is writable (write_wait) or readable: 1 ready,
// 0 time-out, -1 error or hang-up with nothing to read.
int net_wait(int fd, bool write_wait, uint64_t timeout_ms);
// Sends all bytes: 0, or -1 on failure.
int net_send_all(int fd, const void* data, size_t len);
// Sends all bytes unless the peer does not take them within limit_ms of the
// clock: 0, or -1 on failure or when the limit passed. Between two tries it
// waits look_ms for room without touching the clock, so that a thread of its
// own may call it while a test moves an injected clock.
int net_send_within(int fd, const void* data, size_t len, uint64_t limit_ms, int look_ms);
// One receive: bytes received, 0 when the peer closed, -1 on failure.
long net_recv(int fd, void* data, size_t cap);
void net_close(int fd);

// Listens on 127.0.0.1:port (0 picks a free port); the socket or -1, with
// the port actually bound in *bound.
int net_listen_loopback(int port, int* bound);
// Accepts one pending connection; the socket, or -1.
int net_accept(int listen_fd);

}  // namespace plat
