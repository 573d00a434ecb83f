// The Memory windows: rows of an address and its values, the end of the
// block, Scroll_To, and edits that run "change" and walk on to the next
// word, scrolling at the last cell.
#include "data_env.h"
#include "link/board.h"
#include "zelt/emu_board.h"

namespace gui_test {
namespace {

class GuiMemory : public GuiDataTest {
 protected:
  kit::dialog* memory(int number = 1) { return window(WIN_MEMORY, 0, number); }
  kit::list_view* table(int number = 1) { return list(WIN_MEMORY, 0, number, "Memory_List"); }
  kit::scroll_bar* bar(int number = 1) { return memory(number)->get<kit::scroll_bar>("Mem_Scroll"); }
};

TEST_F(GuiMemory, RowsOfWordsFromTheFirstAddress) {
  start();
  type("change x:$10 $111111 x:$11 $222222");
  type("wmemory x $10");
  kit::dialog* d = memory();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Dv00 Memory Win1 x");
  kit::list_view* lv = table();
  int n = lv->columns();
  ASSERT_GE(n, 2);
  ASSERT_GE(lv->rows(), 2);
  EXPECT_EQ(lv->cell(0, 0), "x:$0010");
  EXPECT_EQ(lv->cell(0, 1), "$111111");
  // Row j starts at $10 + j (N - 1), the values follow in order.
  char at[16];
  snprintf(at, sizeof at, "x:$%04x", 0x10 + (n - 1));
  EXPECT_EQ(lv->cell(1, 0), at);
  EXPECT_EQ(n > 2 ? lv->cell(0, 2) : lv->cell(1, 1), "$222222");
  // The scroll bar runs over the whole block.
  EXPECT_EQ(bar()->minimum(), 0);
  EXPECT_EQ(bar()->maximum(), 0xffff);
  EXPECT_EQ(bar()->value(), 0x10);
  // A change shows at the next refresh.
  type("change x:$11 $333333");
  EXPECT_EQ(n > 2 ? lv->cell(0, 2) : lv->cell(1, 1), "$333333");
}

// A window opened without a number takes the lowest one no window of its
// kind and device has, whatever order they came in; another device's
// windows and a number far past the count leave it alone.
TEST_F(GuiMemory, AWindowWithoutANumberTakesTheLowestFreeOne) {
  start();
  type("device dv1");
  type("wmemory win3 x");
  type("device dv0");
  for (const char* l : {"wmemory win900 x", "wmemory win4 x", "wmemory win2 x", "wmemory win1 x"})
    type(l);
  const struct {
    int number;
    const char* title;
  } opened[] = {{3, "Dv00 Memory Win3 x"}, {5, "Dv00 Memory Win5 x"}, {6, "Dv00 Memory Win6 x"}};
  for (const auto& o : opened) {
    type("wmemory x");
    ASSERT_NE(memory(o.number), nullptr) << o.title;
    EXPECT_EQ(memory(o.number)->title(), o.title);
  }
  type("wmemory win4 off");
  type("wmemory x");
  ASSERT_NE(memory(4), nullptr);
  EXPECT_EQ(memory(4)->title(), "Dv00 Memory Win4 x");
  EXPECT_EQ(window(WIN_MEMORY, 0, 7), nullptr);
}

TEST_F(GuiMemory, TheEndOfTheBlockEndsTheTable) {
  start();
  // Near the end of the block: the words that exist, then empty cells.
  type("wmemory x $fffe");
  kit::list_view* lv = table();
  ASSERT_GE(lv->columns(), 3);
  EXPECT_EQ(lv->cell(0, 0), "x:$fffe");
  EXPECT_FALSE(lv->cell(0, 1).empty());
  EXPECT_FALSE(lv->cell(0, 2).empty());
  for (int c = 3; c < lv->columns(); c++) EXPECT_EQ(lv->cell(0, c), "") << c;
  for (int r = 1; r < lv->rows(); r++) EXPECT_EQ(row(lv, r), std::vector<std::string>(size_t(lv->columns()), ""));
  EXPECT_TRUE(notices().empty());
  // Scroll_To: an address moves the table there; anything else stays.
  kit::field* to = memory()->get<kit::field>("Scroll_To");
  to->set_text("zz");
  to->key_return();
  EXPECT_EQ(to->text(), "zz");
  EXPECT_EQ(bar()->value(), 0xfffe);
  to->set_text("$20");
  to->key_return();
  EXPECT_EQ(to->text(), "");
  EXPECT_EQ(bar()->value(), 0x20);
  EXPECT_EQ(lv->cell(0, 0), "x:$0020");
  // The scroll bar moves the table too.
  bar()->user_move(0x100);
  EXPECT_EQ(lv->cell(0, 0), "x:$0100");
  // Another block in the same window keeps its number.
  type("wmemory win1 y");
  EXPECT_EQ(memory()->title(), "Dv00 Memory Win1 y");
  EXPECT_EQ(lv->cell(0, 0), "y:$0000");
  // A long block: two words to an address, x above y.
  type("change l:$0 $123456abcdef");
  type("wmemory win1 l 0");
  EXPECT_EQ(memory()->title(), "Dv00 Memory Win1 l");
  EXPECT_EQ(lv->cell(0, 0), "l:$0000");
  EXPECT_EQ(lv->cell(0, 1), "$123456abcdef");
  EXPECT_EQ(lv->cell(0, 2), "$000000000000");
  type("wmemory off");
  EXPECT_EQ(memory(), nullptr);
}

TEST_F(GuiMemory, EditsWalkOnAndScrollAtTheLastCell) {
  start_logged();
  type("wmemory x 0");
  kit::list_view* lv = table();
  int n = lv->columns(), rows = lv->rows();
  ASSERT_GE(rows, 2);
  // The address column is not edited.
  lv->user_click(0, 0);
  EXPECT_FALSE(lv->editing());
  lv->user_click(0, 1);
  ASSERT_TRUE(lv->editing());
  lv->edit_field()->set_text("$123456");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "change x:$0000 $123456");
  EXPECT_EQ(lv->cell(0, 1), "$123456");
  // The editor is on the next word already: type the next value.
  ASSERT_TRUE(lv->editing());
  EXPECT_EQ(lv->edit_row(), n > 2 ? 0 : 1);
  EXPECT_EQ(lv->edit_col(), n > 2 ? 2 : 1);
  lv->edit_field()->set_text("$654321");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "change x:$0001 $654321");
  // The last cell of the last row: the table scrolls one row on.
  int last = (rows - 1) * (n - 1) + (n - 2);
  lv->user_click(rows - 1, n - 1);
  ASSERT_TRUE(lv->editing());
  lv->edit_field()->set_text("7");
  lv->edit_field()->key_return();
  char line[40];
  snprintf(line, sizeof line, "change x:$%04x 7", last);
  EXPECT_EQ(last_logged(), line);
  EXPECT_EQ(bar()->value(), n - 1);
  char at[16];
  snprintf(at, sizeof at, "x:$%04x", n - 1);
  EXPECT_EQ(lv->cell(0, 0), at);
  // The word edited is now one row up; the editor on the row's first value.
  EXPECT_EQ(lv->cell(rows - 2, n - 1), "$000007");
  ASSERT_TRUE(lv->editing());
  EXPECT_EQ(lv->edit_row(), rows - 1);
  EXPECT_EQ(lv->edit_col(), 1);
  lv->edit_field()->key_escape();
  // A value longer than the line holds is refused whole.
  lv->user_click(0, 1);
  lv->edit_field()->set_text("$" + std::string(40, '1'));
  lv->edit_field()->key_return();
  ASSERT_EQ(notices().size(), 1u);
  snprintf(line, sizeof line, "Value too long: x:$%04x", n - 1);
  EXPECT_EQ(notices()[0], line);
}

