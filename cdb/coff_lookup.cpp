// Symbolic lookups on the current device's loaded symbols: labels by name,
// the label that names an address, sections, section blocks, source files
// and lines of addresses, file@line texts and the symbol listing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"
#include "base/alloc.h"
#include "base/status.h"
#include "model/access.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// Text with an explicit length, so comparing and printing never depend on a terminator after the
// last character.
struct name_ref {
  const char* p;
  size_t n;
};

name_ref name_of(const coff_info* ci, int i) {
  name_ref r;
  r.p = coff_name_of(ci, &ci->sym_table[i], &r.n);
  return r;
}

// Byte order over the shared length, and on a tie the shorter name first, so "ab" comes before
// "abc". The sorts in coff_build_label_indexes and the binary searches over their results both go
// through this function; changing the order in one place only would make the searches miss names.
int compare(name_ref a, name_ref b) {
  int c = memcmp(a.p, b.p, std::min(a.n, b.n));
  if (c) return c;
  return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
}

name_ref text_ref(const char* s) { return {s, strlen(s)}; }

// The classes that enter label_by_name and label_by_address. C_MLOCAL is absent, which is why
// macro_local and nearest_in_table walk the symbol table itself instead of using the name index.
bool is_label_class(int32_t c) {
  return c == C_EXT || c == C_GLOBAL || c == C_EXPORTED || c == C_SECLABEL || c == C_ULOCAL;
}

// A block entry that is not named ".bs" counts as the end of a block, the same rule link_blocks
// applies when it steps back to the enclosing block.
bool is_es(const coff_info* ci, int i) {
  return ci->sym_table[i].sclass == C_SECBLOCK && !coff_name_is(ci, &ci->sym_table[i], ".bs");
}

// Subtracts the smaller from the larger in 64 bits, so the result cannot wrap: 2 and 5 give 3 in
// either order.
int64_t distance(uint32_t a, uint32_t b) { return a > b ? int64_t(a) - b : int64_t(b) - a; }

// Name of a section block: the string-table text at its ".bs" entry's value.
name_ref block_name(const coff_info* ci, int block) {
  name_ref r{"", 0};
  // Block 0 means "in no block", so it has the empty name just like an index past the table.
  if (block <= 0 || block >= ci->sym_count) return r;
  const char* p = coff_string_at(ci, ci->sym_table[block].value, &r.n);
  if (p) r.p = p;
  else r.n = 0;
  return r;
}

// The positions 1..n of label_by_name holding the name: [first, end).
void name_range(const coff_info* ci, const char* name, int* first, int* end) {
  *first = *end = 0;
  // Slot 0 holds the number of labels and the labels follow from slot 1, so position 0 is free to
  // mean "not found". A name that is missing from an existing index gives first == end, an empty
  // range.
  const int32_t* L = ci->label_by_name;
  if (!L) return;
  name_ref key = text_ref(name);
  // Equal names lie next to each other, so a binary search finds the first and a short walk finds
  // the end. With the sorted names a, b, b in slots 1 to 3, the key "b" gives first 2 and end 4.
  const int32_t* lo = std::lower_bound(L + 1, L + 1 + L[0], key, [ci](int32_t s, name_ref k) {
    return compare(name_of(ci, s), k) < 0;
  });
  const int32_t* hi = lo;
  while (hi < L + 1 + L[0] && compare(name_of(ci, *hi), key) == 0) hi++;
  *first = int(lo - L);
  *end = int(hi - L);
}

// Returns a symbol table index, not a position in label_by_name, and 0 for none. Among several
// labels of the class the one in the lowest section wins, then the earliest in the table, because
// that is how equal names are sorted.
int label_of_class(const coff_info* ci, const char* name, int32_t sclass) {
  int first, end;
  name_range(ci, name, &first, &end);
  for (int p = first; p < end; p++)
    if (ci->sym_table[ci->label_by_name[p]].sclass == sclass) return ci->label_by_name[p];
  return 0;
}

// The section label of a name in block k.
int section_label(const coff_info* ci, int k, const char* name) {
  int first, end, best = 0;
  name_range(ci, name, &first, &end);
  // Entries carrying block k lie between its ".bs" and ".es" entries.
  for (int p = first; p < end; p++) {
    int s = ci->label_by_name[p];
    // The type field no longer holds the type read from the file: link_blocks has replaced it with
    // the index of the enclosing ".bs" entry. The lowest table index wins when a name occurs more
    // than once in the block.
    if (ci->sym_table[s].sclass == C_SECLABEL && int32_t(ci->sym_table[s].type) == k && (best == 0 || s < best))
      best = s;
  }
  if (best) return best;
  // An exported label carries no match on its own block field here; it counts when the section it
  // belongs to is tied to block k. Just the first exported label of the name is considered.
  int e = label_of_class(ci, name, C_EXPORTED);
  if (e) {
    int32_t sec = ci->sym_table[e].section;
    if (sec >= 1 && sec < ci->section_count && ci->section_table[sec].block == k) return e;
  }
  return 0;
}

