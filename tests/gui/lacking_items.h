// Dialogs whose resource file lacks an item they read: each item of a
// dialog's rows in the resource lint table (lint_test.cpp), renamed in
// turn as a damaged file would name it, gives a notice naming the dialog,
// its file and the item, whether the dialog reads it as it opens or only
// at Ok; the dialog is refused (it is not shown afterwards) and the
// program goes on. Both programs' tests walk their own dialogs.
#pragma once
#include <algorithm>

#include "gui_env_common.h"

namespace lacking {

using namespace gui_env;

enum : int { dbg = 1, sim = 2, both = 3 };
struct want {
  int programs;
  const char* dialog;
  const char* path;
  const char* kind;
};
inline const want rows[] = {
#include "lint_rows_dlg1.h"
#include "lint_rows_dlg2.h"
#include "lint_rows_simdlg47.h"
};

// A dialog as the user opens it and fills it in: what shows it (its
// selector issued), and fills that have its Ok read each item it reads
// (one for each branch of what it reads; none: Ok as it opens). A fill
// leaves out what the dialog lacks.
struct use {
  const char* dialog;
  std::function<void()> show;
  std::vector<std::function<void(kit::dialog*)>> fills;
};
inline std::function<void()> selector(const char* name) {
  return [name] { kit::command_issue(name); };
}

inline kit::dialog* shown(const std::string& name) {
  for (kit::dialog* d : kit::windows())
    if (d->name() == name && d->alive() && d->is_open()) return d;
  return nullptr;
}

// Rows the table has of items the program does not ask for by name: a
// choice's toggles (read by their place in it) and a dialog's Ok or Close
// button (pressed by its role; the dialogs' tests press it by name).
inline bool asked_by_name(const want& w) {
  std::string path = w.path, kind = w.kind;
  if (kind == "button" && (path == "Ok" || path == "Close")) return false;
  size_t slash = path.rfind('/');
  if (kind != "toggle" || slash == std::string::npos) return true;
  for (const want& g : rows)
    if (std::string(g.dialog) == w.dialog && g.path == path.substr(0, slash) &&
        std::string(g.kind) == "choice")
      return false;
  return true;
}

// The program's rows of the dialog whose item no notice named, or whose
// dialog was still shown after the notice ("Dialog/path: why");
// after_each puts the program back after each try (a run stopped).
inline std::vector<std::string> faults(int program, const use& u, const std::function<void()>& after_each) {
  std::vector<std::string> found;
  bool any = false;
  for (const want& w : rows) {
    if (!(w.programs & program) || std::string(w.dialog) != u.dialog || !asked_by_name(w)) continue;
    any = true;
    const std::string path = w.path, last = path.substr(path.rfind('/') + 1);
    const std::string lacking = last + "_Lacking";
    const std::string renamed = path.substr(0, path.size() - last.size()) + lacking;
    if (!kit::rename_resource_item(u.dialog, path, lacking)) {
      found.push_back(std::string(u.dialog) + "/" + path + ": not in the resources");
      continue;
    }
    std::vector<std::function<void(kit::dialog*)>> fills = u.fills;
    if (fills.empty()) fills.push_back(nullptr);
    std::string why = "no notice named it";
    for (const auto& fill : fills) {
      kit::modal_log_clear();
      u.show();
      if (kit::dialog* d = shown(u.dialog)) {
        // The user's fill leaves out what the dialog lacks.
        try {
          if (fill) fill(d);
        } catch (const kit::error&) {
        }
        d->key_return();
      }
      kit::process_events();
      bool named = false;
      for (const kit::modal_record& r : kit::modal_log())
        named = named || (r.kind == "notice" && has(r.text, "dialog \"" + std::string(u.dialog) + "\"") &&
                          has(r.text, "\"" + last + "\"") && has(r.text, ".vr"));
      if (named) why = shown(u.dialog) ? "still shown after the notice" : "";
      if (kit::dialog* d = shown(u.dialog)) d->destroy();
      kit::process_events();
      after_each();
      if (named) break;
    }
    if (!why.empty()) found.push_back(std::string(u.dialog) + "/" + path + ": " + why);
    kit::rename_resource_item(u.dialog, renamed, last);
  }
  if (!any) found.push_back(std::string(u.dialog) + ": no rows in the table");
  return found;
}

// The dialogs of the table's rows that mine() takes that no use tries,
// so that a dialog added to the resources is not left out of the walk.
inline std::vector<std::string> untried(const std::function<bool(int programs)>& mine,
                                        const std::vector<use>& uses) {
  std::vector<std::string> left;
  for (const want& w : rows) {
    if (!mine(w.programs)) continue;
    bool tried = false;
    for (const use& u : uses) tried = tried || std::string(u.dialog) == w.dialog;
    if (!tried && std::find(left.begin(), left.end(), w.dialog) == left.end()) left.push_back(w.dialog);
  }
  return left;
}

}  // namespace lacking
