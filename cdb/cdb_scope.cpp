// C scopes and symbol queries, answered from the unchanged copy of the
// symbol table: blocks, functions and their arguments, statics per source
// file, externals, tags, members and enumerations. Every walk steps over
// auxiliary entries and every index read from an entry is range-checked.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/dbg_state.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"
#include "model/device.h"

namespace DSP_NS {

// Index of the function holding the pc when a scoped lookup last found a block local or an
// argument. The lookups here only set it, so a caller wanting the scope of one expression must
// first put both of these back to -1.
int cdb_last_scope_function = -1;
// Highest ".bb" index in which a scoped lookup found a local. A nested block has a higher index
// than the one around it, so after x from block 25 and y from block 40 this holds 40, the narrower
// scope.
int cdb_last_scope_block = -1;

namespace {

// Limits block nesting in the walks below, and also how many tag comparisons may be nested in
// cdb_types_compatible.
constexpr int MAX_BLOCK_DEPTH = 255;

// The tables when symbols are loaded.
coff_info* loaded() {
  // An empty table counts as not loaded, so callers need only one null test.
  coff_info* ci = coff_current();
  return ci && ci->sym_count > 0 ? ci : nullptr;
}

// Returns a copy of the entry; where a caller binds it to a const reference, the language keeps
// that copy alive for the reference's scope.
coff_symbol P(const coff_info* ci, int i) { return ci->sym_pristine[i]; }
bool in_table(const coff_info* ci, int i) { return i >= 0 && i < ci->sym_count; }
// The low four bits of a type are its base, and the two bits above them the outermost derivation:
// 1 pointer, 2 function, 3 array. 0x24 is thus a function returning base type 4.
bool is_function(uint32_t type) { return ((type >> 4) & 3) == 2; }
uint32_t aux(const coff_info* ci, int i, int k) { return coff_aux_word(ci, ci->sym_pristine, i, k); }
// (the load changes no name: the working table's are the file's)
bool named(const coff_info* ci, int i, const char* name) { return coff_name_is(ci, &ci->sym_table[i], name); }

// The C name x is the symbol "Fx".
bool c_named(const coff_info* ci, int i, const char* name) {
  // The length is compared before the bytes, so name "ab" matches "Fab" but neither "Fabc" nor
  // "ab".
  size_t n;
  const char* p = coff_name_of(ci, &ci->sym_table[i], &n);
  return n >= 1 && p[0] == 'F' && strlen(name) == n - 1 && memcmp(p + 1, name, n - 1) == 0;
}

bool opens(const coff_info* ci, int i) {
  int32_t c = P(ci, i).sclass;
  return (c == C_BLOCK && named(ci, i, ".bb")) || (c == C_FCN && named(ci, i, ".bf"));
}
// Any block or function marker that does not open a level closes one; the closing names themselves
// are not checked.
bool closes(const coff_info* ci, int i) {
  int32_t c = P(ci, i).sclass;
  return (c == C_BLOCK || c == C_FCN) && !opens(ci, i);
}

// An argument class counts as a block local only when its section is -1.
bool is_local_of_block(const coff_symbol& s) {
  return s.sclass == C_AUTO || s.sclass == C_REG || (s.sclass == C_ARG_BLOCK && s.section == -1) ||
         s.sclass == C_STAT;
}

// The tag index of a symbol of structure, union or enumeration type; 0
// (none) when the index lies outside the table.
uint32_t tag_of(const coff_info* ci, int i) {
  uint32_t base = P(ci, i).type & 0xf;
  // Bit 0x10000 marks a type whose base number must not be read as 8 to 10, so such a symbol has
  // no tag.
  if (base < 8 || base > 10 || (P(ci, i).type & 0x10000)) return 0;
  uint32_t tag = aux(ci, i, 0);
  return tag < uint32_t(ci->sym_count) ? tag : 0;
}

// Strips the outermost derivation by moving the others down two bits, while the base and bit
// 0x10000 stay in place. The mask also clears bit 14, where the shift would otherwise leave a copy
// of that flag. Example: 0x94, pointer to function returning base 4, becomes 0x24, the function.
uint32_t decref(uint32_t t) { return ((t >> 2) & 0xFFFEBFF0u) | (t & 0x1000Fu); }

// The first entry at file level (outside every ".bf" and ".bb" level) that
// match(entry, last source-file entry before it) accepts; -1.
template <class F>
int file_level_find(const coff_info* ci, F match) {
  int depth = 0, file = -1;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    // The file is updated before match runs, so a static is paired with the source file whose
    // entries it stands among.
    if (P(ci, i).sclass == C_FILE) file = i;
    if (opens(ci, i))
      depth++;
    else if (closes(ci, i))
      depth--;
    else if (depth == 0 && match(i, file))
      return i;
  }
  return -1;
}

}  // namespace

