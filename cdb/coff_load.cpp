// Reading a device's object-file debug information: the file header, section
// headers, symbol table, string table and line table, their fix-ups, the
// source files they name and the label indexes.
//
// Everything read from the file is checked against the file's size and the
// tables' bounds before it is used: a count never sizes an allocation beyond
// what the file can hold, and indexes read from entries are range-checked
// where they are followed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "base/status.h"
#include "cdb/cdb.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"
#include "base/alloc.h"
#include "model/device.h"

namespace DSP_NS {

size_t coff_read_words(void* buffer, size_t item_size, size_t count, FILE* f) {
  size_t n = fread(buffer, item_size, count, f);
  unsigned char* p = static_cast<unsigned char*>(buffer);
  size_t bytes = n * item_size;
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t v = uint32_t(p[i]) << 24 | uint32_t(p[i + 1]) << 16 | uint32_t(p[i + 2]) << 8 | p[i + 3];
    memcpy(p + i, &v, 4);
  }
  return n;
}

namespace {

template <class T>
T* alloc_array(size_t n) {
  return static_cast<T*>(dsp_alloc(n ? n * sizeof(T) : 1, 1));
}

// Words read in host order back into the file's byte order (name characters).
void to_file_order(uint32_t* w, int n) {
  for (int i = 0; i < n; i++) {
    unsigned char b[4] = {uint8_t(w[i] >> 24), uint8_t(w[i] >> 16), uint8_t(w[i] >> 8), uint8_t(w[i])};
    memcpy(&w[i], b, 4);
  }
}

bool is_function(uint32_t type) { return ((type >> 4) & 3) == 2; }
bool is_file_entry(const coff_symbol& s) { return s.sclass == C_ASMFILE || s.sclass == C_FILE; }

struct loader {
  FILE* f;
  uint64_t size;
  coff_info* ci;
  uint32_t section_headers;  // section count from the header
  std::vector<uint32_t> header_line_counts;
  uint32_t line_offset = 0;
  bool interrupted = false;
};

// Far beyond any program of these chips, as for a plain load: a bigger file
// is not ours.
constexpr uint64_t COFF_MAX_BYTES = uint64_t(256) << 20;
// Table entries read between two looks at the interrupt request.
constexpr size_t READ_PIECE = 65536;

int fail(const char* text) {
  status_fail(text);
  return -1;
}

// -2 once an interrupt was asked for: the load ends with nothing changed.
int interrupted(loader& ld) {
  if (!ld.interrupted && fe_check_interrupt()) ld.interrupted = true;
  return ld.interrupted ? -2 : 0;
}

// count entries of item_size bytes, a piece at a time with a look at the
// interrupt request after each: 1 read, 0 short, -2 interrupted.
int read_table(loader& ld, void* to, size_t item_size, size_t count) {
  auto* p = static_cast<unsigned char*>(to);
  for (size_t done = 0; done < count;) {
    size_t n = std::min(READ_PIECE, count - done);
    if (coff_read_words(p + done * item_size, item_size, n, ld.f) != n) return 0;
    done += n;
    if (interrupted(ld)) return -2;
  }
  return 1;
}

bool seek(loader& ld, uint64_t pos) { return pos <= ld.size && fseeko(ld.f, off_t(pos), SEEK_SET) == 0; }

// Step 3: the string table after the symbol table.
int read_string_table(loader& ld, uint64_t at) {
  coff_info* ci = ld.ci;
  if (!seek(ld, at)) return fail("cannot seek to string table length");
  uint32_t length;
  if (coff_read_words(&length, 4, 1, ld.f) != 1) {
    if (feof(ld.f) && ftello(ld.f) == off_t(at)) return 0;  // the file ends with the symbols
    return fail("cannot read string table length");
  }
  if (length == 0) return 0;
  if (length > ld.size - at) return fail("cannot read string table");
  if (!seek(ld, at)) return fail("cannot seek to string table");
  // One byte more than stored, so that every name ends inside the buffer.
  ci->string_table = alloc_array<char>(size_t(length) + 1);
  if (!ci->string_table) return -1;
  if (fread(ci->string_table, 1, length, ld.f) != length) return fail("cannot read string table");
  ci->string_table_size = length;
  return 0;
}

// Step 4: the section headers.
int read_sections(loader& ld, uint64_t at) {
  coff_info* ci = ld.ci;
  uint32_t n = ld.section_headers;
  if (!seek(ld, at)) return fail("cannot seek to section headers");
  if (n > (ld.size - at) / 52) return fail("cannot read section headers");
  ci->section_table = alloc_array<coff_section>(size_t(n) + 1);
  if (!ci->section_table) return -1;
  ci->section_count = int32_t(n) + 1;
  ld.header_line_counts.assign(size_t(n) + 1, 0);
  for (uint32_t k = 1; k <= n; k++) {
    uint32_t w[13];
    if (coff_read_words(w, 52, 1, ld.f) != 1) return fail("cannot read section headers");
    coff_section& s = ci->section_table[k];
    s.address = w[2];
    s.space = int32_t(w[3]);
    s.flags = w[12];
    s.size = (s.flags & SEC_FILL) ? w[4] : w[6];
    s.data_offset = w[7];
    s.first_symbol = -1;
    ld.header_line_counts[k] = w[11];
    if (k == 1) ld.line_offset = w[9];
  }
  return 0;
}

// Step 5: the symbol entries, names put back into file order.
int read_symbols(loader& ld, uint32_t offset, uint32_t count) {
  coff_info* ci = ld.ci;
  if (!seek(ld, offset)) return fail("cannot seek to symbol table");
  if (count > (ld.size - offset) / 32) return fail("cannot read symbol table entries");
  ci->sym_table = alloc_array<coff_symbol>(count);
  auto* fixed = alloc_array<coff_fixed>(count);
  ci->sym_pristine = {ci->sym_table, fixed};
  if (!ci->sym_table || !fixed) return -1;
  if (int r = read_table(ld, ci->sym_table, 32, count); r <= 0) return r < 0 ? r : fail("cannot read symbol table entries");
  ci->sym_count = int32_t(count);
  ci->sym_offset = offset;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    coff_symbol& s = ci->sym_table[i];
    if (s.name[0] != 0) to_file_order(s.name, 2);
    if (is_file_entry(s) && s.aux_count >= 1 && i + 1 < ci->sym_count) {
      coff_symbol& a = ci->sym_table[i + 1];
      uint32_t w[8];
      memcpy(w, &a, sizeof w);
      if (w[4] == 0) {
        to_file_order(w, 4);
        memcpy(&a, w, sizeof w);
      }
    }
  }
  for (uint32_t i = 0; i < count; i++) fixed[i] = {ci->sym_table[i].type, ci->sym_table[i].sclass, ci->sym_table[i].space};
  return 0;
}

