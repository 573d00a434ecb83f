// The thirteen window commands: their command-table records (syntax and
// help pages), the table that adds them to the configuration's commands,
// and what the window files share: the plain recogniser, the window-number
// operand, and the frame of a window whose contents come later.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// The list ends with a null pointer, so a reader can walk it without a count. A null among the
// lines themselves would cut the list short there.
#define LINES(name, ...) const char* const name[] = {__VA_ARGS__, nullptr}
// A syntax line of a window command that takes a device list where the
// configuration's commands do.
#define DL(head, tail) (cfg_rules.device_lists ? head "[dev_list] " tail : head tail)

// Syntax lines.
LINES(syn_wasm, DL("{WA}SM ", "[{OFF}]"));
// The letters in braces match the abbreviation given to WINDOW_RECORD below: {WB} goes with "wb".
// If one changes, the other has to follow, or the help and the command table disagree.
LINES(syn_wbreakpoint, DL("{WB}REAKPOINT ", "[{OFF}]"));
LINES(syn_wcalls, DL("{WC}ALLS ", "[{OFF}]"));
// There is no DL here because the record below gives this command prefix kind 0, so its syntax
// line stays the same whatever cfg_rules.device_lists says.
LINES(syn_wcommand, "{WCO}MMAND [{OFF}]");
LINES(syn_winput, DL("{WI}NPUT ", "[OFF]"));
LINES(syn_wlist, "{WL}IST [win_num] [{OFF}/file]");
// Opening needs a memory space and closing does not, hence two lines. DL is applied to both so
// that they gain or lose the device list together: with lists on, the first reads {WM}EMORY
// [dev_list] [win_num] space [addr].
LINES(syn_wmemory, DL("{WM}EMORY ", "[win_num] space [addr]"), DL("{WM}EMORY ", "[win_num] {OFF}"));
LINES(syn_woutput, DL("{WO}UTPUT ", "[{OFF}]"));
LINES(syn_wregister, DL("{WR}EGISTER ", "[win_num] [periph/{OFF}]"));
LINES(syn_wsession, "{WSE}SSION [{OFF}]");
LINES(syn_wsource, DL("{WS}OURCE ", "[{OFF}]"));
LINES(syn_wstack, DL("{WST}ACK ", "[{OFF}]"));
LINES(syn_wwatch, DL("{WW}ATCH ", "[win_num] [{#}wn] [radix] reg/addr/expression"),
      DL("{WW}ATCH ", "[win_num] [{#}wn] [{OFF}]"));