// ----------------------------------------------------------------- names

const char* cdb_c_symbol_name(int symbol) {
  // The result lives in one static buffer that the next call overwrites, so copy it before asking
  // for a second name. A bad index gives an empty string, and a long name is cut to fit.
  static char buf[LINE_MAX_CHARS];
  buf[0] = 0;
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, symbol)) return buf;
  size_t n;
  const char* p = coff_name_of(ci, &ci->sym_table[symbol], &n);
  n = std::min(n, sizeof buf - 1);
  memcpy(buf, p, n);
  buf[n] = 0;
  return buf;
}

// Drops the leading 'F' by pointing one character into the shared buffer of cdb_c_symbol_name, so
// the same lifetime applies.
const char* cdb_symbol_name(int symbol) {
  const char* n = cdb_c_symbol_name(symbol);
  return n[0] == 'F' ? n + 1 : n;
}

int cdb_is_named(int symbol, const char* name) {
  coff_info* ci = loaded();
  return ci && name && in_table(ci, symbol) && c_named(ci, symbol, name);
}

// ---------------------------------------------------------------- blocks

int cdb_block_at(uint32_t address) {
  // Finds the innermost block around the address. Inner blocks close first in the table, so the
  // first closing entry that fits is the answer. With an outer block 0x100-0x200 and an inner one
  // 0x120-0x140, address 0x130 gives the inner and 0x150 the outer. Both end addresses count as
  // inside.
  coff_info* ci = loaded();
  if (!ci) return -1;
  int stack[MAX_BLOCK_DEPTH];
  int depth = 0;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = P(ci, i);
    if (s.sclass != C_BLOCK) continue;
    if (named(ci, i, ".bb")) {
      if (depth == MAX_BLOCK_DEPTH) return -1;
      // A block that starts after the address still takes a slot, marked -1, so that its closing
      // entry pops its own slot and not that of the enclosing block.
      stack[depth++] = s.value <= address ? i : -1;
    } else if (depth > 0) {
      int top = stack[--depth];
      if (top >= 0 && s.value >= address) return top;
    }
  }
  return -1;
}

// Replays the openings and closings that come before the block; whatever is still open then
// encloses it, the innermost on top. The result is always a lower index than the argument, so
// loops that climb outwards end at -1.
int cdb_parent_block(int block) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, block)) return -1;
  int stack[MAX_BLOCK_DEPTH];
  int depth = 0;
  // The walk starts at the front because auxiliary entries can be skipped only going forward.
  for (int i = 0; i < block; i = coff_next(ci, i)) {
    if (P(ci, i).sclass != C_BLOCK) continue;
    if (named(ci, i, ".bb")) {
      if (depth == MAX_BLOCK_DEPTH) return -1;
      stack[depth++] = i;
    } else if (depth > 0) {
      depth--;
    }
  }
  return depth > 0 ? stack[depth - 1] : -1;
}

int cdb_lookup_in_block(int block, const char* name) {
  coff_info* ci = loaded();
  if (!ci || !name || !in_table(ci, block)) return -1;
  // The scan ends at the next block marker, whether it opens a nested block or closes this one, so
  // a nested block's locals are not taken for this block's.
  for (int i = coff_next(ci, block); i < ci->sym_count && P(ci, i).sclass != C_BLOCK; i = coff_next(ci, i))
    if (is_local_of_block(P(ci, i)) && c_named(ci, i, name)) return i;
  return -1;
}

