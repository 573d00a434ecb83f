// The converter client against a scripted networked converter: the bytes of
// every packet and frame, the interface keywords and the result codes of bad
// replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cc_fake_peer.h"
#include "platform/clock.h"
#include "link/cc_client.h"
#include "process_reset.h"

using namespace hw;

namespace {

// Fixture for tests that drive the client over a real loopback socket. The client keeps its link,
// pending stops, clock code and chain in globals, so SetUp puts them back to a known state before
// a test looks at its packets.
class CcClient : public ::testing::Test {
 protected:
  void SetUp() override {
    process_reset();
    cc_close_link();
    memset(cc_stop_pending, 0, sizeof cc_stop_pending);
    cc_clock_code = 8;
    cc_chain_length = 0;
  }
  // A null clock gives the real one back, so a test that injected a clock of its own does not
  // leave it in use for the next test.
  void TearDown() override {
    cc_close_link();
    plat::clock_inject(nullptr);
  }
  // The assertion returns only from this helper: after a failed connect the calling test still
  // runs on, without a link.
  void connect(cc_fake_peer& peer) {
    std::string text = "E:127.0.0.1:" + std::to_string(peer.port());
    ASSERT_EQ(cc_select_interface(text.c_str()), CC_OK);
  }
};

// One client call and the exact packet it must send. A plain function pointer takes only lambdas
// without captures, which is why the read buffers below are globals.
struct packet_case {
  const char* what;
  int (*op)();
  cc_bytes packet;
};

uint32_t words_out[300];
uint8_t bytes_out[16];

// A packet starts with 0x55 plus the device number (device 2 gives 0x57), then the command, its
// arguments high byte first, and a checksum. Word reads carry the first and last address, so two
// words from 0x10 send 0x10 and 0x11.
const packet_case packet_cases[] = {
    {"state", [] { int s; return cc_status(0, &s); }, {0x55, 0x00, 0x00}},
    {"version", [] { int a, b; return cc_version(0, &a, &b); }, {0x55, 0x01, 0x01}},
    {"go", [] { return cc_go(0); }, {0x55, 0x20, 0xE0, 0x00}},
    {"go from", [] { return cc_go_from(0, 0x123456); }, {0x55, 0x21, 0x00, 0x12, 0x34, 0x56, 0xBD}},
    {"stop", [] { return cc_stop(0); }, {0x55, 0x22, 0xDF, 0x01}},
    {"reset and run", [] { return cc_reset_user(0); }, {0x55, 0x23, 0x23}},
    {"reset to debug", [] { return cc_reset_debug(0); }, {0x55, 0x24, 0xDC, 0x00}},
    {"step", [] { return cc_step(0, 5); }, {0x55, 0x48, 0x00, 0x05, 0x4D}},
    {"step at address 2", [] { return cc_step(2, 1); }, {0x57, 0x48, 0x00, 0x01, 0x49}},
    {"clock speed", [] { return cc_send_speed(3); }, {0x55, 0x11, 0x00, 0x03, 0x14}},
    {"server clock", [] { return cc_server_speed(0, 2500); },
     {0x55, 0xE0, 0x03, 0x00, 0x00, 0x00, 0x09, 0xC4, 0xB0}},
    {"chain list",
     [] {
       const uint8_t codes[] = {0, 7};
       return cc_send_chain(2, codes);
     },
     {0x55, 0x1A, 0x00, 0x08, 0x00, 0x02, 0x00, 0x07, 0x2B}},
    {"chain entry",
     [] {
       // The entry packet takes the chain length from this global and not from an argument; it is
       // the 02 after the entry's index.
       cc_chain_length = 2;
       return cc_send_chain_entry(0, 5, 0x1F, 1);
     },
     {0x55, 0xF3, 0x00, 0x09, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x01, 0x23}},
    {"read words", [] { return cc_read_block(0, 0x10, 2, words_out); },
     {0x55, 0x30, 0x00, 0x10, 0x00, 0x11, 0x51}},
    {"write words",
     [] {
       // A word travels as four bytes, high byte first, and the count before it is in bytes: one
       // word gives 04, then 00 AB CD EF.
       const uint32_t w[] = {0x00ABCDEF};
       return cc_write_block(0, 0x10, 1, w);
     },
     {0x55, 0x31, 0x00, 0x10, 0x04, 0x00, 0xAB, 0xCD, 0xEF, 0xAC}},
    {"read bytes", [] { return cc_read_bytes(0, 0x1000, 1, 2, 3, bytes_out); },
     {0x55, 0x41, 0x00, 0x00, 0x10, 0x00, 0x01, 0x02, 0x00, 0x03, 0x57}},
    {"write bytes",
     [] {
       const uint8_t d[] = {0xAA, 0xBB};
       return cc_write_bytes(0, 0x20, 1, 2, 2, d);
     },
     {0x55, 0x40, 0x00, 0x00, 0x00, 0x20, 0x01, 0x00, 0x02, 0x00, 0x02, 0xAA, 0xBB, 0xCA}},
};

}  // namespace

