// Items that several command dialogs fill or read the same way (the
// pattern itself is cmd_dialog.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/cmd_dialog.h"

namespace DSP_NS {

struct device_type;

// A memory-space list: the block names of a device type (the current
// one by default) in block order, a name once however many blocks it
// spans (the command takes the name, the address picks the block);
// finished (row 0 selected).
void dlg_fill_blocks(kit::list* l);
void dlg_fill_blocks(kit::list* l, const device_type* t);
// A register list: for each register group of the current device type,
// its rows in name order with the group's suffix, leaving out the rows the
// displays never show and those whose value format lacks any bit of need;
// finished. The number of rows.
int dlg_fill_register_names(kit::list* l, uint32_t need);
// The Fractional and Floating_Point toggles of a radix group: the
// floating-point family offers the second, every other family the first.
void dlg_fraction_or_float(kit::dialog* d, const char* radix_group);
// An address range from two fields: "start", or "start..end".
std::string dlg_range(kit::dialog* d, const char* start, size_t start_max, const char* end,
                      size_t end_max);
// Runs a template of two "%s": the word of the choice group's index (""
// beyond count) and a text field's text (cut to max); the check-and-run
// step's result.
int dlg_run_word_text(kit::dialog* d, const char* tmpl, const char* choice,
                      const char* const* words, int count, const char* field, size_t max);
// A file chooser's apply callback for a dialog's file-name field: puts the
// chosen path into the field of the shown dialog. A path longer than the
// field takes, or with a blank or ";", is refused with a notice (0).
int dlg_take_path(cmd_dialog* cd, const char* field, size_t max, const char* path);
// A file name typed into a dialog's field goes into the line as one word:
// one with a blank or ";" (the line would split or cut it) is refused with
// the file choosers' notice. true when it may stand in the line.
bool dlg_file_name_ok(const std::string& name);

// Whether counts go by source lines on the current device: it shows
// source (its view mode) or has a Source window open.
bool dlg_counts_lines();
// The stop part of a Go dialog: To/Break_Num gets a row "#`n" for every
// enabled breakpoint of the current device (finished); Go_Break enables To,
// or is disabled when there is no row; From/Go_From's Location enables the
// start address and its label.
void dlg_fill_go_stops(kit::dialog* d);
// The start word of a Go dialog: "r" from reset, else the address (may be
// empty: the current pc).
std::string dlg_go_start(kit::dialog* d);
// Whether the Go dialog's line names a breakpoint to stop at.
bool dlg_go_stops(kit::dialog* d);

}  // namespace DSP_NS