// Step 6, the rebase of one function's relative line numbers: j is the
// function's line-0 entry, n its last relative line. A line may have several
// entries (a loop's test after its body), so the function's entries run up
// to the one of line n, not n entries.
void rebase_function(coff_info* ci, int64_t j, int64_t n, uint32_t base, uint32_t address, int32_t space) {
  coff_line_entry* lt = ci->line_table;
  int64_t lc = ci->line_count;
  if (j + 1 >= lc || lt[j + 1].line == 0) return;
  lt[j + 1].line = int32_t(uint32_t(lt[j + 1].line) + base);
  lt[j + 1].address = address;
  lt[j + 1].space = space;
  for (int64_t k = 2; j + k < lc; k++) {
    if (lt[j + k].line == 0) break;
    int32_t before = lt[j + k].line;
    lt[j + k].line = int32_t(uint32_t(before) + base);
    if (before == n) break;
  }
}

int read_lines(loader& ld) {
  coff_info* ci = ld.ci;
  if (ld.section_headers == 0) return 0;
  uint32_t count = ld.header_line_counts[1];
  if (count == 0) return 0;
  if (!seek(ld, ld.line_offset)) return fail("cannot seek to line number records");
  if (count > (ld.size - ld.line_offset) / 12) return fail("cannot read line number records");
  ci->line_table = alloc_array<coff_line_entry>(count);
  if (!ci->line_table) return -1;
  if (int r = read_table(ld, ci->line_table, 12, count); r <= 0) return r < 0 ? r : fail("cannot read line number records");
  ci->line_count = int32_t(count);

  // Relative line numbers of C functions made absolute. The function's line
  // pointer counts only when it names a whole entry inside the table.
  bool have_function = false;
  uint32_t line_ptr = 0, address = 0, base = 0;
  int32_t space = 0;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    if (is_function(s.type) && s.sclass != C_TPDEF) {
      have_function = true;
      line_ptr = coff_aux_word(ci, ci->sym_table, i, 3);
      address = s.value;
      space = s.space;
    } else if (s.sclass == C_FCN) {
      if (coff_name_is(ci, &s, ".bf")) {
        base = coff_aux_word(ci, ci->sym_table, i, 1) - 1;
      } else if (have_function) {
        int64_t n = std::max<int64_t>(int32_t(coff_aux_word(ci, ci->sym_table, i, 1)), 2);
        int64_t delta = int64_t(line_ptr) - int64_t(ld.line_offset);
        if (delta >= 0 && delta % 12 == 0 && delta / 12 < ci->line_count)
          rebase_function(ci, delta / 12, n, base, address, space);
        have_function = false;
      }
    }
  }
  return 0;
}

