// Session ring, markup conversion, logs, the screen buffers, scrolling and
// paging of the console front end.
#include <cstring>

#include "tests/hw/fe_fixture.h"

namespace hw {
namespace {

// Drives the console front end without a real terminal: lines printed through fe_print go into the
// ring both fixture devices share, and the tests read back the ring, the logs, the screen rows or
// the bytes sent to the terminal. Markup braces are stored as the characters 0x0f and 0x07, so
// expected ring texts spell those out. Session text fills rows 0 to 20 and the newest line
// normally lands on row 20, which the scrolling and paging numbers rest on. The last test sets up
// a plain session by itself, outside the fixture.
struct markup_case {
  const char* text;
  int raw;
  const char* stored;
};

TEST_F(ConsoleTest, MarkupIsConvertedInTheRingUnlessRaw) {
  // Literals are split where a hex digit follows an escape, since a hex escape takes in every hex
  // digit after it: \x0fb would be one character, not two.
  const markup_case cases[] = {
      {"plain", 0, "plain"},
      {"a{b}c", 0, "a\x0f" "b\x07" "c"},
      {"$}x${y$z", 0, "}x{y$z"},
      {"{Error in Macro}", 0, "\x0f" "Error in Macro\x07"},
      {"a{b}c", 1, "a{b}c"},
      {"$}x", 1, "$}x"},
  };
  for (const markup_case& c : cases) {
    if (c.raw)
      fe_print_raw(c.text, 1);
    else
      fe_print(c.text, 1);
    EXPECT_EQ(ring_line(), c.stored) << c.text;
  }
}

// The text is 305 characters: the ring keeps the first 255, while both logs get all of it with the
// braces still as markup. The second argument decides about the command log: the line printed with
// 1 reaches only the session log.
TEST_F(ConsoleTest, LongLineIsCutInTheRingButLoggedWhole) {
  std::string text(300, 'x');
  text += "{end}";
  ses_cmd_log = tmpfile();
  state[0].session_log = tmpfile();
  fe_print(text.c_str(), 0);
  fe_print("kept out of the command log", 1);
  EXPECT_EQ(ring_line(1), std::string(255, 'x'));
  auto slurp = [](FILE* f) {
    fflush(f);
    rewind(f);
    std::string s;
    char b[512];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    fclose(f);
    return s;
  };
  // slurp reads a file from its start and then closes it, so each log can be read once and the two
  // pointers must not be used before they are cleared below.
  EXPECT_EQ(slurp(ses_cmd_log), text + "\n");
  EXPECT_EQ(slurp(state[0].session_log), text + "\nkept out of the command log\n");
  ses_cmd_log = nullptr;
  state[0].session_log = nullptr;
}

// A header goes in only when the printing device differs from the last one that printed. SetUp
// makes that device 0, so the first line gets none, and the two lines of device 1 share one
// header: six lines in all, four of them texts.
TEST_F(ConsoleTest, HeaderLineWhenAnotherDevicePrints) {
  ses_cmd_log = tmpfile();
  fe_print("zero", 0);
  use_device(1);
  fe_print("one", 0);
  fe_print("one again", 0);
  use_device(0);
  fe_print("zero again", 0);
  EXPECT_EQ(ring_line(5), "zero");
  EXPECT_EQ(ring_line(4), "\x0f" "BORV #1\x07");
  EXPECT_EQ(ring_line(3), "one");
  EXPECT_EQ(ring_line(2), "one again");
  EXPECT_EQ(ring_line(1), "\x0f" "BORV #0\x07");
  EXPECT_EQ(ring_line(0), "zero again");
  // Header lines stay out of the logs.
  fflush(ses_cmd_log);
  // The file was written from its start, so the position equals the bytes logged: 5 + 4 + 10 + 11
  // = 30, with no room for a header.
  EXPECT_EQ(ftell(ses_cmd_log), long(strlen("zero\none\none again\nzero again\n")));
  fclose(ses_cmd_log);
  ses_cmd_log = nullptr;
}

TEST_F(ConsoleTest, NothingHappensWithoutACurrentDevice) {
  int before = ring->current;
  cur_state = nullptr;
  cur_inst = nullptr;
  fe_print("lost", 0);
  fe_report_error("lost too");
  EXPECT_EQ(ring->current, before);
}

TEST_F(ConsoleTest, ErrorIsKeptShownAndReturnsToTheSession) {
  state[0].view_mode = 2;
  std::string long_text(400, 'e');
  fe_report_error("Invalid parameter");
  EXPECT_STREQ(ses_last_error, "Invalid parameter");
  EXPECT_EQ(ring_line(), "\x0fInvalid parameter\x07");
  EXPECT_EQ(state[0].view_mode, 0);
  EXPECT_EQ(row(20), "Invalid parameter");
  EXPECT_EQ(con_screen_attr(20, 0), 15);
  fe_report_error(long_text.c_str());
  EXPECT_EQ(strlen(ses_last_error), 255u);
}

// A file's error shows its name as it is, however long: the session line
// holds the whole text, with the reason and the path's beginning and end;
// only the path's middle gives way, never half of a brace's escape.
TEST_F(ConsoleTest, FileErrorsKeepTheNameAsItIsAndTheReason) {
  const std::string reason = "No such file or directory";
  const std::string head = "Error opening file:", tail = ": " + reason;
  const std::string d200(200, 'd'), b150(150, '{');
  // The longest path that fits, within "./" and "/x.lod".
  const size_t fits = SES_ERROR_TEXT_MAX - head.size() - tail.size() - 8;
  struct file_case {
    std::string path;
    bool whole;  // the path fits as it is
  };
  const file_case cases[] = {
      {"./br{a}/sub/x.lod", true},
      {"./" + std::string(fits, 'f') + "/x.lod", true},
      {"./" + std::string(fits + 1, 'f') + "/x.lod", false},
      {"./nodir/" + d200 + "/x.lod", false},
      {"./" + b150 + "}}/" + d200 + "/x{}.lod", false},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.path);
    ses_report_file_error("Error opening file:", c.path.c_str(), reason.c_str());
    std::string line = ring_line();
    ASSERT_LE(line.size(), size_t(SES_LINE_WIDTH - 1));
    // Guards the substr below: with fewer than two characters size() - 2 would wrap to a huge
    // count.
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.front(), '\x0f');
    EXPECT_EQ(line.back(), '\x07');
    std::string shown = line.substr(1, line.size() - 2);
    ASSERT_EQ(shown.compare(0, head.size(), head), 0) << shown;
    ASSERT_GE(shown.size(), head.size() + tail.size());
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
    std::string name = shown.substr(head.size(), shown.size() - head.size() - tail.size());
    if (c.whole) {
      EXPECT_EQ(name, c.path);
      continue;
    }
    size_t gap = name.find("...");
    ASSERT_NE(gap, std::string::npos) << name;
    EXPECT_GT(gap, 0u);
    EXPECT_EQ(c.path.compare(0, gap, name, 0, gap), 0) << name;
    std::string end = name.substr(gap + 3);
    EXPECT_GT(end.size(), 20u);
    EXPECT_EQ(c.path.compare(c.path.size() - end.size(), end.size(), end), 0) << name;
    EXPECT_EQ(ses_plain_text(ses_last_error), shown);
  }
}

