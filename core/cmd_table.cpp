// The command table: every command's name, abbreviation, help topic, syntax
// lines, recogniser, device-prefix kind and whether it may run while the
// device runs. The order decides prefix matches and the help listing.
#include "core/cmd.h"
#include "core/cmd_recognisers.h"
#include "core/help_text.h"

namespace DSP_NS {

// Makes a null-terminated array named syn_ plus the command's name, so a syntax listing of one
// line or five needs no stored length: a reader stops at the null. The arguments are whole string
// literals, so commas inside a line are harmless, but a comma left out between two literals would
// silently join them into one line. The name is only pasted, never compiled as a token of its own,
// which is why a keyword such as break can be used.
#define SYNTAX(name, ...) static const char* const syn_##name[] = {__VA_ARGS__, nullptr}

#if !DSP_SIM
// Braces enclose what is typed as it stands, square brackets mark optional parts and a slash
// separates alternatives; parentheses hold explanatory words. In the command word the braces cover
// the short form: {A}SM goes with the abbreviation "a" in the asm record below. The text and the
// record are separate literals, so a change to one has to be repeated in the other.
SYNTAX(asm, "{A}SM [dev_num] [{B}(byte wide)] [(beginning at) addr] [assembler_mnemonic]");
// The last string is a continuation, indented by two spaces, that spells out the break_action
// named by the lines before it. In brk_hit the actions i1 to i4 step the counters by action -
// BRK_ACT_I1, so i1 counts in cnt[0] and i4 in cnt[3]. A software breakpoint with count 3 starts
// with reload 3, passes two hits and acts on the third, then reloads; with count 0 it acts on
// every hit.
SYNTAX(break, "{B}REAK [dev_list] [#bn[,bn,...]] [{OFF}/{E}(enable)/{D}(disable)]", "{B}REAK [dev_list] [#bn] {EOF} [#fn] [{t(}expression{)} [count] [break_action]", "{B}REAK [dev_list] [#bn] [access] [hwbp_type] addr[_block] [{t(}expression{)} [count] [break_action]", "{B}REAK [dev_list] [#bn] swbp_type addr [{t(}expression{)} [count] [break_action]", "  [break_action] = [{H}(halt)/{In}(increment CNTn)/{N}(note)/{S}(show)/{X} [command]]");
SYNTAX(cchange, "{CC}HANGE [dev_list] [{FLAG}/{XPTR}/{YPTR}/addr[_block] [expression]]...");
SYNTAX(cdisplay, "{CD}ISPLAY [dev_list] {FLAG}/{XPTR}/{YPTR}/addr_block...");
SYNTAX(cforce, "{CF}ORCE [dev_list] {R}(reset)/{B}(break)/{D}(debug mode)/{U}(user mode)");
SYNTAX(cgo, "{CG}O [dev_list] [(from) location]");
SYNTAX(cload, "{CL}OAD [dev_list] file");
SYNTAX(csave, "{CS}AVE [dev_num] addr_block file [{-A}/{-O}/{-C}]");
SYNTAX(cstep, "{CST}EP [dev_list] [count]");
SYNTAX(ctrace, "{CT}RACE [dev_list] [count]");
SYNTAX(change, "{C}HANGE [dev_list] [reg[_block]/addr[_block] [expression]]...");
SYNTAX(copy, "{CO}PY (from) [dev_num] addr[_block] (to) addr");
SYNTAX(device, "{DE}VICE [dev_num/[dev_list device_type/{ON}/{OFF}/{X}]]", "{DE}VICE [dev_num] [cc_num] [tms_num] [chain_pos] [device_type]", "{DE}VICE cc_num tms_num chain_pos IR count");
SYNTAX(disassemble, "{DI}SASSEMBLE [dev_list] [{B}(byte wide)] [addr[_block]]");
SYNTAX(display, "{D}ISPLAY [dev_list] [{ON}/{OFF}/{W}] [reg[_block/_group]/addr[_block]]...", "{D}ISPLAY [dev_list] {V}(version)", "{D}ISPLAY {L}(labels) [{OFF}]");
SYNTAX(down, "{DO}WN [dev_list] [n]");
SYNTAX(evaluate, "{E}VALUATE [dev_list] [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(unsigned)] expression/{${}c_expression{$}}");
SYNTAX(finish, "{FI}NISH [dev_list]");
SYNTAX(force, "{F}ORCE [dev_list] {R}(reset)/{B}(break)/{RU}(reset user mode)/{S}(reset system)");
SYNTAX(frame, "{FR}AME [dev_list] [{#}fn]");
SYNTAX(go, "{G}O [dev_list] [(from)location/{R}(reset)] [(to break number){#}bn] [(occurrence){:}count]");
SYNTAX(help, "{H}ELP [dev_num] [command/reg/topic]");
SYNTAX(host, "{HO}ST [{TIMEOUT} timeout/{IO} address/{CLOCK} frequency/{DEBUGCLOCK} [frequency/{E}nable/{D}isable]]");
SYNTAX(input, "{I}NPUT [dev_list] [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}]", "{I}NPUT [dev_list] [#fn[,fn...]] {OFF}");
SYNTAX(list, "{LI}ST [{+}/{-}/{.}/addr]");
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
SYNTAX(wait, "{W}AIT [[dev_list] {B}]/[count(seconds)]");
SYNTAX(watch, "{WAT}CH [dev_list] [{#}wn] [radix] reg/addr/expression/{${}c_expression{$}}", "{WAT}CH [dev_list] [{#}wn] {OFF}");
SYNTAX(where, "{WH}ERE [dev_list] [[+/-]n]");
#else
// In this branch the device prefix is gone from the syntax except for device and wait, which still
// show one. The records below nevertheless keep the same prefix kinds as the other branch, so the
// kind must be read from the record and not worked out from these strings.
SYNTAX(asm, "{A}SM [{B}(byte wide)] [(beginning at) addr] [assembler_mnemonic]");
// Here a breakpoint is given by an expression or by an access to a register or address, where the
// other branch has hardware and software breakpoint types, the eof form and a count. Only the list
// of actions is worded alike, so a new action has to be added to both branches.
SYNTAX(break, "{B}REAK [{#}bn] [expression/{${}c_expression{$}}] [break_action]",
       "{B}REAK [{#}bn] {R}(read)/{W}(write)/{RW}(access) reg/addr[_block] [break_action]]",
       "{B}REAK [{#}bn] {DR}(dma read)/{DW}(dma write)/{DRW}(dma access) addr[_block] [break_action]",
       "{B}REAK [{#}bn[,bn,...]] {OFF}/{E}(enable)/{D}(disable)",
       "  [break_action] = [{H}(halt)/{In}(increment CNTn)/{N}(note)/{S}(show)/{X} [command]]");
SYNTAX(change, "{C}HANGE [reg[_block]/addr[_block] [expression]]...");
SYNTAX(copy, "{CO}PY (from) addr[_block] (to) addr");
SYNTAX(device, "{DE}VICE [dev_num/[dev_list device_type/{ON}/{OFF}/{X}]]", "{DE}VICE [cc_num] [tms_num] [chain_pos] [device_type]", "{DE}VICE cc_num tms_num chain_pos IR count");
SYNTAX(disassemble, "{DI}SASSEMBLE [{B}(byte wide)] [addr[_block]]");
SYNTAX(display, "{D}ISPLAY [{ON}/{OFF}/{W}] [reg[_block/_group]/addr[_block]]...", "{D}ISPLAY {V}(version)", "{D}ISPLAY {L}(labels) [{OFF}]");
SYNTAX(down, "{DO}WN [n]");
SYNTAX(evaluate, "{E}VALUATE [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(unsigned)] expression/{${}c_expression{$}}");
SYNTAX(finish, "{FI}NISH");
SYNTAX(frame, "{FR}AME [{#}fn]");
SYNTAX(go, "{G}O [(from)location/{R}(reset)] [(to break number){#}bn] [(occurrence){:}count]");
SYNTAX(help, "{H}ELP [command/reg/topic]");
SYNTAX(history, "{HI}STORY");
SYNTAX(input, "{I}NPUT [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}]", "{I}NPUT [#fn[,fn...]] {OFF}");
SYNTAX(list, "{LI}ST [{+}/{-}/{.}/addr]");
SYNTAX(load, "{L}OAD [{S}(state)|{M}(memory-only)|{D}(debug symbols-only)] (from) filename", "{L}OAD {B}(byte wide) offset (from) filename");
SYNTAX(log, "{LO}G [{OFF}] [{C}(commands)/{S}(session) [filename [{-A}/{-O}/{-C}]]]", "{LO}G [{OFF}] {V}(source display status line)");
SYNTAX(more, "{M}ORE [{OFF}]");
SYNTAX(next, "{N}EXT [count][{LI}(lines)/{IN}(inst)]");
SYNTAX(output, "{O}UTPUT [#fn] addr {TERM}/file [{-RD}/{-RF}/{-RH}/{-RU}] [{-A}/{-O}/{-C}]", "{O}UTPUT [#fn[,fn...]] {OFF}");
SYNTAX(path, "{P}ATH [pathname]", "{P}ATH + [pathname][,pathname,...]", "{P}ATH -");
SYNTAX(quit, "{Q}UIT [{E}(enable)/{D}(disable)]");
SYNTAX(radix, "{R}ADIX [{B}(bin)/{D}(dec)/{F}(frc or flt)/{H}(hex)/{U}(uns)] [reg[_block]/addr[_block]]...");
SYNTAX(redirect, "{RED}IRECT {STDIN} {OFF}/file", "{RED}IRECT {STDOUT}/{STDERR} {OFF}/file [{-A}/{-O}/{-C}]", "{RED}IRECT [{OFF}]");
SYNTAX(reset, "{RE}SET {S}(state)/{D}(device) [{M}n]");
SYNTAX(save, "{S}AVE {S}(state)/addr_block... filename [{-A}/{-O}/{-C}]");
SYNTAX(step, "{ST}EP [count] [{LI}(lines)/{IN}(inst)]");
SYNTAX(streams, "{STR}EAMS [{E}(enable)/{D}(disable)]");
SYNTAX(system, "{SY}STEM [[{-c}] system_command [parameter_list]]");
SYNTAX(trace, "{T}RACE [count] [{LI}(lines)/{IN}(inst)]");
SYNTAX(type, "{TY}PE {${}c_expression{$}}");
SYNTAX(until, "{U}NTIL line/addr");
SYNTAX(up, "{UP} [n]");
SYNTAX(view, "{V}IEW [{A}(assembly)/{S}(source)/{R}(register)]");
SYNTAX(wait, "{W}AIT [[dev_list] {B}]/[count(seconds)]");
SYNTAX(watch, "{WAT}CH [{#}wn] [radix] reg/addr/expression/{${}c_expression{$}}", "{WAT}CH [{#}wn] {OFF}");
SYNTAX(where, "{WH}ERE [[+/-]n]");
#endif

// Builds the record by pasting the name into its parts: CMD(asm, ...) gives rec_asm, the name
// "asm", syn_asm, help_asm and cmd_asm_recognise. Each of these must already be declared, so the
// SYNTAX line comes first, and a command missing one fails to compile. A record does nothing until
// its address is also entered in cmd_table, in the branch being built.
#define CMD(name, abbrev, topic, kind, run_ok) \
  static const cmd_record rec_##name = {#name, abbrev, topic, syn_##name, help_##name, cmd_##name##_recognise, kind, run_ok}

#if !DSP_SIM
// Among these records kind 1 goes with a syntax that takes a single dev_num and kind 2 with one
// that takes a dev_list. Kind 0 covers the rest, including device, force and wait, whose syntax
// does show a device list. The help topic may differ from the name, as "assemble" does here.
CMD(asm, "a", "assemble", 1, 0);
// Accepted while the device runs because listing breakpoints is allowed then; the other break
// actions are turned down later, through brk_refuse_running. A 0 here would refuse the list as
// well.
CMD(break, "b", "break", 2, 1);
// The commands from here to ctrace may all be given to a running device, while the plain change,
// go, load, save, step and trace may not.
CMD(cchange, "cc", "cchange", 2, 1);
CMD(cdisplay, "cd", "cdisplay", 2, 1);
CMD(cforce, "cf", "cforce", 2, 1);
CMD(cgo, "cg", "cgo", 2, 1);
CMD(cload, "cl", "cload", 2, 1);
CMD(csave, "cs", "csave", 1, 1);
CMD(cstep, "cst", "cstep", 2, 1);
CMD(ctrace, "ct", "ctrace", 2, 1);
// The letter c begins every name from cchange to copy, and the abbreviation field gives it to
// change. The short forms overlap in the same way elsewhere: cs is csave and cst is cstep.
CMD(change, "c", "change", 2, 0);
CMD(copy, "co", "copy", 1, 0);
CMD(device, "de", "device", 0, 1);
CMD(disassemble, "di", "disassemble", 2, 0);
CMD(display, "d", "display", 2, 1);
// The recognisers of down, frame, list, type, up and view return the shared action that reports
// "Command not available". Their rows still matter, since they keep the names and abbreviations
// taken.
CMD(down, "do", "down", 2, 0);
CMD(evaluate, "e", "evaluate", 2, 0);
CMD(finish, "fi", "finish", 2, 0);
CMD(force, "f", "force", 0, 1);
CMD(frame, "fr", "frame", 2, 0);
CMD(go, "g", "go", 2, 0);
CMD(help, "h", "help", 1, 1);
CMD(host, "ho", "host", 0, 1);
CMD(input, "i", "input", 2, 0);
CMD(list, "li", "list", 0, 0);
CMD(load, "l", "load", 2, 0);
CMD(log, "lo", "log", 2, 1);
CMD(more, "m", "more", 0, 1);
CMD(next, "n", "next", 2, 0);
CMD(output, "o", "output", 2, 0);
CMD(path, "p", "path", 2, 1);
CMD(quit, "q", "quit", 0, 1);
CMD(radix, "r", "radix", 2, 1);
CMD(redirect, "red", "redirect", 2, 1);
CMD(save, "s", "save", 1, 0);
CMD(step, "st", "step", 2, 0);
CMD(streams, "str", "streams", 2, 0);
CMD(system, "sy", "system", 0, 1);
CMD(trace, "t", "trace", 2, 0);
CMD(type, "ty", "type", 2, 0);
CMD(until, "u", "until", 2, 0);
CMD(up, "up", "up", 2, 0);
CMD(view, "v", "view", 0, 0);
CMD(wait, "w", "wait", 0, 1);
// The names wait and watch share their first two letters, so the abbreviation needs the third; w
// alone belongs to wait.
CMD(watch, "wat", "watch", 2, 0);
CMD(where, "wh", "where", 2, 0);
// The order is alphabetical except that cchange to ctrace stand together before change and copy.
// Moving a row can change which command a prefix finds. A record defined above but left out here
// still compiles, yet its command is absent from the table.
const cmd_record* const cmd_table[] = {
    &rec_asm,
    &rec_break,
    &rec_cchange,
    &rec_cdisplay,
    &rec_cforce,
    &rec_cgo,
    &rec_cload,
    &rec_csave,
    &rec_cstep,
    &rec_ctrace,
    &rec_change,
    &rec_copy,
    &rec_device,
    &rec_disassemble,
    &rec_display,
    &rec_down,
    &rec_evaluate,
    &rec_finish,
    &rec_force,
    &rec_frame,
    &rec_go,
    &rec_help,
    &rec_host,
    &rec_input,
    &rec_list,
    &rec_load,
    &rec_log,
    &rec_more,
    &rec_next,
    &rec_output,
    &rec_path,
    &rec_quit,
    &rec_radix,
    &rec_redirect,
    &rec_save,
    &rec_step,
    &rec_streams,
    &rec_system,
    &rec_trace,
    &rec_type,
    &rec_until,
    &rec_up,
    &rec_view,
    &rec_wait,
    &rec_watch,
    &rec_where, nullptr};
#else
CMD(asm, "a", "assemble", 1, 0);
// Unlike in the other branch, the whole command is refused while the device runs, its list
// included.
CMD(break, "b", "break", 2, 0);
CMD(change, "c", "change", 2, 0);
CMD(copy, "co", "copy", 1, 0);
CMD(device, "de", "device", 0, 1);
CMD(disassemble, "di", "disassemble", 2, 0);
CMD(display, "d", "display", 2, 1);
CMD(down, "do", "down", 2, 0);
CMD(evaluate, "e", "evaluate", 2, 0);
// There is no force command in this branch, so f is free for finish; in the other branch f is
// force and finish has fi.
CMD(finish, "f", "finish", 2, 0);
CMD(frame, "fr", "frame", 2, 0);
CMD(go, "g", "go", 2, 0);
CMD(help, "h", "help", 1, 1);
CMD(history, "hi", "history", 2, 0);
CMD(input, "i", "input", 2, 0);
CMD(list, "li", "list", 0, 0);
CMD(load, "l", "load", 2, 0);
CMD(log, "lo", "log", 2, 1);
CMD(more, "m", "more", 0, 1);
CMD(next, "n", "next", 2, 0);
CMD(output, "o", "output", 2, 0);
CMD(path, "p", "path", 2, 1);
CMD(quit, "q", "quit", 0, 1);
CMD(radix, "r", "radix", 2, 1);
CMD(redirect, "red", "redirect", 2, 1);
// Of the two commands found only in this branch, reset is allowed during a run and history is not.
// Both still answer through the shared not-available action.
CMD(reset, "re", "reset", 2, 1);
CMD(save, "s", "save", 1, 0);
CMD(step, "st", "step", 2, 0);
CMD(streams, "str", "streams", 2, 0);
CMD(system, "sy", "system", 0, 1);
CMD(trace, "t", "trace", 2, 0);
CMD(type, "ty", "type", 2, 0);
CMD(until, "u", "until", 2, 0);
CMD(up, "up", "up", 2, 0);
CMD(view, "v", "view", 0, 0);
CMD(wait, "w", "wait", 0, 1);
CMD(watch, "wat", "watch", 2, 0);
CMD(where, "wh", "where", 2, 0);
// This list is fully alphabetical and separate from the one above, so a command meant for both
// builds needs its row in each.
const cmd_record* const cmd_table[] = {
    &rec_asm,
    &rec_break,
    &rec_change,
    &rec_copy,
    &rec_device,
    &rec_disassemble,
    &rec_display,
    &rec_down,
    &rec_evaluate,
    &rec_finish,
    &rec_frame,
    &rec_go,
    &rec_help,
    &rec_history,
    &rec_input,
    &rec_list,
    &rec_load,
    &rec_log,
    &rec_more,
    &rec_next,
    &rec_output,
    &rec_path,
    &rec_quit,
    &rec_radix,
    &rec_redirect,
    &rec_reset,
    &rec_save,
    &rec_step,
    &rec_streams,
    &rec_system,
    &rec_trace,
    &rec_type,
    &rec_until,
    &rec_up,
    &rec_view,
    &rec_wait,
    &rec_watch,
    &rec_where, nullptr};
#endif

// Leaves out the closing null: the first table has 47 elements and gives 46, the second has 39 and
// gives 38. The null must therefore stay the last and only one, and this line must follow the
// array, whose size is known only from its initialiser.
const int cmd_table_count = int(sizeof cmd_table / sizeof cmd_table[0]) - 1;
}  // namespace DSP_NS
