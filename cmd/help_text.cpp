// Help pages of the commands (null-terminated lists of lines with markup),
// the global topics and the topics of the built-in device types. The forms
// quoted on a page follow the configuration's own syntax lines: the page
// shows them from the command table (the hardware debuggers take a device
// prefix, the simulator does not), and what else a configuration has of its
// own stands beside its table (help_own).
#include "cmd/help_text.h"

#include <cstdio>

#include "cmd/help.h"
#include "model/device.h"

namespace DSP_NS {

// Pages put this array itself among their lines, so a mark has one address wherever it stands, and
// a page that spelled out the same text would hold a different pointer. The const arrays of this
// file have external linkage only because cmd/help_text.h declares them extern first; without that
// include they would be private to this file.
const char help_mark_syntax[] = "  (syntax lines)";
// Stands on the go, load, log, step, trace and wait pages. On go it sits in the middle of the
// page; on the other five it is the last entry before the terminator.
const char help_mark_own[] = "  (the configuration's own lines)";

// The header declares the pages without a size, so other files cannot take sizeof and the closing
// nullptr is the only sign of the end. Each line also needs its comma: two neighbouring literals
// without one would join silently into a single line.
const char* const help_asm[] = {
    "{----------- ASM: Single Line Assembler ----------}",
    "",
    help_mark_syntax,
    "",
    "  {asm p:$100 move #$10,x0}",
    "  Assemble the instruction into program memory at p:$100.  Without an",
    "  address the instruction goes to the program counter.",
    "",
    "  {asm p:$100}",
    "  Enter the interactive assembler at p:$100: the instruction there is",
    "  shown for editing.  Enter assembles the edited instruction and goes",
    "  on after it (Enter on an unchanged one just steps on), Ctrl-N steps",
    "  to the next instruction, Ctrl-U back one word, and Esc ends the mode.",
    "  Each instruction assembled is copied to the command log as the",
    "  equivalent asm command.",
    "",
    "  {asm b p:$40 nop}",
    "  Assemble byte wide: the instruction words go to memory one byte at",
    "  a time.",
    "",
    nullptr};

// The pair form repeats target and value, so y:$10 1 y:$11 2 makes two separate writes, while a
// range takes one value for all its words. Leaving out the value is what selects the interactive
// mode.
const char* const help_change[] = {
    "  {----------- CHANGE: Change Register or Memory Values ----------}",
    "",
    help_mark_syntax,
    "",
    "  {change x0 $123456}",
    "  Write $123456 into register x0.",
    "",
    "  {change r0..r3 0}",
    "  Write 0 into the registers r0 to r3.",
    "",
    "  {change x:0..$ff 0.5}",
    "  Write the fraction 0.5 into x:0 to x:$ff.",
    "",
    "  {change y:$10 1 y:$11 2}",
    "  Write 1 into y:$10 and 2 into y:$11.",
    "",
    "  {change x:$100}",
    "  Change interactively: each address (or, for {change} alone or with a",
    "  register, each register) is shown with its value for editing.  Enter",
    "  writes a new value and goes on to the next (Enter on an unchanged",
    "  value just steps on), Ctrl-N and Ctrl-U step to the next and the",
    "  previous one, and Esc ends the mode.  Each change is copied to the",
    "  command log as the equivalent change command.",
    "",
    "  See {help evaluate} for the forms of expressions.",
    "",
    nullptr};

// Shows both ways to write a block. With .. the end is included, so x:0..$ff is $100 words and the
// copy ends at y:$100+$ff = y:$1ff. With # a count follows, so p:$100#$20 covers p:$100 to p:$11f
// and lands in p:$400 to p:$41f.
const char* const help_copy[] = {
    "  {----------- COPY: Copy a Memory Block ----------}",
    "",
    help_mark_syntax,
    "",
    "  {copy x:0..$ff y:$100}",
    "  Copy x:0 to x:$ff into y:$100 to y:$1ff.",
    "",
    "  {copy p:$100#$20 p:$400}",
    "  Copy the $20 words from p:$100 to p:$400.",
    "",
    nullptr};

// The number after # counts instructions here, whereas on the copy page it counts words. An
// instruction may take more than one word, so p:$40#10 can reach beyond p:$49.
const char* const help_disassemble[] = {
    "  {----------- DISASSEMBLE: Disassemble Memory ----------}",
    "",
    help_mark_syntax,
    "",
    "  {disassemble}",
    "  Disassemble one screen of instructions, continuing where the last",
    "  disassembly stopped (at first from the program counter).",
    "",
    "  {disassemble p:$100..$120}",
    "  Disassemble the instructions from p:$100 to p:$120.",
    "",
    "  {disassemble p:$40#10}",
    "  Disassemble ten instructions from p:$40.",
    "",
    nullptr};

// Separates the one-time form from the lasting one: items named without on are shown once, while
// on adds them to what appears after each stop. The single letters v, w and l are subcommands with
// a meaning of their own and do not name registers.
const char* const help_display[] = {
    "  {----------- DISPLAY: Display Registers and Memory ----------}",
    "",
    help_mark_syntax,
    "",
    "  {display}",
    "  Show the registers and memory that are set to be displayed.",
    "",
    "  {display x:0..$1f r0}",
    "  Show x:0 to x:$1f and the register r0 now.",
    "",
    "  {display on sr pc x:$100..$10f}",
    "  Show these after every stop; {display off sr} stops showing sr, and",
    "  {display off} alone stops showing anything.",
    "",
    "  {display on core}",
    "  Show every register of a register group after every stop.",
    "",
    "  {display v}",
    "  Show the version of the link and of this program.",
    "",
    "  {display w}",
    "  Tell which devices are executing a user program.",
    "",
    "  {display l}",
    "  Show symbolic labels in memory displays; {display l off} hides them.",
    "",
    "  Values show in each register's or address's radix: see {help radix}.",
    "",
    nullptr};

// Counterpart of help_up; the two pages refer to each other, so a change in the direction words of
// one has to be made in the other. Down leads towards the frame where the program stopped.
const char* const help_down[] = {
    "  {----------- DOWN: Select a Called Frame ----------}",
    "",
    help_mark_syntax,
    "",
    "  {down}",
    "  Select the frame called by the selected one (towards the stop).",
    "",
    "  {down 2}",
    "  Go two frames down.  See {help up} and {help frame}.",
    "",
    nullptr};

// The C expression is enclosed in ${ and $}, which stand inside the braces of the markup; both
// pairs must be kept when an example is edited. The number prefixes listed here are what the other
// pages rely on, and the change page sends its reader here for them.
const char* const help_evaluate[] = {
    "  {----------- EVALUATE: Evaluate an Expression ----------}",
    "",
    help_mark_syntax,
    "",
    "  {evaluate r0+$10}",
    "  Show the value in every radix.",
    "",
    "  {evaluate h x:$100}",
    "  Show the word at x:$100 in hexadecimal only.",
    "",
    "  {evaluate ${count*2$}}",
    "  Evaluate a C expression of the loaded program.",
    "",
    "  Numbers: $ hexadecimal, ` decimal, % binary, otherwise in the",
    "  default radix; a number with a point is a fraction or floating value.",
    "  Registers, memory references (x:$10) and labels may be used with the",
    "  operators of C.",
    "",
    nullptr};

// Takes no count in its example, unlike next or step: the end of the run is given by the return of
// the current function and not by a number of instructions.
const char* const help_finish[] = {
    "  {----------- FINISH: Run to the End of the Function ----------}",
    "",
    help_mark_syntax,
    "",
    "  {finish}",
    "  Run until the function that holds the program counter returns to its",
    "  caller: the stop comes after its return instruction, with calls it",
    "  makes on the way run over.",
    "",
    nullptr};

// The # before the number marks it as a frame number, in contrast to up 2 and down 2, where the
// plain number is a distance from the selected frame.
const char* const help_frame[] = {
    "  {----------- FRAME: Select a Call Frame ----------}",
    "",
    help_mark_syntax,
    "",
    "  {frame}",
    "  Show the selected frame of the C call stack.",
    "",
    "  {frame #2}",
    "  Select frame 2.  See {help where}.",
    "",
    nullptr};

// The {go r} form is written here, but its explanation comes from the mark below it. A
// configuration that gives no lines for this page in help_own would show the form with nothing
// under it, so both places have to be kept in step.
const char* const help_go[] = {
    "  {----------- GO: Run the Program ----------}",
    "",
    help_mark_syntax,
    "",
    "  {go}",
    "  Run from the program counter until a breakpoint stops the program.",
    "",
    "  {go $100}",
    "  Run from p:$100.  The address is a number: go p:$100 would run from",
    "  the address held in the word at p:$100.",
    "",
    "  {go r}",
    help_mark_own,
    "",
    "  {go #2 :3}",
    "  Run until breakpoint 2 is reached the third time.",
    "",
    nullptr};

// The names tio, tio2, comments and macros repeat by hand the entries of help_global_topics.
// Renaming or adding a topic there does not change this page.
const char* const help_help[] = {
    "  {----------- HELP: Commands, Registers and Topics ----------}",
    "",
    help_mark_syntax,
    "",
    "  {help}",
    "  List the commands and the other help topics.",
    "",
    "  {help display}",
    "  Show the page of a command (any accepted abbreviation will do).",
    "",
    "  {help sr}",
    "  Show a register: its address, its bit fields and its bits now.",
    "",
    "  {help reg}, {help periph}, {help mem}, {help sym}",
    "  List the registers, the peripherals, the memory blocks or the",
    "  symbols of the device.",
    "",
    "  {help io}, {help map}, {help pin}, {help port}, {help stack}",
    "  List the on-chip i/o registers, the memory map of the operating",
    "  mode, the pins, the ports or the values on the hardware stack.",
    "",
    "  {help tio}, {help tio2}, {help comments}, {help macros}",
    "  Terminal input, input values, comment lines and command files.",
    "",
    "  Typing ? on the command line shows the page of the command typed.",
    "",
    nullptr};

// The three arguments differ in kind: - and . are signs for a direction and for the program
// counter, while p:$100 is a program address that is taken to its source line.
const char* const help_list[] = {
    "  {----------- LIST: List Source Lines ----------}",
    "",
    help_mark_syntax,
    "",
    "  {list}",
    "  List the next source lines; {list -} lists the lines before.",
    "",
    "  {list .}",
    "  List the lines around the program counter.",
    "",
    "  {list p:$100}",
    "  List the source lines at p:$100.",
    "",
    nullptr};

// The page ends with the own mark and no blank line after it. The blank line before the mark
// already closes the page when a configuration adds nothing; lines that are added have to bring
// their own closing blank line to match the other pages.
const char* const help_load[] = {
    "  {----------- LOAD: Load Memory, Symbols or State ----------}",
    "",
    help_mark_syntax,
    "",
    "  {load prog}",
    "  Load the memory file prog.lod (or an object file) with its symbols.",
    "",
    "  {load m prog.cld}",
    "  Load the object file's memory only; {load d prog.cld} loads only its",
    "  debug symbols.",
    "",
    "  {load s session}",
    "  Load a saved session state.",
    "",
    help_mark_own,
    nullptr};

// The letter picks the log: c for commands, s for the session. The examples give names without an
// extension, and the kind of log supplies it: cmds becomes cmds.cmd, which can be run as a command
// file, and session becomes session.log.
const char* const help_log[] = {
    "  {----------- LOG: Command and Session Logs ----------}",
    "",
    help_mark_syntax,
    "",
    "  {log}",
    "  Show the open logs.",
    "",
    "  {log c cmds}",
    "  Log the commands typed into cmds.cmd: the log runs as a command file.",
    "",
    "  {log s session -a}",
    "  Append the session text to session.log.",
    "",
    "  {log off s}",
    "  Close the session log; {log off} closes both logs.",
    "",
    "  {log v}",
    "  Log the status line of the source display too.",
    "",
    help_mark_own,
    nullptr};

// Ctrl-C is described here as ending the listing that is being paged; the macros topic describes
// it as ending the running command files.
const char* const help_more[] = {
    "  {----------- MORE: Page the Session ----------}",
    "",
    help_mark_syntax,
    "",
    "  {more}",
    "  Stop after every screen of session text until a key is typed;",
    "  Ctrl-C at the prompt ends the listing.",
    "",
    "  {more off}",
    "  Do not page.",
    "",
    nullptr};

// Count and unit are separate words: 3 li means three source lines. The same unit word appears on
// the step and trace pages, so a new unit has to be described on all three.
const char* const help_next[] = {
    "  {----------- NEXT: Step Over Calls ----------}",
    "",
    help_mark_syntax,
    "",
    "  {next}",
    "  Step one instruction (or source line), running a called subroutine",
    "  as one step.",
    "",
    "  {next 3 li}",
    "  Step three source lines over calls.",
    "",
    nullptr};

// The first argument decides the effect: a bare directory replaces the working directory, + adds a
// comma-separated list to the source paths, and - empties that list. The macros topic names the
// same two places as those searched for command files.
const char* const help_path[] = {
    "  {----------- PATH: Working Directory and Source Paths ----------}",
    "",
    help_mark_syntax,
    "",
    "  {path}",
    "  Show the working directory and the alternate source paths.",
    "",
    "  {path /home/dsp/work}",
    "  Make /home/dsp/work the working directory of the device.",
    "",
    "  {path + src,lib}",
    "  Add src and lib to the alternate source paths; {path -} clears them.",
    "",
    nullptr};

// The e and d forms do not leave the program at once; they set what happens when a command in a
// command file fails. The macros topic points here for that reason.
const char* const help_quit[] = {
    "  {----------- QUIT: Leave the Debugger ----------}",
    "",
    help_mark_syntax,
    "",
    "  {quit}",
    "  Leave the program.",
    "",
    "  {quit e}",
    "  Quit when a command of a command file fails; {quit d} does not.",
    "",
    nullptr};

// The same radix letter has two effects. Alone, as in radix d, it changes how unmarked input
// numbers are read; followed by registers or addresses, it changes only how those are displayed.
const char* const help_radix[] = {
    "  {----------- RADIX: Input and Display Radix ----------}",
    "",
    help_mark_syntax,
    "",
    "  {radix}",
    "  Show the default radix.",
    "",
    "  {radix d}",
    "  Read numbers without a radix mark as decimal.",
    "",
    "  {radix f x0 x1 y:0..$ff}",
    "  Display x0, x1 and y:0 to y:$ff as fractions.",
    "",
    nullptr};

// The stream name comes before the file, and off can take its place: redirect stdin off resets one
// stream, redirect off all three. As with the logs, the example's plain name gets an extension, so
// out becomes out.cio.
const char* const help_redirect[] = {
    "  {----------- REDIRECT: Standard Streams of the Program ----------}",
    "",
    help_mark_syntax,
    "",
    "  {redirect}",
    "  Show where the three standard streams of the program go.",
    "",
    "  {redirect stdout out -a}",
    "  Append what the program writes to stdout to the file out.cio.",
    "",
    "  {redirect stdin off}",
    "  Read stdin from the terminal again; {redirect off} resets all three.",
    "",
    nullptr};

// The extension of the file name picks the format: prog is written as the memory file prog.lod,
// prog.cld as an object file. The blocks are inclusive ranges, so p:0..$1ff saves $200 words.
const char* const help_save[] = {
    "  {----------- SAVE: Save Memory or State ----------}",
    "",
    help_mark_syntax,
    "",
    "  {save p:0..$1ff x:0..$ff prog}",
    "  Save these blocks into the memory file prog.lod.",
    "",
    "  {save p:0..$1ff prog.cld}",
    "  Save the blocks into an object file.",
    "",
    "  {save s session -o}",
    "  Save the state of every device, overwriting the file.",
    "",
    nullptr};

// Differs from the trace page in what is shown: step 10 executes ten instructions and shows only
// the last one, while trace shows each.
const char* const help_step[] = {
    "  {----------- STEP: Step the Program ----------}",
    "",
    help_mark_syntax,
    "",
    "  {step}",
    "  Execute one instruction (or one source line) and show the result.",
    "",
    "  {step 10}",
    "  Execute ten instructions and show the last one.",
    "",
    "  {step li}",
    "  Step one source line.",
    "",
    help_mark_own,
    nullptr};

// The letters e and d switch the service on and off, as they do for quitting on an error on the
// quit page.
const char* const help_streams[] = {
    "  {----------- STREAMS: C Library Service ----------}",
    "",
    help_mark_syntax,
    "",
    "  {streams}",
    "  Show whether the program's C library calls are served.",
    "",
    "  {streams e}",
    "  Serve them; {streams d} stops serving them.",
    "",
    nullptr};

// By default the command waits for a key, which leaves time to read its output before the session
// comes back; -c drops that wait.
const char* const help_system[] = {
    "  {----------- SYSTEM: Run a Shell or a Command ----------}",
    "",
    help_mark_syntax,
    "",
    "  {system}",
    "  Start an interactive shell; leave it to come back.",
    "",
    "  {system ls -l}",
    "  Run the command and wait for a key.",
    "",
    "  {system -c make}",
    "  Run the command without waiting.",
    "",
    nullptr};

// Ends with the own mark like the load page, so the same rule holds for a closing blank line in
// the lines that replace it.
const char* const help_trace[] = {
    "  {----------- TRACE: Trace the Program ----------}",
    "",
    help_mark_syntax,
    "",
    "  {trace 5}",
    "  Execute five instructions, showing each one.",
    "",
    "  {trace 3 li}",
    "  Trace three source lines.",
    "",
    help_mark_own,
    nullptr};

// Uses the ${ and $} pair of the evaluate page, here round an expression that has brackets of its
// own.
const char* const help_type[] = {
    "  {----------- TYPE: Show the Type of a C Expression ----------}",
    "",
    help_mark_syntax,
    "",
    "  {type ${buffer[2]$}}",
    "  Show the C type of the expression.",
    "",
    nullptr};

// A bare number is a source line here, and a program address needs its p: prefix. The go page
// works the other way: go $100 is an address, and go p:$100 reads the address from memory.
const char* const help_until[] = {
    "  {----------- UNTIL: Run to a Line or Address ----------}",
    "",
    help_mark_syntax,
    "",
    "  {until 120}",
    "  Run until source line 120 of the current file is reached.",
    "",
    "  {until p:$140}",
    "  Run until p:$140 is reached.",
    "",
    nullptr};

// Up leads from the selected frame towards its callers, away from the stop. See help_down for the
// opposite direction.
const char* const help_up[] = {
    "  {----------- UP: Select a Calling Frame ----------}",
    "",
    help_mark_syntax,
    "",
    "  {up}",
    "  Select the frame that called the selected one.",
    "",
    "  {up 2}",
    "  Go two frames up.  See {help down} and {help frame}.",
    "",
    nullptr};

// Without a letter the command moves through a cycle: session, source, assembly, session. When no
// symbols are loaded the source step is left out, so the cycle is only session and assembly.
const char* const help_view[] = {
    "  {----------- VIEW: Session, Assembly or Source View ----------}",
    "",
    help_mark_syntax,
    "",
    "  {view}",
    "  Go on to the next view: from the session to the source view (the",
    "  assembly view when no symbols are loaded), from the source view to the",
    "  assembly view, from the assembly view back to the session.",
    "",
    "  {view a}",
    "  Show the disassembly around the program counter; {view s} shows the",
    "  source, {view r} the session with the registers.",
    "",
    nullptr};

// The number is a time in seconds, not a count of stops or keys. The stop named in the title has
// no form among the shared lines.
const char* const help_wait[] = {
    "  {----------- WAIT: Wait for Time, a Key or a Stop ----------}",
    "",
    help_mark_syntax,
    "",
    "  {wait}",
    "  Wait until a key is typed.",
    "",
    "  {wait 5}",
    "  Wait five seconds.",
    "",
    help_mark_own,
    nullptr};

// A # refers to an item already on the watch list by its number, while a plain register, address
// or C expression adds an item. That is why removing one needs #2 off.
const char* const help_watch[] = {
    "  {----------- WATCH: Watch Values ----------}",
    "",
    help_mark_syntax,
    "",
    "  {watch}",
    "  Show the watched items with their values now.",
    "",
    "  {watch h r0}",
    "  Watch r0 in hexadecimal.",
    "",
    "  {watch x:$100}",
    "  Watch the word at x:$100.",
    "",
    "  {watch ${count$}}",
    "  Watch a C expression.",
    "",
    "  {watch #2 off}",
    "  Remove watch item 2; {watch off} removes them all.",
    "",
    nullptr};

// The sign picks the end of the call stack: 3 gives the three frames nearest the stop, -3 the
// three farthest from it.
const char* const help_where[] = {
    "  {----------- WHERE: Show the Call Stack ----------}",
    "",
    help_mark_syntax,
    "",
    "  {where}",
    "  Show the C call stack of the device.",
    "",
    "  {where 3}",
    "  Show the innermost three frames; {where -3} the outermost three.",
    "",
    nullptr};

// ---- global topics ----

static const char* const topic_tio[] = {
    "  {----------- TIO: Terminal Input ----------}",
    "",
    "  {input p:$100 term}",
    "  Type the values for the program at the terminal now: each line is",
    "  stored in a new data file termXXXX.io of the working directory, with",
    "  the prompt \"000 Data: \" numbering the lines.  Enter stores a line,",
    "  Ctrl-U and Ctrl-N move to the previous and the next line, Esc ends",
    "  the terminal input.  The file is then attached to p:$100.",
    "",
    "  {input p:$100 term -rf}",
    "  The values are read as fractions; {-rd} decimal, {-rh} hexadecimal,",
    "  {-ru} unsigned.",
    "",
    "  A value written as {t} in a data file is asked for at the terminal",
    "  when the program reads it: see {help tio2}.",
    "",
    nullptr};

// Quotes the prompt word for word, so the page must be changed together with the prompt. The word
// hexadecimal and the name data.io are examples, as both depend on the file that is being read.
static const char* const topic_tio2[] = {
    "  {----------- TIO2: Entering an Input Value ----------}",
    "",
    "  When the program reads a value written as {t} in its data file, the",
    "  prompt \"Enter hexadecimal value for data.io:\" (with the file's radix",
    "  and name) asks for it.",
    "",
    "  Type the value in that radix and press Enter.",
    "  Esc ends the file: the program gets no more values from it.",
    "",
    nullptr};

// The topic arrays are static, unlike the command pages, because they are reached only through the
// topic tables below and not by name from other files.
static const char* const topic_comments[] = {
    "  {----------- COMMENTS: Comment Lines ----------}",
    "",
    "  {; comment string}",
    "  A line that begins with ; is a comment: it is shown in the session",
    "  and in the logs but does nothing.",
    "",
    "  {display x:0 ; the first word}",
    "  A ; after a command starts a comment that ends the line.",
    "",
    nullptr};

// Covers nesting, which the log page does not: a command file that calls another goes on after it,
// but a failing line ends the whole chain and not just the innermost file.
static const char* const topic_macros[] = {
    "  {----------- MACROS: Command Files ----------}",
    "",
    "  {filename}",
    "  A name that is no command runs the command file filename.cmd from",
    "  the working directory or the alternate source paths.  Its lines run",
    "  as if typed; a command file may run other command files, and the",
    "  file that called one goes on after it.",
    "",
    "  {log c filename}",
    "  Logs the commands typed into filename.cmd, which runs them again.",
    "",
    "  A line that fails (\"Error in Macro\") or Ctrl-C ends every running",
    "  command file.  Interactive change and asm lines are skipped.",
    "  See {help quit} for quitting on an error.",
    "",
    nullptr};

// The rows are filled by position in the field order of help_topic. The size comes from the
// header: a row too many does not compile, but a row too few compiles and leaves an entry whose
// name is null, so the constant must change with the table.
const help_topic help_global_topics[HELP_GLOBAL_TOPIC_COUNT] = {
    {"tio", topic_tio, "terminal input examples", nullptr, nullptr},
    {"tio2", topic_tio2, "entering an input value", nullptr, nullptr},
    {"comments", topic_comments, "comment lines", nullptr, nullptr},
    {"macros", topic_macros, "command files", nullptr, nullptr},
};

// ---- topics of the built-in device types ----

// The interrupt vectors of the current device type: the core's own, then
// the first vector of every register group that has any.
static const char* const* topic_int_lines() {
  // The page is built in static storage because the caller gets bare pointers that must outlive
  // the call. Nothing has to be freed, but the next call overwrites the previous page, so a page
  // must be used up before another is built, and two threads must not build one at once.
  static char text[48][80];
  // One pointer more than there are text rows, so the terminator still has a place at index 48
  // when all 48 rows are used.
  static const char* lines[sizeof text / sizeof text[0] + 1];
  // Core vectors in rising address order, which is also the order on the page. A nonzero models
  // value is a mask tested against the model bits of the current type.
  static const struct {
    uint32_t address;
    const char* what;
    uint32_t models;  // 0: every model
  } core_vectors[] = {
      {0x00, "hardware reset", 0},     {0x02, "stack error", 0}, {0x04, "trace", 0},
      {0x06, "software interrupt (swi)", 0}, {0x08, "irqa", 0}, {0x0a, "irqb", 0},
      {0x1e, "nmi", 0},                {0x2c, "irqc", 0x40},     {0x2e, "irqd", 0x40},
      {0x3e, "illegal instruction", 0},
  };
  int n = 0;
  // Appends one line and advances n, so the order of the calls is the order on the page. When the
  // rows are full, further lines are dropped silently. Heading, core vectors and closing blank
  // take at most 2 + 10 + 1 = 13 rows, which leaves 35 for register groups.
  auto add = [&](const char* s) {
    if (n < int(sizeof text / sizeof text[0])) {
      // The text is copied because the callers pass a buffer that is local to one loop pass. Going
      // through "%s" keeps a percent sign in a group name from being read as a format, and a
      // longer text is cut to 79 characters.
      snprintf(text[n], sizeof text[n], "%s", s);
      lines[n] = text[n];
      n++;
    }
  };
  add("  {----------- INT: Interrupt Vector Addresses ----------}");
  add("");
  // With no current type the mask is 0, so the page still lists the eight vectors common to every
  // model and leaves out irqc and irqd.
  uint32_t bits = cur_type ? cur_type->model_bits : 0;
  for (const auto& v : core_vectors) {
    // A models value of 0 must be tested first, since 0 & bits is 0 as well and would drop the
    // common vectors. For irqc, 0x40 & bits has to be nonzero for the line to stay.
    if (v.models && !(v.models & bits)) continue;
    char line[80];
    // The cast matches %lx, because uint32_t need not be an unsigned long. Address 0x2c gives "
    // p:$002c  irqc".
    snprintf(line, sizeof line, "  p:$%04lx  %s", static_cast<unsigned long>(v.address), v.what);
    add(line);
  }
  // Group 0 is left out whatever its vector_base. The test of cur_type comes before group_count is
  // read, so a missing type simply skips the loop.
  for (int g = 1; cur_type && g < cur_type->group_count; g++) {
    const reg_group& rg = cur_type->groups[g];
    // A base of 0 means that the group has no vectors. It cannot clash with a real one, since
    // address 0 is the hardware reset vector listed above.
    if (!rg.vector_base) continue;
    char line[80];
    snprintf(line, sizeof line, "  p:$%04lx  %s interrupts (first vector)",
             static_cast<unsigned long>(rg.vector_base), rg.name);
    add(line);
  }
  add("");
  // Has to be set on each call: after a change to a type with fewer lines, the pointers of the
  // longer page still stand beyond n and would otherwise be shown.
  lines[n] = nullptr;
  return lines;
}

// The example writes 9 because the size is mn+1: ten words, starting at a multiple of 16. In the
// wrap-around range the top bit is masked off first, so $800f gives $000f+1 = 16 words. The rows
// together cover all 16-bit values without overlap.
static const char* const topic_mod[] = {
    "  {----------- MOD: Address ALU Modifier Modes ----------}",
    "",
    "  The modifier register mn selects how rn is updated with nn:",
    "",
    "  mn = $ffff         linear: plain 16-bit addresses",
    "  mn = $0000         reverse carry: for bit-reversed (fft) addressing",
    "  mn = $0001..$7fff  modulo mn+1: a circular buffer of mn+1 words that",
    "                     starts at a multiple of the next power of two",
    "  mn = $8000..$bfff  multiple wrap-around: wrap within blocks of",
    "                     (mn AND $7fff)+1 words",
    "  mn = $c000..$fffe  modulo mn+1",
    "",
    "  {change m0 9}",
    "  Make r0 step through a circular buffer of ten words.",
    "",
    nullptr};

// The mode number is the two bits mb:ma read as binary, so mode 2 is mb = 1 and ma = 0. The text
// is fixed and does not look at the current device; for live values it sends the reader to help
// map and help omr.
static const char* const topic_mode[] = {
    "  {----------- MODE: Initial Chip Operating Mode ----------}",
    "",
    "  At reset the mode pins are copied into the operating mode bits mb:ma",
    "  of omr; they decide where program memory comes from:",
    "",
    "  mode 0  internal program ram at the low addresses, external above",
    "  mode 1  bootstrap: the program starts in the bootstrap rom, which",
    "          loads the program into internal program ram",
    "  mode 2  as mode 0, with the reset address in external memory",
    "  mode 3  development: all program memory is external",
    "",
    "  Further omr bits switch the on-chip data roms and, on some types,",
    "  move blocks of internal ram between program and data memory.",
    "  {help map} shows which blocks the current omr enables; {help omr}",
    "  shows the bits of omr.",
    "",
    nullptr};

// Only the introduction is fixed text. The ports, indexes and masks depend on the device type, so
// none of them stand in this array.
static const char* const topic_port[] = {
    "  {----------- PORT: Port Names ----------}",
    "",
    "  The ports of the device type, each with the index of its pin-state",
    "  group and the mask of its pins in that group.  Port names are used",
    "  by the input and output commands.",
    "",
    nullptr};

// The int row has no lines, only a producer, because its page depends on the current type. Code
// that shows a topic must therefore look at producer before it follows lines, which is null here.
const help_topic help_dev_topics[HELP_DEV_TOPIC_COUNT] = {
    {"int", nullptr, "list of interrupt vector addresses", topic_int_lines, nullptr},
    {"mod", topic_mod, "summary of address alu modifier modes", nullptr, nullptr},
    {"mode", topic_mode, "initial chip operating mode summary", nullptr, nullptr},
    {"port", topic_port, "list of port names with index and mask", nullptr, nullptr},
};

}  // namespace DSP_NS
