// The emulated converter's network face serves one client at a time: a
// client that does not complete a frame, does not take its replies, or sits
// idle while another client waits, is dropped after five seconds of the
// face's clock (a test's clock here, moved by the test).
#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/net.h"
#include "zelt/emu_board.h"
#include "zelt/emu_cc_face.h"

namespace {

// The face's thread outlives the tests, and so does the clock it reads.
plat::clock_source face_clock{0};

// A whole frame the face answers (an unknown command gets its result code):
// head byte, mark, total length 6, the packet's bytes 1 on.
const uint8_t whole_frame[6] = {0x55, 0xFE, 0x00, 0x06, 0x77, 0x77};

class TcpFace : public ::testing::Test {
 protected:
  static int port;
  static void SetUpTestSuite() {
    zelt::emu_board_power_on();
    plat::clock_inject(&face_clock);
    port = zelt::emu_cc_tcp_start(0);
  }
  static void TearDownTestSuite() { plat::clock_inject(nullptr); }

  // A client, closed when the test ends however it ends: a connection the
  // face still serves would hold it for the next test.
  struct conn {
    int fd;
    conn() {
      plat::net_error err;
      fd = plat::net_tcp_connect("127.0.0.1", port, &err);
      EXPECT_GE(fd, 0);
    }
    ~conn() { plat::net_close(fd); }
    operator int() const { return fd; }
  };
  static void send_bytes(int fd, const uint8_t* data, size_t n) {
    ASSERT_EQ(plat::net_send_all(fd, data, n), 0);
  }
  // One reply frame: true when it came whole, false when the face closed.
  static bool reply(int fd) {
    uint8_t buf[8192];
    size_t have = 0, total = 4;
    while (have < total) {
      long n = plat::net_recv(fd, buf + have, total - have);
      if (n <= 0) return false;
      have += size_t(n);
      if (have == 4) total = size_t(buf[2]) << 8 | buf[3];
      if (total < 4 || total > sizeof buf) return false;
    }
    return buf[0] == whole_frame[0] && buf[1] == 0xFE;
  }
  // Moves the face's clock on a second at a time, giving the face a moment
  // to look after each step, until fd has something to read (a reply, or
  // the end of its connection): the seconds it took, or -1 after a minute.
  static int seconds_until_readable(int fd) {
    for (int s = 1; s <= 60; s++) {
      plat::clock_sleep_ms(1000);
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 200) > 0) return s;
    }
    return -1;
  }
};

int TcpFace::port = -1;

TEST_F(TcpFace, ClientSilentInTheMiddleOfAFrameIsDropped) {
  ASSERT_GT(port, 0);
  conn a;
  // Four seconds of silence inside a frame are not enough.
  send_bytes(a, whole_frame, 3);
  plat::clock_sleep_ms(4000);
  send_bytes(a, whole_frame + 3, 3);
  EXPECT_TRUE(reply(a));
  // Five are.
  send_bytes(a, whole_frame, 3);
  int s = seconds_until_readable(a);
  ASSERT_GE(s, 5);
  EXPECT_FALSE(reply(a)) << "still connected";
}

TEST_F(TcpFace, ClientTricklingAFrameIsDropped) {
  ASSERT_GT(port, 0);
  conn a;
  // A byte every three seconds is never five seconds of silence, but the
  // frame is not whole five seconds after its first byte.
  send_bytes(a, whole_frame, 1);
  size_t sent = 1;
  for (; sent < sizeof whole_frame; sent++) {
    plat::clock_sleep_ms(3000);
    pollfd p{a, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) break;
    // Once dropped, the face has closed its end: the byte may go nowhere.
    send(a, whole_frame + sent, 1, MSG_NOSIGNAL);
  }
  EXPECT_LT(sent, sizeof whole_frame);
  EXPECT_FALSE(reply(a)) << "the trickled frame was served";
}

// Requests for 64 program words, each answered with a frame of 264 bytes.
const uint8_t read_frame[10] = {0x55, 0xFE, 0x00, 0x0A, 0x30, 0x00, 0x00, 0x00, 0x3F, 0x6F};

TEST_F(TcpFace, ClientThatTakesNoRepliesIsDropped) {
  ASSERT_GT(port, 0);
  conn a;
  // Requests without a read until the face takes no more: its replies
  // have filled the connection and it waits to send one.
  ASSERT_EQ(fcntl(a, F_SETFL, fcntl(a, F_GETFL) | O_NONBLOCK), 0);
  size_t at = 0;  // where in its frame the stream of requests is
  for (;;) {
    long n = send(a, read_frame + at, sizeof read_frame - at, MSG_NOSIGNAL);
    if (n > 0) {
      at = (at + size_t(n)) % sizeof read_frame;
      continue;
    }
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
    pollfd p{a, POLLOUT, 0};
    if (poll(&p, 1, 500) == 0) break;
  }
  // Another client is served once the reply has waited five seconds.
  conn b;
  send_bytes(b, whole_frame, 6);
  int s = seconds_until_readable(b);
  ASSERT_GE(s, 5);
  EXPECT_TRUE(reply(b));
}

TEST_F(TcpFace, IdleClientIsDroppedOnlyWhileAnotherWaits) {
  ASSERT_GT(port, 0);
  conn a;
  send_bytes(a, whole_frame, 6);
  EXPECT_TRUE(reply(a));
  // Alone, an idle client keeps the face as long as it likes.
  plat::clock_sleep_ms(60000);
  send_bytes(a, whole_frame, 6);
  EXPECT_TRUE(reply(a));
  // Another client comes: after five idle seconds the first one goes and
  // the other one is served.
  conn b;
  send_bytes(b, whole_frame, 6);
  int s = seconds_until_readable(b);
  ASSERT_GE(s, 5);
  EXPECT_TRUE(reply(b));
  EXPECT_FALSE(reply(a)) << "the idle client is still connected";
}

// Clients that wait behind an idle one, silent or with one byte of a frame
// sent while they waited: a silent one has been idle since it came, and a
// frame's limit runs from its first byte, not from the client's turn; so
// sixteen of them (as many as the face takes from the listen queue while it
// serves another: the next client waits there) hold the next client about
// one limit in all, not one each (80 s).
TEST_F(TcpFace, WaitingClientsCostTheNextOneTheLimitInAll) {
  ASSERT_GT(port, 0);
  for (size_t sent : {0, 1}) {
    SCOPED_TRACE(sent ? "one byte of a frame" : "silent");
    conn a;
    send_bytes(a, whole_frame, 6);
    EXPECT_TRUE(reply(a));
    conn waiting[16];
    for (conn& c : waiting)
      if (sent) send_bytes(c, whole_frame, sent);
    conn b;
    send_bytes(b, whole_frame, 6);
    int s = seconds_until_readable(b);
    ASSERT_GE(s, 5);
    EXPECT_LT(s, 10) << "each waiting client held the face for its own limit";
    EXPECT_TRUE(reply(b));
    for (conn& c : waiting) EXPECT_FALSE(reply(c)) << "a waiting client was served";
  }
}

}  // namespace