// The class-214 label that follows the nearest section label at or below
// the context address in block k.
int underscore_local(const coff_info* ci, int k, const char* name, uint32_t at, int ctx_space) {
  // Works in two passes: the first finds the section label that governs the context address, the
  // second looks for the local name after it. This lets the same local name be reused under
  // different section labels.
  if (k <= 0) return 0;
  int nearest = -1;
  uint32_t nearest_value = 0;
  // The end entry of block k carries k itself, since link_blocks stores the current block before
  // stepping out of it. End entries of nested blocks carry their own number, so the walk passes
  // over them and continues in block k.
  for (int i = coff_next(ci, k); i < ci->sym_count && !(is_es(ci, i) && int32_t(ci->sym_table[i].type) == k);
       i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    if (s.sclass != C_SECLABEL || int32_t(s.type) != k || s.value > at) continue;
    // Keeps the highest value not above the context, and the first entry among equal values. With
    // section labels at 0x100 and 0x200 and a context of 0x150, the one at 0x100 is chosen.
    if (nearest >= 0 && s.value <= nearest_value) continue;
    if (coff_concrete_space(s.space, s.value) != ctx_space) continue;
    nearest = i;
    nearest_value = s.value;
  }
  // With no section label at or below the context, the search starts at the block's own ".bs"
  // entry and so covers the locals that precede the first section label.
  int from = nearest >= 0 ? nearest : k;
  for (int i = coff_next(ci, from); i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    // The next section label or the end of a block closes the stretch in which the local name is
    // valid; going further would pick up a local of another label.
    if (is_es(ci, i) || s.sclass == C_SECLABEL) break;
    if (s.sclass == C_ULOCAL && coff_name_is(ci, &s, name)) return i;
  }
  return 0;
}

// The macro-local label of the innermost macro expansion before the
// context's section.
int macro_local(const coff_info* ci, const char* name, uint32_t at, int space) {
  int bm = coff_macro_at(at, space);
  if (bm < 0) return 0;
  // The walk starts on the ".bm" entry itself, which raises depth to 1. A nested expansion raises
  // it to 2, so its labels are passed over until its closing entry brings depth back to 1; a
  // closing entry met at depth 1 ends the search.
  int depth = 0;
  for (int i = bm; i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    if (s.sclass == C_MACRO) {
      if (coff_name_is(ci, &s, ".bm")) {
        depth++;
      } else {
        if (depth == 1) break;
        depth--;
      }
    } else if (depth == 1 && s.sclass == C_MLOCAL && coff_name_is(ci, &s, name)) {
      return i;
    }
  }
  return 0;
}

// Of the entries of the given classes named name, the nearest to the
// address; ties go to the earliest in table order.
int nearest_in_table(const coff_info* ci, const char* name, uint32_t at, int32_t c1, int32_t c2) {
  int best = 0;
  int64_t best_d = 0;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    if ((s.sclass != c1 && s.sclass != c2) || !coff_name_is(ci, &s, name)) continue;
    int64_t d = distance(s.value, at);
    // The test on best comes first because best_d means nothing until a first entry is found. The
    // strict comparison then keeps the earlier entry on equal distances.
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// Whether block k holds a class-212 reference to the name.
bool block_refers(const coff_info* ci, int k, const char* name) {
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    const coff_symbol& s = ci->sym_table[i];
    // A reference entry has its target's name in the string table at the offset given by its
    // value; its own name field is not compared.
    if (s.sclass != C_EXPREF || int32_t(s.type) != k) continue;
    size_t n;
    const char* t = coff_string_at(ci, s.value, &n);
    if (t && compare({t, n}, text_ref(name)) == 0) return true;
  }
  return false;
}

