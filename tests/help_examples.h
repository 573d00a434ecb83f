// The examples a help page shows: every highlighted run of a page line, as
// the session shows it, that begins with a command's full name. Shared by
// the tests of both configurations, which check that each one is accepted.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace help_test {

// The highlighted runs of one line with markup: "{" and "}" switch the
// highlight, "$" before a brace makes the brace a plain character.
inline std::vector<std::string> bright_runs(const char* line) {
  std::vector<std::string> runs;
  std::string run;
  bool bright = false;
  for (const char* p = line; *p; p++) {
    char c = *p;
    if (c == '$' && (p[1] == '{' || p[1] == '}')) {
      c = *++p;
    } else if (c == '{' || c == '}') {
      bool on = c == '{';
      if (bright && !on && !run.empty()) runs.push_back(run);
      if (on != bright) run.clear();
      bright = on;
      continue;
    }
    if (bright) run += c;
  }
  if (bright && !run.empty()) runs.push_back(run);
  return runs;
}

// The lines of a null-terminated page (a topic's; a command's page is
// help_page's).
inline std::vector<std::string> lines_of(const char* const* page) {
  std::vector<std::string> out;
  for (const char* const* l = page; l && *l; l++) out.emplace_back(*l);
  return out;
}

// The examples of a page: runs whose first word is_command accepts.
inline std::vector<std::string> examples(const std::vector<std::string>& page,
                                         const std::function<bool(const std::string&)>& is_command) {
  std::vector<std::string> out;
  for (const std::string& l : page)
    for (const std::string& r : bright_runs(l.c_str())) {
      std::string first = r.substr(0, r.find(' '));
      if (is_command(first)) out.push_back(r);
    }
  return out;
}

// A configuration's own lines of a shared page show only where the page
// marks their place: the titles of the pages of own parts that are on no
// command of the table or carry no mark.
template <class Record, class Own>
std::vector<std::string> own_lines_astray(const Record* const* table, int count, const Own* own,
                                          int own_count, const char* mark) {
  std::vector<std::string> astray;
  for (int i = 0; i < own_count; i++) {
    bool in_table = false, marked = false;
    for (int k = 0; k < count; k++) in_table |= table[k]->help == own[i].page;
    for (const char* const* l = own[i].page; *l; l++) marked |= *l == mark;
    if (!in_table || !marked) astray.emplace_back(own[i].page[0]);
  }
  return astray;
}

// Three frames of a C call stack hung on a device's state, innermost
// selected, for the examples that count frames.
template <class Frame, class State>
void hang_frames(Frame (&f)[3], char* text, State& st) {
  for (int i = 0; i < 3; i++) {
    f[i].text = text;
    f[i].next = i < 2 ? &f[i + 1] : nullptr;
    f[i].prev = i > 0 ? &f[i - 1] : nullptr;
  }
  st.frames = &f[0];
  st.frames_last = &f[2];
  st.frame_selected = &f[0];
}

}  // namespace help_test