// The X reads of the board since the trace was cleared: {address, count}.
std::vector<std::pair<uint32_t, uint32_t>> x_reads() {
  std::vector<std::pair<uint32_t, uint32_t>> v;
  for (int i = 0; i < zelt::emu_trace_count(); i++)
    if (zelt::emu_trace_at(i)->cmd == HIB_READ_X)
      v.push_back({zelt::emu_trace_at(i)->address, zelt::emu_trace_at(i)->count});
  return v;
}

// A refresh reads the shown words in one transfer, and no word past the
// end of the block.
// A value the change line cannot take is refused in sight; the editor stays
// on the word.
TEST_F(GuiMemory, RefusedValueKeepsTheEditorOnTheWord) {
  start_logged();
  type("change x:$10 $111111");
  type("wmemory x $10");
  kit::list_view* lv = table();
  lv->user_click(0, 1);
  expect_refused(lv, "zz", "Invalid expression");
  EXPECT_EQ(lv->cell(0, 1), "$111111");
  lv->edit_field()->set_text("$222222");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "change x:$0010 $222222");
  EXPECT_EQ(lv->cell(0, 1), "$222222");
}

TEST_F(GuiMemory, OneReadOfTheShownWords) {
  start();
  type("wmemory x 0");
  kit::list_view* lv = table();
  uint32_t shown = uint32_t(lv->rows() * (lv->columns() - 1));
  zelt::emu_trace_clear();
  fe_data_changed(0, 0);
  EXPECT_EQ(x_reads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, shown}}));
  kit::field* to = memory()->get<kit::field>("Scroll_To");
  to->set_text("$fffd");
  zelt::emu_trace_clear();
  to->key_return();
  EXPECT_EQ(x_reads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0xfffd, 3}}));
  EXPECT_TRUE(notices().empty());
}

TEST_F(GuiMemory, AddressOfTheOperand) {
  // The family whose addresses need more than 16 bits joins the operand's
  // second word above the first's low 16 bits; every other takes the first.
  dsp_value v{};
  v.lo = 0x1234abcd;
  v.mid = 0x0056;
  EXPECT_EQ(hw::win_memory_address(715, v), 0x0056abcdu);
  EXPECT_EQ(hw::win_memory_address(709, v), 0x1234abcdu);
}

}  // namespace
}  // namespace gui_test
