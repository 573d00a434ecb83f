// Requests at a debug-instruction stop on the emulated chip: the .io
// grammar as the program sees it in its buffer, the end of a file, the
// choice of file by address and number, and output to files and the session.
#include <fcntl.h>

#include "cmd/console/console.h"
#include "cmd/entry.h"
#include "hw/iof_fixture.h"
#include "platform/term.h"

namespace hw {
namespace {

constexpr uint32_t AT = 0x40;     // address of the program's request
constexpr uint32_t BUF = 0x100;   // its buffer in x memory
constexpr uint32_t UNTOUCHED = 0xaaaaaa;

struct grammar_case {
  const char* text;
  const char* radix;   // option of the input command, or ""
  int count;
  std::vector<uint32_t> words;  // what the buffer holds afterwards
  bool eof;
};

// Each case: the file served to one request of `count` values.
const grammar_case grammar_cases[] = {
    {"1 2 (3 4)#2 5", "", 7, {1, 2, 3, 4, 3, 4, 5}, false},
    {"7#3 8", "", 4, {7, 7, 7, 8}, false},
    {"7 # 3 8", "", 4, {7, 7, 7, 8}, false},
    {"(1 2)", "", 5, {1, 2, 1, 2, 1}, false},                      // for ever
    {"((1)#2 2)#2 9", "", 7, {1, 1, 2, 1, 1, 2, 9}, false},         // nested
    {"; head\n1 ; tail\r\n2", "", 2, {1, 2}, false},
    {"$10 %101 `12 -3 -$1", "", 5, {0x10, 5, 12, 0xfffffd, 0xffffff}, false},
    {"0.5 -0.5 $0.5", "", 2, {0x400000, 0xc00000}, false},         // hex file: "." is a fraction
    {"10 -1 0.25 $10", "-rd", 4, {10, 0xffffff, 0x200000, 0x10}, false},
    {"0.25 -1 $10 `3", "-rf", 4, {0x200000, 0x800000, 0x10, 3}, false},
    {"101 0.5 $f", "-rb", 3, {5, 0x400000, 0xf}, false},
    {"16777217 7", "-ru", 2, {1, 7}, false},                        // the low word only
    {"1 2", "", 4, {1, 2, UNTOUCHED, UNTOUCHED}, true},
    {"", "", 1, {UNTOUCHED}, true},
    {"( )", "", 2, {UNTOUCHED, UNTOUCHED}, true},                   // no value in a pass
    {"1 (2 ( ) 3)", "", 4, {1, 2, UNTOUCHED, UNTOUCHED}, true},
    {"()#3 4", "", 1, {UNTOUCHED}, true},
    {"(5 6", "", 3, {5, 6, UNTOUCHED}, true},                       // group left open
};

void PrintTo(const grammar_case& c, std::ostream* os) { *os << '"' << c.text << "\" " << c.radix; }

class IofGrammar : public IofTest, public ::testing::WithParamInterface<grammar_case> {};

TEST_P(IofGrammar, BufferHoldsTheValuesOfTheFile) {
  const grammar_case& c = GetParam();
  write_file("data.io", c.text);
  std::string line = std::string("input p:$40 data ") + c.radix;
  long from = mark();
  ses_run_command(line.c_str(), cmd_execute);
  ASSERT_EQ(cur_state->input_streams->next != nullptr, true) << "not attached";
  fill(1, BUF, 16, UNTOUCHED);
  set_reg("sr", 0x300);
  request(AT, 1, c.count, BUF);
  int served = 0;
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(served, 1);
  EXPECT_EQ(peek(1, BUF, c.count), c.words);
  EXPECT_EQ(cur_state->input_eof, c.eof ? 1 : 0);
  dev_read_core_regs(0, 0);
  EXPECT_EQ(get_reg("sr") & 1, c.eof ? 1u : 0u) << "carry";
  auto out = printed_since(skip_echo(from));
  if (c.eof)
    EXPECT_EQ(out, std::vector<std::string>{"{BORV#0 End of input file #1}"});
  else
    EXPECT_TRUE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, IofGrammar, ::testing::ValuesIn(grammar_cases));

// A token that is no value, count or group mark is told once, with the
// file's line, and ends the file there: the values before it reach the
// buffer, and the program sees the end of the file.
TEST_F(IofTest, MalformedTokensEndTheFile) {
  struct bad_case {
    const char* text;
    std::vector<uint32_t> words;  // the buffer of a request of three values
    int line;
    const char* shown;            // the token as the message shows it
  };
  const bad_case bad[] = {
      {"1 ) 2", {1, UNTOUCHED, UNTOUCHED}, 1, ")"},                 // closes no group
      {"zz", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 1, "zz"},
      {"1\n2 zz 3", {1, 2, UNTOUCHED}, 2, "zz"},
      {"1 #", {1, UNTOUCHED, UNTOUCHED}, 1, "#"},                   // the count is missing
      {"1 #x", {1, UNTOUCHED, UNTOUCHED}, 1, "#x"},
      {"5 #-2 6", {5, UNTOUCHED, UNTOUCHED}, 1, "#-2"},            // a negative count
      {"5 # 99999999999", {5, UNTOUCHED, UNTOUCHED}, 1, "# 99999999999"},
      {"1#2#3", {1, 1, UNTOUCHED}, 1, "#3"},                        // a count with no value
      {"1.5.5 ", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 1, "1.5.5"},
      {"$", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 1, "$"},
      {"-", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 1, "-"},
      {"12 0.5e", {0x12, UNTOUCHED, UNTOUCHED}, 1, "0.5e"},
      {"nan", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 1, "nan"},
      {"0x1p3", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 1, "0x1p3"},
      {"1\n\x01\x7f 3", {1, UNTOUCHED, UNTOUCHED}, 2, "\\x01\\x7f"},  // binary bytes
      {"; {a}\n{b}", {UNTOUCHED, UNTOUCHED, UNTOUCHED}, 2, "${b$}"},   // markup escaped
  };
  for (const bad_case& c : bad) {
    SCOPED_TRACE(c.text);
    write_file("bad.io", c.text);
    run({"input off", "input p:$40 bad"});
    fill(1, BUF, 4, UNTOUCHED);
    set_reg("sr", 0x300);
    request(AT, 1, 3, BUF);
    long from = mark();
    int served = 0;
    ASSERT_EQ(iof_service_input(0, &served), 0);
    EXPECT_EQ(peek(1, BUF, 3), c.words);
    EXPECT_EQ(cur_state->input_eof, 1);
    dev_read_core_regs(0, 0);
    EXPECT_EQ(get_reg("sr") & 1, 1u) << "carry";
    std::string told = "{Bad data in " + std::string(cur_state->input_streams->next->path) + " line " +
                       std::to_string(c.line) + ": \"" + c.shown + "\"; the input ends there}";
    EXPECT_EQ(printed_since(from), (std::vector<std::string>{told, "{BORV#0 End of input file #1}"}));
    // Told once: the next request meets only the end.
    from = mark();
    request(AT, 1, 1, BUF);
    ASSERT_EQ(iof_service_input(0, &served), 0);
    EXPECT_EQ(printed_since(from), std::vector<std::string>{"{BORV#0 End of input file #1}"});
  }
  std::string longest = "0." + std::string(87, '1'), too_long = "0." + std::string(88, '1');
  write_file("long.io", longest + " " + too_long);
  run({"input off", "input p:$40 long"});
  request(AT, 1, 1, BUF);
  int served = 0;
  EXPECT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(cur_state->input_eof, 0);
  long from = mark();
  request(AT, 1, 1, BUF);
  EXPECT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(cur_state->input_eof, 1);
  auto out = printed_since(from);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(out[0].find(": \"0." + std::string(30, '1') + "...\";"), std::string::npos) << out[0];
}

// Groups nested deeper than the bound are bad data, told at the "(" past
// it (each open group holds memory until its ")"); at the bound they are
// read. An interrupt asked for while a long run of comments is read ends
// the input there, as the end of the file does.
TEST_F(IofTest, DeepGroupsAndInterruptsEndTheFile) {
  struct deep_case {
    int32_t depth;
    std::vector<uint32_t> words;
  };
  for (const deep_case& c : {deep_case{IOF_GROUPS_MAX, {5}}, deep_case{IOF_GROUPS_MAX + 1, {UNTOUCHED}}}) {
    SCOPED_TRACE(c.depth);
    write_file("deep.io", std::string(size_t(c.depth), '(') + " 5 ");
    run({"input off", "input p:$40 deep"});
    fill(1, BUF, 1, UNTOUCHED);
    request(AT, 1, 1, BUF);
    long from = mark();
    int served = 0;
    ASSERT_EQ(iof_service_input(0, &served), 0);
    EXPECT_EQ(peek(1, BUF, 1), c.words);
    auto out = printed_since(from);
    if (c.depth > IOF_GROUPS_MAX) {
      ASSERT_EQ(out.size(), 2u);
      std::string told = "{Bad data in " + std::string(cur_state->input_streams->next->path) + " line 1: \"(";
      EXPECT_EQ(out[0].rfind(told, 0), 0u) << out[0];
    } else {
      EXPECT_TRUE(out.empty());
    }
  }
  std::string comments;
  for (int i = 0; i < 20000; i++) comments += "; a comment\n";
  write_file("long.io", comments + "5");
  run({"input off", "input p:$40 long"});
  fill(1, BUF, 1, UNTOUCHED);
  request(AT, 1, 1, BUF);
  ses_interrupt_request.store(1);
  int served = 0;
  ASSERT_EQ(iof_service_input(0, &served), 0);
  ses_interrupt_request.store(0);
  cur_inst->abort = 0;
  EXPECT_EQ(peek(1, BUF, 1), std::vector<uint32_t>{UNTOUCHED});
  EXPECT_EQ(cur_state->input_eof, 1);
}

TEST_F(IofTest, RepeatsAndGroupsCarryOverFromRequestToRequest) {
  write_file("data.io", "7#3 (8 9)#2");
  run({"input p:$40 data"});
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; i++) {
    fill(1, BUF, 2, UNTOUCHED);
    request(AT, 1, 2, BUF);
    int served = 0;
    ASSERT_EQ(iof_service_input(0, &served), 0);
    auto w = peek(1, BUF, 2);
    seen.insert(seen.end(), w.begin(), w.end());
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{7, 7, 7, 8, 9, 8, 9, UNTOUCHED}));
  EXPECT_EQ(cur_state->input_eof, 1);  // the last request met the end
  // The end is found again, and reported again, by the next request.
  long from = mark();
  request(AT, 1, 1, BUF);
  int served = 0;
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(cur_state->input_eof, 1);
  EXPECT_EQ(printed_since(from), std::vector<std::string>{"{BORV#0 End of input file #1}"});
}

