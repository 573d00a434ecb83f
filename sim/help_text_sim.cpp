// Help pages of the simulator configuration's own commands, beside its
// command table: history and reset, and the break and device pages of the
// simulated devices.
#include "cmd/help_text.h"

namespace DSP_NS {

const char* const help_break[] = {
    "  {----------- BREAK: Set, List or Remove Breakpoints ----------}",
    "",
    "  {B}REAK [{#}bn] [expression/{${}c_expression{$}}] [break_action]",
    "  {B}REAK [{#}bn] {R}(read)/{W}(write)/{RW}(access) reg/addr[_block] [break_action]]",
    "  {B}REAK [{#}bn] {DR}(dma read)/{DW}(dma write)/{DRW}(dma access) addr[_block] [break_action]",
    "  {B}REAK [{#}bn[,bn,...]] {OFF}/{E}(enable)/{D}(disable)",
    "    [break_action] = [{H}(halt)/{In}(increment CNTn)/{N}(note)/{S}(show)/{X} [command]]",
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
    "  {DE}VICE [dev_num [device_type/{ON}/{OFF}/{X}]]",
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
    "  {RE}SET {S}(state)/{D}(device) [{M}n]",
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

}  // namespace DSP_NS
