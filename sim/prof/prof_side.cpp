// The profiler's side file of a saved session state: each device's profiler
// area and records, written as big-endian words with every pointer turned
// into an index into the file's own tables. The reader takes the whole file
// in, checks every count, index and length, and only then rebuilds a
// device's records in a fresh arena: a damaged file changes nothing.
#include "sim/prof/prof_side.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/alloc.h"
#include "model/device.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

// Turns the profiler areas of chosen devices into a list of words and back. Saving runs through
// capture, which numbers records as it meets them and fills a prof_side_device, and device_words
// flattens that. Loading has two stages: prof_side_parse reads and validates the devices into a
// prof_side_file that holds only indexes, and prof_side_apply later rebuilds one device from it.
// The word order is fixed by the W_ and D_ constants and by the code on both sides, so the writer,
// the reader, validate and rebuild have to change together.
constexpr uint32_t SIDE_MAGIC = 0x50465331;  // "PFS1"
constexpr uint32_t SIDE_VERSION = 1;
constexpr uint32_t DEVICE_TAG = 0x44455643;  // "DEVC"
// 268435456 bytes. prof_side_parse refuses more before reading a word, which also keeps string
// lengths far below the range where a 32-bit loop index stepping by 4 would wrap.
constexpr size_t SIDE_MAX_BYTES = size_t(256) << 20;

// References: 0 none, k + 1 entry k of the table of their kind.
enum ref_kind { R_STR, R_INSTR, R_NAME, R_ROUTINE, R_KINDS };
// Tells refs_ok which word of a record is a reference and which table it points into. rebuild uses
// these words as vector indexes without another check, so a new reference word needs a slot here
// too.
struct ref_slot {
  int word;
  ref_kind kind;
};

// 5 decoded words, 4 operands of 7 words, 4 more decoded words, 5 references and 14 counters and
// fields: 5 + 28 + 4 + 5 + 14 = 56.
constexpr int W_INSTR = 56;
constexpr int W_MEMREF = 6;
constexpr int W_NAME = 13;
constexpr int W_ROUTINE = 17;
constexpr int W_FRAME = 7;
constexpr ref_slot instr_refs[] = {{37, R_ROUTINE}, {38, R_ROUTINE}, {39, R_NAME}, {40, R_STR}, {41, R_STR}};
constexpr ref_slot name_refs[] = {{0, R_STR}, {7, R_INSTR}, {8, R_ROUTINE}};
constexpr ref_slot routine_refs[] = {{1, R_STR}, {8, R_STR}, {14, R_ROUTINE}};
// Frame: routine, address, mark, callee edge's routine, caller edge's
// routine, saved inline instruction, joint.
constexpr ref_slot frame_refs[] = {{0, R_ROUTINE}, {3, R_ROUTINE}, {4, R_ROUTINE}, {5, R_INSTR}};

// prof_data words besides the counters.
enum : int {
  // Positions in the data vector, which is also their order in the file. Runs reserve their room
  // by the jump to the next name: D_RECENT is 1 and holds eight pairs, so D_RECENT_NEXT is 17;
  // D_INIT and D_UNINIT take three words each. Inserting a name shifts all later ones and so
  // changes the format.
  D_FIRST_ADDRESS, D_RECENT, D_RECENT_NEXT = D_RECENT + 16, D_FIRST_SOURCE, D_REPORT, D_OBJECT,
  D_MTIME_LO, D_MTIME_HI, D_MODE, D_INIT, D_UNINIT = D_INIT + 3, D_FLAGS = D_UNINIT + 3, D_START,
  D_COVER, D_SECTIONS, D_FIRST_ROUTINE, D_LAST_NUMBER, D_DEPTH, D_ERROR_FILE, D_ERROR_LINE,
  D_PENDING, D_LAST_INLINE, D_PREV_INSTR, D_SESSION, D_MEMREF_KIND, D_INSTR_KIND, D_NAME_KIND,
  D_ROUTINE_KIND, D_COUNT,
};
constexpr ref_slot data_refs[] = {{D_FIRST_SOURCE, R_STR}, {D_REPORT, R_STR},
                                  {D_OBJECT, R_STR},       {D_MODE, R_STR},
                                  {D_FIRST_ROUTINE, R_ROUTINE}, {D_ERROR_FILE, R_STR},
                                  {D_LAST_INLINE, R_INSTR}, {D_PREV_INSTR, R_INSTR}};

struct edge_words {
  uint32_t routine, calls, cycles;
};
// The default kinds stand in for a collection that is null when saved. rebuild creates all four
// collections for each routine, and validate accepts only kinds that fit them, so zeros would not
// do here.
struct routine_lists {
  uint32_t kinds[4] = {PK_INSTR_SOURCE, PK_INSTR_SOURCE, PK_EDGE, PK_EDGE};
  std::vector<uint32_t> entries, points;
  std::vector<edge_words> callees, callers;
};

}  // namespace

// One device's profiler with references as indexes.
struct prof_side_device {
  int32_t device = -1;
  uint32_t active = 0;
  std::vector<uint32_t> state;  // the collection state, word for word
  std::vector<std::string> strings;
  // Row k of a table is what reference k + 1 means; 0 is left for a null pointer.
  std::vector<std::vector<uint32_t>> instrs, memrefs, names, routines;
  // Parallel to routines: lists[k] belongs to routines[k], so both must grow together.
  std::vector<routine_lists> lists;
  // Members of the four collections (memory references: all of them).
  std::vector<uint32_t> instr_items, name_items, routine_items;
  std::vector<uint32_t> data;      // D_* words
  std::vector<uint32_t> counters;  // PROF_COUNTERS
  std::vector<uint32_t> sections;  // names then files: 2 x (count + 1) string refs
  std::vector<uint32_t> frames;    // PROF_FRAMES x W_FRAME
};

