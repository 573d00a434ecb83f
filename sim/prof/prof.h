// The profiler of the simulator configuration: the profiler area of each
// device (collection state and statistics), the arena its records come
// from, the ordered collections that hold them and the record types.
//
// Everything works on the current device: prof_select() makes the current
// device's area the one the routines below see (prof_st, prof_cur).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "base/config.h"
#include "core/prof_hooks.h"
#include "sim/core/isa_desc.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

struct prof_routine;
struct prof_name;

// ---------------------------------------------------------------------------
// Ordered collections: height-balanced trees of records of one type, whose
// order is a kind (0-12) of that type's orders.

enum : int32_t {
  PK_MEMREF = 0,        // prof_memref: memory class (signed), address (unsigned)
  PK_INSTR = 1,         // prof_instr: address
  PK_INSTR_SOURCE = 2,  // prof_instr: no source file first; file, line, address
  PK_INSTR_SEQ = 3,     // prof_instr: sequence number, address
  PK_NAME = 4,          // prof_name: text; kind, storage class, section larger first
  PK_NAME_ADDR = 5,     // prof_name: non-labels in kind-4 order, then labels by class, address
  PK_ROUTINE = 6,       // prof_routine: routine number
  PK_ROUTINE_CALLEE = 7,  // prof_routine: callee cycles, larger first
  PK_ROUTINE_SELF = 8,  // prof_routine: self cycles, larger first
  PK_ROUTINE_NAME = 9,  // prof_routine: name, case-insensitive
  PK_EDGE = 10,         // prof_edge: routine number of the edge's routine
  PK_EDGE_NAME = 11,    // prof_edge: name of the edge's routine, case-insensitive
  PK_RELOC = 12,        // prof_reloc: location chunk, location offset
  PK_KINDS = 13,
};

template <class T>
struct prof_node {
  int32_t height;  // a leaf has 1
  prof_node* left;
  T* item;
  prof_node* right;
};

template <class T>
struct prof_coll {
  prof_node<T>* root;
  int32_t count;
  int32_t kind;
  prof_node<T>* spare;  // a node left over by a removal, reused by the next insertion
  int32_t heap;         // nodes (and the record) came from the heap, not the arena
};

// The collections' item types, with their orders (prof_coll.cpp).
struct prof_memref;
struct prof_instr;
struct prof_edge;
struct prof_reloc;

// A key of a lookup: an item of the collection's type, or null (the type
// comes from the collection).
template <class T>
using prof_key = std::type_identity_t<const T*>;

// Comparison of two items in a kind's order of their type: 0 the first
// orders after the second, 2 before it, 1 equal.
template <class T>
int prof_compare(int32_t kind, const T* a, const T* b);

template <class T>
prof_coll<T>* prof_coll_new(int32_t kind);
// mode 1 frees nodes and items, 2 nodes only, 0 nothing but the record
// (arena memory goes with the arena).
template <class T>
void prof_coll_free(prof_coll<T>* c, int mode);
// Returns the item now in the tree: the given one, or with duplicates 0 the
// equal one already present (the given one is then not inserted). Null on
// a missing collection.
template <class T>
T* prof_coll_insert(prof_coll<T>* c, T* item, int duplicates);
// mode 0 returns the removed item and keeps the node for the next insertion;
// 1 frees item and node, 2 the node. Null when nothing equals the key.
template <class T>
T* prof_coll_remove(prof_coll<T>* c, prof_key<T> key, int mode);
// mode 1 the equal item; 0 the greatest at or before the key; 2 the
// smallest at or after it.
template <class T>
T* prof_coll_find(const prof_coll<T>* c, prof_key<T> key, int mode);
template <class T>
using prof_walk_fn = std::type_identity_t<int (*)(T* item, void* ctx)>;
// order 0/1 in-order ascending/descending, 2/3 pre-order, 4/5 post-order;
// ends 1 calls fn(nullptr) before, 2 after (its result is the walk's), 3 both.
template <class T>
int prof_coll_walk(const prof_coll<T>* c, prof_walk_fn<T> fn, void* ctx, int order, int ends);
// in_place 1: the same collection now in the new kind (nodes reused);
// 0: a new collection of the kind holding the same items.
template <class T>
prof_coll<T>* prof_coll_resort(prof_coll<T>* c, int32_t kind, int in_place);
template <class T>
int32_t prof_coll_count(const prof_coll<T>* c);

