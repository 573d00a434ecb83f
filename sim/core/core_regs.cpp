// The core's register group: registers by row (the row number is the word
// number of the core state), the bookkeeping that follows a change, the bus
// registers the core owns, and the resets.
#include "sim/core/core_regs.h"

#include <cstring>

#include "base/dsp_value.h"
#include "model/access.h"
#include "model/regs.h"
#include "sim/core/agu.h"
#include "sim/core/memory.h"

namespace DSP_NS {

namespace {

// What a mark of a core row reaches besides the row: the composite parent
// of a part (a for a0-a2, b for b0-b2, x for x0-x1, y for y0-y1), or the
// parts of a composite. The core's row numbers are the register indexes of
// the model tables; a table here spares the marks, which follow nearly every
// register the core touches, any lookup.
struct row_links {
  int8_t parent;  // -1: none
  int8_t first;   // composite: the first part's row
  int8_t parts;   // composite: the count of parts, else 0
};
constexpr row_links link_of(int row) {
  switch (row) {
    case CS_A: return {-1, CS_A0, 3};
    case CS_B: return {-1, CS_B0, 3};
    case CS_X: return {-1, CS_X0, 2};
    case CS_Y: return {-1, CS_Y0, 2};
    case CS_A0: case CS_A1: case CS_A2: return {CS_A, 0, 0};
    case CS_B0: case CS_B1: case CS_B2: return {CS_B, 0, 0};
    case CS_X0: case CS_X1: return {CS_X, 0, 0};
    case CS_Y0: case CS_Y1: return {CS_Y, 0, 0};
    default: return {-1, 0, 0};
  }
}
struct link_table {
  row_links row[CS_REG_ROWS];
  constexpr link_table() : row() {
    for (int r = 0; r < CS_REG_ROWS; r++) row[r] = link_of(r);
  }
};
constexpr link_table links;
inline const row_links& links_of(int row) {
  static constexpr row_links none{-1, 0, 0};
  return row < CS_REG_ROWS ? links.row[row] : none;
}

int parts_of(int row, int* first) {
  const row_links& l = links_of(row);
  *first = l.first;
  return l.parts;
}

int parent_of(int row) { return links_of(row).parent; }

const reg_row& row_of(const sim_device& d, int row) { return d.core_group->desc->rows[row]; }

// The core state word a bus register lives in, -1 when the address is not
// the core's.
int bus_row(const sim_device& d, uint32_t address) {
  switch (address) {
    case 0xfffe: return CS_BCR;
    case 0xffff: return CS_IPR;
    case 0xfffd: return d.has_pctl ? CS_PCTL : -1;
    case 0xffe6: return d.model == MODEL_74711 ? CS_DSPACR : -1;
    case 0xffe7: return d.model == MODEL_74711 ? CS_DSPBAR : -1;
    default: return -1;
  }
}

void omr_hook(sim_device& d, uint32_t omr) {
  void (*hook)(uint32_t) = d.type->ops ? d.type->ops->omr_hook : nullptr;
  if (!hook) return;
  // The hooks of the model tables work on the current instance.
  dev_scope keep;
  cur_inst = d.inst;
  hook(omr);
}

// The memory-map omr: pending and applied at once, and the blocks the mode
// switches.
void take_map_omr(sim_device& d, uint32_t omr) {
  d.core[CS_PIPE_OMR_PENDING] = d.core[CS_PIPE_OMR_APPLIED] = omr;
  omr_hook(d, omr);
}

// Rows whose change has a side effect in the core.
constexpr uint64_t special_rows =
    uint64_t(1) << CS_IPR | uint64_t(1) << CS_PC | uint64_t(1) << CS_SP | uint64_t(1) << CS_DSPACR;

__attribute__((noinline)) void note_special(sim_device& d, int row) {
  uint32_t* w = d.core;
  switch (row) {
    case CS_IPR:
      if (!(w[row] & 0x4)) w[CS_EDGE_A] = 0;
      if (!(w[row] & 0x20)) w[CS_EDGE_B] = 0;
      break;
    case CS_PC:
      d.inst->flags |= SIM_ST_PC;
      break;
    case CS_SP:
      if (!(w[row] & 0x10)) {
        w[CS_STACK_ERR_LATCH] = 0;
      } else if (!w[CS_STACK_ERR_LATCH]) {
        w[CS_STACK_ERR_LATCH] = 1;
        w[CS_IRQ_STACK] = 4;
        d.attention = 1;
      }
      break;
    case CS_DSPACR:
      if (!(w[row] & 1)) w[row] |= 0x100;
      break;
    default:
      break;
  }
}

inline void note_one(sim_device& d, int row, bool parent) {
  sim_group& g = *d.core_group;
  uint32_t* attr = g.attr;
  const reg_row& rr = g.desc->rows[row];
  attr[row] |= ATTR_CHANGE;
  d.core[row] &= rr.mask;
  if (row < 64 && ((special_rows >> row) & 1)) note_special(d, row);
  if (parent) {
    int p = parent_of(row);
    if (p >= 0) {
      attr[p] |= ATTR_CHANGE;
      if (attr[p] & ATTR_OUT) stream_output_reg(d, 0, p);
    }
  }
  if (attr[row] & ATTR_OUT) stream_output_reg(d, 0, row);
  if (rr.address) sim_note_access(d, SP_XI, rr.address, 0, 0);
}

// The next value of an input stream attached to the row, written first.
__attribute__((noinline)) void read_stream(sim_device& d, int row) {
  uint32_t v = 0;
  if (stream_read_reg(d, 0, row, &v)) core_write_row(d, row, v);
}

inline void read_one(sim_device& d, uint32_t* attr, int row) {
  if (attr[row] & ATTR_IN) read_stream(d, row);
  attr[row] |= ATTR_TAKEN;
  int p = parent_of(row);
  if (p >= 0) attr[p] |= ATTR_TAKEN;
}

}  // namespace

void core_mark_changed_slow(sim_device& d, int row, bool parent) {
  sim_group& g = *d.core_group;
  if (unsigned(row) >= unsigned(sim_rows(g))) return;
  const row_links& l = links_of(row);
  const reg_row& rr = g.desc->rows[row];
  uint32_t* attr = g.attr;
  int up = parent ? l.parent : -1;
  // The common case: a plain row without side effect, stream or address.
  if (!l.parts && !rr.address && !(row < 64 && ((special_rows >> row) & 1)) &&
      !((attr[row] | (up >= 0 ? attr[up] : 0)) & ATTR_OUT)) {
    attr[row] |= ATTR_CHANGE;
    d.core[row] &= rr.mask;
    if (up >= 0) attr[up] |= ATTR_CHANGE;
    return;
  }
  int first, n = parts_of(row, &first);
  if (!n) {
    note_one(d, row, parent);
    return;
  }
  for (int i = 0; i < n; i++) note_one(d, first + i, i == n - 1);
}

namespace {

// core_mark_read of a row of which a part has an input stream.
__attribute__((noinline)) void mark_read_streams(sim_device& d, uint32_t* attr, int row) {
  int first, n = parts_of(row, &first);
  if (!n) {
    read_one(d, attr, row);
    return;
  }
  for (int i = 0; i < n; i++) read_one(d, attr, first + i);
}

}  // namespace

void core_mark_read_slow(sim_device& d, int row) {
  sim_group& g = *d.core_group;
  if (unsigned(row) >= unsigned(sim_rows(g))) return;
  uint32_t* attr = g.attr;
  const row_links& l = links_of(row);
  if (!l.parts) {
    if (attr[row] & ATTR_IN) return mark_read_streams(d, attr, row);
    attr[row] |= ATTR_TAKEN;
    if (l.parent >= 0) attr[l.parent] |= ATTR_TAKEN;
    return;
  }
  // A composite: its parts, and itself as their parent.
  uint32_t any = 0;
  for (int i = 0; i < l.parts; i++) any |= attr[l.first + i];
  if (any & ATTR_IN) return mark_read_streams(d, attr, row);
  for (int i = 0; i < l.parts; i++) attr[l.first + i] |= ATTR_TAKEN;
  attr[row] |= ATTR_TAKEN;
}

namespace {

// The first word of a row as the debugger reads it: a composite's first
// part, the stack slot at the pointer for ssh and ssl.
inline uint32_t row_word(const uint32_t* w, int row) {
  int first;
  if (parts_of(row, &first)) return w[first];
  if (row == CS_SSH || row == CS_SSL)
    return w[(row == CS_SSH ? CS_STACK_HI : CS_STACK_LO) + (w[CS_SP] & 15)];
  return w[row];
}

}  // namespace

int core_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= sim_words(g) || !value) return 0;
  const uint32_t* w = d.core;
  int first, n = parts_of(row, &first);
  for (int i = 1; i < n; i++) value[i] = w[first + i];
  *value = row_word(w, row);
  return 1;
}

