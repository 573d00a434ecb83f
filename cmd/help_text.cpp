// Help pages of the commands (null-terminated lists of lines with markup),
// the global topics and the topics of the built-in device types. The forms
// quoted on a page follow the configuration's own syntax lines: the hardware
// debuggers take a device prefix, the simulator does not.
#include "cmd/help_text.h"

#include <cstdio>

#include "cmd/help.h"
#include "model/device.h"

namespace DSP_NS {

#if DSP_SIM
#define DL ""
#define DN ""
#else
#define DL " [dev_list]"
#define DN " [dev_num]"
#endif

const char* const help_asm[] = {
    "{----------- ASM: Single Line Assembler ----------}",
    "",
    "  {A}SM" DN " [{B}(byte wide)] [(beginning at) addr] [assembler_mnemonic]",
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

const char* const help_change[] = {
    "  {----------- CHANGE: Change Register or Memory Values ----------}",
    "",
    "  {C}HANGE" DL " [reg[_block]/addr[_block] [expression]]...",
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

const char* const help_copy[] = {
    "  {----------- COPY: Copy a Memory Block ----------}",
    "",
    "  {CO}PY (from)" DN " addr[_block] (to) addr",
    "",
    "  {copy x:0..$ff y:$100}",
    "  Copy x:0 to x:$ff into y:$100 to y:$1ff.",
    "",
    "  {copy p:$100#$20 p:$400}",
    "  Copy the $20 words from p:$100 to p:$400.",
    "",
    nullptr};

const char* const help_disassemble[] = {
    "  {----------- DISASSEMBLE: Disassemble Memory ----------}",
    "",
    "  {DI}SASSEMBLE" DL " [{B}(byte wide)] [addr[_block]]",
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

#if DSP_SIM
#define DISPLAY_V "  {D}ISPLAY {V}(version)"
#else
#define DISPLAY_V "  {D}ISPLAY [dev_list] {V}(version)"
#endif
const char* const help_display[] = {
    "  {----------- DISPLAY: Display Registers and Memory ----------}",
    "",
    "  {D}ISPLAY" DL " [{ON}/{OFF}/{W}] [reg[_block/_group]/addr[_block]]...",
    DISPLAY_V,
    "  {D}ISPLAY {L}(labels) [{OFF}]",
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

const char* const help_down[] = {
    "  {----------- DOWN: Select a Called Frame ----------}",
    "",
    "  {DO}WN" DL " [n]",
    "",
    "  {down}",
    "  Select the frame called by the selected one (towards the stop).",
    "",
    "  {down 2}",
    "  Go two frames down.  See {help up} and {help frame}.",
    "",
    nullptr};

const char* const help_evaluate[] = {
    "  {----------- EVALUATE: Evaluate an Expression ----------}",
    "",
    "  {E}VALUATE" DL " [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(unsigned)] expression/{${}c_expression{$}}",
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

const char* const help_finish[] = {
    "  {----------- FINISH: Run to the End of the Function ----------}",
    "",
    "  {FI}NISH" DL,
    "",
    "  {finish}",
    "  Run until the selected function returns to its caller.",
    "",
    nullptr};

const char* const help_frame[] = {
    "  {----------- FRAME: Select a Call Frame ----------}",
    "",
    "  {FR}AME" DL " [{#}fn]",
    "",
    "  {frame}",
    "  Show the selected frame of the C call stack.",
    "",
    "  {frame #2}",
    "  Select frame 2.  See {help where}.",
    "",
    nullptr};

const char* const help_go[] = {
    "  {----------- GO: Run the Program ----------}",
    "",
    "  {G}O" DL " [(from)location/{R}(reset)] [(to break number){#}bn] [(occurrence){:}count]",
    "",
    "  {go}",
    "  Run from the program counter until a breakpoint stops the program.",
    "",
    "  {go $100}",
    "  Run from p:$100.  The address is a number: go p:$100 would run from",
    "  the address held in the word at p:$100.",
    "",
    "  {go r}",
#if DSP_SIM
    "  Reset the device's registers and run from the reset address.",
#else
    "  Reset the device and let it run from its reset address; no",
    "  breakpoint is planted for this run.",
#endif
    "",
    "  {go #2 :3}",
    "  Run until breakpoint 2 is reached the third time.",
    "",
    nullptr};

const char* const help_help[] = {
    "  {----------- HELP: Commands, Registers and Topics ----------}",
    "",
    "  {H}ELP" DN " [command/reg/topic]",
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

const char* const help_input[] = {
    "  {----------- INPUT: Attach Input Data Files ----------}",
    "",
    "  {I}NPUT" DL " [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}]",
    "  {I}NPUT" DL " [#fn[,fn...]] {OFF}",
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

const char* const help_list[] = {
    "  {----------- LIST: List Source Lines ----------}",
    "",
    "  {LI}ST [{+}/{-}/{.}/addr]",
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

const char* const help_load[] = {
    "  {----------- LOAD: Load Memory, Symbols or State ----------}",
    "",
    "  {L}OAD" DL " [{S}(state)|{M}(memory-only)|{D}(debug symbols-only)] (from) filename",
    "  {L}OAD" DL " {B}(byte wide) offset (from) filename",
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
#if !DSP_SIM
    "  {load b $100 data}",
    "  Load a memory file byte wide, its addresses moved by $100.",
    "",
#endif
    nullptr};

const char* const help_log[] = {
    "  {----------- LOG: Command and Session Logs ----------}",
    "",
    "  {LO}G" DL " [{OFF}] [{C}(commands)/{S}(session) [filename [{-A}/{-O}/{-C}]]]",
    "  {LO}G" DL " [{OFF}] {V}(source display status line)",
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
    nullptr};

const char* const help_more[] = {
    "  {----------- MORE: Page the Session ----------}",
    "",
    "  {M}ORE [{OFF}]",
    "",
    "  {more}",
    "  Stop after every screen of session text until a key is typed;",
    "  Ctrl-C at the prompt ends the listing.",
    "",
    "  {more off}",
    "  Do not page.",
    "",
    nullptr};

const char* const help_next[] = {
    "  {----------- NEXT: Step Over Calls ----------}",
    "",
    "  {N}EXT" DL " [count][{LI}(lines)/{IN}(inst)]",
    "",
    "  {next}",
    "  Step one instruction (or source line), running a called subroutine",
    "  as one step.",
    "",
    "  {next 3 li}",
    "  Step three source lines over calls.",
    "",
    nullptr};

const char* const help_output[] = {
    "  {----------- OUTPUT: Attach Output Data Files ----------}",
    "",
    "  {O}UTPUT" DL " [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}] [{-A}/{-O}/{-C}]",
    "  {O}UTPUT" DL " [#fn[,fn...]] {OFF}",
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

const char* const help_path[] = {
    "  {----------- PATH: Working Directory and Source Paths ----------}",
    "",
    "  {P}ATH" DL " [pathname]",
    "  {P}ATH" DL " + [pathname][,pathname,...]",
    "  {P}ATH" DL " -",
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

const char* const help_quit[] = {
    "  {----------- QUIT: Leave the Debugger ----------}",
    "",
    "  {Q}UIT [{E}(enable)/{D}(disable)]",
    "",
    "  {quit}",
    "  Leave the program.",
    "",
    "  {quit e}",
    "  Quit when a command of a command file fails; {quit d} does not.",
    "",
    nullptr};

const char* const help_radix[] = {
    "  {----------- RADIX: Input and Display Radix ----------}",
    "",
    "  {R}ADIX" DL " [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(uns)] [reg[_block]/addr[_block]]...",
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

const char* const help_redirect[] = {
    "  {----------- REDIRECT: Standard Streams of the Program ----------}",
    "",
    "  {RED}IRECT" DL " {STDIN} {OFF}/file",
    "  {RED}IRECT" DL " {STDOUT}/{STDERR} {OFF}/file [{-A}/{-O}/{-C}]",
    "  {RED}IRECT" DL " [{OFF}]",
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

#if DSP_SIM
#define SAVE_FORM "  {S}AVE {S}(state)/addr_block... filename [{-A}/{-O}/{-C}]"
#else
#define SAVE_FORM "  {S}AVE [dev_num] {S}(state)/addr_block... filename [{-A}/{-O}/{-C}]"
#endif
const char* const help_save[] = {
    "  {----------- SAVE: Save Memory or State ----------}",
    "",
    SAVE_FORM,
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

const char* const help_step[] = {
    "  {----------- STEP: Step the Program ----------}",
    "",
#if DSP_SIM
    "  {ST}EP [count] [{CY}(cycles)/{LI}(lines)/{IN}(inst)] [{H}(halt at breakpoints)]",
#else
    "  {ST}EP" DL " [count] [{LI}(lines)/{IN}(inst)]",
#endif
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
#if DSP_SIM
    "  {step 20 cy h}",
    "  Run twenty clock cycles, up to the instruction boundary after them;",
    "  with {h} a halting breakpoint also stops the step.",
    "",
#endif
    nullptr};

const char* const help_streams[] = {
    "  {----------- STREAMS: C Library Service ----------}",
    "",
    "  {STR}EAMS" DL " [{E}(enable)/{D}(disable)]",
    "",
    "  {streams}",
    "  Show whether the program's C library calls are served.",
    "",
    "  {streams e}",
    "  Serve them; {streams d} stops serving them.",
    "",
    nullptr};

const char* const help_system[] = {
    "  {----------- SYSTEM: Run a Shell or a Command ----------}",
    "",
    "  {SY}STEM [[{-c}] system_command [parameter_list]]",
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

const char* const help_trace[] = {
    "  {----------- TRACE: Trace the Program ----------}",
    "",
#if DSP_SIM
    "  {T}RACE [count] [{CY}(cycles)/{LI}(lines)/{IN}(inst)] [{H}(halt at breakpoints)]",
#else
    "  {T}RACE" DL " [count] [{LI}(lines)/{IN}(inst)]",
#endif
    "",
    "  {trace 5}",
    "  Execute five instructions, showing each one.",
    "",
    "  {trace 3 li}",
    "  Trace three source lines.",
    "",
#if DSP_SIM
    "  {trace 4 cy}",
    "  Run four clock cycles, showing the state at each one, up to the",
    "  instruction boundary after them.",
    "",
#endif
    nullptr};

const char* const help_type[] = {
    "  {----------- TYPE: Show the Type of a C Expression ----------}",
    "",
    "  {TY}PE" DL " {${}c_expression{$}}",
    "",
    "  {type ${buffer[2]$}}",
    "  Show the C type of the expression.",
    "",
    nullptr};

const char* const help_until[] = {
    "  {----------- UNTIL: Run to a Line or Address ----------}",
    "",
    "  {U}NTIL" DL " line/addr",
    "",
    "  {until 120}",
    "  Run until source line 120 of the current file is reached.",
    "",
    "  {until p:$140}",
    "  Run until p:$140 is reached.",
    "",
    nullptr};

const char* const help_up[] = {
    "  {----------- UP: Select a Calling Frame ----------}",
    "",
    "  {UP}" DL " [n]",
    "",
    "  {up}",
    "  Select the frame that called the selected one.",
    "",
    "  {up 2}",
    "  Go two frames up.  See {help down} and {help frame}.",
    "",
    nullptr};

const char* const help_view[] = {
    "  {----------- VIEW: Session, Assembly or Source View ----------}",
    "",
    "  {V}IEW [{A}(assembly)/{S}(source)/{R}(register)]",
    "",
    "  {view}",
    "  Show the session.",
    "",
    "  {view a}",
    "  Show the disassembly around the program counter; {view s} shows the",
    "  source, {view r} the registers.",
    "",
    nullptr};

const char* const help_wait[] = {
    "  {----------- WAIT: Wait for Time, a Key or a Stop ----------}",
    "",
#if DSP_SIM
    "  {W}AIT [count(seconds)]",
#else
    "  {W}AIT [[dev_list] {B}]/[count(seconds)]",
#endif
    "",
    "  {wait}",
    "  Wait until a key is typed.",
    "",
    "  {wait 5}",
    "  Wait five seconds.",
    "",
#if !DSP_SIM
    "  {wait b}",
    "  Wait until the devices stop.",
    "",
#endif
    nullptr};

const char* const help_watch[] = {
    "  {----------- WATCH: Watch Values ----------}",
    "",
    "  {WAT}CH" DL " [{#}wn] [radix] reg/addr/expression/{${}c_expression{$}}",
    "  {WAT}CH" DL " [{#}wn] {OFF}",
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

const char* const help_where[] = {
    "  {----------- WHERE: Show the Call Stack ----------}",
    "",
    "  {WH}ERE" DL " [[+/-]n]",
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
  static char text[48][80];
  static const char* lines[sizeof text / sizeof text[0] + 1];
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
  auto add = [&](const char* s) {
    if (n < int(sizeof text / sizeof text[0])) {
      snprintf(text[n], sizeof text[n], "%s", s);
      lines[n] = text[n];
      n++;
    }
  };
  add("  {----------- INT: Interrupt Vector Addresses ----------}");
  add("");
  uint32_t bits = cur_type ? cur_type->model_bits : 0;
  for (const auto& v : core_vectors) {
    if (v.models && !(v.models & bits)) continue;
    char line[80];
    snprintf(line, sizeof line, "  p:$%04lx  %s", static_cast<unsigned long>(v.address), v.what);
    add(line);
  }
  for (int g = 1; cur_type && g < cur_type->group_count; g++) {
    const reg_group& rg = cur_type->groups[g];
    if (!rg.vector_base) continue;
    char line[80];
    snprintf(line, sizeof line, "  p:$%04lx  %s interrupts (first vector)",
             static_cast<unsigned long>(rg.vector_base), rg.name);
    add(line);
  }
  add("");
  lines[n] = nullptr;
  return lines;
}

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

static const char* const topic_port[] = {
    "  {----------- PORT: Port Names ----------}",
    "",
    "  The ports of the device type, each with the index of its pin-state",
    "  group and the mask of its pins in that group.  Port names are used",
    "  by the input and output commands.",
    "",
    nullptr};

const help_topic help_dev_topics[HELP_DEV_TOPIC_COUNT] = {
    {"int", nullptr, "list of interrupt vector addresses", topic_int_lines, nullptr},
    {"mod", topic_mod, "summary of address alu modifier modes", nullptr, nullptr},
    {"mode", topic_mode, "initial chip operating mode summary", nullptr, nullptr},
    {"port", topic_port, "list of port names with index and mask", nullptr, nullptr},
};

}  // namespace DSP_NS