// Ascending iteration; the iterator may live on the stack.
constexpr int PROF_ITER_DEPTH = 48;  // above the height of any balanced tree of 2^32 items
template <class T>
struct prof_iter {
  prof_node<T>* node[PROF_ITER_DEPTH];
  int32_t top;
  const prof_coll<T>* coll;
  const T* to;
};
// False when no item is at or after the from key (null from: the first item).
template <class T>
bool prof_iter_begin(prof_iter<T>* it, const prof_coll<T>* c, prof_key<T> from, prof_key<T> to);
// The next item, or null at the end (or past the to key).
template <class T>
T* prof_iter_step(prof_iter<T>* it);
// The same with a heap iterator: the start returns none when nothing is at or
// after the from key; the step frees the iterator at the end. An iteration
// abandoned before its end is freed with prof_iter_free.
template <class T>
prof_iter<T>* prof_iter_next(const prof_coll<T>* c, prof_key<T> from, prof_key<T> to);
template <class T>
T* prof_iter_next(prof_iter<T>* it);
template <class T>
void prof_iter_free(prof_iter<T>* it);

// ---------------------------------------------------------------------------
// Records.

enum : uint32_t {
  PI_TWO_WORDS = 0x4,  // in dec.flags
  PI_CREATED = 0x1000, // in dec.flags: made during the run
};
// prof_instr.sub_flags (set by the ";##" directives).
enum : uint32_t {
  PS_IGNORE = 0x1,
  PS_RETURN = 0x2,
  PS_ENTER = 0x4,
  PS_ENTER_ANY = 0x8,
  PS_CALL = 0x10,
  PS_JOINT_RET = 0x20,
};

struct prof_instr {
  isa_decoded dec;           // the decoded instruction (moves: null, refs: clear)
  prof_routine* call_routine;     // named by a "call" directive here
  prof_routine* entered_routine;  // entered at this instruction
  prof_name* label;          // code label at this address
  const char* stmt_label;    // label text of the source line (macro sections only)
  const char* file;          // source file, or "{new}"
  int32_t line;              // -2 for a record made during the run
  uint32_t load_class;       // overlay load memory class, 0 when none
  uint32_t load_address;
  uint32_t last_cycle;       // cycle count when last executed or copied into place
  int32_t section;
  uint32_t seq;              // collection count just after insertion
  uint32_t passes;
  uint32_t taken;            // passes in which a condition held
  uint32_t in_loop;          // passes inside a DO loop
  uint32_t cycles;
  uint32_t stalls;
  uint32_t rep_cycles;       // cycles of its repetitions under REP
  uint32_t sub_flags;        // PS_*
  uint32_t moves;            // parallel moves of the static decode: 0, 1 or 2
};

enum : uint32_t {
  PM_INIT = 0x2,     // initialised by a section of the object file
  PM_NEW = 0x4,      // made during the run, not yet counted as written
};
struct prof_memref {
  int32_t mem_class;  // 1 X, 2 Y, 3 P, 4 L
  uint32_t address;
  uint32_t reserved;
  uint32_t flags;     // PM_*
  uint32_t reads;
  uint32_t writes;
};

// prof_name.kind
enum : int32_t {
  PN_SYMBOL = 0,
  PN_LONG = 1,
  PN_REAL = 2,
  PN_LABEL = 3,
  PN_ROUTINE = 4,
  PN_INLINE = 5,
};
struct prof_name {
  const char* text;
  int32_t section;    // -1 none
  int32_t storage;    // storage class
  int32_t kind;       // PN_*
  // kind 3: class, address, extent end, code instruction; 4/5: routine;
  // 0: value; 1: space, value; 2: value, space.
  uint32_t mem_class;
  uint32_t address;
  uint32_t end;
  prof_instr* instr;
  prof_routine* routine;
  uint32_t value;
  uint32_t space;
  double real;
};