// Holds only devices that passed validate. A file with nothing after its two header words gives an
// empty list, which is still a valid result.
struct prof_side_file {
  std::vector<prof_side_device> devices;
};

namespace {

// ---- the collection state as words, both ways ----

template <typename F>
void state_words(prof_state& s, F&& w) {
  // One walk over the fields serves both directions: w gets each word by reference, so a saving
  // callback copies it out and a loading callback overwrites it. Signed fields go through an
  // unsigned copy that is stored back afterwards. Sharing the walk keeps the two orders from
  // drifting apart; a field added here must also be counted in W_STATE.
  auto i32 = [&](int32_t& v) {
    uint32_t u = uint32_t(v);
    w(u);
    v = int32_t(u);
  };
  i32(s.active);
  // The name travels as 64 words of 4 bytes, 256 bytes in all, copied with memcpy so that no
  // alignment is assumed.
  for (int i = 0; i < 64; i++) {
    uint32_t v = 0;
    memcpy(&v, s.report_name + 4 * i, 4);
    w(v);
    memcpy(s.report_name + 4 * i, &v, 4);
  }
  w(s.prev_cycle);
  w(s.prev_pc);
  for (isa_mem_ref* list : {s.current(), s.held()})
    for (int i = 0; i < PROF_REFS; i++) {
      w(list[i].mem_class);
      w(list[i].region);
      w(list[i].address);
      w(list[i].value);
      w(list[i].direction);
    }
  w(s.repeat.address);
  i32(s.repeat.state);
  w(s.repeat.cycles);
  w(s.repeat.steps);
  for (prof_reg_handle* h : {&s.sr, &s.lc, &s.la}) {
    i32(h->group);
    i32(h->index);
    i32(h->found);
    w(h->value);
    w(h->previous);
  }
  w(s.loop_flag);
  i32(s.nesting);
  i32(s.max_nesting);
  w(s.stalls);
  w(s.sr_sample);
  w(s.omr_sample);
  i32(s.sample_request);
  i32(s.sample_valid);
  i32(s.prev_repeat_state);
  w(s.clock);
}
// In walk order: active, the name, the previous cycle and pc, two reference lists, the repeat
// state, three register handles of 5 words, and ten single fields: 196 words. The 100 stands for 2
// lists x PROF_REFS x 5 words, so it must follow a change of PROF_REFS. The reader takes exactly
// this many words.
constexpr int W_STATE = 1 + 64 + 2 + 100 + 4 + 15 + 10;

// ---- taking a device's records apart (saving) ----

struct tables {
  // Numbers what a device points to. index gives the reference already handed out for a pointer,
  // and pending lists the same pointers in that order; they are written out in that order too, so
  // that row and reference agree.
  prof_side_device& out;
  std::unordered_map<const void*, uint32_t> index[R_KINDS];
  std::vector<const void*> pending[R_KINDS];
  std::unordered_map<std::string, uint32_t> text_index;

