// Key decoding and the key reader, fed through a pipe in place of a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/term.h"

namespace {

// Checks that key bytes become the right codes, first by handing byte strings straight to the
// decoder, then by writing them into a pipe that the key reader takes for its input. The fixture
// points the reader at a fresh pipe for each test and back at descriptor 0 afterwards. Tests send
// bytes and may close the write end, so that the reader meets the end of input. The last test
// turns the pipe round and compares the output bytes.
struct decode_case {
  const char* bytes;
  int key;
  int used;
};

TEST(TermDecode, KeyTable) {
  const decode_case cases[] = {
      {"\x1b[A", 20, 3},  {"\x1b[B", 22, 3},   {"\x1b[C", 18, 3},  {"\x1b[D", 12, 3},
      {"\x1bOA", 20, 3},  {"\x1bOD", 12, 3},   {"\x1b[5~", 21, 4}, {"\x1b[6~", 14, 4},
      {"\x1b[2~", 15, 4}, {"\x1b[3~", 11, 4},  {"\x1b[E", 1, 3},   {"\x7f", 8, 1},
      {"\x08", 8, 1},     {"\t", 9, 1},        {"\r", 13, 1},      {"\n", 13, 1},
      {" ", 32, 1},       {"\x02", 2, 1},      {"\x06", 6, 1},     {"\x0c", 12, 1},
      {"\x1a", 26, 1},    {"a", 'a', 1},       {"\xe9", 0xe9, 1},
      // Keys without a code of ours are consumed whole and give 0.
      {"\x1b[1;5A", 0, 6}, {"\x1b[15~", 0, 5}, {"\x1b[H", 0, 3},
      // Escape before an ordinary key is the Escape key on its own.
      {"\x1bx", 27, 1},
  };
  for (const decode_case& c : cases) {
    int used = -1;
    auto s = reinterpret_cast<const unsigned char*>(c.bytes);
    int n = int(strlen(c.bytes));
    EXPECT_EQ(plat::term_decode(s, n, &used, 1), c.key) << c.bytes + 1;
    EXPECT_EQ(used, c.used) << c.bytes + 1;
  }
}

TEST(TermDecode, PrefixWaitsOrEndsAsEscape) {
  auto s = reinterpret_cast<const unsigned char*>("\x1b[5");
  int used;
  // The last argument decides what an unfinished sequence means: with 1 the decoder asks for more
  // bytes, with 0 it must settle, so a lone escape is 27 and the cut-off three bytes are consumed
  // whole and give 0.
  EXPECT_EQ(plat::term_decode(s, 1, &used, 1), plat::TERM_KEY_MORE);
  EXPECT_EQ(plat::term_decode(s, 3, &used, 1), plat::TERM_KEY_MORE);
  EXPECT_EQ(plat::term_decode(s, 1, &used, 0), 27);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(plat::term_decode(s, 3, &used, 0), 0);
  EXPECT_EQ(used, 3);
}

class TermPipe : public ::testing::Test {
 protected:
  int fds[2];
  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    plat::term_set_fds(fds[0], 1);
  }
  void TearDown() override {
    // The reader lets go of the pipe before its descriptors are closed.
    plat::term_set_fds(0, 1);
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  void send(const std::string& s) { ASSERT_EQ(write(fds[1], s.data(), s.size()), ssize_t(s.size())); }
  void end_input() {
    close(fds[1]);
    fds[1] = -1;
  }
};

TEST_F(TermPipe, ReadsKeysInOrderThenEndOfInput) {
  send("d\x1b[A\x1b[6~x\x1b");
  end_input();
  // The final escape has nothing after it, so it reads as the Escape key, and the end of input is
  // reported again on a repeated read.
  const int want[] = {'d', 20, 14, 'x', 27, plat::TERM_KEY_EOF, plat::TERM_KEY_EOF};
  for (int w : want) EXPECT_EQ(plat::term_read_key(100), w);
}

TEST_F(TermPipe, NothingWaitingTimesOut) {
  EXPECT_EQ(plat::term_read_key(5), plat::TERM_KEY_NONE);
  send("q");
  EXPECT_EQ(plat::term_read_key(5), 'q');
}

TEST_F(TermPipe, BytesComeAsTheyAreForLineInput) {
  send("a\x1b[A\r\n\x7f");
  end_input();
  const int want[] = {'a', 27, '[', 'A', '\r', '\n', 127, plat::TERM_KEY_EOF};
  for (int w : want) EXPECT_EQ(plat::term_read_byte(100), w);
}

TEST_F(TermPipe, InterruptSetsTheFlagAndWakesTheReader) {
  // Static because the installed handler may still refer to the flag after this test returns.
  static std::atomic<int> flag{0};
  plat::term_install_signals(&flag);
  flag = 0;
  raise(SIGINT);
  EXPECT_EQ(flag.load(), 1);
  // The wait ends at once instead of running into its time-out.
  EXPECT_EQ(plat::term_read_key(-1), plat::TERM_KEY_NONE);
  send("k");
  EXPECT_EQ(plat::term_read_key(100), 'k');
}

TEST(TermOut, TitleDropsControlCharacters) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  plat::term_set_fds(0, fds[1]);
  plat::term_title("Tavrik\x07 DSP");
  plat::term_move(2, 4);
  plat::term_attr(1);
  plat::term_flush();
  char buf[128] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  plat::term_set_fds(0, 1);
  close(fds[0]);
  close(fds[1]);
  ASSERT_GT(n, 0);
  // Row and column count from 0 in the call and from 1 in the sequence, so (2, 4) becomes 3;5. The
  // one \x07 left is the title's terminator.
  EXPECT_EQ(std::string(buf, size_t(n)), "\x1b]0;Tavrik DSP\x07\x1b[3;5H\x1b[0;7m");
}

}  // namespace
