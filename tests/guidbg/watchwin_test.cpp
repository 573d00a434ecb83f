// The Watch windows: what wwatch opens and adds, the rows of registers,
// expressions and C values, the lines that editing and a double click
// compose, and the value that does not fit a line.
#include "cdb/cdb.h"
#include "data_env.h"
#include "tools/cld_writer.h"

namespace gui_test {
namespace {

class GuiWatch : public GuiDataTest {
 protected:
  kit::list_view* watch(int number = 1) { return list(WIN_WATCH, 0, number, "Watch_List"); }
};

TEST_F(GuiWatch, WwatchOpensTheWindowWithTheRegisterAndItsValue) {
  start_logged();
  type("change r0 $12");
  type("wwatch r0");
  kit::dialog* d = window(WIN_WATCH, 0, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Dv00 Watch Win1");
  kit::list_view* lv = watch();
  ASSERT_EQ(lv->rows(), 2);
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"#1", " ", "r0", "$0012"}));
  // The last row takes a new item.
  EXPECT_EQ(row(lv, 1), (std::vector<std::string>{"", "", "", ""}));
  // The window stays the same for the next item: numbers in turn.
  type("wwatch x:$100");
  type("wwatch d r0+3");
  EXPECT_EQ(window(WIN_WATCH, 0, 2), nullptr);
  ASSERT_EQ(lv->rows(), 4);
  EXPECT_EQ(row(lv, 1)[0], "#2");
  EXPECT_EQ(row(lv, 2), (std::vector<std::string>{"#3", "d", "r0+3", "00021"}));
  // A floating expression shows as the fixed-point value it converts to
  // (0.5 in an accumulator: 0.5 x 2^23 in its middle word), not as the
  // bits of the floating value.
  type("wwatch 0.5");
  EXPECT_EQ(row(lv, 3), (std::vector<std::string>{"#4", " ", "0.5", "$00400000000000"}));
  EXPECT_EQ(log(), (std::vector<std::string>{"change r0 $12", "wwatch r0", "wwatch x:$100",
                                                "wwatch d r0+3", "wwatch 0.5"}));
}

TEST_F(GuiWatch, NumberedItemsOfNumberedWindows) {
  start();
  type("change r0 $7");
  type("wwatch win2 #3 h r0");
  ASSERT_NE(window(WIN_WATCH, 0, 2), nullptr);
  EXPECT_EQ(window(WIN_WATCH, 0, 2)->title(), "Dv00 Watch Win2");
  EXPECT_EQ(window(WIN_WATCH, 0, 1), nullptr);
  kit::list_view* lv = watch(2);
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"#3", "h", "r0", "$0007"}));
  // The same number replaces the item in place; a new one takes the lowest
  // free number.
  type("wwatch win2 #3 b r0");
  type("wwatch win2 r1");
  ASSERT_EQ(lv->rows(), 3);
  // Binary: as many digits as the register's hexadecimal text has bits.
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"#1", " ", "r1", "$0000"}));
  EXPECT_EQ(row(lv, 1), (std::vector<std::string>{"#3", "b", "r0", "%0000000000000111"}));
  // A 24-bit register gets 24 digits, a 56-bit one 56.
  type("change x0 $800001 a $12345678");
  type("wwatch win2 #4 b x0");
  type("wwatch win2 #5 b a");
  EXPECT_EQ(lv->cell(2, 3), "%100000000000000000000001");
  EXPECT_EQ(lv->cell(3, 3).size(), 57u) << lv->cell(3, 3);
  // Off: an item of the first matching window, then the windows.
  type("wwatch #3 off");
  EXPECT_EQ(lv->cell(1, 0), "#4");
  type("wwatch win1 r0");
  type("wwatch off");
  EXPECT_EQ(window(WIN_WATCH, 0, -1), nullptr);
}

TEST_F(GuiWatch, CValueSplitsIntoRows) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  start();
  // Stopped in add, the fixture's table filled.
  type("load fx");
  type("change pc $41 r0 $10");
  type("change x:$22 `10 x:$23 `20 x:$24 `30 x:$25 `40");
  type("wwatch {table}");
  type("wwatch {origin}");
  kit::list_view* lv = watch();
  std::vector<std::vector<std::string>> want = {
      {"#1", " ", "{table}", "{10,"}, {" ", " ", " ", "20,"}, {" ", " ", " ", "30,"},
      {" ", " ", " ", "40}"},         {"#2", " ", "{origin}", "{x=3,"}, {" ", " ", " ", "y=-4}"},
      {"", "", "", ""}};
  ASSERT_EQ(lv->rows(), int(want.size()));
  for (size_t r = 0; r < want.size(); r++) EXPECT_EQ(row(lv, int(r)), want[r]) << r;
  // A double click on a row of the value removes nothing; on the item's
  // first row it removes the item.
  lv->user_double_click(2, 0);
  EXPECT_EQ(lv->rows(), int(want.size()));
  lv->user_double_click(0, 0);
  EXPECT_EQ(lv->cell(0, 0), "#2");
}