namespace {

// The word row_word reads for each register row, made once: a composite's
// first part or the row's own word; ssh and ssl, which read the stack slot
// at the pointer, are read apart. A stop reads the whole block of rows.
struct row_word_table {
  uint8_t at[CS_REG_ROWS];
  constexpr row_word_table() : at() {
    for (int r = 0; r < CS_REG_ROWS; r++) {
      const row_links l = link_of(r);
      at[r] = uint8_t(r == CS_SSH || r == CS_SSL ? r : l.parts ? l.first : r);
    }
  }
};
constexpr row_word_table row_words;

}  // namespace

void core_get_rows(sim_device& d, sim_group& g, int first, int count, uint32_t* words) {
  const int rows = sim_rows(g) < sim_words(g) ? sim_rows(g) : sim_words(g);
  const uint32_t* w = d.core;
  int i = 0;
  for (; i < count && first + i < 0; i++) words[i] = 0;
  // (the rows of the table in one pass, ssh and ssl put right after it,
  // then any rows the model has beyond the table)
  int end = first + count;
  if (end > rows) end = rows;
  if (end > CS_REG_ROWS) end = CS_REG_ROWS;
  const int from = first + i;
  uint32_t* out = words + i;
  for (int row = from; row < end; row++) *out++ = w[row_words.at[row]];
  for (int row : {int(CS_SSH), int(CS_SSL)})
    if (row >= from && row < end) words[row - first] = row_word(w, row);
  for (i = int(out - words); i < count; i++) words[i] = first + i < rows ? row_word(w, first + i) : 0;
}

