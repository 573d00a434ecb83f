// The target C library service on the running fixture (fxrun.cld), with its
// stops set up by hand: the request words and the call's stack words are
// written into target memory, the program counter is put on the send or
// receive entry, and the service runs as it would at that stop. Included
// after cdb_cases.h, in each configuration.
//
// The expected answers come from the protocol itself: every answer is
// [result, error code], a read first sends its data; error codes are the
// target's (ENOENT 6, EBADF 8, EINVAL 9, ESPIPE 10, anything else -1), and
// memory holds 24-bit words, so -1 reads back as $ffffff.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cdb/cio.h"
#include "base/alloc.h"
#include "core/run.h"
#include "core/dev_life.h"
#include "signal_child.h"

namespace DSP_NS {
namespace {

constexpr uint32_t M1 = 0xffffff;  // -1 as a 24-bit target word
// Apart, so that no part runs into another.
constexpr uint32_t STACK = 0x800, REQUEST = 0x1000, NAME = 0x1800, REPLY = 0x2000;
constexpr uint32_t MARK = 0xa5a5a5;

class CioTest : public CdbTest {
 protected:
  void SetUp() override {
    CdbTest::SetUp();
    ASSERT_EQ(load("fxrun.cld"), 0);
    ASSERT_TRUE(run_reg_write(0, "r6", STACK));
  }
  static std::vector<uint32_t> u(std::initializer_list<uint32_t> w) { return w; }
  static void put(uint32_t address, const std::vector<uint32_t>& w) {
    if (!w.empty()) {
      ASSERT_TRUE(tgt_write(0, SP_X, address, int(w.size()), w.data()));
    }
  }
  static std::vector<uint32_t> get(uint32_t address, int n) {
    std::vector<uint32_t> w(size_t(n) + 1);
    EXPECT_TRUE(tgt_read(0, SP_X, address, n, w.data()));
    w.resize(size_t(n));
    for (uint32_t& x : w) x &= 0xffffff;
    return w;
  }
  // The C stack of a send or receive call: buffer address below the stack
  // pointer, then the word count.
  static void call(uint32_t buffer, uint32_t count) { put(STACK - 2, {count, buffer}); }
  static int stop_at(uint32_t entry) {
    cur_inst->pc = entry;
    return cio_service();
  }
  // One part of a request, sent from REQUEST.
  static int send(const std::vector<uint32_t>& w) {
    put(REQUEST, w);
    call(REQUEST, uint32_t(w.size()));
    return stop_at(cur_state->cio_send_address);
  }
  static std::vector<uint32_t> chars(const char* text) {
    std::vector<uint32_t> w;
    for (const char* p = text; *p; p++) w.push_back(uint8_t(*p));
    return w;
  }
  // A receive into REPLY: the words written there (up to n), the rest of
  // REPLY keeping its mark.
  static std::vector<uint32_t> receive(int n = 2) {
    put(REPLY, std::vector<uint32_t>(size_t(n) + 4, MARK));
    call(REPLY, 0);
    EXPECT_EQ(stop_at(cur_state->cio_receive_address), 1);
    std::vector<uint32_t> w = get(REPLY, n + 4);
    while (!w.empty() && w.back() == MARK) w.pop_back();
    return w;
  }
  // A whole request: its parts, then the receives its answer takes.
  static std::vector<uint32_t> request(std::initializer_list<std::vector<uint32_t>> parts) {
    for (const auto& p : parts) EXPECT_EQ(send(p), 1);
    return receive();
  }
  static std::vector<uint32_t> open(const char* name, uint32_t flags) {
    std::vector<uint32_t> n = chars(name);
    return request({{CIO_OPEN, flags, uint32_t(n.size())}, n});
  }
  std::string file_text(const char* name) const {
    FILE* f = fopen(path(name).c_str(), "rb");
    if (!f) return "(missing)";
    std::string s;
    int c;
    while ((c = fgetc(f)) != EOF) s += char(c);
    fclose(f);
    return s;
  }
  static bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }
};

constexpr uint32_t WRITE_NEW = 0x19;  // write, create, truncate
constexpr uint32_t READ = 0x0;

TEST_F(CioTest, EntriesAreFoundAtLoadAndAProgramWithoutThemDisablesTheService) {
  EXPECT_EQ(cur_state->cio_send_address, 0x60u);
  EXPECT_EQ(cur_state->cio_receive_address, 0x61u);
  EXPECT_EQ(cur_state->cio_enabled, 1);
  // Not a C library stop.
  EXPECT_EQ(stop_at(0x62), 0);
  // fx.cld has neither entry: the load clears both and switches the service
  // off, so a stop at the old send address is no longer served.
  ASSERT_EQ(load("fx.cld"), 0);
  EXPECT_EQ(cur_state->cio_send_address, 0u);
  EXPECT_EQ(cur_state->cio_enabled, 0);
  ASSERT_EQ(load("fxrun.cld"), 0);
  EXPECT_EQ(cur_state->cio_enabled, 0);
  EXPECT_EQ(stop_at(0x60), 0);
  cur_state->cio_enabled = 1;
  EXPECT_EQ(stop_at(0x60), 1);
}

TEST_F(CioTest, OpenWriteCloseAndReadToTheEnd) {
  EXPECT_EQ(open("out.txt", WRITE_NEW), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 2}, chars("hi")}), u({2, M1}));
  EXPECT_EQ(request({{CIO_CLOSE, 3}}), u({0, M1}));
  EXPECT_EQ(file_text("out.txt"), "hi");
  // The host file is gone from the table: a second close is refused.
  EXPECT_EQ(request({{CIO_CLOSE, 3}}), u({M1, 8}));

  // A read sends its data first, then its count; at the end of the file
  // no data comes, then 0.
  EXPECT_EQ(open("out.txt", READ), u({3, M1}));
  EXPECT_EQ(send({CIO_READ, 3, 10}), 1);
  EXPECT_EQ(receive(10), chars("hi"));
  EXPECT_EQ(receive(), u({2, M1}));
  EXPECT_EQ(send({CIO_READ, 3, 10}), 1);
  EXPECT_EQ(receive(10), u({}));
  EXPECT_EQ(receive(), u({0, M1}));
  EXPECT_EQ(cur_state->cio_state, CIO_IDLE);
}

