// simulator-gui's stream dialogs: an output stream of the FIR program's
// results opened through Output_Open and its file written, the lines of the
// other places (pins, ports, peripherals, the history), the next free
// numbers over untimed and timed streams, the file chooser of timed files,
// the memory and pin links between devices, and the simulator's close
// forms.
#include <algorithm>

#include "dlg_sim_env.h"

namespace simgui_test {
namespace {

class SimStreamDialogs : public SimDialogTest {};

// The outputs of the console's transcript of the FIR program, y:$80..$87.
const char* const fir_outputs[] = {"f72c04", "197599", "cd969d", "030f0b",
                                   "d09545", "10ac2d", "c78bdc", "e6a464"};

TEST_F(SimStreamDialogs, OutputOpenWritesTheFirResultsToItsFile) {
  start_logged();
  load_fir();
  size_t logged = command_log().size();
  kit::dialog* d = open("M_File_Output_Open", "Output_Open");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 1);
  EXPECT_TRUE(enabled(d, "Mem"));
  EXPECT_FALSE(enabled(d, "Port"));
  pick(d, "Mem/Memory_Map", "y");
  d->get<kit::field>("Mem/Address")->set_text("$80..$87");
  d->get<kit::field>("File_Name/File_Name")->set_text("fir_out");
  d->get<kit::choice>("Radix")->set_index(3);
  press(d, "Ok");
  EXPECT_EQ(shown("Output_Open"), nullptr);
  type("go");
  ASSERT_TRUE(until_stopped());
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"output #`1  y:$80..$87 fir_out -rh", "go"}));
  // One line per write: the address and the value.
  std::vector<std::string> lines = lines_of(read_file(dir + "/fir_out.io"));
  ASSERT_EQ(lines.size(), 8u) << read_file(dir + "/fir_out.io");
  for (size_t i = 0; i < 8; i++) EXPECT_TRUE(has(lines[i], fir_outputs[i])) << i << ": " << lines[i];
}

TEST_F(SimStreamDialogs, PlacesComposeTheirTargets) {
  start_logged();
  type("device dv0 81022");
  size_t logged = command_log().size();
  kit::dialog* d = open("M_File_Output_Open", "Output_Open");
  ASSERT_NE(d, nullptr);
  // The built-in models name no register in a stream's value format.
  EXPECT_EQ(rows(d, "Register/Register"), std::vector<std::string>{});
  EXPECT_FALSE(enabled(d, "From/From_Register"));
  EXPECT_FALSE(rows(d, "Peripheral/Peripheral").empty());
  struct place {
    const char* toggle;
    const char* list;  // the row to choose, or none
    const char* row;
    const char* group;  // enabled alone; none for the history
    bool radix;
  };
  const place places[] = {
      {"From_Port", "Port/Port", "portd", "Port", true},
      {"From_Pin", "Pin/Start_Pin", "pb0", "Pin", true},
      {"From_Peripheral", "Peripheral/Peripheral", "sci", "Peripheral", true},
      {"From_History", nullptr, nullptr, nullptr, false},
      {"From_EHistory", nullptr, nullptr, nullptr, false},
  };
  int file = 0;
  for (const place& p : places) {
    d->get<kit::toggle>(std::string("From/") + p.toggle)->set_on(true);
    for (const char* g : {"Mem", "Port", "Pin", "Register", "Peripheral"})
      EXPECT_EQ(enabled(d, g), p.group && std::string(g) == p.group) << p.toggle << " " << g;
    EXPECT_EQ(enabled(d, "Radix"), p.radix) << p.toggle;
    if (p.list) pick(d, p.list, p.row);
    if (std::string(p.toggle) == "From_Pin") pick(d, "Pin/End_Pin", "pb2");
    d->get<kit::field>("File_Name/File_Name")->set_text("f" + std::to_string(++file));
    // The history has a form of its own: no radix word, whatever is on.
    d->get<kit::choice>("Radix")->set_index(0);
    press(d, "Apply");
  }
  // Timed, to the session.
  d->get<kit::toggle>("Timed")->set_on(true);
  d->get<kit::toggle>("From/From_Memory")->set_on(true);
  pick(d, "Mem/Memory_Map", "x");
  d->get<kit::field>("Mem/Address")->set_text("$10");
  d->get<kit::choice>("To")->set_index(1);
  EXPECT_FALSE(enabled(d, "File_Name"));
  d->get<kit::choice>("Radix")->set_index(5);
  press(d, "Ok");
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{
                                  "output #`1  portd f1 -rd",
                                  "output #`2  pb0..pb2 f2 -rd",
                                  "output #`3  sci f3 -rd",
                                  "output #`4  history f4 ",
                                  "output #`5  ehistory f5 ",
                                  "output #`6 t x:$10 term -rs",
                              }));
  EXPECT_EQ(notices(), std::vector<std::string>{});
}

