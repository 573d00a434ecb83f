// The command table of the hardware configuration: every command's name,
// abbreviation, help topic, syntax lines, recogniser, device-prefix kind and
// whether it may run while the device runs. The order decides prefix
// matches and the help listing.
#include "cmd/cmd.h"
#include "cmd/cmd_recognisers.h"
#include "cmd/help_text.h"

namespace DSP_NS {

// Builds the hardware configuration's command table from two sets of macros. SYNTAX makes one
// array of syntax lines per command, closed by nullptr so that a reader needs no count, and
// CMD_ROWS_HW lists one row per command with its names and permissions. The first word of a row is
// also the suffix of its syn_ array, so a new command needs an entry in both. CMD_TABLE, from the
// included headers, receives the finished rows at the end.
#define SYNTAX(name, ...) static const char* const syn_##name[] = {__VA_ARGS__, nullptr}

// The braced letters of a command's name are its abbreviation in the rows below, there in lower
// case: {CST}EP goes with "cst". Change both together. This command's help topic is "assemble"; in
// the other rows topic and name agree.
SYNTAX(asm, "{A}SM [dev_num] [{B}(byte wide)] [(beginning at) addr] [assembler_mnemonic]");
// One string for each form, then an indented one that spells out the break_action used by three of
// them. Round brackets hold explanations unless braced: {t(}expression{)} is typed as in
// t(r0==$10). The row lets break run while the device runs, though its help page limits that to
// the listing.
SYNTAX(break, "{B}REAK [dev_list] [#bn[,bn,...]] [{OFF}/{E}(enable)/{D}(disable)]", "{B}REAK [dev_list] [#bn] {EOF} [#fn] [{t(}expression{)} [count] [break_action]", "{B}REAK [dev_list] [#bn] [access] [hwbp_type] addr[_block] [{t(}expression{)} [count] [break_action]", "{B}REAK [dev_list] [#bn] swbp_type addr [{t(}expression{)} [count] [break_action]", "  [break_action] = [{H}(halt)/{In}(increment CNTn)/{N}(note)/{S}(show)/{X} [command]]");
SYNTAX(cchange, "{CC}HANGE [dev_list] [{FLAG}/{XPTR}/{YPTR}/addr[_block] [expression]]...");
SYNTAX(cdisplay, "{CD}ISPLAY [dev_list] {FLAG}/{XPTR}/{YPTR}/addr_block...");
SYNTAX(cforce, "{CF}ORCE [dev_list] {R}(reset)/{B}(break)/{D}(debug mode)/{U}(user mode)");
SYNTAX(cgo, "{CG}O [dev_list] [(from) location]");
SYNTAX(cload, "{CL}OAD [dev_list] file");
// [dev_num] goes with prefix kind 1 in the rows, as for asm, copy, help and save. [dev_list] goes
// with kind 2, except for device, force and wait, whose rows have 0.
SYNTAX(csave, "{CS}AVE [dev_num] addr_block file [{-A}/{-O}/{-C}]");
SYNTAX(cstep, "{CST}EP [dev_list] [count]");
SYNTAX(ctrace, "{CT}RACE [dev_list] [count]");
SYNTAX(change, "{C}HANGE [dev_list] [reg[_block]/addr[_block] [expression]]...");
SYNTAX(copy, "{CO}PY (from) [dev_num] addr[_block] (to) addr");
SYNTAX(device, "{DE}VICE [dev_num/[dev_list device_type/{ON}/{OFF}/{X}]]", "{DE}VICE [dev_num] [cc_num] [tms_num] [chain_pos] [device_type]", "{DE}VICE cc_num tms_num chain_pos IR count");
SYNTAX(disassemble, "{DI}SASSEMBLE [dev_list] [{B}(byte wide)] [addr[_block]]");
// The row lets display run while the device runs; change and disassemble, which also take
// addresses, are refused then.
SYNTAX(display, "{D}ISPLAY [dev_list] [{ON}/{OFF}/{W}] [reg[_block/_group]/addr[_block]]...", "{D}ISPLAY [dev_list] {V}(version)", "{D}ISPLAY {L}(labels) [{OFF}]");
SYNTAX(down, "{DO}WN [dev_list] [n]");
SYNTAX(evaluate, "{E}VALUATE [dev_list] [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(unsigned)] expression/{${}c_expression{$}}");
SYNTAX(finish, "{FI}NISH [dev_list]");
// Prefix kind 0 fits the [dev_list] here because cmd_force_recognise parses the list itself from
// token 2 and falls back to the current device.
SYNTAX(force, "{F}ORCE [dev_list] {R}(reset)/{B}(break)/{RU}(reset user mode)/{S}(reset system)");
SYNTAX(frame, "{FR}AME [dev_list] [{#}fn]");
SYNTAX(go, "{G}O [dev_list] [(from)location/{R}(reset)] [(to break number){#}bn] [(occurrence){:}count]");
SYNTAX(help, "{H}ELP [dev_num] [command/reg/topic]");
// {IO} stands for more than a number: host_io also takes ethernet, parallel, pci and isa, which
// the help page shows. For {E}nable and {D}isable both the letter and the whole word are
// recognised.
SYNTAX(host, "{HO}ST [{TIMEOUT} timeout/{IO} address/{CLOCK} frequency/{DEBUGCLOCK} [frequency/{E}nable/{D}isable]]");
SYNTAX(input, "{I}NPUT [dev_list] [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}]", "{I}NPUT [dev_list] [#fn[,fn...]] {OFF}");
SYNTAX(list, "{LI}ST [{+}/{-}/{.}/addr]");
// The byte-wide form with an offset is the debuggers' own; help_text_hw.cpp adds its example to
// the shared load page.
SYNTAX(load, "{L}OAD [dev_list] [{S}(state)|{M}(memory-only)|{D}(debug symbols-only)] (from) filename", "{L}OAD [dev_list] {B}(byte wide) offset (from) filename");
SYNTAX(log, "{LO}G [dev_list] [{OFF}] [{C}(commands)/{S}(session) [filename [{-A}/{-O}/{-C}]]]", "{LO}G [dev_list] [{OFF}] {V}(source display status line)");
SYNTAX(more, "{M}ORE [{OFF}]");
SYNTAX(next, "{N}EXT [dev_list] [count][{LI}(lines)/{IN}(inst)]");
SYNTAX(output, "{O}UTPUT [dev_list] [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}] [{-A}/{-O}/{-C}]", "{O}UTPUT [dev_list] [#fn[,fn...]] {OFF}");
SYNTAX(path, "{P}ATH [dev_list] [pathname]", "{P}ATH [dev_list] + [pathname][,pathname,...]", "{P}ATH [dev_list] -");
SYNTAX(quit, "{Q}UIT [{E}(enable)/{D}(disable)]");
SYNTAX(radix, "{R}ADIX [dev_list] [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(uns)] [reg[_block]/addr[_block]]...");
SYNTAX(redirect, "{RED}IRECT [dev_list] {STDIN} {OFF}/file", "{RED}IRECT [dev_list] {STDOUT}/{STDERR} {OFF}/file [{-A}/{-O}/{-C}]", "{RED}IRECT [dev_list] [{OFF}]");
SYNTAX(save, "{S}AVE [dev_num] {S}(state)/addr_block... filename [{-A}/{-O}/{-C}]");
SYNTAX(step, "{ST}EP [dev_list] [count] [{LI}(lines)/{IN}(inst)]");
SYNTAX(streams, "{STR}EAMS [dev_list] [{E}(enable)/{D}(disable)]");
SYNTAX(system, "{SY}STEM [[{-c}] system_command [parameter_list]]");
SYNTAX(trace, "{T}RACE [dev_list] [count] [{LI}(lines)/{IN}(inst)]");
SYNTAX(type, "{TY}PE [dev_list] {${}c_expression{$}}");
SYNTAX(until, "{U}NTIL [dev_list] line/addr");
SYNTAX(up, "{UP} [dev_list] [n]");
SYNTAX(view, "{V}IEW [{A}(assembly)/{S}(source)/{R}(register)]");
// The device list belongs to the {B} form alone, not to the count of seconds.
SYNTAX(wait, "{W}AIT [[dev_list] {B}]/[count(seconds)]");
SYNTAX(watch, "{WAT}CH [dev_list] [{#}wn] [radix] reg/addr/expression/{${}c_expression{$}}", "{WAT}CH [dev_list] [{#}wn] {OFF}");
SYNTAX(where, "{WH}ERE [dev_list] [[+/-]n]");

// Name, abbreviation, help topic, device-prefix kind (0 none, 1 one device,
// 2 a device list) and whether the command may run while the device runs.
#define CMD_ROWS_HW(X, XR) \
  X(asm, "a", "assemble", 1, 0) \
  X(break, "b", "break", 2, 1) \
  X(cchange, "cc", "cchange", 2, 1) \
  X(cdisplay, "cd", "cdisplay", 2, 1) \
  X(cforce, "cf", "cforce", 2, 1) \
  X(cgo, "cg", "cgo", 2, 1) \
  X(cload, "cl", "cload", 2, 1) \
  X(csave, "cs", "csave", 1, 1) \
  X(cstep, "cst", "cstep", 2, 1) \
  X(ctrace, "ct", "ctrace", 2, 1) \
  X(change, "c", "change", 2, 0) \
  X(copy, "co", "copy", 1, 0) \
  X(device, "de", "device", 0, 1) \
  X(disassemble, "di", "disassemble", 2, 0) \
  X(display, "d", "display", 2, 1) \
  X(down, "do", "down", 2, 0) \
  X(evaluate, "e", "evaluate", 2, 0) \
  X(finish, "fi", "finish", 2, 0) \
  X(force, "f", "force", 0, 1) \
  X(frame, "fr", "frame", 2, 0) \
  X(go, "g", "go", 2, 0) \
  X(help, "h", "help", 1, 1) \
  X(host, "ho", "host", 0, 1) \
  X(input, "i", "input", 2, 0) \
  X(list, "li", "list", 0, 0) \
  X(load, "l", "load", 2, 0) \
  X(log, "lo", "log", 2, 1) \
  X(more, "m", "more", 0, 1) \
  X(next, "n", "next", 2, 0) \
  X(output, "o", "output", 2, 0) \
  X(path, "p", "path", 2, 1) \
  X(quit, "q", "quit", 0, 1) \
  X(radix, "r", "radix", 2, 1) \
  X(redirect, "red", "redirect", 2, 1) \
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

// Row order matters for prefix matches: change stands behind cchange to ctrace, and disassemble
// before display, so sorting the rows could alter which command a shortened name finds. The rows
// are joined by backslashes, so a comment begun with two slashes among them would swallow every
// row after it.
CMD_TABLE(CMD_ROWS_HW)

}  // namespace DSP_NS
