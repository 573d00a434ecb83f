// The help command's pages and listings: the command list, topic pages and
// the listings built from the device model. Everything is printed into the
// session and kept out of the command log.
#include "cmd/help.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/dsp_value.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "cmd/help_text.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

void out(const char* text) { fe_print(text, 1); }

void to_session() {
  if (cur_state) cur_state->view_mode = VIEW_SESSION;
}

// Columns a line takes on the screen: markup characters take none.
int visible_width(const char* s) {
  int n = 0;
  for (const char* p = s; *p; p++) {
    // A $ before a brace makes the brace itself a printed character, so the pair counts as one
    // column; a bare brace counts as none. "{;}comment" is 8 columns wide and "a$}b" is 3.
    if (*p == '$' && (p[1] == '{' || p[1] == '}')) {
      p++;
      n++;
    } else if (*p != '{' && *p != '}') {
      n++;
    }
  }
  return n;
}

// Appends text to a line buffer, never past its end.
void append(char* line, size_t size, const char* text) {
  size_t n = strlen(line);
  if (n + 1 >= size) return;
  snprintf(line + n, size - n, "%s", text);
}

// Pads a line with blanks to the given screen column.
void pad_to(char* line, size_t size, int column) {
  // Two counts run here: w in screen columns decides when to stop, n in bytes guards the buffer.
  // They differ as soon as the line holds markup, so padding by strlen would leave such cells
  // short of their column. A line already at the column gets no blank.
  int w = visible_width(line);
  size_t n = strlen(line);
  while (w < column && n + 1 < size) {
    line[n++] = ' ';
    line[n] = 0;
    w++;
  }
}

// Prints cells so many to a line, each in a column of the given width.
struct cell_printer {
  int per_line;
  int width;
  int used = 0;
  char line[SES_LINE_WIDTH] = "";
  void add(const char* cell) {
    if (used > 0) pad_to(line, sizeof line, used * width);
    append(line, sizeof line, cell);
    if (++used == per_line) flush();
  }
  // add flushes full rows by itself; the caller has to call this after its last cell, or a partly
  // filled row is lost. An empty row prints nothing, so an extra call does no harm.
  void flush() {
    if (used > 0) out(line);
    used = 0;
    line[0] = 0;
  }
};

const char* global_banner() { return cfg_rules.help_banner; }

const char* const general_lines[] = {
    " {;}comment string entry",
    " {Macro filename}",
    "{----------- Other Help Topics ----------------}",
    " {io}    : list of on-chip io registers and their addresses",
    " {map}   : memory map descriptions for various omr settings",
    " {mem}   : memory names with block addresses",
    " {pin}   : list of pin names with index and pin values",
    " {periph}: list of periperhal names with index",
    " {port}  : list of port names with index and mask",
    " {reg}   : list of register names,size, and index by peripheral",
    " {stack} : display of values on device stack",
    " {sym}   : display of debug symbol information",
    nullptr};

// Size of a register in words, as the register listing shows it.
int reg_size_words(const reg_row& r) {
  // A word code of 4 is shown as 3 words, matching the three parts that help_register_page draws
  // for it (8, 24 and 24 bits).
  uint32_t words = r.format & VF_WORDS_MASK;
  return words == 4 ? 3 : words == 2 ? 2 : 1;
}

int group_rows(const reg_group& g) { return g.desc ? g.desc->row_count : 0; }

bool device_running() { return ses_device_runs(); }

}  // namespace

// Lets the printing loops poll for an interrupt: they pass 0 and end on a nonzero result. The
// request is read but not cleared here, so later loops of the same listing end as well.
int help_check_cancel(int n) { return ses_interrupt_request.load() ? -1 : n; }

// ---- command list and topic pages ----