TEST_F(ConsoleTest, OutputOfAViewedDeviceOnlyReachesTheRing) {
  fe_print("shown", 1);
  state[0].view_mode = 1;
  fe_print("while viewing", 1);
  EXPECT_EQ(row(20), "shown");
  state[0].view_mode = 0;
  fe_select_session(0);
  EXPECT_EQ(row(19), "shown");
  EXPECT_EQ(row(20), "while viewing");
}

TEST_F(ConsoleTest, ScrollingStaysWithinTheRing) {
  char text[16];
  for (int i = 1; i <= 150; i++) {
    snprintf(text, sizeof text, "L%d", i);
    fe_print(text, 1);
  }
  EXPECT_EQ(row(0), "L130");
  EXPECT_EQ(row(20), "L150");
  EXPECT_EQ(ring->below, 0);
  fe_scroll(-5);
  EXPECT_EQ(row(20), "L145");
  EXPECT_EQ(ring->below, 5);
  fe_scroll(-1000);  // stops at the oldest line kept: L51 on the top row
  EXPECT_EQ(ring->below, 100 - 21);
  EXPECT_EQ(row(0), "L51");
  EXPECT_EQ(row(20), "L71");
  fe_scroll(-1);
  EXPECT_EQ(row(0), "L51");
  fe_scroll(3);
  EXPECT_EQ(row(20), "L74");
  fe_scroll(1000);
  EXPECT_EQ(ring->below, 0);
  EXPECT_EQ(row(0), "L130");
  EXPECT_EQ(row(20), "L150");
  fe_scroll(1);
  EXPECT_EQ(row(20), "L150");
}

