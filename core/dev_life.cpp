// A device's life: defining, selecting, bringing up, resetting and releasing
// a device, with everything each service hangs from its debugger state.
#include "core/dev_life.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/rmap.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "core/brk.h"
#include "core/io_file.h"
#include "core/mem_image.h"
#include "core/prof_hooks.h"
#include "core/watch.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

// Allocates a device's records, fills them, resets them and tears them down again. dev_define
// builds the arrays and passes them to dev_start, and a definition that fails at any later step
// goes whole through dev_free. dev_renew drops what the device gathered but keeps its arrays, then
// takes the same dev_start path. The records are found by number in device_inst_table and
// dbg_state_table, while cur_inst, cur_state, cur_type and cur_ext point at the device being
// worked on. They must be set before dev_reset_state, which takes no device number and acts on the
// current one.
static void dev_reset_pins(device_inst* inst, const device_type* t) {
  if (!inst->pins) return;
  for (int g = 0; g < t->pin_group_count; g++) {
    // The pin words of all groups lie in one flat array, so group 2 starts at word 2 *
    // PIN_STATE_WORDS.
    uint32_t* p = inst->pins + g * PIN_STATE_WORDS;
    memset(p, 0, sizeof(uint32_t) * PIN_STATE_WORDS);
    // Both halves get the same five words of the type's row; a type without a row table gets
    // zeros.
    const uint32_t* row = t->pin_groups ? t->pin_groups[g].words : nullptr;
    for (int half = 0; half < 2; half++)
      for (int w = 0; w < 5; w++) p[half * PIN_HALF_WORDS + w] = row ? row[w] : 0;
  }
}

// The entries come zeroed, so their names are null; that is what keeps dev_close_cio_files from
// closing the host's own standard streams.
static cio_file* dev_new_cio_files() {
  auto* f = static_cast<cio_file*>(dsp_alloc(sizeof(cio_file) * CIO_STD_FILES, 1));
  if (!f) return nullptr;
  for (int i = 0; i < CIO_STD_FILES; i++) f[i].host_fd = i;
  return f;
}

// Takes the capacity from the caller, not CIO_STD_FILES, so entries past the standard ones are
// closed too. A null table is accepted, which lets a state whose table was refused be released.
void dev_close_cio_files(cio_file* files, int capacity) {
  if (!files) return;
  for (int i = 0; i < capacity; i++) {
    // A named entry owns the descriptor it opened; an unnamed one only
    // holds its own index (0 to 2 are the standard streams).
    if (files[i].name && files[i].host_fd >= 0) close(files[i].host_fd);
    dsp_free(files[i].name);
  }
  dsp_free(files);
}

static void dev_free_cio_files(dbg_state* st) {
  dev_close_cio_files(st->cio_files, st->cio_capacity);
  // Null marks the table as gone, so a second release of the same state does nothing here.
  st->cio_files = nullptr;
}

// The lists hung from the state; its pointers are valid or null.
static void dbg_free_lists(dbg_state* st) {
  brk_free_list(st);
  watch_clear(st);
  iof_free_lists(st);
  cdb_state_release(st);
}

