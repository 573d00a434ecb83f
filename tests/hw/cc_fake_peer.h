// A scripted networked converter for client tests: accepts one connection on
// a free loopback port, records every frame it receives and answers each with
// the bytes the test's responder gives.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

typedef std::vector<uint8_t> cc_bytes;

struct cc_fake_peer {
  // Given the request frame, the raw bytes to send back (empty: send nothing,
  // {} with close_after: close the connection).
  std::function<cc_bytes(const cc_bytes&)> responder;
  bool close_instead = false;
  // When set, each answer goes out in two sends split at this byte.
  size_t split_at = 0;

  cc_fake_peer();
  ~cc_fake_peer();
  int port() const { return port_; }
  std::vector<cc_bytes> frames();
  // The request packets the frames carried.
  std::vector<cc_bytes> packets();

 private:
  void serve();
  int listen_fd_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::mutex mu_;
  std::vector<cc_bytes> frames_;
  std::thread thread_;
};

// A reply frame for a reply packet.
cc_bytes cc_frame_of(const cc_bytes& packet);
// A well-formed reply packet: address, 0, state, result, data.
cc_bytes cc_ok_reply(uint8_t state, const cc_bytes& data = {});