std::vector<std::string> help_page(const cmd_record& c) {
  std::vector<std::string> page;
  for (const char* const* s = c.help; s && *s; s++) {
    // The marks are recognised by address, not by content. One is replaced by the command's syntax
    // lines, indented by two blanks, the other by the lines help_own holds for this page.
    if (*s == help_mark_syntax) {
      for (const char* const* l = c.syntax; l && *l; l++) page.push_back(std::string("  ") + *l);
    } else if (*s == help_mark_own) {
      // The page is compared as a pointer, so commands that share one help array also share these
      // lines; several matching entries are appended in table order.
      for (int i = 0; i < help_own_count; i++)
        if (help_own[i].page == c.help)
          for (const char* const* l = help_own[i].lines; *l; l++) page.emplace_back(*l);
    } else {
      page.emplace_back(*s);
    }
  }
  return page;
}

void help_list_commands() {
  to_session();
  fe_screen_hold();
  out(global_banner());
  for (int i = 0; i < cmd_table_count && help_check_cancel(0) == 0; i++)
    for (const char* const* s = cmd_table[i]->syntax; s && *s; s++) out(*s);
  for (const char* const* s = general_lines; *s && help_check_cancel(0) == 0; s++) out(*s);
  if (cur_ext) {
    for (int i = 0; i < cur_ext->help_count && help_check_cancel(0) == 0; i++) {
      const help_topic& t = cur_ext->help_rows[i];
      if (!t.name || !t.description) continue;
      char line[SES_LINE_WIDTH];
      snprintf(line, sizeof line, " {%s} : %s", t.name, t.description);
      out(line);
    }
  }
  fe_screen_release();
}

// Looks the topic up among the commands first, then in cur_ext, then in the global topics. The
// first hit wins, so a command hides a global topic of the same name. A null topic is searched as
// an empty string.
void help_show_topic(const char* topic) {
  to_session();
  ses_paging_count = 0;
  if (!topic) topic = "";
  const cmd_record* command = nullptr;
  const char* const* lines = nullptr;
  void (*after)(const char* const*) = nullptr;
  for (int i = 0; i < cmd_table_count && !lines; i++)
    if (cmd_table[i]->help && strcmp(cmd_table[i]->topic, topic) == 0) {
      command = cmd_table[i];
      lines = command->help;
    }
  if (!lines && cur_ext) {
    for (int i = 0; i < cur_ext->help_count && !lines; i++) {
      const help_topic& t = cur_ext->help_rows[i];
      if (!t.name || strcmp(t.name, topic) != 0) continue;
      lines = t.producer ? t.producer() : t.lines;
      after = t.after;
    }
  }
  for (int i = 0; i < HELP_GLOBAL_TOPIC_COUNT && !lines; i++)
    if (strcmp(help_global_topics[i].name, topic) == 0) lines = help_global_topics[i].lines;
  if (!lines) {
    out("{Help topic not found}");
    return;
  }
  std::vector<std::string> page;
  if (command) {
    page = help_page(*command);
  } else {
    for (const char* const* s = lines; *s; s++) page.emplace_back(*s);
  }
  fe_screen_hold();
  for (size_t i = 0; i < page.size() && help_check_cancel(0) == 0; i++) out(page[i].c_str());
  fe_screen_release();
  // The hook gets the unexpanded lines and runs once the screen is released, also when an
  // interrupt cut the page short.
  if (after) after(lines);
}

// ---- register page ----

