// The log and redirect dialogs: toggles enabled by what is open, one line
// per chosen toggle, the refill of Log_Close, and the redirect line with
// its file chooser.
#include "dlg_env.h"

namespace gui_test {
namespace {

class GuiLogDialogs : public DialogTest {
 protected:
  static kit::toggle* toggle(kit::dialog* d, const char* path) { return d->get<kit::toggle>(path); }

  std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> v;
    std::istringstream s(read_file(path));
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  }
};

TEST_F(GuiLogDialogs, LogCloseClosesTheChosenLogsAndFollowsThem) {
  start();
  // Nothing open: every toggle disabled, and Apply runs nothing.
  dlg_log_close_show();
  kit::dialog* d = shown("Log_Close");
  ASSERT_NE(d, nullptr);
  for (const char* t : {"File_Type/Commands", "File_Type/Session", "File_Type/Profile", "File_Type/Source"})
    EXPECT_FALSE(toggle(d, t)->enabled()) << t;
  toggle(d, "File_Type/Commands")->set_on(true);
  press(d, "Ok");  // a disabled toggle is ignored even when on
  EXPECT_EQ(shown("Log_Close"), nullptr);
  settle(1);
  EXPECT_EQ(notices(), std::vector<std::string>{});

  type("log c cmds");
  type("log s ses");
  dlg_log_close_show();
  d = shown("Log_Close");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(toggle(d, "File_Type/Commands")->enabled());
  EXPECT_TRUE(toggle(d, "File_Type/Session")->enabled());
  EXPECT_FALSE(toggle(d, "File_Type/Profile")->enabled());  // no profiler here
  EXPECT_FALSE(toggle(d, "File_Type/Source")->enabled());
  toggle(d, "File_Type/Commands")->set_on(true);
  toggle(d, "File_Type/Session")->set_on(true);
  press(d, "Apply");
  // The command log ends with its own closing line, the session log saw
  // both, in table order.
  EXPECT_EQ(lines_of("cmds.cmd"), (std::vector<std::string>{"log s ses", "log off c"}));
  auto ses = lines_of("ses.log");
  ASSERT_GE(ses.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(ses.end() - 2, ses.end()),
            (std::vector<std::string>{"log off c", "log off s"}));
  // Refilled: nothing is left to close.
  EXPECT_EQ(shown("Log_Close"), d);
  EXPECT_FALSE(toggle(d, "File_Type/Commands")->enabled());
  EXPECT_FALSE(toggle(d, "File_Type/Session")->enabled());
  press(d, "Cancel");
  settle(1);

  // The source display's status line.
  type("log c cmds -o");
  type("log v");
  dlg_log_close_show();
  d = shown("Log_Close");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(toggle(d, "File_Type/Source")->enabled());
  EXPECT_FALSE(toggle(d, "File_Type/Session")->enabled());
  toggle(d, "File_Type/Source")->set_on(true);
  press(d, "Ok");
  EXPECT_EQ(log(), (std::vector<std::string>{"log v", "log off v"}));
  EXPECT_EQ(cur_state->log_status_line, 0);
}

TEST_F(GuiLogDialogs, RedirectionsEndAndStart) {
  start_logged();
  dlg_redir_off_show();
  kit::dialog* d = shown("Redir_Off");
  ASSERT_NE(d, nullptr);
  for (const char* t : {"Streams/Std_In", "Streams/Std_Out", "Streams/Std_Err"})
    EXPECT_FALSE(toggle(d, t)->enabled()) << t;
  press(d, "Cancel");
  settle(1);

  // Redir_Stream: the chooser puts its path into the field.
  write_file("in.txt", "1\n");
  std::string chooser_title;
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    chooser_title = r.title;
    return r.kind == "file" ? dir + "/out.txt" : std::string("Ok");
  };
  dlg_redir_stream_show();
  d = shown("Redir_Stream");
  ASSERT_NE(d, nullptr);
  d->get<kit::button>("File_Name/Select_File")->activate();
  EXPECT_EQ(chooser_title, "Open Stream File");
  EXPECT_EQ(d->get<kit::field>("File_Name/File_Name")->text(), dir + "/out.txt");
  d->get<kit::choice>("Stream")->set_index(1);
  press(d, "Apply");
  d->get<kit::choice>("Stream")->set_index(2);
  d->get<kit::field>("File_Name/File_Name")->set_text("err.txt");
  press(d, "Ok");
  EXPECT_EQ(log(), (std::vector<std::string>{"redirect stdout " + dir + "/out.txt", "redirect stderr err.txt"}));
  settle(1);

  // Both redirections can end; the unchosen one stays.
  size_t logged = log().size();
  dlg_redir_off_show();
  d = shown("Redir_Off");
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(toggle(d, "Streams/Std_In")->enabled());
  EXPECT_TRUE(toggle(d, "Streams/Std_Out")->enabled());
  EXPECT_TRUE(toggle(d, "Streams/Std_Err")->enabled());
  toggle(d, "Streams/Std_Out")->set_on(true);
  press(d, "Apply");
  // No refill: the toggle stays enabled until the dialog opens again.
  EXPECT_TRUE(toggle(d, "Streams/Std_Out")->enabled());
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"redirect stdout off"});
  EXPECT_EQ(cur_state->redirect_flag[1], 0);
  EXPECT_NE(cur_state->redirect_flag[2], 0);
}

TEST_F(GuiLogDialogs, RedirectWithoutAStreamKeepsTheSecondBlank) {
  start_logged();
  dlg_redir_stream_show();
  kit::dialog* d = shown("Redir_Stream");
  ASSERT_NE(d, nullptr);
  d->get<kit::choice>("Stream")->set_index(-1);
  d->get<kit::field>("File_Name/File_Name")->set_text("x.txt");
  press(d, "Ok");
  // The line the check saw.
  EXPECT_STREQ(cmd_ps.saved, "redirect  x.txt");
}

}  // namespace
}  // namespace gui_test