int core_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= sim_words(g) || !value) return 0;
  uint32_t* w = d.core;
  uint32_t v = value[0] & WORD24_MASK;
  // Words behind the rows are the model's own: kept as given.
  if (row >= sim_rows(g)) {
    w[row] = v;
    return 1;
  }
  int first, n = parts_of(row, &first);
  if (n) {
    for (int i = 0; i < n; i++) w[first + i] = i ? value[i] : v;
    for (int i = 0; i < n; i++) core_mark_changed(d, first + i, i == n - 1);
    return 1;
  }
  switch (row) {
    case CS_OMR:
      if (d.model == MODEL_81044 || d.model == MODEL_81044ROM) v |= 4;
      v &= row_of(d, row).mask;
      take_map_omr(d, v);
      w[row] = v;
      break;
    case CS_PC:
      v &= 0xffff;
      d.st->dis_continue = 0;
      // The pc the core shows, written back, changes nothing: the pipeline
      // keeps what it has in flight (an interrupt's vector, a rep, the wait
      // states of an access, an instruction half done). Another pc restarts
      // it there.
      if (v == w[CS_PC]) break;
      d.inst->pc = v;
      w[CS_PIPE_FETCH] = v;
      w[row] = v;
      core_restart_pipeline(d);
      d.sig[SIG_PHASE] = PHASE_FIRST;
      break;
    case CS_SSH:
    case CS_SSL:
      // An empty stack has no slot to write: refused, nothing changes.
      if (w[CS_SP] == 0) return 0;
      w[(row == CS_SSH ? CS_STACK_HI : CS_STACK_LO) + (w[CS_SP] & 15)] = v & 0xffff;
      break;
    default: {
      if (row >= CS_R0 && row < CS_R0 + 8)
        w[core_agu_word(uint32_t(row - CS_R0), CS_AGU_LATCH)] = v & 0xffff;
      const reg_row& r = row_of(d, row);
      // A memory-mapped register is stored by whoever owns its address,
      // with all side effects.
      if (r.address && (r.format & VF_RW))
        sim_bus_write(d, r.address, v, 1);
      else
        w[row] = v;
      break;
    }
  }
  core_mark_changed(d, row);
  return 1;
}

void core_take_map_omr(sim_device& d, uint32_t omr) { take_map_omr(d, omr); }