// Steps for a plain name in the context of block k; 0 when none matched.
int plain_label(const coff_info* ci, int k, const char* name) {
  // The search widens in steps and stops at the first hit: block k itself, then other blocks that
  // bear the same name, then the enclosing blocks. Outside a block there is nothing to search here
  // and fallback_label takes over.
  if (k != 0) {
    int r = section_label(ci, k, name);
    if (r) return r;
    name_ref kn = block_name(ci, k);
    int prev = -1;
    for (int j = 1; j < ci->section_count; j++) {
      int b = ci->section_table[j].block;
      // Neighbouring sections often share a block, so a block equal to the previous section's is
      // not searched again. prev is updated before the skip, so it follows the sections and not
      // just the blocks searched.
      bool skip = b == 0 || b == k || b == prev;
      prev = b;
      if (skip || compare(block_name(ci, b), kn) != 0) continue;
      r = section_label(ci, b, name);
      if (r) return r;
    }
    // Enclosing blocks, innermost first; each encloses from before itself.
    for (int b = int32_t(ci->sym_table[k].type); b > 0 && b < k; b = int32_t(ci->sym_table[b].type)) {
      r = section_label(ci, b, name);
      if (r) return r;
      // Lowers the limit for the next round: a ".bs" entry's type is the index of the block around
      // it, and each step must go to a smaller index than the last. This guarantees that the loop
      // ends.
      k = b;
    }
  }
  return 0;
}

// Looks beyond the blocks, in order of preference: an exported label that block k refers to, a
// C_GLOBAL label, and finally the nearest remaining label of the name.
int fallback_label(const coff_info* ci, int k, const char* name, uint32_t at) {
  // A reference only matters when an exported label of the name exists.
  int exported = label_of_class(ci, name, C_EXPORTED);
  if (exported && block_refers(ci, k, name)) return exported;
  int r = label_of_class(ci, name, C_GLOBAL);
  if (r) return r;
  int first, end, best = 0;
  int64_t best_d = 0;
  name_range(ci, name, &first, &end);
  for (int p = first; p < end; p++) {
    const coff_symbol& s = ci->sym_table[ci->label_by_name[p]];
    // C_ULOCAL labels are left out, so they are not offered merely for being near. C_GLOBAL needs
    // no mention, since such a label has already been returned above.
    if (s.sclass != C_SECLABEL && s.sclass != C_EXPORTED && s.sclass != C_EXT) continue;
    int64_t d = distance(s.value, at);
    if (!best || d < best_d) {
      best = ci->label_by_name[p];
      best_d = d;
    }
  }
  return best;
}

// Sets the address and the space and leaves the other fields of the value as the caller had them.
void store_symbol(dsp_value* out, const coff_symbol& s) {
  out->addr = s.value;
  out->space = uint32_t(s.space);
}

}  // namespace

// ------------------------------------------------------------ label indexes

int coff_build_label_indexes(coff_info* ci) {
  // Releases the earlier indexes first, so the function may be called again on the same tables.
  // The pointers are cleared before the new allocations; whatever is allocated belongs to ci and
  // is released by free_tables or by the next build.
  dsp_free(ci->label_by_name);
  dsp_free(ci->label_by_address);
  dsp_free(ci->listing);
  ci->label_by_name = ci->label_by_address = ci->listing = nullptr;
  ci->listing_count = 0;
  std::vector<int32_t> labels, listing;
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    int32_t c = ci->sym_table[i].sclass;
    if (is_label_class(c)) labels.push_back(i);
    // The listing takes the C_MLOCAL entries as well, so it can hold more entries than the two
    // label indexes.
    if (is_label_class(c) || c == C_MLOCAL) listing.push_back(i);
  }
  size_t n = labels.size();
  ci->label_by_name = static_cast<int32_t*>(dsp_alloc((n + 1) * sizeof(int32_t), 1));
  // Room for the count, n labels, at most n run starts (when each label forms a run of its own)
  // and the closing mark: 1 + n + n + 1.
  ci->label_by_address = static_cast<int32_t*>(dsp_alloc((2 * n + 2) * sizeof(int32_t), 1));
  ci->listing = static_cast<int32_t*>(dsp_alloc((listing.size() + 1) * sizeof(int32_t), 1));
  if (!ci->label_by_name || !ci->label_by_address || !ci->listing) return 0;
  const coff_symbol* st = ci->sym_table;
  // The order is total, ending in the table index, so equal names always come out in the same
  // sequence. label_of_class relies on that sequence when it takes the first match.
  auto by_name = [ci, st](int32_t a, int32_t b) {
    int c = compare(name_of(ci, a), name_of(ci, b));
    if (c) return c < 0;
    if (st[a].section != st[b].section) return st[a].section < st[b].section;
    return a < b;
  };
  // Space and section come before the value, so labels that share both form one run with rising
  // addresses. coff_label_before needs this to search each run by halves.
  auto by_address = [ci, st](int32_t a, int32_t b) {
    if (st[a].space != st[b].space) return st[a].space < st[b].space;
    if (st[a].section != st[b].section) return st[a].section < st[b].section;
    if (st[a].value != st[b].value) return st[a].value < st[b].value;
    int c = compare(name_of(ci, a), name_of(ci, b));
    if (c) return c < 0;
    return a < b;
  };
  std::vector<int32_t> sorted = labels;
  std::sort(sorted.begin(), sorted.end(), by_name);
  ci->label_by_name[0] = int32_t(n);
  std::copy(sorted.begin(), sorted.end(), ci->label_by_name + 1);
  sorted = labels;
  std::sort(sorted.begin(), sorted.end(), by_address);
  int32_t* L = ci->label_by_address;
  L[0] = int32_t(n);
  std::copy(sorted.begin(), sorted.end(), L + 1);
  // Run starts are stored straight after the labels. For three labels, two in section 3 and one in
  // section 4 of the same space, slots 4 and 5 hold the starts 1 and 3 and slot 6 the closing 4.
  size_t runs = n + 1;
  for (size_t p = 1; p <= n; p++)
    if (p == 1 || st[L[p]].space != st[L[p - 1]].space || st[L[p]].section != st[L[p - 1]].section)
      L[runs++] = int32_t(p);
  // The closing mark is both the end of the last run and the value above n that stops the loop in
  // coff_label_before.
  L[runs] = int32_t(n + 1);
  // src_label_line searches the listing with this same order, name first and then table index; the
  // two must change together.
  std::sort(listing.begin(), listing.end(), [ci](int32_t a, int32_t b) {
    int c = compare(name_of(ci, a), name_of(ci, b));
    return c ? c < 0 : a < b;
  });
  std::copy(listing.begin(), listing.end(), ci->listing);
  ci->listing_count = int32_t(listing.size());
  return 1;
}