namespace {

// Draws the bits of a value from bit width-1 down to bit 0; words holds the
// value's parts from the most significant one, each of part_bits bits.
void draw_bits(const uint32_t* parts, const int* part_bits, int part_count) {
  int width = 0;
  for (int i = 0; i < part_count; i++) width += part_bits[i];
  // Up to 32 bits get two columns each, a blank and the digit, so 24 bits take 48 columns. Wider
  // values drop the blanks: 56 bits take 57 columns with the leading one, instead of 112.
  const bool spaced = width <= 32;
  char states[160] = "", frame[160] = "", tens[160] = "", units[160] = "";
  size_t n = 0;
  if (!spaced) {
    // A leading column keeps the frame's first dash before the first bit.
    states[n] = ' ';
    frame[n] = '-';
    tens[n] = ' ';
    units[n] = ' ';
    n++;
  }
  // This numbers the whole value downwards across the parts, while b counts within one part. For
  // parts of 8, 24 and 24 bits the first digit is bit 55 and the second part starts at bit 47.
  int bit = width;
  for (int p = 0; p < part_count; p++) {
    for (int b = part_bits[p] - 1; b >= 0; b--) {
      bit--;
      if (spaced) {
        states[n] = ' ';
        frame[n] = '-';
        tens[n] = ' ';
        units[n] = ' ';
        n++;
      }
      states[n] = (parts[p] >> b) & 1 ? '1' : '0';
      // A dot marks the bits whose number is a multiple of 8. The two number lines are read
      // downwards: bit 23 shows 2 above 3.
      frame[n] = bit % 8 == 0 ? '.' : '-';
      tens[n] = char('0' + bit / 10);
      units[n] = char('0' + bit % 10);
      n++;
    }
  }
  states[n] = frame[n] = tens[n] = units[n] = 0;
  append(states, sizeof states, " < Bit States");
  append(tens, sizeof tens, " < Bit Number");
  out(frame);
  out(states);
  out(frame);
  out(tens);
  out(units);
}

// Rounds up to a whole drawing width: a mask of 0x3ff gives 16, and since the caller masks the
// value, the six bits above it are drawn as 0.
int mask_width(uint32_t mask) {
  if (mask <= 0xffu) return 8;
  if (mask <= 0xffffu) return 16;
  if (mask <= 0xffffffu) return 24;
  return 32;
}

}  // namespace

void help_register_page(int group, int row) {
  to_session();
  if (!cur_type || group < 0 || group >= cur_type->group_count) return;
  const reg_group& g = cur_type->groups[group];
  if (!g.desc || row < 0 || row >= g.desc->row_count) return;
  const reg_row& r = g.desc->rows[row];
  char line[SES_LINE_WIDTH];
  char upper[64];
  snprintf(upper, sizeof upper, "%s%s", r.name, g.suffix ? g.suffix : "");
  for (char* p = upper; *p; p++) *p = char(toupper(static_cast<unsigned char>(*p)));
  fe_screen_hold();
  snprintf(line, sizeof line, "{----------- %s: Register ----------}", upper);
  out(line);
  uint32_t address = g.reg_base + r.address;
  if (dev_core_flags(cur_type) & CF_ADDR16) address &= 0xffff;
  // An address of 0 is treated as no address, so the access kind and the X: address are left out.
  if (address != 0) {
    bool rd = r.format & VF_READ, wr = r.format & VF_WRITE;
    const char* access = rd && !wr ? "Read-Only" : wr && !rd ? "Write-Only" : "Read-Write";
    snprintf(line, sizeof line, "%s %s register. X:%04lx", access, g.name,
             static_cast<unsigned long>(address));
  } else {
    snprintf(line, sizeof line, "%s register", g.name);
  }
  out(line);
  // The row's bit-field descriptor: one session line per text line.
  if (r.help) {
    const char* p = r.help;
    while (*p) {
      const char* e = strchr(p, '\n');
      size_t len = e ? size_t(e - p) : strlen(p);
      // An overlong text line is cut to the buffer; p still moves past its newline, so the rest of
      // it is not printed. A newline at the end of the text adds no empty line.
      if (len >= sizeof line) len = sizeof line - 1;
      memcpy(line, p, len);
      line[len] = 0;
      out(line);
      if (!e) break;
      p = e + 1;
    }
  }
  uint32_t words = r.format & VF_WORDS_MASK;
  bool extension = words == 4;
  // On a CF_CLASS32 core a register with word code 4 is neither read nor drawn; its page ends with
  // the text above.
  if (!(extension && (dev_core_flags(cur_type) & CF_CLASS32))) {
    uint32_t v[4] = {};
    if (!dev_reg_read(cur_device, group, row, v)) {
      fe_report_error("Error reading register");
    } else if (words == 4) {
      // extension, middle and low words, most significant first
      uint32_t parts[3] = {v[2] & 0xff, v[1] & WORD24_MASK, v[0] & WORD24_MASK};
      int bits[3] = {8, 24, 24};
      draw_bits(parts, bits, 3);
    } else if (words == 2) {
      uint32_t parts[2] = {v[1] & WORD24_MASK, v[0] & WORD24_MASK};
      int bits[2] = {24, 24};
      draw_bits(parts, bits, 2);
    } else {
      int bits[1] = {mask_width(r.mask)};
      uint32_t parts[1] = {v[0] & r.mask};
      draw_bits(parts, bits, 1);
    }
  }
  fe_screen_release();
}