  // Strings are matched by content and copied at once, so two pointers to equal text share one
  // reference. Records are matched by address and only queued. Null is 0 for both.
  uint32_t ref(ref_kind k, const void* p) {
    if (!p) return 0;
    if (k == R_STR) {
      std::string s(static_cast<const char*>(p));
      auto it = text_index.find(s);
      if (it != text_index.end()) return it->second;
      out.strings.push_back(s);
      return text_index[s] = uint32_t(out.strings.size());
    }
    auto it = index[k].find(p);
    if (it != index[k].end()) return it->second;
    // The number is given before the record is taken apart, so records that point at each other in
    // a ring end in a lookup instead of endless recursion. The first pointer queued gets 1, the
    // second 2, and a repeat of the first gets 1 again.
    pending[k].push_back(p);
    return index[k][p] = uint32_t(pending[k].size());
  }
  template <class T>
  std::vector<uint32_t> items(ref_kind k, const prof_coll<T>* c) {
    // Keeps the iteration order of the collection, which rebuild relies on to restore the order of
    // equal items.
    std::vector<uint32_t> v;
    prof_iter<T> it;
    if (prof_iter_begin(&it, c, nullptr, nullptr))
      while (T* p = prof_iter_step(&it)) v.push_back(ref(k, p));
    return v;
  }
  // Edges get no table of their own: each is stored inside its routine's list, and the frames name
  // an edge by its routine instead.
  std::vector<edge_words> edges(const prof_coll<prof_edge>* c) {
    std::vector<edge_words> v;
    prof_iter<prof_edge> it;
    if (prof_iter_begin(&it, c, nullptr, nullptr))
      while (prof_edge* e = prof_iter_step(&it))
        v.push_back({ref(R_ROUTINE, e->routine), e->calls, e->cycles});
    return v;
  }
};

// The order here is what rebuild reads back by number: operands start at word 5, the condition is
// word 33, and the references are words 37 to 41, as instr_refs says.
std::vector<uint32_t> instr_words(tables& t, const prof_instr* r) {
  std::vector<uint32_t> w;
  const isa_decoded& d = r->dec;
  for (uint32_t v : {d.address, d.opcode, d.second, d.flags, uint32_t(d.mnemonic)}) w.push_back(v);
  for (const isa_operand& o : d.ops) {
    for (uint32_t v : {uint32_t(o.kind), uint32_t(o.reg), o.value, uint32_t(o.space)}) w.push_back(v);
    for (uint32_t v : o.more) w.push_back(v);
  }
  for (uint32_t v : {uint32_t(d.condition), d.sr, d.omr, uint32_t(d.taken)}) w.push_back(v);
  w.push_back(t.ref(R_ROUTINE, r->call_routine));
  w.push_back(t.ref(R_ROUTINE, r->entered_routine));
  w.push_back(t.ref(R_NAME, r->label));
  w.push_back(t.ref(R_STR, r->stmt_label));
  w.push_back(t.ref(R_STR, r->file));
  for (uint32_t v : {uint32_t(r->line), r->load_class, r->load_address, r->last_cycle, uint32_t(r->section),
                     r->seq, r->passes, r->taken, r->in_loop, r->cycles, r->stalls, r->rep_cycles, r->sub_flags,
                     r->moves})
    w.push_back(v);
  return w;
}

std::vector<uint32_t> name_words(tables& t, const prof_name* n) {
  // The floating value is carried as its raw bits in two words, so it comes back bit for bit with
  // no rounding.
  uint32_t real[2];
  memcpy(real, &n->real, sizeof real);
  return {t.ref(R_STR, n->text), uint32_t(n->section), uint32_t(n->storage), uint32_t(n->kind), n->mem_class,
          n->address, n->end, t.ref(R_INSTR, n->instr), t.ref(R_ROUTINE, n->routine), n->value, n->space,
          real[0], real[1]};
}

void routine_record(tables& t, const prof_routine* r) {
  std::vector<uint32_t> w = {uint32_t(r->number), t.ref(R_STR, r->name), r->flags, r->self_cycles,
                             r->rec_cycles, r->callee_cycles, r->calls, uint32_t(r->rec_mark),
                             t.ref(R_STR, r->label), uint32_t(r->width), uint32_t(r->height), uint32_t(r->visit),
                             uint32_t(r->x_off), uint32_t(r->y_off), t.ref(R_ROUTINE, r->parent), uint32_t(r->x),
                             uint32_t(r->y)};
  // Each list starts with its default kind and takes over the real one where the collection
  // exists.
  routine_lists l;
  if (r->entries) l.kinds[0] = uint32_t(r->entries->kind);
  if (r->call_points) l.kinds[1] = uint32_t(r->call_points->kind);
  if (r->callees) l.kinds[2] = uint32_t(r->callees->kind);
  if (r->callers) l.kinds[3] = uint32_t(r->callers->kind);
  l.entries = t.items(R_INSTR, r->entries);
  l.points = t.items(R_INSTR, r->call_points);
  l.callees = t.edges(r->callees);
  l.callers = t.edges(r->callers);
  // Words and lists are appended as a pair, which keeps the two vectors parallel. The calls above
  // may queue more routines but do not append to these vectors.
  t.out.routines.push_back(std::move(w));
  t.out.lists.push_back(std::move(l));
}

void capture(prof_side_device& out, prof_area& a) {
  out.active = uint32_t(a.st.active);
  // Settled before the walk, so that the words describe the state after this call. It works on the
  // live area, which is why capture takes it by non-const reference.
  prof_refs_settle(a.st);
  state_words(a.st, [&](uint32_t& v) { out.state.push_back(v); });
  // An inactive area has only its state words; out.data and the tables stay empty and device_words
  // stops at the same point.
  if (!a.st.active) return;
  prof_data& p = a.data;
  tables t{out, {}, {}, {}};
  out.data.assign(D_COUNT, 0);
  out.data[D_FIRST_ADDRESS] = p.first_address;
  for (int i = 0; i < 8; i++) {
    out.data[D_RECENT + 2 * i] = p.recent[i][0];
    out.data[D_RECENT + 2 * i + 1] = p.recent[i][1];
  }
  out.data[D_RECENT_NEXT] = uint32_t(p.recent_next);
  out.data[D_FIRST_SOURCE] = t.ref(R_STR, p.first_source);
  out.data[D_REPORT] = t.ref(R_STR, p.report_name);
  out.data[D_OBJECT] = t.ref(R_STR, p.object_path);
  // The 64-bit time is split into low and high halves; going through uint64_t first makes the
  // shift well defined for negative times.
  out.data[D_MTIME_LO] = uint32_t(uint64_t(p.object_mtime));
  out.data[D_MTIME_HI] = uint32_t(uint64_t(p.object_mtime) >> 32);
  out.data[D_MODE] = t.ref(R_STR, p.open_mode);
  for (int i = 0; i < 3; i++) {
    out.data[D_INIT + i] = p.init_words[i];
    out.data[D_UNINIT + i] = p.uninit_words[i];
  }
  out.data[D_FLAGS] = p.flags;
  out.data[D_START] = p.start_cycle;
  out.data[D_COVER] = uint32_t(p.cover_nesting);
  out.data[D_SECTIONS] = uint32_t(p.section_count);
  out.data[D_FIRST_ROUTINE] = t.ref(R_ROUTINE, p.first_routine);
  out.data[D_LAST_NUMBER] = uint32_t(p.last_routine_number);
  out.data[D_DEPTH] = uint32_t(p.depth);
  out.data[D_ERROR_FILE] = t.ref(R_STR, p.error_file);
  out.data[D_ERROR_LINE] = uint32_t(p.error_line);
  out.data[D_PENDING] = uint32_t(p.pending_entry);
  out.data[D_LAST_INLINE] = t.ref(R_INSTR, p.last_inline);
  out.data[D_PREV_INSTR] = t.ref(R_INSTR, p.prev_instr);
  out.data[D_SESSION] = uint32_t(p.session);
  out.data[D_MEMREF_KIND] = PK_MEMREF;
  out.data[D_INSTR_KIND] = uint32_t(p.instrs ? p.instrs->kind : PK_INSTR);
  out.data[D_NAME_KIND] = uint32_t(p.names ? p.names->kind : PK_NAME);
  out.data[D_ROUTINE_KIND] = uint32_t(p.routines ? p.routines->kind : PK_ROUTINE);
  // Has to come before the copy on the next line, so that the counters are taken after the flush.
  prof_flush_counts(p);
  out.counters.assign(p.counters, p.counters + PROF_COUNTERS);
  int32_t sc = p.section_count > 0 ? p.section_count : 0;
  // Each table has section_count + 1 entries. With a count of 3 the list holds 8 references, names
  // in 0 to 3 and files in 4 to 7. A missing table is written as zeros, so the second half still
  // starts where the reader looks for it.
  for (const char** table : {p.section_names, p.section_files})
    for (int32_t i = 0; i <= sc; i++) out.sections.push_back(table ? t.ref(R_STR, table[i]) : 0);
  // The whole stack is saved, not just the part up to depth, so the number of frame words is fixed
  // and needs no count.
  for (int i = 0; i < PROF_FRAMES; i++) {
    const prof_frame& f = p.stack[i];
    out.frames.insert(out.frames.end(),
                      {t.ref(R_ROUTINE, f.routine), f.address, f.mark,
                       t.ref(R_ROUTINE, f.callee_edge ? f.callee_edge->routine : nullptr),
                       t.ref(R_ROUTINE, f.caller_edge ? f.caller_edge->routine : nullptr),
                       t.ref(R_INSTR, f.saved_inline), uint32_t(f.joint)});
  }
  prof_iter<prof_memref> it;
  // Memory references hold no pointers and are not the target of a reference, so they are copied
  // here directly and need no queue.
  if (prof_iter_begin(&it, p.memrefs, nullptr, nullptr))
    while (auto m = prof_iter_step(&it))
      out.memrefs.push_back({uint32_t(m->mem_class), m->address, m->reserved, m->flags, m->reads, m->writes});
  out.instr_items = t.items(R_INSTR, p.instrs);
  out.name_items = t.items(R_NAME, p.names);
  out.routine_items = t.items(R_ROUTINE, p.routines);
  // Records lead to more records: take them apart until none is left.
  size_t done[R_KINDS] = {};
  // A name can queue an instruction after the instruction loop has run dry, so the rounds repeat
  // until one finds nothing to do. This ends because ref queues a pointer only once. Afterwards
  // each table has as many rows as its pending list.
  for (bool more = true; more;) {
    more = false;
    while (done[R_INSTR] < t.pending[R_INSTR].size()) {
      out.instrs.push_back(instr_words(t, static_cast<const prof_instr*>(t.pending[R_INSTR][done[R_INSTR]++])));
      more = true;
    }
    while (done[R_NAME] < t.pending[R_NAME].size()) {
      out.names.push_back(name_words(t, static_cast<const prof_name*>(t.pending[R_NAME][done[R_NAME]++])));
      more = true;
    }
    while (done[R_ROUTINE] < t.pending[R_ROUTINE].size()) {
      routine_record(t, static_cast<const prof_routine*>(t.pending[R_ROUTINE][done[R_ROUTINE]++]));
      more = true;
    }
  }
}

// ---- words of the file ----

void put(std::vector<uint32_t>& w, uint32_t v) { w.push_back(v); }
// The length goes first, so that get_list can check it against the bytes left.
void put_list(std::vector<uint32_t>& w, const std::vector<uint32_t>& v) {
  put(w, uint32_t(v.size()));
  w.insert(w.end(), v.begin(), v.end());
}
// Only the number of rows is written, not their width: get_table has to be called with the W_
// constant that matches.
void put_table(std::vector<uint32_t>& w, const std::vector<std::vector<uint32_t>>& t) {
  put(w, uint32_t(t.size()));
  for (const auto& r : t) w.insert(w.end(), r.begin(), r.end());
}
void put_edges(std::vector<uint32_t>& w, const std::vector<edge_words>& v) {
  put(w, uint32_t(v.size()));
  for (const edge_words& e : v) w.insert(w.end(), {e.routine, e.calls, e.cycles});
}

void device_words(std::vector<uint32_t>& w, const prof_side_device& d) {
  put(w, DEVICE_TAG);
  put(w, uint32_t(d.device));
  put(w, d.active);
  w.insert(w.end(), d.state.begin(), d.state.end());
  // An inactive device ends here, after 3 + 196 = 199 words; read_device makes the same choice
  // from the active word.
  if (!d.active) return;
  put(w, uint32_t(d.strings.size()));
  for (const std::string& s : d.strings) {
    put(w, uint32_t(s.size()));
    // Four characters to a word, the first in the top byte, the last word padded with zeros. The
    // length in bytes goes ahead because padding alone would not show it: "abcde" becomes 5,
    // 0x61626364, 0x65000000.
    for (size_t i = 0; i < s.size(); i += 4) {
      uint32_t v = 0;
      for (size_t j = 0; j < 4 && i + j < s.size(); j++) v |= uint32_t(uint8_t(s[i + j])) << (24 - 8 * j);
      put(w, v);
    }
  }
  put_table(w, d.instrs);
  put_table(w, d.memrefs);
  put_table(w, d.names);
  put_table(w, d.routines);
  // No count is written for the lists, since there is one set for each routine row above.
  for (const routine_lists& l : d.lists) {
    w.insert(w.end(), l.kinds, l.kinds + 4);
    put_list(w, l.entries);
    put_list(w, l.points);
    put_edges(w, l.callees);
    put_edges(w, l.callers);
  }
  put_list(w, d.instr_items);
  put_list(w, d.name_items);
  put_list(w, d.routine_items);
  // The data words, counters and frames have sizes fixed by constants and go without a count. The
  // section list varies and carries one.
  w.insert(w.end(), d.data.begin(), d.data.end());
  w.insert(w.end(), d.counters.begin(), d.counters.end());
  put_list(w, d.sections);
  w.insert(w.end(), d.frames.begin(), d.frames.end());
}

// Reading: every take is checked against what is left.
struct reader {
  const uint8_t* p;
  size_t n, at = 0;
  // Sticky: once set, word returns 0 and the position stays put, so callers may read several items
  // and test it once afterwards.
  bool bad = false;
  uint32_t word() {
    // at never passes n, so the subtraction cannot wrap. One to three bytes left over count as an
    // error, not as a short word.
    if (bad || n - at < 4) {
      bad = true;
      return 0;
    }
    uint32_t v = uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
    at += 4;
    return v;
  }
  // A count of items of the given size in words that must still fit.
  uint32_t count(size_t words_each) {
    uint32_t c = word();
    // The product is taken in 64 bits because a count near the 32-bit limit would wrap and seem to
    // fit. For example, 10 instruction rows need 10 x 56 x 4 = 2240 bytes left.
    if (!bad && words_each && uint64_t(c) * words_each * 4 > n - at) bad = true;
    return bad ? 0 : c;
  }
  void words(std::vector<uint32_t>& out, size_t k) {
    // Checked before the resize, so a damaged length cannot cause a huge allocation. On failure
    // out is left as it was, so its size must not be relied on until bad has been tested.
    if (bad || (n - at) / 4 < k) {
      bad = true;
      return;
    }
    out.resize(k);
    for (size_t i = 0; i < k; i++) out[i] = word();
  }
};

void get_table(reader& r, std::vector<std::vector<uint32_t>>& t, size_t width) {
  uint32_t c = r.count(width);
  t.resize(c);
  for (auto& row : t) r.words(row, width);
}
void get_list(reader& r, std::vector<uint32_t>& v) {
  uint32_t c = r.count(1);
  r.words(v, c);
}
void get_edges(reader& r, std::vector<edge_words>& v) {
  uint32_t c = r.count(3);
  v.resize(c);
  // Braces guarantee that the three reads happen from left to right; ordinary function arguments
  // would not.
  for (edge_words& e : v) e = {r.word(), r.word(), r.word()};
}

bool ref_ok(uint32_t v, ref_kind k, const prof_side_device& d) {
  size_t n = k == R_STR ? d.strings.size() : k == R_INSTR ? d.instrs.size() : k == R_NAME ? d.names.size()
                                                                                          : d.routines.size();
  // Equality is allowed because references are one higher than row numbers: with 3 rows, 0 to 3
  // are valid. Null passes here; lists that need a real record test for 0 themselves.
  return v <= n;
}
template <size_t N>
bool refs_ok(const std::vector<uint32_t>& w, const ref_slot (&slots)[N], const prof_side_device& d, size_t base = 0) {
  // base moves the slots to one record inside a flat vector, as for the frames. The vector must
  // already have its full length.
  for (const ref_slot& s : slots)
    if (!ref_ok(w[base + size_t(s.word)], s.kind, d)) return false;
  return true;
}
bool list_ok(const std::vector<uint32_t>& v, ref_kind k, const prof_side_device& d) {
  // An item of a collection must be a real record, so 0 is refused here although a plain reference
  // may be 0.
  for (uint32_t x : v)
    if (x == 0 || !ref_ok(x, k, d)) return false;
  return true;
}
bool edges_ok(const std::vector<edge_words>& v, const prof_side_device& d) {
  for (const edge_words& e : v)
    if (e.routine == 0 || !ref_ok(e.routine, R_ROUTINE, d)) return false;
  return true;
}

bool validate(const prof_side_device& d) {
  prof_state s{};
  size_t i = 0;
  // The walk is run on a scratch state, so the checks below can use field names instead of word
  // numbers. The words are copied because the callback takes them one by one through the shared
  // walk.
  std::vector<uint32_t> st = d.state;
  state_words(s, [&](uint32_t& v) { v = st[i++]; });
  // The record's flag says whether its records follow; the state words
  // must say the same, or an active state would be rebuilt from nothing.
  if ((s.active != 0 && s.active != 1) || uint32_t(s.active) != d.active) return false;
  // The name is a fixed array; without a zero inside it, a string function would run past its end.
  if (!memchr(s.report_name, 0, sizeof s.report_name)) return false;
  if (s.repeat.state < 0 || s.repeat.state > 3 || s.nesting < 0 || s.max_nesting < 0) return false;
  // Nothing else was read for an inactive device, so the vectors tested below are empty.
  if (!s.active) return true;
  for (const auto& r : d.instrs)
    if (!refs_ok(r, instr_refs, d)) return false;
  for (const auto& r : d.names)
    if (!refs_ok(r, name_refs, d)) return false;
  for (size_t k = 0; k < d.routines.size(); k++) {
    if (!refs_ok(d.routines[k], routine_refs, d)) return false;
    const routine_lists& l = d.lists[k];
    if (l.kinds[0] > PK_RELOC || l.kinds[1] > PK_RELOC) return false;
    // rebuild passes these numbers to prof_coll_new for a fixed element type, so the first two
    // must be instruction kinds and the last two edge kinds.
    if (l.kinds[0] < PK_INSTR || l.kinds[0] > PK_INSTR_SEQ || l.kinds[1] < PK_INSTR || l.kinds[1] > PK_INSTR_SEQ)
      return false;
    if ((l.kinds[2] != PK_EDGE && l.kinds[2] != PK_EDGE_NAME) || (l.kinds[3] != PK_EDGE && l.kinds[3] != PK_EDGE_NAME))
      return false;
    if (!list_ok(l.entries, R_INSTR, d) || !list_ok(l.points, R_INSTR, d) || !edges_ok(l.callees, d) ||
        !edges_ok(l.callers, d))
      return false;
  }
  for (const auto& m : d.memrefs)
    if (int32_t(m[0]) < 0 || m[0] > 4) return false;
  if (!list_ok(d.instr_items, R_INSTR, d) || !list_ok(d.name_items, R_NAME, d) ||
      !list_ok(d.routine_items, R_ROUTINE, d))
    return false;
  if (!refs_ok(d.data, data_refs, d)) return false;
  // recent has eight pairs, so the next slot is 0 to 7, and depth has to stay below the number of
  // stack frames.
  if (d.data[D_RECENT_NEXT] > 7 || d.data[D_SESSION] > PSS_RESTORED || d.data[D_DEPTH] >= PROF_FRAMES) return false;
  if (d.data[D_INSTR_KIND] < PK_INSTR || d.data[D_INSTR_KIND] > PK_INSTR_SEQ) return false;
  if (d.data[D_NAME_KIND] != PK_NAME && d.data[D_NAME_KIND] != PK_NAME_ADDR) return false;
  if (d.data[D_ROUTINE_KIND] < PK_ROUTINE || d.data[D_ROUTINE_KIND] > PK_ROUTINE_NAME) return false;
  if (d.data[D_MEMREF_KIND] != PK_MEMREF) return false;
  uint32_t sc = d.data[D_SECTIONS];
  // Names and files each have sc + 1 entries, so a count of 0 still needs 2 references. The sign
  // is tested first, as a negative count would turn into a huge size.
  if (int32_t(sc) < 0 || d.sections.size() != 2 * (size_t(sc) + 1)) return false;
  for (uint32_t x : d.sections)
    if (!ref_ok(x, R_STR, d)) return false;
  for (int f = 0; f < PROF_FRAMES; f++)
    if (!refs_ok(d.frames, frame_refs, d, size_t(f) * W_FRAME)) return false;
  return true;
}

bool read_device(reader& r, prof_side_device& d) {
  if (r.word() != DEVICE_TAG) return false;
  d.device = int32_t(r.word());
  d.active = r.word();
  r.words(d.state, W_STATE);
  // Tested before the tables are read, so that a bad state or a device number outside 0 to
  // DEV_LIMIT - 1 stops the work early.
  if (r.bad || d.device < 0 || d.device >= DEV_LIMIT) return false;
  if (d.active) {
    // Each string takes at least its length word, so one word per string is the lowest bound that
    // count can check.
    uint32_t ns = r.count(1);
    d.strings.resize(ns);
    for (std::string& s : d.strings) {
      uint32_t len = r.word();
      // The length is in bytes and is compared with the bytes left before the string is resized.
      // Missing padding is caught later by word.
      if (r.bad || len > r.n - r.at) return false;
      s.resize(len);
      for (uint32_t i = 0; i < len; i += 4) {
        uint32_t v = r.word();
        for (uint32_t j = 0; j < 4 && i + j < len; j++) s[i + j] = char(v >> (24 - 8 * j));
      }
      // rebuild copies strings through c_str, which would cut the text at an inner zero.
      if (s.find('\0') != std::string::npos) return false;
    }
    get_table(r, d.instrs, W_INSTR);
    get_table(r, d.memrefs, W_MEMREF);
    get_table(r, d.names, W_NAME);
    get_table(r, d.routines, W_ROUTINE);
    if (r.bad) return false;
    // One set of lists follows for each routine, so their number comes from the routine table.
    d.lists.resize(d.routines.size());
    for (routine_lists& l : d.lists) {
      for (uint32_t& k : l.kinds) k = r.word();
      get_list(r, l.entries);
      get_list(r, l.points);
      get_edges(r, l.callees);
      get_edges(r, l.callers);
      if (r.bad) return false;
    }
    get_list(r, d.instr_items);
    get_list(r, d.name_items);
    get_list(r, d.routine_items);
    r.words(d.data, D_COUNT);
    r.words(d.counters, PROF_COUNTERS);
    get_list(r, d.sections);
    r.words(d.frames, size_t(PROF_FRAMES) * W_FRAME);
  }
  // bad has to be tested first: validate indexes the vectors by fixed positions, and a failed read
  // may have left them short.
  return !r.bad && validate(d);
}

// ---- rebuilding a device's records (restoring) ----

void rebuild(const prof_side_device& d, prof_area& a) {
  // Expects a device that passed validate, as the indexes are used here without checks. The steps
  // are ordered: state, arena, strings, empty records, their fields, then the collections, and
  // last the frames, which look edges up in those collections.
  std::vector<uint32_t> st = d.state;
  size_t i = 0;
  state_words(a.st, [&](uint32_t& v) { v = st[i++]; });
  if (!a.st.active) return;
  prof_data& p = a.data;
  // The arena is set up before the first string or record is allocated, and it is the one that
  // prof_side_apply frees if the rebuild is aborted.
  prof_pool_init(&p.pool, PROF_CHUNK_SIZE);
  // Entry 0 stays null in this and the three record tables, so a reference can be used as an index
  // directly and 0 turns into a null pointer without a test.
  std::vector<const char*> strs(d.strings.size() + 1, nullptr);
  for (size_t k = 0; k < d.strings.size(); k++) strs[k + 1] = prof_strdup(d.strings[k].c_str());
  std::vector<prof_instr*> ins(d.instrs.size() + 1, nullptr);
  std::vector<prof_name*> nms(d.names.size() + 1, nullptr);
  std::vector<prof_routine*> rts(d.routines.size() + 1, nullptr);
  // All records are allocated before any is filled, because an instruction can point to a name
  // that points back to an instruction. Every address must exist before the first link is set.
  for (size_t k = 1; k < ins.size(); k++) ins[k] = static_cast<prof_instr*>(prof_new(sizeof(prof_instr)));
  for (size_t k = 1; k < nms.size(); k++) nms[k] = static_cast<prof_name*>(prof_new(sizeof(prof_name)));
  for (size_t k = 1; k < rts.size(); k++) rts[k] = static_cast<prof_routine*>(prof_new(sizeof(prof_routine)));
  for (size_t k = 0; k < d.instrs.size(); k++) {
    const std::vector<uint32_t>& w = d.instrs[k];
    prof_instr* r = ins[k + 1];
    isa_decoded& dec = r->dec;
    dec.address = w[0];
    dec.opcode = w[1];
    dec.second = w[2];
    dec.flags = w[3];
    dec.mnemonic = int32_t(w[4]);
    for (int o = 0; o < 4; o++) {
      // Each operand takes 7 words from word 5 on: operand 3 covers words 26 to 32, right before
      // the condition at 33.
      const uint32_t* ow = &w[5 + 7 * size_t(o)];
      dec.ops[o] = isa_operand{int32_t(ow[0]), int32_t(ow[1]), ow[2], int32_t(ow[3]), {ow[4], ow[5], ow[6]}};
    }
    dec.condition = int32_t(w[33]);
    dec.sr = w[34];
    dec.omr = w[35];
    dec.taken = int32_t(w[36]);
    r->call_routine = rts[w[37]];
    r->entered_routine = rts[w[38]];
    r->label = nms[w[39]];
    r->stmt_label = strs[w[40]];
    r->file = strs[w[41]];
    r->line = int32_t(w[42]);
    r->load_class = w[43];
    r->load_address = w[44];
    r->last_cycle = w[45];
    r->section = int32_t(w[46]);
    r->seq = w[47];
    r->passes = w[48];
    r->taken = w[49];
    r->in_loop = w[50];
    r->cycles = w[51];
    r->stalls = w[52];
    r->rep_cycles = w[53];
    r->sub_flags = w[54];
    r->moves = w[55];
  }
  for (size_t k = 0; k < d.names.size(); k++) {
    const std::vector<uint32_t>& w = d.names[k];
    prof_name* n = nms[k + 1];
    n->text = strs[w[0]];
    n->section = int32_t(w[1]);
    n->storage = int32_t(w[2]);
    n->kind = int32_t(w[3]);
    n->mem_class = w[4];
    n->address = w[5];
    n->end = w[6];
    n->instr = ins[w[7]];
    n->routine = rts[w[8]];
    n->value = w[9];
    n->space = w[10];
    uint32_t real[2] = {w[11], w[12]};
    memcpy(&n->real, real, sizeof real);
  }
  // Routines before their edge collections: an edge's order reads its routine.
  for (size_t k = 0; k < d.routines.size(); k++) {
    const std::vector<uint32_t>& w = d.routines[k];
    prof_routine* r = rts[k + 1];
    r->number = int32_t(w[0]);
    r->name = strs[w[1]];
    r->flags = w[2];
    r->self_cycles = w[3];
    r->rec_cycles = w[4];
    r->callee_cycles = w[5];
    r->calls = w[6];
    r->rec_mark = int32_t(w[7]);
    r->label = strs[w[8]];
    r->width = int32_t(w[9]);
    r->height = int32_t(w[10]);
    r->visit = int32_t(w[11]);
    r->x_off = int32_t(w[12]);
    r->y_off = int32_t(w[13]);
    r->parent = rts[w[14]];
    r->x = int32_t(w[15]);
    r->y = int32_t(w[16]);
  }
  // Items go in from the last to the first, so that equal items keep their order.
  auto fill = [](auto* c, const std::vector<uint32_t>& items, auto& table) {
    for (size_t k = items.size(); k-- > 0;) prof_coll_insert(c, table[items[k]], 1);
  };
  // Runs after the fields of all instructions and routines are set, so that inserts into ordered
  // collections compare final values.
  for (size_t k = 0; k < d.routines.size(); k++) {
    const routine_lists& l = d.lists[k];
    prof_routine* r = rts[k + 1];
    r->entries = prof_coll_new<prof_instr>(int32_t(l.kinds[0]));
    r->call_points = prof_coll_new<prof_instr>(int32_t(l.kinds[1]));
    r->callees = prof_coll_new<prof_edge>(int32_t(l.kinds[2]));
    r->callers = prof_coll_new<prof_edge>(int32_t(l.kinds[3]));
    fill(r->entries, l.entries, ins);
    fill(r->call_points, l.points, ins);
    for (auto [coll, list] : {std::pair{r->callees, &l.callees}, std::pair{r->callers, &l.callers}})
      for (size_t e = list->size(); e-- > 0;) {
        // Each edge is a new object, made for one list only. A call between two routines can
        // therefore have one edge among the callees and another among the callers.
        auto edge = static_cast<prof_edge*>(prof_new(sizeof(prof_edge)));
        *edge = prof_edge{rts[(*list)[e].routine], (*list)[e].calls, (*list)[e].cycles};
        prof_coll_insert(coll, edge, 1);
      }
  }
  p.memrefs = prof_coll_new<prof_memref>(PK_MEMREF);
  for (size_t k = d.memrefs.size(); k-- > 0;) {
    const std::vector<uint32_t>& w = d.memrefs[k];
    auto m = static_cast<prof_memref*>(prof_new(sizeof(prof_memref)));
    *m = prof_memref{int32_t(w[0]), w[1], w[2], w[3], w[4], w[5]};
    prof_coll_insert(p.memrefs, m, 1);
  }
  p.instrs = prof_coll_new<prof_instr>(int32_t(d.data[D_INSTR_KIND]));
  // These lists hold only the members of the device's own collections. A record reached only
  // through a pointer is rebuilt as well but is not inserted here.
  fill(p.instrs, d.instr_items, ins);
  p.names = prof_coll_new<prof_name>(int32_t(d.data[D_NAME_KIND]));
  fill(p.names, d.name_items, nms);
  p.routines = prof_coll_new<prof_routine>(int32_t(d.data[D_ROUTINE_KIND]));
  fill(p.routines, d.routine_items, rts);
  const std::vector<uint32_t>& w = d.data;
  p.first_address = w[D_FIRST_ADDRESS];
  for (int k = 0; k < 8; k++) {
    p.recent[k][0] = w[D_RECENT + 2 * k];
    p.recent[k][1] = w[D_RECENT + 2 * k + 1];
  }
  p.recent_next = int32_t(w[D_RECENT_NEXT]);
  p.first_source = strs[w[D_FIRST_SOURCE]];
  p.report_name = strs[w[D_REPORT]];
  p.object_path = strs[w[D_OBJECT]];
  // Both halves are unsigned, so the low word is not sign-extended over the high one.
  p.object_mtime = int64_t(uint64_t(w[D_MTIME_HI]) << 32 | w[D_MTIME_LO]);
  p.open_mode = strs[w[D_MODE]];
  for (int k = 0; k < 3; k++) {
    p.init_words[k] = w[D_INIT + k];
    p.uninit_words[k] = w[D_UNINIT + k];
  }
  p.flags = w[D_FLAGS];
  p.start_cycle = w[D_START];
  p.cover_nesting = int32_t(w[D_COVER]);
  p.section_count = int32_t(w[D_SECTIONS]);
  p.first_routine = rts[w[D_FIRST_ROUTINE]];
  p.last_routine_number = int32_t(w[D_LAST_NUMBER]);
  p.depth = int32_t(w[D_DEPTH]);
  p.error_file = strs[w[D_ERROR_FILE]];
  p.error_line = int32_t(w[D_ERROR_LINE]);
  p.pending_entry = int32_t(w[D_PENDING]);
  p.last_inline = ins[w[D_LAST_INLINE]];
  p.prev_instr = ins[w[D_PREV_INSTR]];
  p.session = int32_t(w[D_SESSION]);
  // Whether an address has several records is not kept: assume so.
  p.shared_address = 1;
  memcpy(p.counters, d.counters.data(), sizeof p.counters);
  // The number of entries per table, one more than the section count; this is also where the files
  // start in the combined list. With a count of 3, sc is 4 and files[0] comes from entry 4.
  size_t sc = size_t(p.section_count) + 1;
  auto names = static_cast<const char**>(prof_new(sizeof(char*) * sc));
  auto files = static_cast<const char**>(prof_new(sizeof(char*) * sc));
  for (size_t k = 0; k < sc; k++) {
    names[k] = strs[d.sections[k]];
    files[k] = strs[d.sections[sc + k]];
  }
  p.section_names = names;
  p.section_files = files;
  for (int f = 0; f < PROF_FRAMES; f++) {
    const uint32_t* fw = &d.frames[size_t(f) * W_FRAME];
    prof_frame& fr = p.stack[f];
    fr.routine = rts[fw[0]];
    fr.address = fw[1];
    fr.mark = fw[2];
    // The frame must point at the edge object inside the routine's collection, not at a copy, so
    // it is looked up by the routine at its other end. Without a routine in the frame or a saved
    // edge it stays null.
    fr.callee_edge = fr.routine && rts[fw[3]] ? prof_edge_find(fr.routine->callees, rts[fw[3]]) : nullptr;
    fr.caller_edge = fr.routine && rts[fw[4]] ? prof_edge_find(fr.routine->callers, rts[fw[4]]) : nullptr;
    fr.saved_inline = ins[fw[5]];
    fr.joint = int32_t(fw[6]);
  }
}

}  // namespace

