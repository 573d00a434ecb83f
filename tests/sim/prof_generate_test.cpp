// The profile of a small program with an object file and ";##" directives,
// run through the simulator's commands: the session lines, every report in
// order, with the counts worked out by hand from the program
// (tests/sim/prof_program.h); nothing executed; the PostScript twin in
// Ghostscript.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <utime.h>

#include <optional>
#include <string>

#include "tests/fifo_guard.h"
#include "tests/signal_child.h"
#include "tests/sim/prof_program.h"

namespace DSP_NS {
namespace {

using namespace prof_test;

struct ProfGenerate : ProfSession {
  std::string log;
  void SetUp() override {
    ProfSession::SetUp();
    if (HasFatalFailure()) return;
  }
  void has(const std::string& block) {
    EXPECT_NE(log.find(block), std::string::npos) << "missing:\n" << block << "\nin:\n" << log;
  }
};

TEST_F(ProfGenerate, SessionLinesAndReportsInOrder) {
  std::string s = profile_small();
  log = read_file("prof.log");
  EXPECT_EQ(s.find("Warning"), std::string::npos) << s;
  EXPECT_NE(s.find("log p prof -o\nOutput profile:./prof.log\nInitializing profiler. Please wait...\n"
                   "Done.\ngo\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("log off p\nGenerating profile. Please wait...\nDone.\n"), std::string::npos);
  const char* titles[] = {"\nBasic Profile\n",
                          "\nData memory references\n",
                          "\nSymbol memory references\n",
                          "\nInstruction Occurrence Breakdown (sorted alphabetically)\n",
                          "\nInstruction Occurrence Breakdown (sorted by percentage)\n",
                          "\nDo-Loops Instruction Occurrence Breakdown (sorted alphabetically)\n",
                          "\nDo-Loops Instruction Occurrence Breakdown (sorted by percentage)\n",
                          "\nParallel move instruction dynamic breakdown\n",
                          "\nInstruction moves breakdown\n",
                          "\nDynamic addressing mode breakdown\n",
                          "\nBasic Subroutine Profile\n",
                          "\nSubroutine Call Graph report\n",
                          "\nSubroutine Dependency Graph\n",
                          "\nCode Coverage Report\n"};
  size_t at = 0;
  for (const char* t : titles) {
    size_t p = log.find(t, at);
    EXPECT_NE(p, std::string::npos) << t;
    if (p != std::string::npos) at = p;
  }
  EXPECT_EQ(log.rfind("Tavrik Profiler Version 6.3.0 Tue Jan  2 03:04:05 2024 small.cld Page 1\n", 0),
            0u);
}

TEST_F(ProfGenerate, CountsMatchTheProgram) {
  profile_small();
  log = read_file("prof.log");
  // 13 instructions in 15 words (two DOs of two words); the debug that ends
  // the run counts with the moves (the descriptor gives it no mnemonic).
  has("Static\n"
      "Initialized data size    :        3 words (X=3, Y=0, P=0)\n"
      "Uninitialized data size  :        0 words\n"
      "Code size                :       15 words\n"
      "Instructions             :       13\n"
      "Max loop nesting         :        1 levels\n");
  // 27 instructions and the debug; move 2, do 6, jsr 4, rts 4 cycles, and
  // the first move carries 4 more: the pipeline's fill after pc was set.
  // 5 calls: sub1 twice, sub2 three times.
  has("Dynamic\n"
      "Total cycle count        :       92 cycles\n"
      "Stall cycle count        :        0 cycles\n"
      "Code size                :       31 words\n"
      "Instructions             :       28\n"
      "Function calls           :        5\n"
      "Max loop nesting         :        2 levels\n");
  has("          Internal                3         0\n"
      "          External                0         0\n"
      "          Internal ROM            0        --\n"
      "          External ROM            0        --\n");
  has("                   coef+0    |   1    0|    1    0|    1    0|\n");
  EXPECT_EQ(log.find("unnamed memory references"), std::string::npos);
  has("                     s t a t i c       d y n a m i c\n"
      "  mnemonic       # occur  % of 100   # occur  % of 100\n"
      "---------------------------------------------------------\n"
      "  do                   2     15.38         3     10.71\n"
      "  jsr                  3     23.08         5     17.86\n"
      "+ move                 6     46.15        15     53.57\n"
      "  rts                  2     15.38         5     17.86\n"
      "\n"
      "  TOTAL               13    100.00        28    100.00\n");
  has("+ move                 6     46.15        15     53.57\n"
      "  jsr                  3     23.08         5     17.86\n"
      "  rts                  2     15.38         5     17.86\n"
      "  do                   2     15.38         3     10.71\n");
  // In the text main's loop holds $43 and $44, sub1's $4a; at run time
  // sub1's loop runs inside main's.
  has("                        s t a t i c                 d y n a m i c\n"
      "  mnemonic       # occur   nesting   # occur   # occur   nesting   # occur\n"
      "                 no loop       max             no loop       max\n"
      "-----------------------------------------------------------------------------\n"
      "  do                   2         0         0         1         1         2\n"
      "  jsr                  2         1         1         1         1         4\n"
      "+ move                 4         1         2         3         2         6\n"
      "  rts                  2         0         0         1         1         4\n"
      "\n"
      "  TOTAL               10                             6\n");
  has("          unpaired                    14         0         0\n"
      "          paired                       0         0         0\n");
  has("move              1       5       0       5         1      14       0      14\n");
  has("                         opcode label.................5\n");
  has("                         opcode immediate,label.......3\n");
  has("                         opcode s:indirect,dst.......11\n"
      "                         opcode immediate,dst.........3\n");
}

TEST_F(ProfGenerate, SubroutineProfileAndCallGraph) {
  profile_small();
  log = read_file("prof.log");
  // Own cycles: sub1 per call move 2, do 6, 3 moves 6, jsr 4, rts 4 = 22;
  // sub2 per call move 2, rts 4 = 6; main the rest, 92 - 44 - 18 = 30.
  has("sub1                                      2        1          1      44     47.8          44\n"
      "main(M)                                   0        0          1      30     32.6          74\n"
      "sub2                                      3        2          1      18     19.6          92\n");
  // Along the edges: main to sub1 2 x (22 + 6), main to sub2 6, sub1 to sub2 2 x 6.
  has("                          main(M)                      calls - 1/3, cycles - 6\n"
      "                          sub1                         calls - 2/3, cycles - 12\n"
      "sub2                         calls - 3, cycles - 18/0\n");
  has("main(M)                      calls - 0, cycles - 30/62\n"
      "                          sub1                         calls - 2/2, cycles - 56\n"
      "                          sub2                         calls - 1/3, cycles - 6\n");
  has("Subroutine Dependency Graph\n"
      "o main(M)\n"
      "|       \n"
      "|-------o sub1\n"
      "|       |       \n"
      "|       `-------o sub2\n"
      "|       \n"
      "`-------o (sub2)\n");
  std::string ps = read_file("prof.ps");
  EXPECT_NE(ps.find("(main\\(M\\)) 1 40 700 rc \n"), std::string::npos);
  EXPECT_NE(ps.find("%% Subroutine call graph"), std::string::npos);
  EXPECT_EQ(count_of(ps, " cp\n"), 3);
}

// Routines found from calls take their place by name, among each other and
// among the routines the directives name: in the call graph report, in each
// routine's callees, and in the trees.
TEST_F(ProfGenerate, RoutinesFoundFromCallsAreSortedByName) {
  // Called first $60, then $50, then $70 (the order the routines are made in).
  session({"asm p:$40 jsr $60", "asm p:$41 jsr $50", "asm p:$42 jsr $70", "asm p:$43 jsr $50",
           "asm p:$44 debug", "asm p:$50 rts", "asm p:$60 rts", "asm p:$70 rts", "change pc $40",
           "log p prof -o", "go", "log off p"});
  log = read_file("prof.log");
  size_t from = log.find("Subroutine Call Graph report");
  size_t to = log.find("Subroutine Dependency Graph");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string graph = log.substr(from, to - from);
  // The routines' own lines and their callers' and callees' lines (marked
  // c), in the order written.
  std::string order;
  for (size_t at = 0; (at = graph.find("_???_p:$", at)) != std::string::npos; at += 8)
    order += graph.substr(at + 8, 2) + (at > 0 && graph[at - 1] == ' ' ? "c " : " ");
  EXPECT_EQ(order, "40 50c 60c 70c 40c 50 40c 60 40c 70 ") << graph;
  has("o _???_p:$40(M)\n"
      "|       \n"
      "|-------o _???_p:$50\n"
      "|       \n"
      "|-------o _???_p:$60\n"
      "|       \n"
      "`-------o _???_p:$70\n");
  // Among named routines: main's directive name, sub1 and sub2 their labels.
  profile_small();
  log = read_file("prof.log");
  from = log.find("Subroutine Call Graph report");
  size_t m = log.find("\nmain(M) ", from), s1 = log.find("\nsub1 ", from), s2 = log.find("\nsub2 ", from);
  EXPECT_LT(m, s1);
  EXPECT_LT(s1, s2);
}

TEST_F(ProfGenerate, CoverageListsTheSourceWithCosts) {
  profile_small();
  log = read_file("prof.log");
  has("****** START file 'small.asm'\n"
      "[0001]                                        ; profiler test program: two levels of "
      "subroutines and nested loops\n"
      "[0002]                                                org p:$40\n"
      "[0003]  000040           6           1       main    move #$10,r0    ;## enter main\n"
      "[0004]  000041           6           1               do #2,$45\n"
      "[0005]  000043           8           2               jsr $47    ; sub1\n"
      "[0006]  000044           4           2               move (r0)+\n"
      "[0007]  000045           4           1               jsr $4d    ; sub2\n"
      "[0008]  000046           2           1               debug\n"
      "[0009]                                        \n"
      "[0010]  000047           4           2       sub1    move #3,r1\n"
      "[0011]  000048          12           2               do #3,$4b\n"
      "[0012]  00004A          12           6               move (r1)+\n"
      "[0013]  00004B           8           2               jsr $4d\n"
      "[0014]  00004C           8           2               rts\n"
      "[0015]                                        \n"
      "[0016]  00004D           6           3       sub2    move x:(r0),a\n"
      "[0017]  00004E          12           3               rts\n"
      "****** END file 'small.asm'\n");
}

TEST_F(ProfGenerate, LongLabelsCollapseRepeatedRows) {
  // A read of x:0, which no label names, and a label of 250 words: 99 of
  // them listed, the rows between the first and the last alike.
  std::vector<program_line> prog = {{"", "", "; reads x:0", 0},
                                    {"main", "move x:(r0),a", "", 0x40},
                                    {"", "debug", "", 0x41}};
  program_data data;
  data.address = 0x100;
  data.words.assign(250, 0);
  data.labels = {{"main", 0x40, 0}, {"buf", 0x100, 1}};
  profile_small(prog, data);
  log = read_file("prof.log");
  std::string cell = "|   0    0|";
  std::string row = cell;
  for (int i = 0; i < 4; ++i) row += "    0    0|";
  has("------------------------------------------------------------------------------------\n"
      "                    buf+0    " + row + "\n"
      "                    *\n"
      "                    buf+95   " + row.substr(0, row.size() - 11) + "\n"
      "unnamed memory references - 1 reads, 0 writes\n");
}

TEST_F(ProfGenerate, BadObjectFilesStopTheReadOnly) {
  struct {
    const char* what;
    size_t at;        // byte to change, or the length to cut the file to
    uint8_t value;
    bool cut;
    const char* warning;
  } cases[] = {
      {"magic", 2, 0x12, false, "Warning: Failed to handle COFF file\n"},
      {"not executable", 27, 0x0e, false, "Warning: Failed to handle COFF file\n"},
      {"symbol table past the end", 12, 0x7f, false, "Warning: Failed to handle COFF file\n"},
      {"cut in the section headers", 60, 0, true, "Warning: Failed to handle COFF file\n"},
  };
  for (auto& c : cases) {
    std::string why;
    ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
    run("load small.cld");
    std::string bytes = read_file("small.cld");
    if (c.cut)
      bytes.resize(c.at);
    else
      bytes[c.at] = char(c.value);
    FILE* f = fopen("small.cld", "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string s = session({"change pc $40", "log p prof -o", "go", "log off p"});
    EXPECT_NE(s.find(std::string("Initializing profiler. Please wait...\n") + c.warning + "Done.\n"),
              std::string::npos)
        << c.what << ":\n" << s;
    // The session goes on with what was read: the run is still counted.
    EXPECT_NE(read_file("prof.log").find("Instructions             :       28\n"), std::string::npos)
        << c.what;
  }
}

// A report that cannot be written whole ends with the file and the system's
// reason in place of "Done.": either report on a full device.
TEST_F(ProfGenerate, ReportOnAFullDiskIsAFailure) {
  for (const char* name : {"prof.log", "prof.ps"}) {
    SCOPED_TRACE(name);
    std::string why;
    ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
    unlink(name);
    ASSERT_EQ(symlink("/dev/full", name), 0);
    std::string s = session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
    EXPECT_NE(s.find(std::string("log off p\nGenerating profile. Please wait...\n"
                                 "Error writing file:./") +
                     name + ": No space left on device\n"),
              std::string::npos)
        << s;
    EXPECT_EQ(s.find("Done.", s.find("Generating profile")), std::string::npos) << s;
    // Reported once, and the next profile is written as before.
    EXPECT_EQ(count_of(s, "Error writing file"), 1) << s;
    unlink(name);
    s = session({"change pc $40", "log p prof -o", "go", "log off p"});
    EXPECT_NE(s.find("Generating profile. Please wait...\nDone.\n"), std::string::npos) << s;
  }
}

// Over a file-size limit (in a child process, which the limit is set for)
// a report is cut: that is a failure too.
TEST_F(ProfGenerate, ReportOverAFileSizeLimitIsAFailure) {
  std::string why;
  ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
  session({"load small.cld", "change pc $40", "log p prof -o", "go"});
  fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {4000, 4000};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    std::string s = run("log off p");
    // The PostScript twin, the larger, reaches the limit first; the text
    // report is cut too, and each is named.
    bool failed = s.find("Generating profile. Please wait...\n"
                         "Error writing file:./prof.ps: File too large\n"
                         "Error writing file:./prof.log: File too large\n") != std::string::npos;
    if (!failed) fprintf(stderr, "%s", s.c_str());
    _exit(failed && s.find("Done.") == std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_TRUE(signal_child::wait_child(child, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const char* name : {"prof.ps", "prof.log"}) {
    struct stat sb;
    ASSERT_EQ(stat(name, &sb), 0) << name;
    EXPECT_EQ(sb.st_size, 4000) << name;  // cut at the limit
  }
}

// An object file of a reset vector and data sections of X memory: fills of
// the given number of words at the given addresses.
std::string with_data_sections(const std::vector<std::pair<uint32_t, uint32_t>>& fills) {
  cldw::writer w(709);
  w.set_entry(0x40, 0);
  w.add_section({".txt", 0x0000, 0, 0, 0x20, {0x0af080, 0x40}, {}});
  for (auto [address, words] : fills) w.add_section({".dat", address, 1, words, 0x440, {7}, {}});
  cldw::symbol file;
  file.name = ".file";
  file.section = -2;
  file.sclass = 200;
  file.aux.push_back(w.file_aux("big.asm"));
  w.add_symbol(file);
  return w.build().bytes;
}

// A section is read only within the device's memory, as the loader reads
// it: one that reaches past the end refuses the file; words that several
// sections give are one record each.
TEST_F(ProfGenerate, ObjectSectionsAreBoundByTheDevicesMemory) {
  auto profile_file = [&](const std::string& bytes) {
    FILE* f = fopen("big.cld", "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    snprintf(cur_state->object_path, sizeof cur_state->object_path, "%s", "./big.cld");
    return run("log p prof -o");
  };
  // Past the end of X memory ($ffff): by one word, and by a fill count
  // that no memory holds.
  for (auto [address, words] : {std::pair<uint32_t, uint32_t>{0xff00, 0x101}, {0, 0xffffff}}) {
    std::string s = profile_file(with_data_sections({{address, words}}));
    EXPECT_NE(s.find("Initializing profiler. Please wait...\nWarning: Failed to handle COFF file\nDone.\n"),
              std::string::npos)
        << s;
    ASSERT_TRUE(prof_select(false));
    EXPECT_EQ(prof_coll_count(prof_cur->memrefs), 0);
    run("log off p");
  }
  // Up to the end it is read; four sections over all of X memory give one
  // record per word.
  std::string s = profile_file(with_data_sections({{0xff00, 0x100}, {0, 0x10000}, {0, 0x10000}, {0x8000, 0x8000}}));
  EXPECT_EQ(s.find("Warning"), std::string::npos) << s;
  ASSERT_TRUE(prof_select(false));
  EXPECT_EQ(prof_coll_count(prof_cur->memrefs), 0x10000);
  EXPECT_NE(prof_memref_find(1, 0xffff), nullptr);
  run("log off p");
}

// A file the debugger refused to read symbols from is no object file of
// the device's: the profiler does not read it.
TEST_F(ProfGenerate, ObjectFileTheLoaderRefusedIsNotRead) {
  FILE* f = fopen("short.cld", "wb");
  fputs("\xc5\x02\0\0", f);  // shorter than a file header
  fclose(f);
  std::string s = session({"load d short.cld", "log p prof -o", "log off p"});
  EXPECT_NE(s.find("Error reading symbols"), std::string::npos) << s;
  EXPECT_EQ(s.find("Failed to"), std::string::npos) << s;
  EXPECT_NE(s.find("Generating profile. Please wait...\nWarning: No object file loaded\n"), std::string::npos) << s;
  EXPECT_STREQ(cur_state->object_path, "");
}

TEST_F(ProfGenerate, AppendedTextAndRewrittenPostScript) {
  profile_small();
  session({"change pc $40", "log p prof -a", "go", "log off p"});
  std::string text = read_file("prof.log"), ps = read_file("prof.ps");
  EXPECT_EQ(count_of(text, "small.cld Page 1\n"), 2);
  EXPECT_EQ(count_of(text, "\nBasic Profile\n"), 2);
  EXPECT_EQ(count_of(ps, "%!PS-Adobe-1.0"), 1);
  EXPECT_EQ(count_of(ps, "%%Page: 1 "), 1);
}

TEST_F(ProfGenerate, NothingExecutedGivesTheStaticReportOnly) {
  std::string why;
  ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
  session({"load small.cld", "log p prof -o", "log off p"});
  log = read_file("prof.log");
  has("\nNo instructions executed - Static report only\n");
  has("Max loop nesting         :        1 levels\n");
  EXPECT_EQ(log.find("Dynamic"), std::string::npos);
  EXPECT_EQ(log.find("d y n a m i c"), std::string::npos);
  EXPECT_EQ(log.find("Data memory references"), std::string::npos);
  EXPECT_EQ(log.find("Code Coverage Report"), std::string::npos);
  has("  jsr                  3     23.08\n");
  has("\nInstruction moves breakdown\n");
  has("move              1       5       0       5\n");
  EXPECT_EQ(log.find("Parallel move instruction dynamic breakdown"), std::string::npos);
}

TEST_F(ProfGenerate, InvalidAndMisplacedDirectives) {
  std::vector<program_line> prog = small_program();
  prog[4].comment = ";## call sub1, jointret";  // line 5: not the keyword of "call"
  prog[3].comment = ";## call sub1";            // line 4: a DO may not carry a call
  std::string why;
  ASSERT_TRUE(write_program("small", prog, &why)) << why;
  std::string s = session({"load small.cld", "log p prof -o"});
  EXPECT_NE(s.find("Initializing profiler. Please wait...\n"
                   "Warning: File small.asm, line 4: Directive 'call' not allowed here\n"
                   "Warning: File small.asm, line 5: Invalid directive\n"
                   "Done.\n"),
            std::string::npos)
      << s;
  ASSERT_TRUE(prof_select(false));
  EXPECT_EQ(prof_cur->flags & PF_DIRECTIVE, uint32_t(PF_DIRECTIVE));
}

TEST_F(ProfGenerate, JoinedAndNestedLinesOfAMacro) {
  // sub1's five instructions all come from line 10, as a macro's would.
  std::vector<program_line> prog = small_program();
  for (size_t i = 10; i <= 13; ++i) prog[i].as_line = 10;
  std::string why;
  ASSERT_TRUE(write_program("small", prog, &why)) << why;
  session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
  log = read_file("prof.log");
  // One line with the sums: 4 + 12 + 12 + 8 + 8 cycles, 2 + 2 + 6 + 2 + 2 passes.
  has("[0010]  <join>          44          14       sub1    move #3,r1\n"
      "[0011]                                                do #3,$4b\n");

  prog[0].comment = ";## nested 3";
  ASSERT_TRUE(write_program("small", prog, &why)) << why;
  session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
  log = read_file("prof.log");
  has("[0010]                                        sub1    move #3,r1\n"
      "        000047           4           2       //      move #$3,r1\n"
      "        000048          12           2       //      do #<$3,$4b\n"
      "        00004A          12           6       //      move (r1)+\n"
      "        <....>  \n"
      "[0011]                                                do #3,$4b\n");
}

TEST_F(ProfGenerate, UnusableSourcesAreReconstructed) {
  std::string why;
  // A source that ends after line 8: the rest comes from the listing.
  ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
  std::string text = read_file("small.asm");
  size_t cut = 0;
  for (int i = 0; i < 8; ++i) cut = text.find('\n', cut) + 1;
  FILE* f = fopen("small.asm", "w");
  fputs(text.substr(0, cut).c_str(), f);
  fclose(f);
  utime("small.cld", nullptr);  // the source must not look newer
  session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
  log = read_file("prof.log");
  has("[0008]  000046           2           1               debug\n"
      "Warning: Failed to read from file small.asm\n"
      "        000047           4           2       //      move #$3,r1\n");

  // A C source is never listed.
  ASSERT_TRUE(write_program("small", small_program(), &why, "small.c")) << why;
  session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
  log = read_file("prof.log");
  has("Warning: File small.c, C sources not supported. suggesting\n"
      "****** RECONSTRUCT file 'small.c'\n"
      "        000040           6           1       //      move #$10,r0\n");
  has("****** END file 'small.c'\n");

  // A source newer than the object file is not read, neither at the start
  // nor for the listing.
  ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
  struct utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(utime("small.cld", &old), 0);
  std::string s = session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
  EXPECT_NE(s.find("Warning: Source file small.asm more recent than executable\n"), std::string::npos)
      << s;
  log = read_file("prof.log");
  has("Warning: Source file small.asm more recent than executable\n"
      "****** RECONSTRUCT file 'small.asm'\n");
}

// A source that is a pipe (it would hold the report until a writer comes)
// or a device (it may never end) is not read: the listing is reconstructed.
TEST_F(ProfGenerate, APipeOrADeviceAsASourceIsNotRead) {
  std::string why;
  for (bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "device");
    ASSERT_TRUE(write_program("small", small_program(), &why)) << why;
    ASSERT_EQ(unlink("small.asm"), 0);
    std::optional<fifo_guard> guard;
    if (pipe) {
      guard.emplace("small.asm");
      ASSERT_TRUE(guard->made());
    } else {
      ASSERT_EQ(symlink("/dev/null", "small.asm"), 0);
    }
    utime("small.cld", nullptr);  // the source must not look newer
    session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
    log = read_file("prof.log");
    has("Warning: Failed to open file small.asm\n");
    has("****** RECONSTRUCT file 'small.asm'\n");
    if (pipe) {
      EXPECT_EQ(guard->readers, 0) << "opened to be read";
    }
    guard.reset();
    unlink("small.asm");
  }
}

TEST_F(ProfGenerate, PostScriptRendersEveryPage) {
  profile_small();
  std::string ps = read_file("prof.ps");
  EXPECT_EQ(ps.compare(0, 16, "%!PS-Adobe-1.0\r\n"), 0);
  gs_result g = gs_render(dir + "/prof.ps", dir);
  if (!g.present) {
    if (gs_required()) FAIL() << "Ghostscript (gs) is missing: scripts/install-deps installs it";
    GTEST_SKIP() << "Ghostscript is not installed";
  }
  EXPECT_EQ(g.status, 0) << g.log;
  EXPECT_EQ(g.log.find("Error"), std::string::npos) << g.log;
  int pages = count_of(ps, "%%Page:");
  EXPECT_GE(pages, 8);
  EXPECT_EQ(g.pngs, pages);
  ASSERT_EQ(int(g.ink.size()), pages);
  for (int i = 0; i < pages; ++i) EXPECT_GT(g.ink[size_t(i)], 0.0) << "page " << i + 1 << " is blank";
}

}  // namespace
}  // namespace DSP_NS

// ---- the transcripts' programs ----

namespace DSP_NS {
namespace {

// The simulator-console transcripts of the profiler load the small program
// from committed files: they must be what the writer makes of it. With
// PROF_FIXTURE_REGEN set, the files are written there instead.
TEST_F(ProfGenerate, TranscriptProgramsAreTheWritersOutput) {
  std::vector<program_line> bad = small_program();
  bad[4].comment = ";## call sub1, jointret";
  bad[3].comment = ";## call sub1";
  struct {
    const char* dir;
    std::vector<program_line> prog;
  } sets[] = {{"sim_prof_small.dir", small_program()}, {"sim_prof_directives.dir", bad}};
  const char* regen = getenv("PROF_FIXTURE_REGEN");
  for (auto& set : sets) {
    std::string why;
    ASSERT_TRUE(write_program("small", set.prog, &why)) << why;
    std::string to = std::string(DSP_TEST_DATA) + "/transcripts/" + set.dir;
    for (const char* f : {"small.asm", "small.cld"}) {
      if (regen) {
        mkdir(to.c_str(), 0755);
        std::string cp = std::string("cp ") + f + " '" + to + "/'";
        ASSERT_EQ(system(cp.c_str()), 0);
      }
      EXPECT_EQ(read_file(f), read_file(to + "/" + f))
          << set.dir << "/" << f << " (PROF_FIXTURE_REGEN=1 rewrites it)";
    }
  }
}

}  // namespace
}  // namespace DSP_NS
