// The command-converter client reading its converter's replies, through the
// transport library (libnuvlink.so beside this program finds the packet
// entry below) and over TCP.
//   Every request handed to the library is 3 to 8192 bytes long and carries
//   its checksum.
//   A read that succeeds gives exactly the words or bytes the replies held
//   (so nothing is read past a reply's length), and a version the last reply
//   held.
//   Over TCP, a status that succeeds came from a whole frame with its mark.
//
// Input: operations (a byte and its arguments) with the converter's replies
// (a length in two bytes, then the bytes) drawn from the same bytes as they
// are needed; when the input runs out, every packet is answered "no
// converter", which ends any loop.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "link/cc_client.h"
#include "platform/net.h"

namespace {

using fuzz::check;
using namespace hw;

const uint8_t* in_data;
size_t in_size, in_at;

int next_byte() { return in_at < in_size ? in_data[in_at++] : 0; }
uint32_t next16() { return uint32_t(next_byte()) << 8 | uint32_t(next_byte()); }
uint32_t next32() { return next16() << 16 | next16(); }

// What one operation's exchanges held.
struct exchange_rec {
  std::vector<uint8_t> request, reply;
};
std::vector<exchange_rec> exchanges;

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int listen_fd = -1, listen_port = 0;

}  // namespace

// The converter behind the transport library.
extern "C" int zelt_emu_cc_command(const unsigned char* request, unsigned char* reply) {
  int n = cc_request_length;
  check(n >= 3 && n <= CC_BUF_SIZE, "a request length out of range");
  unsigned sum = 0;
  for (int i = 1; i <= n - 2; i++) sum += request[i];
  check(request[n - 1] == uint8_t(sum), "a request without its checksum");
  exchange_rec rec;
  rec.request.assign(request, request + n);
  if (in_at >= in_size) {
    uint8_t none[4] = {request[0], request[1], 0, CC_NO_CONVERTER};
    memcpy(reply, none, 4);
    rec.reply.assign(none, none + 4);
    exchanges.push_back(rec);
    return 4;
  }
  // The length may claim more than the buffer; no more is written.
  uint32_t len = next16() & 0x3fff;
  uint32_t fill = len < uint32_t(CC_BUF_SIZE) ? len : uint32_t(CC_BUF_SIZE);
  for (uint32_t i = 0; i < fill; i++) reply[i] = uint8_t(next_byte());
  rec.reply.assign(reply, reply + fill);
  exchanges.push_back(rec);
  return int(len);
}

