// A writer of object files with debug information, for tests and
// benchmarks: the file header, the optional header, section headers with
// their stored contents, one table of line-number entries, symbol entries
// with auxiliary entries, and the string table. All words are 32-bit
// big-endian; names are kept in file order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cldw {

struct line_entry {
  uint32_t address;
  uint32_t space;
  int32_t line;  // 0 starts a function
};

struct section {
  std::string name;               // up to 8 characters
  uint32_t address = 0;
  uint32_t space = 0;
  uint32_t fill = 0;              // words a block-fill section covers
  uint32_t flags = 0;             // 0x20 program, 0x40 data, 0x400 fill, 0x800 overlay
  std::vector<uint32_t> raw;      // stored contents (the one value of a fill)
  std::vector<line_entry> lines;  // the section's slice of the line table
};

struct aux_entry {
  uint32_t w[8] = {};
};

struct symbol {
  std::string name;
  uint32_t value = 0;
  int32_t space = 0;
  int32_t section = 0;
  uint32_t type = 0;
  int32_t sclass = 0;
  std::vector<aux_entry> aux;
  bool in_strings = false;        // name in the string table even when short
};

// Where the parts of a built file lie.
struct image {
  std::string bytes;
  uint32_t section_headers = 0;
  uint32_t line_table = 0;
  uint32_t symbols = 0;
  uint32_t strings = 0;
};

class writer {
 public:
  explicit writer(uint32_t magic) : magic_(magic) {}

  // Section numbers start at 1. The first section's header carries the
  // whole line table; its own slice must stay empty.
  int add_section(const section& s);
  section& sec(int number) { return sections_[size_t(number - 1)]; }

  // The index of the new entry in the symbol table (auxiliary entries count).
  int add_symbol(const symbol& s);
  // The symbol at an index that add_symbol returned.
  symbol& sym(int index);
  int entry_count() const { return entries_; }

  // A string-table offset for the text (shared with equal texts).
  uint32_t add_string(const std::string& text);

  // Auxiliary word k of the entry at index becomes the file offset of line
  // entry `line` of section `section`'s slice.
  void line_pointer(int index, int k, int section, int line);

  // A source-file auxiliary entry: the name inline up to 16 characters, else
  // in the string table; word 5 the memory model.
  aux_entry file_aux(const std::string& name, uint32_t model = 0);

  void set_entry(uint32_t address, uint32_t space) {
    entry_ = address;
    entry_space_ = space;
  }
  // Header fields as another tool might get them wrong.
  void set_flags(uint32_t flags) { flags_ = flags; }
  void omit_string_table() { strings_out_ = false; }

  image build() const;

 private:
  struct fixup {
    int index, k, section, line;
  };
  uint32_t magic_;
  uint32_t entry_ = 0, entry_space_ = 0, flags_ = 15;
  bool strings_out_ = true;
  std::vector<section> sections_;
  std::vector<symbol> symbols_;
  std::vector<int> indexes_;      // table index of each symbol
  std::vector<fixup> fixups_;
  std::string strings_;           // after the length word
  int entries_ = 0;
};

// Big-endian words in a byte string.
void put32(std::string* s, uint32_t v);
void set32(std::string* s, size_t at, uint32_t v);
uint32_t get32(const std::string& s, size_t at);

// The fixture programs: two C files (main.c, util.c) beside the object file
// fx.cld, run.c beside fxrun.cld, a program the emulated chip runs
// whole, and call.c beside fxcall.cld, whose start-up code has a debug stop
// right behind the word a call returns to; written into dir. Returns false when a file cannot be written.
bool write_fixture(const std::string& dir);
// The fixtures' object files alone.
image fixture_image();
image run_fixture_image();
image call_fixture_image();

}  // namespace cldw
