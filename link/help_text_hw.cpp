// Help pages of the hardware configuration's own commands, beside its command
// table: the command converter's commands, force and host, the break and
// device pages of its debug ports and converter chains, and the input and
// output pages of its data files at debug-instruction requests; and its own
// lines of the shared pages.
#include "cmd/help_text.h"

namespace DSP_NS {

// Holds the help text of the hardware configuration as plain data. Each page is an array of lines
// closed by nullptr, with a title first and help_mark_syntax as its third entry, a shared symbol
// instead of text of its own. Braces set off titles and the words to be typed. The short lists at
// the end are no pages: help_own ties them to pages shared with the other configuration. The
// examples describe what the command code does, so a change of behaviour there needs a change
// here.
const char* const help_break[] = {
    "  {----------- BREAK: Set, List or Remove Breakpoints ----------}",
    "",
    help_mark_syntax,
    "",
    "  {break}",
    "  List the breakpoints of the device.",
    "",
    "  {break p:$100}",
    "  Halt when the program reaches p:$100 (a hardware breakpoint of the",
    "  debug port: one is enabled at a time, setting one disables the others).",
    "",
    "  {break al p:$100}",
    "  The same with a software breakpoint: a debug instruction takes the",
    "  place of the word there while the program runs.  A software breakpoint",
    "  needs its condition: {al} halts always, a condition code such as {eq}",
    "  or {cs} only when it holds.",
    "",
    "  {break w x:$10..$1f s}",
    "  Show the session when the program writes into x:$10 to x:$1f (a",
    "  hardware breakpoint of the debug port).",
    "",
    "  {break p:$200 t(r0==$10) 3 i2}",
    "  Increment the counter cnt2 at the third time p:$200 is reached with",
    "  r0 equal to $10.",
    "",
    "  {break eof #1}",
    "  Halt when input file 1 reaches its end.",
    "",
    "  {break #2 off}",
    "  Remove breakpoint 2; {break off} removes them all, {e} and {d}",
    "  enable and disable them.  Only the listing works while the device",
    "  runs.",
    "",
    "  {break al p:$43 x step 3}",
    "  Run a command at each hit; a run command there goes on from the",
    "  breakpoint's stop as the simulator runs it, one instruction at a time,",
    "  the breakpoints seen at every boundary (the action hit again issues",
    "  its command again).",
    "",
    "  What planted words mean (the simulator plants none):",
    "  {break al p:$60}",
    "  A program that reads p:$60 reads the debug word: movem p:(r4),x0 with",
    "  r4 at $60 gets $000200.",
    "  {break al p:$70}",
    "  Never stops when the program writes p:$70 before it runs it; nor does",
    "  {until p:$70}.",
    "  {break al p:$81 i1}",
    "  On a word repeated by a rep, counts and notes once per rep (the",
    "  simulator: once per pass); {break p:$81 i1} counts every pass on both.",
    "  {break w p:$90}",
    "  A fetch breakpoint at p:$90 (the access of a P address is dropped);",
    "  in the simulator a watch of the writes to p:$90.",
    "",
    nullptr};

// The examples cover a pointer, a filled range and a lone address. Leaving out the value is what
// starts the interactive change. The range 0..$f includes both ends, so 16 words are written.
const char* const help_cchange[] = {
    "  {------ CCHANGE: Change Command Converter Flag or Memory Value ------",
    "",
    help_mark_syntax,
    "",
    "  {cchange yptr $20}",
    "  Point the converter's sequence pointer at y:$20 of converter memory.",
    "",
    "  {cchange y:0..$f 0}",
    "  Write 0 into y:0 to y:$f of the command converter's memory.",
    "",
    "  {cchange x:4}",
    "  Change converter memory interactively, one address at a time.",
    "",
    nullptr};

// There is no example without operands, because the syntax line keeps them outside square
// brackets: at least one is needed. The range 0..$1f covers 32 words.
const char* const help_cdisplay[] = {
    "  {------- CDISPLAY: Display Command Converter Memory -------",
    "",
    help_mark_syntax,
    "",
    "  {cdisplay flag xptr yptr}",
    "  Show the converter's flag word and its two sequence pointers.",
    "",
    "  {cdisplay y:0..$1f}",
    "  Show y:0 to y:$1f of the command converter's memory.",
    "",
    nullptr};

// These letters act on the converter, unlike those of force: cforce r resets it and connects
// again, while force s goes on to reset the device into debug mode too.
const char* const help_cforce[] = {
    "  {------- CFORCE: Assert Reset of Break on a Command Converter -------",
    "",
    help_mark_syntax,
    "",
    "  {cforce r}",
    "  Reset the command converter of the device and connect it again.",
    "",
    "  {cforce d}",
    "  Put the chip behind the converter into debug mode; {cforce u}",
    "  returns it to user mode.",
    "",
    nullptr};

// The two examples differ in where the start comes from: the stored sequence pointer, which the
// cchange page shows how to move, or the address given on the line.
const char* const help_cgo[] = {
    "  {------- CGO: Execute Command Converter Tesk sequence -------",
    "",
    help_mark_syntax,
    "",
    "  {cgo}",
    "  Run the converter's command sequence from its sequence pointer.",
    "",
    "  {cgo y:$40}",
    "  Run the command sequence starting at y:$40 of converter memory.",
    "",
    nullptr};

// The name is typed without its extension. It is the counterpart of csave: what csave writes under
// the name seq, cload seq reads back from seq.lod.
const char* const help_cload[] = {
    "  {------- CLOAD: Load Command Converter Tesk sequence -------",
    "",
    help_mark_syntax,
    "",
    "  {cload seq}",
    "  Load the memory file seq.lod into the command converter's memory.",
    "",
    nullptr};

// The range 0..$ff is 256 words, both ends included. The three options matter only when the file
// exists already, and they are the same as those of save and output.
const char* const help_csave[] = {
    "  {------- CSAVE: Save Command Converter Memory To A File -------",
    "",
    help_mark_syntax,
    "",
    "  {csave y:0..$ff seq}",
    "  Save y:0 to y:$ff of converter memory into the memory file seq.lod.",
    "  {-a} appends, {-o} overwrites and {-c} cancels when the file exists.",
    "",
    nullptr};

// Differs from ctrace only in what is shown: cstep 4 and ctrace 4 both execute four items, but
// cstep shows the last one and ctrace each of them.
const char* const help_cstep[] = {
    "  {------- CSTEP: Single Step Command Converter Tesk sequence -------",
    "",
    help_mark_syntax,
    "",
    "  {cstep}",
    "  Execute the next item of the converter's command sequence.",
    "",
    "  {cstep 4}",
    "  Execute the next four items, showing only the last.",
    "",
    nullptr};

const char* const help_ctrace[] = {
    "  {------- CTRACE: Trace Command Converter Tesk sequence -------",
    "",
    help_mark_syntax,
    "",
    "  {ctrace 4}",
    "  Execute the next four items of the converter's command sequence,",
    "  showing each one.",
    "",
    nullptr};

// The examples follow the three syntax lines of the command table. The form with ir has no dv
// operand, because it declares a chip that is not one of the program's devices; its 4 is a
// register length in bits, not a number of chips. Devices flagged as switched off are passed over
// when force deals with the other devices of a converter.
const char* const help_device[] = {
    "  {----------- DEVICE: Select, Define or Delete Devices ----------}",
    "",
    help_mark_syntax,
    "",
    "  {device}",
    "  List the devices with their types and places.",
    "",
    "  {device dv1}",
    "  Make device 1 the current device, defining it when it is new.",
    "",
    "  {device dv2 81044}",
    "  Define device 2 as a device of type 81044.",
    "",
    "  {device dv1 cc1 tms0 pos2 81022}",
    "  Place device 1 on command converter 1, chain 0, at position 2.",
    "",
    "  {device cc1 tms0 pos0 ir 4}",
    "  Declare a foreign chip with a 4-bit instruction register at",
    "  position 0 of that chain.",
    "",
    "  {device dv2 off}",
    "  Switch device 2 off; {on} switches it on again, {x} deletes it.",
    "",
    nullptr};

// The file name is typed without .io, and -rh sets the radix of the values. The number in #1 is
// the one that break eof #1 on the break page refers to.
const char* const help_input[] = {
    "  {----------- INPUT: Attach Input Data Files ----------}",
    "",
    help_mark_syntax,
    "",
    "  {input}",
    "  List the input files of the device.",
    "",
    "  {input p:$100 data -rh}",
    "  When the program asks for input at p:$100, read hexadecimal values",
    "  from the file data.io.",
    "",
    "  {input p:$100 term}",
    "  Read the values from the terminal: see {help tio} and {help tio2}.",
    "",
    "  {input #1 off}",
    "  Close input file 1; {input off} closes them all.",
    "",
    nullptr};

// Here -rd and -a are separate choices, the radix and what to do with an existing file, given in
// that order by the syntax line. Input has no counterpart to the second, since it only reads.
const char* const help_output[] = {
    "  {----------- OUTPUT: Attach Output Data Files ----------}",
    "",
    help_mark_syntax,
    "",
    "  {output}",
    "  List the output files of the device.",
    "",
    "  {output p:$200 result -rd -a}",
    "  When the program writes output at p:$200, append the values in",
    "  decimal to the file result.io.",
    "",
    "  {output p:$200 term}",
    "  Print the values in the session.",
    "",
    "  {output #1 off}",
    "  Close output file 1; {output off} closes them all.",
    "",
    nullptr};

// The text speaks of one device, but the code in cmd_force.cpp reaches further: with dv1 and dv2
// switched on behind one converter, force r for dv1 also reads the registers of dv2 and ends its
// running state, and force ru marks both as running. Keep this page in step with that file.
const char* const help_force[] = {
    "  {----------- FORCE: Reset or Break Devices ----------}",
    "",
    help_mark_syntax,
    "",
    "  {force r}",
    "  Reset the device into debug mode.",
    "",
    "  {force b}",
    "  Stop the running program and enter debug mode.",

    "",
    "  {force ru}",
    "  Reset the device and let it run its program (user mode).",
    "",
    "  {force s}",
    "  Reset and initialise the device's command converter, then reset the",
    "  device into debug mode.",
    "",
    nullptr};

// Frequencies are in kHz, as the plain listing prints them. Both clock examples use 16 because
// cmd_host_debug_clock takes a debug frequency only when it is not below the target clock: after
// host clock 16, 16 passes and 15 would be ignored. The parallel form knows lpt1 to lpt4. Changing
// either frequency is refused while the debug clock is enabled.
const char* const help_host[] = {
    "  {----------- HOST: Set Host Interface Parameters --------}",
    "",
    help_mark_syntax,
    "",
    "  {host}",
    "  Display the current host parameter settings.",
    "",
    "  {host timeout 2}",
    "  Time-out of 2 seconds.",
    "",
    "  {host clock 16}",
    "  16 kHz target when not in debug mode.",
    "",
    "  {host debugclock 16}",
    "  16 kHz target when in debug mode.",
    "",
    "  {host io ethernet 192.168.1.20}",
    "  Connect to the command converter at this network address.",
    "",
    "  {host io pci}",
    "",
    "  {host io parallel lpt1}",
    "  The last number determines which LPT port to connect to.",
    "",
    "  {host io isa}",
    "",
    "  {host io 300}",
    "  Change host interface base io address to 300 on the Velmoran Command Converter",
    "",
    nullptr};

// The hardware's own lines of the shared pages: what go r does on a chip,
// and the load and wait forms only the debuggers take.
static const char* const own_go[] = {
    "  Reset the device and let it run from its reset address; no",
    "  breakpoint is planted for this run.",
    nullptr};

// The offset is added to the file's addresses: with $100, data stored for $20 goes to $120. The
// list has no title or syntax entry, since it belongs to a page that has its own.
static const char* const own_load[] = {
    "  {load b $100 data}",
    "  Load a memory file byte wide, its addresses moved by $100.",
    "",
    nullptr};

// Only the b form stands here. Waiting for a count of seconds is not particular to the hardware,
// so it is no part of these lines.
static const char* const own_wait[] = {
    "  {wait b}",
    "  Wait until the devices stop.",
    "",
    nullptr};

// Each row names a shared page by its array, not by a topic word, and then the lines that belong
// to it. The own_ lists are static, so this table is the only way to them from other files: a new
// list without a row here would not be reached.
const help_own_lines help_own[] = {
    {help_go, own_go},
    {help_load, own_load},
    {help_wait, own_wait},
};
// Computed from the array's size, now 3, so a new row is counted without a change here. It is
// worked out beside the definition because a declaration without a size would not allow the
// division.
const int help_own_count = int(sizeof help_own / sizeof help_own[0]);

}  // namespace DSP_NS