// Only registers whose value format marks them for streams are listed; a
// made-up model marks two core registers so.
TEST_F(SimStreamDialogs, RegisterPlacesListTheMarkedRows) {
  start();
  static reg_row rows_copy[200];
  static reg_group_desc desc;
  static reg_group groups[64];
  with_type(
      [&](device_type& t) {
        for (int g = 0; g < t.group_count && g < 64; g++) groups[g] = t.groups[g];
        desc = *groups[0].desc;
        for (int r = 0; r < desc.row_count && r < 200; r++) {
          rows_copy[r] = desc.rows[r];
          std::string name = rows_copy[r].name;
          if (name == "omr" || name == "sr") rows_copy[r].format |= 0x800;
        }
        desc.rows = rows_copy;
        groups[0].desc = &desc;
        t.groups = groups;
      },
      [&] {
        kit::dialog* d = open("M_File_Input_Open", "Input_Open");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(rows(d, "Register/Register"), (std::vector<std::string>{"omr", "sr"}));
        EXPECT_TRUE(enabled(d, "To/To_Register"));
        d->get<kit::toggle>("To/To_Register")->set_on(true);
        EXPECT_TRUE(enabled(d, "Register"));
        EXPECT_FALSE(enabled(d, "Mem"));
        press(d, "Cancel");
      });
}

TEST_F(SimStreamDialogs, NextFreeNumberCoversUntimedAndTimedStreams) {
  start_logged();
  type("output #1 x:$10 a");
  type("output #3 t x:$11 b");
  write_file(dir + "/in.tio", "0 1\n");
  type("input #1 t x:$20 in");
  size_t logged = command_log().size();
  kit::dialog* d = open("M_File_Output_Open", "Output_Open");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 2);
  // File chosen, no name: nothing runs, nothing is said.
  pick(d, "Mem/Memory_Map", "x");
  d->get<kit::field>("Mem/Address")->set_text("$12");
  press(d, "Ok");
  EXPECT_EQ(shown("Output_Open"), d);
  EXPECT_EQ(notices(), std::vector<std::string>{});
  // The chooser offers timed files for a timed stream.
  std::vector<std::string> titles;
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    if (r.kind == "file") titles.push_back(r.title);
    return r.kind == "file" ? dir + "/chosen.io" : std::string("Ok");
  };
  d->get<kit::button>("File_Name/Select_File")->activate();
  d->get<kit::toggle>("Timed")->set_on(true);
  d->get<kit::button>("File_Name/Select_File")->activate();
  EXPECT_EQ(titles, (std::vector<std::string>{"Open IO File", "Open Timed IO File"}));
  EXPECT_EQ(d->get<kit::field>("File_Name/File_Name")->text(), dir + "/chosen.io");
  press(d, "Apply");
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 4);
  press(d, "Cancel");
  d = open("M_File_Input_Open", "Input_Open");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 2);
  write_file(dir + "/in.io", "5 6 7\n");
  pick(d, "Mem/Memory_Map", "x");
  d->get<kit::field>("Mem/Address")->set_text("$30");
  d->get<kit::field>("File_Name/File_Name")->set_text("in");
  d->get<kit::choice>("Radix")->set_index(0);
  // The input's places leave the radix alone.
  d->get<kit::toggle>("To/To_Port")->set_on(true);
  EXPECT_TRUE(enabled(d, "Radix"));
  d->get<kit::toggle>("To/To_Memory")->set_on(true);
  press(d, "Ok");
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"output #`2 t x:$12 " + dir + "/chosen.io -rh",
                                                        "input #`2  x:$30 in -rd"}));
  // The simulator's close form lists untimed and timed streams together,
  // in number order.
  d = open("M_File_Output_Close", "Output_Close");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rows(d, "Number"), (std::vector<std::string>{"#`1", "#`2", "#`3"}));
  press(d, "Cancel");
}