TEST_F(IofTest, RequestChoosesTheFileByAddressAndNumber) {
  write_file("a.io", "1 2 3");
  write_file("b.io", "$a $b $c");
  run({"input p:$40 a", "input #2 p:$40 b", "input #3 p:$50 a"});
  int served = 0;
  request(AT, 2, 2, BUF);
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(served, 1);
  EXPECT_EQ(peek(1, BUF, 2), (std::vector<uint32_t>{0xa, 0xb}));
  request(AT, 1, 1, BUF);
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(peek(1, BUF, 1)[0], 1u);
  // No file 3 at $40, and no file 1 at $50: nothing served.
  served = 0;
  request(AT, 3, 1, BUF);
  ASSERT_EQ(iof_service_input(0, &served), 0);
  request(0x50, 1, 1, BUF);
  ASSERT_EQ(iof_service_input(0, &served), 0);
  // An output request at the same stop does not touch the input files.
  request(AT, 1, 1, BUF);
  ASSERT_EQ(iof_service_output(0, &served), 0);
  EXPECT_EQ(served, 0);
  // One flag serves both requests: an output request that finds nothing
  // keeps what the input request found.
  ASSERT_EQ(iof_service_input(0, &served), 0);
  ASSERT_EQ(iof_service_output(0, &served), 0);
  EXPECT_EQ(served, 1);
}