// Each section's slice of the line table: the first section's count is the
// whole table; the others follow one another from entry 0, clamped to it.
void slice_lines(loader& ld) {
  coff_info* ci = ld.ci;
  int64_t lc = ci->line_count, start = 0;
  for (int k = 1; k < ci->section_count; k++) {
    coff_section& s = ci->section_table[k];
    int64_t want = ld.header_line_counts[k];
    if (k == 1) {
      s.first_line = 0;
      s.line_count = int32_t(std::min(want, lc));
      continue;
    }
    int64_t first = std::min(start, lc);
    s.first_line = int32_t(first);
    s.line_count = int32_t(std::min(want, lc - first));
    start += want;
  }
}

// Steps 7 to 9: absolute symbols, overlay and empty sections.
void fix_sections(coff_info* ci) {
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    coff_symbol& s = ci->sym_table[i];
    uint32_t derivation = (s.type >> 4) & 3;
    if (s.section != -1 || s.space == 0 || derivation == 1 || derivation == 2) continue;
    if (s.type != 0 && s.type != 4)
      s.sclass = C_HIDDEN;
    else
      s.space = 4;
  }
  int n = ci->section_count - 1;
  for (int k = 3; k <= n; k++) {
    coff_section& s = ci->section_table[k];
    if ((s.flags & SEC_OVERLAY) && s.line_count > 0) {
      s.address = ci->line_table[s.first_line].address;
      s.space = ci->line_table[s.first_line].space;
    }
  }
  for (int i = 3; i <= n - 1; i++) {
    coff_section& a = ci->section_table[i];
    coff_section& b = ci->section_table[i + 1];
    if (a.size == 0 && a.line_count > 0 && b.size != 0 && b.line_count == 0) {
      b.line_count = a.line_count;
      b.first_line = a.first_line;
      i++;
    }
  }
}

// The stored contents of the sections an address could be attributed to,
// kept only when the file has overlays to choose between: which of
// overlapping sections holds an address is decided by what target memory
// holds, and reading the file for every address text would be too slow.
int read_overlays(loader& ld) {
  coff_info* ci = ld.ci;
  bool any = false;
  for (int k = 3; k < ci->section_count; k++) {
    const coff_section& s = ci->section_table[k];
    if ((s.flags & SEC_OVERLAY) && s.line_count > 0) any = true;
  }
  if (!any) return 0;
  ci->overlays = alloc_array<coff_overlay>(size_t(ci->section_count));
  if (!ci->overlays) return -1;
  for (int k = 3; k < ci->section_count; k++) {
    const coff_section& s = ci->section_table[k];
    coff_overlay& o = ci->overlays[k];
    uint64_t words = (s.flags & SEC_FILL) ? 1 : s.size;
    if (s.data_offset > ld.size || words > (ld.size - s.data_offset) / 4 || !seek(ld, s.data_offset)) continue;
    o.data = alloc_array<uint32_t>(size_t(words));
    if (!o.data) return -1;
    if (coff_read_words(o.data, 4, size_t(words), ld.f) != words) continue;
    o.words = int32_t(words);
    o.readable = 1;
  }
  return 0;
}

// Addresses of the line entries that start a line, sorted.
int build_line_starts(coff_info* ci) {
  std::vector<uint32_t> starts;
  for (int k = 0; k < ci->line_count; k++)
    if (ci->line_table[k].line != 0) starts.push_back(ci->line_table[k].address);
  std::sort(starts.begin(), starts.end());
  ci->line_starts = alloc_array<uint32_t>(starts.size());
  if (!ci->line_starts) return -1;
  std::copy(starts.begin(), starts.end(), ci->line_starts);
  ci->line_start_count = int32_t(starts.size());
  return 0;
}

// Step 10: the section block of every entry, and of every section.
void link_blocks(coff_info* ci) {
  int32_t b = 0;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    coff_symbol& s = ci->sym_table[i];
    s.type = uint32_t(b);
    if (s.section >= 1 && s.section < ci->section_count) {
      coff_section& sec = ci->section_table[s.section];
      if (sec.first_symbol < 0) sec.first_symbol = i;
      if (s.sclass == C_SECENTRY) sec.block = b;
    }
    if (s.sclass != C_SECBLOCK) continue;
    if (coff_name_is(ci, &s, ".bs"))
      b = i;
    else
      b = int32_t(ci->sym_table[b].type);
  }
}

