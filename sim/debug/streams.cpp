// The simulator's data streams: the four lists of a device (untimed and
// timed inputs and outputs) with their records, the service of timed inputs
// in phase 0 of every clock, and the readers and writers the core calls at
// its memory and register accesses (the commands that fill the lists are
// streams_cmd.cpp's). Memory streams are found through the range lists of
// their block (value: the stream's tag), so an access of memory without a
// stream pays one test.
#include "sim/debug/streams.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/rmap.h"
#include "base/session.h"
#include "base/alloc.h"
#include "core/fmt.h"
#include "model/access.h"
#include "model/device.h"
#include "sim/core/memory.h"

namespace DSP_NS {

io_file** stream_list(dbg_state* st, bool output, bool timed) {
  return output ? (timed ? &st->output_streams_timed : &st->output_streams)
                : (timed ? &st->input_streams_timed : &st->input_streams);
}

namespace {

constexpr int RAW_MAX = 96;

// ---------------------------------------------------------------- records

io_file** lists_of(dbg_state* st, bool output, bool timed) { return stream_list(st, output, timed); }

bool memory_kind(int32_t k) { return k == STK_MEMORY || k == STK_OTHER_MEMORY; }

void free_stream(io_file* s, bool output) {
  while (iof_group* g = s->groups) {
    s->groups = g->next;
    dsp_free(g);
  }
  // An output's close writes what is still buffered.
  errno = 0;
  if (s->file && fclose(s->file) != 0 && output && !s->write_error) ses_report_write_error(s->path, errno);
  dsp_free(s);
}

// The range list of a block: every memory stream of the direction that lies
// in it, with its tag. Made again whole after a close, so that overlapping
// streams keep their addresses and a list that no stream needs is freed.
void rebuild_ranges(dbg_state* st, const device_type* t, int block, bool output) {
  if (!st->block_marks || block < 0 || block >= t->block_count) return;
  rmap_node** map = &st->block_marks[block].access_map[output ? 1 : 0];
  rmap_free(map);
  uint32_t top = t->blocks[block].high;
  for (int timed = 0; timed < 2; timed++) {
    // Timed inputs are applied by the service, not read at the access.
    if (!output && timed) continue;
    for (io_file* s = *lists_of(st, output, timed); s; s = s->next)
      if (memory_kind(stream_kind(s)) && stream_unit(s) == block)
        rmap_set(map, uint32_t(stream_first(s)), uint32_t(stream_last(s)), top, uint32_t(stream_tag(s)));
  }
  dev_mem_note_changed();
}

int next_tag(dbg_state* st) {
  int32_t tag = 0;
  for (int k = 0; k < 4; k++)
    for (io_file* s = *lists_of(st, k >= 2, k & 1); s; s = s->next)
      if (stream_tag(s) > tag) tag = stream_tag(s);
  return tag + 1;
}

// The engine record of the device a state belongs to.
sim_device* engine_of(dbg_state* st) {
  for (int n = 0; n < DEV_LIMIT; n++)
    if (dbg_state_table[n] == st) return sim_dev(n);
  return nullptr;
}

// A register keeps its stream bit while any stream of that list names it.
void refresh_register_bit(dbg_state* st, io_file* list, io_file* gone, bool output, bool timed) {
  sim_device* d = engine_of(st);
  if (!d) return;
  int g = stream_unit(gone), r = stream_first(gone);
  if (g < 0 || g >= d->group_count || r < 0 || r >= sim_rows(d->groups[g])) return;
  for (io_file* s = list; s; s = s->next)
    if (s != gone && stream_kind(s) == STK_REGISTER && stream_unit(s) == g && stream_first(s) == r)
      return;
  d->groups[g].attr[r] &= ~stream_register_bit(output, timed);
}

// ---------------------------------------------------------------- values

uint32_t block_format(const sim_device& d, int block) {
  return block >= 0 && block < d.type->block_count ? d.type->blocks[block].format : 1;
}
uint32_t row_format(const sim_device& d, int g, int r) {
  if (g < 0 || g >= d.group_count || r < 0 || r >= sim_rows(d.groups[g])) return 1;
  return d.groups[g].desc->rows[r].format;
}

uint32_t format_of(const sim_device& d, io_file* s) {
  switch (stream_kind(s)) {
    case STK_MEMORY: case STK_OTHER_MEMORY: return block_format(d, stream_unit(s));
    case STK_REGISTER: return row_format(d, stream_unit(s), stream_first(s));
    default: return 1;
  }
}

// The end of an input: the repeat count says so and the device's eof flag
// is raised for the breakpoints of this clock.
void input_ended(sim_device& d, io_file* s) {
  stream_count(s) = -1;
  d.st->input_eof = 1;
}

// Escapes what the session's markup would take: "{" and "}".
void escape_markup(const char* in, char* out, size_t size) {
  size_t n = 0;
  for (; *in && n + 3 < size; in++) {
    char c = *in == '\n' ? ' ' : *in;
    if (c == '{' || c == '}') out[n++] = '$';
    out[n++] = c;
  }
  out[n] = 0;
}

bool is_timed_list(const sim_device& d, const io_file* s) { return stream_is_timed_output(d, s); }

// Text of a memory value in the stream's radix; radix 5 reads a string from
// memory at the address the value names.
void memory_text(sim_device& d, io_file* s, uint32_t address, uint32_t value, char* text, size_t size) {
  int block = stream_unit(s);
  if (s->radix != 5) {
    dev_format_io_value(block, address, s->radix, text, size, value);
    return;
  }
  int space = d.type->blocks[block].space;
  size_t n = 0;
  for (uint32_t k = 0; k < 99 && n + 1 < size; k++) {
    uint32_t w = 0;
    if (!sim_mem_read_word(d, space, value + k, &w) || (w & 0xff) == 0) break;
    text[n++] = char(w & 0xff);
  }
  text[n] = 0;
}

void write_memory_value(sim_device& d, io_file* s, uint32_t address, uint32_t value) {
  char text[RAW_MAX * 2], line[RAW_MAX * 3];
  memory_text(d, s, address, value, text, sizeof text);
  bool word = stream_first(s) == stream_last(s);
  bool stamp = s->file && is_timed_list(d, s);
  unsigned long cyc = d.inst->cyc;
  if (word)
    stamp ? snprintf(line, sizeof line, "%01lu %s\n", cyc, text) : snprintf(line, sizeof line, "%s\n", text);
  else
    stamp ? snprintf(line, sizeof line, "%01lu %lx %s\n", cyc, static_cast<unsigned long>(address), text)
          : snprintf(line, sizeof line, "%lx %s\n", static_cast<unsigned long>(address), text);
  stream_write_line(d, s, line);
  stream_count(s) = int32_t(d.inst->cyc);
  stream_flag(s) = 0;
}

// ---- pins ----

// The pin rows of a pin stream in its order, skipping rows this model does
// not have: calls fn(row) for each.
template <class F>
void each_pin(const sim_device& d, io_file* s, F fn) {
  int first = stream_first(s), last = stream_last(s);
  int step = last >= first ? 1 : -1;
  for (int r = first;; r += step) {
    if (r >= 0 && r < d.type->pin_count && (d.type->pins[r].models & d.type->model_bits) &&
        d.type->pins[r].group < d.pin_groups)
      fn(d.type->pins[r]);
    if (r == last) break;
  }
}

bool pin_kind(int32_t k) { return k == STK_PIN || k == STK_PIN_GROUP; }

// Words of a half: input levels, driven inputs, output levels, output enables.
enum { PIN_IN = 0, PIN_DRIVEN = 1, PIN_OUT = 2, PIN_ENABLE = 3 };

}  // namespace

void stream_apply_pin_data(sim_device& d, io_file* s, const char* text) {
  const char* c = text;
  each_pin(d, s, [&](const pin_row& p) {
    if (!*c) return;
    uint32_t* w = sim_pins_write(d, p.group);
    uint32_t m = p.mask;
    switch (tolower(static_cast<unsigned char>(*c++))) {
      case '0': case 'l': w[PIN_IN] &= ~m; w[PIN_DRIVEN] |= m; break;
      case '1': case 'h': w[PIN_IN] |= m; w[PIN_DRIVEN] |= m; break;
      case 'p': w[PIN_IN] &= ~m; w[PIN_HALF_WORDS + PIN_IN] |= m; w[PIN_DRIVEN] |= m; break;
      case 'n': w[PIN_IN] |= m; w[PIN_HALF_WORDS + PIN_IN] &= ~m; w[PIN_DRIVEN] |= m; break;
      case 'x': w[PIN_DRIVEN] &= ~m; break;
      default: w[PIN_DRIVEN] |= m; break;
    }
  });
}

namespace {

// The pin characters of a stream's pins, and whether any changed against
// the previous half.
bool pin_text(const sim_device& d, io_file* s, char* text, size_t size) {
  size_t n = 0;
  bool changed = false;
  each_pin(d, s, [&](const pin_row& p) {
    const uint32_t* w = sim_pins(d, p.group);
    const uint32_t* prev = w + PIN_HALF_WORDS;
    uint32_t m = p.mask;
    for (int k = PIN_IN; k <= PIN_ENABLE; k++) changed |= ((w[k] ^ prev[k]) & m) != 0;
    char c = (w[PIN_ENABLE] & m) ? ((w[PIN_OUT] & m) ? 'H' : 'L')
             : (w[PIN_DRIVEN] & m) ? ((w[PIN_IN] & m) ? '1' : '0') : 'x';
    if (n + 1 < size) text[n++] = c;
  });
  text[n] = 0;
  return changed;
}

}  // namespace

bool stream_is_timed_output(const sim_device& d, const io_file* s) {
  for (const io_file* r = d.st->output_streams_timed; r; r = r->next)
    if (r == s) return true;
  return false;
}

int stream_ask_if_prompt(io_file* s, char* token, size_t size) {
  if (!iof_token_is_prompt(token)) return 1;
  static const char* const radix_names[5] = {"binary", "decimal", "float", "hexadecimal", "unsigned"};
  char prompt[LINE_MAX_CHARS];
  if (pin_kind(stream_kind(s)))
    snprintf(prompt, sizeof prompt, "Enter pin data for %s:", s->name);
  else
    snprintf(prompt, sizeof prompt, "Enter %s value for %s:",
             radix_names[s->radix >= 0 && s->radix < 5 ? s->radix : 3], s->name);
  // Esc ends the input as its end of file would.
  return iof_ask_text(s, prompt, token, size);
}

// ------------------------------------------------------------ timing rules

void stream_next_untimed(sim_device& d, io_file* s) {
  if (stream_count(s) > 0) {
    stream_count(s)--;
    return;
  }
  if (stream_count(s) < 0) return;  // at the end: the last value stays
  if (pin_kind(stream_kind(s))) {
    // Pin data is applied as it is read.
    char tok[RAW_MAX];
    if (iof_stream_next(s, 0, tok, sizeof tok, 1) <= 0 || !stream_ask_if_prompt(s, tok, sizeof tok)) {
      input_ended(d, s);
      return;
    }
    stream_apply_pin_data(d, s, tok);
    return;
  }
  if (stream_raw_kind(stream_kind(s))) {
    if (stream_take_value(d, s, 1) <= 0) input_ended(d, s);
    return;
  }
  int r = iof_stream_next(s, format_of(d, s), nullptr, 0, 1);
  if (r <= 0) input_ended(d, s);
}

void stream_read_time(sim_device& d, io_file* s) {
  char tok[RAW_MAX];
  int r = iof_stream_next(s, 1, tok, sizeof tok, 0);
  if (r <= 0) {
    input_ended(d, s);
    return;
  }
  const char* p = tok;
  bool relative = *p == '+';
  if (relative) p++;
  uint32_t n = 0;
  bool digits = *p != 0;
  for (; *p; p++) {
    if (!isdigit(static_cast<unsigned char>(*p)) || n > 0x7ffffffu) {
      digits = false;
      break;
    }
    n = n * 10 + uint32_t(*p - '0');
  }
  if (!digits) {
    iof_bad_token(s);
    input_ended(d, s);
    return;
  }
  stream_flag(s) = relative ? 0 : 1;
  stream_count(s) = int32_t(n);
}

int stream_timed_due(sim_device& d, io_file* s) {
  int32_t& count = stream_count(s);
  if (count < 0) return 0;
  if (stream_flag(s)) {
    if (d.inst->cyc < uint32_t(count)) return 0;
  } else if (count > 1) {
    count--;
    return 0;
  }
  char tok[RAW_MAX];
  bool pins = pin_kind(stream_kind(s));
  int r = stream_raw_kind(stream_kind(s))
              ? stream_take_value(d, s, 0)
              : iof_stream_next(s, format_of(d, s), pins ? tok : nullptr, sizeof tok, 0);
  if (r <= 0 || (pins && !stream_ask_if_prompt(s, tok, sizeof tok))) {
    input_ended(d, s);
    return 0;
  }
  if (pins) stream_apply_pin_data(d, s, tok);
  stream_read_time(d, s);
  return 1;
}

// ------------------------------------------------------------ the service

void streams_service_inputs(sim_device& d) {
  for (io_file* s = d.st->input_streams_timed; s; s = s->next) {
    switch (stream_kind(s)) {
      case STK_MEMORY: {
        if (!stream_timed_due(d, s)) break;
        int space = d.type->blocks[stream_unit(s)].space;
        sim_mem_write_word(d, space, uint32_t(stream_first(s)), s->value.lo);
        break;
      }
      case STK_REGISTER: {
        if (!stream_timed_due(d, s)) break;
        int g = stream_unit(s);
        if (g < 0 || g >= d.group_count || !d.groups[g].ops->set_reg) break;
        uint32_t v[4] = {s->value.lo, s->value.mid, s->value.hi, 0};
        d.groups[g].ops->set_reg(d, d.groups[g], stream_first(s), v);
        break;
      }
      case STK_PIN: case STK_PIN_GROUP:
        stream_timed_due(d, s);  // the pin data is applied as it is read
        break;
      default:
        stream_serve_timed_periph(d, s);
        break;
    }
  }
  // Untimed memory and register streams are read by the access itself;
  // pin streams take their next token in every clock.
  for (io_file* s = d.st->input_streams; s; s = s->next) {
    if (pin_kind(stream_kind(s)))
      stream_next_untimed(d, s);
    else if (!memory_kind(stream_kind(s)) && stream_kind(s) != STK_REGISTER)
      stream_serve_untimed_periph(d, s);
  }
}

void streams_output_pins(sim_device& d) {
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *lists_of(d.st, true, timed); s; s = s->next) {
      if (stream_kind(s) == STK_ANALOG) stream_output_analog(d, s, timed);
      if (!pin_kind(stream_kind(s))) continue;
      char text[64], line[96];
      bool changed = pin_text(d, s, text, sizeof text);
      // An untimed stream also writes its first clock.
      if (!changed && !(!timed && stream_flag(s))) continue;
      if (timed) {
        if (s->file)
          snprintf(line, sizeof line, "%01lu %s\n", static_cast<unsigned long>(d.inst->cyc), text);
        else
          snprintf(line, sizeof line, "%s", text);
      } else {
        // How long the previous pattern lasted, in front of the new one.
        long held = long(d.inst->cyc) - long(stream_count(s));
        if (s->file && !stream_flag(s) && held > 1)
          snprintf(line, sizeof line, "#%01ld\n%s", held, text);
        else
          snprintf(line, sizeof line, "\n%s", text);
        stream_flag(s) = 0;
      }
      stream_write_line(d, s, line);
      stream_count(s) = int32_t(d.inst->cyc);
    }
}