// ---- the file ----

std::vector<uint32_t> prof_side_words(const std::vector<int>& devices) {
  std::vector<uint32_t> w = {SIDE_MAGIC, SIDE_VERSION};
  for (int n : devices) {
    // Numbers out of range and devices without a state are skipped silently, so the file may hold
    // fewer devices than were asked for.
    if (n < 0 || n >= DEV_LIMIT || !dbg_state_table[n]) continue;
    auto a = static_cast<prof_area*>(dbg_state_table[n]->profiler_area);
    // A device without a profiler area is still recorded, as inactive with a zeroed state. Saving
    // one such device gives 2 + 199 = 201 words.
    prof_area blank{};
    prof_side_device d;
    d.device = n;
    capture(d, a ? *a : blank);
    device_words(w, d);
  }
  return w;
}

// Returns null for any error, or a file object that the caller owns and releases with
// prof_side_free. No device is touched here, and one bad device rejects the whole file.
prof_side_file* prof_side_parse(const uint8_t* bytes, size_t n) {
  if (n > SIDE_MAX_BYTES) return nullptr;
  reader r{bytes, n};
  if (r.word() != SIDE_MAGIC || r.word() != SIDE_VERSION) return nullptr;
  auto f = new prof_side_file;
  // Devices follow each other without a count until the bytes run out, so stray bytes at the end
  // are read as another device and make the file fail.
  while (!r.bad && r.at < r.n) {
    prof_side_device d;
    if (!read_device(r, d)) {
      delete f;
      return nullptr;
    }
    f->devices.push_back(std::move(d));
  }
  if (r.bad) {
    delete f;
    return nullptr;
  }
  return f;
}

void prof_side_free(prof_side_file* f) { delete f; }

// Returns false if there is no file, no entry for dev, no area to select or no memory. dev only
// picks the entry in the file, and the first match is used; the area written is the one
// prof_cur_area points to after prof_select.
bool prof_side_apply(const prof_side_file* f, int dev) {
  if (!f) return false;
  for (const prof_side_device& d : f->devices) {
    if (d.device != dev) continue;
    if (!prof_select(true)) return false;
    try {
      rebuild(d, *prof_cur_area);
    } catch (const prof_abort&) {
      // Out of memory while rebuilding: the device keeps no session.
      prof_pool_free(&prof_cur->pool);
      // Comes after the arena is freed, so that no field keeps a pointer into released memory. The
      // cleared active flag then marks the area as having no session.
      memset(prof_cur_area, 0, sizeof *prof_cur_area);
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace DSP_NS