// Line starts of one source file; a file that cannot be opened has none.
int index_source(src_file* sf) {
  char path[LINE_MAX_CHARS];
  if (!path_find_file(sf->name, nullptr, path)) return 0;
  // Only a plain file: a name the object file gives may be a device or a
  // pipe, whose reading would never end.
  FILE* f = path_open_regular(path, "rb");
  if (!f) return 0;
  std::vector<uint32_t> starts{0, 0};
  char buf[65536];
  uint32_t pos = 0;
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) {
    for (size_t i = 0; i < got; i++)
      if (buf[i] == '\n') starts.push_back(pos + uint32_t(i) + 1);
    pos += uint32_t(got);
  }
  fclose(f);
  // starts holds line 1 and one start after every newline; the start after
  // the last newline is not a recorded line.
  starts.pop_back();
  sf->line_start = alloc_array<uint32_t>(starts.size());
  if (!sf->line_start) return -1;
  memcpy(sf->line_start, starts.data(), starts.size() * sizeof(uint32_t));
  sf->line_slots = int32_t(starts.size());
  return 0;
}

// Step 11: source-file numbers along the file chain, and the files' lines.
// The chain is followed forward only, so a cycle ends it.
int number_sources(coff_info* ci) {
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i))
    if (is_file_entry(ci->sym_table[i])) ci->sym_table[i].type = uint32_t(-1);
  std::vector<std::string> names;
  for (int i = 0; i < ci->sym_count && is_file_entry(ci->sym_table[i]);) {
    const char* name = coff_aux_name_of(i);
    std::string nm = name ? name : "";
    size_t k = 0;
    while (k < names.size() && names[k] != nm) k++;
    if (k == names.size()) names.push_back(nm);
    ci->sym_table[i].type = uint32_t(k);
    uint32_t next = ci->sym_table[i].value;
    if (next <= uint32_t(i) || next >= uint32_t(ci->sym_count)) break;
    i = int(next);
  }
  if (names.empty()) return 0;
  ci->src_files = alloc_array<src_file>(names.size());
  if (!ci->src_files) return -1;
  ci->src_file_count = int32_t(names.size());
  for (size_t k = 0; k < names.size(); k++) {
    src_file& sf = ci->src_files[k];
    sf.name = alloc_array<char>(names[k].size() + 1);
    if (!sf.name) return -1;
    memcpy(sf.name, names[k].c_str(), names[k].size() + 1);
    if (index_source(&sf) < 0) return -1;
  }
  return 0;
}

// Step 12: the line index, sorted by file, line and address.
int build_line_index(coff_info* ci) {
  if (ci->line_count == 0) return 0;
  ci->line_index = alloc_array<line_ref>(size_t(ci->line_count));
  if (!ci->line_index) return -1;
  for (int k = 0; k < ci->line_count; k++) ci->line_index[k] = {k, 0};
  int32_t file = 0;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    if (is_file_entry(s) && int32_t(s.type) >= 0) file = int32_t(s.type);
    if (s.section > 1 && s.section < ci->section_count && s.aux_count >= 1 &&
        coff_aux_word(ci, ci->sym_table, i, 2) != 0) {
      const coff_section& sec = ci->section_table[s.section];
      for (int k = 0; k < sec.line_count; k++) ci->line_index[sec.first_line + k].file = file;
    }
  }
  const coff_line_entry* lt = ci->line_table;
  std::sort(ci->line_index, ci->line_index + ci->line_count, [lt](const line_ref& a, const line_ref& b) {
    if (a.file != b.file) return a.file < b.file;
    if (lt[a.entry].line != lt[b.entry].line) return lt[a.entry].line < lt[b.entry].line;
    if (lt[a.entry].address != lt[b.entry].address) return lt[a.entry].address < lt[b.entry].address;
    return a.entry < b.entry;
  });
  return 0;
}