int core_write_row(sim_device& d, int row, uint32_t value) {
  uint32_t v[4] = {value, 0, 0, 0};
  return core_set_reg(d, *d.core_group, row, v);
}

void core_bus_read(sim_device& d, sim_group&, uint32_t address, uint32_t* value, int) {
  int row = bus_row(d, address);
  if (row >= 0) *value = d.core[row];
}

bool core_bus_apart(const sim_device& d, const sim_group&, uint32_t address) { return bus_row(d, address) < 0; }

int core_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  int row = bus_row(d, address);
  if (row < 0) return 0;
  uint32_t* w = d.core;
  // The program cannot write dspacr's ready bit.
  if (row == CS_DSPACR) value = (value & ~0x100u) | (w[row] & 0x100u);
  w[row] = value & row_of(d, row).mask;
  g.attr[row] |= ATTR_CHANGE;
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, 0, row);
  return 0;
}

void core_step(sim_device& d, sim_group&) { core_clock(d); }

void core_reset(sim_device& d, sim_group&, int kind, int mode) {
  uint32_t* w = d.core;
  if (mode >= 0) d.sig[SIG_MODE] = uint32_t(mode);
  if (kind == RESET_HARDWARE) core_hw_reset(d);
  if (kind == RESET_HARDWARE || kind == RESET_INSTRUCTION) {
    sim_bus_write(d, 0xffff, 0, 1);
    w[CS_IRQ_A] = 0;
  }
  w[CS_IRQ_B] = w[CS_IRQ_C] = w[CS_IRQ_D] = 0;
  d.sig[SIG_CLOCK] = 0;
}

void core_hw_reset(sim_device& d) {
  uint32_t* w = d.core;
  const device_type* t = d.type;
  // 81077: P:$0000 on is the Y RAM from Y:$0400, one storage for both.
  if (d.model == MODEL_81077) {
    int p = dev_block_in(t, SP_PI, 0), y = dev_block_in(t, SP_YI, 0x400);
    if (p >= 0 && y >= 0 && t->blocks[y].low == 0x400)
      d.inst->blocks[p].contents = d.inst->blocks[y].contents;
    dev_mem_note_changed();
  }
  uint32_t level0 = d.pin_groups > 0 ? sim_pins(d, 0)[0] : 0;
  if (sim_rows(*d.core_group) > CS_PCTL) {
    uint32_t pctl;
    if (d.model == MODEL_81055 || d.model == MODEL_74711)
      pctl = 0;
    else if (d.model == MODEL_81022)
      pctl = (w[CS_PCTL] & ~(1u << 18)) | ((level0 >> 25) & 1) << 18;
    else if (d.model == MODEL_81300)
      pctl = (level0 & (1u << 25)) ? 0x4001b : 0x1b;
    else
      pctl = 0x1f3;
    w[CS_PCTL] = pctl & row_of(d, CS_PCTL).mask;
  }
  if (d.model == MODEL_74711) {
    w[CS_DSPBAR] = 0;
    w[CS_DSPACR] = 0x100;
    w[CS_PIPE_WIN_DELAY0] = w[CS_PIPE_WIN_DELAY1] = 0;
  }
  for (int i = 0; i < 8; i++) w[CS_M0 + i] = 0xffff;
  w[CS_SR] = 0x300;
  sim_bus_write(d, 0xfffe, 0xffff, 1);
  // omr from the mode pins A, B and (beyond the base core) C.
  uint32_t mode = d.sig[SIG_MODE];
  uint32_t omr = mode & 3;
  if (!d.cc.v1 && (mode & 4)) omr |= 0x10;
  if (d.model == MODEL_81044 || d.model == MODEL_81044ROM) omr |= 4;
  w[CS_OMR] = omr & row_of(d, CS_OMR).mask;
  take_map_omr(d, w[CS_OMR]);
  w[CS_IRQ_NMI] = w[CS_IRQ_ILLEGAL] = w[CS_IRQ_STACK] = w[CS_IRQ_TRACE] = w[CS_IRQ_SWI] = 0;
  w[CS_TRACE_LATCH] = 0;
  bool e000 = d.model == MODEL_81000 || d.model == MODEL_81011 || d.model == MODEL_81022 ||
              d.model == MODEL_74711 || d.model == MODEL_81300;
  uint32_t start = e000 && (w[CS_OMR] & 0x13) == 2 ? 0xe000 : 0;
  w[CS_PIPE_FETCH] = w[CS_PIPE_NEXT_PC] = start;
  w[CS_PC] = start;
  core_mark_changed(d, CS_PC);
  core_mark_changed(d, CS_OMR);
  d.inst->pc = start;
  w[CS_PIPE_EXT_FLAG] = 0;
  w[CS_SP] = 0;
  // Pins: the bus control outputs inactive, the port groups undriven.
  if (d.pin_groups > 0) {
    uint32_t* p = sim_pins_write(d, 0);
    p[3] &= ~0x2f800u;
    p[2] |= 0x106fa00u;
    if (d.model == MODEL_81055) {
      p[3] |= 0x400000;
      p[2] |= 0x400000;
    }
  }
  for (int g : {1, 4})
    if (d.pin_groups > g) {
      uint32_t* p = sim_pins_write(d, g);
      p[1] = p[3] = 0;
    }
  if (d.model == MODEL_81300 && d.pin_groups > 6) {
    uint32_t* p = sim_pins_write(d, 6);
    p[3] &= ~0x27u;
    p[2] |= 0x27u;
  }
  core_restart_pipeline(d);
}