TEST_F(ConsoleTest, BottomRowsStayPutWhileTheSessionScrolls) {
  fe_put_text_at(21, 0, "0>command", 0);
  fe_put_text_at(22, 0, "error", 0);
  fe_put_text_at(23, 0, "help", 0);
  for (int i = 0; i < 30; i++) fe_print("line", 1);
  EXPECT_EQ(row(21), "0>command");
  EXPECT_EQ(row(22), "error");
  EXPECT_EQ(row(23), "help");
}

// One write to a row. Mode 0 drops the attribute characters and shows braces as they are, 1 obeys
// the attribute characters, 2 makes everything bright, and 3 converts markup as fe_print does and
// drops a tab.
struct write_case {
  int mode;
  const char* text;
  const char* shown;
  const char* attrs;  // '7' normal, 'F' bright, per shown character
};

TEST_F(ConsoleTest, WriteModes) {
  const write_case cases[] = {
      {0, "a\x0f" "b\x07" "c{d}", "abc{d}", "777777"},
      {1, "a\x0f" "b\x07" "c", "abc", "7F7"},
      {2, "ab", "ab", "FF"},
      {3, "a{b}c$}${", "abc}{", "7F777"},
      {3, "ab\tcd", "abcd", "7777"},
  };
  for (const write_case& c : cases) {
    // The longer text goes first so that leftovers to the right of the new text would show up in
    // row(22).
    fe_put_text_at(22, 0, "previous text that is longer", 0);
    fe_put_text_at(22, 0, c.text, c.mode);
    EXPECT_EQ(row(22), c.shown) << c.text;
    for (size_t i = 0; i < strlen(c.attrs); i++)
      EXPECT_EQ(con_screen_attr(22, int(i)), c.attrs[i] == 'F' ? 15 : 7) << c.text << " at " << i;
  }
}

// A row holds 256 columns although the screen shows 80; a write past that leaves the cursor on the
// last visible column, 79.
TEST_F(ConsoleTest, ColumnsBeyondTheBufferAreDropped) {
  std::string text(300, 'w');
  fe_put_text_at(22, 0, text.c_str(), 0);
  EXPECT_EQ(row(22), std::string(256, 'w'));
  // The cursor stays on the screen.
  fe_put_char('z');
  EXPECT_EQ(row(22)[79], 'z');
}

TEST_F(ConsoleTest, RefreshDrawsHighlightAndOnlyChangedRows) {
  fe_print("{bright} normal", 1);
  fe_refresh();
  std::string first = sent_to_terminal();
  EXPECT_NE(first.find("\x1b[0;7mbright\x1b[0m normal"), std::string::npos);
  long size = long(first.size());
  fe_refresh();
  EXPECT_LT(long(sent_to_terminal().size()) - size, 20);  // only the cursor moves
}