// Returns a position in label_by_name, counted from 1, and not a symbol index; the first of
// several equal names is given.
int coff_find_name(const char* name) {
  coff_info* ci = coff_current();
  if (!ci || !name) return 0;
  int first, end;
  name_range(ci, name, &first, &end);
  return first < end ? first : 0;
}

int coff_lookup_global_label(const char* name) {
  coff_info* ci = coff_current();
  return ci && name ? label_of_class(ci, name, C_GLOBAL) : 0;
}

// Unlike coff_lookup_global_label, this builds the indexes when they do not exist yet, and returns
// -1 if that fails, so a caller must tell -1 from 0 (no such label).
int coff_find_global_label(const char* name) {
  coff_info* ci = coff_current();
  if (!ci || !name) return 0;
  if (!ci->label_by_name && ci->sym_count > 0 && !coff_build_label_indexes(ci)) return -1;
  return label_of_class(ci, name, C_GLOBAL);
}

// ------------------------------------------------------- label of a name

int coff_lookup_label(const char* text, dsp_value* out) {
  coff_info* ci = coff_current();
  if (!ci || !text || ci->sym_count == 0) return 0;
  // A leading '@' is dropped before the split, so "@start" is looked up as the plain name "start"
  // and not as a name with an empty prefix.
  if (*text == '@') text++;
  char prefix[LINE_MAX_CHARS], name[LINE_MAX_CHARS];
  const char* at = strchr(text, '@');
  bool has_prefix = at != nullptr;
  if (has_prefix) {
    snprintf(prefix, sizeof prefix, "%.*s", int(std::min<size_t>(size_t(at - text), sizeof prefix - 1)), text);
    snprintf(name, sizeof name, "%s", at + 1);
  } else {
    prefix[0] = 0;
    snprintf(name, sizeof name, "%s", text);
  }
  if (!name[0]) return 0;

  // The context: the program counter, or the section the prefix names.
  uint32_t ctx = cdb_current_pc();
  int ctx_space = coff_concrete_space(SP_P, ctx);
  // The prefix "global" leaves the program counter as the context, which makes "global@x" behave
  // like "x".
  if (has_prefix && strcmp(prefix, "global") != 0) {
    int found = 0;
    for (int k = 3; k < ci->section_count && !found; k++) {
      const coff_section& s = ci->section_table[k];
      if (s.block != 0 && compare(block_name(ci, s.block), text_ref(prefix)) == 0) {
        found = k;
        // The start of the first section in the named block stands in for the program counter, so
        // the later steps judge nearness and blocks from there.
        ctx = s.address;
        ctx_space = s.space;
      }
    }
    if (!found) {
      // A prefix that names no section block names a source file.
      int file = coff_find_file_symbol(text);
      int bf = file < 0 ? -1 : cdb_find_function_in_file(name, file);
      if (bf < 0) return 0;
      // The unmodified view of the symbol is used for functions: it keeps the type, class and
      // space saved in read_symbols, before fix_sections and link_blocks change the table.
      store_symbol(out, ci->sym_pristine[bf]);
      return bf;
    }
    ctx_space = coff_concrete_space(ctx_space, ctx);
  }
  int k = coff_block_at(ctx, ctx_space);
  int r = 0;
  // The underscore marks a local name and is not part of the stored one, so the three lookups use
  // the rest: "_loop" searches for "loop". They run from the narrowest scope to the widest.
  if (name[0] == '_') {
    const char* rest = name + 1;
    r = underscore_local(ci, k, rest, ctx, ctx_space);
    if (!r) r = macro_local(ci, rest, ctx, ctx_space);
    if (!r) r = nearest_in_table(ci, rest, ctx, C_SECLABEL, C_MLOCAL);
  } else {
    r = plain_label(ci, k, name);
  }
  // The full name is passed on, underscore included, so a label whose stored name itself begins
  // with '_' can still be found.
  if (!r) r = fallback_label(ci, k, name, ctx);
  if (r) {
    store_symbol(out, ci->sym_table[r]);
    return r;
  }
  // The last resort is a function in the source file of the program counter, even when a section
  // prefix had moved the context elsewhere.
  int f = cdb_find_function_in_file(name, coff_file_entry_at(cdb_current_pc(), SP_P));
  if (f < 0) return 0;
  store_symbol(out, ci->sym_pristine[f]);
  return f;
}