TEST_F(CcClient, EveryOperationSendsItsPacketInItsFrame) {
  for (const packet_case& c : packet_cases) {
    SCOPED_TRACE(c.what);
    cc_fake_peer peer;
    // Enough data for the reads: 300 bytes after the header.
    peer.responder = [](const cc_bytes&) { return cc_frame_of(cc_ok_reply(4, cc_bytes(300, 0))); };
    connect(peer);
    EXPECT_EQ(c.op(), CC_OK);
    auto frames = peer.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(peer.packets()[0], c.packet);
    EXPECT_EQ(frames[0], cc_frame_of(c.packet));
    EXPECT_EQ(frames[0][1], 0xFE);
    // The frame puts three bytes into the packet, the 0xFE mark and a two-byte length, high byte
    // first. The four-byte go packet is therefore announced as 7.
    EXPECT_EQ(size_t(frames[0][2] << 8 | frames[0][3]), c.packet.size() + 3);
    // The peer lives for one pass only, so the link to it is closed before the next pass connects
    // to a new one.
    cc_close_link();
  }
}

// The checksum is the low byte of a sum. 0x20 + 0xE0 is 0x100, which leaves 0x00; neither the 0x55
// in front nor the 0x77 in the checksum's own place counts.
TEST_F(CcClient, ChecksumLeavesOutAddressAndItself) {
  uint8_t p[] = {0x55, 0x20, 0xE0, 0x77};
  EXPECT_EQ(cc_checksum(p, 4), 0x00);
  uint8_t q[] = {0x99, 0x01, 0x02, 0x03, 0x00};
  EXPECT_EQ(cc_checksum(q, 5), 0x06);
}

TEST_F(CcClient, LongTransfersAreSplit) {
  cc_fake_peer peer;
  peer.responder = [](const cc_bytes&) { return cc_frame_of(cc_ok_reply(4, cc_bytes(300, 0))); };
  connect(peer);
  // A hundred words go as 64 and then 36: addresses 0x00 to 0x3F, then 0x40 to 0x63. At four bytes
  // a word the larger part needs 256 bytes, which the 300 in the reply cover.
  ASSERT_EQ(cc_read_block(0, 0, 100, words_out), CC_OK);
  auto p = peer.packets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (cc_bytes{0x55, 0x30, 0x00, 0x00, 0x00, 0x3F, 0x3F + 0x30}));
  EXPECT_EQ(p[1], (cc_bytes{0x55, 0x30, 0x00, 0x40, 0x00, 0x63, 0x30 + 0x40 + 0x63}));
}

