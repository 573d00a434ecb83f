// Profiler sessions: the profiler area of each device, the arena its records
// come from, the start and end of a session (LOG p / LOG off p), the one
// recovery point, the messages and the file routines.
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "cmd/file_mode.h"
#include "base/alloc.h"
#include "model/device.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"
#include "sim/prof/prof_side.h"

namespace DSP_NS {

// Ties one profiler session to each simulated device and carries it from the log command to the
// report. A command or hook first aims three shared pointers at a device's area through
// prof_select, and the session code then works through those pointers alone. Records and strings
// come from a chunked arena that is freed as a whole when the session ends. Failures inside a
// session travel as a thrown prof_abort, which prof_start catches, keeping what was read so far.
// Saving and restoring run as a series of calls, one per device, closed by a call with a null file
// name.
prof_area* prof_cur_area = nullptr;
prof_state* prof_st = nullptr;
prof_data* prof_cur = nullptr;
// Modification time of the last file that prof_open_file opened for reading only; opening for
// writing or appending leaves it alone.
int64_t prof_last_file_time = 0;

// The simulator's consoles show no run status line.
const prof_hook_record prof_hooks = {cmd_log_profile_on, cmd_log_profile_off, prof_show_log,
                               prof_device_active, prof_release,    prof_save_state,
                               prof_restore_state, nullptr};

namespace {

// The three pointers change only here, together, so they are either all null or all inside the
// same area.
void point_at(prof_area* a) {
  prof_cur_area = a;
  prof_st = a ? &a->st : nullptr;
  prof_cur = a ? &a->data : nullptr;
}

// Counts the devices whose profiler is active, for the clock's one test.
void recount_live() {
  int32_t n = 0;
  for (int d = 0; d < DEV_LIMIT; d++) {
    if (!device_inst_table[d]) continue;
    // A device may have no debug state, or no profiler area yet; both count as inactive.
    auto a = dbg_state_table[d] ? static_cast<prof_area*>(dbg_state_table[d]->profiler_area) : nullptr;
    bool active = a && a->st.active;
    if (active) n++;
    // The memory path notes into the lists of an active profiler only.
    if (sim_device* e = device_inst_table[d]->engine) {
      // Written for inactive devices too, as null, so an engine drops its pointers on the first
      // recount after its area was switched off or released.
      e->prof_refs = active ? &a->st : nullptr;
      e->prof_area = active ? a : nullptr;
    }
  }
  prof_live = n;
  dev_mem_note_changed();
}

}  // namespace

// Returns false with all three pointers null when there is no current device state, when the
// device has no area and create is false, or when the allocation fails. Callers must test the
// result before using prof_cur or prof_st.
bool prof_select(bool create) {
  if (!cur_state) {
    point_at(nullptr);
    return false;
  }
  auto a = static_cast<prof_area*>(cur_state->profiler_area);
  if (!a && create) {
    a = static_cast<prof_area*>(dsp_alloc(sizeof(prof_area), 1));
    cur_state->profiler_area = a;
  }
  point_at(a);
  // Every successful selection flushes the counts, so the command that follows reads the data
  // after the flush.
  if (a) prof_flush_counts(a->data);
  return a != nullptr;
}

// ---------------------------------------------------------------------------
// Arena

namespace {

// Allocates a chunk header and its memory, then makes the chunk the one being filled for its kind:
// nonzero for strings, 0 for records. On failure it throws before anything is linked, so the pool
// keeps its earlier state.
prof_chunk* add_chunk(prof_pool* p, int kind, size_t size) {
  auto c = static_cast<prof_chunk*>(dsp_alloc(sizeof(prof_chunk), 1));
  // The memory is not requested when the header failed, so the single test of mem covers both
  // allocations.
  char* mem = c ? static_cast<char*>(dsp_alloc(size, 1)) : nullptr;
  if (!mem) {
    dsp_free(c);
    if (prof_cur) prof_cur->flags |= PF_NO_MEMORY;
    throw prof_abort{};
  }
  *c = prof_chunk{uint32_t(size), kind, mem, 0, nullptr};
  // Chunks of both kinds hang on one list, which is what prof_pool_free walks; the strings and
  // data pointers only say where filling goes on.
  if (p->last) p->last->next = c;
  else p->first = c;
  p->last = c;
  p->count++;
  (kind ? p->strings : p->data) = c;
  return c;
}

}  // namespace

// Overwrites the pool without freeing it, so a pool that holds chunks must go through
// prof_pool_free first. prof_start does that by calling prof_end.
void prof_pool_init(prof_pool* p, uint32_t chunk_size) {
  *p = prof_pool{};
  p->chunk_size = chunk_size;
  add_chunk(p, 1, chunk_size);
  add_chunk(p, 0, chunk_size);
}

void* prof_pool_alloc(prof_pool* p, size_t size) {
  // Rounds up to a multiple of 8, so 13 bytes take 16 and each record starts at an offset
  // divisible by 8.
  size = (size + 7) & ~size_t(7);
  prof_chunk* c = p->data;
  // What is left of the old chunk stays unused. A request larger than the normal chunk size gets a
  // chunk of exactly its own size.
  if (!c || size_t(c->fill) + size > c->size) c = add_chunk(p, 0, size > p->chunk_size ? size : p->chunk_size);
  void* at = c->start + c->fill;
  c->fill += uint32_t(size);
  return at;
}

// Copies the text, terminator included, into the string chunks, packed without rounding. Null
// stays null, and the copy lives until the pool is freed.
const char* prof_pool_strdup(prof_pool* p, const char* text) {
  if (!text) return nullptr;
  size_t size = strlen(text) + 1;
  prof_chunk* c = p->strings;
  if (!c || size_t(c->fill) + size > c->size) c = add_chunk(p, 1, size > p->chunk_size ? size : p->chunk_size);
  char* at = c->start + c->fill;
  memcpy(at, text, size);
  c->fill += uint32_t(size);
  return at;
}

void prof_pool_free(prof_pool* p) {
  for (prof_chunk* c = p->first; c;) {
    // The link has to be read before the header that holds it is freed.
    prof_chunk* next = c->next;
    dsp_free(c->start);
    dsp_free(c);
    c = next;
  }
  *p = prof_pool{};
}

// Memory outside the arena, which prof_pool_free does not release. A size of 0 asks for one byte,
// so that a null result can only mean failure.
void* prof_alloc(size_t size) {
  void* m = dsp_alloc(size ? size : 1, 1);
  if (!m) {
    if (prof_cur) prof_cur->flags |= PF_NO_MEMORY;
    throw prof_abort{};
  }
  return m;
}

void* prof_new(size_t size) {
  if (!prof_cur) throw prof_abort{};
  // With plain_alloc set, records bypass the arena; strings from prof_strdup still go into it.
  if (prof_cur->plain_alloc) return prof_alloc(size);
  return prof_pool_alloc(&prof_cur->pool, size);
}

const char* prof_strdup(const char* text) {
  if (!prof_cur) throw prof_abort{};
  return prof_pool_strdup(&prof_cur->pool, text);
}

// ---------------------------------------------------------------------------
// Messages

void prof_message(int severity, const char* format, ...) {
  // The prefix and the text share this buffer, and a longer message is cut at 699 characters.
  char text[700];
  int n = snprintf(text, sizeof text, "%s", severity == 0 ? "Error: " : "Warning: ");
  va_list ap;
  va_start(ap, format);
  vsnprintf(text + n, sizeof text - size_t(n), format, ap);
  va_end(ap);
  // Severity 3 goes into the report only, and control returns to the caller.
  if (severity == 3) {
    prof_report_line(text);
    return;
  }
  // The texts name files as they are: no markup of their own.
  fe_print_raw(text, 1);
  if (severity == 0) {
    // A profiler error ends the profiling session, never the simulator.
    if (prof_cur) prof_cur->flags |= PF_NO_MEMORY;
    throw prof_abort{};
  }
  // Severity 1 abandons the current operation without setting the flag that severity 0 sets, so
  // prof_sub_finish can still use the data. Severity 2 returns, and the caller must cope with the
  // failure itself.
  if (severity == 1) throw prof_abort{};
}

// ---------------------------------------------------------------------------
// Sessions

void prof_end() {
  if (!prof_cur || prof_cur->session == PSS_NONE) return;
  // PSS_RESTORED doubles as a mark for a session whose report must not be closed; prof_release and
  // prof_restore_state set it just before calling prof_end.
  if (prof_cur->session != PSS_RESTORED) prof_report_close();
  prof_pool_free(&prof_cur->pool);
  // The collections and strings pointed into the arena just freed, so the whole data block is
  // cleared. prof_st is left alone, and cmd_log_profile_off still uses it afterwards.
  memset(prof_cur, 0, sizeof *prof_cur);
}

// Needs a selected area, since it works through prof_cur. Both paths and the mode are copied into
// the arena, so the caller's strings need not outlive the call.
void prof_start(const char* object_path, const char* report_name, const char* mode) {
  try {
    prof_end();
    prof_pool_init(&prof_cur->pool, PROF_CHUNK_SIZE);
    prof_cur->session = PSS_STARTED;
    prof_cur->cover_nesting = -1;
    prof_cur->memrefs = prof_coll_new<prof_memref>(PK_MEMREF);
    prof_cur->instrs = prof_coll_new<prof_instr>(PK_INSTR);
    prof_cur->names = prof_coll_new<prof_name>(PK_NAME);
    prof_cur->routines = prof_coll_new<prof_routine>(PK_ROUTINE);
    prof_cur->open_mode = prof_strdup(mode);
    prof_cur->object_path = prof_strdup(object_path);
    prof_cur->report_name = report_name ? prof_strdup(report_name) : "metrics.log";
    // Comes last, so that an abort during loading leaves the collections and names already in
    // place.
    prof_load_object();
  } catch (const prof_abort&) {
    // The session stays started with what was read so far.
  }
}

void cmd_log_profile_on(const char* file, int open_mode) {
  if (!cur_inst || !cur_state || !file) return;
  const char* dir = cur_inst->workdir;
  // A path that does not fit is refused, never cut into another file's name.
  size_t need = (file[0] == '/' ? 0 : strlen(dir) + 1) + strlen(file) + 4;
  if (need >= sizeof(prof_state::report_name)) {
    fe_report_error("File name too long.");
    return;
  }
  char path[LINE_MAX_CHARS];
  path_make(dir, file, ".log", path);
  fe_printf_raw(1, "Output profile:%s", path);
  int how = cmd_ask_file_mode(path, open_mode);
  if (how < 0) return;
  const char* mode = how == 1 ? "r+" : "w";
  // Opened and closed at once to prove the path can be written, before a running session is
  // touched. Mode "w" also empties the file here.
  FILE* f = fopen(path, mode);
  if (!f) {
    path_report_unwritable(path, errno);
    return;
  }
  fclose(f);
  if (!prof_select(true)) return;
  prof_end();
  // Must follow prof_end, which needs the pool pointers to free the arena. This also clears the
  // switch and counters in prof_st, which prof_end leaves.
  memset(prof_cur_area, 0, sizeof *prof_cur_area);
  snprintf(prof_st->report_name, sizeof prof_st->report_name, "%s", path);
  prof_st->active = 1;
  prof_st->prev_cycle = 0;
  prof_st->prev_pc = cur_inst->pc;
  prof_st->sample_request = 1;
  recount_live();
  fe_print("Initializing profiler. Please wait...", 1);
  fe_refresh();
  prof_start(cur_state->object_path[0] ? cur_state->object_path : nullptr, path, mode);
  prof_st->repeat.state = 0;
  // The first counted instruction carries only the cycles since this
  // command, not everything the device ran before.
  prof_st->prev_cycle = cur_inst->cyc;
  fe_print("Done.", 1);
  fe_refresh();
}

void cmd_log_profile_off() {
  if (!prof_select(false) || !prof_st->active) return;
  fe_print("Generating profile. Please wait...", 1);
  fe_refresh();
  // The report reads the session's records, so it has to be made before prof_end frees them.
  prof_generate(prof_st->clock);
  prof_end();
  prof_st->active = 0;
  recount_live();
  // A report cut short by a full disk or a size limit is no success: each
  // file that was cut is named.
  std::vector<std::string> failed;
  if (prof_report_take_failures(&failed)) {
    for (const std::string& f : failed) ses_report_file_error("Error writing file:", f.c_str(), nullptr);
    return;
  }
  fe_print("Done.", 1);
  fe_refresh();
}

void prof_release(dbg_state* st) {
  auto a = static_cast<prof_area*>(st->profiler_area);
  if (!a) return;
  // prof_end works through the shared pointers, so they are turned to the dying area and put back
  // afterwards, or set to null if they pointed at that very area.
  prof_area* keep = prof_cur_area;
  point_at(a);
  // The device goes: no report is written for it.
  if (a->data.session != PSS_NONE) a->data.session = PSS_RESTORED;
  prof_end();
  point_at(keep == a ? nullptr : keep);
  dsp_free(a);
  st->profiler_area = nullptr;
  recount_live();
}

// The LOG display's line while the current device profiles.
void prof_show_log() {
  if (!prof_select(false) || !prof_st->active) return;
  fe_printf(1, "Profiling to:{%s}", ses_literal(prof_st->report_name).c_str());
}

// ---------------------------------------------------------------------------
// Files

FILE* prof_open_file(const char* name, const char* mode, const char* ext, int severity, std::string* opened) {
  bool read = mode[0] == 'r' && mode[1] != '+';
  bool append = strcmp(mode, "r+") == 0;
  char buf[256];
  if (strlen(name) >= sizeof buf) {
    prof_message(severity, "Failed to open file %s", name);
    return nullptr;
  }
  snprintf(buf, sizeof buf, "%s", name);
  if (ext) {
    // The dot is searched only after the last slash, so a dot in a directory name is kept:
    // "/a.b/run" with ".log" becomes "/a.b/run.log", not "/a.log".
    char* slash = strrchr(buf, '/');
    char* dot = strrchr(slash ? slash : buf, '.');
    if (dot && !strchr(dot, '\\')) *dot = 0;
    if (strlen(buf) + strlen(ext) >= sizeof buf) {
      prof_message(severity, "Failed to open file %s", name);
      return nullptr;
    }
    strcat(buf, ext);
  }
  // A file read to its end is only a regular one, never a pipe or a device.
  FILE* f = read ? path_open_regular(buf, mode) : fopen(buf, mode);
  if (!f) {
    prof_message(severity, "Failed to open file %s", buf);
    return nullptr;
  }
  // Mode "r+" starts at the beginning of the file, so without this seek the old contents would be
  // overwritten instead of extended.
  if (append && fseek(f, 0, SEEK_END) != 0) {
    fclose(f);
    prof_message(1, "Failed to open file %s", buf);
    return nullptr;
  }
  if (read) {
    struct stat sb;
    if (fstat(fileno(f), &sb) != 0) {
      fclose(f);
      return nullptr;
    }
    prof_last_file_time = int64_t(sb.st_mtime);
  }
  if (opened) *opened = buf;
  return f;
}

// Reverses the bytes of each 4-byte group in place, 12 34 56 78 becoming 78 56 34 12. A tail of
// fewer than 4 bytes is left as it is.
void prof_swap32(void* buffer, size_t length) {
  auto p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i + 4 <= length; i += 4) {
    std::swap(p[i], p[i + 3]);
    std::swap(p[i + 1], p[i + 2]);
  }
}