// ------------------------------------------------- sections of addresses

namespace {

// Words of section k's stored contents that differ from target memory; -1
// when they cannot be compared.
int64_t section_differences(const coff_info* ci, int k) {
  const coff_section& s = ci->section_table[k];
  const coff_overlay& o = ci->overlays[k];
  // The contents were not kept, for example because the section's data lies outside the file.
  if (!o.readable) return -1;
  int dev = cur_inst->number;
  int b = dev_block_for(s.space, s.address);
  // Two words an address where the memory access takes two: a long block.
  bool two = b >= 0 && (cur_type->blocks[b].class_flags & MB_LONG);
  // In a long block the target read yields two words for each address while one stored word exists
  // for it, so the comparison uses the first word of each pair: stored word 3 is compared with
  // target word 6.
  size_t stride = two ? 2 : 1;
  // A fill section stores a single word that applies to its whole size, so each address is
  // compared with o.data[0]. Reading 256 addresses at a time bounds the buffer whatever the size:
  // 600 addresses take reads of 256, 256 and 88.
  if (s.flags & SEC_FILL) {
    // Never past the memory that holds the section's start.
    uint64_t limit = b >= 0 ? uint64_t(cur_type->blocks[b].high) - s.address + 1 : 1;
    uint64_t count = std::min<uint64_t>(s.size, limit);
    uint32_t chunk[2 * 256];
    int64_t diff = 0;
    for (uint64_t a = 0; a < count; a += 256) {
      int n = int(std::min<uint64_t>(256, count - a));
      if (!tgt_read(dev, s.space, s.address + uint32_t(a), n, chunk)) {
        fe_report_error("Error reading memory");
        break;
      }
      for (int i = 0; i < n; i++)
        if (chunk[size_t(i) * stride] != o.data[0]) diff++;
    }
    return diff;
  }
  // A start that no block holds cannot be compared.
  if (b < 0) return -1;
  std::vector<uint32_t> target(size_t(o.words) * stride + 2);
  if (o.words > 0 && !tgt_read(dev, s.space, s.address, o.words, target.data())) {
    fe_report_error("Error reading memory");
    return -1;
  }
  int64_t diff = 0;
  for (int32_t i = 0; i < o.words; i++)
    if (target[size_t(i) * stride] != o.data[i]) diff++;
  return diff;
}

}  // namespace

int coff_section_at(uint32_t address, int space) {
  coff_info* ci = coff_current();
  if (!ci) return 0;
  int c = coff_concrete_space(space, address);
  int first = 0, last = 0, overlays = 0;
  for (int k = 3; k < ci->section_count; k++) {
    const coff_section& s = ci->section_table[k];
    // One unsigned comparison covers both ends. For a section at 0x100 of size 0x20, address 0x110
    // gives 0x10 and is inside, while 0xF0 wraps to a huge number and is rejected. An empty
    // section never matches.
    if (address - s.address >= s.size || coff_concrete_space(s.space, address) != c) continue;
    if (!first) first = k;
    last = k;
    if ((s.flags & SEC_OVERLAY) && s.line_count > 0) overlays++;
  }
  // Without an overlay among the matches the last section wins and target memory is not read. With
  // one, ci->overlays is certain to exist, since read_overlays allocates it under the same test;
  // section_differences depends on that.
  if (!overlays) return last;
  int best = 0;
  int64_t best_diff = 0;
  for (int k = first; k <= last; k++) {
    const coff_section& s = ci->section_table[k];
    if (address - s.address >= s.size || coff_concrete_space(s.space, address) != c) continue;
    int64_t d = section_differences(ci, k);
    if (d < 0) {
      // Depending on the rules in force, a section that cannot be compared is either left out or
      // makes the whole answer -1. Callers therefore test for a result above 0 rather than for
      // nonzero.
      if (cfg_rules.overlay_skips_uncompared) continue;
      return -1;
    }
    // The section with the fewest differing words is taken to be the one in memory; on a tie the
    // lower section number stays.
    if (!best || d < best_diff) {
      best = k;
      best_diff = d;
    }
  }
  return best;
}

