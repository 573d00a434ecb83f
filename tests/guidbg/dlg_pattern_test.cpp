// The command dialog pattern, through the dialogs that open view windows:
// one instance, input-modal without blocking, fill at every opening,
// centred, check-and-run with the close refused while it runs; and the
// lines Watch_Win, Memory_Win and Register_Win compose.
#include "dlg_env.h"

namespace gui_test {

bool probe_modal(const kit::dialog* d);
void probe_geometry(const kit::dialog* d, int* sx, int* sy, int* sw, int* sh, int* w, int* h);

namespace {

class GuiDialogPattern : public DialogTest {};

TEST_F(GuiDialogPattern, OneInstanceRefilledOnlyWhenOpenedAgain) {
  start();
  dlg_watch_win_show();
  kit::dialog* d = shown("Watch_Win");
  ASSERT_NE(d, nullptr);
  d->get<kit::field>("Expression")->set_text("r0");
  // A second show leaves the one dialog as it is.
  dlg_watch_win_show();
  EXPECT_EQ(count_shown("Watch_Win"), 1);
  EXPECT_EQ(shown("Watch_Win"), d);
  EXPECT_EQ(d->get<kit::field>("Expression")->text(), "r0");
  // Input-modal, centred on the screen, never taken for a view window.
  EXPECT_TRUE(probe_modal(d));
  EXPECT_EQ(d->data(), nullptr);
  int sx, sy, sw, sh, w, h;
  probe_geometry(d, &sx, &sy, &sw, &sh, &w, &h);
  kit::placement p = d->outer_placement();
  EXPECT_NEAR(p.x, sx + (sw - w) / 2, 2);
  EXPECT_NEAR(p.y, sy + (sh - h) / 2, 2);
  // Cancel closes it; the destruction waits for the loop.
  press(d, "Cancel");
  EXPECT_EQ(shown("Watch_Win"), nullptr);
  settle(1);
  EXPECT_EQ(count_shown("Watch_Win"), 0);
  dlg_watch_win_show();
  ASSERT_NE(shown("Watch_Win"), nullptr);
  EXPECT_EQ(shown("Watch_Win")->get<kit::field>("Expression")->text(), "");
}

TEST_F(GuiDialogPattern, EmptyExpressionIsRefusedAndLogsNothing) {
  start_logged();
  dlg_watch_win_show();
  kit::dialog* d = shown("Watch_Win");
  ASSERT_NE(d, nullptr);
  press(d, "Apply");
  press(d, "Ok");
  EXPECT_EQ(notices(), (std::vector<std::string>{"Empty expression string", "Empty expression string"}));
  EXPECT_EQ(shown("Watch_Win"), d);  // Ok kept it open
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(window(WIN_WATCH), nullptr);
}

// A refused line is reported with the check's text; a close asked for from
// the notice's nested loop, while the apply still runs, is refused.
TEST_F(GuiDialogPattern, RefusedLineKeepsTheDialogEvenAgainstAClose) {
  start_logged();
  dlg_watch_win_show();
  kit::dialog* d = shown("Watch_Win");
  ASSERT_NE(d, nullptr);
  d->get<kit::field>("Expression")->set_text("r0 r1");
  respond = [d](const kit::modal_record&, kit::dialog*) {
    press(d, "Cancel");
    return std::string("Ok");
  };
  press(d, "Ok");
  respond = nullptr;
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Too many parameters");
  EXPECT_EQ(shown("Watch_Win"), d);
  EXPECT_EQ(log(), std::vector<std::string>{});
  // Without a running apply the close goes through.
  press(d, "Cancel");
  EXPECT_EQ(shown("Watch_Win"), nullptr);
}

struct window_case {
  const char* name;
  void (*show)();
  std::function<void(kit::dialog*)> set;
  const char* line;  // logged
  int kind;          // the view window it opened
  const char* title;
};

TEST_F(GuiDialogPattern, WindowDialogsOpenTheirWindows) {
  const window_case cases[] = {
      {"Watch_Win", dlg_watch_win_show,
       [](kit::dialog* d) {
         d->get<kit::field>("Win_Num")->set_int(2);
         d->get<kit::field>("Expression")->set_text("x:$10");
         d->get<kit::choice>("Radix")->set_index(0);
       },
       "wwatch win2 d x:$10", WIN_WATCH, "Dv00 Watch Win2"},
      {"Watch_Win", dlg_watch_win_show,
       [](kit::dialog* d) {
         d->get<kit::field>("Expression")->set_text("r0+1");
         d->get<kit::choice>("Radix")->set_index(4);
       },
       "wwatch win1 u r0+1", WIN_WATCH, "Dv00 Watch Win1"},
      {"Memory_Win", dlg_memory_win_show,
       [](kit::dialog* d) { d->get<kit::list>("Memory_Map")->select(5); },
       "wmemory x $0; 0..ffff, xi, xe or xr depending upon address and omr values", WIN_MEMORY,
       "Dv00 Memory Win1 x"},
      {"Register_Win", dlg_register_win_show,
       [](kit::dialog* d) { ASSERT_TRUE(d->get<kit::list>("Peripheral")->select_text("ssi")); },
       "wregister ssi", WIN_REGISTER, "Dv00 Register Win1 ssi"},
  };
  start_logged();
  size_t logged = 0;
  for (const window_case& c : cases) {
    SCOPED_TRACE(c.line);
    c.show();
    kit::dialog* d = shown(c.name);
    ASSERT_NE(d, nullptr);
    c.set(d);
    press(d, "Apply");
    EXPECT_EQ(log_from(logged), std::vector<std::string>{c.line});
    logged = log().size();
    view_window* w = win_find(c.kind, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dialog->title(), c.title);
    EXPECT_EQ(shown(c.name), d);  // Apply keeps it
    press(d, "Cancel");
    win_close_matching(c.kind, 0, -1);
  }
  EXPECT_TRUE(notices().empty());
}

// The fills follow the current device type: the memory blocks with their
// addresses (masked on 16-bit types) and space texts, the register groups
// without csim, the radix toggles of the floating-point family.
TEST_F(GuiDialogPattern, FillsFollowTheDeviceType) {
  start();
  dlg_memory_win_show();
  kit::dialog* m = shown("Memory_Win");
  ASSERT_NE(m, nullptr);
  auto* map = m->get<kit::list>("Memory_Map");
  ASSERT_EQ(map->count(), cur_type->block_count);
  EXPECT_EQ(map->selected(), 0);
  EXPECT_EQ(map->text(0), "p $0; 0..ffff, pe, pi or pr depending upon address and omr value.");
  EXPECT_EQ(map->text(2), "pi $0; 0..1ff, internal program ram or program rom");
  press(m, "Cancel");
  dlg_register_win_show();
  kit::dialog* r = shown("Register_Win");
  ASSERT_NE(r, nullptr);
  auto* per = r->get<kit::list>("Peripheral");
  ASSERT_EQ(per->count(), cur_type->group_count);
  for (int i = 0; i < per->count(); i++) EXPECT_EQ(per->text(i), cur_type->groups[i].name);
  press(r, "Cancel");

  // A made-up type: 16-bit addresses, a csim group, the floating family.
  const device_type* real = cur_type;
  device_type t = *real;
  mem_block blocks[] = {real->blocks[5]};
  blocks[0].low = 0x12340;
  blocks[0].high = 0x2ffff;
  t.blocks = blocks;
  t.block_count = 1;
  t.core_flags |= 0x800;
  std::vector<reg_group> groups(real->groups, real->groups + real->group_count);
  groups[1].name = "csim";
  groups[2].name = "Csim";
  t.groups = groups.data();
  t.family = 710;
  cur_type = &t;
  dlg_memory_win_show();
  dlg_register_win_show();
  dlg_watch_win_show();
  cur_type = real;
  m = shown("Memory_Win");
  r = shown("Register_Win");
  kit::dialog* w = shown("Watch_Win");
  ASSERT_TRUE(m && r && w);
  EXPECT_EQ(m->get<kit::list>("Memory_Map")->text(0),
            "x $2340; 2340..ffff, xi, xe or xr depending upon address and omr values");
  per = r->get<kit::list>("Peripheral");
  EXPECT_EQ(per->count(), real->group_count - 1);
  EXPECT_EQ(per->text(1), "Csim");
  EXPECT_FALSE(w->get<kit::toggle>("Radix/Fractional")->enabled());
  EXPECT_TRUE(w->get<kit::toggle>("Radix/Floating_Point")->enabled());
  for (const char* n : {"Memory_Win", "Register_Win", "Watch_Win"}) press(shown(n), "Cancel");
  dlg_watch_win_show();
  w = shown("Watch_Win");
  EXPECT_TRUE(w->get<kit::toggle>("Radix/Fractional")->enabled());
  EXPECT_FALSE(w->get<kit::toggle>("Radix/Floating_Point")->enabled());
}

// Every choice group holds its toggles in the order the code maps to words.
TEST_F(GuiDialogPattern, ChoiceGroupsKeepTheirOrder) {
  using names = std::vector<std::string>;
  const names action = {"Halt", "Note", "Show", "Command", "Inc1", "Inc2", "Inc3", "Inc4"};
  const names access = {"Read", "Write", "Read_Write"};
  const names qualifier = {"Equal", "Not_Equal", "Greater", "Less"};
  const names increment = {"Lines", "Instructions"};
  const names option = {"Type", "On", "Off", "Remove"};
  const struct {
    const char* dialog;
    const char* choice;
    names toggles;
  } cases[] = {
      {"Watch_Win", "Radix", {"Decimal", "Fractional", "Floating_Point", "Hexadecimal", "Unsigned"}},
      {"Set_HW_Break", "Access", access},
      {"Set_HW_Break", "Action", action},
      {"Set_HW_Break_k83", "First_Condition/Access", access},
      {"Set_HW_Break_k83", "First_Condition/Qualifier", qualifier},
      {"Set_HW_Break_k83", "Second_Condition/Access", access},
      {"Set_HW_Break_k83", "Second_Condition/Qualifier", qualifier},
      {"Set_HW_Break_k83", "Option", {"And", "Or", "Then", "Only"}},
      {"Set_HW_Break_k83", "Action", action},
      {"Set_SW_Break", "Action", action},
      {"Step_ZELT", "Increment", increment},
      {"Trace_ZELT", "Increment", increment},
      {"Next_ZELT", "Increment", increment},
      {"Go_ZELT", "From/Go_From", {"Reset", "Location"}},
      {"Device", "Option", option},
      {"Device_JTAG", "Option", option},
  };
  start();
  for (const auto& c : cases) {
    kit::dialog* d = kit::dialog_load(c.dialog);
    names got;
    for (kit::toggle* t : d->get<kit::choice>(c.choice)->toggles()) got.push_back(t->name());
    EXPECT_EQ(got, c.toggles) << c.dialog << " / " << c.choice;
    d->destroy();
  }
}

// The menu entries open the dialogs.
TEST_F(GuiDialogPattern, MenuEntriesShowTheDialogs) {
  start();
  entries_show({{"M_Win_Watch", "Watch_Win"}, {"M_Win_Mem", "Memory_Win"},
                {"M_Win_Reg", "Register_Win"}});
}

// A file name typed into a dialog goes into the line as one word: a name
// the line would cut at its ";" (ab;cd writing or reading ab without its
// radix) or split at a blank is refused with the file choosers' notice,
// runs nothing and keeps the dialog open.
TEST_F(GuiDialogPattern, TypedFileNamesTheLineWouldCutOrSplitAreRefused) {
  start_logged();
  write_file("ab.io", "1\n");
  write_file("ab.cld", "");
  struct form {
    void (*show)();
    const char* dialog;
    const char* field;
    const char* address;  // set to a valid address first, or none
  };
  const form forms[] = {
      {[] { dlg_save_mem_show(5); }, "Save_Mem", "File_Name", "End_Address"},
      {dlg_load_coff_show, "Load_COFF", "File_Name/File_Name", nullptr},
      {dlg_redir_stream_show, "Redir_Stream", "File_Name/File_Name", nullptr},
      {dlg_output_open_zelt_show, "Output_Open_ZELT", "File_Name/File_Name", "Addr/Address"},
      {dlg_input_open_zelt_show, "Input_Open_ZELT", "File_Name/File_Name", "Address/Address"},
  };
  const std::string refusal = "A file name with a blank or \";\" cannot stand in a command line";
  size_t logged = log().size();
  for (const form& f : forms) {
    for (const char* name : {"ab;cd", "a b"}) {
      SCOPED_TRACE(std::string(f.dialog) + " " + name);
      f.show();
      kit::dialog* d = shown(f.dialog);
      ASSERT_NE(d, nullptr);
      bool save = std::string(f.dialog) == "Save_Mem";
      if (f.address) d->get<kit::field>(f.address)->set_text(save ? "$10" : "x:$10");
      if (save) d->get<kit::field>("Start_Address")->set_text("$0");
      d->get<kit::field>(f.field)->set_text(name);
      size_t before = notices().size();
      press(d, "Ok");
      ASSERT_EQ(notices().size(), before + 1);
      EXPECT_EQ(notices().back(), refusal);
      EXPECT_EQ(shown(f.dialog), d);
      press(d, "Cancel");
    }
  }
  EXPECT_EQ(log_from(logged), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists("ab.lod"));
  EXPECT_EQ(cur_state->input_streams, nullptr);
  EXPECT_EQ(cur_state->output_streams, nullptr);
}

}  // namespace
}  // namespace gui_test
