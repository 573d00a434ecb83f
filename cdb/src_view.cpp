// The source and assembly views of a device: one screen of source lines or
// disassembled program words around the program counter (or where the list
// command put them), headed by a status line that tells where the program
// counter stands. The rows go to the front end in one buffer shared by all
// devices.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "base/text.h"
#include "cdb/cdb.h"
#include "cdb/cdb_view.h"
#include "cdb/coff.h"
#include "isa/dis.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

constexpr int VIEW_ROWS = 100;
constexpr int VIEW_COLS = 256;       // characters of a row, its end not counted
constexpr int SRC_TEXT_MAX = 160;    // characters taken of one source line
constexpr int ASM_ROW_WORDS = SRC_ASM_WORDS;  // words handed to the disassembler per row
constexpr int ASM_WORDS_PER_ROW = 8; // words read per row in the one transfer
constexpr int NOTE_CUT = 47;         // characters of each operand's label text

fe_view_row view_rows[VIEW_ROWS];

int view_row_count() {
  int r = ses_rows();
  return r < 1 ? 1 : r > VIEW_ROWS ? VIEW_ROWS : r;
}

int view_width() { return scr_cols < 1 ? 1 : scr_cols > VIEW_COLS ? VIEW_COLS : scr_cols; }

// Row r becomes the text, cut at the screen width and padded with blanks.
void set_row(int r, const char* text) {
  int w = view_width(), n = 0;
  for (; n < w && text[n]; n++) view_rows[r][n] = text[n];
  for (; n < w; n++) view_rows[r][n] = ' ';
  view_rows[r][n] = 0;
}

void blank_rows(int from) {
  for (int r = from; r < view_row_count(); r++) set_row(r, "");
}

int view_file() {
  coff_info* ci = coff_current();
  return ci ? ci->view_file : -1;
}

void set_view_file(int file) {
  coff_info* ci = coff_current();
  if (ci) ci->view_file = file;
}

const src_file* source_file(int file) {
  coff_info* ci = coff_current();
  if (!ci || file < 0 || file >= ci->src_file_count) return nullptr;
  return &ci->src_files[file];
}

// At most the last n characters of a name.
const char* tail(const char* name, size_t n) {
  size_t len = strlen(name);
  return len > n ? name + len - n : name;
}

// The mark of the program counter's row; a running device shows where it
// was started.
const char* pc_mark() {
  return cfg_rules.running_registers_stale && cur_state->running ? " >" : "=>";
}

// Two space codes name the same memory at an address.
bool same_space(int a, int b, uint32_t address) {
  return a == b || coff_concrete_space(a, address) == coff_concrete_space(b, address);
}

uint32_t block_mask(int b) {
  if (b < 0) return 0xffffffffu;
  uint32_t m = cur_type->blocks[b].address_mask;
  return (dev_core_flags(cur_type) & CF_ADDR16) ? m & 0xffff : m;
}

// ---------------------------------------------------------------- status

// Everything of the status line after its view part: where pc stands.
void pc_part(uint32_t pc, int space, char* out, size_t size) {
  const char* file = tail(coff_file_name_at(pc, space), 20);
  int line = coff_line_number_at(pc, space);
  if (line < 0) line = 0;
  int local = 0;
  int l = coff_label_before(pc, space, &local);
  const char* label = "no_label";
  char offset[24] = "";
  if (l > 0) {
    label = coff_symbol_name(l);
    uint32_t value = coff_current()->sym_table[l].value;
    if (pc != value) snprintf(offset, sizeof offset, "+%lu", static_cast<unsigned long>(pc - value));
  }
  char macro[32] = "";
  int bm = coff_macro_at(pc, space);
  if (bm >= 0) snprintf(macro, sizeof macro, " macro:%.12s", coff_symbol_name(bm));
  size_t n = 0;
  const char* block = coff_block_name(coff_block_at(pc, space), &n);
  char section[16];
  if (n == 0)
    snprintf(section, sizeof section, "global");
  else
    snprintf(section, sizeof section, "%.*s", int(n < 12 ? n : 12), block);
  snprintf(out, size, "pc=%.20s@%lu %s:$%lx <%s%.12s%s>%s section:%.12s", file, static_cast<unsigned long>(line),
           coff_space_name(space), static_cast<unsigned long>(pc), local ? "_" : "", label, offset, macro, section);
}