// ------------------------------------------------------------ readers

int streams_read_mem(sim_device& d, int space, uint32_t address, uint32_t* value) {
  int block = dev_block_in(d.type, space, address);
  if (block < 0 || !d.st->block_marks || !rmap_get(d.st->block_marks[block].access_map[0], address))
    return 0;
  for (io_file* s = d.st->input_streams; s; s = s->next) {
    if (!memory_kind(stream_kind(s)) || stream_unit(s) != block || address < uint32_t(stream_first(s)) ||
        address > uint32_t(stream_last(s)))
      continue;
    if (stream_kind(s) == STK_OTHER_MEMORY) {
      sim_device* o = sim_dev(stream_other_device(s));
      if (!o) return 0;  // the other device is gone: memory as it is
      uint32_t at = uint32_t(stream_other_address(s)) + (address - uint32_t(stream_first(s)));
      uint32_t w = 0;
      if (!sim_mem_read_word(*o, stream_other_block(s), at, &w)) return 0;
      *value = w;
      return 1;
    }
    stream_next_untimed(d, s);
    *value = s->value.lo;
    return 1;
  }
  return 0;
}

int streams_read_reg(sim_device& d, int group, int row, uint32_t* value) {
  for (io_file* s = d.st->input_streams; s; s = s->next)
    if (stream_kind(s) == STK_REGISTER && stream_unit(s) == group && stream_first(s) == row) {
      stream_next_untimed(d, s);
      *value = s->value.lo;
      return 1;
    }
  return 0;
}