// Returns a state to its defaults but keeps the arrays its definition allocated. The lists go
// first: their heads are cleared further down, and after that nothing would lead to their nodes.
void dbg_state_reset(dbg_state* st) {
  dbg_free_lists(st);
  // Everything from asm_next_address through service_failed starts at zero.
  char* from = reinterpret_cast<char*>(&st->asm_next_address);
  // The cleared range follows the declaration order of dbg_state and includes service_failed
  // itself. A member declared between the two ends is zeroed on each reset; one that must survive
  // belongs outside them.
  char* to = reinterpret_cast<char*>(&st->service_failed) + sizeof st->service_failed;
  memset(from, 0, size_t(to - from));
  st->default_radix = 3;
  st->break_head = nullptr;
  st->temp_stop = nullptr;
  st->watch_head = nullptr;
  st->frames = st->frames_last = st->frame_selected = nullptr;
  st->cio_enabled = 1;
  st->cio_stops_planted = 0;
  // Only the contents and the counts are cleared; words and capacity stay, because the arrays last
  // from definition to release.
  for (cio_words* b : {&st->cio_send_buffer, &st->cio_receive_buffer}) {
    if (b->words) memset(b->words, 0, sizeof(uint32_t) * size_t(b->capacity));
    b->count = b->ready = 0;
  }
  st->cio_held_name[0] = 0;
  st->cio_send_address = st->cio_send_space = 0;
  st->cio_receive_address = st->cio_receive_space = 0;
  for (int i = 0; i < 3; i++) {
    st->redirect_flag[i] = 0;
    if (st->redirect_file[i]) fclose(st->redirect_file[i]);
    st->redirect_file[i] = nullptr;
    st->redirect_path[i][0] = 0;
  }
  // The comparison gives 1 for the standard descriptors and 0 for the ones above them.
  for (int i = 0; i < CIO_FDS; i++) st->cio_text_mode[i] = i < CIO_STD_FILES;
  st->cio_state = 0;
  dev_free_cio_files(st);
  st->cio_files = dev_new_cio_files();
  // Both become CIO_STD_FILES, making the first free index the one just past the standard entries.
  // If the allocation failed both are 0, matching the null table, and dev_start then refuses the
  // device.
  st->cio_first_free = st->cio_capacity = st->cio_files ? CIO_STD_FILES : 0;
  st->history_size = 0;
  st->history_index = 0;
  // The history is null when cfg_rules.execution_history was off at definition.
  if (st->history) memset(st->history, 0, sizeof(uint32_t) * HIST_SIZE * HIST_ENTRY_WORDS);
  st->view_mode = VIEW_SESSION;
  st->view_first_line = st->view_last_line = st->view_file_lines = 0;
  st->view_address = st->view_space = st->view_end = st->view_mask = 0;
}

// Does nothing unless instance, state and type are all current. It leaves the memory blocks alone;
// dev_start resets those separately.
void dev_reset_state() {
  device_inst* inst = cur_inst;
  dbg_state* st = cur_state;
  const device_type* t = cur_type;
  if (!inst || !st || !t) return;
  dbg_state_reset(st);
  cdb_set_default_space();
  cdb_set_family();
  if (inst->space_words) memset(inst->space_words, 0, sizeof(uint32_t) * DEV_SPACE_CODES);
  dev_reset_groups(inst, st, t);
  if (fe_mode)
    fe_default_path();
  else
    snprintf(inst->workdir, sizeof inst->workdir, "%s", DEV_DEFAULT_WORKDIR);
  // Without a ring per device this is the ring that all devices share, so it is emptied for the
  // others as well.
  ses_ring_clear(st->ring);
  dev_reset_pins(inst, t);
  dev_clear_change_marks();
}

// Everything allocated for a device; every pointer may be null.
static void dev_release(device_inst* inst, dbg_state* st, const device_type* t, int n) {
  // The target lets go of the device first, while its records are still whole.
  if (inst) tgt_device_detach(n);
  if (inst && inst->ext_data) {
    // The extension is detached before its data is freed, so its detach can still reach that data.
    if (t->ext_ops && t->ext_ops->detach) t->ext_ops->detach(n);
    dsp_free(inst->ext_data);
    inst->ext_data = nullptr;
  }
  if (st) {
    dbg_free_lists(st);
    if (prof_hooks.release) prof_hooks.release(st);
    // The service's word arrays are allocated here at definition, so they
    // are freed here too.
    cio_buffer_free(st->cio_send_buffer.words);
    cio_buffer_free(st->cio_receive_buffer.words);
    st->cio_send_buffer = {};
    st->cio_receive_buffer = {};
    coff_state_free(st);
  }
  if (inst && inst->blocks) mem_image_free(n);
  if (inst && inst->reg_cache) {
    // If a definition stopped partway, the groups it did not reach still hold the null of the
    // zeroed array.
    for (int g = 0; g < t->group_count; g++) dsp_free(inst->reg_cache[g]);
    dsp_free(inst->reg_cache);
  }
  if (st && st->group_marks_) {
    for (int g = 0; g < t->group_count; g++) dsp_free(st->group_marks_[g].row_flags);
    dsp_free(st->group_marks_);
  }
  if (inst) {
    dsp_free(inst->space_words);
    dsp_free(inst->pins);
  }
  if (st && st->block_marks) {
    // The five maps of each block hang from the array, so they must go before it does.
    for (int b = 0; b < t->block_count; b++) {
      block_display* bd = &st->block_marks[b];
      rmap_free(&bd->mode_map);
      rmap_free(&bd->shown_map);
      rmap_free(&bd->radix_map);
      rmap_free(&bd->access_map[0]);
      rmap_free(&bd->access_map[1]);
    }
    dsp_free(st->block_marks);
    dev_mem_note_changed();
  }
  if (inst && inst->owned_contents) {
    // A block whose type gives no contents size has a null entry here.
    for (int b = 0; b < t->block_count; b++) dsp_free(inst->owned_contents[b]);
    dsp_free(inst->owned_contents);
  }
  if (inst) dsp_free(inst->blocks);
  if (st) {
    dev_free_cio_files(st);
    for (int i = 0; i < 3; i++)
      if (st->redirect_file[i]) fclose(st->redirect_file[i]);
    if (st->session_log) fclose(st->session_log);
    dsp_free(st->history);
    // A shared ring is left alone, as other devices still write to it.
    if (cfg_rules.ring_per_device) ses_ring_destroy(st->ring);
    dsp_free(st);
  }
  dsp_free(inst);
}

