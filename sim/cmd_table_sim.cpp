// The command table of the simulator configuration: every command's name,
// abbreviation, help topic, syntax lines, recogniser, device-prefix kind and
// whether it may run while the device runs. The order decides prefix
// matches and the help listing.
#include "cmd/cmd.h"
#include "cmd/cmd_recognisers.h"
#include "cmd/help_text.h"
#include "sim/debug/sim_break.h"
#include "sim/debug/streams.h"

namespace DSP_NS {

// The closing nullptr ends the list, so a command may have one line or several without a count.
// Each array is named syn_ plus the first argument, the same word that opens the command's row in
// CMD_ROWS_SIM.
#define SYNTAX(name, ...) static const char* const syn_##name[] = {__VA_ARGS__, nullptr}

// Braces mark text that is typed literally, beginning with the short form: {A}SM goes with the
// abbreviation a in its row.
SYNTAX(asm, "{A}SM [{B}(byte wide)] [(beginning at) addr] [assembler_mnemonic]");
// The fifth string is a continuation, indented by two spaces: it spells out the [break_action]
// that the first three forms refer to, so a new action is described there once.
SYNTAX(break, "{B}REAK [{#}bn] [expression/{${}c_expression{$}}] [break_action]",
       "{B}REAK [{#}bn] {R}(read)/{W}(write)/{RW}(access) reg/addr[_block] [break_action]]",
       "{B}REAK [{#}bn] {DR}(dma read)/{DW}(dma write)/{DRW}(dma access) addr[_block] [break_action]",
       "{B}REAK [{#}bn[,bn,...]] {OFF}/{E}(enable)/{D}(disable)",
       "  [break_action] = [{H}(halt)/{In}(increment CNTn)/{N}(note)/{S}(show)/{X} [command]]");
SYNTAX(change, "{C}HANGE [reg[_block]/addr[_block] [expression]]...");
SYNTAX(copy, "{CO}PY (from) addr[_block] (to) addr");
SYNTAX(device, "{DE}VICE [dev_num [device_type/{ON}/{OFF}/{X}]]");
SYNTAX(disassemble, "{DI}SASSEMBLE [{B}(byte wide)] [addr[_block]]");
SYNTAX(display, "{D}ISPLAY [{ON}/{OFF}/{W}] [reg[_block/_group]/addr[_block]]...", "{D}ISPLAY {V}(version)", "{D}ISPLAY {L}(labels) [{OFF}]");
SYNTAX(down, "{DO}WN [n]");
SYNTAX(evaluate, "{E}VALUATE [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(unsigned)] expression/{${}c_expression{$}}");
SYNTAX(finish, "{FI}NISH");
SYNTAX(frame, "{FR}AME [{#}fn]");
SYNTAX(go, "{G}O [(from)location/{R}(reset)] [(to break number){#}bn] [(occurrence){:}count]");
SYNTAX(help, "{H}ELP [command/reg/topic]");
// The command keeps its help line and row here although cmd_history_recognise in the seam file
// returns cmd_not_available.
SYNTAX(history, "{HI}STORY");
SYNTAX(input, "{I}NPUT [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}]", "{I}NPUT [#fn[,fn...]] {OFF}");
SYNTAX(list, "{LI}ST [{+}/{-}/{.}/addr]");
// The byte-wide form has a string of its own because it takes an offset before the file name,
// which the other kinds of load do not.
SYNTAX(load, "{L}OAD [{S}(state)|{M}(memory-only)|{D}(debug symbols-only)] (from) filename", "{L}OAD {B}(byte wide) offset (from) filename");
SYNTAX(log, "{LO}G [{OFF}] [{C}(commands)/{S}(session) [filename [{-A}/{-O}/{-C}]]]", "{LO}G [{OFF}] {V}(source display status line)");
SYNTAX(more, "{M}ORE [{OFF}]");
SYNTAX(next, "{N}EXT [count][{LI}(lines)/{IN}(inst)]");
// The formats -RD to -RU are those of input. -A, -O and -C form a separate optional choice,
// spelled the same way for log, redirect and save.
SYNTAX(output, "{O}UTPUT [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}] [{-A}/{-O}/{-C}]", "{O}UTPUT [#fn[,fn...]] {OFF}");
SYNTAX(path, "{P}ATH [pathname]", "{P}ATH + [pathname][,pathname,...]", "{P}ATH -");
SYNTAX(quit, "{Q}UIT [{E}(enable)/{D}(disable)]");
SYNTAX(radix, "{R}ADIX [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(uns)] [reg[_block]/addr[_block]]...");
SYNTAX(redirect, "{RED}IRECT {STDIN} {OFF}/file", "{RED}IRECT {STDOUT}/{STDERR} {OFF}/file [{-A}/{-O}/{-C}]", "{RED}IRECT [{OFF}]");
// As with history, the recogniser in the seam file returns cmd_not_available; the row still marks
// the command as allowed while the device runs.
SYNTAX(reset, "{RE}SET {S}(state)/{D}(device) [{M}n]");
SYNTAX(save, "{S}AVE {S}(state)/addr_block... filename [{-A}/{-O}/{-C}]");
SYNTAX(step, "{ST}EP [count] [{CY}(cycles)/{LI}(lines)/{IN}(inst)] [{H}(halt at breakpoints)]");
SYNTAX(streams, "{STR}EAMS [{E}(enable)/{D}(disable)]");
SYNTAX(system, "{SY}STEM [[{-c}] system_command [parameter_list]]");
SYNTAX(trace, "{T}RACE [count] [{CY}(cycles)/{LI}(lines)/{IN}(inst)] [{H}(halt at breakpoints)]");
SYNTAX(type, "{TY}PE {${}c_expression{$}}");
SYNTAX(until, "{U}NTIL line/addr");
SYNTAX(up, "{UP} [n]");
SYNTAX(view, "{V}IEW [{A}(assembly)/{S}(source)/{R}(register)]");
SYNTAX(wait, "{W}AIT [count(seconds)]");
SYNTAX(watch, "{WAT}CH [{#}wn] [radix] reg/addr/expression/{${}c_expression{$}}", "{WAT}CH [{#}wn] {OFF}");
SYNTAX(where, "{WH}ERE [[+/-]n]");

// Name, abbreviation, help topic, device-prefix kind (0 none, 1 one device,
// 2 a device list) and whether the command may run while the device runs;
// break, input and output are the simulator's own.
#define CMD_ROWS_SIM(X, XR) \
  X(asm, "a", "assemble", 1, 0) \
  XR(break, "b", "break", 2, 0, sim_cmd_break) \
  X(change, "c", "change", 2, 0) \
  X(copy, "co", "copy", 1, 0) \
  X(device, "de", "device", 0, 1) \
  X(disassemble, "di", "disassemble", 2, 0) \
  X(display, "d", "display", 2, 1) \
  X(down, "do", "down", 2, 0) \
  X(evaluate, "e", "evaluate", 2, 0) \
  X(finish, "f", "finish", 2, 0) \
  X(frame, "fr", "frame", 2, 0) \
  X(go, "g", "go", 2, 0) \
  X(help, "h", "help", 1, 1) \
  X(history, "hi", "history", 2, 0) \
  XR(input, "i", "input", 2, 0, sim_input_recognise) \
  X(list, "li", "list", 0, 0) \
  X(load, "l", "load", 2, 0) \
  X(log, "lo", "log", 2, 1) \
  X(more, "m", "more", 0, 1) \
  X(next, "n", "next", 2, 0) \
  XR(output, "o", "output", 2, 0, sim_output_recognise) \
  X(path, "p", "path", 2, 1) \
  X(quit, "q", "quit", 0, 1) \
  X(radix, "r", "radix", 2, 1) \
  X(redirect, "red", "redirect", 2, 1) \
  X(reset, "re", "reset", 2, 1) \
  X(save, "s", "save", 1, 0) \
  X(step, "st", "step", 2, 0) \
  X(streams, "str", "streams", 2, 0) \
  X(system, "sy", "system", 0, 1) \
  X(trace, "t", "trace", 2, 0) \
  X(type, "ty", "type", 2, 0) \
  X(until, "u", "until", 2, 0) \
  X(up, "up", "up", 2, 0) \
  X(view, "v", "view", 0, 0) \
  X(wait, "w", "wait", 0, 1) \
  X(watch, "wat", "watch", 2, 0) \
  X(where, "wh", "where", 2, 0)

// The rows are passed as a macro, so CMD_TABLE can expand them with an X and an XR of its own. An
// XR row carries a sixth argument, the recogniser of break, input or output. Order matters where
// names begin alike: disassemble and display both start with dis, so swapping their rows can
// change which one that prefix selects.
CMD_TABLE(CMD_ROWS_SIM)

}  // namespace DSP_NS