int cdb_lookup_in_block_class(int block, const char* name, int sclass) {
  coff_info* ci = loaded();
  if (!ci || !name || !in_table(ci, block)) return -1;
  for (int i = coff_next(ci, block); i < ci->sym_count && P(ci, i).sclass != C_BLOCK; i = coff_next(ci, i))
    if (P(ci, i).sclass == sclass && c_named(ci, i, name)) return i;
  return -1;
}

// Takes the ".bf" entry, or the function symbol itself when there is none, and scans up to the
// next function or block marker.
int cdb_lookup_argument(int bf, const char* name) {
  coff_info* ci = loaded();
  if (!ci || !name || !in_table(ci, bf)) return -1;
  for (int i = coff_next(ci, bf); i < ci->sym_count; i = coff_next(ci, i)) {
    int32_t c = P(ci, i).sclass;
    if (c == C_FCN || c == C_BLOCK) break;
    if ((c == C_ARG || c == C_ARG_BLOCK || c == C_REGPARM) && c_named(ci, i, name)) return i;
  }
  return -1;
}

// ------------------------------------------------------------- functions

int cdb_function_at(uint32_t address) {
  coff_info* ci = loaded();
  if (!ci) return -1;
  // Function symbols are chained: auxiliary word 4 holds the index of the next one, which lets the
  // walk jump over bodies. Where that index is 0 or outside the table, it goes on entry by entry.
  for (int i = 0; i < ci->sym_count;) {
    const coff_symbol& s = P(ci, i);
    if (!is_function(s.type)) {
      i = coff_next(ci, i);
      continue;
    }
    uint32_t next = aux(ci, i, 4), size = aux(ci, i, 1);
    if (s.value <= address) {
      // Kept in 64 bits so that start plus size cannot wrap for a function near the top of the
      // address range.
      uint64_t end = 0;
      bool has_end = false;
      // The next function's start is preferred as the end, with the recorded size as fallback. The
      // end is exclusive: if the next function starts at 0x180, 0x17F is still in this one. With
      // neither, the function cannot match.
      if (next > 0 && next < uint32_t(ci->sym_count) && is_function(P(ci, int(next)).type)) {
        end = P(ci, int(next)).value;
        has_end = true;
      } else if (size != 0) {
        end = uint64_t(s.value) + size;
        has_end = true;
      }
      if (has_end && address < end) return i;
    }
    if (next > 0 && next < uint32_t(ci->sym_count)) {
      // Next-function indexes are followed forward only.
      if (next <= uint32_t(i)) return -1;
      i = int(next);
    } else {
      i = coff_next(ci, i);
    }
  }
  return -1;
}

// Accepts -1 and returns -1, so the result of cdb_function_at can be passed in unchecked.
int cdb_function_bf(int function) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, function)) return -1;
  for (int i = coff_next(ci, function); i < ci->sym_count && P(ci, i).sclass != C_BLOCK; i = coff_next(ci, i))
    if (P(ci, i).sclass == C_FCN) return named(ci, i, ".bf") ? i : -1;
  return -1;
}

int cdb_function_end(int function) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, function)) return -1;
  for (int i = coff_next(ci, function); i < ci->sym_count && !is_function(P(ci, i).type); i = coff_next(ci, i))
    if (P(ci, i).sclass == C_EFCN) return i;
  return -1;
}

// Finds the first function marker that is not ".bf", and accepts it only if exactly one ".bf" came
// before it.
int cdb_function_ef(int function) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, function)) return -1;
  int bfs = 0;
  for (int i = coff_next(ci, function); i < ci->sym_count && !is_function(P(ci, i).type); i = coff_next(ci, i)) {
    if (P(ci, i).sclass != C_FCN) continue;
    if (named(ci, i, ".bf"))
      bfs++;
    else
      return bfs == 1 ? i : -1;
  }
  return -1;
}

