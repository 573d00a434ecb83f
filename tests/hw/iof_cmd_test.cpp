// The input and output commands: their forms, file numbers and listing,
// removal, and how existing and missing files are handled.
#include <sys/stat.h>

#include "hw/iof_fixture.h"

namespace hw {
namespace {

// Drives the input and output commands with whole command lines. The first test only parses them;
// the others run them through the fixture and compare the printed listing, or the bytes left on
// disk, with exact text. File numbers in the expected text follow from the order of the commands,
// so adding or moving a line changes the numbers after it. The last test also serves output
// requests, since an open mode shows only in what a file holds afterwards.
TEST_F(IofTest, LinesTheCommandsRefuse) {
  struct refused {
    const char* line;
    const char* error;
  } cases[] = {
      {"input p:$40", "Need more parameters"},
      {"input p:$40 a -rx", "Too many parameters"},
      {"input p:$40 a -rd x", "Too many parameters"},
      {"input p:$40 a -a", "Too many parameters"},      // no open mode for input
      {"input #0 p:$40 a", "Range of Break Number is 1-99"},
      {"input #2 off x", "Too many parameters"},
      {"output p:$40 a -a -rd", "Too many parameters"},  // radix first
      {"output p:$40 term -o", "Too many parameters"},
      {"output zz a", nullptr},                          // not an address
  };
  for (const refused& c : cases) {
    SCOPED_TRACE(c.line);
    char line[256];
    // The line is parsed from a local array, so the parser never works on the literal itself.
    snprintf(line, sizeof line, "%s", c.line);
    EXPECT_EQ(cmd_parse_line(line, 1), nullptr);
    // A null error checks only that the line is refused, not which message is left.
    if (c.error) {
      EXPECT_STREQ(cmd_error_text, c.error);
    }
  }
  const char* accepted[] = {"input", "input #3", "input off", "input #3 off", "input #1,3..5 off",
                            "input #2 p:$40 a -rf", "input p:$40 term -ru",
                            "output #2 p:$40 a -rb -c", "output p:$40 a -o", "output p:$40 term -rd"};
  for (const char* l : accepted) {
    char line[256];
    snprintf(line, sizeof line, "%s", l);
    // The message may be null, and streaming a null char pointer is not allowed, hence the test.
    EXPECT_NE(cmd_parse_line(line, 1), nullptr) << l << ": " << (cmd_error_text ? cmd_error_text : "");
  }
}

TEST_F(IofTest, NumbersListingAndRemoval) {
  write_file("a.io", "1");
  write_file("b.io", "2");
  // Unnumbered files take the lowest free number: 1 and 2, then, with 5 claimed outright, 3 for
  // the last.
  run({"input p:$40 a", "input p:$41 a", "input #5 p:$42 a", "input p:$43 b"});
  const std::string a = path("a.io"), b = path("b.io");
  // The listing goes by number, not by order of attachment: b came last but stands before #5.
  EXPECT_EQ(run({"input"}), (std::vector<std::string>{
                                "#1. Input file: " + a + " at address p:$40",
                                "#2. Input file: " + a + " at address p:$41",
                                "#3. Input file: " + b + " at address p:$43",
                                "#5. Input file: " + a + " at address p:$42"}));
  EXPECT_EQ(run({"input #5"}), std::vector<std::string>{"#5. Input file: " + a + " at address p:$42"});
  // "#fn" replaces the file of that number.
  run({"input #2 p:$1234 b"});
  EXPECT_EQ(run({"input #2"}), std::vector<std::string>{"#2. Input file: " + b + " at address p:$1234"});
  // Number 4 is not in use, and the range passes over it; only #2 is left.
  run({"input #1,3..5 off"});
  EXPECT_EQ(run({"input"}).size(), 1u);
  // The lowest free number is taken again.
  run({"input p:$44 a"});
  // With #2 still attached, the new file goes to #1, not to #3.
  EXPECT_EQ(run({"input #1"}).size(), 1u);
  run({"input off"});
  EXPECT_TRUE(run({"input"}).empty());
  // The two lists are apart.
  run({"output p:$40 o1", "output p:$40 term"});
  EXPECT_TRUE(run({"input"}).empty());
  // The terminal is listed by its bare word, with neither folder nor ".io" added.
  EXPECT_EQ(run({"output"}), (std::vector<std::string>{
                                 "#1. Output file: " + path("o1.io") + " at address p:$40",
                                 "#2. Output file: term at address p:$40"}));
  run({"output #2 off"});
  EXPECT_EQ(run({"output"}).size(), 1u);
}

TEST_F(IofTest, InputFilesAreFoundOrRefused) {
  write_file("data.txt", "1");
  mkdir(path("alt").c_str(), 0755);
  write_file("alt/far.io", "1");
  auto out = run({"input p:$40 data.txt"});
  EXPECT_TRUE(out.empty());
  // A name without an extension gets ".io", as the message shows, while data.txt above kept its
  // own.
  out = run({"input p:$40 nofile"});
  EXPECT_EQ(out, std::vector<std::string>{"{Error opening:" + path("nofile.io") + ": No such file or directory}"});
  // Along the alternate paths, and by the last part of a name whose folder
  // does not hold it.
  char alt[128];
  snprintf(alt, sizeof alt, "path + %s/alt", dir);
  run({alt});
  run({"input p:$41 far", "input p:$42 elsewhere/far"});
  // The far files are #2 and #3, so the refused nofile used up no number.
  EXPECT_EQ(run({"input"}), (std::vector<std::string>{
                                "#1. Input file: " + path("data.txt") + " at address p:$40",
                                "#2. Input file: " + path("alt/far.io") + " at address p:$41",
                                "#3. Input file: " + path("alt/far.io") + " at address p:$42"}));
  run({"path -"});
}

TEST_F(IofTest, ExistingOutputFilesByOpenMode) {
  write_file("keep.io", "old\n");
  // This is the word that both output requests below write out.
  run({"change x:$100 $000007"});
  run({"output p:$40 keep -c"});
  EXPECT_TRUE(run({"output"}).empty()) << "cancel attaches nothing";
  EXPECT_EQ(read_file("keep.io"), "old\n");
  run({"output p:$40 keep -a"});
  int served = 0;
  // The cancelled command left number 1 free, so the appended file answers as file 1.
  request(0x40, 1, 1, 0x100);
  ASSERT_EQ(iof_service_output(0, &served), 0);
  // The file is read while still attached, so the word must have reached the disk by the time the
  // service returns.
  EXPECT_EQ(read_file("keep.io"), "old\n000007\n");
  // Reopening under the same number with -o drops both the old text and the appended line.
  run({"output #1 p:$40 keep -o"});
  request(0x40, 1, 1, 0x100);
  ASSERT_EQ(iof_service_output(0, &served), 0);
  EXPECT_EQ(read_file("keep.io"), "000007\n");
}

}  // namespace
}  // namespace hw