TEST_F(CioTest, NamesAreTakenInTheDevicesWorkingDirectory) {
  EXPECT_EQ(open("made.txt", WRITE_NEW), u({3, M1}));
  EXPECT_TRUE(exists(path("made.txt")));
  EXPECT_EQ(open("nosuch/x.txt", READ), u({M1, 6}));
  EXPECT_EQ(open("nothere.txt", READ), u({M1, 6}));
}

TEST_F(CioTest, BinaryWordsCarryThreeBytesEachMostSignificantFirst) {
  EXPECT_EQ(open("bin.dat", (WRITE_NEW & ~CIO_O_ACCESS) | 2 | CIO_O_BINARY), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 4}, {0x414243, 0x444546, 0x0a0d00, 0xffffff}}), u({4, M1}));
  EXPECT_EQ(file_text("bin.dat"), std::string("ABCDEF\n\r\0\xff\xff\xff", 12));
  // Seeks count words: word 1 is three bytes in.
  EXPECT_EQ(request({{CIO_SEEK, 3, 1, 0}}), u({1, M1}));
  EXPECT_EQ(send({CIO_READ, 3, 8}), 1);
  EXPECT_EQ(receive(8), u({0x444546, 0x0a0d00, 0xffffff}));
  EXPECT_EQ(receive(), u({3, M1}));
}