// A typed file name with a ";" (the line would open ab.io without its
// radix) or a blank (the line would have a word too many) is refused with
// the file choosers' notice; nothing runs and the dialog stays open.
TEST_F(SimStreamDialogs, TypedFileNamesTheLineWouldCutOrSplitAreRefused) {
  start_logged();
  write_file(dir + "/ab.io", "1\n");
  size_t logged = command_log().size();
  for (const char* entry : {"M_File_Input_Open", "M_File_Output_Open"}) {
    const char* name = entry == std::string("M_File_Input_Open") ? "Input_Open" : "Output_Open";
    for (const char* file : {"ab;cd", "a b"}) {
      SCOPED_TRACE(std::string(name) + " " + file);
      kit::dialog* d = open(entry, name);
      ASSERT_NE(d, nullptr);
      pick(d, "Mem/Memory_Map", "x");
      d->get<kit::field>("Mem/Address")->set_text("$30");
      d->get<kit::field>("File_Name/File_Name")->set_text(file);
      d->get<kit::choice>("Radix")->set_index(3);
      size_t before = notices().size();
      press(d, "Ok");
      ASSERT_EQ(notices().size(), before + 1);
      EXPECT_EQ(notices().back(), "A file name with a blank or \";\" cannot stand in a command line");
      EXPECT_EQ(shown(name), d);
      press(d, "Cancel");
    }
  }
  EXPECT_EQ(log_from(logged), std::vector<std::string>{});
  EXPECT_EQ(cur_state->input_streams, nullptr);
}

// Input_Addr's number goes without the decimal mark: 10 is stream
// sixteen in the default hexadecimal radix.
TEST_F(SimStreamDialogs, InputAddrLinksMemoryOfAnotherDevice) {
  start_logged();
  type("device dv1 81022");
  type("device dv0");
  size_t logged = command_log().size();
  kit::dialog* d = open("M_File_Input_Addr", "Input_Addr");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 1);
  EXPECT_EQ(rows(d, "From/Dev"), (std::vector<std::string>{"Dv0", "Dv1"}));
  EXPECT_EQ(d->get<kit::list>("From/Dev")->selected_text(), "Dv0");
  std::vector<std::string> own = rows(d, "From/Space");
  EXPECT_EQ(own, rows(d, "To/Space"));
  // Choosing the other device lists its memory blocks; the current
  // device stays.
  d->get<kit::list>("From/Dev")->user_click(1);
  EXPECT_FALSE(rows(d, "From/Space").empty());
  EXPECT_EQ(cur_device, 0);
  pick(d, "To/Space", "x");
  pick(d, "From/Space", "y");
  d->get<kit::field>("From/Addr")->set_text("$20");
  // An address missing: said, nothing runs.
  press(d, "Ok");
  EXPECT_EQ(notices(), std::vector<std::string>{"Address must be specified"});
  d->get<kit::field>("To/Addr")->set_text("$10");
  d->get<kit::field>("Number")->set_int(10);
  press(d, "Ok");
  EXPECT_EQ(shown("Input_Addr"), nullptr);
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"input #10 x:$10 Dv1:y:$20"});
  type("input");
  EXPECT_TRUE(has(session(), "16. Untimed reads of x:$10 from")) << session();
}

TEST_F(SimStreamDialogs, InputPinLinksAPinOfAnotherDevice) {
  start_logged();
  type("device dv1 81022");
  type("device dv0");
  size_t logged = command_log().size();
  kit::dialog* d = open("M_File_Input_Pin", "Input_Pin");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rows(d, "From/From_Dev"), (std::vector<std::string>{"Dv0", "Dv1"}));
  std::vector<std::string> pins = rows(d, "To/To_Pin");
  EXPECT_EQ(rows(d, "From/From_Pin"), pins);
  EXPECT_NE(std::find(pins.begin(), pins.end(), "pb0"), pins.end());
  d->get<kit::list>("From/From_Dev")->user_click(1);
  pick(d, "To/To_Pin", "pb3");
  pick(d, "From/From_Pin", "pb3");
  press(d, "Ok");
  EXPECT_EQ(shown("Input_Pin"), nullptr);
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"input #`1 pb3 Dv1:pb3"});
  EXPECT_EQ(notices(), std::vector<std::string>{});
  type("input");
  EXPECT_TRUE(has(session(), "1. Untimed reads of pb3 from")) << session();
}

// Two memory streams on one address: closing the first leaves the
// second's attachment in place, and its file keeps getting the writes.
TEST_F(SimStreamDialogs, ClosingOneOfTwoStreamsOnAnAddressKeepsTheOther) {
  start_logged();
  load_fir();
  type("output #1 y:$80 first");
  type("output #2 t y:$80 second");
  kit::dialog* d = open("M_File_Output_Close", "Output_Close");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(rows(d, "Number"), (std::vector<std::string>{"#`1", "#`2"}));
  d->get<kit::list>("Number")->select(0);
  press(d, "Ok");
  type("go");
  ASSERT_TRUE(until_stopped());
  EXPECT_EQ(read_file(dir + "/first.io"), "");
  EXPECT_TRUE(has(read_file(dir + "/second.tio"), "f72c04")) << read_file(dir + "/second.tio");
}

}  // namespace
}  // namespace simgui_test