// ------------------------------------------------------------ writers

namespace {
// Some stream file holds text not yet flushed.
bool outputs_pending = false;

// Files that two open output streams write to (of any devices): these are
// written out at every line, so that the lines of the streams keep the
// order in which they came. Found again after the lists changed.
constexpr int SHARED_MAX = 16;
FILE* shared_files[SHARED_MAX];
int shared_count = 0;
bool shared_stale = true;

void find_shared() {
  shared_stale = false;
  shared_count = 0;
  io_file* open[64];
  int n = 0;
  for (int d = 0; d < DEV_LIMIT; d++) {
    dbg_state* st = dbg_state_table[d];
    if (!st) continue;
    for (int timed = 0; timed < 2; timed++)
      for (io_file* s = *lists_of(st, true, timed); s; s = s->next) {
        if (!s->file) continue;
        for (int k = 0; k < n; k++)
          if (strcmp(open[k]->path, s->path) == 0) {
            for (FILE* f : {open[k]->file, s->file})
              if (shared_count < SHARED_MAX) shared_files[shared_count++] = f;
          }
        if (n < 64) open[n++] = s;
      }
  }
}

bool shared(FILE* f) {
  if (shared_stale) find_shared();
  for (int k = 0; k < shared_count; k++)
    if (shared_files[k] == f) return true;
  return false;
}
}  // namespace

