// The C and listing dialogs on the running C fixture: the lines they
// compose, the watch list they offer and refresh, the frame count of the
// call stack, and the address field of the listing.
#include "dlg_env.h"
#include "tools/cld_writer.h"

namespace gui_test {
namespace {

class GuiCDialogs : public DialogTest {
 protected:
  // The C fixture loaded and stopped in both(), called from main(), after
  // its call of set() returned.
  void start_in_both() {
    ASSERT_TRUE(cldw::write_fixture(dir));
    start_logged();
    type("load fxrun");
    type("break p:$4a");
    type("change pc 0");
    type("go");
    ASSERT_TRUE(until([] { return !cur_state->running; }));
  }
};

struct apply_case {
  const char* name;
  void (*show)();
  std::function<void(kit::dialog*)> set;
  const char* line;
};

void set_text(kit::dialog* d, const char* field, const char* text) {
  d->get<kit::field>(field)->set_text(text);
}

TEST_F(GuiCDialogs, EachDialogComposesItsLine) {
  const apply_case cases[] = {
      {"Type", dlg_type_show, [](kit::dialog* d) { set_text(d, "Expression", "{a}"); }, "type {a}"},
      // Add_Watch and Evaluate map their radix toggles differently.
      {"Add_Watch", dlg_add_watch_show,
       [](kit::dialog* d) {
         set_text(d, "Expression", "r0");
         d->get<kit::choice>("Radix")->set_index(0);
       },
       "watch d r0"},
      {"Add_Watch", dlg_add_watch_show,
       [](kit::dialog* d) {
         set_text(d, "Expression", "{b}");
         d->get<kit::choice>("Radix")->set_index(5);
       },
       "watch  {b}"},
      {"Evaluate", dlg_evaluate_show,
       [](kit::dialog* d) {
         set_text(d, "Expression", "r0+1");
         d->get<kit::choice>("Radix")->set_index(0);
       },
       "evaluate b r0+1"},
      {"Evaluate", dlg_evaluate_show,
       [](kit::dialog* d) {
         set_text(d, "Expression", "{a+b}");
         d->get<kit::choice>("Radix")->set_index(4);
       },
       "evaluate h {a+b}"},
      {"Where", dlg_where_show,
       [](kit::dialog* d) {
         d->get<kit::field>("Count")->set_int(2);
         d->get<kit::choice>("Frames")->set_index(1);
       },
       "where -2"},
      {"Where", dlg_where_show, [](kit::dialog* d) { d->get<kit::choice>("Frames")->set_index(2); },
       "where 2"},
      {"List_File", dlg_list_file_show,
       [](kit::dialog* d) { d->get<kit::choice>("List")->set_index(1); }, "list +"},
      {"List_File", dlg_list_file_show,
       [](kit::dialog* d) {
         d->get<kit::choice>("List")->set_index(3);
         set_text(d, "Address/Address", "run.c@10");
       },
       "list run.c@10"},
      // An empty address is the bare command: it lists at the program
      // counter.
      {"List_File", dlg_list_file_show, [](kit::dialog* d) { d->get<kit::choice>("List")->set_index(3); },
       "list "},
  };
  start_in_both();
  type("where");
  size_t logged = log().size();
  for (const apply_case& c : cases) {
    SCOPED_TRACE(c.line);
    c.show();
    kit::dialog* d = shown(c.name);
    ASSERT_NE(d, nullptr);
    c.set(d);
    press(d, "Ok");
    EXPECT_EQ(log_from(logged), std::vector<std::string>{c.line});
    EXPECT_EQ(notices(), std::vector<std::string>{});
    EXPECT_EQ(shown(c.name), nullptr);
    logged = log().size();
    settle(1);
  }
  EXPECT_TRUE(has(session(), "{b}"));
}

// Where opens with the number of frames the call stack has (as many as the
// where command prints), and 0 before the stack is built.
TEST_F(GuiCDialogs, WhereCountsTheFrames) {
  start_in_both();
  dlg_where_show();
  ASSERT_NE(shown("Where"), nullptr);
  EXPECT_EQ(shown("Where")->get<kit::field>("Count")->int_value(), 0);
  press(shown("Where"), "Cancel");
  settle(1);
  type("where");
  // The frame lines of the where command name the functions.
  int frames = 0;
  for (const std::string& l : ring(20))
    if (has(l, " in both ()") || has(l, " in main ()")) frames++;
  ASSERT_EQ(frames, 2) << session();
  dlg_where_show();
  kit::dialog* d = shown("Where");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Count")->int_value(), 2);
  d->get<kit::choice>("Frames")->set_index(0);
  press(d, "Ok");
  EXPECT_EQ(log().back(), "where +2");
}

TEST_F(GuiCDialogs, WatchOffListsAndRefreshes) {
  start_logged();
  // No watches: an empty list, and Ok runs nothing.
  dlg_watch_off_show();
  kit::dialog* d = shown("Watch_Off");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::list>("Number")->count(), 0);
  press(d, "Ok");
  EXPECT_EQ(shown("Watch_Off"), d);
  press(d, "Cancel");
  settle(1);
  type("watch r0");
  type("watch r1");
  type("watch x0");
  size_t logged = log().size();
  dlg_watch_off_show();
  d = shown("Watch_Off");
  ASSERT_NE(d, nullptr);
  auto* l = d->get<kit::list>("Number");
  ASSERT_EQ(l->count(), 3);
  EXPECT_EQ(l->text(0), "#`1");
  EXPECT_EQ(l->text(2), "#`3");
  l->select(0);
  l->select(2);
  press(d, "Apply");
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"watch #`1 off", "watch #`3 off"}));
  // The list follows: only watch 2 is left.
  ASSERT_EQ(l->count(), 1);
  EXPECT_EQ(l->text(0), "#`2");
}

TEST_F(GuiCDialogs, EmptyExpressionsAndTheAddressField) {
  start_logged();
  dlg_add_watch_show();
  kit::dialog* w = shown("Add_Watch");
  ASSERT_NE(w, nullptr);
  press(w, "Ok");
  EXPECT_EQ(notices(), std::vector<std::string>{"Empty expression string"});
  EXPECT_EQ(shown("Add_Watch"), w);
  press(w, "Cancel");
  // Type and Evaluate leave an empty expression to the check.
  dlg_evaluate_show();
  kit::dialog* e = shown("Evaluate");
  ASSERT_NE(e, nullptr);
  press(e, "Ok");
  EXPECT_EQ(notices().size(), 2u);
  EXPECT_EQ(shown("Evaluate"), e);
  press(e, "Cancel");
  EXPECT_EQ(log(), std::vector<std::string>{});
  // The address field is there for the address toggle only.
  dlg_list_file_show();
  kit::dialog* f = shown("List_File");
  ASSERT_NE(f, nullptr);
  auto* addr = f->get<kit::field>("Address/Address");
  auto* list = f->get<kit::choice>("List");
  EXPECT_FALSE(addr->enabled());
  list->set_index(3);
  EXPECT_TRUE(addr->enabled());
  list->set_index(2);
  EXPECT_FALSE(addr->enabled());
}

}  // namespace
}  // namespace gui_test