void dev_free(int n) {
  if (!dev_in_range(n)) return;
  device_inst* inst = device_inst_table[n];
  dbg_state* st = dbg_state_table[n];
  if (!inst && !st) return;
  // Another device that was current stays current; the freed one does not.
  dev_scope keep;
  // Compared before the current pointers are redirected below; either record matching is enough.
  bool was_current = keep.inst == inst || keep.state == st;
  // The instance carries the type number, and the type's counts bound the loops of the release.
  // With no instance, type 0 stands in.
  const device_type* t = device_type_table[inst ? inst->type_index : 0];
  cur_inst = inst;
  cur_state = st;
  cur_type = t;
  cur_ext = device_type_ext_table[inst ? inst->type_index : 0];
  dev_release(inst, st, t, n);
  // The entries are cleared only after the release, whose calls by number run while the tables
  // still hold the records.
  device_inst_table[n] = nullptr;
  dbg_state_table[n] = nullptr;
  if (was_current) {
    // The scope puts its saved pointers back on leaving; without this they would point at freed
    // memory.
    keep.inst = nullptr;
    keep.state = nullptr;
  }
}

// A fresh device's values in the records of device n, which a definition
// allocated (zeroed, or as dev_renew zeroed them): the type's, the model's
// reset values, the debugger state's defaults and the target's record. The
// device is current after it; 1 / 0.
static int dev_start(int n, int slot, bool renewed) {
  device_inst* inst = device_inst_table[n];
  dbg_state* st = dbg_state_table[n];
  const device_type* t = device_type_table[slot];
  // The current pointers are set first because dev_reset_state below reads them and would return
  // at once if they were null.
  cur_inst = inst;
  cur_state = st;
  cur_type = t;
  cur_ext = device_type_ext_table[slot];
  inst->type_index = slot;
  inst->number = n;
  inst->clock_khz = DEV_DEFAULT_CLOCK_KHZ;
  inst->debug_clock_khz = DEV_DEFAULT_CLOCK_KHZ;
  inst->debug_clock_enabled = 0;
  st->regs_changed = 1;
  dev_reset_groups(inst, st, t);
  dev_reset_blocks(inst, st, t);
  if (!mem_image_init()) return 0;
  // Attached before the state reset, and only for a fresh definition; dev_renew sends types with
  // an extension through dev_define instead.
  if (!renewed && inst->ext_data && t->ext_ops && t->ext_ops->attach) t->ext_ops->attach(n);
  dev_reset_state();
  // The reset builds the C library's host file table; without it the
  // device is not complete either.
  if (!st->cio_files) return 0;
  // A renewed device kept its engine, so the target renews its record instead of attaching a new
  // one.
  return renewed ? tgt_device_renew(n) : tgt_device_attach(n);
}