int cdb_function_body_at(uint32_t address) {
  coff_info* ci = loaded();
  int f = cdb_function_at(address);
  if (!ci || f < 0) return -1;
  int bf = cdb_function_bf(f);
  int end = cdb_function_end(f);
  // cdb_function_at stretches a function up to the start of the next, so this rejects addresses in
  // the gap after the recorded end. The end address itself still counts as inside.
  if (end >= 0 && P(ci, end).value < address) return -1;
  return bf >= 0 ? bf : f;
}

// Returns 0 when no body covers the address, which looks the same as a body that starts at address
// 0.
uint32_t cdb_function_body_address(uint32_t address) {
  int bf = cdb_function_body_at(address);
  return bf >= 0 ? P(loaded(), bf).value : 0;
}

// An external function matches from any file, a static one only from file_entry, and the first in
// table order wins. The result is the function's ".bf" entry when it has one, otherwise the
// function symbol.
int cdb_find_function_in_file(const char* name, int file_entry) {
  coff_info* ci = loaded();
  if (!ci || !name) return -1;
  int f = file_level_find(ci, [&](int i, int file) {
    const coff_symbol& s = P(ci, i);
    return is_function(s.type) && s.section != -2 &&
           (s.sclass == C_EXT || (s.sclass == C_STAT && file == file_entry)) && c_named(ci, i, name);
  });
  if (f < 0) return -1;
  for (int j = coff_next(ci, f); j < ci->sym_count && !is_function(P(ci, j).type); j = coff_next(ci, j))
    if (P(ci, j).sclass == C_FCN && named(ci, j, ".bf")) return j;
  return f;
}

int coff_find_file_symbol(const char* text) {
  coff_info* ci = loaded();
  if (!ci || !text) return -1;
  const char* at = strchr(text, '@');
  // Without a file part before the '@', the file that holds the current pc is meant.
  if (!at || at == text) return coff_file_entry_at(cdb_current_pc(), SP_P);
  size_t len = size_t(at - text);
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    if (P(ci, i).sclass != C_FILE) continue;
    const char* name = "";
    if (aux(ci, i, 4) != 0) {
      size_t n;
      name = coff_string_at(ci, aux(ci, i, 4), &n);
      if (!name) return -1;
    } else {
      name = coff_aux_name_of(i);
    }
    const char* slash = strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    // Only the text before the '@' is compared, as a prefix of the name after its last slash:
    // "main@x" matches "src/main.c".
    if (strncmp(base, text, len) == 0) return i;
  }
  return -1;
}

// ------------------------------------------------------------ file level

int cdb_lookup_file_level(const char* name) {
  coff_info* ci = loaded();
  if (!ci || !name) return -1;
  // Looked up once before the walk, as it decides which file's statics are visible. Externals are
  // accepted from every file.
  int pc_file = coff_file_entry_at(cdb_current_pc(), SP_P);
  return file_level_find(ci, [&](int i, int file) {
    const coff_symbol& s = P(ci, i);
    return s.section != -2 && (s.sclass == C_EXT || (s.sclass == C_STAT && file == pc_file)) && c_named(ci, i, name);
  });
}

// Searches for one exact storage class, from the innermost block at the pc outwards and then at
// file level. The file is ignored there, so a static of any source file can match.
int cdb_lookup_symbol(const char* name, int sclass) {
  coff_info* ci = loaded();
  if (!ci || !name) return -1;
  for (int b = cdb_block_at(cdb_current_pc()); b != -1; b = cdb_parent_block(b)) {
    int r = cdb_lookup_in_block_class(b, name, sclass);
    if (r >= 0) return r;
  }
  return file_level_find(ci, [&](int i, int) { return P(ci, i).sclass == sclass && c_named(ci, i, name); });
}

