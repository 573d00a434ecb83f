// Help pages of the simulator configuration's own commands, beside its
// command table: history and reset, and the break and device pages of the
// simulated devices; and its own lines of the shared pages.
#include "cmd/help_text.h"

namespace DSP_NS {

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
// simulated device, and the cycle forms of step and trace.
static const char* const own_go[] = {
    "  Reset the device's registers and run from the reset address.",
    nullptr};

static const char* const own_step[] = {
    "  {step 20 cy h}",
    "  Run twenty clock cycles, up to the instruction boundary after them;",
    "  with {h} a halting breakpoint also stops the step.",
    "",
    nullptr};

static const char* const own_trace[] = {
    "  {trace 4 cy}",
    "  Run four clock cycles, showing the state at each one, up to the",
    "  instruction boundary after them.",
    "",
    nullptr};

const help_own_lines help_own[] = {
    {help_go, own_go},
    {help_step, own_step},
    {help_trace, own_trace},
};
const int help_own_count = int(sizeof help_own / sizeof help_own[0]);

}  // namespace DSP_NS
