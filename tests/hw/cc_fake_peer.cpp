/*
 * Plays the converter's end of a loopback connection on a background thread. The thread cuts the
 * received byte stream into frames, records each one and sends back what the responder returns.
 * The recorded list is shared with the test's thread under mu_. The destructor wakes and joins the
 * thread before it closes the descriptors that thread polls.
 */
#include "cc_fake_peer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/net.h"

cc_fake_peer::cc_fake_peer() {
  responder = [](const cc_bytes&) { return cc_frame_of(cc_ok_reply(4)); };
  listen_fd_ = plat::net_listen_loopback(0, &port_);
  if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { serve(); });
}

cc_fake_peer::~cc_fake_peer() {
  if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
  }
  thread_.join();
  plat::net_close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
}

std::vector<cc_bytes> cc_fake_peer::frames() {
  std::lock_guard<std::mutex> lock(mu_);
  return frames_;
}

std::vector<cc_bytes> cc_fake_peer::packets() {
  std::vector<cc_bytes> out;
  for (const cc_bytes& f : frames()) {
    cc_bytes p;
    p.push_back(f[0]);
    // Skips the marker and the two length bytes, undoing cc_frame_of.
    p.insert(p.end(), f.begin() + 4, f.end());
    out.push_back(p);
  }
  return out;
}

void cc_fake_peer::serve() {
  int fd = -1;
  cc_bytes buf;
  for (;;) {
    pollfd p[2] = {{wake_[0], POLLIN, 0}, {fd >= 0 ? fd : listen_fd_, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[0].revents) break;
    if (!p[1].revents) continue;
    if (fd < 0) {
      fd = plat::net_accept(listen_fd_);
      continue;
    }
    uint8_t tmp[9000];
    long n = plat::net_recv(fd, tmp, sizeof tmp);
    if (n <= 0) {
      plat::net_close(fd);
      fd = -1;
      continue;
    }
    buf.insert(buf.end(), tmp, tmp + n);
    // One receive may hold part of a frame or several, so an incomplete tail waits in buf for more
    // bytes.
    while (buf.size() >= 4) {
      size_t total = size_t(buf[2]) << 8 | buf[3];
      if (total < 4 || buf.size() < total) break;
      cc_bytes frame(buf.begin(), buf.begin() + long(total));
      buf.erase(buf.begin(), buf.begin() + long(total));
      {
        // The lock ends before the responder runs, so a responder may itself call frames().
        std::lock_guard<std::mutex> lock(mu_);
        frames_.push_back(frame);
      }
      if (close_instead) {
        plat::net_close(fd);
        fd = -1;
        buf.clear();
        break;
      }
      cc_bytes out = responder(frame);
      if (split_at > 0 && out.size() > split_at) {
        plat::net_send_all(fd, out.data(), split_at);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        plat::net_send_all(fd, out.data() + split_at, out.size() - split_at);
      } else if (!out.empty()) {
        plat::net_send_all(fd, out.data(), out.size());
      }
    }
  }
  plat::net_close(fd);
}

cc_bytes cc_frame_of(const cc_bytes& packet) {
  cc_bytes f;
  // Four header bytes plus the packet without its first byte: a 4-byte packet gives 7, sent as 00
  // 07. The packet must not be empty.
  size_t total = packet.size() + 3;
  f.reserve(total);
  f.push_back(packet[0]);
  f.push_back(0xFE);
  f.push_back(uint8_t(total >> 8));
  f.push_back(uint8_t(total));
  f.insert(f.end(), packet.begin() + 1, packet.end());
  return f;
}

cc_bytes cc_ok_reply(uint8_t state, const cc_bytes& data) {
  // The vector starts zeroed, which leaves bytes 1 and 3 at 0.
  cc_bytes p(4 + data.size());
  p[0] = 0x55;
  p[2] = state;
  std::copy(data.begin(), data.end(), p.begin() + 4);
  return p;
}