int coff_macro_at(uint32_t address, int space) {
  coff_info* ci = coff_current();
  int sec = ci ? coff_section_at(address, space) : 0;
  if (sec <= 0 || !(ci->section_table[sec].flags & SEC_MACROS)) return -1;
  int bm = -1;
  // Starts at the section's block and stops at the first entry that belongs to the section, so bm
  // ends up as the last ".bm" entry before it, or -1 when there is none.
  for (int i = ci->section_table[sec].block; i < ci->sym_count && ci->sym_table[i].section != sec;
       i = coff_next(ci, i))
    if (ci->sym_table[i].sclass == C_MACRO && coff_name_is(ci, &ci->sym_table[i], ".bm")) bm = i;
  return bm;
}

const char* coff_block_name(int block, size_t* len) {
  coff_info* ci = coff_current();
  name_ref r{"", 0};
  if (ci) r = block_name(ci, block);
  *len = r.n;
  return r.p;
}

int coff_block_at(uint32_t address, int space) {
  coff_info* ci = coff_current();
  int s = coff_section_at(address, space);
  // A result of -1 from the section search is treated like no section and gives block 0.
  return ci && s > 0 ? ci->section_table[s].block : 0;
}

int coff_label_before(uint32_t address, int space, int* local) {
  if (local) *local = 0;
  coff_info* ci = coff_current();
  if (!ci || !ci->label_by_address) return 0;
  int c = coff_concrete_space(space, address);
  int d = coff_section_at(address, c);
  const int32_t* L = ci->label_by_address;
  const coff_symbol* st = ci->sym_table;
  int n = L[0], best = 0;
  uint32_t best_value = 0;
  int64_t best_dist = INT64_MAX;
  // Visits the run starts stored behind the n labels; run[0] and run[1] bound one run of equal
  // space and section.
  for (const int32_t* run = L + n + 1; *run <= n; run++) {
    // The last label of the run at or below the address (else its first).
    const int32_t* lo = std::upper_bound(L + run[0], L + run[1], address,
                                         [st](uint32_t a, int32_t s) { return a < st[s].value; });
    // upper_bound gives the first label above the address, so the wanted one is just before it.
    // For values 0x10, 0x20, 0x40 and address 0x30 that is the label at 0x20. If the whole run
    // lies above, its first label is taken and the next test rejects it.
    int pos = lo > L + run[0] ? int(lo - L) - 1 : run[0];
    const coff_symbol& s = st[L[pos]];
    if (s.value > address || s.value < best_value) continue;
    // Nearness of sections is the difference of their numbers. A later run replaces the best when
    // its label is not lower and its section not farther away; with equal values and distances the
    // later run wins. Outside a section the distance plays no part.
    int64_t dist = d == 0 ? 0 : std::abs(int64_t(s.section) - d);
    if (d != 0 && dist > best_dist) continue;
    if (coff_concrete_space(s.space, s.value) != c) continue;
    best = L[pos];
    best_value = s.value;
    best_dist = dist;
  }
  if (best && local) *local = st[best].sclass == C_ULOCAL;
  return best;
}

const char* coff_address_text(int space, uint32_t address) {
  // The text is kept in one static buffer, so a returned pointer is good until the next call; a
  // caller that needs two texts must copy the first.
  static char text[LINE_MAX_CHARS];
  text[0] = 0;
  int local = 0;
  int l = coff_label_before(address, space, &local);
  if (!l) return text;
  coff_info* ci = coff_current();
  uint32_t value = ci->sym_table[l].value;
  const char* name = coff_symbol_name(l);
  // At the label itself the name stands alone; past it the offset is added in decimal inside
  // parentheses, so 16 beyond main is shown as (main+16).
  if (address == value)
    snprintf(text, sizeof text, " %s:%s%.200s", coff_space_name(space), local ? "_" : "", name);
  else
    snprintf(text, sizeof text, " %s:(%s%.200s+%lu)", coff_space_name(space), local ? "_" : "", name,
             static_cast<unsigned long>(address - value));
  return text;
}