void format_status_line() {
  char text[VIEW_COLS + 1];
  src_status_text(cur_state->view_mode == VIEW_ASM, view_file(), cur_state->view_first_line, text, sizeof text);
  set_row(0, text);
  // Kept out of the command log: a status line is no command to replay.
  if (cur_state->log_status_line && cur_state->session_log) fe_print_raw(text, 1);
}

// ---------------------------------------------------------------- source

void format_source_lines(int first, int file, int marked_line, int marked_file) {
  const src_file* sf = source_file(file);
  char path[LINE_MAX_CHARS];
  FILE* f = sf && sf->line_slots > 0 && path_find_file(sf->name, nullptr, path) ? path_open_regular(path, "rb") : nullptr;
  if (!f) {
    blank_rows(1);
    return;
  }
  // One row text for every row: a line of tabs grows far past a row.
  static std::string row;
  int rows = view_row_count();
  for (int r = 1; r < rows; r++) {
    int l = first + r - 1;
    if (l < 1 || l >= sf->line_slots) {
      set_row(r, "");
      continue;
    }
    const char* mark = marked_line > 0 && l == marked_line && file == marked_file ? pc_mark() : "  ";
    char head[16];
    snprintf(head, sizeof head, "%s% 6d ", mark, l);
    row = head;
    src_line_text(f, sf, l, &row);
    set_row(r, row.c_str());
  }
  fclose(f);
}

// Positions the source view for address a (follow) or by offset lines, and
// formats its rows.
void refresh_source_view(int offset, uint32_t a, int space) {
  dbg_state* st = cur_state;
  bool follow = offset == SRC_VIEW_FOLLOW;
  int file = follow ? coff_source_file_at(a, space) : view_file();
  int line = coff_line_number_at(a, space);
  const src_file* sf = source_file(file);
  if (!sf || (follow && line <= 0)) {
    set_view_file(-1);
    blank_rows(1);
    return;
  }
  int m;
  if (!follow)
    m = st->view_first_line + offset + 3;
  else if (file == view_file() && line >= st->view_first_line && line < st->view_last_line)
    m = st->view_first_line + 3;
  else
    m = line;
  set_view_file(file);
  if (m < 1) m = 1;
  // The view does not scroll past the file's end.
  if (m - 3 >= sf->line_slots) m = st->view_first_line + 3;
  st->view_first_line = m >= 4 ? m - 3 : 1;
  st->view_last_line = st->view_first_line + view_row_count() - 1;
  st->view_file_lines = sf->line_slots;
  uint32_t pc = cdb_current_pc();
  format_source_lines(st->view_first_line, file, coff_line_number_at(pc, SP_P), coff_source_file_at(pc, SP_P));
}

// -------------------------------------------------------------- assembly

