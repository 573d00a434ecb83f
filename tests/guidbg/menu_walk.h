// The walk of debugger-gui's selectors (menu_test.cpp): what each one
// does, the dialog it opens and how the walk fills it; the dialog tests of
// lacking items (dlg_items_test.cpp) fill the dialogs the same way.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "dlg_env.h"

namespace gui_test {

// The user's fills; an item the dialog lacks is left out (the tests of
// lacking items), which the walk's lines show where it matters.
inline void pick_row(kit::dialog* d, const char* list, const char* row) {
  // A list the dialog lacks is passed over, but a list that is there must hold the row. The first
  // case shows later in the command line, the second fails at once.
  if (d->find(list)) {
    // The row is found by its text, not its index, so the walk survives a change in the order of
    // rows. A failed ASSERT returns from this helper only: the rest of the fill still runs and Ok
    // is still pressed, so one missing row can bring further failures after it.
    ASSERT_TRUE(d->get<kit::list>(list)->select_text(row)) << list << ": " << row;
  }
}
inline void text(kit::dialog* d, const char* field, const std::string& t) {
  // The text replaces what the dialog offered in the field. No Return is sent, so the value has to
  // reach the command line through the later press of Ok.
  if (d->find(field)) d->get<kit::field>(field)->set_text(t);
}
inline void only_row(kit::dialog* d, const char* list, int row) {
  if (!d->find(list)) return;
  auto* l = d->get<kit::list>(list);
  // Rows already selected are dropped first, so that Ok acts on the given row alone. With two
  // breakpoints set, row 1 must yield the single line "break #`2 off" and leave breakpoint 1 for
  // the entries after it.
  l->clear_selection();
  l->select(row);
}
inline void choose(kit::dialog* d, const char* choice, int i) {
  // The index counts from 0 within this one dialog and means nothing in another: "Radix" at 1
  // gives "d" in Evaluate but "h" in Set_Radix. Take it from the dialog at hand when adding an
  // entry.
  if (d->find(choice)) d->get<kit::choice>(choice)->set_index(i);
}

// What one selector does in the walk: the dialog it opens and how the walk
// fills it (none: a line, a chooser, or nothing to log), and the lines the
// command log gets ("@" stands for the test's folder).
struct step {
  // The test counts selectors upwards and looks only at the next unused entry, so entries must
  // ascend without duplicates. One out of order, or one for a selector without a name such as 61,
  // is never matched: it blocks all entries behind it, and the final check that the whole walk was
  // used fails.
  int selector;
  // When set, the test expects this dialog to be open after the trigger, calls fill and presses
  // Ok. When null, fill is not called.
  const char* dialog;
  // Called without a test for emptiness whenever dialog is set, so a dialog that needs no input
  // still gets an empty lambda, as Finish_ZELT does; an empty std::function would throw.
  std::function<void(kit::dialog*)> fill;
  // Compared with the log character by character and in order, so doubled and trailing blanks
  // count. Only the first "@" of a line is replaced. An empty list states that the selector logs
  // nothing.
  std::vector<std::string> lines;
  // Any value from 0 up is triggered, hence -1 for none. What this selector logs belongs in lines
  // too, ahead of the entry's own: 69 triggers 76 first and so expects "force b" before "until
  // p:$42".
  int before = -1;    // a selector the user triggers first
  // Typed after the before selector, if both are given. It is logged like any other line and must
  // stand in lines: 73 expects "break #1 d" before its own "break #`1 e".
  const char* typed = nullptr;  // or a line the user types first
  // Shortens the wait for the device to stop from 5000 to 100. Without it an entry that leaves the
  // device running would sit out the long wait each time the test idles.
  bool runs = false;  // the device goes on running afterwards
};

// The walk, in selector order (selectors that do nothing of note left out).
inline std::vector<step> menu_walk() {
  // The entries share one session, so each builds on what came before: 10 closes the input that 9
  // opened, 73 and 74 work on the breakpoint set by 70, and 110 stops the device that 108 left
  // running. Moving or dropping an entry can change the lines of later ones.
  return {
      {0, nullptr, nullptr, {"path @/src"}},
      {1, nullptr, nullptr, {"path + @/src"}},
      {2, nullptr, nullptr, {"path -"}},
      {3, "Load_COFF",
       [](kit::dialog* d) {
         // Index 1 is what puts the "d" into "load d fxrun.cld".
         choose(d, "Load", 1);
         text(d, "File_Name/File_Name", "fxrun.cld");
       },
       {"load d fxrun.cld"}},
      {4, nullptr, nullptr, {"load @/loop.lod"}},
      {5, nullptr, nullptr, {"load s @/st.borv"}},
      {6, "Save_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Map", "p");
         text(d, "Start_Address", "$40");
         text(d, "End_Address", "$44");
         // Given without an extension on purpose: this selector and the next open the same dialog
         // with the same input, and only the ending added to the name, ".cld" here and ".lod"
         // there, tells them apart.
         text(d, "File_Name", "s1");
       },
       {"save p:$40..$44 s1.cld"}},
      {7, "Save_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Map", "p");
         text(d, "Start_Address", "$40");
         text(d, "End_Address", "$44");
         text(d, "File_Name", "s1");
       },
       {"save p:$40..$44 s1.lod"}},
      {8, nullptr, nullptr, {"save s @/st2.borv"}},
      {9, "Input_Open_ZELT",
       [](kit::dialog* d) {
         text(d, "Address/Address", "y:$0");
         text(d, "File_Name/File_Name", "in.io");
         choose(d, "Radix", 0);
       },
       {"input #`1 y:$0 in.io -rd"}},
      {10, "Input_Close", [](kit::dialog* d) { d->get<kit::list>("Number")->select(0); },
       {"input #`1 off"}},
      {11, "Output_Open_ZELT",
       [](kit::dialog* d) {
         text(d, "Addr/Address", "x:$10");
         text(d, "File_Name/File_Name", "out.io");
         // Index 3 gives "-rh", where the input dialog above gives "-rd" for index 0.
         choose(d, "Radix", 3);
       },
       {"output #`1 x:$10 out.io -rh"}},
      {12, "Output_Close", [](kit::dialog* d) { d->get<kit::list>("Number")->select(0); },
       {"output #`1 off"}},
      {13, nullptr, nullptr, {"streams e"}},
      {14, nullptr, nullptr, {"streams d"}},
      {15, "Redir_Stream",
       [](kit::dialog* d) {
         choose(d, "Stream", 1);
         text(d, "File_Name/File_Name", "red.txt");
       },
       {"redirect stdout red.txt"}},
      {16, "Redir_Off", [](kit::dialog* d) { d->get<kit::toggle>("Streams/Std_Out")->set_on(true); },
       {"redirect stdout off"}},
      {17, nullptr, nullptr, {"log c @/cmds.cmd"}},
      {18, nullptr, nullptr, {"log s @/ses.log"}},
      {19, nullptr, nullptr, {"log v"}},
      {20, "Log_Close",
       [](kit::dialog* d) {
         // Each toggle set yields a line of its own, so one Ok logs two. The command log is not
         // among them: it has to stay open, as the entries after this one are checked through it.
         d->get<kit::toggle>("File_Type/Session")->set_on(true);
         d->get<kit::toggle>("File_Type/Source")->set_on(true);
       },
       {"log off s", "log off v"}},
      {21, nullptr, nullptr, {"@/m.cmd"}},
      {22, nullptr, nullptr, {}},
      {23, nullptr, nullptr, {}},
      {24, nullptr, nullptr, {}},
      {25, nullptr, nullptr, {"display"}},
      {26, "Disp_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Space", "p");
         // With no end address filled in, the line names the single address p:$40 and no range.
         text(d, "Start_Address", "$40");
       },
       {"display on p:$40"}},
      {27, "Disp_Reg", [](kit::dialog* d) { pick_row(d, "Regs/Registers", "r0"); }, {"display on r0"}},
      {28, nullptr, nullptr, {"help stack"}},
      {29, nullptr, nullptr, {"display v"}},
      {30, nullptr, nullptr, {"display off"}},
      {31, nullptr, nullptr, {"disassemble"}},
      {32, "Disassemble",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Space", "p");
         text(d, "Start_Address", "$40");
         text(d, "End_Address", "$41");
       },
       {"disassemble p:$40..$41"}},
      {33, "List_File", [](kit::dialog* d) { choose(d, "List", 0); }, {"list ."}},
      {34, "Evaluate",
       [](kit::dialog* d) {
         text(d, "Expression", "1+1");
         choose(d, "Radix", 1);
       },
       {"evaluate d 1+1"}},
      {35, "Where",
       [](kit::dialog* d) {
         d->get<kit::field>("Count")->set_int(1);
         // Index 0 supplies the plus sign in front of the count: 1 becomes "+1".
         choose(d, "Frames", 0);
       },
       {"where +1"}},
      {36, nullptr, nullptr, {"radix"}},
      {37, nullptr, nullptr, {"device"}},
      {38, nullptr, nullptr, {"path"}},
      {39, nullptr, nullptr, {"input"}},
      {40, nullptr, nullptr, {"output"}},
      {41, nullptr, nullptr, {"redirect"}},
      {42, nullptr, nullptr, {"streams"}},
      {43, nullptr, nullptr, {"log"}},
      {44, nullptr, nullptr, {"break"}},
      {45, nullptr, nullptr, {"watch"}},
      {46, "Add_Watch", [](kit::dialog* d) { text(d, "Expression", "r0"); }, {"watch  r0"}},
      {47, "Watch_Off", [](kit::dialog* d) { d->get<kit::list>("Number")->select(0); },
       {"watch #`1 off"}},
      {48, "Type", [](kit::dialog* d) { text(d, "Expression", "{1+2}"); }, {"type {1+2}"}},
      {49, nullptr, nullptr, {"more"}},
      {50, nullptr, nullptr, {"more off"}},
      {51, nullptr, nullptr, {"view r"}},
      {52, nullptr, nullptr, {"view a"}},
      {53, nullptr, nullptr, {"view s"}},
      {54, "Change_Reg",
       [](kit::dialog* d) {
         text(d, "Value_Text", "5");
         pick_row(d, "Regs/Registers", "r1");
       },
       {"change r1 5"}},
      {55, "Change_Mem",
       [](kit::dialog* d) {
         pick_row(d, "Memory_Space", "x");
         text(d, "Start_Address", "$10");
         text(d, "Value", "3");
       },
       {"change x:$10 3"}},
      {56, "Copy_Mem",
       [](kit::dialog* d) {
         pick_row(d, "From/From_Memory_Space", "x");
         text(d, "From/From_Start_Address", "$10");
         text(d, "From/From_End_Address", "$11");
         pick_row(d, "To/To_Memory_Space", "y");
         // The target takes a start address only; the length follows from the source range, here
         // the two words $10 and $11.
         text(d, "To/To_Start_Address", "$10");
       },
       {"copy x:$10..$11 y:$10"}},
      {57, "Set_Def_Radix", [](kit::dialog* d) { choose(d, "Radix", 1); }, {"radix h"}},
      {58, "Set_Radix",
       [](kit::dialog* d) {
         choose(d, "Radix", 1);
         pick_row(d, "Regs/Registers", "r1");
       },
       {"radix h r1"}},
      {59, "Set_Device", [](kit::dialog* d) { pick_row(d, "Dev_List", "Dv0"); }, {"device Dv0"}},
      {60, "Device",
       [](kit::dialog* d) {
         d->get<kit::list>("Device/Devices")->select(0);
         // Index 1 is the "on" of the line.
         choose(d, "Option", 1);
       },
       {"device Dv0 on"}},
      {62, "Up", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); }, {"up `1"}},
      {63, "Down", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); }, {"down `1"}},
      // Started at the debug instruction: the device stops at once.
      {64, "Go_ZELT", [](kit::dialog* d) { text(d, "From/Address", "$44"); }, {"go $44"}},
      {65, "Step_ZELT", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); },
       {"step 1 in"}},
      {66, "Trace_ZELT", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); },
       {"trace 1 in"}},
      {67, "Next_ZELT", [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); },
       {"next 1 in"}},
      {68, "Finish_ZELT", [](kit::dialog*) {}, {"finish"}, -1, nullptr, true},
      // Finish goes on in the endless loop: Stop first, then until a place
      // inside the loop.
      {69, "Until_ZELT", [](kit::dialog* d) { text(d, "Address", "p:$42"); },
       {"force b", "until p:$42"}, 76},
      {70, "Set_SW_Break",
       [](kit::dialog* d) {
         pick_row(d, "Type/Bp_Type", "eq");
         text(d, "Addr/Addr", "p:$43");
         d->get<kit::field>("Count")->set_int(1);
         // Action 1 ends the line in "n", while 0 in the hardware dialog below ends it in "h". The
         // fields left unfilled here still leave their blanks, so the two blanks before the count
         // and the one at the end are part of the expected line.
         choose(d, "Action", 1);
       },
       {"break #`1 eq p:$43  `1 n "}},
      {71, "Set_HW_Break",
       [](kit::dialog* d) {
         pick_row(d, "Type/Bp_Type", "xa");
         pick_row(d, "Mem/Space", "x");
         text(d, "Mem/Start_Addr", "$10");
         d->get<kit::field>("Count")->set_int(1);
         // Access 0 becomes the "r" in front of the type "xa". This breakpoint is the second one,
         // which is why the entry after it clears row 1.
         choose(d, "Access", 0);
         choose(d, "Action", 0);
       },
       {"break #`2 r xa x:$10  `1 h "}},
      {72, "Clear_Break", [](kit::dialog* d) { only_row(d, "Number", 1); }, {"break #`2 off"}},
      // Enable lists the disabled breakpoints: one is disabled first.
      {73, "Enable_Break", [](kit::dialog* d) { only_row(d, "Number", 0); },
       {"break #1 d", "break #`1 e"}, -1, "break #1 d"},
      {74, "Disable_Break", [](kit::dialog* d) { only_row(d, "Number", 0); }, {"break #`1 d"}},
      {75, "Wait",
       [](kit::dialog* d) {
         // Forever is switched off so that the line carries the count, "wait `1", and the wait
         // comes to an end.
         d->get<kit::toggle>("Forever")->set_on(false);
         d->get<kit::field>("Count")->set_int(1);
       },
       {"wait `1"}},
      {76, nullptr, nullptr, {}},  // nothing runs: the device is stopped
      {77, nullptr, nullptr, {"force s"}},
      {78, nullptr, nullptr, {"force r"}},
      {79, nullptr, nullptr, {"cforce r"}},
      {80, nullptr, nullptr, {}},
      {81, nullptr, nullptr, {}},
      {82, nullptr, nullptr, {"cload @/loop.lod"}},
      {83, nullptr, nullptr, {}},
      {84, nullptr, nullptr, {}},
      {85, nullptr, nullptr, {}},
      {86, nullptr, nullptr, {}},
      {87, nullptr, nullptr, {}},
      {88, nullptr, nullptr, {"wasm"}},
      {89, nullptr, nullptr, {"wsource"}},
      {90, "Register_Win", [](kit::dialog* d) { pick_row(d, "Peripheral", "timer"); },
       {"wregister timer"}},
      {91, "Memory_Win", [](kit::dialog* d) { d->get<kit::list>("Memory_Map")->select(5); },
       {"wmemory x $0; 0..ffff, xi, xe or xr depending upon address and omr values"}},
      {92, nullptr, nullptr, {"wstack"}},
      {93, nullptr, nullptr, {"wcalls"}},
      {94, nullptr, nullptr, {"wlist @/m.cmd"}},
      {95, "Watch_Win",
       [](kit::dialog* d) {
         text(d, "Expression", "r0");
         // Index 3 is "h" here, and the line puts the radix before the expression: "h r0".
         choose(d, "Radix", 3);
       },
       {"wwatch win1 h r0"}},
      {96, nullptr, nullptr, {"winput"}},
      {97, nullptr, nullptr, {"woutput"}},
      {98, nullptr, nullptr, {"wbreakpoint"}},
      {99, nullptr, nullptr, {"wcommand"}},
      {100, nullptr, nullptr, {"wsession"}},
      {101, nullptr, nullptr, {}},
      {102, nullptr, nullptr, {}},
      {103, nullptr, nullptr, {"wsession", "help"}},
      {104, nullptr, nullptr, {"go"}, -1, nullptr, true},
      {105, nullptr, nullptr, {"force b"}},
      {106, nullptr, nullptr, {"step"}},
      {107, nullptr, nullptr, {"next"}},
      {108, nullptr, nullptr, {"finish"}, -1, nullptr, true},
      // The palette's Device stays enabled while the device runs.
      {109, "Set_Device", [](kit::dialog* d) { pick_row(d, "Dev_List", "Dv0"); }, {"device Dv0"}, -1,
       nullptr, true},
      // Repeat waits while the device runs: Stop first, then Repeat runs the
      // newest history line.
      {110, nullptr, nullptr, {"force b", "force b"}, 105},
      {111, nullptr, nullptr, {"force s"}},
  };
}

}  // namespace gui_test