namespace {

void note_changed_hook(core_ctx& c, int row) { core_mark_changed_slow(*static_cast<sim_device*>(c.owner), row, true); }
void note_read_hook(core_ctx& c, int row) { core_mark_read_slow(*static_cast<sim_device*>(c.owner), row); }

}  // namespace

void core_ctx_init(sim_device& d) {
  d.cc.w = d.core;
  d.cc.model_bits = d.type->model_bits;
  d.cc.v1 = core_model_is_v1(d.type->model_bits);
  d.cc.owner = &d;
  d.cc.note_changed = note_changed_hook;
  d.cc.note_read = note_read_hook;
  // The marks that only set bits are made in place (core_mark_changed_fast).
  const sim_group& g = *d.core_group;
  int rows = sim_rows(g);
  for (int r = 0; r < CS_REG_ROWS; r++) {
    const row_links& l = links_of(r);
    core_mark_row& m = d.core_marks[r];
    m.parent = uint8_t(l.parent >= 0 ? l.parent : r);
    m.first = uint8_t(l.first);
    m.parts = uint8_t(l.parts);
    m.mask = r < rows ? g.desc->rows[r].mask : 0;
    bool slow = r >= rows || (r < 64 && ((special_rows >> r) & 1)) || g.desc->rows[r].address;
    for (int i = 0; i < l.parts && !slow; i++) {
      int p = l.first + i;
      slow = p >= rows || ((special_rows >> p) & 1) || g.desc->rows[p].address;
    }
    m.slow = slow;
    // A plain row marks itself and its parent; a composite its parts and
    // itself. A read takes the input stream of the row, or of each part.
    m.bits = uint64_t(1) << r | uint64_t(1) << m.parent;
    m.in_bits = uint64_t(1) << r;
    if (l.parts) {
      m.in_bits = 0;
      for (int i = 0; i < l.parts; i++) m.in_bits |= uint64_t(1) << (l.first + i);
      m.bits |= m.in_bits;
    }
  }
  d.cc.attr = g.attr;
  // Devices of one type share one table: with many devices clocked in
  // turn, the rows a mark reaches stay in the cache.
  static core_mark_row shared[8][CS_REG_ROWS];
  static int shared_count = 0;
  d.cc.marks = d.core_marks;
  for (int k = 0; k <= shared_count && k < 8; k++) {
    if (k == shared_count) {
      memcpy(shared[k], d.core_marks, sizeof d.core_marks);
      shared_count++;
    }
    if (!memcmp(shared[k], d.core_marks, sizeof d.core_marks)) {
      d.cc.marks = shared[k];
      break;
    }
  }
  d.cc.agu_plain = true;
  for (int r = 0; r < 8; r++)
    for (int row : {CS_R0 + r, CS_M0 + r, CS_N0 + r})
      if (d.core_marks[row].slow || d.core_marks[row].parts || d.core_marks[row].parent != row)
        d.cc.agu_plain = false;
}

}  // namespace DSP_NS