// ------------------------------------------------- files and lines

int coff_file_entry_at(uint32_t address, int space) {
  coff_info* ci = coff_current();
  if (!ci || ci->sym_count == 0) return -1;
  int s = coff_section_at(address, space);
  if (s <= 0) return -1;
  int first = ci->section_table[s].first_symbol;
  if (first <= 0) return -1;
  for (int i = 0; i < ci->sym_count;) {
    const coff_symbol& e = ci->sym_table[i];
    if (e.sclass != C_ASMFILE && e.sclass != C_FILE) break;
    // A file entry's value is the index of the next file entry, so a file owns the symbols below
    // it. If the section's first symbol is 120 and the entries hold 80 and then 200, the second
    // file is the answer.
    if (e.value > uint32_t(first)) return i;
    if (e.value <= uint32_t(i)) break;  // forward only
    i = int(std::min<uint32_t>(e.value, uint32_t(ci->sym_count)));
  }
  return -1;
}

int coff_source_file_at(uint32_t address, int space) {
  int e = coff_file_entry_at(address, space);
  if (e < 0) return -1;
  // After number_sources the type of a file entry is its index in src_files, or -1 for an entry
  // that the file chain did not reach.
  return int32_t(coff_current()->sym_table[e].type);
}

const char* coff_file_name_at(uint32_t address, int space) {
  int e = coff_file_entry_at(address, space);
  const char* name = e >= 0 ? coff_aux_name_of(e) : nullptr;
  return name ? name : "";
}

int coff_line_entry_at(uint32_t address, int space) {
  coff_info* ci = coff_current();
  if (!ci) return -1;
  int s = coff_section_at(address, space);
  if (s <= 0) return -1;
  const coff_section& sec = ci->section_table[s];
  if (sec.line_count <= 0) return -1;
  // Goes backwards, so among the entries at or below the address the last in table order is
  // chosen, not necessarily the one with the highest address.
  for (int k = sec.first_line + sec.line_count - 1; k >= sec.first_line; k--)
    if (ci->line_table[k].line != 0 && ci->line_table[k].address <= address) return k;
  // No entry that carries a line lies at or below the address, so the section's first entry
  // answers.
  return sec.first_line;
}

int coff_line_number_at(uint32_t address, int space) {
  int e = coff_line_entry_at(address, space);
  return e >= 0 ? coff_current()->line_table[e].line : 0;
}

int src_find_file(const char* name) {
  coff_info* ci = coff_current();
  if (!ci || !name) return -1;
  // number_sources stores each name once, so at most one file can match and the direction of the
  // search does not affect the result.
  for (int k = ci->src_file_count - 1; k >= 0; k--)
    if (strcmp(ci->src_files[k].name, name) == 0) return k;
  return -1;
}

int src_line_address(int file, int line, uint32_t* address, int* space) {
  coff_info* ci = coff_current();
  if (!ci || !ci->line_index) return 0;
  // File -1 stands for the source file at the program counter; other negative numbers are refused.
  if (file == -1) file = coff_source_file_at(cdb_current_pc(), SP_P);
  if (file < 0) return 0;
  // Line-0 entries start functions and never answer.
  int32_t want = line < 1 ? 1 : line;
  const coff_line_entry* lt = ci->line_table;
  const line_ref* end = ci->line_index + ci->line_count;
  const line_ref* r = std::lower_bound(static_cast<const line_ref*>(ci->line_index), end, std::make_pair(file, want),
                                       [lt](const line_ref& e, std::pair<int, int32_t> k) {
                                         if (e.file != k.first) return e.file < k.first;
                                         return lt[e.entry].line < k.second;
                                       });
  if (r == end || r->file != file) return 0;
  *address = lt[r->entry].address;
  *space = lt[r->entry].space;
  return lt[r->entry].line;
}

bool src_decimal(const char* t, int* out) {
  if (!*t) return false;
  int64_t v = 0;
  for (; *t; t++) {
    if (*t < '0' || *t > '9') return false;
    v = v * 10 + (*t - '0');
    // Testing after each digit keeps the 64-bit sum from overflowing however long the text is:
    // "2147483647" is accepted and "2147483648" is not.
    if (v > INT32_MAX) return false;
  }
  *out = int(v);
  return true;
}