void format_asm_view(uint32_t pc, int pc_space) {
  dbg_state* st = cur_state;
  int space = int(st->view_space);
  int b = dev_block_for(space, st->view_address);
  if (b < 0) b = dev_block_for(pc_space, pc);
  uint32_t mask = block_mask(b);
  st->view_mask = mask;
  st->view_address &= mask;
  set_view_file(coff_source_file_at(st->view_address, space));
  int rows = view_row_count();
  blank_rows(1);
  src_asm_regs regs;
  if (!src_asm_registers(&regs)) {
    fe_report_error("Error reading register");
    return;
  }
  uint32_t format = b >= 0 ? cur_type->blocks[b].format : VF_W24;
  const char* digits = (format & VF_W32) ? "8" : (format & VF_W24) ? "6" : "4";
  // With bulk transfers the words of the whole screen come in one.
  const int span = rows * ASM_WORDS_PER_ROW;
  uint32_t words[VIEW_ROWS * ASM_WORDS_PER_ROW];
  if (cfg_rules.bulk_transfers &&
      !tgt_read(cur_inst->number, space, st->view_address, span, words)) {
    fe_report_error("Error reading memory");
    return;
  }
  uint32_t a = st->view_address;
  for (int r = 1; r < rows; r++) {
    uint32_t w[ASM_ROW_WORDS] = {};
    if (!cfg_rules.bulk_transfers) {
      // A word that cannot be read disassembles as 0.
      cur_type->ops->read(space, a, ASM_ROW_WORDS, w);
    } else {
      uint32_t pos = (a - st->view_address) & mask;
      for (int i = 0; i < ASM_ROW_WORDS; i++) w[i] = words[(pos + uint32_t(i)) % uint32_t(span)];
    }
    char dis[DIS_TEXT_SIZE + 8], annotation[SRC_ASM_NOTE_SIZE];
    int n = src_asm_instruction(regs, format, w, dis, sizeof dis, annotation, sizeof annotation);
    char label[24], fmt[40], row[2 * VIEW_COLS];
    src_label_column(a, space, label, sizeof label);
    snprintf(fmt, sizeof fmt, "%%s%%0%slx %%s %%s%%s", digits);
    const char* mark = a == pc && same_space(space, pc_space, a) ? pc_mark() : "  ";
    snprintf(row, sizeof row, fmt, mark, static_cast<unsigned long>(a), label, dis, annotation);
    set_row(r, row);
    a = (a + uint32_t(n)) & mask;
  }
  st->view_end = (a - 1) & mask;
}

void refresh_asm_view(int offset, uint32_t a, int space, uint32_t pc, int pc_space) {
  dbg_state* st = cur_state;
  if (offset != SRC_VIEW_FOLLOW)
    st->view_address += uint32_t(offset);
  else if (!(same_space(space, int(st->view_space), a) && a >= st->view_address && a <= st->view_end)) {
    st->view_address = a;
    st->view_space = uint32_t(space);
  }
  format_asm_view(pc, pc_space);
}

// Positions and formats the view of the current mode around address a (or
// by offset), and shows it with its status line when asked.
void refresh(int offset, uint32_t a, int space, bool show) {
  uint32_t pc = cdb_current_pc();
  int pc_space = SP_P;
  if (cur_state->view_mode == VIEW_ASM)
    refresh_asm_view(offset, a, space, pc, pc_space);
  else
    refresh_source_view(offset, a, space);
  if (!show) return;
  format_status_line();
  fe_show_view(view_rows);
}

}  // namespace

void src_refresh_view(int offset) {
  if (!cur_inst || !cur_state || !cur_type) return;
  uint32_t pc = cdb_current_pc();
  int mode = cur_state->view_mode;
  refresh(offset, pc, SP_P, mode == VIEW_ASM || mode == VIEW_SOURCE);
}

void src_show_at(uint32_t address, int space) {
  if (!cur_inst || !cur_state || !cur_type) return;
  refresh(SRC_VIEW_FOLLOW, address, space, true);
}

const fe_view_row* src_view_rows() { return view_rows; }

void src_status_text(bool asm_view, int file, int first_line, char* out, size_t size) {
  char where[160];
  pc_part(cdb_current_pc(), SP_P, where, sizeof where);
  const src_file* shown = source_file(file);
  if (asm_view)
    snprintf(out, size, "asm:%s:$%lx %s", coff_space_name(int(cur_state->view_space)),
             static_cast<unsigned long>(cur_state->view_address), where);
  else if (shown)
    snprintf(out, size, "src:%.20s@%lu %s", tail(shown->name, 20), static_cast<unsigned long>(first_line), where);
  else
    snprintf(out, size, "no_source_file %s", where);
}