void stream_outputs_changed() { shared_stale = true; }

void stream_flush_outputs() {
  if (!outputs_pending) return;
  outputs_pending = false;
  for (int n = 0; n < DEV_LIMIT; n++) {
    dbg_state* st = dbg_state_table[n];
    if (!st) continue;
    for (int timed = 0; timed < 2; timed++)
      for (io_file* s = *lists_of(st, true, timed); s; s = s->next) {
        if (!s->file) continue;
        errno = 0;
        if (!s->write_error && fflush(s->file) != 0) s->write_error = errno ? errno : EIO;
        // Told here, between batches of clocks, not inside the clock that
        // found it.
        if (s->write_error && !s->write_error_told) {
          s->write_error_told = 1;
          ses_report_write_error(s->path, s->write_error);
        }
      }
  }
}

void stream_write_line(sim_device& d, io_file* s, const char* text) {
  if (s->file) {
    if (s->write_error) return;
    // Flushed by the run driver after each batch of clocks, when the run
    // stops and before a breakpoint's command: a write per word would cost
    // a fast serial stream more than its model does.
    bool now = shared(s->file);
    errno = 0;
    if (fputs(text, s->file) < 0 || (now && fflush(s->file) != 0))
      s->write_error = errno ? errno : EIO;
    else if (now)
      return;
    outputs_pending = true;
    return;
  }
  if (text[0] == '#') return;
  char value[RAW_MAX * 3], line[RAW_MAX * 3 + 2 * sizeof s->name + 32];
  escape_markup(text, value, sizeof value);
  char name[sizeof s->name * 2];
  escape_markup(s->name, name, sizeof name);
  snprintf(line, sizeof line, "%s cyc=%lu:%s", name, static_cast<unsigned long>(d.inst->cyc), value);
  fe_print(line, 1);
}