namespace {

// The file and line parts of [file]@line; file_out -2 for an unknown file.
const char* split_file_line(const char* text, int* file_out, int empty_file) {
  // Three forms are told apart: without '@' the text is a line of the viewed file, with '@' in
  // front the caller decides which file is meant, and otherwise the part before it must name a
  // known file. The first form reads the current tables, so callers must have checked that they
  // exist.
  const char* at = strchr(text, '@');
  if (!at) {
    *file_out = coff_current()->view_file;
    return text;
  }
  if (at == text) {
    *file_out = empty_file;
    return at + 1;
  }
  char part[LINE_MAX_CHARS];
  snprintf(part, sizeof part, "%.*s", int(std::min<size_t>(size_t(at - text), sizeof part - 1)), text);
  int f = src_find_file(part);
  *file_out = f < 0 ? -2 : f;
  return at + 1;
}

}  // namespace

int src_file_line_value(const char* text, dsp_value* out, int* line) {
  if (line) *line = -1;
  coff_info* ci = coff_current();
  if (!ci || !text) return 0;
  int file, n;
  const char* rest = split_file_line(text, &file, -2);
  if (file < 0 || !src_decimal(rest, &n)) return 0;
  uint32_t a;
  int s;
  int found = src_line_address(file, n, &a, &s);
  if (!found) return 0;
  out->addr = a;
  out->space = uint32_t(s);
  if (line) *line = found;
  return 1;
}

int src_is_file_line(const char* text) {
  coff_info* ci = coff_current();
  if (!ci || !text || !strchr(text, '@')) return 0;
  int file, n;
  const char* rest = split_file_line(text, &file, ci->view_file);
  // Confirms the form and the file but does not look the line up, so 1 does not promise that the
  // line has code.
  return file >= 0 && src_decimal(rest, &n) ? 1 : 0;
}

int src_file_line_operand(const char* text, dsp_value* out) {
  coff_info* ci = coff_current();
  int file = -1, n;
  const char* rest = text;
  if (ci) {
    rest = split_file_line(text, &file, ci->view_file);
    // Just -2, a file name that is not known, is turned away here with 0. A view_file of -1 goes
    // on to src_line_address, which then uses the file at the program counter.
    if (file == -2) return 0;
  }
  uint32_t a = 0;
  int s = 0;
  int b = -1;
  if (src_decimal(rest, &n) && ci && src_line_address(file, n, &a, &s)) b = dev_block_for(s, a);
  // Reached for a malformed number, for a line without code, when nothing is loaded, or when the
  // address lies in no memory block of the device. These give -1 with a status text, as opposed to
  // the silent 0 for an unknown file.
  if (b < 0) {
    status_fail("Invalid line number");
    return -1;
  }
  dsp_value v{};
  v.lo = a;
  v.addr = a;
  v.space = uint32_t(s);
  v.flags = DV_MEMREF | DV_INT;
  v.blk = uint16_t(b);
  v.dev = uint16_t(cur_inst->number);
  *out = v;
  return 1;
}

// ---------------------------------------------------------- symbol listing

int src_label_line(int pos, char* out, int out_size) {
  if (out && out_size > 0) out[0] = 0;
  coff_info* ci = coff_current();
  if (!ci || !ci->listing || ci->listing_count == 0) return 0;
  const int32_t* first = ci->listing;
  const int32_t* end = first + ci->listing_count;
  const int32_t* next = first;
  // pos is a cursor: 0 asks for the first entry, and the index returned by one call is passed to
  // the next until 0 comes back. Searching by name and index means that no state is kept between
  // calls.
  if (pos > 0 && pos < ci->sym_count) {
    name_ref key = name_of(ci, pos);
    next = std::upper_bound(first, end, pos, [ci, key](int32_t p, int32_t s) {
      int c = compare(key, name_of(ci, s));
      return c ? c < 0 : p < s;
    });
  } else if (pos != 0) {
    return 0;
  }
  if (next == end) return 0;
  int i = *next;
  const coff_symbol& s = ci->sym_table[i];
  // The section column reads "global" unless the symbol's section is tied to a block, in which
  // case the block's name is shown, cut to 20 characters.
  const char* section = "global";
  name_ref bn{"", 0};
  if (s.section >= 1 && s.section < ci->section_count && ci->section_table[s.section].block != 0) {
    bn = block_name(ci, ci->section_table[s.section].block);
    section = nullptr;
  }
  char block[32];
  snprintf(block, sizeof block, "%.*s", int(std::min<size_t>(bn.n, 20)), bn.p);
  bool under = s.sclass == C_ULOCAL || s.sclass == C_MLOCAL;
  // The buffer is optional; without one the call still moves the cursor on and returns the next
  // index.
  if (out && out_size > 0)
    snprintf(out, size_t(out_size), "%s%-20.20s %4s:$%-8lx section:%.20s", under ? "_" : " ", coff_symbol_name(i),
             coff_space_name(s.space), static_cast<unsigned long>(s.value), section ? section : block);
  return i;
}

}  // namespace DSP_NS
