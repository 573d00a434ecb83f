// The registry's helpers: the markup in text items, loading a text file in
// chunks, the next free breakpoint number.
#include "gui_env.h"

namespace gui_test {
namespace {

class GuiHelpers : public GuiTest {};

struct markup_case {
  const char* text;
  const char* shown;
  const char* bright;  // 'x' under each bright character
};
// A brace pair vanishes and brightens what it encloses, "$}" yields a plain "}", and a "}" with no
// open brace stays as text. In "{x}" the close ends the string, so an unlit blank follows; in
// "{run" nothing closes, so nothing is bright.
const markup_case markup_cases[] = {
    {"ab{cd}e", "abcde", "  xx "},
    {"{x}", "x ", "x "},
    {"$}a{b$}c}d", "}ab}cd", "  xxx "},
    {"open {run", "open run", "        "},
    {"}{", "}", " "},
};

TEST_F(GuiHelpers, MarkupInTextItems) {
  start();
  auto* t = window(WIN_COMMAND)->get<kit::text_view>("Help_Line");
  for (const markup_case& c : markup_cases) {
    t->clear();
    gui_insert_markup(c.text, t, kit::style{kit::red, false});
    // Stops here on a mismatch, since the loop below indexes the view by the expected length.
    ASSERT_EQ(t->text(), c.shown) << c.text;
    for (size_t i = 0; i < strlen(c.shown); i++)
      EXPECT_EQ(t->style_at(int(i)).fg == kit::red, c.bright[i] == 'x') << c.text << " at " << i;
  }
}

TEST_F(GuiHelpers, TextFileLoadsInChunksWithoutSplittingLines) {
  start();
  std::string text;
  // Lines of 22 to 25 characters, about 74,000 in all, so chunk ends fall inside lines.
  for (int i = 0; i < 3000; i++) text += "line " + std::to_string(i) + " of the listing\n";
  text += "last line without an end";
  write_file("big.lst", text);
  auto* t = window(WIN_COMMAND)->get<kit::text_view>("Error_Line");
  t->clear();
  ASSERT_EQ(gui_load_text_file(t, "big.lst"), 1);
  EXPECT_EQ(t->text(), text);
  EXPECT_EQ(gui_load_text_file(t, "missing.lst"), 0);
}

TEST_F(GuiHelpers, NextBreakpointNumberIsTheFirstGap) {
  start();
  EXPECT_EQ(gui_next_break_number(), 1);
  type("break #1 p:$40");
  type("break #2 p:$41");
  // Skipping 3 tells the first gap from the highest number plus one, which would be 5.
  type("break #4 p:$42");
  EXPECT_EQ(gui_next_break_number(), 3);
}

}  // namespace
}  // namespace gui_test