// ---- hardware stack ----

void help_stack_listing() {
  to_session();
  if (device_running()) {
    fe_report_error("Device is not in debug mode");
    return;
  }
  dev_stack_levels s;
  // A negative result means that nothing can be listed. 0 is an error too, but the levels from
  // s.lowest up are still shown first, and the pointer's error flags are then not reported.
  int walked = dev_stack_walk(cur_device, &s);
  if (walked < 0) {
    fe_report_error("Error reading stack");
    return;
  }
  fe_screen_hold();
  out("SP    SSH     SSL    STACK LEVEL");
  out("-- -------- -------- -----------");
  const int top = int(s.sp & DEV_SP_LEVEL);
  for (int level = DEV_STACK_LEVELS - 1; level >= s.lowest; level--) {
    if (help_check_cancel(0) < 0) break;
    char line[64];
    // line[0] is the opening brace and line[1] to line[3] are blanks; the last of them takes the >
    // of the level the stack pointer is at. Levels above it are printed from line + 1, without the
    // brace, and the columns still line up because a brace takes no width.
    snprintf(line, sizeof line, "{   %08lx %08lx level %02d}", static_cast<unsigned long>(s.ssh[level]),
             static_cast<unsigned long>(s.ssl[level]), level);
    if (level == top) line[3] = '>';
    out(level > top ? line + 1 : line);
  }
  fe_screen_release();
  if (!walked) {
    fe_report_error("Error reading stack");
    return;
  }
  if (s.sp & DEV_SP_UNDERFLOW)
    out("{  STACK POINTER INDICATES STACK UNDERFLOW ERROR  }");
  else if (s.sp & DEV_SP_OVERFLOW)
    out("{  STACK POINTER INDICATES STACK OVERFLOW ERROR  }");
}

// ---- pins, ports, I/O and the operating-mode map ----

void help_pin_listing() {
  to_session();
  if (!cur_type || !cur_inst) return;
  fe_screen_hold();
  out("pin_index port_index:bit_number pin_name1,pin_name2,pin_name3 input_val,output_val");
  cell_printer cells{2, 38};
  int number = 0;
  for (int i = 0; i < cur_type->pin_count && help_check_cancel(0) == 0; i++) {
    const pin_row& p = cur_type->pins[i];
    if (!(p.models & cur_type->model_bits)) continue;
    // Finds the lowest set bit of the mask: 0x10 gives 4. A mask of 0 ends at 31.
    int bit = 0;
    while (bit < 31 && !((p.mask >> bit) & 1)) bit++;
    char entry[SES_LINE_WIDTH];
    snprintf(entry, sizeof entry, "%3d %d:%2d %s", ++number, p.group, bit,
             p.names[0] ? p.names[0] : "");
    for (int k = 1; k < 3; k++)
      if (p.names[k]) {
        append(entry, sizeof entry, ",");
        append(entry, sizeof entry, p.names[k]);
      }
    // Cuts the names so that the states fit into the cell: at most 30 columns, plus four for
    // states such as " {1,H}", stay below the width of 38.
    entry[30] = 0;
    const uint32_t* w = nullptr;
    if (cur_inst->pins && p.group >= 0 && p.group < cur_type->pin_group_count)
      w = cur_inst->pins + size_t(p.group) * PIN_STATE_WORDS;
    const char* in = " {x,";
    const char* outv = "x}";
    // Words 0 and 2 hold the input and output levels, words 1 and 3 tell which of those bits
    // count. A bit that does not count, or a device without pin state, is shown as x.
    if (w) {
      if (w[1] & p.mask) in = (w[0] & p.mask) ? " {1," : " {0,";
      if (w[3] & p.mask) outv = (w[2] & p.mask) ? "H}" : "L}";
    }
    append(entry, sizeof entry, in);
    append(entry, sizeof entry, outv);
    cells.add(entry);
  }
  cells.flush();
  fe_screen_release();
}