// Resolves a name in C order: blocks from the innermost out, then the function's arguments, then
// file level. The first hit wins, so a local hides an argument or global of the same name.
int cdb_lookup_scoped(const char* name) {
  coff_info* ci = loaded();
  if (!ci || !name) return -1;
  uint32_t pc = cdb_current_pc();
  for (int b = cdb_block_at(pc); b != -1; b = cdb_parent_block(b)) {
    int r = cdb_lookup_in_block(b, name);
    if (r < 0) continue;
    // Only a higher index replaces the recorded block, so a later hit in an outer block does not
    // widen the scope.
    if (b > cdb_last_scope_block) {
      cdb_last_scope_block = b;
      cdb_last_scope_function = cdb_function_at(pc);
    }
    return r;
  }
  int f = cdb_function_at(pc);
  if (f >= 0) {
    int bf = cdb_function_bf(f);
    int r = cdb_lookup_argument(bf >= 0 ? bf : f, name);
    if (r >= 0) {
      // An argument is visible in the whole function, so it must not replace the function recorded
      // with a block. File-level hits record nothing.
      if (cdb_last_scope_block == -1) cdb_last_scope_function = f;
      return r;
    }
  }
  return cdb_lookup_file_level(name);
}

// ---------------------------------------------------------------- values

int cdb_default_space() {
  if (cur_type && cur_type->family == 715) return SP_P;
  return cur_state ? cur_state->default_data_space : 2;
}

// Chooses the space from word 5 of the first ".file" entry, or from the device family when that
// word is missing or not 1 to 3. Family 711 with model 1 gives 1; family 710 without symbols gives
// 3. Does nothing until both a state and a device type are set.
void cdb_set_default_space() {
  if (!cur_state || !cur_type) return;
  uint32_t model = 0xffff;
  coff_info* ci = loaded();
  if (ci)
    for (int i = 0; i < ci->sym_count; i = coff_next(ci, i))
      if (P(ci, i).sclass == C_FILE && named(ci, i, ".file")) {
        if (P(ci, i).aux_count >= 1) model = aux(ci, i, 5);
        break;
      }
  uint32_t family = cur_type->family;
  int32_t space;
  if (model == 1)
    space = (family == 711 || family == 713) ? 1 : 2;
  else if (model == 2)
    space = 1;
  else if (model == 3)
    space = 3;
  else
    space = (family == 709 || family == 712 || family == 714) ? 2 : family == 710 ? 3 : 1;
  cur_state->default_data_space = space;
}

// Fills the whole value from the symbol entry, but leaves it untouched if the symbol is invalid,
// so callers must check the index first.
void cdb_symbol_value(cdb_value* value, int symbol) {
  coff_info* ci = loaded();
  if (!value || !ci || !in_table(ci, symbol)) return;
  const coff_symbol& s = P(ci, symbol);
  memset(value, 0, sizeof *value);
  value->type = s.type;
  value->location = s.sclass == C_FIELD ? 18 : 2;
  value->address = s.value;
  value->space = uint32_t(cdb_default_space());
  value->tag = tag_of(ci, symbol);
  bool array = ((s.type >> 4) & 3) == 3;
  for (int k = 0; k < 4; k++) {
    uint32_t d = array ? aux(ci, symbol, 3 + k) : 1;
    // An absent dimension becomes 1, so multiplying the dimensions together never gives zero
    // because of an unused one.
    value->dims[k] = d ? d : 1;
  }
  // A field reuses the first dimension for its auxiliary word 2, so this must come after the loop.
  if (s.sclass == C_FIELD) value->dims[0] = aux(ci, symbol, 2);
  value->lvalue = 1;
}

int32_t cdb_symbol_class(int symbol) {
  coff_info* ci = loaded();
  return ci && in_table(ci, symbol) ? P(ci, symbol).sclass : 0;
}

// Returns null both for an unknown name, which is reported here, and for a failed node allocation,
// which is not.
cdb_node* cdb_identifier_node(const char* name) {
  int i = cdb_lookup_scoped(name);
  if (i < 0) {
    cdb_user_errorf("undeclared identifier %s", name);
    return nullptr;
  }
  cdb_node* n = cdb_new_node();
  if (!n) return nullptr;
  const coff_symbol& s = P(loaded(), i);
  cdb_symbol_value(n->value, i);
  // These two replace the default space and general location set by cdb_symbol_value, so they must
  // follow that call.
  n->value->space = uint32_t(s.space);
  n->value->location = uint32_t(s.sclass);
  return n;
}

// ----------------------------------------------------- tags and members