void streams_output_mem(sim_device& d, int space, uint32_t address, uint32_t value) {
  int block = dev_block_in(d.type, space, address);
  if (block < 0 || !d.st->block_marks || !rmap_get(d.st->block_marks[block].access_map[1], address))
    return;
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *lists_of(d.st, true, timed); s; s = s->next)
      if (stream_kind(s) == STK_MEMORY && stream_unit(s) == block &&
          address >= uint32_t(stream_first(s)) && address <= uint32_t(stream_last(s)))
        write_memory_value(d, s, address, value);
}

void streams_output_reg(sim_device& d, int group, int row) {
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *lists_of(d.st, true, timed); s; s = s->next) {
      if (stream_kind(s) != STK_REGISTER || stream_unit(s) != group || stream_first(s) != row) continue;
      char text[RAW_MAX * 2], line[RAW_MAX * 3];
      if (!fmt_register_value(group, row, s->radix, text, sizeof text)) continue;
      if (timed && s->file)
        snprintf(line, sizeof line, "%01lu %s\n", static_cast<unsigned long>(d.inst->cyc), text);
      else
        snprintf(line, sizeof line, "%s\n", text);
      stream_write_line(d, s, line);
      stream_count(s) = int32_t(d.inst->cyc);
    }
}

void stream_output_history(sim_device& d, int index) {
  if (!d.history_outputs) return;
  if (!d.st->history || index < 0 || index >= HIST_SIZE) return;
  char text[256], line[300];
  bool made = false;
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *lists_of(d.st, true, timed); s; s = s->next) {
      if (stream_kind(s) != STK_HISTORY) continue;
      if (!made) {
        sim_history_line(d, d.st->history + index * HIST_ENTRY_WORDS, text, sizeof text);
        made = true;
      }
      if (timed && s->file)
        snprintf(line, sizeof line, "%01lu %s\n", static_cast<unsigned long>(d.inst->cyc), text);
      else if (s->file)
        snprintf(line, sizeof line, "\n%s", text);
      else
        snprintf(line, sizeof line, "%s", text);
      stream_write_line(d, s, line);
    }
}