TEST_F(GuiWatch, EditsComposeLines) {
  start_logged();
  type("change r0 0 r1 0");
  type("wwatch r0");
  type("wwatch x:$10");
  kit::list_view* lv = watch();
  // The value of a register: "change" with its expression.
  lv->user_click(0, 3);
  ASSERT_TRUE(lv->editing());
  EXPECT_EQ(lv->edit_field()->text(), "$0000");
  lv->edit_field()->set_text("$2a");
  lv->edit_field()->key_return();
  EXPECT_FALSE(lv->editing());
  EXPECT_EQ(log()[1], "wwatch r0");
  EXPECT_EQ(last_logged(), "change r0 $2a");
  EXPECT_EQ(lv->cell(0, 3), "$002a");
  // The edit position went one row down.
  EXPECT_TRUE(lv->cell_selected(1, 3));
  // A new expression in the last row, then one that replaces an item.
  lv->user_click(2, 2);
  ASSERT_TRUE(lv->editing());
  lv->edit_field()->set_text("r1");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "wwatch win1  r1");
  EXPECT_EQ(row(lv, 2), (std::vector<std::string>{"#3", " ", "r1", "$0000"}));
  lv->user_click(1, 2);
  lv->edit_field()->set_text("x:$11");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "wwatch win1 #2 x:$11");
  EXPECT_EQ(lv->cell(1, 2), "x:$11");
  // The radix cell sets the item's radix at once; no line runs.
  size_t lines = log().size();
  lv->user_click(0, 1);
  ASSERT_TRUE(lv->editing());
  lv->edit_field()->set_text("d");
  lv->edit_field()->key_return();
  EXPECT_EQ(log().size(), lines);
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"#1", "d", "r0", "00042"}));
  // The number cell and an empty row's value are not edited.
  lv->user_click(0, 0);
  EXPECT_FALSE(lv->editing());
  lv->user_click(3, 3);
  EXPECT_FALSE(lv->editing());
  // A double click removes the item.
  lv->user_double_click(1, 0);
  EXPECT_EQ(last_logged(), "wwatch win1 #`2 off");
  EXPECT_EQ(lv->cell(1, 0), "#3");
}

// A value or an expression the composed line cannot take is refused in
// sight; the editor stays on the cell.
TEST_F(GuiWatch, RefusedEditsKeepTheEditorOnTheCell) {
  start_logged();
  type("change r0 5");
  type("wwatch r0");
  kit::list_view* lv = watch();
  lv->user_click(0, 3);
  expect_refused(lv, "zz", "Invalid expression");
  EXPECT_EQ(lv->cell(0, 3), "$0005");
  lv->end_edit();
  lv->user_click(0, 2);
  expect_refused(lv, "r0 +* )", "Too many parameters");
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"#1", " ", "r0", "$0005"}));
  lv->end_edit();
  // A new row's expression likewise.
  lv->user_click(1, 2);
  expect_refused(lv, "r0 +* )", "Too many parameters");
  EXPECT_EQ(lv->rows(), 2);
}

// A value that the line cannot hold is refused whole, never cut.
TEST_F(GuiWatch, ValueTooLongIsRefused) {
  start_logged();
  type("wwatch r0");
  kit::list_view* lv = watch();
  lv->user_click(0, 3);
  ASSERT_TRUE(lv->editing());
  std::string value = "$1" + std::string(260, '0');
  lv->edit_field()->set_text(value);
  lv->edit_field()->key_return();
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Value too long: r0");
  EXPECT_TRUE(lv->editing());
  EXPECT_EQ(last_logged(), "wwatch r0");
}

TEST_F(GuiWatch, CValueRowsAtCommasAndTheWidth) {
  struct split_case {
    const char* text;
    int width;
    std::vector<std::string> rows;
  };
  const split_case cases[] = {
      {"{a=1, b=2}", 80, {"{a=1,", "b=2}"}},
      // A comma inside quotes stays; a leading comma does not end a piece.
      {"{s=\"x, y\", t=','}", 80, {"{s=\"x, y\",", "t=','}"}},
      {",a", 80, {",a"}},
      // At the width: back to the last blank outside quotes.
      {"aaaa bbbb cccc", 8, {"aaaa ", "bbbb ", "cccc"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      // Line ends, and the leading blanks of a piece.
      {"one\n   two\n", 80, {"one", "two"}},
      {"", 80, {}},
  };
  for (const split_case& c : cases) EXPECT_EQ(hw::win_split_value(c.text, c.width), c.rows) << c.text;
}

}  // namespace
}  // namespace gui_test
