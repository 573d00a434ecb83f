// The profiler's view of the assembly sources: the ";##" directives of a
// source line and a reader that walks a source file forward to the lines
// the object file's line numbers ask for.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/config.h"

namespace DSP_NS {

// Subroutine flags a line's directives give its instruction.
enum : uint32_t {
  PROF_SUB_IGNORE = 0x1,
  PROF_SUB_RETURN = 0x2,
  PROF_SUB_ENTER = 0x4,
  PROF_SUB_ANY = 0x8,
  PROF_SUB_CALL = 0x10,
  PROF_SUB_JOINT = 0x20,
};

// Names in directives keep this many characters.
constexpr size_t PROF_DIRECTIVE_NAME_MAX = 23;

struct prof_directive {
  uint32_t flags = 0;
  std::string enter;   // routine named by "enter"
  std::string call;    // routine named by "call"
  bool invalid = false;
};

// Parses every ";##" directive of a line, starting at its first ";##".
// Directives that are not understood are skipped; a ',' after a name that
// is not followed by the directive's own keyword makes the line invalid.
void prof_parse_directives(const char* text, prof_directive* out);

// The case-insensitive keyword test of the directive and source readers:
// after blanks, the text begins with the keyword. Returns the text after the
// keyword, or null.
const char* prof_keyword_after(const char* text, const char* keyword);

// One line of a source, as the object file's line entry asks for it.
struct prof_src_line {
  std::string file;
  int line = 0;
  std::string statement;      // the statement word (after a label)
  std::string directives;     // from the first ";##" of the line, or empty
  bool has_directives = false;
  bool data = false;          // a "dc"/"ds" statement
};

// Reads a source file forward, whole lines at a time. Every line passed
// may carry a ";## nested n" directive, reported through nesting.
class prof_source_reader {
 public:
  ~prof_source_reader() { close(); }
  // Takes an open stream (owned from now on) of the named file; null for a
  // file that could not be used: its lines are then read as empty.
  void start(FILE* f, const std::string& name);
  void close();
  bool is_open() const { return f_ != nullptr; }
  const std::string& name() const { return name_; }
  int reached() const { return reached_; }
  // Reads up to the line; false when the file ended before it.
  bool seek_line(int line, prof_src_line* out);
  // The next line, whole, without its line end; false at the end of the file.
  bool next_line(std::string* text);
  // The nesting of the last ";## nested" directive read, -1 when none.
  int nesting = -1;

 private:
  FILE* f_ = nullptr;
  std::string name_;
  int reached_ = 0;
  std::string text_;
};

// Splits a source line into its statement word and directives.
void prof_split_line(const std::string& text, prof_src_line* out);

}  // namespace DSP_NS
