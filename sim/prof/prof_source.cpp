// The profiler's reading of the assembly sources: the ";##" directives and
// the forward reader of source lines.
#include "sim/prof/prof_source.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cdb/coff.h"
#include "model/device.h"
#include "model/devtype.h"
#include "sim/core/isa_desc.h"
#include "sim/prof/prof.h"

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
  // The caller's cursor moves to the end of the word whether or not the name is good, so parsing
  // carries on behind a bad name.
  const char* p = skip_blanks(*cursor);
  const char* s = p;
  // The null character is not a letter, so a directive with nothing after it also yields no name.
  // The cast matters because isalpha is undefined for negative char values.
  bool ok = isalpha((unsigned char)*p) != 0;
  while (*p && !blank(*p) && *p != ',' && strncmp(p, ";##", 3) != 0) {
    // The scan goes on after a bad character so that the whole word is skipped, not just its good
    // start.
    if (!isalnum((unsigned char)*p) && *p != '_') ok = false;
    ++p;
  }
  *cursor = p;
  if (!ok) return std::string();
  // Longer names are cut without a message, so two names that agree in their first 23 characters
  // count as the same name.
  return std::string(s, std::min(size_t(p - s), PROF_DIRECTIVE_NAME_MAX));
}

// After a name: nothing, or a ',' and the keyword. False for a ',' that is
// followed by anything else.
bool read_option(const char** cursor, const char* keyword, bool* given) {
  const char* p = skip_blanks(*cursor);
  *given = false;
  // With no ',' the cursor stays where it was, as it does when the keyword does not match. The
  // caller then looks for the next ";##" from there.
  if (*p != ',') return true;
  const char* after = prof_keyword_after(p + 1, keyword);
  if (!after) return false;
  *given = true;
  *cursor = after;
  return true;
}

// "enter" and "call": a name, then optionally ',' and the option's keyword.
// Returns where the directive's text ends.
const char* named_directive(const char* p, uint32_t flag, const char* option, uint32_t option_flag,
                            std::string* name, prof_directive* out) {
  // The flag is set before the name is read, so a directive with a missing or bad name still marks
  // its instruction, though no routine is attached to it.
  out->flags |= flag;
  *name = read_name(&p);
  bool given = false;
  if (!read_option(&p, option, &given)) out->invalid = true;
  if (given) out->flags |= option_flag;
  return p;
}

}  // namespace

const char* prof_keyword_after(const char* text, const char* keyword) {
  const char* p = skip_blanks(text);
  size_t n = strlen(keyword);
  // This is a prefix test: no blank or other end is needed after the keyword, so "nested3" leaves
  // "3". The comparison stops at the text's null, so a text shorter than the keyword simply does
  // not match.
  if (strncasecmp(p, keyword, n) != 0) return nullptr;
  return p + n;
}

void prof_parse_directives(const char* text, prof_directive* out) {
  *out = prof_directive();
  // For ";##enter foo,any;##return" the first pass reads "foo", sees the option and stops at the
  // second ";##"; the next pass adds the return flag. The result is ENTER, ANY and RETURN, 0x4 +
  // 0x8 + 0x2 = 0xE.
  for (const char* d = strstr(text, ";##"); d; d = strstr(d, ";##")) {
    // Stepping over the marker keeps the next strstr from finding the same directive again. After
    // "ignore" and "return", or an unknown word, the search resumes from here.
    d += 3;
    const char* p;
    if (prof_keyword_after(d, "ignore")) {
      out->flags |= PROF_SUB_IGNORE;
    } else if (prof_keyword_after(d, "return")) {
      out->flags |= PROF_SUB_RETURN;
    } else if ((p = prof_keyword_after(d, "enter"))) {
      d = named_directive(p, PROF_SUB_ENTER, "any", PROF_SUB_ANY, &out->enter, out);
    } else if ((p = prof_keyword_after(d, "call"))) {
      d = named_directive(p, PROF_SUB_CALL, "joint_ret", PROF_SUB_JOINT, &out->call, out);
    }
  }
}

// Fills in what can be told from the text alone; the file and line fields of out are left as the
// caller set them.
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
  // A letter in the first column means the line opens with a label, so the statement is the second
  // word: "loop move x0,a" gives "move", and " move x0,a" gives "move" as well.
  if (!text.empty() && isalpha((unsigned char)text[0])) w = word();
  out->statement = w;
  // Again a prefix test, ignoring case, so longer words such as "dcb" or "dsm" count as data too.
  // code_lines makes no instruction from such a line.
  out->data = w.size() >= 2 && (strncasecmp(w.c_str(), "dc", 2) == 0 ||
                                strncasecmp(w.c_str(), "ds", 2) == 0);
}

