// The profiler's report writer: both halves of formatted output, page
// headers and pagination, escape bytes, field commands (fills, rules,
// columns, number fields cut to their width), fonts, and the PostScript
// string rules (escaping, cutting at 120 characters).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/prof/prof_report.h"
#include "tests/sim/prof_fixture.h"

namespace DSP_NS {
namespace {

using prof_test::count_of;
using prof_test::report_files;

TEST(ProfReport, HeadersPrologAndFirstLine) {
  report_files r;
  prof_printf("hello\n");
  r.close();
  EXPECT_EQ(r.text,
            "Tavrik Profiler Version 6.3.0 Tue Jan  2 03:04:05 2024 fir.cld Page 1\n\nhello\n");
  const char* prolog =
      "%!PS-Adobe-1.0\r\n%%PageOrder: Ascend\r\n%%BeginProlog\r\n"
      "/TM 770 def /BM 0 def /LM 25 def /RM 612 def\r\n/sh {show} def\r\n";
  EXPECT_EQ(r.ps.compare(0, strlen(prolog), prolog), 0) << r.ps.substr(0, 200);
  EXPECT_NE(r.ps.find("/nf {2 add /CHARHIGHT exch def findfont CHARHIGHT 2 sub      scalefont "
                      "setfont} def\r\n"),
            std::string::npos);
  // First page: the page comment, the report font, then the page header in
  // its own font, the report font again, and the line.
  std::string body = r.ps.substr(r.ps.find("%%EndProlog\r\n") + 13);
  EXPECT_EQ(body,
            "\n%%Page: 1 \n/Courier-Bold 10 nf\nsg /Helvetica-Oblique 10 nf\n"
            "(Tavrik Profiler Version 6.3.0 Tue Jan  2 03:04:05 2024 fir.cld Page 1) sh \nnl "
            "/Courier-Bold 10 nf\nhl (hello) sh \nnl sp \n");
}

TEST(ProfReport, ScratchWithoutObject) {
  report_files r(nullptr);
  prof_printf("x\n");
  r.close();
  EXPECT_NE(r.text.find(" (scratch) Page 1\n"), std::string::npos);
  EXPECT_NE(r.ps.find(" \\(scratch\\) Page 1) sh"), std::string::npos);
}

TEST(ProfReport, EscapeBytesSelectTheFiles) {
  report_files r;
  prof_printf(PROF_TEXT_ONLY "text-only\n");
  prof_printf(PROF_PS_ONLY "ps-only\n");
  prof_printf(PROF_PS_RAW "1 2 moveto\n");
  prof_printf("both\n");
  r.close();
  EXPECT_NE(r.text.find("text-only\n"), std::string::npos);
  EXPECT_EQ(r.text.find("ps-only"), std::string::npos);
  EXPECT_EQ(r.text.find("moveto"), std::string::npos);
  EXPECT_NE(r.text.find("both\n"), std::string::npos);
  EXPECT_EQ(r.ps.find("text-only"), std::string::npos);
  EXPECT_NE(r.ps.find("(ps-only) sh \nnl 1 2 moveto\n(both) sh \nnl "), std::string::npos);
  EXPECT_EQ(r.text.find('\x80'), std::string::npos);
  EXPECT_EQ(r.ps.find('\x81'), std::string::npos);
}

TEST(ProfReport, PostScriptStringsEscapeAndCut) {
  report_files r;
  prof_printf("f(a) = b\\c\n");
  std::string longline(130, 'x');
  longline[119] = '(';
  prof_printf("%s\n", longline.c_str());
  r.close();
  EXPECT_NE(r.ps.find("(f\\(a\\) = b\\\\c) sh "), std::string::npos);
  EXPECT_NE(r.text.find("f(a) = b\\c\n"), std::string::npos);
  // 120 characters kept, the last of them a '(' escaped after the cut.
  EXPECT_NE(r.ps.find("(" + std::string(119, 'x') + "\\() sh "), std::string::npos);
  EXPECT_NE(r.text.find(longline + "\n"), std::string::npos);
  EXPECT_EQ(prof_ps_string("a(b)\\"), "a\\(b\\)\\\\");
  EXPECT_EQ(prof_ps_string(std::string(200, ')').c_str()).size(), 240u);
}

TEST(ProfReport, FillsRulesAndColumns) {
  report_files r;
  prof_pad(3);
  prof_printf("a");
  prof_rule(5);
  prof_column(62);
  prof_printf("b\tc\n");
  prof_pad_text(2);
  prof_printf("d\n");
  r.close();
  EXPECT_NE(r.text.find("\n   a-----b        c\n  d\n"), std::string::npos) << r.text;
  EXPECT_NE(r.ps.find("(   a) sh \n5 da 62 sc (b        c) sh \nnl (d) sh \nnl "),
            std::string::npos)
      << r.ps;
}

TEST(ProfReport, NumberFieldsFitTheirWidth) {
  struct {
    int width;
    bool left;
    const char* formatted;
    const char* out;
  } cases[] = {
      {4, false, "  12", "  12"},
      {4, false, "123456", "12e4"},       // digits beyond the width become an exponent
      {6, false, "1234567", "  12e5"},
      {6, true, "1234567", "12e5  "},
      {3, false, "0.500", "0.5"},         // a real loses decimals first
      {4, false, "12.345", "12.3"},
      {3, false, "0.000", "  0"},
      {3, true, "0.000", "0  "},
      {4, false, "123456.7", "12e4"},     // too large a real is shown as its integer
      {4, true, "7   ", "7   "},
  };
  for (auto& c : cases) {
    report_files r;
    prof_printf("[");
    prof_num(c.width, c.left, c.formatted);
    prof_printf("]\n");
    r.close();
    std::string want = std::string("[") + c.out + "]";
    EXPECT_NE(r.text.find(want + "\n"), std::string::npos) << c.formatted << " -> " << r.text;
    EXPECT_NE(r.ps.find("(" + want + ") sh "), std::string::npos) << c.formatted;
  }
}

TEST(ProfReport, TextPagesHoldFiftySevenReportLines) {
  report_files r;
  for (int i = 1; i <= 58; ++i) prof_printf("line %d\n", i);
  r.close();
  size_t p2 = r.text.find(" Page 2\n\n");
  ASSERT_NE(p2, std::string::npos);
  EXPECT_NE(r.text.find("line 57\n\f\nTavrik Profiler"), std::string::npos);
  EXPECT_NE(r.text.find(" Page 2\n\nline 58\n"), std::string::npos);
  // A form feed starts a new page in both files.
  report_files f;
  prof_printf("one\f");
  prof_printf("two\n");
  f.close();
  EXPECT_NE(f.text.find("one\f\nTavrik Profiler"), std::string::npos);
  EXPECT_NE(f.text.find(" Page 2\n\ntwo\n"), std::string::npos);
  EXPECT_NE(f.ps.find("(one) sh \nsp \n%%Page: 2 \nsg "), std::string::npos) << f.ps;
}

TEST(ProfReport, PostScriptPagesHoldSixtyThreeLines) {
  report_files r;
  // The count starts at 1 and the header's line end counts: 61 report lines fit.
  for (int i = 1; i <= 63; ++i) prof_printf("l%d\n", i);
  auto st = prof_report_state();
  r.close();
  EXPECT_EQ(st.ps_page, 2);
  EXPECT_NE(r.ps.find("(l61) sh \nnl sp \n%%Page: 2 \nsg /Helvetica-Oblique 10 nf\n"),
            std::string::npos);
  EXPECT_EQ(count_of(r.ps, "%%Page:"), 2);
}

TEST(ProfReport, FontsAndComments) {
  report_files r;
  prof_title("Title %d", 7);
  prof_font(PF_PUSH_SIZE, 9);
  prof_printf("move x0,a ; load\n");
  prof_font(PF_POP);
  r.close();
  EXPECT_NE(r.ps.find("/Helvetica-Bold 10 nf\nhl nl (Title 7) sh \nnl nl /Courier-Bold 10 nf\n"),
            std::string::npos)
      << r.ps;
  // The first ';' of a line switches to the comment font, the line end back.
  EXPECT_NE(r.ps.find("/Courier-Bold 9 nf\n(move x0,a ) sh \n/Times-Italic 9 nf\n"
                      "(; load) sh \nnl /Courier-Bold 9 nf\n/Courier-Bold 10 nf\n"),
            std::string::npos)
      << r.ps;
  EXPECT_NE(r.text.find("\nTitle 7\n\nmove x0,a ; load\n"), std::string::npos);
}

int fails;
void count_fail() { ++fails; }

TEST(ProfReport, FontStackLimitsFailTheReport) {
  report_files r;
  prof_report_on_fail(count_fail);
  fails = 0;
  // The report font is the first entry; 19 more fit.
  for (int i = 0; i < 19; ++i) prof_font(PF_PUSH, PF_COURIER, 8);
  EXPECT_EQ(fails, 0);
  prof_font(PF_PUSH, PF_COURIER, 8);
  EXPECT_EQ(fails, 1);
  for (int i = 0; i < 19; ++i) prof_font(PF_POP);
  EXPECT_EQ(fails, 1);
  prof_font(PF_POP);  // would leave the stack empty
  EXPECT_EQ(fails, 2);
  prof_report_on_fail(nullptr);
  r.close();
}

TEST(ProfReport, MessagesGoIntoBothReports) {
  report_files r;
  prof_report_line("Warning: Failed to open file a(b).asm");
  r.close();
  EXPECT_NE(r.text.find("Warning: Failed to open file a(b).asm\n"), std::string::npos);
  EXPECT_NE(r.ps.find("(Warning: Failed to open file a\\(b\\).asm) sh \nnl "),
            std::string::npos);
}

TEST(ProfReport, JitterFollowsTheFixedSeed) {
  report_files a("/work/prog/fir.cld", 42);
  int x[4];
  for (int& v : x) v = prof_report_random(100);
  a.close();
  report_files b("/work/prog/fir.cld", 42);
  for (int v : x) EXPECT_EQ(prof_report_random(100), v);
  EXPECT_EQ(prof_report_random(0), 0);
  b.close();
}

}  // namespace
}  // namespace DSP_NS
