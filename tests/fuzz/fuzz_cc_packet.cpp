// The emulated command converter's packet face (what the transport library
// hands over), one packet after another.
//   Every packet gets a reply of 4 to 8192 bytes that starts with the
//   packet's head and command bytes.
//   A packet refused with a result code changes nothing on its chip.
//   A read of words replies with exactly the words asked for.
//
// Input: packets, each after its length in two bytes (big-endian).
#include <cstring>
#include <memory>

#include "fuzz/fuzz_env.h"
#include "zelt/emu_cc_face.h"

namespace {

using fuzz::check;

fuzz::target_state before, after;

void one_packet(const uint8_t* p, size_t n) {
  // A copy of exactly the packet, so that a read past it is seen.
  std::unique_ptr<uint8_t[]> q(new uint8_t[n ? n : 1]);
  if (n) memcpy(q.get(), p, n);
  static uint8_t reply[8192];
  bool chip0 = n > 0 && q[0] == 0x55;
  if (chip0) fuzz::snapshot(&before);
  int len = zelt::emu_cc_command(q.get(), n, reply);
  check(len >= 4 && len <= 8192, "a reply length out of range");
  check(n < 1 || reply[0] == q[0], "the reply's head is not the packet's");
  check(n < 2 || reply[1] == q[1], "the reply's command is not the packet's");
  if (reply[3] != 0) {
    check(len == 4, "a refusal carries more than its result code");
    if (chip0) {
      fuzz::snapshot(&after);
      fuzz::check_same(before, after, "a refused packet changed the chip");
    }
    return;
  }
  if (n >= 7 && q[1] == 0x30) {
    uint32_t first = uint32_t(q[2]) << 8 | q[3], last = uint32_t(q[4]) << 8 | q[5];
    check(len == int(5 + 4 * (last - first + 1)), "a read of words replies another length");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 2 <= size) {
    size_t n = size_t(data[at]) << 8 | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    one_packet(data + at, n);
    at += n;
  }
  fuzz::fresh_device();
  return 0;
}
