// The profiler's reading of the assembly sources: the ";##" directives and
// the forward reader of source lines.
#include "sim/prof_source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace DSP_NS {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skip_blanks(const char* p) {
  while (*p && blank(*p)) ++p;
  return p;
}

// A name of a directive: a letter, then letters, digits and '_', ending at
// the end, a blank, ',' or the next directive. Anything else makes it no
// name. The cursor moves past what was read.
std::string read_name(const char** cursor) {
  const char* p = skip_blanks(*cursor);
  const char* s = p;
  bool ok = isalpha((unsigned char)*p) != 0;
  while (*p && !blank(*p) && *p != ',' && strncmp(p, ";##", 3) != 0) {
    if (!isalnum((unsigned char)*p) && *p != '_') ok = false;
    ++p;
  }
  *cursor = p;
  if (!ok) return std::string();
  return std::string(s, std::min(size_t(p - s), PROF_DIRECTIVE_NAME_MAX));
}

// After a name: nothing, or a ',' and the keyword. False for a ',' that is
// followed by anything else.
bool read_option(const char** cursor, const char* keyword, bool* given) {
  const char* p = skip_blanks(*cursor);
  *given = false;
  if (*p != ',') return true;
  const char* after = prof_keyword_after(p + 1, keyword);
  if (!after) return false;
  *given = true;
  *cursor = after;
  return true;
}

}  // namespace

const char* prof_keyword_after(const char* text, const char* keyword) {
  const char* p = skip_blanks(text);
  size_t n = strlen(keyword);
  if (strncasecmp(p, keyword, n) != 0) return nullptr;
  return p + n;
}

void prof_parse_directives(const char* text, prof_directive* out) {
  *out = prof_directive();
  for (const char* d = strstr(text, ";##"); d; d = strstr(d, ";##")) {
    d += 3;
    const char* p;
    bool opt = false;
    if (prof_keyword_after(d, "ignore")) {
      out->flags |= PROF_SUB_IGNORE;
    } else if (prof_keyword_after(d, "return")) {
      out->flags |= PROF_SUB_RETURN;
    } else if ((p = prof_keyword_after(d, "enter"))) {
      out->flags |= PROF_SUB_ENTER;
      out->enter = read_name(&p);
      if (!read_option(&p, "any", &opt)) out->invalid = true;
      if (opt) out->flags |= PROF_SUB_ANY;
      d = p;
    } else if ((p = prof_keyword_after(d, "call"))) {
      out->flags |= PROF_SUB_CALL;
      out->call = read_name(&p);
      if (!read_option(&p, "joint_ret", &opt)) out->invalid = true;
      if (opt) out->flags |= PROF_SUB_JOINT;
      d = p;
    }
  }
}

void prof_split_line(const std::string& text, prof_src_line* out) {
  out->statement.clear();
  out->directives.clear();
  out->has_directives = false;
  out->data = false;
  size_t d = text.find(";##");
  if (d != std::string::npos) {
    out->directives = text.substr(d);
    out->has_directives = true;
  }
  size_t p = 0;
  auto word = [&]() {
    while (p < text.size() && blank(text[p])) ++p;
    size_t s = p;
    while (p < text.size() && !blank(text[p])) ++p;
    return text.substr(s, p - s);
  };
  std::string w = word();
  if (!text.empty() && isalpha((unsigned char)text[0])) w = word();
  out->statement = w;
  out->data = w.size() >= 2 && (strncasecmp(w.c_str(), "dc", 2) == 0 ||
                                strncasecmp(w.c_str(), "ds", 2) == 0);
}

void prof_source_reader::start(FILE* f, const std::string& name) {
  close();
  f_ = f;
  name_ = name;
  reached_ = 0;
}

void prof_source_reader::close() {
  if (f_) fclose(f_);
  f_ = nullptr;
  name_.clear();
  reached_ = 0;
}

bool prof_source_reader::next_line(std::string* text) {
  text->clear();
  if (!f_) return false;
  int c;
  bool any = false;
  while ((c = fgetc(f_)) != EOF) {
    any = true;
    if (c == '\n') break;
    text->push_back(char(c));
  }
  if (!any) return false;
  if (!text->empty() && text->back() == '\r') text->pop_back();
  ++reached_;
  size_t d = text->find(";##");
  if (d != std::string::npos) {
    const char* after = prof_keyword_after(text->c_str() + d + 3, "nested");
    if (after) nesting = atoi(after);
  }
  return true;
}

bool prof_source_reader::seek_line(int line, prof_src_line* out) {
  out->file = name_;
  out->line = line;
  // text_ holds the line reached, so a line asked for again is still there.
  bool found = reached_ == line;
  if (reached_ > line) text_.clear();
  while (reached_ < line) {
    found = true;
    if (!next_line(&text_)) {
      text_.clear();
      found = false;
      break;
    }
  }
  prof_split_line(found ? text_ : std::string(), out);
  return found;
}

}  // namespace DSP_NS