int load(loader& ld) {
  coff_info* ci = ld.ci;
  uint32_t hdr[7];
  if (coff_read_words(hdr, 28, 1, ld.f) != 1) return fail("cannot read file header");
  ld.section_headers = hdr[1];
  uint32_t sym_offset = hdr[3], sym_count = hdr[4];
  bool symbols = sym_offset != 0 && sym_count != 0;
  // Without a symbol table there is no string table to look for.
  if (sym_offset != 0 && read_string_table(ld, uint64_t(sym_offset) + 32 * uint64_t(sym_count)) < 0) return -1;
  if (read_sections(ld, 28 + uint64_t(hdr[5])) < 0) return -1;
  if (symbols)
    if (int r = read_symbols(ld, sym_offset, sym_count); r < 0) return r;
  if (int r = read_lines(ld); r < 0) return r;
  slice_lines(ld);
  fix_sections(ci);
  if (interrupted(ld) || read_overlays(ld) < 0) return interrupted(ld) ? -2 : -1;
  link_blocks(ci);
  if (interrupted(ld) || number_sources(ci) < 0) return interrupted(ld) ? -2 : -1;
  if (interrupted(ld) || build_line_index(ci) < 0) return interrupted(ld) ? -2 : -1;
  if (interrupted(ld) || build_line_starts(ci) < 0) return interrupted(ld) ? -2 : -1;
  if (interrupted(ld)) return -2;
  if (ci->sym_count > 0 && !coff_build_label_indexes(ci)) return -1;
  return interrupted(ld);
}

void free_tables(coff_info* ci) {
  dsp_free(ci->sym_table);
  dsp_free(const_cast<coff_fixed*>(ci->sym_pristine.fixed));
  dsp_free(ci->string_table);
  if (ci->overlays)
    for (int k = 0; k < ci->section_count; k++) dsp_free(ci->overlays[k].data);
  dsp_free(ci->overlays);
  dsp_free(ci->section_table);
  dsp_free(ci->line_table);
  dsp_free(ci->line_index);
  dsp_free(ci->line_starts);
  for (int k = 0; k < ci->src_file_count; k++) {
    dsp_free(ci->src_files[k].line_start);
    dsp_free(ci->src_files[k].name);
  }
  dsp_free(ci->src_files);
  dsp_free(ci->label_by_address);
  dsp_free(ci->label_by_name);
  dsp_free(ci->listing);
  int32_t view = ci->view_file;
  memset(ci, 0, sizeof *ci);
  ci->view_file = view;
}

}  // namespace

void coff_free_debug_info() {
  coff_info* ci = coff_current();
  if (ci) free_tables(ci);
  if (cur_state) cur_state->has_source_lines = 0;
}

void coff_state_free(dbg_state* st) {
  if (!st || !st->coff) return;
  free_tables(st->coff);
  dsp_free(st->coff);
  st->coff = nullptr;
}

int coff_load_debug_info(int dev, const char* path) {
  if (!dev_defined(dev) || !path) return -1;
  dev_scope keep;
  dev_make_current(dev);
  FILE* f = fopen(path, "rb");
  if (!f) {
    status_fail_detail("cannot open input file ", path);
    return -1;
  }
  // The path may be the state's own copy (a state file's restore).
  char copy[sizeof cur_state->object_path];
  snprintf(copy, sizeof copy, "%s", path);
  if (!cur_state->coff) {
    cur_state->coff = static_cast<coff_info*>(dsp_alloc(sizeof(coff_info), 1));
    if (!cur_state->coff) {
      fclose(f);
      return -1;
    }
  }
  // The tables in place are kept aside until the new ones are whole: an
  // interrupted load puts them back.
  coff_info kept = *cur_state->coff;
  memset(cur_state->coff, 0, sizeof kept);
  cur_state->coff->view_file = kept.view_file;
  struct stat st;
  loader ld{f, fstat(fileno(f), &st) == 0 ? uint64_t(st.st_size) : 0, cur_state->coff, 0, {}, 0};
  int r = ld.size > COFF_MAX_BYTES ? fail("the file is larger than 256 MB") : load(ld);
  fclose(f);
  coff_info* ci = cur_state->coff;
  if (r == -2) {
    free_tables(ci);
    *ci = kept;
    ses_report_file_error("Load interrupted:", copy, "nothing was changed");
    return -2;
  }
  free_tables(&kept);
  ci->view_file = -1;
  // Only a file that was read is the device's object file (the profiler
  // and the state file read it again); a refused one leaves none.
  if (r == 0) {
    memcpy(cur_state->object_path, copy, sizeof copy);
    cur_state->has_source_lines = ci->line_count > 0;
  } else {
    cur_state->object_path[0] = 0;
    coff_free_debug_info();
  }
  // Entries of an earlier program never stay: stops planted there would
  // overwrite this program's code.
  cio_find_entries();
  cdb_set_default_space();
  if (cur_ext && cur_ext->cdb && cur_ext->cdb->after_load) cur_ext->cdb->after_load();
  return r;
}

}  // namespace DSP_NS