static bool host_little() {
  const uint32_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

// With swap set, the words reach the file in big-endian order on either kind of host. Returns the
// number of whole items written, as fwrite does.
size_t prof_write_words(const void* buffer, size_t size, size_t count, FILE* f, int swap) {
  size_t bytes = size * count;
  if (!swap || !host_little()) return fwrite(buffer, size, count, f);
  // Swapping happens in this copy, so the caller's buffer is unchanged. The size is a multiple of
  // 4, so no word is split between two blocks.
  char tmp[4096];
  auto src = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    size_t n = std::min(bytes - done, sizeof tmp);
    memcpy(tmp, src + done, n);
    prof_swap32(tmp, n);
    if (fwrite(tmp, 1, n, f) != n) break;
    done += n;
  }
  return size ? done / size : 0;
}

}  // namespace DSP_NS

namespace DSP_NS {

// ---------------------------------------------------------------------------
// Saved session states: the side file

int prof_device_active(int dev) {
  // Reads the tables directly and so leaves the selected area as it was.
  if (dev < 0 || dev >= DEV_LIMIT || !dbg_state_table[dev]) return 0;
  auto a = static_cast<prof_area*>(dbg_state_table[dev]->profiler_area);
  return a && a->st.active ? 1 : 0;
}

namespace {

std::string side_path;
std::vector<int> side_devices;
// The parsed side file, kept between the first call of a restore and the closing call with a null
// file.
prof_side_file* side_loaded = nullptr;

}  // namespace

// A call with a file name only notes the current device, a call that is not continuing starting a
// new list. The call with a null name writes one file for all the devices noted.
void prof_save_state(const char* file, int, int continuing) {
  if (file) {
    if (!continuing) {
      side_path = file;
      side_devices.clear();
    }
    side_devices.push_back(cur_device);
    return;
  }
  if (side_path.empty()) return;
  std::vector<uint32_t> w = prof_side_words(side_devices);
  FILE* f = fopen(side_path.c_str(), "wb");
  bool ok = f && prof_write_words(w.data(), 4, w.size(), f, 1) == w.size();
  // Buffered data may fail to reach the disk only at the close, so its result counts too.
  if (f && fclose(f) != 0) ok = false;
  if (!ok) {
    fe_printf_raw(1, "Warning: Failed to open file %s", side_path.c_str());
    remove(side_path.c_str());
  }
  side_path.clear();
  side_devices.clear();
}

void prof_restore_state(const char* file, int, int continuing) {
  if (!file) {
    prof_side_free(side_loaded);
    side_loaded = nullptr;
    side_path.clear();
    return;
  }
  if (!continuing) {
    prof_side_free(side_loaded);
    side_loaded = nullptr;
    side_path = file;
    std::vector<uint8_t> bytes;
    FILE* f = path_open_regular(file, "rb");
    if (!f) {
      fe_printf_raw(1, "Warning: Failed to open file %s", file);
      return;
    }
    bool ok = true;
    {
      uint8_t buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + n);
        // Reading stops once more than 256 MiB (268435456 bytes) has come in, and the file is then
        // refused.
        if (bytes.size() > (size_t(256) << 20)) {
          ok = false;
          break;
        }
      }
      if (ferror(f)) ok = false;
      fclose(f);
    }
    if (ok) side_loaded = prof_side_parse(bytes.data(), bytes.size());
    // A damaged side file is refused whole: no device's profiler changes.
    if (!side_loaded) fe_printf_raw(1, "Warning: Failed to read from file %s", file);
  }
  // After a failed first call side_loaded is null, so the continuing calls for the other devices
  // change nothing either.
  if (!side_loaded || !cur_state) return;
  prof_select(true);
  if (prof_cur->session != PSS_NONE) {
    prof_cur->session = PSS_RESTORED;
    prof_end();
  }
  memset(prof_cur_area, 0, sizeof *prof_cur_area);
  prof_side_apply(side_loaded, cur_device);
  recount_live();
}

}  // namespace DSP_NS
