// The Command window: the command line with completion and '?' help, the
// prompt, the error and help lines that the core fills, and the history as
// a list whose lines can be edited and run again; its window command
// wcommand and the command-line hooks of the front end.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/editor.h"
#include "cmd/help.h"
#include "cmd/macro.h"
#include "gui/cmdline.h"
#include "gui/gui.h"
#include "gui/incell.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

constexpr int HELP_MAX = 99;
constexpr int ERROR_MAX = 89;
constexpr size_t LINE_TEXT_MAX = 254;
// History lines the Command window shows when it opens without a saved place.
constexpr int DEFAULT_HISTORY_ROWS = 6;

struct command_win {
  bool open = false;
  kit::dialog* dialog = nullptr;
  kit::field* line = nullptr;
  kit::list_view* history = nullptr;
  kit::text_view* help = nullptr;
  kit::text_view* error = nullptr;
  kit::label* prompt = nullptr;
  // The markup the help and error lines show. A line is drawn only when
  // its text changes: every replayed or command-file line shows the
  // prompt, and a layout of many windows drew the same hint again for each.
  std::string help_shown, error_shown;
  // While the help line's texts are measured: they are kept, not shown.
  bool measuring = false;
  // Completion: the first word was completed to a command's name.
  bool completing = false;
  std::string topic;
  size_t completed_len = 0;
  // A refused line as the field keeps it, its control characters shown as
  // '?': the same line returned again is refused again, not run with real
  // '?' characters the user never gave.
  std::string refused;
};
command_win cw;

char help_text[HELP_MAX + 1];
char error_text[ERROR_MAX + 1];

const kit::style plain_style{kit::black, false};
const kit::style bright_style{kit::red, false};

void show_markup(kit::text_view* t, std::string& shown, const char* text) {
  if (shown == text) return;
  shown = text;
  t->clear();
  gui_insert_markup(text, t, bright_style);
}

void end_completion() {
  cw.completing = false;
  cw.topic.clear();
  cw.completed_len = 0;
}

// Empties the command line once the key that asked for it is handled.
void post_empty_line() {
  if (!cw.dialog) return;
  kit::post(
      [] {
        if (cw.line) cw.line->set_text("");
      },
      0, 1, cw.dialog);
}

// Completes the first word of the text; the completed word's length.
size_t complete_first_word(std::string& text) {
  size_t end = text.find_first_of(" \t");
  std::string word = text.substr(0, end);
  std::string rest = end == std::string::npos ? "" : text.substr(end);
  char buf[LINE_MAX_CHARS];
  snprintf(buf, sizeof buf, "%s", word.c_str());
  cw.topic = cmd_complete_name(buf);
  text = std::string(buf) + rest;
  if (text.size() > LINE_TEXT_MAX) text.resize(LINE_TEXT_MAX);
  return strlen(buf);
}

// A window the command opened or raised took the keyboard from the command
// line: it goes back there, and the windows stay stacked as the command
// left them (what it opened or raised in front, the others as the user had
// them), although the Command window becomes the active one.
void give_keyboard_back() {
  kit::doc_area* area = cw.dialog->area();
  std::vector<kit::dialog*> order;
  if (area) order = area->stacking();
  cw.line->focus();
  if (area) area->restack(order);
}