TEST_F(ConsoleTest, PagingStopsAfterAScreenfulAndWaitsForAKey) {
  ses_paging = 1;
  // The key must be waiting before the pause comes, since the print that fills the screen blocks
  // until it can read one.
  type("x");
  char text[16];
  for (int i = 1; i <= 25; i++) {
    snprintf(text, sizeof text, "P%d", i);
    fe_print(text, 1);
  }
  fe_refresh();
  EXPECT_NE(sent_to_terminal().find("More: Type any key to continue."), std::string::npos);
  EXPECT_EQ(plat::term_read_key(0), plat::TERM_KEY_NONE);  // the key was taken
  EXPECT_EQ(ses_paging_count, 4);
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(ses_interrupt_request.load(), 0);
}

TEST_F(ConsoleTest, CtrlCAtThePagingPromptRequestsAnInterrupt) {
  ses_paging = 1;
  type("\x03");
  // The 21st line fills the screen and brings up the prompt, which reads the Ctrl-C. The request
  // is only noted there; fe_check_interrupt turns it into the device's abort flag and clears it.
  for (int i = 0; i < 21; i++) fe_print("p", 1);
  EXPECT_EQ(ses_interrupt_request.load(), 1);
  EXPECT_EQ(fe_check_interrupt(), 1);
  EXPECT_EQ(inst[0].abort, 1);
  EXPECT_EQ(ses_interrupt_request.load(), 0);
}

TEST_F(ConsoleTest, ShowViewFillsTheSessionRows) {
  static fe_view_row rows[100];
  for (int i = 0; i < 21; i++) snprintf(rows[i], sizeof rows[i], "view %d", i);
  fe_print("session", 1);
  fe_show_view(rows);
  EXPECT_EQ(con_first_row(), 0);
  EXPECT_EQ(row(0), "view 0");
  EXPECT_EQ(row(20), "view 20");
}

TEST_F(ConsoleTest, KeyReadServicesRunningDevicesAndReturnsTheKey) {
  state[1].running = 1;
  type("k");
  EXPECT_EQ(fe_read_key(), 'k');
  EXPECT_EQ(cur_device, 0);
  // A running device whose service failed no longer keeps the read polling.
  state[1].service_failed = 1;
  EXPECT_EQ(fe_read_key(), 0);
  state[1].running = 0;
  state[1].service_failed = 0;
}

TEST(ConsolePlain, SessionLinesGoToStandardOutputAsShown) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  con_test_plain(keys[0]);
  device_inst inst{};
  dbg_state st{};
  st.ring = ses_ring_create();
  device_inst* saved_inst = device_inst_table[0];
  dbg_state* saved_state = dbg_state_table[0];
  device_inst_table[0] = &inst;
  dbg_state_table[0] = &st;
  cur_device = 0;
  cur_inst = &inst;
  cur_state = &st;
  ses_last_printing_device = 0;
  ses_paging = 1;
  testing::internal::CaptureStdout();
  fe_print("{Error in Macro} $}x", 1);
  fe_print_raw("echo {kept}", 1);
  // No pager in a plain session.
  for (int i = 0; i < 30; i++) fe_print("line", 1);
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  // 18 characters for the first line with its newline, 12 for the second, and 3 of the next make
  // 33.
  EXPECT_EQ(out.substr(0, 33), "Error in Macro }x\necho {kept}\nlin");
  ses_paging = 0;
  // The tables point at locals of this test, so they must be put back before it returns.
  device_inst_table[0] = saved_inst;
  dbg_state_table[0] = saved_state;
  cur_inst = nullptr;
  cur_state = nullptr;
  ses_ring_destroy(st.ring);
  close(keys[0]);
  close(keys[1]);
  plat::term_set_fds(0, 1);
}

}  // namespace
}  // namespace hw