// prof_routine.flags
enum : uint32_t {
  PR_INLINE = 0x1,
  PR_LABELLED = 0x2,
  PR_SELF_CALL = 0x4,
  PR_RECURSION = 0x8,
  PR_IN_DEPS = 0x10,
  PR_IN_TREE = 0x20,
  PR_IN_GRAPH = 0x40,
};
struct prof_routine {
  int32_t number;           // 1, 2, ... in order of creation
  const char* name;
  prof_coll<prof_instr>* entries;      // kind 2 of instruction records
  prof_coll<prof_instr>* call_points;  // kind 2
  prof_coll<prof_edge>* callees;       // kind 10 of edges
  prof_coll<prof_edge>* callers;       // kind 10
  uint32_t flags;           // PR_*
  uint32_t self_cycles;
  uint32_t rec_cycles;
  uint32_t callee_cycles;
  uint32_t calls;
  int32_t rec_mark;
  const char* label;        // display name, once made
  // Call-graph layout.
  int32_t width, height, visit, x_off, y_off;
  prof_routine* parent;
  int32_t x, y;
  uint32_t search_mark;     // reachability search of a merge
};

struct prof_edge {
  prof_routine* routine;
  uint32_t calls;
  uint32_t cycles;
};

// Location of a pointer and its target (kind 12).
struct prof_reloc {
  int32_t loc_chunk, loc_offset, target_chunk, target_offset;
};

// ---------------------------------------------------------------------------
// Arena.

struct prof_chunk {
  uint32_t size;
  int32_t kind;   // 0 data, 1 strings
  char* start;
  uint32_t fill;  // bytes used
  prof_chunk* next;
};
struct prof_pool {
  prof_chunk* first;
  prof_chunk* last;
  prof_chunk* data;
  prof_chunk* strings;
  uint32_t chunk_size;
  int32_t count;
};
constexpr uint32_t PROF_CHUNK_SIZE = 20000;

void prof_pool_init(prof_pool* p, uint32_t chunk_size);
void* prof_pool_alloc(prof_pool* p, size_t size);
const char* prof_pool_strdup(prof_pool* p, const char* text);
void prof_pool_free(prof_pool* p);

// ---------------------------------------------------------------------------
// The profiler area of a device.

struct prof_reg_handle {
  int32_t group, index, found;
  uint32_t value, previous;
};
struct prof_repeat {
  uint32_t address;
  int32_t state;  // 0 idle, 1 REP decoded, 2 repeating, 3 finished
  uint32_t cycles, steps;
};
constexpr int PROF_REFS = SIM_PROF_REFS;

// Collection state (Part of the area cleared at LOG p).
struct prof_state : sim_prof_refs {
  int32_t active;
  char report_name[256];
  uint32_t prev_cycle;
  uint32_t prev_pc;
  prof_repeat repeat;
  prof_reg_handle sr, lc, la;
  uint32_t loop_flag;      // bit 15 of sr at the last boundary
  int32_t nesting;
  int32_t max_nesting;
  uint32_t stalls;         // stall cycles since the previous boundary
  int32_t prev_repeat_state;  // repeat state at the previous boundary
  // Cycles counted since LOG p: every cycle mark of the session is on this
  // clock, which keeps going when the device's counter is reset.
  uint32_t clock;
};
// Clears the slots a lean boundary left behind, so that both lists are
// exact (whoever reads them whole, or leaves counting by count).
void prof_refs_settle(prof_state& s);

