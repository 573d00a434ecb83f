// Per-device debugger state: everything the command core keeps about one
// device that is not a register or memory cache.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/config.h"
#include "base/session.h"

namespace DSP_NS {

struct break_rec;
struct watch_item;
struct io_file;
struct cdb_frame;
struct cdb_call_record;
struct coff_info;

// A sorted list of {value, first, last} covering a block's address range,
// equal neighbours merged.
struct rmap_node {
  uint32_t value;
  uint32_t first;
  uint32_t last;
  rmap_node* next;
};

// Recent accesses of one block: filled only by the simulator's recording.
// An entry's address and value side by side, so that an access writes one
// line of the ring besides its positions.
constexpr int ACCESS_RING = 16;
struct access_entry {
  uint32_t address;
  uint32_t value;
};
// One count of every access (modulo 2^32), which places the newest entry
// too; the two counts that the readers restart, each on its own, are kept
// as its value where they restarted: those since the trace step
// (access_ring_shown) and since the boundary (access_ring_recent). So an
// access counts once and writes its entry.
struct access_ring {
  uint32_t count;
  uint32_t shown_from;     // count where the trace step's count restarted
  uint32_t recent_from;    // count where the boundary's count restarted
  access_entry entry[ACCESS_RING];
};
// One more access, the newest of the ring.
inline void access_ring_note(access_ring& r, uint32_t address, uint32_t value) {
  const uint32_t n = r.count + 1;
  r.count = n;
  r.entry[n % ACCESS_RING] = {address, value};
}
// The newest entry, 0..15.
inline uint32_t access_ring_pos(const access_ring& r) { return r.count % ACCESS_RING; }
// The accesses since each count restarted, and their restarts.
inline uint32_t access_ring_shown(const access_ring& r) { return r.count - r.shown_from; }
inline uint32_t access_ring_recent(const access_ring& r) { return r.count - r.recent_from; }
inline void access_ring_restart_shown(access_ring& r) { r.shown_from = r.count; }
inline void access_ring_restart(access_ring& r) { r.recent_from = r.count; }

// Called whenever a block's storage or memory streams, or what watches the
// core's accesses, changed: the simulator drops what it worked out of them.
extern void (*dev_mem_changed)();
inline void dev_mem_note_changed() {
  if (dev_mem_changed) dev_mem_changed();
}

// Memory display record of one block of the device type. What every
// recorded access reads (whether a stream watches the block's accesses)
// and the newest reads come first, on the same line where the record's
// place allows.
struct block_display {
  rmap_node* access_map[2];  // simulator: access ranges (read, write)
  access_ring reads;
  access_ring writes;
  uint32_t change[2];      // access totals cleared with the change marks
  rmap_node* mode_map;     // 0 off, 1 on, 2 read, 3 read/write, 4 write
  rmap_node* shown_map;    // built for the display in progress
  rmap_node* radix_map;    // display radix per address
};

// Register marks of one group: the attribute word ("perattr") and one flag
// word per register row ("regattr").
struct group_marks {
  uint32_t attr;
  uint32_t* row_flags;
};

// Execution history of the simulator: HIST_SIZE entries of pc and up to ten
// instruction words.
constexpr int HIST_SIZE = 32;
constexpr int HIST_ENTRY_WORDS = 11;

// What the current run is doing.
enum run_mode_t : int32_t {
  RUN_GO = 0,
  RUN_TRACE = 1,
  RUN_TRACE_CYCLES = 2,   // simulator only
  RUN_STEP = 3,
  RUN_STEP_CYCLES = 4,    // simulator only
  RUN_NEXT = 5,
  RUN_NEXT_OVER = 6,
  RUN_NEXT_LINE = 7,
  RUN_NEXT_LINE_OVER = 8,
  RUN_UNTIL = 9,
  RUN_FINISH = 10,
  RUN_FINISH_OVER = 11,
  RUN_FINISH_RET = 12,
  RUN_STEP_LINE = 13,
  RUN_TRACE_LINE = 14,
  RUN_CALL = 15,
  RUN_CALL_OVER = 16,
  RUN_CALL_RET = 17,
  RUN_STEP_LINE_CALL = 18,
  RUN_TRACE_LINE_CALL = 19,
  RUN_STEP_LINE_BODY = 20,
  RUN_TRACE_LINE_BODY = 21,
};

// One host file of the C library service (null name: a free entry).
struct cio_file {
  int32_t host_fd;
  char* name;
  int32_t flags;
  int32_t mode;
};

// A counted word array of the C library service: a request as the target
// sent it, or the answer waiting for the target's receive.
struct cio_words {
  int32_t count;
  uint32_t* words;
  int32_t ready;     // a request not yet taken, an answer not yet fetched
  int32_t capacity;  // words allocated
};

// What a device's session area shows (dbg_state::view_mode).
enum : int32_t { VIEW_SESSION = 0, VIEW_ASM = 1, VIEW_SOURCE = 2 };

// What the simulator's instructions read or write of it comes first, in
// as few cache lines as it fits: with many devices run in turn, each comes
// back to its lines after all the others.
struct dbg_state {
  block_display* block_marks;
  uint32_t* history;       // simulator: HIST_SIZE * HIST_ENTRY_WORDS words
  int32_t history_size;
  int32_t history_index;
  group_marks* group_marks_;
  // the fields zeroed by a reset start here
  uint32_t asm_next_address;
  int32_t running;
  int32_t jump_taken;      // simulator: a change of flow was taken (register jump)
  int32_t input_eof;
  int32_t run_mode;
  int32_t run_count;
  uint32_t dis_next_address;
  uint32_t saved_word_a;
  uint32_t dis_next_space;
  int32_t dis_continue;
  int32_t run_stop_break;
  int32_t default_radix;
  int32_t count_unit;
  int32_t h_option;
  uint32_t saved_word_b;
  FILE* session_log;
  char session_log_path[256];
  io_file* input_streams;
  io_file* input_streams_timed;
  io_file* output_streams;
  io_file* output_streams_timed;
  uint32_t cnt[4];
  uint32_t temp_stop_address;
  uint32_t temp_stop_space;
  int32_t log_status_line;
  int32_t show_labels;
  int32_t service_failed;
  // The run going on was set by a breakpoint's x action (hardware): it goes
  // on one instruction at a time, the breakpoints seen at every boundary.
  int32_t action_run;
  // end of the fields zeroed by a reset
  void* profiler_area;     // simulator: the profiling session outlives a reset
  break_rec* break_head;   // first breakpoint of the list sorted by number
  break_rec* temp_stop;    // the step engine's temporary stop
  watch_item* watch_head;  // first watch item
  cdb_frame* frames;
  cdb_frame* frames_last;
  cdb_frame* frame_selected;
  cdb_call_record* call;   // a call of a target function and its evaluation
  int32_t default_data_space;
  ses_ring* ring;
  coff_info* coff;         // debug information of the loaded object file
  int32_t has_source_lines;
  int32_t current_file;
  int32_t current_line;
  char object_path[256];
  int32_t cio_enabled;
  cio_words cio_send_buffer;
  cio_words cio_receive_buffer;
  uint32_t cio_send_address, cio_send_space;
  uint32_t cio_receive_address, cio_receive_space;
  cio_file* cio_files;
  int32_t cio_first_free;
  int32_t cio_capacity;
  int32_t redirect_flag[3];
  FILE* redirect_file[3];
  char redirect_path[3][256];
  int32_t cio_text_mode[20];
  int32_t cio_state;
  uint32_t cio_scratch[2];
  uint32_t cio_saved_send;
  uint32_t cio_saved_receive;
  uint32_t cio_planted_opcode;
  int32_t cio_stops_planted;
  char cio_held_name[256];  // the old name of a rename between its parts
  int32_t view_mode;       // VIEW_SESSION, VIEW_ASM or VIEW_SOURCE
  // Where the source and assembly views stand (the shown file is the
  // object file's view_file).
  int32_t view_first_line, view_last_line, view_file_lines;
  uint32_t view_address, view_space, view_end, view_mask;
  int32_t regs_changed;    // a bulk register read found a changed register
  // Set while the device has a Source window: step, next and trace count
  // source lines then, as they do in the source view.
  int32_t source_window;
};

constexpr int CIO_BUFFER_WORDS = 128;
// The most words one part of a C library request or answer may carry.
constexpr int CIO_MAX_WORDS = 0x10000;
constexpr int CIO_STD_FILES = 3;
constexpr int CIO_FDS = 20;

}  // namespace DSP_NS
