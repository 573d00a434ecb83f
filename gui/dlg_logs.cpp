// The log and redirect dialogs: closing logs, ending redirections of the
// DSP program's standard streams, and redirecting one of them to a file.
// Also the file choosers of dialogs that put the chosen path into a field.
#include <cstdio>
#include <string>

#include "base/dbg_state.h"
#include "base/session.h"
#include "gui/cfg.h"
#include "gui/dlg_items.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/menu.h"
#include "model/device.h"

namespace DSP_NS {

int dlg_take_path(cmd_dialog* cd, const char* field, size_t max, const char* path) {
  kit::dialog* d = dlg_shown(cd);
  if (!d || !path) return 0;
  // The field's text goes into a line as one word: a path it would cut or
  // the line would split is refused.
  if (!gui_chooser_path_ok(path, size_t(LINE_MAX_CHARS - 1) - max)) return 0;
  d->get<kit::field>(field)->set_text(path);
  return 1;
}

bool dlg_file_name_ok(const std::string& name) { return gui_chooser_path_ok(name.c_str(), 0); }

namespace {

// A toggle of a closing dialog: enabled while there is something to close,
// and the line that closes it.
struct closer {
  const char* toggle;
  bool (*open)();
  const char* line;
};

void closers_fill(kit::dialog* d, const closer* c, int n) {
  for (int i = 0; i < n; i++) d->item_at(c[i].toggle)->set_enabled(c[i].open());
}

// Every toggle that is enabled and on closes its thing; a refused line is
// reported and the others still run.
void closers_apply(kit::dialog* d, const closer* c, int n) {
  for (int i = 0; i < n; i++) {
    auto* t = d->get<kit::toggle>(c[i].toggle);
    if (t->enabled() && t->on()) dlg_check_run(c[i].line);
  }
}

// ---- Log_Close ----

const closer logs[] = {
    {"File_Type/Commands", [] { return ses_cmd_log != nullptr; }, "log off c"},
    {"File_Type/Session", [] { return cur_state && cur_state->session_log != nullptr; }, "log off s"},
    {"File_Type/Profile", gui_cfg_profiling, "log off p"},
    {"File_Type/Source", [] { return cur_state && cur_state->log_status_line != 0; }, "log off v"},
};

void log_close_fill(kit::dialog* d) { closers_fill(d, logs, 4); }

int log_close_apply(kit::dialog* d);
cmd_dialog log_close = {"Log_Close", log_close_fill, log_close_apply, 0, 0, 0, nullptr};

// The toggles follow the logs just closed.
int log_close_apply(kit::dialog* d) {
  closers_apply(d, logs, 4);
  if (dlg_shown(&log_close) == d) log_close_fill(d);
  return 1;
}

// ---- Redir_Off ----

bool redirected(int s) { return cur_state && cur_state->redirect_flag[s]; }

const closer redirections[] = {
    {"Streams/Std_In", [] { return redirected(0); }, "redirect stdin off"},
    {"Streams/Std_Out", [] { return redirected(1); }, "redirect stdout off"},
    {"Streams/Std_Err", [] { return redirected(2); }, "redirect stderr off"},
};

void redir_off_fill(kit::dialog* d) { closers_fill(d, redirections, 3); }

int redir_off_apply(kit::dialog* d) {
  closers_apply(d, redirections, 3);
  return 1;
}

cmd_dialog redir_off = {"Redir_Off", redir_off_fill, redir_off_apply, 0, 0, 0, nullptr};

// ---- Redir_Stream ----

int redir_stream_apply(kit::dialog* d);
void redir_stream_fill(kit::dialog* d);
cmd_dialog redir_stream = {"Redir_Stream", redir_stream_fill, redir_stream_apply, 0, 0, 0, nullptr};

int redir_stream_chosen(kit::file_chooser*, const char* path) {
  return dlg_take_path(&redir_stream, "File_Name/File_Name", 199, path);
}

void redir_stream_fill(kit::dialog* d) {
  d->get<kit::button>("File_Name/Select_File")->on_activate = [](kit::button*) {
    gui_file_chooser(redir_stream_chosen, 8, 0);
  };
}

int redir_stream_apply(kit::dialog* d) {
  static const char* const words[] = {"stdin", "stdout", "stderr"};
  if (!dlg_file_name_ok(dlg_text(d, "File_Name/File_Name", 199))) return 0;
  return dlg_run_word_text(d, "redirect %s %s", "Stream", words, 3, "File_Name/File_Name", 199);
}

}  // namespace

void dlg_log_close_show() { dlg_show(&log_close); }
void dlg_redir_off_show() { dlg_show(&redir_off); }
void dlg_redir_stream_show() { dlg_show(&redir_stream); }

}  // namespace DSP_NS