// Counter numbers: index into prof_data.counters (the instruction-set
// descriptor's counting operations write the same array).
enum : int {
  PC_UNDEF_WRITE = 0,      // + class 1-3: written without a definition (X, Y, P)
  PC_STATIC_WORDS = 5,
  PC_EXEC_WORDS = 6,
  PC_STATIC_INSTRS = 7,
  PC_EXEC_INSTRS = 8,
  PC_CALLS = 9,
  PC_TOTAL_CYCLES = 10,
  PC_STALLS = 11,
  PC_STATIC_NESTING = 12,
  PC_ALLOWS_MOVES = 13,    // + class
  PC_STATIC_OCC = 213,
  PC_DYN_OCC = 413,
  PC_STATIC_AT_MAX = 613,
  PC_STATIC_MAX_NEST = 813,
  PC_STATIC_OUTSIDE = 1013,
  PC_DYN_MAX_NEST = 1213,
  PC_DYN_AT_MAX = 1413,
  PC_DYN_OUTSIDE = 1613,
  PC_STATIC_MOVES0 = 1813, // + 200 x moves (0, 1, 2) + class
  PC_DYN_MOVES0 = 2413,    // the same, counted by the descriptor
  PC_DATA_REFS = 3013,     // + 4 x direction + region
  PC_MOVES = 3021,         // six parallel-move totals
  PC_MODES = 3027,         // + 16 x group + mode
  PROF_COUNTERS = 3347,
};
constexpr int PROF_CLASSES = 200;
static_assert(ISA_COUNTERS_USED <= PROF_COUNTERS);
static_assert(PC_MODES == ISA_COUNTER_FIRST_KIND);

// prof_data.flags
enum : uint32_t {
  PF_OVERFLOW = 0x2,
  PF_UNDERFLOW = 0x4,
  PF_DIRECTIVE = 0x6,
  PF_NO_MEMORY = 0x10,
};
// prof_data.session
enum : int32_t {
  PSS_NONE = 0,
  PSS_STARTED = 1,
  PSS_FIRST = 2,
  PSS_COUNTING = 3,
  PSS_RESTORED = 4,  // ends without touching report files
};

// One frame of the subroutine stack.
struct prof_frame {
  prof_routine* routine;
  uint32_t address;         // instruction that entered it
  uint32_t mark;            // cycle from which its own time counts next
  prof_edge* callee_edge;   // next frame's routine in this routine's callees
  prof_edge* caller_edge;   // previous frame's routine in this routine's callers
  prof_instr* saved_inline; // last inline instruction when it was pushed
  int32_t joint;
};
constexpr int PROF_FRAMES = 22;
constexpr int PROF_STACK_SIZE = 20;  // reported size; pushes accepted up to this depth

constexpr int PROF_INSTR_CACHE = 8192;

// What counting an instruction needs of its decoding, worked out once per
// address and opcode words (the boundary's fast path): the words it was
// made from, the record's fields it compares, and the counter increments
// of its operand kinds and parallel moves.
struct prof_fast_add {
  uint16_t index;
  uint16_t delta;
};
constexpr int PROF_FAST_KINDS = 12;  // two counters for each of six operands at most
constexpr int PROF_FAST_MOVES = 4;
struct prof_fast_instr {
  uint32_t address, word, second_word, model;
  uint32_t opcode, second, flags;
  int32_t condition;
  int32_t cls;          // counting class, bounded to the counters' classes
  uint16_t allow;       // the counter that allows parallel moves to be counted
  uint8_t valid, length, conditional, bit_jump, rep, loop_kind, keeps_code_reads;
  uint8_t kind_adds, move_adds;
  prof_fast_add kinds[PROF_FAST_KINDS];
  prof_fast_add moves[PROF_FAST_MOVES];
  // Executions whose counts of its class, words and operands are not yet in
  // the counters (SIM_FAST_PROF_QUICK): prof_flush_counts adds them.
  uint32_t pending;
};
// Every address of a program of several thousand words has its own entry.
constexpr int PROF_FAST_INSTRS = 8192;
constexpr int PROF_FAST_MEMREFS = 256;
struct prof_fast {
  prof_fast_instr instrs[PROF_FAST_INSTRS];
  prof_memref* memrefs[PROF_FAST_MEMREFS];  // the record last found by low address bits
};

