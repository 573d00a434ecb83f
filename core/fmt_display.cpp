// The display of a device: register grid, memory lines and the instruction
// at the program counter, with the choice of what is shown.
#include <cstdio>
#include <cstring>

#include "base/dsp_value.h"
#include "base/fe.h"
#include "base/rmap.h"
#include "base/session.h"
#include "base/text.h"
#include "cdb/cdb.h"
#include "core/fmt.h"
#include "model/access.h"
#include "model/device.h"

namespace DSP_NS {

// Chooses which registers and memory of the current device are shown, and prints them.
// fmt_display_refresh turns modes and access marks into the RFL_SHOWN bits and each block's shown
// map; fmt_display_enabled then prints from these, so calling it alone repeats the last choice
// with freshly read values. Output runs in the order registers, memory, watch list, instruction at
// the program counter. A display_pager passed through the register and memory printers counts
// lines and carries the user's interrupt. A failed read in either printer ends the display early.
void (*fmt_watch_printer)() = nullptr;

// Block attribute: the block records recent accesses (simulator).
constexpr uint32_t MB_ACCESS_MARKS = 0x2000;

void fmt_display_refresh(int with_watches) {
  if (!cur_type || !cur_state || !cur_state->group_marks_) return;
  for (int g = 0; g < cur_type->group_count; g++) {
    const reg_group_desc* d = cur_type->groups[g].desc;
    uint32_t* flags = cur_state->group_marks_[g].row_flags;
    if (!flags) continue;
    for (int r = 0; r < d->row_count; r++) {
      // Hidden rows are skipped before their flags are touched, so an RFL_SHOWN bit they already
      // have stays as it is.
      if (d->rows[r].format & VFMT_HIDDEN) continue;
      uint32_t f = flags[r];
      // RFL_MODE_ON shows the row regardless of marks, while the read and write modes need the
      // matching mark. Flags 0x40020, read mode plus accessed, become 0x40820; 0x80020, read mode
      // plus changed, does not get the bit.
      bool shown = (f & RFL_MODE_ON) || ((f & RFL_MODE_READ) && (f & RFL_ACCESSED)) ||
                   ((f & RFL_MODE_WRITE) && (f & RFL_CHANGED));
      flags[r] = shown ? f | RFL_SHOWN : f & ~RFL_SHOWN;
    }
  }
  fmt_mark_memory();
  fmt_display_enabled(with_watches);
}

// The block's address mask, cut to 16 bits on CF_ADDR16 cores just as fmt_disasm_line cuts it:
// 0xffffff becomes 0xffff.
static uint32_t block_top(const mem_block& b) {
  uint32_t k = b.address_mask;
  if (dev_core_flags(cur_type) & CF_ADDR16) k &= 0xffff;
  return k;
}

void fmt_mark_memory() {
  if (!cur_type || !cur_state || !cur_state->block_marks) return;
  for (int b = 0; b < cur_type->block_count; b++) {
    block_display& bd = cur_state->block_marks[b];
    uint32_t k = block_top(cur_type->blocks[b]);
    // The whole map is cleared first; otherwise addresses marked for an earlier display would stay
    // shown.
    rmap_set(&bd.shown_map, 0, 0xffffffffu, 0xffffffffu, 0);
    for (const rmap_node* n = bd.mode_map; n; n = n->next)
      if (n->value == 1) rmap_set(&bd.shown_map, n->first, n->last, k, 1);
    if (!(cur_type->blocks[b].attributes & MB_ACCESS_MARKS)) continue;
    // Recent reads show in read modes, recent writes highlighted in write modes.
    const access_ring* rings[2] = {&bd.reads, &bd.writes};
    for (int w = 0; w < 2; w++) {
      const access_ring& r = *rings[w];
      const uint32_t shown = access_ring_shown(r);
      // The count can exceed the ring, which holds no more than ACCESS_RING entries, so it is
      // capped to visit each slot at most once.
      uint32_t count = shown < uint32_t(ACCESS_RING) ? shown : uint32_t(ACCESS_RING);
      for (uint32_t i = 0; i < count; i++) {
        // Walks backwards from the ring position. ACCESS_RING is added first so that the unsigned
        // index cannot drop below zero: in a ring of 8 at position 2, step 3 gives (2 + 8 - 3) % 8
        // = 7.
        uint32_t a = r.entry[(access_ring_pos(r) + ACCESS_RING - i) % ACCESS_RING].address;
        uint32_t mode = rmap_get(bd.mode_map, a);
        if (w == 0 && (mode == 2 || mode == 3)) rmap_set(&bd.shown_map, a, a, k, 1);
        // Writes are handled after reads, so in mode 3 an address that was both read and written
        // ends with 2, the value print_memory puts in braces.
        if (w == 1 && (mode == 1 || mode == 3 || mode == 4)) rmap_set(&bd.shown_map, a, a, k, 2);
      }
    }
  }
}

namespace {

// Line counting of one display: a page end refreshes the session and asks
// for an interrupt.
struct display_pager {
  int lines = 0;
  bool session = false;
  bool stop = false;
  // Nothing happens until a full page has been printed: with 24 rows, the 24th line resets the
  // count and polls for an interrupt. stop is not cleared again, so the printing loops that test
  // it all wind down.
  void printed() {
    if (++lines < ses_rows()) return;
    lines = 0;
    if (session) {
      fe_refresh();
      fe_screen_hold();
    }
    if (fe_check_interrupt()) stop = true;
  }
};

// Adds at most what fits before the end mark: with size 1024 and 1020 characters used, a request
// for 5 blanks adds 3. A zero or negative count adds none, which lets callers pass a plain
// difference of widths. *len must be below size.
void line_pad(char* line, size_t size, size_t* len, int blanks) {
  if (blanks > 0 && *len + 1 < size) {
    size_t n = size - 1 - *len;
    if (size_t(blanks) < n) n = size_t(blanks);
    memset(line + *len, ' ', n);
    *len += n;
  }
  line[*len] = 0;
}

// The order settles rows with several radix bits, hexadecimal first. RFL_FRAC is not tested
// because fractional is also the result when no radix bit is set.
int radix_of_flags(uint32_t f) {
  if (f & RFL_HEX) return RADIX_HEX;
  if (f & RFL_DEC) return RADIX_DEC;
  if (f & RFL_UNS) return RADIX_UNS;
  return RADIX_FRAC;
}

// The grid of every group; false when a register could not be read.
bool print_registers(display_pager& pg) {
  if (!cur_ext || !cur_ext->layouts || !cur_state->group_marks_) return true;
  for (int g = 0; g < cur_type->group_count && !pg.stop; g++) {
    const group_layout& lay = cur_ext->layouts[g];
    const reg_group& grp = cur_type->groups[g];
    const uint32_t* flags = cur_state->group_marks_[g].row_flags;
    if (!flags || !lay.cells) continue;
    // A group without a shown register prints no line.
    bool shows = false;
    for (int r = 0; r < grp.desc->row_count && !shows; r++) shows = flags[r] & RFL_SHOWN;
    if (!shows) continue;
    char line[1024];
    size_t len = 0;
    bool any = false;
    line[0] = 0;
    // Runs one step past the last cell so that the final line is printed even without an end cell
    // (row -2). The count is compared first, so that extra step does not read a cell.
    for (int c = 0; c <= lay.count && !pg.stop; c++) {
      bool end = c == lay.count || lay.cells[c].row == -2;
      if (end) {
        if (any && fmt_trim_line(line) >= 0 && line[0]) {
          fe_print(line, 1);
          pg.printed();
        }
        len = 0;
        line[0] = 0;
        any = false;
        continue;
      }
      const reg_layout_cell& cell = lay.cells[c];
      int row = cell.row;
      // A cell without a shown register still takes its width in blanks, which keeps the registers
      // to its right in their columns.
      if (row < 0 || row >= grp.desc->row_count || !(flags[row] & RFL_SHOWN)) {
        line_pad(line, sizeof line, &len, cell.width);
        continue;
      }
      char name[64], value[64];
      size_t nlen = 0;
      name[0] = 0;
      fmt_append(name, sizeof name, &nlen, grp.desc->rows[row].name);
      if (grp.suffix) fmt_append(name, sizeof name, &nlen, grp.suffix);
      // A failed read gives up the whole grid, and the line being built is not printed.
      if (!fmt_register_value(g, row, radix_of_flags(flags[row]), value, sizeof value)) return false;
      // The value gets what the name and the "=" leave. With width 14 and name width 4 that is 9,
      // so a value of 7 characters gets 2 blanks in front.
      int vw = cell.width - cell.name_width - 1;
      int vlen = int(strlen(value));
      // the name right-aligned in its width, then "="
      line_pad(line, sizeof line, &len, cell.name_width - int(nlen));
      fmt_append(line, sizeof line, &len, name);
      fmt_append(line, sizeof line, &len, "=");
      line_pad(line, sizeof line, &len, vw - vlen);
      // The braces are markup for fe_print, so they are not counted in the padding above.
      if (flags[row] & RFL_CHANGED) {
        fmt_append(line, sizeof line, &len, "{");
        fmt_append(line, sizeof line, &len, value);
        fmt_append(line, sizeof line, &len, "}");
      } else {
        fmt_append(line, sizeof line, &len, value);
      }
      any = true;
    }
  }
  return true;
}

// The words of one shown range come in one transfer.
struct read_ahead_scope {
  // Tied to scope so that the read-ahead also ends when print_memory returns on a failed read or
  // breaks out on an interrupt.
  read_ahead_scope(int space, uint32_t first, uint32_t last) { dev_read_ahead(space, first, last); }
  ~read_ahead_scope() { dev_read_ahead_end(); }
};

// The memory lines of every block; false when a read failed.
bool print_memory(display_pager& pg) {
  if (!cur_state->block_marks) return true;
  for (int b = 0; b < cur_type->block_count && !pg.stop; b++) {
    const mem_block& mb = cur_type->blocks[b];
    const rmap_node* shown = cur_state->block_marks[b].shown_map;
    int v = mb.space >= 0 && mb.space < DEV_SPACE_CODES && cur_ext ? cur_ext->display_widths[mb.space] : 15;
    if (v <= 0) v = 15;
    // Labels need a line for each value; otherwise values up to 16 columns wide go four to a line
    // and wider ones two.
    int per_line = cur_state->show_labels ? 1 : v <= 16 ? 4 : 2;
    char line[1024];
    size_t len = 0;
    bool open = false;
    int values = 0;
    for (const rmap_node* n = shown; n && !pg.stop; n = n->next) {
      if (!n->value) continue;
      uint32_t a = n->first;
      read_ahead_scope ahead(mb.space, n->first, n->last);
      for (;;) {
        if (!open) {
          char at[32];
          dev_format_address(a, at, sizeof at);
          len = 0;
          line[0] = 0;
          char head[96];
          size_t hlen = 0;
          head[0] = 0;
          fmt_append(head, sizeof head, &hlen, mb.name);
          fmt_append(head, sizeof head, &hlen, ":$");
          fmt_append(head, sizeof head, &hlen, at);
          fmt_append(head, sizeof head, &hlen, "=");
          fmt_append(line, sizeof line, &len, head);
          open = true;
          values = 0;
        }
        int tag = dev_address_tag(b, a);
        char value[96];
        int step = dev_format_memory_value(mb.space, a, tag ? tag : 3, value, sizeof value);
        // The step is also the distance to the next address, so a value that is not positive both
        // signals the failed read and could not move the loop forward.
        if (step <= 0) return false;
        line_pad(line, sizeof line, &len, v - int(strlen(value)));
        if (n->value == 2) {
          fmt_append(line, sizeof line, &len, "{");
          fmt_append(line, sizeof line, &len, value);
          fmt_append(line, sizeof line, &len, "}");
        } else {
          fmt_append(line, sizeof line, &len, value);
        }
        if (cur_state->show_labels) fmt_append(line, sizeof line, &len, coff_address_text(mb.space, a));
        values++;
        bool range_end = a >= n->last;
        uint32_t next = a + uint32_t(step);
        // A step that passes the end of the range, or wraps past the top of the address space, is
        // pulled back to the last address. As a is still below it here, the loop moves forward and
        // ends there.
        if (!range_end && (next > n->last || next < a)) next = n->last;
        // Single-step values break at multiples of per_line, not after a count. With 4 per line, a
        // range starting at 0x12 prints two values, then the next line starts at 0x14. Larger
        // steps may not hit such multiples, so they are counted.
        bool line_end = step > 1 ? values >= per_line : next % uint32_t(per_line) == 0;
        if (range_end) {
          const rmap_node* after = n->next;
          // A shown range that starts right after this one continues the same line, so a
          // highlighted write does not split its neighbours. The test for 0xffffffff is needed
          // because last + 1 would wrap to 0 there.
          bool joined = after && after->value && after->first == n->last + 1 && n->last != 0xffffffffu;
          if (!joined) line_end = true;
        }
        if (line_end) {
          fe_print(line, 1);
          open = false;
          pg.printed();
          if (pg.stop) break;
        }
        if (range_end) break;
        a = next;
      }
      if (fe_check_interrupt()) pg.stop = true;
    }
    if (open && !pg.stop) {
      fe_print(line, 1);
      pg.printed();
    }
    if (fe_check_interrupt()) pg.stop = true;
  }
  return true;
}

}  // namespace

// Prints a line, in two pieces when it is wider than the console.
void fmt_print_wide(const char* text, int width, bool markup) {
  void (*print)(const char*, int) = markup ? fe_print : fe_print_raw;
  size_t n = strlen(text);
  size_t w = width > 0 ? size_t(width) : n;
  if (n <= w || w == 0) {
    print(text, 1);
    return;
  }
  char first[512];
  snprintf(first, sizeof first, "%.*s", int(w < sizeof first ? w : sizeof first - 1), text);
  print(first, 1);
  // The rest is not split again: at width 80, a line of 200 characters comes out as 80 and then
  // 120.
  print(text + w, 1);
}

void fmt_display_enabled(int with_watches) {
  if (!cur_inst || !cur_type || !cur_state) return;
  display_pager pg;
  pg.session = cur_state->view_mode == VIEW_SESSION;
  if (pg.session) fe_screen_hold();
  // Memory is not tried once a register read has failed. An interrupt is not a failure: both
  // printers return true after it, so the watch list and the instruction line still follow.
  bool ok = print_registers(pg) && print_memory(pg);
  if (ok) {
    if (with_watches && fmt_watch_printer) fmt_watch_printer();
    char text[512];
    // A negative result means the line could not be built, and the text may then be only partly
    // filled, so it is not printed. Markup is left off, so braces in the disassembly come out as
    // they are.
    if (fmt_disasm_line(SP_P, cur_inst->pc, text, sizeof text, 0) >= 0) fmt_print_wide(text, scr_cols);
  }
  // Reached on every path after the hold above, including failed reads, so the hold taken at the
  // start gets its release.
  if (pg.session) fe_screen_release();
}

}  // namespace DSP_NS
