// The streams on whole peripherals, bus ports, analog pins and the links from
// pins of another device. Peripheral values go through the group's own value
// parser and printer (its layout's data-file services) before they are read
// or written as numbers. A model asks for values at every word it moves, so
// the device keeps a bit per group with peripheral streams and a group
// without one pays that bit test only.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/io_file.h"
#include "sim/debug/streams.h"

namespace DSP_NS {

namespace {

constexpr int RAW_MAX = 96;
// Plain numbers of peripherals and ports: one 24-bit word.
constexpr uint32_t WORD_FORMAT = VF_W24 | 1;
// The data bus pins, where the core's external accesses meet the port
// streams.
constexpr int DATA_BUS_PINS = 4;

// Words of a pin-state half.
enum { PIN_IN = 0, PIN_DRIVEN = 1, PIN_OUT = 2, PIN_ENABLE = 3, PIN_ANALOG = 5 };

typedef void (*extra_loader_fn)(sim_device& d, sim_group& g, const dsp_value& v);

bool group_ok(const sim_device& d, int g) { return g >= 0 && g < d.group_count; }

uint32_t& group_flags(sim_device& d, int g) { return d.st->group_marks_[g].attr; }

const group_layout* layout_of(const sim_device& d, int g) {
  return d.ext && d.ext->layouts && group_ok(d, g) ? &d.ext->layouts[g] : nullptr;
}

int low_bit(uint32_t mask) {
  int n = 0;
  while (n < 31 && !(mask & (1u << n))) n++;
  return n;
}

// The pin row of a stream's pin on device d, or null when that model has no
// such pin.
const pin_row* pin_of(const sim_device& d, int32_t row) {
  if (row < 0 || row >= d.type->pin_count) return nullptr;
  const pin_row& p = d.type->pins[row];
  if (!(p.models & d.type->model_bits) || p.group >= d.pin_groups) return nullptr;
  return &p;
}

float* analog_word(uint32_t* half, uint32_t mask) {
  return reinterpret_cast<float*>(half + PIN_ANALOG + low_bit(mask));
}
float analog_value(const uint32_t* half, uint32_t mask) {
  float f;
  memcpy(&f, half + PIN_ANALOG + low_bit(mask), sizeof f);
  return f;
}

// Sets the pins of mask in pin-state group p to driven (or not) and to the
// levels; the group is marked written only when a word changes.
void put_pins(sim_device& d, int p, uint32_t mask, uint32_t driven, uint32_t levels) {
  const uint32_t* now = sim_pins(d, p);
  uint32_t in = (now[PIN_IN] & ~mask) | (levels & mask);
  uint32_t dr = (now[PIN_DRIVEN] & ~mask) | (driven & mask);
  if (in == now[PIN_IN] && dr == now[PIN_DRIVEN]) return;
  uint32_t* w = sim_pins_write(d, p);
  w[PIN_IN] = in;
  w[PIN_DRIVEN] = dr;
}

void put_analog(sim_device& d, const pin_row& p, float value) {
  float old = analog_value(sim_pins(d, p.group), p.mask);
  if (old == value || (std::isnan(old) && std::isnan(value))) return;
  *analog_word(sim_pins_write(d, p.group), p.mask) = value;
}

// A value of a peripheral stream to the model: through its extra loader,
// else to its pins.
void apply_periph(sim_device& d, io_file* s, int g) {
  if (!s->value.flags) return;  // nothing read yet
  const group_layout* l = layout_of(d, g);
  if (l && l->extra_loader) {
    reinterpret_cast<extra_loader_fn>(l->extra_loader)(d, d.groups[g], s->value);
    return;
  }
  const reg_group& info = d.type->groups[g];
  uint32_t mask = info.port_mask;
  if (!mask || info.port_index < 0 || info.port_index >= d.pin_groups) return;
  put_pins(d, info.port_index, mask, mask, s->value.lo << low_bit(mask));
}

// A value of a bus-port stream to the port's pins: the row's mask becomes
// the group's whole driven-input mask.
void apply_port(sim_device& d, io_file* s) {
  if (!s->value.flags) return;
  int r = stream_unit(s);
  if (r < 0 || r >= d.type->port_count) return;
  const port_row& port = d.type->ports[r];
  if (port.group < 0 || port.group >= d.pin_groups) return;
  put_pins(d, port.group, ~0u, port.mask, s->value.lo & port.mask);
}

// The link rules: the own pin follows the other device's pin.
void link_pin(sim_device& d, io_file* s, bool pullup) {
  sim_device* o = sim_dev(stream_other_device(s));
  if (!o) return;  // the other device is gone
  const pin_row* mine = pin_of(d, stream_first(s));
  const pin_row* theirs = pin_of(*o, stream_other_address(s));
  if (!mine || !theirs) return;
  const uint32_t* ow = sim_pins(*o, theirs->group);
  const uint32_t* w = sim_pins(d, mine->group);
  uint32_t m = mine->mask;
  bool drives = (ow[PIN_ENABLE] & theirs->mask) != 0;
  bool high = (ow[PIN_OUT] & theirs->mask) != 0;
  if (!pullup) {
    if (s->radix == 2) {
      put_analog(d, *mine, analog_value(ow, theirs->mask));
      return;
    }
    if (drives)
      put_pins(d, mine->group, m, m, high ? m : 0);
    else
      put_pins(d, mine->group, m, 0, w[PIN_IN]);
    return;
  }
  uint32_t level = w[PIN_IN];
  bool own_low = (w[PIN_ENABLE] & m) && !(w[PIN_OUT] & m);
  if (!drives)
    level |= m;
  else if (!own_low)
    level = high ? level | m : level & ~m;
  put_pins(d, mine->group, m, m, level);
}

// Text of a peripheral or port value in the stream's radix.
void number_text(const io_file* s, const dsp_value* v, char* text, size_t size) {
  uint32_t w = v->lo;
  int32_t sv = int32_t(w << 8) >> 8;  // the 24-bit word's sign
  switch (s->radix) {
    case 0: {
      size_t n = 0;
      for (int b = 23; b >= 0 && n + 1 < size; b--) text[n++] = (w >> b) & 1 ? '1' : '0';
      text[n] = 0;
      break;
    }
    case 1: snprintf(text, size, "%01ld", long(sv)); break;
    case 2: {
      double f = (v->flags & DV_FLOAT) ? v->fval : sv / 8388608.0;
      snprintf(text, size, "%1.7f", f);
      break;
    }
    default: snprintf(text, size, "%01lx", static_cast<unsigned long>(w)); break;
  }
}

// One value to one peripheral or port output stream.
void write_value(sim_device& d, io_file* s, const char* text, int repeat) {
  char line[RAW_MAX * 3];
  unsigned long cyc = d.inst->cyc;
  if (stream_is_timed_output(d, s)) {
    if (s->file)
      snprintf(line, sizeof line, "%01lu %s\n", cyc, text);
    else
      snprintf(line, sizeof line, "%s\n", text);
  } else {
    // How long the previous value lasted, in front of the new one.
    long count = repeat == -1 ? long(cyc) - long(stream_count(s)) : repeat;
    if (s->file && !stream_flag(s) && count > 0)
      snprintf(line, sizeof line, "#%01ld\n%s", count, text);
    else
      snprintf(line, sizeof line, "\n%s", text);
  }
  stream_write_line(d, s, line);
  stream_count(s) = int32_t(cyc);
  stream_flag(s) = 0;
}

io_file* find_input(io_file* list, int32_t kind, int32_t unit) {
  for (io_file* s = list; s; s = s->next)
    if (stream_kind(s) == kind && stream_unit(s) == unit) return s;
  return nullptr;
}

// The untimed input stream of the data bus port, if any.
io_file* data_bus_input(sim_device& d) {
  for (io_file* s = d.st->input_streams; s; s = s->next) {
    if (stream_kind(s) != STK_PORT) continue;
    int r = stream_unit(s);
    if (r >= 0 && r < d.type->port_count && d.type->ports[r].group == DATA_BUS_PINS) return s;
  }
  return nullptr;
}

}  // namespace

bool stream_raw_kind(int32_t kind) {
  return kind == STK_PERIPH || kind == STK_PORT || kind == STK_ANALOG;
}

int stream_take_value(sim_device& d, io_file* s, int counted) {
  char tok[RAW_MAX];
  int r = iof_stream_next(s, 0, tok, sizeof tok, counted);
  if (r <= 0) return r;
  if (!stream_ask_if_prompt(s, tok, sizeof tok)) return 0;
  dsp_value v{};
  bool ok = false;
  switch (stream_kind(s)) {
    case STK_PERIPH: {
      const group_layout* l = layout_of(d, stream_unit(s));
      auto parse = l ? reinterpret_cast<sim_io_parse_fn>(l->value_parser) : nullptr;
      ok = (parse && parse(d, stream_unit(s), tok, s->radix, &v)) ||
           iof_parse_value(tok, s->radix, WORD_FORMAT, &v);
      break;
    }
    case STK_ANALOG: {
      char* end = nullptr;
      double f = strtod(tok, &end);
      ok = end != tok && !*end;
      if (!ok) break;
      v.fval = f;
      v.flags = DV_FLOAT;
      if (const pin_row* p = pin_of(d, stream_first(s))) put_analog(d, *p, float(f));
      break;
    }
    default:
      ok = iof_parse_value(tok, s->radix, WORD_FORMAT, &v);
      break;
  }
  if (!ok) {
    iof_bad_token(s);
    return -1;
  }
  s->value = v;
  return 1;
}

void stream_serve_timed_periph(sim_device& d, io_file* s) {
  switch (stream_kind(s)) {
    case STK_PERIPH: {
      int g = stream_unit(s);
      if (!group_ok(d, g)) return;
      uint32_t& flags = group_flags(d, g);
      if (!(flags & GRPF_ACTIVE)) return;
      if (flags & GRPF_OWN_TIMED) {
        // The model takes timed values itself: it is told one is due.
        if (!(flags & GRPF_TIMED_DUE) && stream_timed_due(d, s))
          flags |= GRPF_TIMED_DUE | GRPF_TIMED_START;
        return;
      }
      stream_timed_due(d, s);
      apply_periph(d, s, g);
      return;
    }
    case STK_PORT:
      stream_timed_due(d, s);
      apply_port(d, s);
      return;
    case STK_ANALOG:
      stream_timed_due(d, s);  // applied as it is read
      return;
    default:
      return;
  }
}

void stream_serve_untimed_periph(sim_device& d, io_file* s) {
  switch (stream_kind(s)) {
    case STK_PERIPH: {
      int g = stream_unit(s);
      if (!group_ok(d, g)) return;
      uint32_t flags = group_flags(d, g);
      if (!(flags & GRPF_ACTIVE) || (flags & GRPF_OWN_UNTIMED)) return;
      stream_next_untimed(d, s);
      apply_periph(d, s, g);
      return;
    }
    case STK_PORT:
      stream_next_untimed(d, s);
      apply_port(d, s);
      return;
    case STK_ANALOG:
      stream_next_untimed(d, s);
      return;
    case STK_PIN_LINK:
      link_pin(d, s, false);
      return;
    case STK_PIN_PULLUP:
      link_pin(d, s, true);
      return;
    default:
      return;
  }
}

void stream_output_analog(sim_device& d, io_file* s, bool timed) {
  const pin_row* p = pin_of(d, stream_first(s));
  if (!p) return;
  const uint32_t* w = sim_pins(d, p->group);
  float now = analog_value(w, p->mask), before = analog_value(w + PIN_HALF_WORDS, p->mask);
  // A timed stream keeps its first-value flag: it writes every clock.
  if (now == before && !stream_flag(s)) return;
  char text[64], line[96];
  snprintf(text, sizeof text, "%f", double(now));
  unsigned long cyc = d.inst->cyc;
  if (timed) {
    if (s->file)
      snprintf(line, sizeof line, "%01lu %s\n", cyc, text);
    else
      snprintf(line, sizeof line, "%s", text);
  } else {
    long held = long(cyc) - long(stream_count(s));
    if (s->file && !stream_flag(s) && held > 1)
      snprintf(line, sizeof line, "#%01ld\n%s", held, text);
    else
      snprintf(line, sizeof line, "\n%s", text);
    stream_flag(s) = 0;
  }
  stream_write_line(d, s, line);
  stream_count(s) = int32_t(cyc);
}

void streams_refresh_marks(sim_device& d) {
  uint32_t marks = 0, wakers = 0;
  bool inputs = d.st->input_streams_timed != nullptr, pins_out = false, history = false;
  for (int k = 0; k < 4; k++)
    for (io_file* s = *stream_list(d.st, k >= 2, k & 1); s; s = s->next) {
      int32_t kind = stream_kind(s);
      bool periph = kind == STK_PERIPH && stream_unit(s) >= 0 && stream_unit(s) < SIM_MAX_GROUPS;
      if (periph) marks |= 1u << (stream_unit(s) + (k >= 2 ? 16 : 0));
      if (k >= 2) {
        pins_out |= kind == STK_PIN || kind == STK_PIN_GROUP || kind == STK_ANALOG;
        history |= kind == STK_HISTORY;
      } else if (kind == STK_PERIPH) {
        // A model that takes its untimed values itself needs nothing per
        // clock and may sleep until it wants one; the others are given
        // their values (and told of timed ones) in every clock.
        bool own = periph && !(k & 1) && group_ok(d, stream_unit(s)) &&
                   (group_flags(d, stream_unit(s)) & GRPF_OWN_UNTIMED);
        inputs |= !own;
        if (periph && !own) wakers |= 1u << stream_unit(s);
      } else {
        inputs |= kind == STK_PIN || kind == STK_PIN_GROUP || kind == STK_PORT ||
                  kind == STK_ANALOG || kind == STK_PIN_LINK || kind == STK_PIN_PULLUP;
      }
    }
  d.periph_streams = marks;
  d.stream_wakers = wakers;
  d.clock_inputs = inputs;
  d.pin_outputs = pins_out;
  d.history_outputs = history;
  stream_outputs_changed();
}

int streams_read_periph(sim_device& d, int group, dsp_value* value) {
  if (group < 0 || group >= SIM_MAX_GROUPS || !(d.periph_streams & (1u << group))) return 0;
  io_file* s = find_input(d.st->input_streams, STK_PERIPH, group);
  if (!s) return 0;
  stream_next_untimed(d, s);
  if (!s->value.flags) return 0;  // an empty file gives nothing
  *value = s->value;
  return 1;
}

int streams_read_periph_timed(sim_device& d, int group, dsp_value* value) {
  if (group < 0 || group >= SIM_MAX_GROUPS || !(d.periph_streams & (1u << group))) return 0;
  io_file* s = find_input(d.st->input_streams_timed, STK_PERIPH, group);
  if (!s || !stream_timed_due(d, s)) return 0;
  *value = s->value;
  return 1;
}

void streams_output_periph(sim_device& d, int group, const dsp_value* value, int repeat) {
  if (group < 0 || group >= SIM_MAX_GROUPS || !(d.periph_streams & (1u << (group + 16)))) return;
  const group_layout* l = layout_of(d, group);
  auto print = l ? reinterpret_cast<sim_io_print_fn>(l->value_printer) : nullptr;
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *stream_list(d.st, true, timed); s; s = s->next) {
      if (stream_kind(s) != STK_PERIPH || stream_unit(s) != group) continue;
      char text[RAW_MAX * 2];
      if (!(print && print(value, s->radix, text, sizeof text))) number_text(s, value, text, sizeof text);
      write_value(d, s, text, repeat);
    }
}

int streams_read_port(sim_device& d, uint32_t* value) {
  if (!d.st->input_streams) return 0;
  io_file* s = data_bus_input(d);
  if (!s) return 0;
  stream_next_untimed(d, s);
  if (!s->value.flags) return 0;
  *value = s->value.lo & d.type->ports[stream_unit(s)].mask;
  return 1;
}

void streams_output_port(sim_device& d, uint32_t value) {
  if (!d.st->output_streams && !d.st->output_streams_timed) return;
  for (int timed = 0; timed < 2; timed++)
    for (io_file* s = *stream_list(d.st, true, timed); s; s = s->next) {
      if (stream_kind(s) != STK_PORT) continue;
      int r = stream_unit(s);
      if (r < 0 || r >= d.type->port_count || d.type->ports[r].group != DATA_BUS_PINS) continue;
      dsp_value v{};
      v.lo = value & d.type->ports[r].mask;
      v.flags = DV_W1 | DV_INT;
      char text[RAW_MAX * 2];
      number_text(s, &v, text, sizeof text);
      write_value(d, s, text, 0);
    }
}

}  // namespace DSP_NS