struct prof_data {
  uint32_t first_address;
  prof_coll<prof_memref>* memrefs;  // kind 0
  prof_coll<prof_instr>* instrs;    // kind 1 (re-sorted by the coverage report)
  prof_coll<prof_name>* names;      // kind 4
  uint32_t recent[8][2];  // ring of recent data reads: class, address
  int32_t recent_next;
  const char* first_source;
  const char* report_name;  // arena copy, or "metrics.log"
  const char* object_path;  // null when no object file is loaded
  int64_t object_mtime;
  const char* open_mode;    // "w" or "r+"
  uint32_t init_words[3];   // initialised data words by class X, Y, P
  uint32_t uninit_words[3];
  uint32_t counters[PROF_COUNTERS];
  uint32_t flags;           // PF_*
  uint32_t start_cycle;     // cycle count at the start of the counted instruction
  prof_pool pool;
  int32_t plain_alloc;      // records from the heap instead of the arena
  int32_t cover_nesting;    // from ";## nested", -1 none
  int32_t section_count;
  const char** section_names;  // section_count + 1 entries
  const char** section_files;
  prof_coll<prof_routine>* routines;  // kind 6
  prof_routine* first_routine;
  int32_t last_routine_number;
  prof_frame stack[PROF_FRAMES];
  int32_t depth;
  const char* error_file;
  int32_t error_line;
  int32_t pending_entry;
  prof_instr* last_inline;
  prof_instr* prev_instr;
  int32_t session;          // PSS_*
  // The record last found at each address (by its low bits), while no
  // address has more than one record; a lookup only, rebuilt on demand.
  int32_t shared_address;   // some address has several records: no shortcut
  prof_instr* recent_instr[PROF_INSTR_CACHE];
  prof_fast fast;           // lookups and pending counts, cleared with the records
  int32_t pending_any;      // some entry of fast has pending executions
};

struct prof_area {
  prof_state st;
  prof_data data;
};

// The current device's area (null when it has none), set by prof_select.
extern prof_area* prof_cur_area;
extern prof_state* prof_st;
extern prof_data* prof_cur;
// Makes the current device's area current, creating it when create is set,
// its counters exact (prof_flush_counts). Returns false when the device has
// none (or it cannot be made).
bool prof_select(bool create);
// Adds the executions the boundary kept on its entries to the counters.
void prof_flush_counts(prof_data& p);

// ---------------------------------------------------------------------------
// Sessions, recovery, messages, files.

// The recovery point: a severity-1 message or a failed allocation unwinds
// to the innermost profiler entry, which abandons its operation.
struct prof_abort {};