uint32_t cdb_struct_size(int tag) {
  coff_info* ci = loaded();
  // Tag 0 means no tag, as in tag_of, so it gets the fallback size 1, as does a tag with no
  // end-of-structure entry after it.
  if (!ci || tag <= 0 || tag >= ci->sym_count) return 1;
  for (int i = tag; i < ci->sym_count; i = coff_next(ci, i))
    if (P(ci, i).sclass == C_EOS) return aux(ci, i, 2);
  return 1;
}

int cdb_first_member(int tag) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, tag)) return -1;
  int i = coff_next(ci, tag);
  return i < ci->sym_count && P(ci, i).sclass != C_EOS ? i : -1;
}

// Continues a walk begun by cdb_first_member; -1 marks the end of the list.
int cdb_next_member(int member) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, member)) return -1;
  int i = coff_next(ci, member);
  return i < ci->sym_count && P(ci, i).sclass != C_EOS ? i : -1;
}

int cdb_find_member(int tag, const char* name) {
  coff_info* ci = loaded();
  if (!ci || !name || !in_table(ci, tag)) return -1;
  for (int i = coff_next(ci, tag); i < ci->sym_count && P(ci, i).sclass != C_EOS; i = coff_next(ci, i))
    if (c_named(ci, i, name)) return i;
  return -1;
}

// Walks from the front and remembers the latest enumeration tag. Any entry other than an
// enumeration member clears it, so a tag is returned only if nothing but members lies between it
// and the given entry.
int cdb_enum_of_member(int member) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, member)) return -1;
  int candidate = -1;
  for (int i = 0; i < member; i = coff_next(ci, i)) {
    int32_t c = P(ci, i).sclass;
    if (c == C_ENTAG)
      candidate = i;
    else if (c != C_MOE)
      candidate = -1;
  }
  return candidate;
}

int cdb_enum_member_by_value(int tag, uint32_t value) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, tag)) return -1;
  for (int i = coff_next(ci, tag); i < ci->sym_count && P(ci, i).sclass != C_EOS; i = coff_next(ci, i))
    if (P(ci, i).sclass == C_MOE && P(ci, i).value == value) return i;
  return -1;
}

namespace {

// Pairs of tags being compared; a pair met again inside its own comparison
// (self-referring structures) counts as compatible.
std::vector<std::pair<int, int>> comparing;

bool same_name(const coff_info* ci, int a, int b) {
  size_t na, nb;
  const char* pa = coff_name_of(ci, &ci->sym_table[a], &na);
  const char* pb = coff_name_of(ci, &ci->sym_table[b], &nb);
  return na == nb && memcmp(pa, pb, na) == 0;
}

bool members_compatible(const coff_info* ci, int a, int b) {
  return cdb_types_compatible(P(ci, a).type, int(tag_of(ci, a)), P(ci, b).type, int(tag_of(ci, b)));
}

// Every member of list a has a member of the same name in list b with a
// compatible type (and, for enumerations, the same value and space word).
bool members_found(const coff_info* ci, int a, int b, bool enumeration) {
  for (int i = coff_next(ci, a); i < ci->sym_count && P(ci, i).sclass != C_EOS; i = coff_next(ci, i)) {
    bool found = false;
    for (int j = coff_next(ci, b); !found && j < ci->sym_count && P(ci, j).sclass != C_EOS; j = coff_next(ci, j))
      found = same_name(ci, i, j) && members_compatible(ci, i, j) &&
              (!enumeration || (P(ci, i).value == P(ci, j).value && P(ci, i).space == P(ci, j).space));
    if (!found) return false;
  }
  return true;
}

// Structures (base 8) must list the same members in the same order and end together. Unions and
// enumerations may differ in order, so they are searched by name in both directions; one direction
// alone would miss extra members in the other list.
bool tags_compatible(const coff_info* ci, uint32_t base, int a, int b) {
  if (base == 8) {
    int i = coff_next(ci, a), j = coff_next(ci, b);
    for (;;) {
      bool ea = i >= ci->sym_count || P(ci, i).sclass == C_EOS;
      bool eb = j >= ci->sym_count || P(ci, j).sclass == C_EOS;
      if (ea || eb) return ea && eb;
      if (!same_name(ci, i, j) || !members_compatible(ci, i, j)) return false;
      i = coff_next(ci, i);
      j = coff_next(ci, j);
    }
  }
  bool enumeration = base == 10;
  return members_found(ci, a, b, enumeration) && members_found(ci, b, a, enumeration);
}

}  // namespace