// Help pages.
#define PLAIN_HELP(name, title, syntax, open_text, close_text)                                     \
  LINES(help_##name, "  {----------- " title " -----------}", "", syntax, "", "  {" #name "}", \
        "  " open_text, "", "  {" #name " off}", "  " close_text, "")

// The first argument both names the array, help_wasm, and is printed in the examples {wasm} and
// {wasm off}, so it must be the command word itself. The syntax has to be a single string, since
// it fills one line of the page, and it brings its own two leading blanks.
PLAIN_HELP(wasm, "WASM: Assembly Window", DL("  {WA}SM ", "[{OFF}]"),
           "Open an assembly window for the current device.",
           "Close the assembly window for the current device.");
PLAIN_HELP(wbreakpoint, "WBREAKPOINT: Breakpoint Window", DL("  {WB}REAKPOINT ", "[{OFF}]"),
           "Open a breakpoint window for the current device.",
           "Close the breakpoint window for the current device.");
PLAIN_HELP(wcalls, "WCALLS: Calls Window", DL("  {WC}ALLS ", "[{OFF}]"),
           "Open a C call stack window for the current device.",
           "Close the C call stack  window for the current device.");
PLAIN_HELP(wcommand, "WCOMMAND: Command Window", "  {WCO}MMAND [{OFF}]", "Open an command window.",
           "Close the command window.");
PLAIN_HELP(winput, "WINPUT: Input Window", DL("  {WI}NPUT ", "[OFF]"),
           "Open an input window for the current device.",
           "Close the input window for the current device.");
PLAIN_HELP(woutput, "WOUTPUT: Output Window", DL("  {WO}UTPUT ", "[{OFF}]"),
           "Open an output window for the current device.",
           "Close the output window for the current device.");
PLAIN_HELP(wsession, "WSESSION: Session Window", "  {WSE}SSION [{OFF}]", "Open a session window.",
           "Close the session window.");
PLAIN_HELP(wsource, "WSOURCE: Source Window", DL("  {WS}OURCE ", "[{OFF}]"),
           "Open a source window for the current device.",
           "Close the source window for the current device.");
PLAIN_HELP(wstack, "WSTACK: Stack Window", DL("  {WST}ACK ", "[{OFF}]"),
           "Open a stack window for the current device.",
           "Close the stack window for the current device.");

// Written out with LINES because PLAIN_HELP has room for just one open and one close example,
// while this command also takes a window number and a file.
LINES(help_wlist, "  {----------- WLIST: List Window -----------}", "",
      "  {WL}IST [win_num] [{OFF}/file]", "", "  {wlist lfile.lst}",
      "  Open a list window with the text file lfile.lst displayed.", "",
      "  {wlist win2 lfile.lst}", "  Open a list window with a window number of 2 with text lfile.lst",
      "  displayed.  If list window 2 alreadey exists, replace the contents", "  with lfile.lst", "",
      "  {wlist win2 off}", "  Close list window number 2.", "", "  {wlist off}",
      "  Close all open list windows.", "", "  {wlist win3}",
      "  Open a list window with a window number of 3 with no text file", "  displaed", "");

LINES(help_wregister, "  {----------- WREGISTER: Register Window -----------}", "",
      DL("  {WR}EGISTER ", "[win_num] [periph/{OFF}]"), "", "  {wregister}",
      "  Open a register window for the current device displaying the", "  core registers.", "",
      "  {wregister ssi}", "  Open a register window for the current device displaying the",
      "  ssi registers.", "", "  {wregister win3}",
      "  Open a register window with a window number of 3 for the current",
      "  device displaying the core registers.", "", "  {wregister off}",
      "  Close all register windows for the current device.", "", "  {wregister win3 off}",
      "  Close register window 3 for the current device.", "");

LINES(help_wmemory, "  {----------- WMEMORY: Memory Window -----------}", "",
      DL("  {WM}EMORY ", "[win_num] space [addr]"), DL("  {WM}EMORY ", "[win_num] {OFF}"), "",
      "  {wmemory pi}", "  Open a memory window for memory space pi for the current device.", "",
      "  {wmemory xi 0}", "  Open a memory window for the xi memory space containing address 0",
      "  for the current device", "",
      "  Open a memory window for memory space xi for the current device.", "",
      "  {wmemory win3 x}", "  Open a memory window for memory space x with a window number of 3",
      "  for the current device.", "", "  {wmemory off}",
      "  Close all memory windows for the current device.", "", "  {wmemory win3 off}",
      "  Close memory window 3 for the current device.", "");

LINES(help_wwatch, "  {----------- WWATCH: Open Watch Window -----------}", "",
      DL("  {WW}ATCH ", "[win_num] [{#}wn] [radix] reg/addr/expression"),
      DL("  {WW}ATCH ", "[win_num] [{#}wn] [{OFF}]"), "", "  {wwatch r0}",
      "  Open a watch window for the current device with the register r0",
      "  displayed.  If the window already exists, add r0 to the list of", "  watched items.", "",
      "  {wwatch x:$100}", "  Open a watch window for the current device with the memory location",
      "  x:$100 displayed.  If the window already exists, add x:$100 to the",
      "  list of watched items.", "", "  {wwatch r2+3}",
      "  Open a watch window for the current device with the expression",
      "  r2+3 displayed.  If the window already exists, add r2+3 to the", "  list of watched items.",
      "", "  {wwatch win2 r0}",
      "  Open a watch window for the current devide with a window number of 2",
      "  with the register r0 displayed.  If the window already exists, add r0",
      "  to the list of watched items.", "", "  {wwatch off}",
      "  Close all watch windows for the current device.", "", "  {wwatch win3 off}",
      "  Close watch window 3 for the current device.", "", "  {wwatch #2 off}",
      "  Remove watch element #2 from first watch window's list of watched", "  elements.", "",
      "  {wwatch win4 #2 off}", "  Remove watch element #2 from watch window 4's list of watched",
      "  elements.", "", "");

// Name, abbreviation, device-prefix kind; every window command may run
// while the device runs.
#define WINDOW_RECORD(name, abbrev, kind) \
  const cmd_record rec_##name = {#name, abbrev, #name, syn_##name, help_##name, \
                                 cmd_##name##_recognise, kind, 1, cmd_needs_device(#name)};
// Kind 2 goes with the commands whose syntax uses DL, kind 0 with the others. The name is pasted
// into syn_, help_ and the recogniser's name, so those must exist under exactly this spelling.
WINDOW_RECORD(wasm, "wa", 2)
WINDOW_RECORD(wbreakpoint, "wb", 2)
WINDOW_RECORD(wcalls, "wc", 2)
WINDOW_RECORD(wcommand, "wco", 0)
WINDOW_RECORD(winput, "wi", 2)
WINDOW_RECORD(wlist, "wl", 0)
WINDOW_RECORD(wmemory, "wm", 2)
WINDOW_RECORD(woutput, "wo", 2)
WINDOW_RECORD(wregister, "wr", 2)
WINDOW_RECORD(wsession, "wse", 0)
WINDOW_RECORD(wsource, "ws", 2)
WINDOW_RECORD(wstack, "wst", 2)
WINDOW_RECORD(wwatch, "ww", 2)

const cmd_record* const window_records[GUI_WINDOW_COMMANDS] = {
    &rec_wasm,    &rec_wbreakpoint, &rec_wcalls,   &rec_wcommand, &rec_winput,
    &rec_wlist,   &rec_wmemory,     &rec_woutput,  &rec_wregister, &rec_wsession,
    &rec_wsource, &rec_wstack,      &rec_wwatch};

}  // namespace