void prof_source_reader::start(FILE* f, const std::string& name) {
  // Closing first releases the stream of the previous file. Neither call touches nesting, so its
  // value carries over from file to file unless the owner sets it.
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
  // Tells an empty line from the end of the file. A last line without a newline still counts, so
  // "a\nb" has two lines and "a\n" has one.
  bool any = false;
  while ((c = fgetc(f_)) != EOF) {
    any = true;
    if (c == '\n') break;
    text->push_back(char(c));
  }
  if (!any) return false;
  if (!text->empty() && text->back() == '\r') text->pop_back();
  // Counted after a line was really read, so reached_ is the 1-based number of the last line and
  // stays put at the end of the file.
  ++reached_;
  size_t d = text->find(";##");
  if (d != std::string::npos) {
    // The first ";##" of the line is the one examined. atoi gives 0 when no number follows the
    // keyword.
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
  // The stream is not rewound, so a line already passed comes back empty with a false result.
  // scan_source reopens the file before asking for an earlier line.
  if (reached_ > line) text_.clear();
  while (reached_ < line) {
    // Set again on each pass, so the outcome depends on the last read: true when the line itself
    // was reached, false when the file ended first.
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

// ---- the object file read again (needs sim/prof/prof.h) ----

namespace {

constexpr int LOOP_STACK_DEPTH = 49;
constexpr uint32_t SECTION_WORDS_MAX = 0x1000000;

struct load_section {
  // Eight characters with no room for a null; sname() adds one before the name is used as a
  // string.
  uint32_t name[2];       // characters in file order
  uint32_t address;
  int32_t space;
  uint32_t fill;
  uint32_t size;
  uint32_t data_offset;
  uint32_t line_offset;
  int32_t line_count;
  uint32_t flags;
  uint32_t end;           // address + words covered
  int32_t run;            // number of the last section of its run
  // Set by read_symbols for a section whose ".tx" symbol lies inside a macro. code_lines then
  // keeps the statement word with each instruction's source.
  bool macro_text;
  int32_t block;          // the section's block symbol
  // Index into coff_read::sym of the first symbol that belongs to the section, -1 when there is
  // none. It is used to find the section's source file.
  int32_t first_symbol;
  std::string sname() const {
    char n[9];
    memcpy(n, name, 8);
    n[8] = 0;
    return n;
  }
};

// The file being read and what the read keeps of it.
struct coff_read {
  FILE* f = nullptr;
  uint32_t header[7] = {};
  std::vector<load_section> sec;   // entry 0 unused
  std::string strings;             // after the length word
  std::vector<coff_symbol> sym;
  std::vector<coff_line_entry> lines;
  prof_source_reader src;
  std::string src_file;
  // src_file starts empty, which is also the name used for a section without a source. This flag
  // makes the first request start the reader even then.
  bool started = false;
  uint64_t size = 0;               // of the file: every table must lie inside it
  // Closing here covers the error path too, since a failed read leaves read_coff by an exception.
  ~coff_read() {
    if (f) fclose(f);
  }
};

[[noreturn]] void coff_fail() {
  prof_message(1, "Failed to handle COFF file");
  // prof_load_object catches this, so a malformed file ends the reading but not the program.
  throw prof_abort();
}

// A section the profiler makes records from lies in the device's memory of
// its space, as the loader wants it: one record per word it covers.
void check_in_memory(int32_t space, uint32_t address, uint32_t words) {
  int b = dev_block_for(space, address);
  // The sum is made in 64 bits so that a high address cannot wrap round to a small one. With a
  // mask of 0xFFFF, 0x10 words at 0xFFF0 just fit (0x10000), while at 0xFFF8 they fail.
  if (b < 0 || uint64_t(address) + words > uint64_t(cur_type->blocks[b].address_mask) + 1) coff_fail();
}

void read_exact(coff_read* c, void* buffer, size_t bytes, bool swap) {
  if (fread(buffer, 1, bytes, c->f) != bytes) {
    prof_message(1, "Failed to read from file %s", prof_cur->object_path);
    throw prof_abort();
  }
  if (swap) prof_swap32(buffer, bytes);
}

// Inline name characters go back into file order after the word swap.
void file_order(uint32_t* words, int n) { prof_swap32(words, size_t(n) * 4); }

std::string symbol_name(const coff_read* c, const coff_symbol& s) {
  // A nonzero first word means up to eight characters stored inline; otherwise the second word is
  // an offset into the string table.
  if (s.name[0] != 0) {
    char n[9];
    memcpy(n, s.name, 8);
    n[8] = 0;
    return n;
  }
  uint32_t off = s.name[1];
  // Offsets count from the table's length word, which strings leaves out, so offset 4 is
  // strings[0]. Testing for less than 4 first keeps the unsigned subtraction from wrapping.
  if (off < 4 || off - 4 >= c->strings.size()) coff_fail();
  return std::string(c->strings.c_str() + (off - 4));
}

void read_header_and_sections(coff_read* c) {
  read_exact(c, c->header, 28, true);
  uint32_t magic = c->header[0];
  if (magic < 709 || magic > 716 || !(c->header[6] & 1)) coff_fail();
  int32_t count = int32_t(c->header[1]);
  // The header takes 28 bytes, the optional header header[5] bytes and each section header 52. The
  // bound is checked before anything is allocated for the count.
  if (count < 0 || 28ull + c->header[5] + 52ull * uint32_t(count) > c->size) coff_fail();
  prof_cur->section_count = count;
  if (fseek(c->f, long(28 + c->header[5]), SEEK_SET) != 0) coff_fail();
  // Symbols refer to sections by numbers from 1, so the vector is indexed by that number directly.
  c->sec.assign(size_t(count) + 1, load_section{});
  for (int i = 1; i <= count; ++i) {
    uint32_t h[13];
    read_exact(c, h, 52, true);
    load_section& s = c->sec[size_t(i)];
    s.name[0] = h[0];
    s.name[1] = h[1];
    file_order(s.name, 2);
    s.address = h[2];
    s.space = int32_t(h[3]);
    s.fill = h[4];
    s.size = h[6];
    s.data_offset = h[7];
    s.line_offset = h[9];
    s.line_count = int32_t(h[11]);
    s.flags = h[12];
    uint32_t words = (s.flags & 0x400) ? s.fill : s.size;
    // No memory space holds more words than 24-bit addresses reach.
    if (words > SECTION_WORDS_MAX) coff_fail();
    // In these spaces the size counts two words per address: a size of 0x200 at 0x100 covers 0x100
    // addresses and ends at 0x200.
    if (s.space == 3 || s.space == 9 || s.space == 10) words /= 2;
    s.end = s.address + words;
    s.run = i;
    s.first_symbol = -1;
  }
  // Going backwards passes the last number down the whole run. If sections 2, 3 and 4 adjoin, 3
  // takes 4 from section 4 and 2 then takes 4 from section 3; a forward pass would leave 2 with 3.
  for (int i = count - 1; i >= 1; --i) {
    load_section& s = c->sec[size_t(i)];
    const load_section& n = c->sec[size_t(i) + 1];
    if (s.space == n.space && s.end == n.address) s.run = n.run;
  }
}

void read_strings(coff_read* c) {
  // The string table follows directly after the symbol table, whose entries are 32 bytes each.
  uint64_t at = uint64_t(c->header[3]) + 32ull * c->header[4];
  if (fseek(c->f, long(at), SEEK_SET) != 0) return;
  uint32_t len;
  // A file that ends here has no string table, which is accepted. Symbols that then refer to one
  // fail in symbol_name.
  if (fread(&len, 1, 4, c->f) != 4) return;
  prof_swap32(&len, 4);
  if (len == 0) return;
  if (len < 4 || at + len > c->size) coff_fail();
  c->strings.assign(len - 4, '\0');
  if (len > 4) read_exact(c, c->strings.data(), len - 4, false);
  // A closing null ends a last name that has none of its own, so reading a name from a checked
  // offset stays inside the table.
  c->strings.push_back('\0');
}

// A name record for a symbol of a storage class that names something.
void name_from_symbol(coff_read* c, const coff_symbol& s, const std::string& name) {
  uint32_t base = s.type & 0x1000f;
  bool function = ((s.type >> 4) & 3) == 2;
  // Types that fall in none of the groups below leave this at -1 and make no name record.
  int32_t kind = -1;
  int32_t mem_class = 0, region = 0;
  if (function || (base >= 1 && base <= 4) || (base >= 8 && base <= 14)) {
    prof_mem_region(s.space, &mem_class, &region);
    kind = (function || mem_class != 0) ? PN_LABEL : PN_SYMBOL;
  } else if (base == 5 || base == 15) {
    kind = PN_LONG;
  } else if (base == 6 || base == 7) {
    kind = PN_REAL;
  }
  if (kind < 0) return;
  prof_name* n = prof_name_new(name.c_str(), kind);
  if (!n) return;
  n->section = s.section < 0 ? -1 : s.section;
  n->storage = s.sclass;
  switch (kind) {
    case PN_LABEL:
      n->mem_class = uint32_t(mem_class);
      n->address = s.value;
      // A first value for the label's end: the end of its whole run of sections. label_extents
      // shortens it where another label follows.
      if (s.section > 0 && size_t(s.section) < c->sec.size())
        n->end = c->sec[size_t(c->sec[size_t(s.section)].run)].end;
      break;
    case PN_SYMBOL:
      n->value = s.value;
      break;
    default:
      n->space = uint32_t(s.space);
      n->value = s.value;
  }
}

void read_symbols(coff_read* c) {
  uint32_t off = c->header[3], count = c->header[4];
  if (!off || !count) return;
  if (uint64_t(off) + 32ull * count > c->size || fseek(c->f, long(off), SEEK_SET) != 0) coff_fail();
  c->sym.resize(count);
  read_exact(c, c->sym.data(), size_t(count) * 32, true);
  int macro = 0;
  // Auxiliary entries are skipped because they are not symbols. A negative count is taken as 0;
  // with -1 the step would be 0 and the loop would not move on.
  for (uint32_t i = 0; i < count; i += 1 + uint32_t(std::max(0, c->sym[i].aux_count))) {
    coff_symbol& s = c->sym[i];
    // Done in place, so the later passes over the table find inline names already in file order.
    if (s.name[0] != 0) file_order(s.name, 2);
    if ((s.sclass == 200 || s.sclass == 103) && i + 1 < count && s.aux_count > 0) {
      auto* aux = reinterpret_cast<uint32_t*>(&c->sym[i + 1]);
      // A zero fifth word means that the file name itself fills the first 16 bytes, which must be
      // put back into file order. Otherwise that word is a string table offset and must stay
      // swapped.
      if (aux[4] == 0) file_order(aux, 4);
    }
    std::string name = symbol_name(c, s);
    // Counts the macros open at this point, so that nested ones are matched properly.
    if (name == ".bm") ++macro;
    else if (name == ".em") --macro;
    else if (name == ".tx" && macro > 0 && s.section > 0 && size_t(s.section) < c->sec.size())
      c->sec[size_t(s.section)].macro_text = true;
    switch (s.sclass) {
      case 2: case 3: case 5: case 6: case 210: case 211: case 213:
        name_from_symbol(c, s, name);
        break;
      default:
        break;
    }
  }
}

std::string aux_file_name(const coff_read* c, uint32_t index) {
  if (index + 1 >= c->sym.size()) return std::string();
  const auto* aux = reinterpret_cast<const uint32_t*>(&c->sym[index + 1]);
  if (aux[4] == 0) {
    char n[17];
    memcpy(n, aux, 16);
    n[16] = 0;
    return n;
  }
  if (aux[4] < 4 || aux[4] - 4 >= c->strings.size()) coff_fail();
  return std::string(c->strings.c_str() + (aux[4] - 4));
}

// Section names from their blocks, source files from the file chain.
void sections_blocks_and_files(coff_read* c) {
  size_t count = c->sym.size();
  std::vector<int32_t> block_of(count, 0);
  int32_t current = 0;
  for (size_t i = 0; i < count; i += 1 + size_t(std::max(0, c->sym[i].aux_count))) {
    const coff_symbol& s = c->sym[i];
    // Remembers the block around each symbol, with 0 for none. For ".bs" at 5 and 9, block_of[9]
    // is 5 and block_of[5] is 0, so the first closing symbol returns current to 5 and the second
    // to 0.
    block_of[i] = current;
    if (s.section > 0 && size_t(s.section) < c->sec.size() &&
        c->sec[size_t(s.section)].first_symbol < 0)
      c->sec[size_t(s.section)].first_symbol = int32_t(i);
    if (s.sclass == 202 && s.section > 0 && size_t(s.section) < c->sec.size())
      c->sec[size_t(s.section)].block = current;
    else if (s.sclass == 201)
      current = symbol_name(c, s) == ".bs" ? int32_t(i) : block_of[size_t(current)];
  }
  int n = prof_cur->section_count;
  prof_cur->section_names = static_cast<const char**>(prof_new(sizeof(char*) * size_t(n + 1)));
  prof_cur->section_files = static_cast<const char**>(prof_new(sizeof(char*) * size_t(n + 1)));
  for (int i = n; i >= 1; --i) {
    load_section& sec = c->sec[size_t(i)];
    std::string name;
    if (sec.block > 0 && size_t(sec.block) < count) {
      uint32_t off = c->sym[size_t(sec.block)].value;
      // A name offset outside the string table leaves the section's name empty instead of
      // rejecting the file.
      if (off >= 4 && off - 4 < c->strings.size()) name = c->strings.c_str() + (off - 4);
    }
    prof_cur->section_names[i] = prof_strdup(name.c_str());
    const char* file = nullptr;
    if (count > 0 && sec.first_symbol >= 0) {
      // The value of each file symbol is the index of the next one, and the last before the
      // section's first symbol names its source. With file symbols at 0, 40 and 90 and a first
      // symbol of 55, the walk stops at 90 and picks 40.
      uint32_t e = 0, last = UINT32_MAX;
      for (int guard = 0; e < count && guard < int(count); ++guard) {
        if (e >= uint32_t(sec.first_symbol)) break;
        const coff_symbol& s = c->sym[e];
        // An entry that is not a file symbol breaks the chain, and the section is left without a
        // source file.
        if (s.sclass != 200 && s.sclass != 103) {
          last = UINT32_MAX;
          break;
        }
        last = e;
        if (s.value <= e) break;  // the chain only goes forward
        e = s.value;
      }
      if (last != UINT32_MAX) file = prof_strdup(aux_file_name(c, last).c_str());
    }
    prof_cur->section_files[i] = file;
  }
  if (n >= 1) prof_cur->first_source = prof_cur->section_files[1];
}

void scan_source(coff_read* c, int section, int line, prof_src_line* out) {
  const char* file = prof_cur->section_files ? prof_cur->section_files[section] : nullptr;
  std::string name = file ? file : "";
  // The reader goes forward only, so it is restarted for another file or an earlier line. Requests
  // in rising order share one pass through the file.
  if (!c->started || name != c->src_file || line < c->src.reached()) {
    c->src.close();
    c->src_file = name;
    c->started = true;
    FILE* f = name.empty() ? nullptr : prof_open_file(name.c_str(), "r", nullptr, 2);
    // A source changed after the object was built may no longer match its line numbers, so it is
    // dropped and its lines read as empty.
    if (f && prof_last_file_time > prof_cur->object_mtime) {
      prof_message(2, "Source file %s more recent than executable", name.c_str());
      fclose(f);
      f = nullptr;
    }
    // The nesting value is lent to the reader and copied back after the seek, so a "nested"
    // directive stays in force across files and sections.
    c->src.nesting = prof_cur->cover_nesting;
    c->src.start(f, name);
  }
  c->src.seek_line(line, out);
  prof_cur->cover_nesting = c->src.nesting;
  out->file = name;
}

bool is_two_words(const prof_instr* r) { return (r->dec.flags & PI_TWO_WORDS) != 0; }

// The record of a word that a section gives: one per word of memory, also
// where sections overlap.
prof_memref* initialised_word(int32_t mem_class, uint32_t address) {
  prof_memref* m = prof_memref_find(mem_class, address);
  return m ? m : prof_memref_new(mem_class, address);
}

// The step between the load words of an overlay: code kept in 16-bit halves.
uint32_t overlay_step(int32_t load_class) {
  if (!cur_type) return 1;
  int space = load_class == 3 ? 0 : load_class == 1 ? 1 : 2;
  int b = dev_block_for(space, 0), p = dev_block_for(0, 0);
  if (b < 0 || p < 0) return 1;
  bool halves = (cur_type->blocks[b].format & VF_W16) && (cur_type->blocks[p].format & VF_W24);
  // A 24-bit program word takes two 16-bit load words, so with step 2 the program word at offset 3
  // is loaded from offset 6.
  return halves ? 2 : 1;
}

void code_lines(coff_read* c, int number, int first_line) {
  const load_section& s = c->sec[size_t(number)];
  int n = s.line_count;
  const coff_line_entry* le = n > 0 ? &c->lines[size_t(first_line)] : nullptr;
  // The run address of an overlay comes from its first line entry, so without line entries the
  // section is treated as ordinary code.
  bool overlay = (s.flags & 0x800) && n > 0;
  uint32_t run_base = overlay ? le[0].address : s.address;
  int32_t load_class = 3, region = 0;
  uint32_t step = 1;
  if (overlay) {
    prof_mem_region(s.space, &load_class, &region);
    step = overlay_step(load_class);
  }
  uint32_t size = (s.flags & 0x400) ? s.fill : s.size;
  check_in_memory(s.space, s.address, size);
  // An overlay runs in program memory.
  if (overlay) check_in_memory(0, run_base, size);
  int li = 0, idle = 0;
  for (uint32_t d = 0; d < size;) {
    // After two passes in a row without an instruction, the word at d is recorded as initialised
    // data and d moves on. This keeps the loop advancing where there are no line entries, or where
    // they belong to data statements.
    if (idle >= 2) {
      if (prof_memref* m = initialised_word(3, run_base + d)) m->flags |= PM_INIT;
      ++prof_cur->init_words[2];
      ++d;
      idle = 0;
      continue;
    }
    bool made = false;
    // Line entries are used in order, one per pass. The >= also takes entries whose address was
    // already passed, so these do not hold up the ones behind them.
    if (li < n && run_base + d >= le[li].address) {
      prof_src_line l;
      scan_source(c, number, le[li].line, &l);
      if (!l.data) {
        // The strings are copied because l ends with this pass, while the instruction's source may
        // be needed later.
        prof_source_line src = {prof_strdup(l.file.c_str()), le[li].line,
                                (s.macro_text && !l.statement.empty())
                                    ? prof_strdup(l.statement.c_str())
                                    : nullptr,
                                l.has_directives ? prof_strdup(l.directives.c_str()) : nullptr};
        if (l.file.empty()) src.file = nullptr;
        uint32_t load = overlay ? s.address + d * step : run_base + d;
        prof_instr* r = prof_instr_new(run_base + d, overlay ? uint32_t(load_class) : 3, load, &src);
        if (r) {
          r->section = number;
          if (overlay) {
            r->load_class = uint32_t(load_class);
            r->load_address = load;
          }
          // A two-word instruction covers its extension word as well, so that word is not looked
          // at as code or data of its own.
          d += is_two_words(r) ? 2 : 1;
          made = true;
        }
      }
      ++li;
    }
    idle = made ? 0 : idle + 1;
  }
}

void data_section(const load_section& s) {
  int32_t cls = 0, region = 0;
  prof_mem_region(s.space, &cls, &region);
  if (cls == 0) return;
  uint32_t words = (s.flags & 0x400) ? s.fill : s.size;
  check_in_memory(s.space, s.address, cls == 4 ? words / 2 : words);
  int classes[2] = {cls, 0};
  // Class 4 stands for classes 1 and 2 together, each receiving half the words: 0x20 words at 0x10
  // give 0x10 records in each, from address 0x10 on.
  if (cls == 4) {
    words /= 2;
    classes[0] = 1;
    classes[1] = 2;
  }
  bool uninit = (s.flags & 0x80) != 0;
  for (int k = 0; k < 2 && classes[k]; ++k) {
    int c = classes[k];
    (uninit ? prof_cur->uninit_words : prof_cur->init_words)[c - 1] += words;
    for (uint32_t i = 0; i < words; ++i) {
      // Uninitialised words get a record as well, but without the PM_INIT mark.
      prof_memref* m = initialised_word(c, s.address + i);
      if (m && !uninit) m->flags |= PM_INIT;
    }
  }
}

void read_lines(coff_read* c) {
  if (c->sec.size() < 2) return;
  // The line entries are read as one table from the place section 1 gives; code_and_data then
  // deals them out to the later sections.
  const load_section& first = c->sec[1];
  if (first.line_count <= 0) return;
  if (uint64_t(first.line_offset) + 12ull * uint32_t(first.line_count) > c->size ||
      fseek(c->f, long(first.line_offset), SEEK_SET) != 0)
    coff_fail();
  c->lines.resize(size_t(first.line_count));
  read_exact(c, c->lines.data(), size_t(first.line_count) * 12, true);
}

void code_and_data(coff_read* c) {
  read_lines(c);
  int next_line = 0;
  for (size_t i = 2; i < c->sec.size(); ++i) {
    load_section& s = c->sec[i];
    int first = next_line;
    // A count that runs past the table is cut to what is left: with 10 entries, 8 of them used, a
    // count of 5 becomes 2.
    if (s.line_count < 0 || size_t(next_line) + size_t(s.line_count) > c->lines.size())
      s.line_count = std::max(0, int(c->lines.size()) - next_line);
    // Advanced for sections of other kinds too, since their entries also take up room in the
    // shared table.
    next_line += s.line_count;
    std::string name = s.sname();
    if (name == ".txt" || (s.flags & 0x800))
      code_lines(c, int(i), first);
    else if (name == ".dat" || name == ".bss")
      data_section(s);
  }
}

// Code labels and the extent of each label: up to the next label of its run.
void label_extents(coff_read* c) {
  int32_t plain = prof_cur->plain_alloc;
  prof_cur->plain_alloc = 1;
  prof_coll<prof_name>* by_addr = prof_coll_resort(prof_cur->names, PK_NAME_ADDR, 0);
  prof_cur->plain_alloc = plain;
  std::vector<prof_name*> names;
  prof_iter<prof_name> it;
  if (prof_iter_begin(&it, by_addr, nullptr, nullptr))
    while (auto* n = prof_iter_step(&it)) names.push_back(n);
  prof_coll_free(by_addr, 2);
  auto run_of = [&](const prof_name* n) {
    return n->section > 0 && size_t(n->section) < c->sec.size() ? c->sec[size_t(n->section)].run
                                                                  : -1;
  };
  prof_name* prev = nullptr;
  // Walking from the highest address down means that the following label, which sets the end of
  // this one, has already been handled.
  for (auto i = names.rbegin(); i != names.rend(); ++i) {
    prof_name* n = *i;
    if (n->kind == PN_LABEL) {
      prof_iter<prof_instr> ri;
      prof_instr key{};
      key.dec.address = n->address;
      if (prof_iter_begin(&ri, prof_cur->instrs, &key, &key)) {
        while (auto* r = prof_iter_step(&ri)) {
          // Sections may overlap, so an instruction at the label's address is tied to it only when
          // both belong to the same run.
          if (r->section > 0 && size_t(r->section) < c->sec.size() &&
              c->sec[size_t(r->section)].run == run_of(n)) {
            r->label = n;
            n->instr = r;
          }
        }
      }
      if (prev && prev->kind == PN_LABEL && run_of(prev) == run_of(n))
        n->end = prev->address == n->address ? prev->end : prev->address;
    }
    prev = n;
  }
}

void read_coff() {
  coff_read c;
  c.f = prof_open_file(prof_cur->object_path, "rb", nullptr, 1);
  if (!c.f) throw prof_abort();
  // Must be set before any source is opened, because scan_source compares source times with it.
  prof_cur->object_mtime = prof_last_file_time;
  if (fseek(c.f, 0, SEEK_END) != 0) coff_fail();
  long end = ftell(c.f);
  if (end < 0 || fseek(c.f, 0, SEEK_SET) != 0) coff_fail();
  c.size = uint64_t(end);
  // The order matters: symbol names need the strings, section files need the symbols, and reading
  // code needs the section files and macro marks. Labels are matched last, when the instructions
  // exist.
  read_header_and_sections(&c);
  read_strings(&c);
  read_symbols(&c);
  sections_blocks_and_files(&c);
  code_and_data(&c);
  c.src.close();
  label_extents(&c);
}

// Static DO-loop nesting over the instructions in address order.
void static_nesting() {
  // Holds, for each open loop, the address just after its end. Reaching the address on top closes
  // that loop.
  uint32_t stack[LOOP_STACK_DEPTH];
  int depth = 0;
  bool warned = false;
  prof_iter<prof_instr> it;
  if (!prof_iter_begin(&it, prof_cur->instrs, nullptr, nullptr)) return;
  while (auto* r = prof_iter_step(&it)) {
    if (r->load_class != 0) continue;
    if (depth > 0 && r->dec.address == stack[depth - 1]) --depth;
    int c = isa_count_class(&r->dec);
    if (c >= 0 && c < PROF_CLASSES) {
      uint32_t* k = prof_cur->counters;
      if (depth == 0) {
        ++k[PC_STATIC_OUTSIDE + c];
      } else if (uint32_t(depth) > k[PC_STATIC_MAX_NEST + c]) {
        if (k[PC_STATIC_NESTING] < uint32_t(depth)) k[PC_STATIC_NESTING] = uint32_t(depth);
        k[PC_STATIC_MAX_NEST + c] = uint32_t(depth);
        // A new greatest depth for a class restarts its count. Instructions of one class at depths
        // 1, 2 and 2 end with a maximum of 2 and a count of 2.
        k[PC_STATIC_AT_MAX + c] = 1;
      } else if (uint32_t(depth) == k[PC_STATIC_MAX_NEST + c]) {
        ++k[PC_STATIC_AT_MAX + c];
      }
    }
    int kind = isa_loop_kind(&r->dec);
    if (kind == 0) continue;
    // A loop beyond the limit is not pushed, so the instructions in it are counted at the depth of
    // the loop around it.
    if (depth >= LOOP_STACK_DEPTH) {
      if (!warned) prof_message(2, "Loops nested deeper than %d levels are not counted", LOOP_STACK_DEPTH);
      warned = true;
      continue;
    }
    // For kind 1 the operand is the loop's last address, otherwise it is a distance from the
    // instruction. At 0x100, an operand of 0x10A in the first case and 0xA in the second both give
    // 0x10B. The push follows the counting, so the loop instruction belongs to the outer level.
    stack[depth++] = kind == 1 ? r->dec.second + 1 : r->dec.address + r->dec.second + 1;
  }
}

}  // namespace

void prof_load_object() {
  // Collections that exist already are kept, so records made earlier are added to and not
  // replaced.
  if (!prof_cur->instrs) prof_cur->instrs = prof_coll_new<prof_instr>(PK_INSTR);
  if (!prof_cur->memrefs) prof_cur->memrefs = prof_coll_new<prof_memref>(PK_MEMREF);
  if (!prof_cur->names) prof_cur->names = prof_coll_new<prof_name>(PK_NAME);
  if (!prof_cur->routines) prof_cur->routines = prof_coll_new<prof_routine>(PK_ROUTINE);
  try {
    if (prof_cur->object_path) read_coff();
  } catch (const prof_abort&) {
    return;  // what was read stays; the nesting pass is skipped
  }
  static_nesting();
}

void prof_apply_directives(prof_instr* r, const prof_source_line* source) {
  prof_directive d;
  if (source && source->directives) prof_parse_directives(source->directives, &d);
  const char* file = source && source->file ? source->file : "";
  int line = source ? source->line : 0;
  auto mark_error = [] {
    // The error place is cleared when the flag is first set; further bad directives leave it
    // alone.
    if (!(prof_cur->flags & PF_DIRECTIVE)) {
      prof_cur->flags |= PF_DIRECTIVE;
      prof_cur->error_file = nullptr;
      prof_cur->error_line = 0;
    }
  };
  if (d.invalid) {
    prof_message(2, "File %s, line %d: Invalid directive", file, line);
    mark_error();
  }
  // An assignment, so flags from an earlier call for the same instruction are replaced.
  r->sub_flags = d.flags;
  if ((d.flags & PROF_SUB_CALL) && !isa_call_allowed(&r->dec)) {
    prof_message(2, "File %s, line %d: Directive %s not allowed here", file, line, "'call'");
    mark_error();
    return;
  }
  // "ignore" turns off the marking that follows from the instruction itself; flags given by other
  // directives on the line remain.
  if (!(r->sub_flags & PROF_SUB_IGNORE)) {
    if (isa_is_call(&r->dec)) r->sub_flags |= PROF_SUB_CALL;
    if (isa_is_return(&r->dec)) r->sub_flags |= PROF_SUB_RETURN;
  }
  auto routine_named = [](const std::string& name) {
    prof_name* n = prof_name_find(name.c_str(), PN_ROUTINE);
    if (n && n->kind == PN_ROUTINE && n->routine) return n->routine;
    // A routine not known yet is created on its first mention, so "call" and "enter" may name it
    // in either order.
    return prof_routine_new(nullptr, name.c_str(), PN_ROUTINE);
  };
  if (!d.call.empty() && (r->sub_flags & PROF_SUB_CALL)) {
    prof_routine* rt = routine_named(d.call);
    r->call_routine = rt;
    prof_coll_insert(rt->call_points, r, 0);
  }
  if (!d.enter.empty() && (r->sub_flags & PROF_SUB_ENTER)) {
    prof_routine* rt = routine_named(d.enter);
    r->entered_routine = rt;
    prof_coll_insert(rt->entries, r, 0);
  }
}

}  // namespace DSP_NS