int dev_define(int n, const char* model) {
  if (!dev_in_range(n)) return 0;
  // The model is looked up before the old device is freed, so an unknown name leaves that device
  // as it was.
  int slot = dev_type_find(model);
  if (slot < 0) return 0;
  if (dev_defined(n) || dbg_state_table[n]) dev_free(n);

  // On failure the device that was current before stays current.
  dev_scope prev;
  const device_type* t = device_type_table[slot];
  auto* st = static_cast<dbg_state*>(dsp_alloc(sizeof(dbg_state), 1));
  auto* inst = st ? static_cast<device_inst*>(dsp_alloc(sizeof(device_inst), 1)) : nullptr;
  if (!st || !inst) {
    dsp_free(st);
    return 0;
  }
  // Set this early because dev_free picks the type by it. Left at 0, a failed definition of type 3
  // would be released with the group and block counts of type 0.
  inst->type_index = slot;

  bool ok = true;
  if (cfg_rules.ring_per_device) {
    st->ring = ses_ring_create();
    ok = st->ring != nullptr;
  } else {
    st->ring = ses_shared_ring;
  }
  if (cfg_rules.execution_history) {
    st->history = static_cast<uint32_t*>(
        dsp_alloc(sizeof(uint32_t) * HIST_SIZE * HIST_ENTRY_WORDS, 1));
    // The earlier result is kept in the test, so a refused ring is not hidden by a history that
    // was granted.
    ok = ok && st->history;
  }

  if (ok) {
    st->group_marks_ =
        static_cast<group_marks*>(dsp_alloc(sizeof(group_marks) * t->group_count, 1));
    inst->reg_cache = static_cast<uint32_t**>(dsp_alloc(sizeof(uint32_t*) * t->group_count, 1));
    ok = st->group_marks_ && inst->reg_cache;
    // The loop stops at the first refusal; later groups keep null pointers, which the release
    // accepts.
    for (int g = 0; ok && g < t->group_count; g++) {
      const reg_group_desc* d = t->groups[g].desc;
      st->group_marks_[g].row_flags =
          static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * d->row_count, 1));
      inst->reg_cache[g] = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * d->value_slots, 1));
      ok = st->group_marks_[g].row_flags && inst->reg_cache[g];
    }
  }

  if (ok) {
    st->block_marks =
        static_cast<block_display*>(dsp_alloc(sizeof(block_display) * t->block_count, 1));
    inst->blocks = static_cast<device_inst::block_rec*>(
        dsp_alloc(sizeof(device_inst::block_rec) * t->block_count, 1));
    inst->owned_contents =
        static_cast<uint32_t**>(dsp_alloc(sizeof(uint32_t*) * t->block_count, 1));
    ok = st->block_marks && inst->blocks && inst->owned_contents;
    for (int b = 0; ok && b < t->block_count; b++) {
      uint32_t size = t->blocks[b].contents_size;
      // A block without contents keeps a null pointer, and that is no failure.
      if (!size) continue;
      inst->owned_contents[b] = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * size, 1));
      ok = inst->owned_contents[b] != nullptr;
    }
  }
  if (ok && t->pin_group_count > 0) {
    inst->pins =
        static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * PIN_STATE_WORDS * t->pin_group_count, 1));
    ok = inst->pins != nullptr;
  }
  if (ok) {
    inst->space_words = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * DEV_SPACE_CODES, 1));
    ok = inst->space_words != nullptr;
  }

  // Entered even when an allocation failed, because dev_free finds the records through these
  // tables.
  device_inst_table[n] = inst;
  dbg_state_table[n] = st;
  if (ok) {
    for (cio_words* b : {&st->cio_send_buffer, &st->cio_receive_buffer}) {
      b->words = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * CIO_BUFFER_WORDS, 1));
      b->capacity = b->words ? CIO_BUFFER_WORDS : 0;
      ok = ok && b->words;
    }
  }
  // A nonzero first word says the type has an extension, and the third word gives the size of its
  // data in words.
  if (ok && t->ext_data && t->ext_data[0]) {
    inst->ext_data = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * t->ext_data[2], 1));
    ok = inst->ext_data != nullptr;
  }
  if (ok) {
    // A device's reset fills records of the standard library's too (a
    // peripheral's reset notes its accesses): a request refused there
    // refuses the device, which is released whole, and the session goes on.
    try {
      ok = dev_start(n, slot, false);
    } catch (const std::bad_alloc&) {
      dsp_alloc_refused_new();
      ok = false;
    }
  }
  if (!ok) {
    dev_free(n);
    return 0;
  }
  // Success cancels the restore, so the new device stays current.
  prev.restore = false;
  return 1;
}