// Builds one contiguous table from both sources and hands it over by pointer. The vector is static
// so that its storage outlives this call; a second call refills it, which may move the storage,
// and installs the pointer again.
void gui_install_command_table() {
  // The configuration's commands first: their prefixes and abbreviations
  // keep their meaning.
  static std::vector<const cmd_record*> table;
  // assign drops what an earlier call left, so a repeated install does not list a command twice.
  table.assign(cmd_table_config, cmd_table_config + cmd_table_config_count);
  table.insert(table.end(), window_records, window_records + GUI_WINDOW_COMMANDS);
  // The closing null is in the array but not in the count: with 40 configuration commands and the
  // thirteen here, the vector holds 54 entries and 53 is passed.
  table.push_back(nullptr);
  cmd_table_install(table.data(), int(table.size()) - 1);
}

// ---- recognisers ----

const cmd_action* win_recognise_open_off(const cmd_action* actions) {
  // The operands start at position 2. "wasm" ends at once and gives the first action, "wasm off"
  // gives the second, and "wasm off x" gives null. The caller's array therefore needs at least two
  // entries, open before close.
  if (cmd_arg_end(2)) return &actions[0];
  if (!cmd_arg_keyword(2, "off")) return nullptr;
  return cmd_arg_end(3) ? &actions[1] : nullptr;
}

// The range is tested before kind is read, so an index past the count never reaches the array. An
// end token counts as absent.
bool win_arg_present(int i) { return i >= 1 && i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END; }

bool win_is_off(int i) { return win_arg_present(i) && strcmp(cmd_tok(i), "off") == 0; }

// Gives the position after an optional window number: 3 for "wlist win2 off", 2 for "wlist off". A
// result of 0 means that a word starting with win was refused as a number, so callers must test
// for it before using the result as a position.
int win_skip_number() {
  if (win_arg_present(2) && strncmp(cmd_tok(2), "win", 3) == 0) return cmd_arg_win_num(2) ? 3 : 0;
  return 2;
}

// Goes by the token's kind, so the answer is -1 unless position 2 is marked as a window number.
// win_close_matching takes a negative number as "any", so the result can be passed straight on.
int win_number_given() { return cmd_ps.kind[2] == TOK_WIN_NUM ? int(cmd_ps.val[2].lo) : -1; }

// The caller should have found "off" at i already, for instance with win_is_off: the keyword
// call's result is not used here, and the end test alone decides between the close action and
// null.
const cmd_action* win_off_to_end(int i, const cmd_action* actions) {
  cmd_arg_keyword(i, "off");
  return cmd_arg_end(i + 1) ? &actions[1] : nullptr;
}

// The busy callback of the windows that only go insensitive.
void win_busy_insensitive(kit::dialog* d, int busy) { d->set_sensitive(!busy); }

void win_close_matching(int kind, int device, int number) {
  bool found = false;
  // The walk uses a snapshot because closing a window can change the set of open windows under the
  // loop.
  win_snap* snap = win_snapshot();
  for (win_snap* s = snap; s; s = s->next) {
    view_window* w = s->rec;
    kit::dialog* d = s->live();
    // An earlier close in this loop may have taken this window away as well. live() is then null,
    // and the entry is passed over before anything is read through w.
    if (!d) continue;
    if (w->kind != kind || (device != FE_EVERY_DEVICE && w->device != device)) continue;
    // A negative number puts no limit on the match, so -1 closes each window of the kind on the
    // device, while 3 closes window 3 alone.
    if (number >= 0 && w->number != number) continue;
    found = true;
    // A window's own close routine takes precedence, so that it can do its own work on closing;
    // destroy serves windows that have none.
    if (w->close)
      w->close(d);
    else
      d->destroy();
  }
  win_snapshot_free(snap);
  // Reported once after the whole walk, and only if no window fitted the kind, device and number.
  if (!found) fe_report_error("Window not found");
}

}  // namespace DSP_NS
