// Names of symbol entries, auxiliary file names, string-table texts and
// memory-space names; the bounded steps through the symbol table.
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "base/status.h"
#include "cdb/coff.h"
#include "model/device.h"

namespace DSP_NS {

// Null when no device state is current or when that state holds no symbol table, so callers test
// the result before using it.
coff_info* coff_current() { return cur_state ? cur_state->coff : nullptr; }

int symbol_count() {
  coff_info* ci = coff_current();
  return ci ? ci->sym_count : 0;
}

// Steps over an entry together with its auxiliary entries: index 4 with aux_count 2 gives 7. A
// negative count is taken as 0, so a walk moves forward, and the 64-bit sum keeps a huge count
// from overflowing before the result is held to sym_count.
int coff_next(const coff_info* ci, int index) {
  int64_t aux = ci->sym_table[index].aux_count;
  if (aux < 0) aux = 0;
  int64_t next = int64_t(index) + 1 + aux;
  return next > ci->sym_count ? ci->sym_count : int(next);
}

// Reads word k (0 to 7) of the first auxiliary entry, which directly follows its symbol. A refused
// request gives 0, which a caller cannot tell from a stored 0.
uint32_t coff_aux_word(const coff_info* ci, const coff_symbol* table, int index, int k) {
  if (index < 0 || index + 1 >= ci->sym_count || table[index].aux_count < 1 || k < 0 || k > 7) return 0;
  uint32_t w;
  memcpy(&w, reinterpret_cast<const char*>(&table[index + 1]) + 4 * k, 4);
  return w;
}

uint32_t coff_aux_word(const coff_info* ci, const coff_pristine& table, int index, int k) {
  if (index < 0 || index + 1 >= ci->sym_count || table[index].aux_count < 1 || k < 0 || k > 7) return 0;
  coff_symbol a = table[index + 1];
  uint32_t w;
  memcpy(&w, reinterpret_cast<const char*>(&a) + 4 * k, 4);
  return w;
}

const char* coff_string_at(const coff_info* ci, uint32_t offset, size_t* len) {
  // The first four bytes of a COFF string table hold its size, so 4 is the lowest offset that can
  // name a text.
  if (offset <= 3 || offset >= ci->string_table_size) return nullptr;
  const char* s = ci->string_table + offset;
  // The table is stored with a NUL after its last byte.
  if (len) *len = strnlen(s, ci->string_table_size - offset);
  return s;
}

const char* coff_name_of(const coff_info* ci, const coff_symbol* s, size_t* len) {
  // A nonzero first word means the name sits in the entry itself, where a full 8 characters leave
  // no room for a NUL; callers must go by len. Otherwise the second word is a string-table offset.
  if (s->name[0] != 0) {
    const char* p = reinterpret_cast<const char*>(s->name);
    if (len) *len = strnlen(p, 8);
    return p;
  }
  const char* t = coff_string_at(ci, s->name[1], len);
  if (!t) {
    status_fail("invalid string table offset");
    if (len) *len = 0;
    return "";
  }
  return t;
}

int coff_name_is(const coff_info* ci, const coff_symbol* s, const char* name) {
  size_t n;
  const char* p = coff_name_of(ci, s, &n);
  // Comparing lengths first keeps a mere prefix from matching and keeps memcmp inside a name that
  // may have no NUL.
  return strlen(name) == n && memcmp(p, name, n) == 0;
}

// A name copied out of its entry, for callers that want a terminated text.
static const char* terminated(const char* p, size_t n) {
  // One buffer serves symbol names and long auxiliary names, so a result lasts only until the next
  // such call.
  static char buf[LINE_MAX_CHARS];
  if (n >= sizeof buf) n = sizeof buf - 1;
  memcpy(buf, p, n);
  buf[n] = 0;
  return buf;
}

const char* coff_symbol_name(int index) {
  coff_info* ci = coff_current();
  if (!ci || index < 0 || index >= ci->sym_count) return "";
  size_t n;
  const char* p = coff_name_of(ci, &ci->sym_table[index], &n);
  return terminated(p, n);
}

const char* coff_aux_name(const coff_aux* aux) {
  static char buf[17];
  coff_info* ci = coff_current();
  // Word 4 selects the form: 0 means up to 16 characters stored in place, anything else is a
  // string-table offset.
  if (aux->w[4] == 0) {
    memcpy(buf, aux->w, 16);
    buf[16] = 0;
    return buf;
  }
  size_t n = 0;
  const char* p = ci ? coff_string_at(ci, aux->w[4], &n) : nullptr;
  if (!p) return "";
  return terminated(p, n);
}

const char* coff_aux_name_of(int index) {
  coff_info* ci = coff_current();
  // Null means no table or a bad index; an entry without an auxiliary gives an empty text instead.
  if (!ci || index < 0 || index >= ci->sym_count) return nullptr;
  if (ci->sym_table[index].aux_count < 1 || index + 1 >= ci->sym_count) return "";
  coff_aux aux;
  memcpy(&aux, &ci->sym_table[index + 1], sizeof aux);
  return coff_aux_name(&aux);
}

const char* src_file_path(int file) {
  coff_info* ci = coff_current();
  if (!ci) return nullptr;
  // A negative file asks for the one at the program counter; that lookup can also come back
  // negative, hence the range check after it.
  if (file < 0) file = coff_source_file_at(cdb_current_pc(), SP_P);
  if (file < 0 || file >= ci->src_file_count) return nullptr;
  return ci->src_files[file].name;
}

const char* coff_space_name(int space) {
  static const char* const names[29] = {"p",  "x",  "y",  "l",  "n",  "laa", "lab", "lba", "lbb", "le",
                                        "li", "pa", "pb", "pe", "pi", "pr",  "xa",  "xb",  "xe",  "xi",
                                        "xr", "ya", "yb", "ye", "yi", "yr",  "pt",  "pf",  "em"};
  static char ext[8];
  if (space >= 0 && space < 29) return names[space];
  // Codes 29 to 284 become "e0" to "e255", so 31 gives "e2". These texts share one buffer, which
  // the next such call overwrites.
  if (space >= 29 && space < 29 + 256) {
    snprintf(ext, sizeof ext, "e%d", space - 29);
    return ext;
  }
  return "?";
}

int coff_concrete_space(int space, uint32_t address) {
  // Without a device type or its hook, the space code comes back unchanged.
  if (!cur_type || !cur_type->ops || !cur_type->ops->space_of_address) return space;
  return cur_type->ops->space_of_address(space, address);
}

}  // namespace DSP_NS