// Brings a defined device back to its fresh state without allocating its arrays again; returns 0
// if there is none. The device is current afterwards.
int dev_renew(int n) {
  if (!dev_defined(n) || !dbg_state_table[n]) return 0;
  device_inst* inst = device_inst_table[n];
  dbg_state* st = dbg_state_table[n];
  const int slot = inst->type_index;
  const device_type* t = device_type_table[slot];
  // An extension is attached once per definition.
  if (t->ext_data && t->ext_data[0]) return dev_define(n, t->name);
  dev_make_current(n);
  // What its life hung from the records goes as dev_free lets it go...
  dbg_free_lists(st);
  if (prof_hooks.release) prof_hooks.release(st);
  coff_state_free(st);
  dev_free_cio_files(st);
  for (int i = 0; i < 3; i++)
    if (st->redirect_file[i]) fclose(st->redirect_file[i]);
  if (st->session_log) fclose(st->session_log);
  // Runs before the block records are zeroed below, while they still describe the memory in use.
  mem_image_free(n);
  // ...and the records are zeroed as dsp_alloc gave them, but for the
  // arrays a definition allocates, which dev_start writes whole.
  block_display* block_marks = st->block_marks;
  uint32_t* history = st->history;
  group_marks* marks = st->group_marks_;
  ses_ring* ring = cfg_rules.ring_per_device ? st->ring : ses_shared_ring;
  // Copied out before the memset, which would otherwise lose the only pointers to these arrays.
  cio_words send = st->cio_send_buffer, receive = st->cio_receive_buffer;
  memset(st, 0, sizeof *st);
  st->block_marks = block_marks;
  st->history = history;
  st->group_marks_ = marks;
  st->ring = ring;
  // Filled by position: words come second and capacity last, so this depends on the member order
  // of cio_words.
  st->cio_send_buffer = {0, send.words, 0, send.capacity};
  st->cio_receive_buffer = {0, receive.words, 0, receive.capacity};
  uint32_t** reg_cache = inst->reg_cache;
  device_inst::block_rec* blocks = inst->blocks;
  uint32_t** owned = inst->owned_contents;
  uint32_t* pins = inst->pins;
  uint32_t* space_words = inst->space_words;
  // The engine outlives the zeroing because tgt_device_renew, not a new attach, follows.
  sim_device* engine = inst->engine;
  memset(inst, 0, sizeof *inst);
  memset(blocks, 0, sizeof(device_inst::block_rec) * size_t(t->block_count));
  inst->reg_cache = reg_cache;
  inst->blocks = blocks;
  inst->owned_contents = owned;
  inst->pins = pins;
  inst->space_words = space_words;
  inst->engine = engine;
  return dev_start(n, slot, true);
}

// Selecting an undefined number defines it with the first device type. If that fails, cur_device
// and the current pointers stay as they were.
void dev_select(int n) {
  if (!dev_in_range(n)) return;
  if (!dev_defined(n)) {
    {
      dev_scope prev;
      if (!dev_define(n, device_type_table[0]->name)) return;  // prev is put back
      // dev_define has already kept the new device current; this outer scope must not undo it.
      prev.restore = false;
    }
    if (cfg_rules.brings_up_devices) dev_bring_up(n);
  }
  cur_device = n;
  dev_make_current(n);
}

// Makes the device current even if it cannot be reached; in that case its running flag is left
// unchanged.
void dev_bring_up(int n) {
  if (!dev_defined(n)) return;
  dev_make_current(n);
  int in_debug = 0;
  if (!tgt_connect(n) || !tgt_in_debug_mode(n, &in_debug)) {
    char msg[64];
    // Device 3 is reported as Dv3; the text needs 36 characters before the number, so any int fits
    // in the 64.
    snprintf(msg, sizeof msg, "Unable to communicate with device Dv%d", n);
    fe_report_error(msg);
  } else if (in_debug) {
    dbg_state_table[n]->running = 0;
    // Registers are read only from a device stopped in debug mode; a running one is just marked as
    // such.
    if (!dev_read_all_regs(n)) fe_report_error("Error reading registers");
  } else {
    dbg_state_table[n]->running = 1;
  }
}

}  // namespace DSP_NS
