// The ";##" directives of assembly sources and the forward source reader
// of the profiler: flags and names of each directive, the invalid forms,
// statement words and data statements, whole lines however long, and the
// "nested" directive of any line read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/prof/prof_source.h"
#include "tests/sim/prof_fixture.h"

namespace DSP_NS {
namespace {

TEST(ProfDirectives, FlagsNamesAndInvalidForms) {
  struct {
    const char* line;
    uint32_t flags;
    const char* enter;
    const char* call;
    bool invalid;
  } cases[] = {
      {"main  move x0,a ;## enter main, any", 0x4 | 0x8, "main", "", false},
      {"      jsr (r0) ;## call filter", 0x10, "", "filter", false},
      {"      jsr (r0) ;## CALL Filter , joint_ret", 0x10 | 0x20, "", "Filter", false},
      {"      jsr (r0) ;## call filter, jointret", 0x10, "", "filter", true},
      {"      jsr (r0) ;## call filter, any", 0x10, "", "filter", true},
      {"      rts ;##return", 0x2, "", "", false},
      {"      jsr x ;## ignore ;## Return", 0x1 | 0x2, "", "", false},
      {"      nop ;## enter 9abc", 0x4, "", "", false},  // not a name
      {"      nop ;## enter a-b", 0x4, "", "", false},
      {"      nop ;## enter abcdefghijklmnopqrstuvwxyz0123", 0x4, "abcdefghijklmnopqrstuvw", "",
       false},
      {"      nop ;## nested 3", 0, "", "", false},      // the coverage's, not an instruction's
      {"      nop ;## frobnicate ;## enter x_1", 0x4, "x_1", "", false},
      {"      nop ; plain comment", 0, "", "", false},
      {"      nop ;## enter a;## call b", 0x4 | 0x10, "a", "b", false},
  };
  for (auto& c : cases) {
    prof_directive d;
    prof_parse_directives(c.line, &d);
    EXPECT_EQ(d.flags, c.flags) << c.line;
    EXPECT_EQ(d.enter, c.enter) << c.line;
    EXPECT_EQ(d.call, c.call) << c.line;
    EXPECT_EQ(d.invalid, c.invalid) << c.line;
  }
}

TEST(ProfDirectives, StatementWordsAndDataStatements) {
  struct {
    const char* line;
    const char* statement;
    bool data;
  } cases[] = {
      {"coef  dc $123456", "dc", true},
      {"      DC 1,2,3", "DC", true},
      {"buf   ds 10", "ds", true},
      {"      dsm 16", "dsm", true},
      {"      move x0,a", "move", false},
      {"loop  do #4,end", "do", false},
      {"\tmac x0,y0,a", "mac", false},
      {"", "", false},
  };
  for (auto& c : cases) {
    prof_src_line l;
    prof_split_line(c.line, &l);
    EXPECT_EQ(l.statement, c.statement) << c.line;
    EXPECT_EQ(l.data, c.data) << c.line;
  }
}

TEST(ProfSourceReader, WholeLinesNestingAndShortFiles) {
  std::string dir = prof_test::temp_dir();
  std::string path = dir + "/a.asm";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_TRUE(f);
  // A line of 600 characters must not shift the lines after it.
  fprintf(f, "; %s\r\n", std::string(600, 'c').c_str());
  fprintf(f, "start move #1,x0 ;## enter start\r\n");
  fprintf(f, "      ;## nested 3\n");
  fprintf(f, "      rts ;## return\n");
  fclose(f);
  prof_source_reader r;
  r.start(fopen(path.c_str(), "r"), path);
  prof_src_line l;
  ASSERT_TRUE(r.seek_line(2, &l));
  EXPECT_EQ(l.statement, "move");
  EXPECT_EQ(l.directives, ";## enter start");
  EXPECT_EQ(r.nesting, -1);
  // The same line again, then a later one: the nested directive between them counts.
  ASSERT_TRUE(r.seek_line(2, &l));
  EXPECT_EQ(l.statement, "move");
  ASSERT_TRUE(r.seek_line(4, &l));
  EXPECT_EQ(l.statement, "rts");
  EXPECT_TRUE(l.has_directives);
  EXPECT_EQ(r.nesting, 3);
  EXPECT_FALSE(r.seek_line(7, &l));
  EXPECT_EQ(l.statement, "");
  // Without a file, every line is empty.
  prof_source_reader none;
  none.start(nullptr, "missing.asm");
  EXPECT_FALSE(none.seek_line(1, &l));
  EXPECT_FALSE(l.has_directives);
  r.close();
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace DSP_NS