// Runs a line typed or edited in the window. from_line: Return in the
// command line (the field follows: emptied, or kept with the cursor at the
// error). The line is taken as the consoles take theirs: a control
// character (a pasted one) refuses it, since the field shows it as a blank
// and the line would run as another one.
void run_text(const std::string& typed, bool from_line) {
  char line[CMD_LINE_BYTES];
  cmd_line_cut cut(line, sizeof line);
  for (char c : typed) cut.put(static_cast<unsigned char>(c));
  // (the blanks the cut skipped, for columns in the typed text)
  size_t lead = 0;
  while (lead < typed.size() && isspace(static_cast<unsigned char>(typed[lead]))) lead++;
  const char* refusal = cut.refusal();
  const bool again = !refusal && from_line && !cw.refused.empty() && typed == cw.refused;
  if (again) refusal = cmd_line_control_text;
  if (from_line) cw.refused.clear();
  if (!refusal && cmd_parse_line(line, 1)) {
    gui_screen_set_hold(1);
    gui_run_checked(line);
    if (gui_quitting) return;
    dev_make_current(cur_device);
    if (from_line) {
      ses_show_prompt();
      if (cw.open) {
        cw.prompt->set_text(gui_prompt_text());
        cw.line->set_text("");
        give_keyboard_back();
      }
      end_completion();
    }
  } else if (refusal) {
    ses_set_error_line(refusal);
    // The line stays with its control characters shown as '?', the cursor
    // on the first, so that what is run next is what the field shows.
    if (from_line && cw.open) {
      if (again) {
        cw.refused = typed;  // (the field holds it still)
      } else {
        cw.line->set_text(std::string(typed, 0, lead) + line);
        cw.line->set_cursor(int(lead) + (cut.control_col < 0 ? 0 : cut.control_col));
        if (refusal == cmd_line_control_text) cw.refused = cw.line->text();
      }
    }
  } else if (from_line && cw.open) {
    char shown[LINE_MAX_CHARS];
    snprintf(shown, sizeof shown, "%s", typed.c_str());
    // The line is a field of its own, as wide as a command line may be.
    int col = cmd_show_parse_error(shown, LINE_MAX_CHARS - 1) + int(lead);
    cw.line->set_text(typed);
    cw.line->set_cursor(col < int(typed.size()) ? col : int(typed.size()));
  } else {
    char shown[LINE_MAX_CHARS];
    snprintf(shown, sizeof shown, "%s", typed.c_str());
    cmd_show_parse_error(shown);
  }
  if (view_window* s = win_find(WIN_SESSION))
    if (s->update) s->update(s->dialog, 0);
}

void line_return(kit::field* f) {
  std::string text = f->text();
  if (text.size() > LINE_TEXT_MAX) text.resize(LINE_TEXT_MAX);
  if (!cw.completing) {
    if (text.empty()) {
      text = gui_history_entry(0);
      f->set_text(text);
    } else {
      complete_first_word(text);
    }
  }
  run_text(text, true);
}

void line_cancel(kit::field*) {
  ses_show_prompt();
  post_empty_line();
  end_completion();
}

void line_key(kit::field* f, int key) {
  std::string text = f->text();
  int cur = f->cursor();
  if (cw.completing && text.size() <= cw.completed_len) {
    // Deleting back into the completed name takes the whole line back.
    line_cancel(f);
    return;
  }
  if (key == '?') {
    int depth = 0;
    for (int i = 0; i < cur - 1 && i < int(text.size()); i++)
      depth += text[size_t(i)] == '{' ? 1 : text[size_t(i)] == '}' ? -1 : 0;
    if (depth != 0) return;  // a '?' of a C expression
    if (cw.completing && !cw.topic.empty())
      help_show_topic(cw.topic.c_str());
    else
      help_list_commands();
    if (cur > 0 && cur <= int(text.size()) && text[size_t(cur - 1)] == '?') {
      text.erase(size_t(cur - 1), 1);
      f->set_text(text);
      f->set_cursor(cur - 1);
    }
    return;
  }
  if (key != ' ') return;
  if (cur <= 1 && f->selection_end() <= 1 && text.size() >= 1 && text[0] == ' ' &&
      text.find_first_not_of(' ') != std::string::npos) {
    // A blank typed at the start of a line: start again.
    ses_show_prompt();
    post_empty_line();
    end_completion();
    return;
  }
  if (text == " ") {
    f->set_text("");
    ses_help_hint(1);
    return;
  }
  if (!cw.completing) {
    if (cur > 0 && cur <= int(text.size())) text.erase(size_t(cur - 1), 1);
    size_t len = complete_first_word(text);
    if (len >= text.size())
      text += ' ';
    cw.completed_len = len;
    cw.completing = true;
    f->set_text(text);
    f->set_cursor(int(len) + 1);
    return;
  }
  if (cur >= 2 && text[size_t(cur - 2)] == ' ') {
    text.erase(size_t(cur - 1), 1);
    f->set_text(text);
    f->set_cursor(cur - 1);
    ses_help_hint(1);
  }
}

// Return in an edited history line runs it; the command line is left alone.
void history_apply(incell* e) {
  if (!incell_editing(e)) return;
  std::string text = e->list->edit_field()->text();
  if (text.size() > LINE_TEXT_MAX) text.resize(LINE_TEXT_MAX);
  incell_set_editing(e, false);
  run_text(text, false);
}