void help_port_listing() {
  if (!cur_type) return;
  char line[SES_LINE_WIDTH];
  for (int i = 0; i < cur_type->port_count && help_check_cancel(0) == 0; i++) {
    const port_row& p = cur_type->ports[i];
    snprintf(line, sizeof line, "port:%s, index:%d ,mask:0x%lx", p.name, p.group,
             static_cast<unsigned long>(p.mask));
    out(line);
  }
}

void help_io_listing() {
  to_session();
  if (!cur_type) return;
  fe_screen_hold();
  cell_printer cells{3, 38};
  for (int b = 0; b < cur_type->block_count; b++) {
    const mem_block& blk = cur_type->blocks[b];
    if (!(blk.attributes & 0x10000u)) continue;
    // Going by address and searching the groups for each one lists the registers of a block in
    // address order, whatever order the tables have. Rows without a VF_RW bit are left out.
    for (uint32_t a = blk.low; a <= blk.high && help_check_cancel(0) == 0; a++) {
      for (int gi = 0; gi < cur_type->group_count; gi++) {
        const reg_group& g = cur_type->groups[gi];
        for (int r = 0; r < group_rows(g); r++) {
          const reg_row& row = g.desc->rows[r];
          if (g.reg_base + row.address != a || !(row.format & VF_RW)) continue;
          char cell[SES_LINE_WIDTH];
          snprintf(cell, sizeof cell, "$%04lx %s %s%s", static_cast<unsigned long>(a), g.name,
                   row.name, g.suffix ? g.suffix : "");
          cells.add(cell);
        }
      }
      // For a block that ends at 0xffffffff the loop condition would stay true, as a++ wraps to 0;
      // this leaves before that.
      if (a == 0xffffffffu) break;
    }
  }
  cells.flush();
  fe_screen_release();
}

void help_mode_map() {
  to_session();
  if (!cur_type || !cur_inst) return;
  // Each pair is a block's space code and the memory space to ask space_of_address about. The
  // order of the pairs is the order of the listing: P, X, then Y.
  static const int pairs[][2] = {{15, SP_P}, {14, SP_P},  {12, SP_P},  {290, SP_X}, {19, SP_X},
                                 {20, SP_X}, {291, SP_Y}, {24, SP_Y}, {25, SP_Y}};
  fe_screen_hold();
  char line[SES_LINE_WIDTH];
  for (const auto& pr : pairs) {
    for (int b = 1; b < cur_type->block_count && help_check_cancel(0) == 0; b++) {
      const mem_block& blk = cur_type->blocks[b];
      if (blk.space != pr[0] || (blk.attributes & (0x04000000u | MB_PAGED | MB_EXT_MARK))) continue;
      // A block is enabled when its highest address maps to its own space code and it is not
      // switched out; that one address speaks for the whole block. Without the lookup function the
      // blocks show as disabled.
      bool enabled = false;
      if (cur_type->ops && cur_type->ops->space_of_address &&
          cur_type->ops->space_of_address(pr[1], blk.high) == blk.space)
        enabled = !(cur_inst->blocks && cur_inst->blocks[b].switched_out);
      snprintf(line, sizeof line, "%s  from $%08lx through $%08lx%s", blk.name,
               static_cast<unsigned long>(blk.low), static_cast<unsigned long>(blk.high),
               enabled ? " enabled" : " disabled");
      out(line);
    }
  }
  fe_screen_release();
}

