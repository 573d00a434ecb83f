// The PostScript report renders in Ghostscript without an error, and no
// page of it is blank: text pages with every field command and font, a
// drawn tree page and a drawn graph page.
#include <gtest/gtest.h>

#include <string>

#include "sim/prof/prof_report.h"
#include "sim/prof/prof_tree.h"
#include "tests/sim/prof_fixture.h"

namespace DSP_NS {
namespace {

using namespace prof_test;

// FAIL, GTEST_SKIP and ASSERT_EQ return from this helper alone, not from the test that calls it,
// so a caller should make it the last step.
void expect_renders(const std::string& ps_path, const std::string& dir, int pages) {
  gs_result g = gs_render(ps_path, dir);
  if (!g.present) {
    if (gs_required()) FAIL() << "Ghostscript (gs) is missing: scripts/install-deps installs it";
    GTEST_SKIP() << "Ghostscript is not installed";
  }
  EXPECT_EQ(g.status, 0) << g.log;
  EXPECT_EQ(g.log.find("Error"), std::string::npos) << g.log;
  EXPECT_EQ(g.pngs, pages);
  // Fatal on purpose: the loop below indexes ink by page and would run past its end if fewer pages
  // came back.
  ASSERT_EQ(int(g.ink.size()), pages);
  for (int i = 0; i < pages; ++i) EXPECT_GT(g.ink[size_t(i)], 0.0) << "page " << i + 1 << " is blank";
}

TEST(ProfPsRender, TextTreeAndGraphPages) {
  report_files r;
  prof_title("Basic Profile (a) \\ (b)");
  prof_pad(10);
  prof_printf("%-15s%10s%10s\n", "Memory", "Read", "Write");
  prof_pad(10);
  prof_rule(35);
  prof_printf("\n");
  prof_column(62);
  prof_num_u(4, false, 123456);
  prof_printf(" ; comment (font)\n");
  prof_font(PF_PUSH, PF_TIMES_ITALIC, 9);
  // The string is cut to 120 characters before escaping, so the page gets 120 escaped parentheses,
  // 240 bytes.
  prof_printf("%s\n", std::string(150, ')').c_str());
  prof_font(PF_POP);
  // A page holds 61 report lines, so these 70 plus the lines above spill onto page 2.
  for (int i = 0; i < 70; ++i) prof_printf("line %d\n", i);
  // A drawn tree on a page of its own, then a graph.
  prof_printf(PROF_PS_ONLY "\f");
  prof_printf(PROF_PS_RAW "\n%%%% Subroutine call tree start\n");
  prof_font(PF_PUSH, PF_HELVETICA_BOLD, 10);
  prof_printf(PROF_PS_RAW "220 720 moveto (Subroutine Dependency Graph) sh \n");
  prof_font(PF_PUSH, PF_HELVETICA, 9);
  prof_printf(PROF_PS_RAW "(%s) 1 40 700 rc \n", prof_ps_string("main(M)").c_str());
  prof_printf(PROF_PS_RAW "30 75 115 670 ia (fir) 1 115 670 rc 105 660 rv \n");
  // Raw output is not escaped, so parentheses inside the string carry their own backslashes, as
  // prof_ps_string adds them for main(M).
  prof_printf(PROF_PS_RAW "30 75 115 640 ia (_???_p:$40\\(<-p:$100\\)) 0 115 640 rc \n");
  prof_printf(PROF_PS_RAW "40 700 40 640 li \n");
  prof_font(PF_POP);
  prof_font(PF_POP);
  prof_printf(PROF_PS_RAW "\n%%%% Subroutine call tree end\n");
  prof_printf(PROF_PS_ONLY "\f");
  prof_printf(PROF_PS_RAW "\n%%%% Subroutine call graph\n");
  prof_font(PF_PUSH, PF_HELVETICA_BOLD, 10);
  prof_printf(PROF_PS_RAW "(Subroutine Dynamic Call Graph) sh 0 setlinewidth \n");
  prof_font(PF_PUSH, PF_COURIER_BOLD, 7);
  prof_printf(PROF_PS_RAW "%s\n", prof_arrow_ends(100, 500, 300, 300).c_str());
  prof_printf(PROF_PS_RAW "%s\n", prof_arrow_ends(300, 300, 300, 100).c_str());
  // The target is 1 point away, nearer than the 3.46 points a horizontal arrow stops short by: 301
  // - 3.46 falls left of the start at 300.
  prof_printf(PROF_PS_RAW "%s\n", prof_arrow_ends(300, 300, 301, 300).c_str());
  prof_printf(PROF_PS_RAW "300 300 ra\n(fir) 7 300 300 cp\n(main) 7 100 500 cp\n(leaf) -12 300 100 cp\n");
  prof_font(PF_POP);
  prof_font(PF_POP);
  prof_printf(PROF_PS_ONLY "\f");
  prof_printf("after the graph\n");
  int pages = prof_report_state().ps_page;
  r.close();
  // Two text pages, the tree, the graph and the line after it. This is checked even where
  // Ghostscript is absent.
  EXPECT_EQ(pages, 5);
  expect_renders(r.dir + "/r.ps", r.dir, pages);
}

}  // namespace
}  // namespace DSP_NS