TEST_F(CcClient, LongStepIsSplitAndWaitsForEachPart) {
  cc_fake_peer peer;
  connect(peer);
  // The step count has 16 bits in the packet, so 70000 becomes 65535 (0xFFFF) and 4465 (0x1171).
  // The state query between them is needed because the second part may start only when the first
  // has finished.
  ASSERT_EQ(cc_step(0, 70000), CC_OK);
  auto p = peer.packets();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], (cc_bytes{0x55, 0x48, 0xFF, 0xFF, 0x46}));
  EXPECT_EQ(p[1], (cc_bytes{0x55, 0x00, 0x00}));  // completion of the first part
  EXPECT_EQ(p[2], (cc_bytes{0x55, 0x48, 0x11, 0x71, 0xCA}));
  // Zero and negative counts are refused before anything is sent, so the packet count below stays
  // at three.
  EXPECT_EQ(cc_step(0, 0), CC_BAD_ARG);
  EXPECT_EQ(cc_step(0, -3), CC_BAD_ARG);
  EXPECT_EQ(peer.packets().size(), 3u);
}

TEST_F(CcClient, StopPollReportsEachStopOnce) {
  cc_fake_peer peer;
  int state = 2;
  // The state is captured by reference, so the test can change what the converter reports between
  // two polls: 2 is taken as still running, 4 as stopped.
  peer.responder = [&state](const cc_bytes&) { return cc_frame_of(cc_ok_reply(uint8_t(state))); };
  connect(peer);
  int stopped = -1;
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 0);
  EXPECT_TRUE(peer.frames().empty());  // nothing pending: no packet
  ASSERT_EQ(cc_go(0), CC_OK);
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 0);
  state = 4;
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 1);
  // The stop was handed out by the poll before, which also ended the wait for it; this poll
  // answers 0 without asking the converter.
  EXPECT_EQ(cc_poll_stopped(0, &stopped), CC_OK);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(peer.frames().size(), 3u);  // go and two state queries
  EXPECT_EQ(cc_poll_stopped(0, nullptr), CC_BAD_ARG);
}

TEST_F(CcClient, BadRepliesGiveResultCodes) {
  struct bad_case {
    const char* what;
    cc_bytes reply;
    int result;
  };
  // The length field 0x2001 is 8193. The client must refuse it from the header alone, since the
  // announced bytes never come.
  cc_bytes big = {0x55, 0xFE, 0x20, 0x01, 0, 0, 0};  // announces 8193 bytes
  const bad_case cases[] = {
      {"no frame mark", {0x55, 0xFD, 0x00, 0x07, 0x00, 0x04, 0x00}, CC_BAD_ARG},
      {"longer than the buffer", big, CC_BAD_ARG},
      {"shorter than a reply", {0x55, 0xFE, 0x00, 0x06, 0x00, 0x04}, CC_BAD_ARG},
      {"converter error", cc_frame_of({0x55, 0x00, 0x04, 0x33}), 0x33},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    cc_fake_peer peer;
    peer.responder = [&c](const cc_bytes&) { return c.reply; };
    connect(peer);
    int state = 0;
    EXPECT_EQ(cc_status(0, &state), c.result);
    cc_close_link();
  }
  // A version reply without its version bytes, a read reply without its words.
  cc_fake_peer peer;
  // Without a responder of its own the peer sends a good reply that carries no data. The result
  // code is fine, yet the call must fail and leave the caller's variables as they were.
  connect(peer);
  int major = -1, minor = -1;
  EXPECT_EQ(cc_version(0, &major, &minor), CC_BAD_ARG);
  EXPECT_EQ(major, -1);
  EXPECT_EQ(cc_read_block(0, 0, 4, words_out), CC_BAD_ARG);
  EXPECT_EQ(cc_version(0, nullptr, &minor), CC_BAD_ARG);
}

TEST_F(CcClient, SplitReplyFramesAreReassembled) {
  cc_fake_peer peer;
  peer.split_at = 2;  // header split: the length arrives with the second part
  peer.responder = [](const cc_bytes&) { return cc_frame_of(cc_ok_reply(4, {0x07, 0x03})); };
  connect(peer);
  int major = 0, minor = 0;
  EXPECT_EQ(cc_version(0, &major, &minor), CC_OK);
  // The reply carries the minor number first: 07 03 is version 3.7.
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 7);
}