TEST_F(CioTest, SeekOffsetsAreSignedTargetWords) {
  FILE* f = fopen(path("ten.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("0123456789", f);
  fclose(f);
  EXPECT_EQ(open("ten.txt", READ), u({3, M1}));
  // $fffffe is -2 in a 24-bit word: two before the end.
  EXPECT_EQ(request({{CIO_SEEK, 3, 0xfffffe, 2}}), u({8, M1}));
  EXPECT_EQ(request({{CIO_SEEK, 3, 1, 1}}), u({9, M1}));
  EXPECT_EQ(request({{CIO_SEEK, 3, 0xfffff0, 0}}), u({M1, 9}));
  // Origin 3 is none of start, current and end.
  EXPECT_EQ(request({{CIO_SEEK, 3, 0, 3}}), u({M1, 9}));
}

TEST_F(CioTest, BadRequestsAreAnsweredWithErrorsAndChangeNothing) {
  struct bad {
    const char* what;
    std::vector<std::vector<uint32_t>> parts;
    std::vector<uint32_t> data;     // what a read's first answer writes
    std::vector<uint32_t> answer;
  };
  std::vector<uint32_t> long_name(300, 'a');
  const bad cases[] = {
      {"unknown code", {{9, 1, 2}}, {}, {M1, 9}},
      {"missing words", {{CIO_READ, 3}}, {}, {M1, 9}},
      {"empty request", {{}}, {}, {M1, 9}},
      {"read on descriptor 25", {{CIO_READ, 25, 4}}, {}, {M1, 8}},
      {"read on standard output", {{CIO_READ, 1, 4}}, {}, {M1, 8}},
      {"read of too many words", {{CIO_READ, 0, 0x10001}}, {}, {M1, 9}},
      {"write on descriptor 25", {{CIO_WRITE, 25, 2}, chars("no")}, {}, {M1, 8}},
      {"write on standard input", {{CIO_WRITE, 0, 2}, chars("no")}, {}, {M1, 8}},
      {"write of too many words", {{CIO_WRITE, 1, 0x10001}, chars("no")}, {}, {M1, 9}},
      {"seek on descriptor 25", {{CIO_SEEK, 25, 0, 0}}, {}, {M1, 8}},
      {"seek on standard output", {{CIO_SEEK, 1, 0, 0}}, {}, {M1, 10}},
      {"close of descriptor 25", {{CIO_CLOSE, 25}}, {}, {M1, 8}},
      {"close of standard output", {{CIO_CLOSE, 1}}, {}, {M1, M1}},
      {"name of 300 words", {{CIO_OPEN, WRITE_NEW, 300}, long_name}, {}, {M1, 9}},
      {"name of no words", {{CIO_OPEN, WRITE_NEW, 0}, chars("x")}, {}, {M1, 9}},
      {"name with a control character", {{CIO_OPEN, WRITE_NEW, 3}, {'a', 7, 'b'}}, {}, {M1, 9}},
      {"name with a NUL", {{CIO_OPEN, WRITE_NEW, 3}, {'a', 0x100, 'b'}}, {}, {M1, 9}},
      {"access mode 3", {{CIO_OPEN, 3, 1}, chars("x")}, {}, {M1, 9}},
      {"remove of a long name", {{CIO_REMOVE, 256}, std::vector<uint32_t>(256, 'b')}, {}, {M1, 9}},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& p : c.parts) EXPECT_EQ(send(p), 1);
    // A read keeps its two answers: no data, then the error.
    if (c.parts[0].size() >= 3 && c.parts[0][0] == CIO_READ) {
      EXPECT_EQ(receive(4), c.data);
    }
    EXPECT_EQ(receive(), c.answer);
    EXPECT_EQ(cur_state->cio_state, CIO_IDLE);
    // Nothing was opened or made, and the next request is served.
    EXPECT_EQ(cur_state->cio_capacity, 3);
    EXPECT_EQ(request({{CIO_CLOSE, 1}}), u({M1, M1}));
  }
  EXPECT_FALSE(exists(path("x")));
  EXPECT_FALSE(exists(path("ab")));
  EXPECT_EQ(open("good.txt", WRITE_NEW), u({3, M1}));
}

TEST_F(CioTest, AWriteTakesTheWordsThatCameWhenFewerThanAnnounced) {
  EXPECT_EQ(open("short.txt", WRITE_NEW), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 10}, chars("ok")}), u({2, M1}));
  // More words than announced: only the announced ones.
  EXPECT_EQ(request({{CIO_WRITE, 3, 1}, chars("xyz")}), u({1, M1}));
  EXPECT_EQ(file_text("short.txt"), "okx");
}

TEST_F(CioTest, AWordCountBeyondTheBoundIsAnsweredAndEndsTheRequest) {
  // An open waits for its name; a send the service cannot take ends it.
  EXPECT_EQ(send({CIO_OPEN, WRITE_NEW, 5}), 1);
  EXPECT_EQ(cur_state->cio_state, CIO_OPEN_NAME);
  call(REQUEST, 0xffffff);
  EXPECT_EQ(stop_at(cur_state->cio_send_address), 1);
  EXPECT_EQ(cur_state->cio_state, CIO_IDLE);
  EXPECT_EQ(receive(), u({M1, 9}));
  EXPECT_EQ(open("after.txt", WRITE_NEW), u({3, M1}));
}

