// The command dialog pattern: show, fill, the check-and-run step, the
// multiple-selection apply, the walk over chosen devices, the close that a
// running apply refuses, and the enabling rules of toggles.
#include "gui/cmd_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "gui/gui.h"
#include "model/device.h"
#include "core/dev_life.h"
#include "cmd/macro.h"

namespace DSP_NS {

namespace {

// A close asked for while the dialog's own apply runs (a command it ran
// opened a notice, whose nested loop delivered the close) is refused: the
// handler still on the stack keeps using the dialog.
bool dlg_close(cmd_dialog* cd, kit::dialog* d) {
  if (cd->applying) return true;
  if (!cd->open || cd->dialog.get() != d) return false;
  cd->open = 0;
  cd->dialog = nullptr;
  // Destroyed once the current event is handled: kit code of this very
  // close still runs for it.
  kit::post([d] { d->destroy(); }, 0, 1, d);
  return false;
}

bool dlg_apply(cmd_dialog* cd, kit::dialog* d) {
  int was = cd->applying;
  cd->applying = 1;
  int ok = cd->apply ? cd->apply(d) : 0;
  cd->applying = was;
  if (ok && (cd->flags & DLG_RAISE_AFTER_APPLY) && dlg_shown(cd) == d) d->raise();
  return ok != 0;
}

void set_items(kit::dialog* d, const std::vector<std::string>& items, bool on) {
  for (const std::string& path : items) d->item_at(path)->set_enabled(on);
}

}  // namespace

void dlg_show(cmd_dialog* cd) {
  if (dlg_shown(cd)) return;
  kit::dialog* d = kit::dialog_load(cd->resource);
  cd->open = 1;
  cd->applying = 0;
  cd->dialog = d;
  d->on_apply = [cd](kit::dialog* dd) { return dlg_apply(cd, dd); };
  d->on_close = [cd](kit::dialog* dd) { return dlg_close(cd, dd); };
  d->set_input_modal(true);
  // The window walkers take a dialog's client data as its view-window
  // record: a command dialog has none.
  d->set_data(nullptr);
  if (cd->fill) cd->fill(d);
  d->place(kit::place_at::centre, kit::place_at::centre);
  d->open();
}

kit::dialog* dlg_shown(const cmd_dialog* cd) {
  // A dialog the kit destroyed behind the pattern's back (the kit shut
  // down and started again) counts as closed.
  return cd->open ? cd->dialog.get() : nullptr;
}

// ---- composing ----

int dlg_compose(char* line, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, LINE_MAX_CHARS, fmt, ap);
  va_end(ap);
  if (n < 0 || n >= LINE_MAX_CHARS) {
    line[0] = 0;
    fe_report_error(cmd_line_too_long_text);
    return 0;
  }
  return 1;
}

std::string dlg_text(kit::dialog* d, const char* path, size_t max) {
  return d->get<kit::field>(path)->text().substr(0, max);
}

int dlg_int(kit::dialog* d, const char* path) { return d->get<kit::field>(path)->int_value(); }

std::string dlg_selected(kit::dialog* d, const char* path, size_t max) {
  return d->get<kit::list>(path)->selected_text().substr(0, max);
}

int dlg_index(kit::dialog* d, const char* path) { return d->get<kit::choice>(path)->index(); }

const char* dlg_word(int index, const char* const* words, int count) {
  return index >= 0 && index < count ? words[index] : "";
}

// ---- running ----

int dlg_check_run(const char* line) {
  if (gui_run_line(line)) return 1;
  fe_report_error(cmd_error_text);
  return 0;
}

int dlg_check_run_renumber(kit::dialog* d, const char* line, const std::function<int()>& next) {
  kit::dialog_ref keep = d;
  int ok = dlg_check_run(line);
  if (ok && keep) d->get<kit::field>("Number")->set_int(next());
  return ok;
}

int dlg_apply_rows(cmd_dialog* cd, kit::list* rows, const char* tmpl, bool refill) {
  kit::dialog* d = rows->owner_dialog();
  // The rows are read before the first line runs: a command may refill the
  // list meanwhile.
  std::vector<std::string> texts;
  for (int r : rows->selected_rows()) texts.push_back(rows->text(r));
  const char* mark = strstr(tmpl, "%s");
  int ran = 0;
  for (const std::string& t : texts) {
    std::string composed = mark ? std::string(tmpl, size_t(mark - tmpl)) + t + (mark + 2) : tmpl;
    char line[LINE_MAX_CHARS];
    if (!dlg_compose(line, "%s", composed.c_str())) return 0;
    if (!dlg_check_run(line)) return 0;
    ran = 1;
  }
  if (ran && refill && cd->fill && dlg_shown(cd) == d) cd->fill(d);
  return ran;
}

int dlg_run_on_devices(kit::dialog* d, const char* line) {
  kit::list* l = d->get<kit::list>("Device/Devices");
  std::vector<int> chosen = l->selected_rows();
  if (chosen.empty()) return dlg_check_run(line);
  int keep = cur_device;
  int result = 0;
  for (int n : chosen) {
    if (n < 0 || n >= DEV_LIMIT) continue;
    dev_select(n);
    result = dlg_check_run(line);
    if (!result || gui_quitting) break;
  }
  if (gui_quitting) return result;
  dev_select(keep);
  ses_show_prompt();
  return result;
}

// ---- fills ----

void dlg_fill_devices(kit::list* l) {
  l->clear();
  for (int n = 0; n < DEV_LIMIT; n++) {
    char row[16];
    snprintf(row, sizeof row, "Dv%d", n);
    l->append(row);
  }
}

// ---- enabling rules ----

void dlg_follow_toggle(kit::dialog* d, const char* toggle,
                       std::initializer_list<const char*> on_enables,
                       std::initializer_list<const char*> on_disables) {
  std::vector<std::string> en(on_enables.begin(), on_enables.end());
  std::vector<std::string> dis(on_disables.begin(), on_disables.end());
  auto* t = d->get<kit::toggle>(toggle);
  auto rule = [en, dis](kit::toggle* tt) {
    kit::dialog* dd = tt->owner_dialog();
    set_items(dd, en, tt->on());
    set_items(dd, dis, !tt->on());
  };
  t->on_change = rule;
  rule(t);
}

void dlg_follow_choice(kit::dialog* d, const char* choice, std::initializer_list<const char*> when,
                       std::initializer_list<const char*> items) {
  std::vector<std::string> names(when.begin(), when.end());
  std::vector<std::string> targets(items.begin(), items.end());
  auto* c = d->get<kit::choice>(choice);
  // Judged from the group as a whole: the toggle turning off and the one
  // turning on are notified in either order.
  auto rule = [c, names, targets](kit::toggle*) {
    int i = c->index();
    bool on = false;
    if (i >= 0)
      for (const std::string& n : names) on = on || c->toggles()[size_t(i)]->name() == n;
    set_items(c->owner_dialog(), targets, on);
  };
  for (kit::toggle* t : c->toggles()) t->on_change = rule;
  rule(nullptr);
}

}  // namespace DSP_NS
