// Help: a document made at build time from the help texts of the command
// table (every command's syntax lines, then every command's page), kept
// beside the program and shown in a window of the program's own.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/help.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/menu.h"
#include "gui/view_window.h"

namespace DSP_NS {

namespace {

kit::dialog_ref help_dlg;

// Bright text of the help, as the session draws it.
const kit::style bright{kit::red, false};

// A document larger than this is not ours.
constexpr long HELP_MAX_BYTES = 4L << 20;

bool read_document(const std::string& path, std::string* text) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > HELP_MAX_BYTES)
    return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  *text = s.str();
  return !f.bad();
}

void fill(kit::text_view* t, const std::string& text) {
  t->clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    gui_insert_markup(line.c_str(), t, bright);
    t->insert("\n");
    at = end + 1;
  }
  t->scroll_to_top();
}

}  // namespace

std::string gui_help_path() {
  // The resource file stands beside the program: so does the help.
  std::string res = kit::started() ? kit::app_resources().path() : std::string();
  size_t slash = res.rfind('/');
  std::string dir = slash == std::string::npos ? kit::program_dir() : res.substr(0, slash);
  std::string name = gui_cfg.product;
  for (char& c : name) c = char(tolower(static_cast<unsigned char>(c)));
  return dir + "/" + name + "help.hlp";
}

kit::dialog* gui_help_window() {
  return help_dlg.get();
}

int gui_help_show() {
  std::string path = gui_help_path();
  std::string text;
  if (!read_document(path, &text)) {
    std::string msg = "Help file not found: " + path;
    fe_report_error(msg.c_str());
    return 0;
  }
  if (kit::dialog* d = gui_help_window()) {
    d->raise();
    return 1;
  }
  kit::dialog* d = kit::dialog_load("Help");
  d->set_title(gui_product_title() + " Help");
  fill(d->get<kit::text_view>("Help_Text"), text);
  d->on_close = [](kit::dialog* dd) {
    dd->destroy();  // help_dlg reads null from here on
    return false;
  };
  help_dlg = d;
  d->place(kit::place_at::centre, kit::place_at::centre);
  d->open();
  return 1;
}

bool gui_help_write(const char* path) {
  std::string out;
  auto put = [&out](const char* line) {
    out += line ? line : "";
    out += '\n';
  };
  std::string title = std::string("{DSP ") + gui_cfg.product + " COMMANDS}";
  for (char& c : title) c = char(toupper(static_cast<unsigned char>(c)));
  put(title.c_str());
  put("");
  for (int i = 0; i < cmd_table_count; i++)
    for (const char* const* s = cmd_table[i]->syntax; s && *s; s++) put(*s);
  // Commands that share a page show it once.
  for (int i = 0; i < cmd_table_count; i++) {
    const char* const* page = cmd_table[i]->help;
    bool seen = false;
    for (int k = 0; k < i && !seen; k++) seen = cmd_table[k]->help == page;
    if (!page || seen) continue;
    put("");
    for (const std::string& s : help_page(*cmd_table[i])) put(s.c_str());
  }
  // Written whole beside the old one, then put in its place.
  std::string tmp = std::string(path) + ".new";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path) != 0) {
    remove(tmp.c_str());
    return false;
  }
  return true;
}

void gui_help_reset() { help_dlg = nullptr; }

}  // namespace DSP_NS