TEST_F(CcClient, DeadPeerGivesSocketFailureAndSilentPeerTimesOut) {
  {
    cc_fake_peer peer;
    peer.close_instead = true;
    connect(peer);
    int state;
    EXPECT_EQ(cc_status(0, &state), CC_SOCKET);
    // A failed exchange also leaves its code in the reply buffer's result byte, although no reply
    // came.
    EXPECT_EQ(cc_reply[3], CC_SOCKET);
    cc_close_link();
  }
  cc_fake_peer peer;
  peer.responder = [](const cc_bytes&) { return cc_bytes(); };
  connect(peer);
  plat::clock_source clk{0};
  // Injected only after the connect. The wait then runs on this clock, so the 20 seconds checked
  // below pass in virtual time.
  plat::clock_inject(&clk);
  cc_clock_code = 1;
  int state;
  EXPECT_EQ(cc_status(0, &state), CC_TIMEOUT);
  EXPECT_GE(clk.now_ms, 20000u);
  // The clock is a local of this test and is gone before TearDown runs, so it has to be withdrawn
  // here.
  plat::clock_inject(nullptr);
}

TEST_F(CcClient, AddressTexts) {
  struct text_case {
    const char* text;
    int result;
  };
  const text_case cases[] = {
      {"PCMCIA", CC_NOT_SUPPORTED},
      {"pcmcia", CC_NOT_SUPPORTED},
      {"parallel:9", CC_BAD_ARG},
      {"parallel:0", CC_BAD_ARG},
      {"parallel:x", CC_BAD_ARG},
      {"ETHERNET", CC_BAD_ARG},
      {"E00", CC_BAD_ARG},
      {"e:127.0.0.1:70000", CC_BAD_ARG},
      {"e:127.0.0.1:1x", CC_BAD_ARG},
      {"e:123456789012345678901234567890123456789012345678901", CC_BAD_ARG},
      {"100", CC_BAD_ARG},
      {"300", CC_BAD_ARG},
      {"nonsense", CC_BAD_ARG},
      {"server", CC_BAD_ARG},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.text);
    // A marker that a request would overwrite; finding it unchanged shows that the text was
    // refused before any exchange.
    cc_request_length = -1;
    EXPECT_EQ(cc_select_interface(c.text), c.result);
    EXPECT_EQ(cc_interface, CC_IF_NONE);
    EXPECT_EQ(cc_request_length, -1);  // nothing was sent
  }
}

TEST_F(CcClient, EthernetTextConnects) {
  cc_fake_peer peer;
  // Letters may follow the E as long as a colon and an address come after them; "ETHERNET" alone
  // is refused in the test above.
  std::string text = "Elan:127.0.0.1:" + std::to_string(peer.port());
  ASSERT_EQ(cc_select_interface(text.c_str()), CC_OK);
  int code = -1;
  const char *name, *addr;
  EXPECT_EQ(cc_link_info(&code, &name, &addr), CC_OK);
  EXPECT_EQ(code, CC_IF_ETHERNET);
  EXPECT_STREQ(name, "Ethernet");
  EXPECT_STREQ(addr, "127.0.0.1");
  EXPECT_EQ(cc_link_info(nullptr, &name, &addr), CC_BAD_ARG);
  EXPECT_EQ(cc_close_link(), 0);
  // With no link the call reports an error but still fills in both texts, so a caller can print
  // them either way.
  EXPECT_EQ(cc_link_info(&code, &name, &addr), CC_NO_CONVERTER);
  EXPECT_STREQ(name, "No command converter");
  EXPECT_STREQ(addr, "");
}