TEST_F(CioTest, TheTableHoldsTwentyDescriptorsOpenedCloseOnExec) {
  for (uint32_t fd = 3; fd < 20; fd++) {
    std::string name = "f" + std::to_string(fd);
    ASSERT_EQ(open(name.c_str(), WRITE_NEW), u({fd, M1}));
    int flags = fcntl(cur_state->cio_files[fd].host_fd, F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << fd;
  }
  EXPECT_EQ(open("f20", WRITE_NEW), u({M1, 3}));
  EXPECT_FALSE(exists(path("f20")));
  EXPECT_EQ(cur_state->cio_capacity, 20);
  // A closed descriptor is the next one given.
  EXPECT_EQ(request({{CIO_CLOSE, 7}}), u({0, M1}));
  EXPECT_EQ(open("again", WRITE_NEW), u({7, M1}));
}

TEST_F(CioTest, OpenFlagsMapToTheHostsFlags) {
  EXPECT_EQ(open("flags.txt", WRITE_NEW), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 3}, chars("abc")}), u({3, M1}));
  EXPECT_EQ(request({{CIO_CLOSE, 3}}), u({0, M1}));
  // Append adds at the end.
  EXPECT_EQ(open("flags.txt", 1 | CIO_O_APPEND), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 1}, chars("d")}), u({1, M1}));
  EXPECT_EQ(request({{CIO_CLOSE, 3}}), u({0, M1}));
  EXPECT_EQ(file_text("flags.txt"), "abcd");
  // Without truncation a write overwrites from the start.
  EXPECT_EQ(open("flags.txt", 1), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 1}, chars("X")}), u({1, M1}));
  EXPECT_EQ(request({{CIO_CLOSE, 3}}), u({0, M1}));
  EXPECT_EQ(file_text("flags.txt"), "Xbcd");
  // Without create a missing file is not made; read-only refuses a write.
  EXPECT_EQ(open("none.txt", 1), u({M1, 6}));
  EXPECT_EQ(open("flags.txt", READ), u({3, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 3, 1}, chars("Y")}), u({M1, 8}));
  // Text mode passes line ends unchanged.
  EXPECT_EQ(open("crlf.txt", WRITE_NEW), u({4, M1}));
  EXPECT_EQ(request({{CIO_WRITE, 4, 3}, {'a', '\n', 'b'}}), u({3, M1}));
  EXPECT_EQ(file_text("crlf.txt"), "a\nb");
}

TEST_F(CioTest, RemoveRenameAndAccess) {
  EXPECT_EQ(open("one.txt", WRITE_NEW), u({3, M1}));
  EXPECT_EQ(open("two.txt", WRITE_NEW), u({4, M1}));
  std::vector<uint32_t> one = chars("one.txt"), two = chars("two.txt"), three = chars("three.txt");
  // Access: mode 0 asks whether the file exists.
  EXPECT_EQ(request({{CIO_ACCESS, 0, 7}, one}), u({0, M1}));
  EXPECT_EQ(request({{CIO_ACCESS, 2, 7}, one}), u({0, M1}));
  EXPECT_EQ(request({{CIO_ACCESS, 0, 9}, three}), u({M1, 6}));
  // An existing destination is refused and both files stay.
  EXPECT_EQ(request({{CIO_RENAME, 7}, one, two}), u({M1, M1}));
  EXPECT_TRUE(exists(path("one.txt")));
  EXPECT_EQ(request({{CIO_RENAME, 7}, one, three}), u({0, M1}));
  EXPECT_FALSE(exists(path("one.txt")));
  EXPECT_TRUE(exists(path("three.txt")));
  // A refused old name answers when the new one comes.
  EXPECT_EQ(request({{CIO_RENAME, 3}, {'a', 1, 'b'}, two}), u({M1, 9}));
  EXPECT_TRUE(exists(path("two.txt")));
  EXPECT_EQ(request({{CIO_REMOVE, 7}, two}), u({0, M1}));
  EXPECT_FALSE(exists(path("two.txt")));
  EXPECT_EQ(request({{CIO_REMOVE, 7}, two}), u({M1, 6}));
}