void src_line_text(FILE* f, const src_file* sf, int l, std::string* out) {
  if (!sf || l < 1 || l >= sf->line_slots || fseek(f, long(sf->line_start[l]), SEEK_SET) != 0) return;
  size_t column = 0;
  for (int taken = 0; taken < SRC_TEXT_MAX; taken++) {
    int c = fgetc(f);
    if (c == EOF || c == '\n' || c == '\r' || c == 0) break;
    if (c == '\t') {
      do {
        out->push_back(' ');
        column++;
      } while (column % 8 != 0);
    } else {
      out->push_back(char(c));
      column++;
    }
  }
}

void src_label_column(uint32_t address, int space, char* out, size_t size) {
  int local = 0;
  int l = coff_label_before(address, space, &local);
  if (l <= 0) {
    snprintf(out, size, "%13s", "");
    return;
  }
  char name[16];
  snprintf(name, sizeof name, "%s%.8s", local ? "_" : "", coff_symbol_name(l));
  uint32_t off = address - coff_current()->sym_table[l].value;
  if (off)
    snprintf(out, size, "%8.8s+%04lu", name, static_cast<unsigned long>(off));
  else
    snprintf(out, size, "%8.8s     ", name);
}

size_t src_operand_labels(const dis_snapshot* snap, uint32_t flags, char* out, size_t size, size_t cut) {
  // The order in which the operands are named.
  static const struct {
    uint32_t flag;
    int space;
    int word;
  } notes[] = {{DIS_OP_P, SP_P, DIS_SNAP_P},        {DIS_OP_X, SP_X, DIS_SNAP_X},
               {DIS_OP_P_SECOND, SP_P, DIS_SNAP_X}, {DIS_OP_Y, SP_Y, DIS_SNAP_Y},
               {DIS_OP_L, SP_L, DIS_SNAP_X},        {DIS_OP_Y_IN_X, SP_Y, DIS_SNAP_X},
               {DIS_OP_X_IN_Y, SP_X, DIS_SNAP_Y},   {DIS_OP_P_THIRD, SP_P, DIS_SNAP_Y}};
  size_t len = 0;
  if (size) out[0] = 0;
  for (const auto& note : notes) {
    if (!(flags & note.flag)) continue;
    char piece[LINE_MAX_CHARS];
    snprintf(piece, sizeof piece, "%s", coff_address_text(note.space, snap->w[note.word]));
    if (cut && cut < sizeof piece) piece[cut] = 0;
    fmt_append(out, size, &len, piece);
  }
  return len;
}

int src_asm_registers(src_asm_regs* r) {
  r->sr = r->omr = 0;
  return dev_reg_read_named("sr", &r->sr) && dev_reg_read_named("omr", &r->omr) && dev_dis_snapshot(&r->snap) ? 1 : 0;
}

int src_asm_instruction(const src_asm_regs& r, uint32_t format, const uint32_t* words, char* text,
                        size_t text_size, char* note, size_t note_size) {
  uint32_t wmask = (format & VF_W32) ? 0xffffffffu : (format & VF_W24) ? WORD24_MASK : 0xffffu;
  uint32_t w[SRC_ASM_WORDS];
  for (int i = 0; i < SRC_ASM_WORDS; i++) w[i] = words[i] & wmask;
  dis_snapshot snap = r.snap;
  char dis[DIS_TEXT_SIZE + 8] = "";
  int n = cur_ext && cur_ext->dis_line ? cur_ext->dis_line(w, dis, r.sr, r.omr, &snap) : 1;
  if (n <= 0) n = 1;
  snprintf(text, text_size, "%s", dis);
  uint32_t flags = cur_ext && cur_ext->dis_line ? snap.w[DIS_SNAP_FLAGS] : 0;
  char notes[SRC_ASM_NOTE_SIZE];
  if (note_size) note[0] = 0;
  if (src_operand_labels(&snap, flags, notes, sizeof notes, NOTE_CUT) > 0) snprintf(note, note_size, " ;%s", notes);
  return n;
}

}  // namespace DSP_NS