int cdb_types_compatible(uint32_t type_a, int tag_a, uint32_t type_b, int tag_b) {
  // Pointers are removed from both types in step. Two pointers to structures, 0x18 and 0x18, both
  // become 8 and go on to the tag comparison; a pointer against a non-pointer stays unequal and
  // fails below.
  while (((type_a >> 4) & 3) == 1 && ((type_b >> 4) & 3) == 1) {
    type_a = decref(type_a);
    type_b = decref(type_b);
  }
  if (type_a != type_b) return 0;
  if (((type_a >> 4) & 3) == 3) return 0;
  uint32_t base = type_a & 0xf;
  // Tags matter only for a plain structure, union or enumeration. Equal types with a derivation
  // left, such as functions, are accepted without looking at tags.
  bool aggregate = !(type_a & 0x10000) && (type_a & 0xfff0) == 0 && base >= 8 && base <= 10;
  if (!aggregate) return 1;
  if (tag_a == tag_b) return 1;
  coff_info* ci = loaded();
  if (!ci || tag_a <= 0 || tag_b <= 0 || tag_a >= ci->sym_count || tag_b >= ci->sym_count) return 0;
  // A structure holding a pointer to its own kind leads back to the same pair of tags; without
  // this test the recursion would not end there.
  for (const auto& p : comparing)
    if (p.first == tag_a && p.second == tag_b) return 1;
  if (comparing.size() >= MAX_BLOCK_DEPTH) return 0;
  comparing.emplace_back(tag_a, tag_b);
  bool r = tags_compatible(ci, base, tag_a, tag_b);
  // The pair must come off on every path after the push, or later comparisons would take it as
  // compatible without looking.
  comparing.pop_back();
  return r;
}

// --------------------------------------------------------- scope tests

int cdb_pc_in_scope(int function, int block) {
  // Both -1 means that no local scope was recorded, so the expression is valid at any pc.
  if (function == -1 && block == -1) return 1;
  uint32_t pc = cdb_current_pc();
  if (cdb_function_at(pc) != function) return 0;
  return block == -1 || cdb_block_at(pc) >= block;
}

int cdb_is_line_start(uint32_t address) {
  coff_info* ci = coff_current();
  // Without line information every address counts as a line start. The search below needs
  // line_starts in ascending order.
  if (!ci || ci->line_start_count == 0) return 1;
  return std::binary_search(ci->line_starts, ci->line_starts + ci->line_start_count, address);
}

// ------------------------------------------------------ argument walkers

int cdb_first_argument_at(uint32_t address) {
  coff_info* ci = loaded();
  int bf = cdb_function_bf(cdb_function_at(address));
  if (!ci || bf < 0) return -1;
  int i = coff_next(ci, bf);
  if (i >= ci->sym_count) return -1;
  int32_t c = P(ci, i).sclass;
  return c == C_ARG || c == C_REGPARM || c == C_ARG_BLOCK ? i : -1;
}

int cdb_next_argument(int argument) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, argument)) return -1;
  int i = coff_next(ci, argument);
  if (i >= ci->sym_count) return -1;
  int32_t c = P(ci, i).sclass;
  return c == C_ARG || c == C_REGPARM ? i : -1;
}

// Returns -1 for an index outside the table and 0 for an entry that is not of class C_ARG or
// C_REGPARM.
int32_t cdb_argument_type(int argument) {
  coff_info* ci = loaded();
  if (!ci || !in_table(ci, argument)) return -1;
  int32_t c = P(ci, argument).sclass;
  return c == C_ARG || c == C_REGPARM ? int32_t(P(ci, argument).type) : 0;
}

}  // namespace DSP_NS
