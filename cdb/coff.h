// The debug information of a device's object file: symbols with their
// auxiliary entries, sections, line numbers, the string table, the source
// files they name, and the label indexes built from them. The tables hang
// from the device's debugger state (dbg_state::coff) and are rebuilt by
// every load.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/config.h"
#include "base/dsp_value.h"
#include "cdb/cdb.h"

namespace DSP_NS {

// One 32-byte symbol entry, kept as the file holds it (words in host order,
// inline name characters in file order). In the working copy the type word
// is reused: it holds the entry's section block, and for source-file entries
// their source-file number.
struct coff_symbol {
  uint32_t name[2];   // inline characters, or 0 and a string-table offset
  uint32_t value;
  int32_t space;
  int32_t section;    // 1-based; -1 absolute; -2 debug only
  uint32_t type;
  int32_t sclass;
  int32_t aux_count;
};
static_assert(sizeof(coff_symbol) == 32, "symbol entries are 32 bytes");

// An auxiliary entry: the 32 bytes after a symbol, read as eight words.
struct coff_aux {
  uint32_t w[8];
};

struct coff_section {
  uint32_t address;
  int32_t space;
  uint32_t size;        // the fill count of a block-fill section
  uint32_t data_offset;
  uint32_t flags;
  int32_t line_count;
  int32_t first_line;   // index of the section's first line entry
  int32_t block;        // the enclosing ".bs" entry, 0 when none
  int32_t first_symbol; // first symbol entry of the section, -1 when none
};

struct coff_line_entry {
  uint32_t address;
  int32_t space;
  int32_t line;         // 0 marks the start of a function
};

struct line_ref {
  int32_t entry;        // index in the line table
  int32_t file;         // source-file number of the owning section
};

struct src_file {
  int32_t line_slots;   // newlines + 1; 0 when the file could not be opened
  uint32_t* line_start; // file offset of each line start, by line number from 1
  char* name;           // as the object file stores it
};

// The stored contents of a section, read at load when the file has overlays,
// so that naming an address never rereads the file.
struct coff_overlay {
  int32_t readable;
  int32_t words;
  uint32_t* data;
};

// The fields of an entry that the load fixes up, as the file holds them.
struct coff_fixed {
  uint32_t type;
  int32_t sclass;
  int32_t space;
};

// The entries as the file holds them, for the C-level queries: the working
// table with the fields the load fixed up put back (a second copy of the
// whole table cost its size again).
struct coff_pristine {
  const coff_symbol* table;  // the working table
  const coff_fixed* fixed;   // per entry
  coff_symbol operator[](int i) const {
    coff_symbol s = table[i];
    s.type = fixed[i].type;
    s.sclass = fixed[i].sclass;
    s.space = fixed[i].space;
    return s;
  }
};

struct coff_info {
  int32_t sym_count;
  uint32_t sym_offset;
  coff_symbol* sym_table;     // working copy, fixed up by the load
  coff_pristine sym_pristine; // unchanged entries for the C-level queries
  char* string_table;         // bytes as stored, length word included
  uint32_t string_table_size;
  int32_t section_count;      // sections + 1; entry 0 is blank
  coff_section* section_table;
  coff_overlay* overlays;     // per section; null without overlays
  int32_t line_count;
  coff_line_entry* line_table;
  line_ref* line_index;       // sorted by file, line, address
  uint32_t* line_starts;      // addresses of entries with a line, sorted
  int32_t line_start_count;
  int32_t src_file_count;
  src_file* src_files;
  // Element 0 holds the label count n; label_by_address has the run table
  // (1-based run starts, then n + 1) after element n.
  int32_t* label_by_address;
  int32_t* label_by_name;
  // Listable entries (labels and macro-local labels) by name, then index:
  // the order of the help command's symbol listing.
  int32_t* listing;
  int32_t listing_count;
  int32_t view_file;
};

// Storage classes the system acts on.
enum : int32_t {
  C_AUTO = 1, C_EXT = 2, C_STAT = 3, C_REG = 4, C_ARG = 9, C_STRTAG = 10, C_UNTAG = 12,
  C_TPDEF = 13, C_ENTAG = 15, C_MOE = 16, C_REGPARM = 17, C_FIELD = 18, C_ARG_BLOCK = 19,
  C_BLOCK = 100, C_FCN = 101, C_EOS = 102, C_FILE = 103, C_HIDDEN = 106, C_EFCN = -1,
  C_ASMFILE = 200, C_SECBLOCK = 201, C_SECENTRY = 202, C_MACRO = 203, C_GLOBAL = 210,
  C_EXPORTED = 211, C_EXPREF = 212, C_SECLABEL = 213, C_ULOCAL = 214, C_MLOCAL = 215,
};

// Section flags.
enum : uint32_t { SEC_FILL = 0x400, SEC_OVERLAY = 0x800, SEC_MACROS = 0x1000 };

// The current device's tables, or null when it has none.
coff_info* coff_current();

// Object-file access and names (Part of the load).
size_t coff_read_words(void* buffer, size_t item_size, size_t count, FILE* f);
void coff_free_debug_info();
// Name of an assembler-level entry of the working table ("" when none).
const char* coff_symbol_name(int index);
// The name held in a source-file auxiliary entry.
const char* coff_aux_name(const coff_aux* aux);
// The auxiliary name of symbol index; null when out of range.
const char* coff_aux_name_of(int index);
const char* src_file_path(int file);
// Name of a memory-space code ("p", "x", ..., "e0".."e255").
const char* coff_space_name(int space);

// Helpers shared by the lookups (current device's tables).
// The step to the next symbol entry, never past the table.
int coff_next(const coff_info* ci, int index);
// Auxiliary word k of a symbol entry; 0 when the entry has no auxiliary entry.
uint32_t coff_aux_word(const coff_info* ci, const coff_symbol* table, int index, int k);
uint32_t coff_aux_word(const coff_info* ci, const coff_pristine& table, int index, int k);
// A name in place: inline characters or string-table text; sets
// "invalid string table offset" and answers an empty name for a bad offset.
const char* coff_name_of(const coff_info* ci, const coff_symbol* s, size_t* len);
int coff_name_is(const coff_info* ci, const coff_symbol* s, const char* name);
// The string-table text at an offset, null when the offset is bad.
const char* coff_string_at(const coff_info* ci, uint32_t offset, size_t* len);
// The concrete space of (space, address) on the current device.
int coff_concrete_space(int space, uint32_t address);

// Symbolic lookups (the ones the core calls are declared in cdb/cdb.h).
int src_line_address(int file, int line, uint32_t* address, int* space);
int src_find_file(const char* name);
// A decimal line number making up the whole text (at most INT32_MAX).
bool src_decimal(const char* text, int* out);
int coff_section_at(uint32_t address, int space);
int coff_block_at(uint32_t address, int space);
// The last ".bm" entry before the section at the address when it holds
// macro expansions; -1 when none.
int coff_macro_at(uint32_t address, int space);
// A section block's name in place (not terminated; len characters); empty
// for block 0.
const char* coff_block_name(int block, size_t* len);
int coff_label_before(uint32_t address, int space, int* local);
int coff_file_entry_at(uint32_t address, int space);
const char* coff_file_name_at(uint32_t address, int space);
int coff_line_entry_at(uint32_t address, int space);
int coff_find_name(const char* name);
int coff_lookup_global_label(const char* name);
int coff_find_global_label(const char* name);

// Builds the label indexes of the current device's working table; 1 / 0.
int coff_build_label_indexes(coff_info* ci);

}  // namespace DSP_NS
