// Lays out and writes an object file: header, optional header, section
// headers, stored contents, line table, symbols, string table.
#include "tools/cld_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cldw {

// Callers add sections, symbols and strings in turn, and build() then works out the file offsets
// and emits everything as big-endian 32-bit words. The add calls hand back the numbers later calls
// refer to, so the order of adding fixes the numbering. Pointers into the line table are only
// recorded at first, because its place depends on the size of all section contents. build() is
// const and extends a copy of the string table, so it leaves the collected state as it was.
void put32(std::string* s, uint32_t v) {
  for (int k = 3; k >= 0; k--) s->push_back(char(v >> (8 * k)));
}

void set32(std::string* s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) (*s)[at + size_t(k)] = char(v >> (8 * (3 - k)));
}

uint32_t get32(const std::string& s, size_t at) {
  // Read as unsigned, so that a byte of 0x80 or more isn't sign-extended into the higher bytes.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

namespace {

// Characters in file order packed into big-endian words.
uint32_t chars_word(const std::string& s, size_t at) {
  uint32_t w = 0;
  // Past the end the word is filled with zeros: "main.c" gives 0x6d61696e, then 0x2e630000.
  for (size_t k = 0; k < 4; k++) w = w << 8 | (at + k < s.size() ? uint8_t(s[at + k]) : 0);
  return w;
}

uint32_t string_offset(std::string* table, const std::string& text) {
  std::string key = text + '\0';
  size_t at = table->find(key);
  // A hit counts only at the start of a stored string, not in the tail of a longer one. Offsets
  // include the table's 4-byte length word: "MAIN" in an empty table gets 4, "UTIL" after it 9.
  if (at != std::string::npos && (at == 0 || (*table)[at - 1] == '\0')) return uint32_t(4 + at);
  uint32_t off = uint32_t(4 + table->size());
  table->append(key);
  return off;
}

}  // namespace

int writer::add_section(const section& s) {
  if (s.name.size() > 8) throw std::invalid_argument("section name longer than 8 characters");
  sections_.push_back(s);
  // Section numbers start at 1, so number s is sections_[s - 1].
  return int(sections_.size());
}

int writer::add_symbol(const symbol& s) {
  int index = entries_;
  symbols_.push_back(s);
  indexes_.push_back(index);
  // Auxiliary entries take up indexes too: after a symbol at 0 with one of them, the next symbol
  // is 2.
  entries_ += 1 + int(s.aux.size());
  return index;
}

symbol& writer::sym(int index) {
  auto it = std::find(indexes_.begin(), indexes_.end(), index);
  if (it == indexes_.end()) throw std::out_of_range("no symbol at that index");
  return symbols_[size_t(it - indexes_.begin())];
}

uint32_t writer::add_string(const std::string& text) { return string_offset(&strings_, text); }

void writer::line_pointer(int index, int k, int section, int line) { fixups_.push_back({index, k, section, line}); }

aux_entry writer::file_aux(const std::string& name, uint32_t model) {
  aux_entry a;
  if (name.size() <= 16) {
    for (int k = 0; k < 4; k++) a.w[k] = chars_word(name, size_t(4 * k));
  } else {
    a.w[4] = add_string(name);
  }
  a.w[5] = model;
  return a;
}

image writer::build() const {
  if (!sections_.empty() && !sections_[0].lines.empty())
    throw std::invalid_argument("the first section's header carries the whole line table");
  image img;
  std::string strings = strings_;
  size_t n = sections_.size();
  // 28 bytes of header and 60 of optional header, then 52 for each section: an 8-byte name and 11
  // words.
  uint32_t at = 88 + 52 * uint32_t(n);
  img.section_headers = 88;
  std::vector<uint32_t> raw_at(n), line_start(n + 1, 0);
  for (size_t k = 0; k < n; k++) {
    raw_at[k] = at;
    at += 4 * uint32_t(sections_[k].raw.size());
  }
  img.line_table = at;
  uint32_t total = 0;
  for (size_t k = 1; k < n; k++) {
    // Slices follow each other in section order. In the main fixture main.c's code has 18 entries,
    // so util.c's slice starts at entry 18.
    line_start[k] = total;
    total += uint32_t(sections_[k].lines.size());
  }
  at += 12 * total;
  img.symbols = entries_ ? at : 0;
  at += 32 * uint32_t(entries_);
  img.strings = at;

  // Optional header: sizes, entry point, lowest and highest addresses.
  uint32_t opt[15] = {};
  opt[5] = entry_;
  opt[6] = entry_space_;
  bool seen[2] = {false, false};
  for (const section& s : sections_) {
    int d = (s.flags & 0x20) ? 0 : (s.flags & 0x40) ? 1 : -1;
    if (d < 0) continue;
    // A block-fill section counts by its fill length, not its stored words: the fixture's stack
    // stores one word but counts as 16.
    uint32_t words = (s.flags & 0x400) ? s.fill : uint32_t(s.raw.size());
    opt[2 + d] += words;
    // An empty section ends at its own address, which avoids wrapping below zero.
    uint32_t last = s.address + (words ? words - 1 : 0);
    if (!seen[d] || s.address < opt[7 + 2 * d]) {
      opt[7 + 2 * d] = s.address;
      opt[8 + 2 * d] = s.space;
    }
    if (!seen[d] || last > opt[11 + 2 * d]) {
      opt[11 + 2 * d] = last;
      opt[12 + 2 * d] = s.space;
    }
    seen[d] = true;
  }

  std::string& f = img.bytes;
  uint32_t header[7] = {magic_, uint32_t(n), 0, img.symbols, uint32_t(entries_), 60, flags_};
  for (uint32_t v : header) put32(&f, v);
  for (uint32_t v : opt) put32(&f, v);
  for (size_t k = 0; k < n; k++) {
    const section& s = sections_[k];
    char name[8] = {};
    memcpy(name, s.name.data(), s.name.size());
    f.append(name, 8);
    // The first section claims all entries, from line_start 0; the others claim their own slice.
    uint32_t lines = k == 0 ? total : uint32_t(s.lines.size());
    uint32_t lines_at = img.line_table + 12 * line_start[k];
    uint32_t fields[11] = {s.address, s.space, s.fill, 0, uint32_t(s.raw.size()), raw_at[k], 0, lines_at,
                           0, lines, s.flags};
    for (uint32_t v : fields) put32(&f, v);
  }
  for (const section& s : sections_)
    for (uint32_t v : s.raw) put32(&f, v);
  for (size_t k = 1; k < n; k++)
    for (const line_entry& e : sections_[k].lines) {
      put32(&f, e.address);
      put32(&f, e.space);
      put32(&f, uint32_t(e.line));
    }
  for (size_t i = 0; i < symbols_.size(); i++) {
    const symbol& s = symbols_[i];
    // A zero first word marks a name kept in the string table. This may still grow the table,
    // which is why it is written last.
    if (s.name.size() > 8 || s.in_strings) {
      put32(&f, 0);
      put32(&f, string_offset(&strings, s.name));
    } else {
      char name[8] = {};
      memcpy(name, s.name.data(), s.name.size());
      f.append(name, 8);
    }
    uint32_t words[6] = {s.value, uint32_t(s.space), uint32_t(s.section), s.type, uint32_t(s.sclass),
                         uint32_t(s.aux.size())};
    for (uint32_t v : words) put32(&f, v);
    for (const aux_entry& a : s.aux) {
      aux_entry out = a;
      for (const fixup& x : fixups_) {
        // Only the symbol's first auxiliary entry is patched.
        if (x.index != indexes_[i] || &a != &s.aux[0]) continue;
        if (x.section < 2 || x.section > int(n)) throw std::out_of_range("line pointer into no slice");
        out.w[x.k] = img.line_table + 12 * (line_start[size_t(x.section - 1)] + uint32_t(x.line));
      }
      for (uint32_t v : out.w) put32(&f, v);
    }
  }
  if (strings_out_) {
    // The length word counts itself, matching the offsets that start at 4.
    put32(&f, uint32_t(4 + strings.size()));
    f += strings;
  }
  return img;
}

}  // namespace cldw
