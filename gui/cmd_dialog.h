// The command dialogs: forms that compose one line of the command language
// from the values a user sets, check it with cmd_parse_line (line, 1) and
// run it with gui_execute, exactly as if it had been typed. Every command
// dialog of both GUI programs follows this one pattern:
//
// - one static cmd_dialog per dialog (its resource, fill and apply, and its
//   state), and a show function without arguments that calls dlg_show;
// - at most one instance: showing a shown dialog changes nothing;
// - input-modal without blocking: user input goes to the dialog only, but
//   the event loop, the run poll and the command-file continuation go on;
// - fill runs at every opening (and after a multiple-selection apply);
// - apply composes the line (dlg_compose), then dlg_check_run; Ok closes
//   the dialog only when apply returned 1;
// - a close (Cancel, the close box, Ok) is refused while the dialog's apply
//   runs, and the dialog is destroyed from a posted event.
#pragma once
#include <cstdarg>
#include <functional>
#include <initializer_list>
#include <string>

#include "base/config.h"
#include "gui/kit/kit.h"

namespace DSP_NS {

struct cmd_dialog {
  const char* resource;          // the layout's name in the resource file
  void (*fill)(kit::dialog* d);  // sets items from the current device; null: the layout's values
  int (*apply)(kit::dialog* d);  // 1 when a line was accepted and run
  unsigned flags;                // DLG_RAISE_AFTER_APPLY
  // State, one per dialog.
  int open;              // from show until the close handler ran
  int applying;          // inside the apply handler
  // The shown dialog, null when closed; a reference, since the kit may be
  // shut down and started again behind the pattern's back (tests).
  kit::dialog_ref dialog;
};

// A window-opening dialog brings itself to the front again after a
// successful apply: the command has just opened a window over it.
constexpr unsigned DLG_RAISE_AFTER_APPLY = 1;

// Shows the dialog: loads its layout, installs the apply and close
// handlers, makes it input-modal, fills it, centres it on the screen and
// opens it without waiting. Nothing happens while it is shown already.
void dlg_show(cmd_dialog* cd);
// The dialog while it is shown, else null.
kit::dialog* dlg_shown(const cmd_dialog* cd);

// ---- composing a line ----

// Formats a line from a template into line (LINE_MAX_CHARS). A line longer
// than a command line is refused (reported) rather than run cut short: 0.
int dlg_compose(char* line, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A text field's text, cut to max characters.
std::string dlg_text(kit::dialog* d, const char* path, size_t max);
// An integer field's value ("%d").
int dlg_int(kit::dialog* d, const char* path);
// The selected row of a single-selection list, cut to max ("" for none).
std::string dlg_selected(kit::dialog* d, const char* path, size_t max);
// A choice group's index (-1 when no toggle is on).
int dlg_index(kit::dialog* d, const char* path);
// The word of a choice index from a table of count words; "" beyond it.
const char* dlg_word(int index, const char* const* words, int count);

// ---- running it ----

// The check-and-run step on the current device: checks the line with
// cmd_parse_line (line, 1); accepted, runs it (gui_run_checked: a device
// that runs refuses commands that need it stopped); refused, reports the
// check's error text with fe_report_error. 1 accepted, 0 refused.
int dlg_check_run(const char* line);
// The check-and-run step; when the line ran, the dialog's "Number" field
// then shows next (), the number its next apply defines, unless the line
// closed the dialog.
int dlg_check_run_renumber(kit::dialog* d, const char* line, const std::function<int()>& next);
// Multiple-selection apply: the template's "%s" gets the text of each
// selected row of the list in row order, and the check-and-run step runs
// each line; the first refused line ends the walk (0). With refill set,
// the dialog's fill runs again when a line ran and the dialog is still
// shown. 1 when a line ran, 0 when no row was selected.
int dlg_apply_rows(cmd_dialog* cd, kit::list* rows, const char* tmpl, bool refill);
// Runs one composed line on the devices chosen in the dialog's
// Device/Devices list: each chosen device in turn is made current
// (dev_select, which defines an undefined one) and the check-and-run step
// runs there; a refused line ends the walk. None chosen: the current
// device only. The device current before is selected again and the prompt
// redrawn. The result of the last line checked.
int dlg_run_on_devices(kit::dialog* d, const char* line);

// ---- fills ----

// Rows "Dv0" .. "Dv<limit-1>" of the configuration's device limit; the row
// index is the device number.
void dlg_fill_devices(kit::list* l);

// ---- enabling rules ----

// Whenever the toggle changes, the items of on_enables are enabled when it
// is on and disabled when it is off; the items of on_disables the other
// way round. The rule also applies at once.
void dlg_follow_toggle(kit::dialog* d, const char* toggle,
                       std::initializer_list<const char*> on_enables,
                       std::initializer_list<const char*> on_disables);
// The same for a choice group: whenever one of its toggles changes, the
// items are enabled exactly when the toggle that is on is one of those
// named in when (by toggle name).
void dlg_follow_choice(kit::dialog* d, const char* choice, std::initializer_list<const char*> when,
                       std::initializer_list<const char*> items);

}  // namespace DSP_NS