TEST_F(CioTest, StandardStreamsGoThroughTheRedirectFiles) {
  // Without redirection output is dropped and counted as written; input
  // gives the count asked for, as zeros.
  EXPECT_EQ(request({{CIO_WRITE, 1, 2}, chars("no")}), u({2, M1}));
  EXPECT_EQ(send({CIO_READ, 0, 3}), 1);
  EXPECT_EQ(receive(3), u({0, 0, 0}));
  EXPECT_EQ(receive(), u({3, M1}));
  FILE* in = fopen(path("in.cio").c_str(), "wb");
  ASSERT_NE(in, nullptr);
  fputs("typed", in);
  fclose(in);
  cur_state->redirect_file[0] = fopen(path("in.cio").c_str(), "rb");
  cur_state->redirect_flag[0] = 1;
  cur_state->redirect_file[2] = fopen(path("err.cio").c_str(), "wb");
  cur_state->redirect_flag[2] = 1;
  EXPECT_EQ(request({{CIO_WRITE, 2, 3}, chars("err")}), u({3, M1}));
  EXPECT_EQ(file_text("err.cio"), "err");
  EXPECT_EQ(send({CIO_READ, 0, 10}), 1);
  EXPECT_EQ(receive(10), chars("typed"));
  EXPECT_EQ(receive(), u({5, M1}));
}

TEST_F(CioTest, ErrnoValuesMapToTheTargetsCodes) {
  const std::pair<int, int32_t> map[] = {{ENOENT, 6}, {EBADF, 8},  {ENOMEM, 3}, {EACCES, 7}, {EINVAL, 9},
                                         {ESPIPE, 10}, {EDOM, 1},  {ERANGE, 2}, {0, -1},     {EEXIST, -1},
                                         {EMFILE, -1}, {EISDIR, -1}};
  for (const auto& m : map) EXPECT_EQ(cio_errno_to_target(m.first), m.second) << m.first;
  // A failed open always carries a code the target reads as an error.
  const std::pair<int, int32_t> open_map[] = {{ENOENT, 6}, {EACCES, 7}, {ENXIO, 6},  {ELOOP, 6},  {EMFILE, 3},
                                              {EISDIR, 7}, {EEXIST, 7}, {EROFS, 7},  {EAGAIN, 9}, {0, 9}};
  for (const auto& m : open_map) EXPECT_EQ(cio_open_error_code(m.first), m.second) << m.first;
}

TEST_F(CioTest, FamiliesKeepTheCallInTheirOwnRegisters) {
  // The device's type as another family: the service takes the family when
  // the stop comes.
  device_type copy = *cur_type;
  const device_type* real = cur_type;
  auto stop_as = [&](uint32_t family, uint32_t entry) {
    copy.family = family;
    cur_type = &copy;
    int r = stop_at(entry);
    cur_type = real;
    return r;
  };
  // The 24-bit families with the call in a1 and b1.
  put(NAME, chars("fam.txt"));
  put(REQUEST, {CIO_OPEN, WRITE_NEW, 7});
  ASSERT_TRUE(run_reg_write(0, "a1", REQUEST));
  ASSERT_TRUE(run_reg_write(0, "b1", 3));
  EXPECT_EQ(stop_as(712, 0x60), 1);
  ASSERT_TRUE(run_reg_write(0, "a1", NAME));
  ASSERT_TRUE(run_reg_write(0, "b1", 7));
  EXPECT_EQ(stop_as(714, 0x60), 1);
  put(REPLY, {MARK, MARK, MARK});
  ASSERT_TRUE(run_reg_write(0, "a1", REPLY));
  EXPECT_EQ(stop_as(712, 0x61), 1);
  EXPECT_EQ(get(REPLY, 3), u({3, M1, MARK}));
  EXPECT_TRUE(exists(path("fam.txt")));
  // Family 713 writes the character in y0 to standard output.
  cur_state->redirect_file[1] = fopen(path("put.cio").c_str(), "wb");
  cur_state->redirect_flag[1] = 1;
  ASSERT_TRUE(run_reg_write(0, "y0", 'Z'));
  EXPECT_EQ(stop_as(713, 0x60), 1);
  EXPECT_EQ(file_text("put.cio"), "Z");
  // Family 716 has no service; 710 keeps its call in registers this
  // device does not have, which fails the service.
  EXPECT_EQ(stop_as(716, 0x60), 0);
  EXPECT_EQ(stop_as(710, 0x60), -1);
  EXPECT_STREQ(ses_last_error, "Error reading register");
}