void prof_start(const char* object_path, const char* report_name, const char* mode);
void prof_end();
// Severity 0 "Error: " (the simulator ends), 1 "Warning: " (operation
// abandoned), 2 "Warning: " (goes on), 3 "Warning: " into the report.
void prof_message(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Zeroed heap memory; a failure sets PF_NO_MEMORY and unwinds.
void* prof_alloc(size_t size);
// Record memory: the arena, or the heap while the plain-allocation flag is set.
void* prof_new(size_t size);
const char* prof_strdup(const char* text);
// The path opened goes into opened when one is given.
FILE* prof_open_file(const char* name, const char* mode, const char* ext, int severity,
                     std::string* opened = nullptr);
// Modification time of the last file opened for reading.
extern int64_t prof_last_file_time;
void prof_swap32(void* buffer, size_t length);
size_t prof_write_words(const void* buffer, size_t size, size_t count, FILE* f, int swap);
void prof_save_state(const char* file, int dev, int continuing);
void prof_restore_state(const char* file, int dev, int continuing);

// The entries of the hook record (core/prof_hooks.h).
void cmd_log_profile_on(const char* file, int open_mode);
void cmd_log_profile_off();
void prof_show_log();
int prof_device_active(int dev);
void prof_release(dbg_state* st);

// Devices whose profiler is active: prof_live, declared with the engine
// (sim/engine/engine.h), which tests it on its clock and memory paths.
// The engine's calls: the instruction that completed at a boundary of
// device d (dev its number), and a memory reference of the current
// instruction (space code, address, value, kind 1 write, 0 read).
void prof_boundary(sim_device& d, int dev);
void prof_note_mem_ref(int space, uint32_t address, uint32_t value, int kind);

// ---------------------------------------------------------------------------
// Records: constructors and lookups (on the current area).

// source: file and line of the source line, or null file for none.
struct prof_source_line {
  const char* file;
  int32_t line;
  const char* label;       // statement label (macro sections), or null
  const char* directives;  // the line's text after ";##", or null
};
prof_instr* prof_instr_new(uint32_t address, uint32_t mem_class, uint32_t load_address,
                           const prof_source_line* source);
// mode 0 the latest executed (or plain object-file) record; 1 the one whose
// opcode words equal the decoded instruction's; 2 the last plain object-file
// one; 3 any record at the address.
prof_instr* prof_instr_find(uint32_t address, const isa_decoded* d, int mode);
prof_memref* prof_memref_new(int32_t mem_class, uint32_t address);
prof_memref* prof_memref_find(int32_t mem_class, uint32_t address);
prof_name* prof_name_new(const char* text, int32_t kind);
prof_name* prof_name_find(const char* text, int32_t kind);
prof_routine* prof_routine_new(prof_instr* entry, const char* name, int32_t kind);
prof_edge* prof_edge_new(prof_coll<prof_edge>* edges, prof_routine* r);
prof_edge* prof_edge_find(prof_coll<prof_edge>* edges, prof_routine* r);
void prof_edge_remove(prof_coll<prof_edge>* edges, prof_routine* r);

// ---------------------------------------------------------------------------
// Collection at instruction boundaries.

int prof_count_instr(isa_decoded* d);
void prof_count_mem(isa_decoded* d);
void prof_mem_region(int space, int32_t* mem_class, int32_t* region);
void prof_drop_code_reads(const isa_decoded* d);
// Clock phase 0: the sr/omr sample that the next boundary decodes with.
struct sim_device;
void prof_sample(sim_device& d);
// The pipeline: a stall event ("cont", a clock of bus contention) of the
// current instruction; wait states are not stalls.
void prof_stall(sim_device& d);

// Static counting of a record made from the object file.
void prof_count_static(prof_instr* r);
// Decodes the instruction at the address of the current device's memory
// (space 0 P, 1 X, 2 Y) without noting any memory reference.
void prof_decode(int space, uint32_t address, uint32_t next_pc, isa_decoded* d);

// ---------------------------------------------------------------------------
// Subroutine profile.

void prof_track_sub(prof_instr* r, int conditional, int taken, uint32_t start_cycle);
void prof_sub_push(prof_routine* r, prof_instr* i, uint32_t cycle, int joint, prof_instr* inline_instr);
void prof_sub_pop(prof_instr* i, uint32_t cycle);
int prof_sub_on_stack(const prof_routine* r);
prof_routine* prof_sub_merge(prof_routine* a, prof_routine* b);
void prof_sub_root();
// Also keeps the total for the subroutine reports.
uint32_t prof_sub_finish(uint32_t total_cycles);
const char* prof_routine_label(prof_routine* r);
void prof_report_subs();
void prof_report_sub_profile(uint32_t total_cycles);
void prof_report_call_graph();
// The dependency tree, the call tree and the call graph drawing, with the
// routines in callee-cycle order.
void prof_report_trees();

// ---------------------------------------------------------------------------
// Reading the object file and sources, reports (the report writer's side).

void prof_load_object();
// Applies a source line's ";##" directives to a new record, and the call
// and return flags of the instruction itself (also without a source line).
void prof_apply_directives(prof_instr* r, const prof_source_line* source);
void prof_generate(uint32_t total_cycles);
void prof_report_close();
// Writes one line (with CR LF) into the open reports.
void prof_report_line(const char* text);
// A note: one line of the text report; on the PostScript page, in
// Courier-Bold 10, as many lines as its words need to stay inside the page.
void prof_report_note(const std::string& text);
// The report formatter: user-visible text through a format.
void prof_report_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void prof_report_new_page();
void prof_report_title(const char* title);
void prof_report_font(const char* font, int points);
void prof_report_rule(int dashes);
// Text of the code label of an instruction (at most max characters), or null.
const char* prof_symbol_text(const prof_instr* r, int max);

}  // namespace DSP_NS
