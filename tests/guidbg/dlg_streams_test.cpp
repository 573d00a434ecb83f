// The stream dialogs: the next free stream number, the lines that open a
// stream on a file or the session, the file chooser that fills the file
// name, and the close dialogs' lists.
#include "dlg_env.h"

namespace gui_test {
namespace {

class GuiStreamDialogs : public DialogTest {};

TEST_F(GuiStreamDialogs, OutputOpenOffersTheNextFreeNumberAndComposes) {
  start_logged();
  type("output #1 x:$10 o1");
  type("output #2 x:$11 o2");
  type("output #4 x:$12 o4");
  size_t logged = log().size();
  std::vector<std::string> titles;
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    if (r.kind == "file") titles.push_back(r.title);
    return r.kind == "file" ? dir + "/data.io" : std::string("Ok");
  };
  dlg_output_open_zelt_show();
  kit::dialog* d = shown("Output_Open_ZELT");
  ASSERT_NE(d, nullptr);
  auto* number = d->get<kit::field>("Number");
  auto* file = d->get<kit::field>("File_Name/File_Name");
  EXPECT_EQ(number->int_value(), 3);  // 1, 2 and 4 are taken
  d->get<kit::field>("Addr/Address")->set_text("x:$20");
  d->get<kit::button>("File_Name/Select_File")->activate();
  EXPECT_EQ(titles, std::vector<std::string>{"Open IO File"});
  EXPECT_EQ(file->text(), dir + "/data.io");
  d->get<kit::choice>("Radix")->set_index(1);
  press(d, "Apply");
  EXPECT_EQ(number->int_value(), 5);  // the next free one again
  // The session instead of a file: the file name is not asked for.
  d->get<kit::choice>("To")->set_index(1);
  EXPECT_FALSE(file->enabled());
  d->get<kit::field>("Addr/Address")->set_text("x:$30");
  d->get<kit::choice>("Radix")->set_index(3);
  press(d, "Ok");
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"output #`3 x:$20 " + dir + "/data.io -rf",
                                                        "output #`5 x:$30 term -rh"}));
  EXPECT_EQ(notices(), std::vector<std::string>{});
}

TEST_F(GuiStreamDialogs, EmptyFileNameAndUnusablePaths) {
  start_logged();
  dlg_input_open_zelt_show();
  kit::dialog* d = shown("Input_Open_ZELT");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 1);
  d->get<kit::field>("Address/Address")->set_text("y:$0");
  // File chosen, no name: nothing runs, nothing is said.
  press(d, "Ok");
  EXPECT_EQ(shown("Input_Open_ZELT"), d);
  EXPECT_EQ(notices(), std::vector<std::string>{});
  // A path the line would split is refused with a notice and the chooser
  // stays open; so is one longer than the field takes.
  std::filesystem::create_directory(dir + "/a b");
  std::vector<std::string> offers = {dir + "/a b/in.io", "/" + std::string(150, 'z'), ""};
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    if (r.kind != "file") return std::string("Ok");
    std::string a = offers.front();
    offers.erase(offers.begin());
    return a;
  };
  d->get<kit::button>("File_Name/Select_File")->activate();
  EXPECT_TRUE(offers.empty());
  EXPECT_EQ(notices(), (std::vector<std::string>{
                           "A file name with a blank or \";\" cannot stand in a command line",
                           "File name too long for a command line"}));
  EXPECT_EQ(d->get<kit::field>("File_Name/File_Name")->text(), "");
  // An existing file opens.
  write_file("in.io", "1\n2\n");
  d->get<kit::field>("File_Name/File_Name")->set_text("in");
  d->get<kit::choice>("Radix")->set_index(0);
  press(d, "Ok");
  EXPECT_EQ(log(), std::vector<std::string>{"input #`1 y:$0 in -rd"});
  EXPECT_EQ(shown("Input_Open_ZELT"), nullptr);
}

TEST_F(GuiStreamDialogs, CloseDialogsListAndRefill) {
  start_logged();
  for (int n = 1; n <= 3; n++) type("output #" + std::to_string(n) + " x:$1" + std::to_string(n) + " o" + std::to_string(n));
  size_t logged = log().size();
  dlg_output_close_show();
  kit::dialog* d = shown("Output_Close");
  ASSERT_NE(d, nullptr);
  auto* l = d->get<kit::list>("Number");
  ASSERT_EQ(l->count(), 3);
  // Nothing chosen: nothing runs and the dialog stays.
  press(d, "Ok");
  EXPECT_EQ(shown("Output_Close"), d);
  l->select(0);
  l->select(2);
  press(d, "Apply");
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"output #`1 off", "output #`3 off"}));
  ASSERT_EQ(l->count(), 1);
  EXPECT_EQ(l->text(0), "#`2");
  press(d, "Cancel");
  settle(1);
  // Input_Close lists the input streams only.
  write_file("in.io", "1\n");
  type("input #2 y:$0 in");
  dlg_input_close_show();
  d = shown("Input_Close");
  ASSERT_NE(d, nullptr);
  l = d->get<kit::list>("Number");
  ASSERT_EQ(l->count(), 1);
  l->select(0);
  press(d, "Ok");
  EXPECT_EQ(log().back(), "input #`2 off");
  EXPECT_EQ(shown("Input_Close"), nullptr);
}

}  // namespace
}  // namespace gui_test