TEST_F(CioTest, AFailedTransferOrAllocationFailsTheServiceWithoutEndingIt) {
  // The buffer address lies beyond what the link reaches (the simulator
  // reads every address).
  if (!DSP_SIM) {
    call(0x10000, 1);
    EXPECT_EQ(stop_at(cur_state->cio_send_address), -1);
    EXPECT_STREQ(ses_last_error, "Error reading memory");
  }
  // Memory runs out while the request buffer grows (the request is in
  // target memory before: the simulator's external memory takes pages).
  std::vector<uint32_t> big(CIO_BUFFER_WORDS + 1, 0);
  put(REQUEST, big);
  call(REQUEST, uint32_t(big.size()));
  dsp_alloc_fail_hook = [](size_t) { return 1; };
  EXPECT_EQ(stop_at(cur_state->cio_send_address), -1);
  dsp_alloc_fail_hook = nullptr;
  EXPECT_EQ(open("fine.txt", WRITE_NEW), u({3, M1}));
}

TEST_F(CioTest, TheStateFileKeepsARequestHalfDoneAndTheOpenFiles) {
  std::string text;
  for (int i = 0; i < 200; i++) text += char('a' + i % 26);
  CdbTest::put("long.txt", text);
  EXPECT_EQ(open("long.txt", READ), u({3, M1}));
  // A read whose data waits for its receive, more words than the buffer
  // held at first.
  EXPECT_EQ(send({CIO_READ, 3, 150}), 1);
  ASSERT_EQ(state_save(path("st").c_str()), 0);
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dev_make_current(0);
  ASSERT_EQ(state_read(path("st").c_str()), 0);
  dev_make_current(0);
  EXPECT_EQ(cur_state->cio_state, CIO_READ_TAKEN);
  std::vector<uint32_t> first(text.begin(), text.begin() + 150);
  EXPECT_EQ(receive(150), first);
  // The file keeps the protocol state and the buffers but not the count
  // that the second answer carries; the answer is taken all the same.
  receive();
  EXPECT_EQ(cur_state->cio_state, CIO_IDLE);
  // The file was opened again where it stood.
  EXPECT_EQ(send({CIO_READ, 3, 100}), 1);
  std::vector<uint32_t> rest(text.begin() + 150, text.end());
  EXPECT_EQ(receive(100), rest);
  EXPECT_EQ(receive(), u({50, M1}));
}

// A named pipe among the target's files never holds the debugger: the host
// open waits for no other end, and a read that would wait answers with what
// it has, or with an error when it has nothing. In a child that an alarm
// ends, so that a wait shows as a failure rather than a hung test.
TEST_F(CioTest, APipeNeverHoldsTheService) {
  ASSERT_EQ(mkfifo(path("p").c_str(), 0600), 0);
  fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);
    // Nobody reads it: an open for writing is refused at once, with an
    // error code (ENOENT's) a target reads as an error.
    EXPECT_EQ(open("p", 1), u({M1, 6}));
    // Nobody writes it: it reads as at its end.
    EXPECT_EQ(open("p", READ), u({3, M1}));
    EXPECT_EQ(send({CIO_READ, 3, 10}), 1);
    EXPECT_EQ(receive(10), u({}));
    EXPECT_EQ(receive(), u({0, M1}));
    // A writer that holds its end after two characters.
    int w = ::open(path("p").c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(w, 0);
    EXPECT_EQ(write(w, "hi", 2), 2);
    EXPECT_EQ(send({CIO_READ, 3, 10}), 1);
    EXPECT_EQ(receive(10), chars("hi"));
    EXPECT_EQ(receive(), u({2, M1}));
    EXPECT_EQ(send({CIO_READ, 3, 10}), 1);
    EXPECT_EQ(receive(10), u({}));
    EXPECT_EQ(receive(), u({M1, M1}));
    close(w);
    // A loaded state opens it again, with no writer, all the same.
    EXPECT_EQ(state_save(path("st").c_str()), 0);
    EXPECT_EQ(state_read(path("st").c_str()), 0);
    fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_TRUE(signal_child::wait_child(pid, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "held until ended by signal " + std::to_string(WTERMSIG(status))
                              : "failed in the child");
}

}  // namespace
}  // namespace DSP_NS
