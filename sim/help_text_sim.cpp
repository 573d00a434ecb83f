// Help pages of the simulator configuration's own commands, beside its
// command table: history and reset, and the break, device, input and output
// pages of the simulated devices and their streams; and its own lines of
// the shared pages.
#include "cmd/help_text.h"

namespace DSP_NS {

// Holds the simulator's help as constant tables of text, one string for each printed line. Every
// page and every block of own lines ends with nullptr, the only end mark a plain pointer to it
// carries, so a reader has to stop there. The pages other than help_history keep help_mark_syntax
// in their third slot where the command's form belongs. The four static blocks at the end are not
// pages: help_own pairs each with the shared page it adds to, and help_own_count tells how many
// pairs there are.
const char* const help_break[] = {
    "  {----------- BREAK: Set, List or Remove Breakpoints ----------}",
    "",
    help_mark_syntax,
    "",
    "  {break}",
    "  List the breakpoints of the device.",
    "",
    "  {break p:$100}",
    "  Halt when the program reaches p:$100.",
    "",
    "  {break w x:$10..$1f s}",
    "  Show the session when the program writes into x:$10 to x:$1f.",
    "",
    "  {break r0>$20 i1}",
    "  Increment the counter cnt1 each time r0 is above $20.",
    "",
    "  {break #2 off}",
    "  Remove breakpoint 2; {break off} removes them all, {e} and {d}",
    "  enable and disable them.",
    "",
    nullptr};

// The type 81044 in the example is a name from the simulator's built-in model table, so the
// example holds only while a model of that name stays there. Each line needs its comma: two
// literals without one between them join silently into a single line.
const char* const help_device[] = {
    "  {----------- DEVICE: Select, Define or Delete Devices ----------}",
    "",
    help_mark_syntax,
    "",
    "  {device}",
    "  List the devices with their types.",
    "",
    "  {device dv1}",
    "  Make device 1 the current device, defining it when it is new.",
    "",
    "  {device dv2 81044}",
    "  Define device 2 as a device of type 81044.",
    "",
    "  {device dv2 off}",
    "  Switch device 2 off; {on} switches it on again, {x} deletes it.",
    "",
    nullptr};

// The examples name files without an extension, and the text gives the one that goes with each
// form: data becomes data.io, while the timed form turns samples into samples.tio. A change to
// either extension has to reach the output page too, which promises the same pair.
const char* const help_input[] = {
    "  {----------- INPUT: Attach Input Streams ----------}",
    "",
    help_mark_syntax,
    "",
    "  {input}",
    "  List the input streams of the device.",
    "",
    "  {input x:$100 data}",
    "  Each read of x:$100 by the program takes the next value of data.io,",
    "  in hexadecimal unless {-rb}, {-rd}, {-rf} or {-ru} follows the name.",
    "",
    "  {input t y:$10 samples}",
    "  Timed: samples.tio holds pairs of a cycle and a value (a cycle after",
    "  {+} counts from the value before); each value is written to y:$10",
    "  when its cycle comes.",
    "",
    "  {input pb0..pb3 pins}",
    "  Drive the pins pb0 to pb3 from pins.io, one character a pin (0, 1, l,",
    "  h, p, n, x) and one pattern a clock; a single pin, a port",
    "  ({input porta addr}) or a peripheral ({input sci serial}) are fed the",
    "  same way.",
    "",
    "  A register that its model marks for data streams takes its values too.",
    "",
    "  {input x:$20 dv1:x:$40}",
    "  Reads of x:$20 take the word at x:$40 of device 1;",
    "  {input pc0 dv1:pc0 pullup} makes pin pc0 follow pin pc0 of device 1.",
    "",
    "  {input x:$100 term}",
    "  Type the values first: they go to a file termNNNN.io that the stream",
    "  reads.  See {help tio} and {help tio2}.",
    "",
    "  {input #1 off}",
    "  Close input stream 1; {input x:$100 off} closes the streams of x:$100,",
    "  {input off} all of them.",
    "",
    nullptr};

// The radix switches here include {-rh}, which the input page does not list because it names
// hexadecimal as what applies without a switch.
const char* const help_output[] = {
    "  {----------- OUTPUT: Attach Output Streams ----------}",
    "",
    help_mark_syntax,
    "",
    "  {output}",
    "  List the output streams of the device.",
    "",
    "  {output x:$100 result -rd -a}",
    "  Write each value the program writes into x:$100 to result.io, in",
    "  decimal, appending to the file.  Also {-rb}, {-rf}, {-rh} and {-ru};",
    "  {-rs} writes the text (up to a 0) at the address the value names.",
    "",
    "  {output t y:$0..$f samples}",
    "  Timed: each line of samples.tio begins with the cycle of the write; a",
    "  range of addresses writes the address before each value.",
    "",
    "  {output pb1 pins}",
    "  Write the levels of pin pb1 whenever they change; a port",
    "  ({output portd bus}) or a peripheral ({output ssi tx}) writes the",
    "  values it puts out, a register marked for data streams its values.",
    "",
    "  {output history hist}",
    "  Write every instruction the device executes to hist.io; {ehistory}",
    "  adds the pipeline's events, {dhistory} writes what {history} does.",
    "",
    "  {output x:$100 term}",
    "  Print the values in the session.",
    "",
    "  {output #1 off}",
    "  Close output stream 1; {output off} closes them all.",
    "",
    nullptr};

// The page quotes the form as it always has, not as the table gives it.
const char* const help_history[] = {
    "  {----------- HISTORY: Show the Execution History ----------}",
    "",
    "  {HI}story [dev_list]",
    "",
    "  {history}",
    "  Show the last instructions the device executed, oldest first.",
    "",
    nullptr};

// The two forms differ in reach: {d} covers the registers of the device, {s} also breakpoints,
// memory and open files. The mode argument is shown with {d} alone.
const char* const help_reset[] = {
    "  {----------- RESET: Reset the Device or the Simulator ----------}",
    "",
    help_mark_syntax,
    "",
    "  {reset d}",
    "  Reset all device registers to the defined reset conditions.  The",
    "  program restarts at the reset address of the operating mode.",
    "",
    "  {reset d m2}",
    "  The mode is redefined as mode 2 for the reset.",
    "",
    "  {reset s}",
    "  Reset the entire simulator state to the start-up condition.  All",
    "  breakpoints are cleared, the memory is initialized, and all logging and",
    "  I/O files are closed.",
    "",
    nullptr};

// The simulator's own lines of the shared pages: what go r does on a
// simulated device, the profiler's log, and the cycle forms of step and
// trace.
static const char* const own_go[] = {
    "  Reset the device's registers and run from the reset address.",
    nullptr};

// The empty string before nullptr gives this block its own blank line after the text, as in
// own_log and own_trace; own_go ends without one.
static const char* const own_step[] = {
    "  {step 20 cy h}",
    "  Run twenty clock cycles, up to the instruction boundary after them;",
    "  with {h} a halting breakpoint also stops the step.",
    "",
    nullptr};

// The text names two reports for one argument: prof yields prof.log and prof.ps, both written only
// when profiling ends.
static const char* const own_log[] = {
    "  {log p prof}",
    "  Profile the device into the reports prof.log and prof.ps; {log off p}",
    "  ends profiling and writes them, as any {log off} does.",
    "",
    nullptr};

// The count is in clock cycles, so four cycles may end inside an instruction; the text therefore
// promises a run up to the next boundary, as own_step does.
static const char* const own_trace[] = {
    "  {trace 4 cy}",
    "  Run four clock cycles, showing the state at each one, up to the",
    "  instruction boundary after them.",
    "",
    nullptr};

// The link to a shared page is the address of its table, not a command name. A new block of own
// lines stays unused by this table until it gets a row here.
const help_own_lines help_own[] = {
    {help_go, own_go},
    {help_log, own_log},
    {help_step, own_step},
    {help_trace, own_trace},
};
// Taken from the array's size, so it follows the rows by itself: four pairs give 4. It has to be
// computed here, where the bound is known, since sizeof cannot be applied to an array declared
// without one.
const int help_own_count = int(sizeof help_own / sizeof help_own[0]);

}  // namespace DSP_NS