int stream_output_event(sim_device& d, const char* name) {
  char line[160];
  int found = 0;
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *lists_of(d.st, true, timed); s; s = s->next) {
      if (stream_kind(s) != STK_HISTORY || stream_last(s) != 1) continue;
      found = 1;
      if (!name) return 1;
      if (timed && s->file)
        snprintf(line, sizeof line, "%01lu *** %s\n", static_cast<unsigned long>(d.inst->cyc), name);
      else if (s->file)
        snprintf(line, sizeof line, "\n*** %s", name);
      else
        snprintf(line, sizeof line, " *** %s", name);
      stream_write_line(d, s, line);
    }
  return found;
}

// ------------------------------------------------------------ lists

void stream_close(dbg_state* st, io_file** list, io_file* s) {
  io_file** at = list;
  while (*at && *at != s) at = &(*at)->next;
  if (!*at) return;
  *at = s->next;
  bool output = list == &st->output_streams || list == &st->output_streams_timed;
  bool timed = list == &st->output_streams_timed || list == &st->input_streams_timed;
  if (memory_kind(stream_kind(s))) {
    sim_device* d = engine_of(st);
    if (d) rebuild_ranges(st, d->type, stream_unit(s), output);
  } else if (stream_kind(s) == STK_REGISTER) {
    refresh_register_bit(st, *list, s, output, timed);
  }
  free_stream(s, output);
  if (sim_device* d = engine_of(st)) stream_refresh_marks(*d);
}

void stream_close_all(dbg_state* st) {
  for (int k = 0; k < 4; k++) {
    io_file** list = lists_of(st, k >= 2, k & 1);
    while (*list) stream_close(st, list, *list);
  }
}

// A new stream goes at the end of its list, with its memory tag, the range
// list of its block or the mark of its register, and for a timed input the
// time of its first value.
void stream_attach(sim_device& d, io_file* s, bool output, bool timed) {
  dbg_state* st = d.st;
  if (memory_kind(stream_kind(s))) stream_tag(s) = next_tag(st);
  io_file** list = lists_of(st, output, timed);
  while (*list) list = &(*list)->next;
  *list = s;
  if (memory_kind(stream_kind(s))) {
    rebuild_ranges(st, d.type, stream_unit(s), output);
  } else if (stream_kind(s) == STK_REGISTER) {
    int g = stream_unit(s), r = stream_first(s);
    if (g < d.group_count && r < sim_rows(d.groups[g])) d.groups[g].attr[r] |= uint32_t(stream_last(s));
  }
  stream_refresh_marks(d);
  if (!output && timed) stream_read_time(d, s);
}

}  // namespace DSP_NS