// Every history line may be edited.
const incell_class history_class = [] {
  incell_class c = incell_derive("historyincell");
  c.commit_edit = history_apply;
  return c;
}();

void win_command_busy(kit::dialog* d, int busy) { d->set_sensitive(!busy); }

void win_command_update(kit::dialog*, int value) {
  if (!cw.open) return;
  kit::list_view* lv = cw.history;
  incell_set_editing(incell_of(lv), false);
  // The rows are rewritten where they differ, not taken out and put back:
  // every line of a command file updates this window, and the list laid
  // itself out again for each though its lines had not changed (a command
  // file's lines go into no history). A selection went with the rows.
  int n = gui_history_count();
  lv->clear_selection();
  lv->set_rows(n);
  for (int i = 0; i < n; i++) lv->set_cell(n - 1 - i, 0, gui_history_entry(i));
  if (n > 0) {
    lv->set_current(n - 1, 0);
    lv->scroll_to(n - 1, 0);
  }
  cw.prompt->set_text(gui_prompt_text());
  if (value == 1) lv->set_row_height(lv->get_font().line_height() + 2 * lv->cell_margin());
}

void win_command_close(kit::dialog* d) {
  gui_release_window(d);
  if (cw.dialog == d) {
    incell_detach(cw.history);
    cw.error->clear();
    cw.help->clear();
    cw.history->clear();
    cw = command_win{};
  }
  win_record_free(win_record(d));
  d->set_data(nullptr);
  d->destroy();
}

// The widest text the help line shows: the hints between prompts and every
// command's syntax lines, as the help line lays them out. Each is measured
// as the line would show it, without being put into the line: shaping and
// laying out each of them in the line cost more than the rest of the
// start-up together.
int widest_help_line() {
  const kit::font f = cw.help->get_font();
  int widest = 0;
  auto measure = [&](const char* text) { widest = std::max(widest, f.text_width(gui_markup_plain(text))); };
  cw.measuring = true;
  ses_show_prompt();
  const std::string first = help_text;
  for (int i = 0; i < 64; i++) {
    measure(help_text);
    ses_help_hint(1);
    if (first == help_text) break;
  }
  for (int i = 0; i < cmd_table_count; i++)
    for (const char* const* l = cmd_table[i]->syntax; l && *l; l++) measure(*l);
  cw.measuring = false;
  ses_show_prompt();
  return widest;
}

// Without a saved place: below the Session window (at the bottom without
// one), at least as wide as it and as the help line's longest text, tall
// enough for DEFAULT_HISTORY_ROWS lines of history; the main window grows
// for it where its screen has room, and it stays whole inside the main
// window's visible area. Where the area cannot hold both windows so, the
// Session window's foot, where the session writes its newest lines, stays
// in view above it: the Command window gives up history rows (down to its
// smallest height) so that the Session window keeps a third of the area,
// and the Session window ends where the Command window starts.
void place_default(kit::dialog* d) {
  kit::doc_area* area = d->area();
  if (!area) {
    d->place(kit::place_at::start, kit::place_at::end);
    return;
  }
  kit::placement p = d->get_placement();
  int vh = area->view_height();
  int w = p.w + std::max(0, widest_help_line() + 4 - cw.help->line_width());
  int h = p.h + (DEFAULT_HISTORY_ROWS - cw.history->visible_rows()) * cw.history->row_height();
  int y = vh;
  view_window* s = win_find(WIN_SESSION);
  kit::dialog* session = s && s->dialog->area() == area ? s->dialog : nullptr;
  kit::placement sp;
  if (session) {
    sp = session->get_placement();
    w = std::max(w, sp.w);
    y = sp.y + sp.h;
  }
  // Only the Session and this window in the main window: the default
  // layout, for which the main window may grow.
  if (y + h > vh && y < vh && area->adopted().size() == 2)
    if (kit::dialog* main = gui_main_dialog()) vh += main->grow_height(y + h - vh);
  w = std::min(w, area->view_width());
  if (session && y + h > vh) {
    int keep = std::max(session->min_height(), vh / 3);
    h = std::max(std::min(h, vh - sp.y - keep), d->min_height());
  }
  h = std::min(h, vh);
  y = std::max(0, std::min(y, vh - h));
  if (session && y < sp.y + sp.h && y - sp.y >= session->min_height())
    session->set_placement({sp.x, sp.y, sp.w, y - sp.y, false});
  d->set_placement({0, y, w, h, false});
}