TEST_F(IofTest, BufferSpacesAndTheirLimits) {
  write_file("data.io", "$123456 $654321 $abcdef123456");
  run({"input p:$40 data"});
  int served = 0;
  request(AT, 1, 1, 0x20, 2);  // y
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(peek(2, 0x20, 1)[0], 0x123456u);
  int y_space = -1;
  ASSERT_EQ(tgt_space_by_name(0, "y", &y_space), 1);
  EXPECT_EQ(cur_type->blocks[cur_state->input_streams->next->block].space, y_space);
  request(AT, 1, 1, 0x30, 0);  // p
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(peek(0, 0x30, 1)[0], 0x654321u);
  request(AT, 1, 1, 0x20, 3);  // l: y takes the high word
  ASSERT_EQ(iof_service_input(0, &served), 0);
  EXPECT_EQ(peek(2, 0x20, 1)[0], 0xabcdefu);
  EXPECT_EQ(peek(1, 0x20, 1)[0], 0x123456u);
  request(AT, 1, 1, 0x20, 4);  // no such space
  EXPECT_EQ(iof_service_input(0, &served), -1);
}

TEST_F(IofTest, OutputGoesToFilesAndToTheSession) {
  run({"change x:$100 $000005", "change x:$101 $fffffe", "change x:$102 $400000"});
  run({"output p:$40 hex", "output #2 p:$40 dec -rd", "output #3 p:$40 term -rb"});
  long from = mark();
  for (int file : {1, 2, 3}) {
    request(AT, file, 3, BUF);
    int served = 0;
    ASSERT_EQ(iof_service_output(0, &served), 0);
    EXPECT_EQ(served, 1);
  }
  EXPECT_EQ(read_file("hex.io"), "000005\nfffffe\n400000\n");
  EXPECT_EQ(read_file("dec.io"), "0000005\n-000002\n4194304\n");
  EXPECT_EQ(printed_since(from), (std::vector<std::string>{"000000000000000000000101",
                                                           "111111111111111111111110",
                                                           "010000000000000000000000"}));
}