namespace {

// The words a successful read must have given, from the exchanges.
std::vector<uint32_t> words_replied() {
  std::vector<uint32_t> w;
  for (const exchange_rec& e : exchanges) {
    uint32_t first = uint32_t(e.request[2]) << 8 | e.request[3];
    uint32_t last = uint32_t(e.request[4]) << 8 | e.request[5];
    uint32_t k = (last - first + 1) & 0xffff;
    check(e.reply.size() >= 5 + 4 * size_t(k), "a read taken from a reply too short for it");
    for (uint32_t i = 0; i < k; i++) w.push_back(be32(e.reply.data() + 5 + 4 * i));
  }
  return w;
}

std::vector<uint8_t> bytes_replied() {
  std::vector<uint8_t> b;
  for (const exchange_rec& e : exchanges) {
    size_t k = size_t(e.request[8]) << 8 | e.request[9];
    check(e.reply.size() >= 10 + k, "a read taken from a reply too short for it");
    b.insert(b.end(), e.reply.begin() + 10, e.reply.begin() + 10 + long(k));
  }
  return b;
}

// One status over TCP: the peer's bytes, then the end of its stream.
void tcp_status() {
  size_t n = next16() & 0x3fff;
  std::string bytes;
  for (size_t i = 0; i < n && in_at < in_size; i++) bytes.push_back(char(next_byte()));
  check(cc_tcp_connect("127.0.0.1", listen_port) == CC_OK, "cannot connect to the peer");
  int peer = plat::net_accept(listen_fd);
  check(peer >= 0, "the peer does not accept");
  check(bytes.empty() || plat::net_send_all(peer, bytes.data(), bytes.size()) == 0,
        "the peer cannot send");
  shutdown(peer, SHUT_WR);
  int state = -1;
  int r = cc_status(0, &state);
  if (r == CC_OK) {
    const uint8_t* f = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t total = bytes.size() >= 4 ? size_t(f[2]) << 8 | f[3] : 0;
    check(bytes.size() >= 7 && f[1] == 0xFE && total >= 7 && total <= bytes.size(),
          "a status taken from a broken frame");
    check(state == f[5], "a status other than the frame's");
  }
  close(peer);
  cc_close_link();
  cc_select_interface("usb");
}

void one_operation() {
  exchanges.clear();
  int address = next_byte() & 1 ? 0 : next_byte();
  switch (next_byte() % 15) {
    case 0: {
      int state;
      cc_status(address, &state);
      break;
    }
    case 1: {
      int major = -1, minor = -1;
      if (cc_version(address, &major, &minor) == CC_OK) {
        const std::vector<uint8_t>& r = exchanges.back().reply;
        check(r.size() >= 6 && major == r[5] && minor == r[4], "a version the reply did not hold");
      }
      break;
    }
    case 2: cc_go(address); break;
    case 3: cc_go_from(address, next32()); break;
    case 4: cc_stop(address); break;
    case 5: cc_reset_user(address); break;
    case 6: cc_reset_debug(address); break;
    case 7: cc_step(address, long(next16()) * 3); break;
    case 8: {
      int count = int(next16() % 300);
      std::vector<uint32_t> words(size_t(count) + 1, 0xdeadbeef);
      if (cc_read_block(address, next16(), count, words.data()) == CC_OK) {
        std::vector<uint32_t> want = words_replied();
        words.resize(want.size());
        check(words == want, "a read of words gives words the replies did not hold");
      }
      break;
    }
    case 9: {
      int count = int(next16() % 300);
      std::vector<uint32_t> words(size_t(count) + 1, 0x123456);
      cc_write_block(address, next16(), count, words.data());
      break;
    }
    case 10: {
      long count = long(next16() % 20000);
      std::vector<uint8_t> bytes(size_t(count) + 1, 0xee);
      if (cc_read_bytes(address, next32(), next_byte(), next_byte(), count, bytes.data()) == CC_OK) {
        std::vector<uint8_t> want = bytes_replied();
        bytes.resize(want.size());
        check(bytes == want, "a read of bytes gives bytes the replies did not hold");
      }
      break;
    }
    case 11: {
      long count = long(next16() % 20000);
      std::vector<uint8_t> bytes(size_t(count) + 1, 0x5a);
      cc_write_bytes(address, next32(), next_byte(), next_byte(), count, bytes.data());
      break;
    }
    case 12: {
      int stopped;
      cc_poll_stopped(address, &stopped);
      break;
    }
    case 13: {
      uint8_t codes[256];
      int count = next_byte();
      for (int i = 0; i < count; i++) codes[i] = uint8_t(next_byte());
      cc_send_chain(count, codes);
      cc_server_speed(address, next32());
      break;
    }
    default: tcp_status(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  listen_fd = plat::net_listen_loopback(0, &listen_port);
  if (listen_fd < 0) fuzz::fail("cannot listen on the loopback");
  if (cc_select_interface("usb") != CC_NO_CONVERTER || !cc_library_loaded())
    fuzz::fail("the transport library beside this program is not loaded");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  in_data = data;
  in_size = size;
  in_at = 0;
  for (int ops = 0; in_at < in_size && ops < 64; ops++) one_operation();
  cc_chain_length = 0;
  cc_clock_code = 8;
  memset(cc_stop_pending, 0, sizeof cc_stop_pending);
  return 0;
}