void cmd_wcommand_open(char*) {
  if (view_window* w = win_find(WIN_COMMAND)) {
    w->dialog->raise();
    return;
  }
  kit::dialog* d = kit::dialog_load("Command");
  view_window* w = win_record_new(WIN_COMMAND, -1, 0);
  if (!w) {
    d->destroy();
    return;
  }
  // Every item before the window is taken for the command window's: a
  // resource that lacks one refuses the window (gui_guarded) and leaves cw
  // alone.
  command_win c;
  c.open = true;
  c.dialog = d;
  c.line = d->get<kit::field>("Command_Line");
  c.history = d->get<kit::list_view>("Command_History");
  c.help = d->get<kit::text_view>("Help_Line");
  c.error = d->get<kit::text_view>("Error_Line");
  c.prompt = d->get<kit::label>("Command_Prompt");
  cw = c;
  win_attach(w, d, cw.history, win_command_busy, win_command_update, win_command_close,
             [](kit::dialog* dd) {
               if (cw.dialog != dd) return;
               incell_set_editing(incell_of(cw.history), false);
               // Restored from maximised by the buttons of the menu bar, the
               // window stays the active one with the keyboard on none of
               // its lines: the command line takes it once the click is done.
               // Made smaller, the history still shows its newest line, where
               // the next line goes, once its list has its new size (the
               // frame is resized before what it holds).
               kit::post(
                   [] {
                     if (!cw.open) return;
                     if (int n = gui_history_count()) cw.history->scroll_to(n - 1, 0);
                     kit::doc_area* a = cw.dialog->area();
                     if (a && a->active() == cw.dialog && cw.dialog->sensitive()) give_keyboard_back();
                   },
                   0, 1, dd);
             });
  cw.help->set_read_only(true);
  cw.error->set_read_only(true);
  cw.line->on_apply = line_return;
  cw.line->on_cancel = line_cancel;
  cw.line->on_key = line_key;
  kit::list_view* lv = cw.history;
  lv->set_columns(1);
  lv->set_column_width(0, 2000);
  lv->set_row_height(lv->get_font().line_height() + 2 * lv->cell_margin());
  incell_attach(lv, &history_class, nullptr);
  win_command_update(d, 0);
  ses_show_prompt();
  cw.prompt->set_text(gui_prompt_text());
  cw.line->set_text("");
  bool placed = gui_adopt_window(d);
  d->open();
  if (!placed) place_default(d);
  // Typing goes to the command line from the start.
  d->raise();
  cw.line->focus();
}

void cmd_wcommand_off(char*) { win_close_matching(WIN_COMMAND, FE_EVERY_DEVICE, -1); }

}  // namespace

GUI_WINDOW_ACTIONS(wcommand);

const cmd_action* cmd_wcommand_recognise() { return win_recognise_open_off(cmd_wcommand_actions); }

// ---- command-line hooks ----

// The help line's second list, after the general hints.
const char* const fe_key_hints[] = {"{^A}=sel-ln", nullptr};

int fe_read_key() { return 1; }
void fe_wait_key() {}

int fe_set_help_line(const char* text) {
  snprintf(help_text, sizeof help_text, "%s", text ? text : "");
  if (cw.open && !cw.measuring) show_markup(cw.help, cw.help_shown, help_text);
  return 1;
}

int fe_set_error_line(const char* text) {
  snprintf(error_text, sizeof error_text, "%s", text ? text : "");
  if (cw.open)
    show_markup(cw.error, cw.error_shown, error_text);
  else if (error_text[0])
    fe_report_error(error_text);
  return 1;
}

void fe_show_prompt() {
  if (cw.open) cw.prompt->set_text(gui_prompt_text());
}

void gui_command_file_ended() { gui_command_take_keyboard(); }

void gui_command_take_keyboard() {
  if (cw.open) give_keyboard_back();
}

// Tests and the menus: the Command window's items.
kit::field* gui_command_line() { return cw.open ? cw.line : nullptr; }
kit::list_view* gui_command_history() { return cw.open ? cw.history : nullptr; }
const char* gui_help_line_text() { return help_text; }
const char* gui_error_line_text() { return error_text; }

}  // namespace DSP_NS