TEST_F(CcClient, FailedServerConnectKeepsTheServerWithoutASocket) {
  // Port 1 on the loopback refuses.
  EXPECT_EQ(cc_select_interface("SERVER:127.0.0.1:1"), CC_SOCKET);
  int code;
  const char *name, *addr;
  EXPECT_EQ(cc_link_info(&code, &name, &addr), CC_OK);
  EXPECT_EQ(code, CC_IF_SERVER);
  EXPECT_STREQ(name, "Server");
  EXPECT_STREQ(addr, "127.0.0.1");
  int state;
  // The server stays selected after the failed connect, so commands answer with a socket failure
  // and not with CC_NO_CONVERTER.
  EXPECT_EQ(cc_status(0, &state), CC_SOCKET);
  EXPECT_EQ(cc_go(0), CC_SOCKET);
}

TEST_F(CcClient, ServerLinkSendsItsClockAsPassThrough) {
  cc_fake_peer peer;
  std::string text = "server:127.0.0.1:" + std::to_string(peer.port());
  ASSERT_EQ(cc_select_interface(text.c_str()), CC_OK);
  EXPECT_EQ(cc_interface, CC_IF_SERVER);
  // The same call that sends command 0x11 with a table code on an Ethernet link sends the value
  // itself here, inside command 0xE0.
  ASSERT_EQ(cc_set_speed(2500, 0, 2500), CC_OK);
  ASSERT_EQ(peer.packets().size(), 1u);
  EXPECT_EQ(peer.packets()[0][1], 0xE0);
  EXPECT_EQ(peer.packets()[0][2], 3);
}

TEST_F(CcClient, SpeedTableChoosesTheClockCode) {
  cc_fake_peer peer;
  connect(peer);  // Ethernet row: 6000 6000 6000 5000 1000 250 605
  struct speed_case {
    long value;
    int code;
  };
  // The code is the place, counted from 1, of the first entry in the row that is not above the
  // value: 2500 passes over 6000 and 5000 and takes 1000, code 5. Nothing is as low as 100, so it
  // gets the slowest entry, 250, code 6.
  const speed_case cases[] = {{2500, 5}, {7000, 1}, {5000, 4}, {300, 6}, {100, 6}, {0, 8}};
  for (const speed_case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(cc_set_speed(c.value, 0, c.value), CC_OK);
    cc_bytes last = peer.packets().back();
    EXPECT_EQ(last[1], CC_CMD_SPEED);
    EXPECT_EQ(last[3], c.code);
  }
  EXPECT_EQ(cc_clock_code, 6);  // the pass with 0 keeps the chosen code
  EXPECT_EQ(cc_send_speed(9), CC_BAD_ARG);
  EXPECT_EQ(cc_send_speed(0), CC_BAD_ARG);
}

TEST_F(CcClient, ChainCommitSendsListThenForeignEntries) {
  cc_fake_peer peer;
  connect(peer);
  // An empty chain is refused even though the link is up, and nothing is sent.
  EXPECT_EQ(cc_chain_commit(), CC_NO_CONVERTER);
  EXPECT_TRUE(peer.frames().empty());
  cc_chain_set_type(0, 7);
  // A foreign device is listed with type 0 and then described by an entry of its own: index 1,
  // chain length 2, register length 5 and its mask 0x1F, five one bits. Device 0 has a type and
  // needs no entry.
  cc_chain_set(1, 5, 0x1F, 1);
  ASSERT_EQ(cc_chain_commit(), CC_OK);
  auto p = peer.packets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (cc_bytes{0x55, 0x1A, 0x00, 0x08, 0x00, 0x02, 0x07, 0x00, 0x2B}));
  EXPECT_EQ(p[1], (cc_bytes{0x55, 0xF3, 0x00, 0x09, 0x01, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x1F,
                            0x00, 0x01, 0x24}));
  EXPECT_EQ(cc_chain_length, 2);
}

// No connect here: SetUp has closed the link, and both calls must notice that before they reach
// for a socket.
TEST_F(CcClient, NoInterfaceAnswersNoConverter) {
  int state;
  EXPECT_EQ(cc_status(0, &state), CC_NO_CONVERTER);
  EXPECT_EQ(cc_set_speed(2500, 0, 2500), CC_NO_CONVERTER);
}