TEST_F(IofTest, OutputOfManyWordsAndOfAFileThatCouldNotBeOpened) {
  for (uint32_t a = 0; a < 600; a++) {
    uint32_t w = a;
    ASSERT_EQ(tgt_write_word(0, 1, 0x200 + a, &w), 1);
  }
  run({"output p:$40 many"});
  request(AT, 1, 600, 0x200);
  int served = 0;
  ASSERT_EQ(iof_service_output(0, &served), 0);
  std::string expect;
  for (int a = 0; a < 600; a++) {
    char t[16];
    snprintf(t, sizeof t, "%06x\n", a);
    expect += t;
  }
  EXPECT_EQ(read_file("many.io"), expect);

  auto out = run({"output #2 p:$40 nodir/x"});
  EXPECT_EQ(out, std::vector<std::string>{"{Error opening:" + path("nodir/x.io") + ": No such file or directory}"});
  out = run({"output"});
  EXPECT_EQ(out[1], "#2. Output file: " + path("nodir/x.io") + " at address p:$40");
  long from = mark();
  request(AT, 2, 2, 0x200);
  ASSERT_EQ(iof_service_output(0, &served), 0);
  EXPECT_EQ(printed_since(from), (std::vector<std::string>{"000000", "000001"}));
}

// A "t" token asks at the terminal; a value that does not read is asked
// again, and Esc ends the file.
TEST_F(IofTest, ValuesTypedAtTheTerminal) {
  write_file("data.io", "1 t 3 tt 5");
  run({"input p:$40 data"});
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const char typed[] = "zz\r$42\r\x1b";
  ASSERT_EQ(write(keys[1], typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
  close(keys[1]);
  FILE* screen = tmpfile();
  ASSERT_NE(screen, nullptr);
  con_test_terminal(keys[0], fileno(screen), 24, 80);
  fill(1, BUF, 5, UNTOUCHED);
  request(AT, 1, 5, BUF);
  int served = 0;
  int rc = iof_service_input(0, &served);
  auto words = peek(1, BUF, 5);
  int eof = cur_state->input_eof;
  // The file stays ended.
  request(AT, 1, 1, BUF);
  int rc_after = iof_service_input(0, &served);
  plat::term_flush();
  // The console stays a terminal for the tests that follow: keep their
  // screens out of the test log.
  static int quiet = open("/dev/null", O_WRONLY);
  plat::term_set_fds(0, quiet);
  close(keys[0]);
  std::string sent;
  rewind(screen);
  for (int c; (c = getc(screen)) != EOF;) sent += char(c);
  fclose(screen);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(words, (std::vector<uint32_t>{1, 0x42, 3, UNTOUCHED, UNTOUCHED}));
  EXPECT_EQ(eof, 1);
  EXPECT_NE(sent.find("Enter hexadecimal value for :"), std::string::npos);
  EXPECT_NE(sent.find("Invalid parameter"), std::string::npos);
  EXPECT_EQ(rc_after, 0);
  EXPECT_EQ(cur_state->input_eof, 1);
}

}  // namespace
}  // namespace hw