// ---- registers, peripherals, memory and symbols ----

void help_reg_listing() {
  to_session();
  if (!cur_type) return;
  // The error does not end the listing, which takes names, indices and sizes from the tables and
  // reads no register values.
  if (cfg_rules.running_registers_stale && device_running())
    fe_report_error("Device is not in debug mode");
  fe_screen_hold();
  char line[SES_LINE_WIDTH];
  for (int gi = 0; gi < cur_type->group_count && help_check_cancel(0) == 0; gi++) {
    const reg_group& g = cur_type->groups[gi];
    const int n = group_rows(g);
    out("");
    snprintf(line, sizeof line, "peripheral index:%d, name:%s, number of registers:%d", gi, g.name, n);
    out(line);
    // Indices are sorted instead of rows, which leaves the model's table as it is. For a group
    // without a descriptor the count is 0, so the comparison that reads g.desc is not called. At
    // most 128 rows are listed.
    int order[128];
    const int count = std::min(n, 128);
    for (int i = 0; i < count; i++) order[i] = i;
    std::sort(order, order + count,
              [&](int a, int b) { return strcmp(g.desc->rows[a].name, g.desc->rows[b].name) < 0; });
    cell_printer cells{4, 20};
    for (int i = 0; i < count; i++) {
      const reg_row& r = g.desc->rows[order[i]];
      char cell[SES_LINE_WIDTH];
      snprintf(cell, sizeof cell, "%s%s, #%d, sz:%d", r.name, g.suffix ? g.suffix : "", int(r.index),
               reg_size_words(r));
      cells.add(cell);
    }
    cells.flush();
  }
  fe_screen_release();
}

void help_periph_listing() {
  to_session();
  if (!cur_type) return;
  fe_screen_hold();
  char line[SES_LINE_WIDTH];
  for (int gi = 0; gi < cur_type->group_count && help_check_cancel(0) == 0; gi++) {
    const reg_group& g = cur_type->groups[gi];
    snprintf(line, sizeof line, "peripheral index:%d, name:%s, registers:%d, port index:%d, port mask:0x%lx",
             gi, g.name, group_rows(g), g.port_index, static_cast<unsigned long>(g.port_mask));
    out(line);
  }
  fe_screen_release();
}

void help_mem_listing() {
  to_session();
  if (!cur_type) return;
  fe_screen_hold();
  char line[SES_LINE_WIDTH];
  for (int b = 0; b < cur_type->block_count && help_check_cancel(0) == 0; b++) {
    const mem_block& blk = cur_type->blocks[b];
    const char* text = nullptr;
    if (cur_ext && blk.space >= 0 && blk.space < DEV_SPACE_CODES) text = cur_ext->space_texts[blk.space];
    const char* mark = (blk.attributes & 0x04000000u) ? "      (reserved)" : "";
    // Both ends are reduced by the block's address mask: with a mask of 0xffff, 0x10100 is shown
    // as 100.
    snprintf(line, sizeof line, "%s:%lx..%lx, %s%s", blk.name,
             static_cast<unsigned long>(blk.low & blk.address_mask),
             static_cast<unsigned long>(blk.high & blk.address_mask), text ? text : "", mark);
    out(line);
  }
  fe_screen_release();
}

void help_sym_listing() {
  to_session();
  fe_screen_hold();
  out("{     -------------- Symbol Table Dump --------------}");
  char line[SES_LINE_WIDTH];
  int pos = 0;
  // src_label_line takes a position and returns the next one. 0 starts the walk and also marks its
  // end, so the result is tested before the line is printed.
  while (help_check_cancel(0) == 0) {
    line[0] = 0;
    pos = src_label_line(pos, line, int(sizeof line));
    if (pos == 0) break;
    out(line);
  }
  fe_screen_release();
}

}  // namespace DSP_NS
