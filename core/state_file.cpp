// The session state file. One set of routines describes each section for
// both directions: writing prints the fields, reading parses the same fields
// with every value range-checked. A load reads the whole file twice: the
// first pass only checks it (nothing changes when it is bad), the second
// rebuilds the devices.
#include "core/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cdb/cdb.h"
#include "cdb/cio.h"
#include "base/alloc.h"
#include "base/mem_page.h"
#include "core/mem_image.h"
#include "core/brk.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "core/io_file.h"
#include "core/prof_hooks.h"
#include "base/rmap.h"
#include "base/session.h"
#include "core/watch.h"
#include "platform/rewrite.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"
#include "base/paths.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

constexpr int MARK_INCOMPLETE = 708;
constexpr int MARK_COMPLETE = 711;
constexpr uint32_t CF_HW_STACK = 0x1000000u;  // cores whose stack is not in the file
constexpr int STACK_LEVELS = DEV_STACK_LEVELS;
constexpr int CHUNK = 256;                    // addresses per memory transfer
constexpr int TEXT_MODES = 20;

// Sane limits of the counts a file may give.
constexpr int32_t MAX_PATH_LIST = 65536;
constexpr int32_t MAX_RECORDS = 100000;     // breakpoints, watch items, stream records
constexpr int32_t MAX_RANGE_NODES = 1 << 20;
constexpr int32_t MAX_HOST_FILES = 4096;
constexpr int32_t MAX_LINE_COUNT = 100000;
constexpr int32_t MAX_TREE_NODES = 65536;

const state_file_layout& lay = state_layout;

enum sf_result { SF_OK = 0, SF_BAD = 1, SF_HALT = 2 };

// The memory words of a file as its check read them, block after block, and
// where the text of each block's words ends: the load writes them from here
// instead of reading them again.
// Only the words the link reaches are kept; without memory for them the
// load reads the text again.
struct kept_words {
  // (not a vector: its growth and zero fill cost more than the reading
  // under the sanitizers, which copy word by word)
  std::unique_ptr<uint32_t[]> words;
  size_t size = 0, room = 0;
  std::vector<long> ends;
  size_t at = 0;     // next word to write
  size_t block = 0;  // next block
  bool off = false;  // nothing kept
};

struct sf_io {
  FILE* f;
  int reading;
  int apply;       // reading: 0 checks only, 1 rebuilds
  int bad;         // reading: the file is bad; writing: a write failed
  int halt;        // a device write failed while rebuilding
  kept_words* kept = nullptr;
};

// ---- reading primitives ----

int next_char(sf_io* io) { return getc_unlocked(io->f); }

void skip_space(sf_io* io) {
  int c;
  while ((c = next_char(io)) != EOF && isspace(c)) {}
  if (c != EOF) ungetc(c, io->f);
}

// Character classes of the number scanner: a digit's value, then blanks,
// then the rest (EOF among them, as byte 255).
constexpr uint8_t CH_BLANK = 16, CH_OTHER = 17;
struct char_classes {
  uint8_t of[256];
  constexpr char_classes() : of{} {
    for (int c = 0; c < 256; c++) of[c] = CH_OTHER;
    for (int c = '0'; c <= '9'; c++) of[c] = uint8_t(c - '0');
    for (int c = 'a'; c <= 'f'; c++) of[c] = uint8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; c++) of[c] = uint8_t(c - 'A' + 10);
    for (int c : {' ', '\n', '\r', '\t'}) of[c] = CH_BLANK;
  }
};
constexpr char_classes chars;
inline unsigned char_class(int c) { return chars.of[c & 0xff]; }

// A number token: an optional sign and digits of the base. Values beyond
// 2^40 are refused here, every caller's range being far smaller. Memory
// blocks make these most of a file: the blank ending a token is taken with
// it (every reader skips blanks first), so that only a token ended by
// something else puts its last character back.
bool read_token(sf_io* io, int hex, long long* out) {
  if (io->bad) return false;
  FILE* f = io->f;
  int c = getc_unlocked(f);
  while (char_class(c) == CH_BLANK) c = getc_unlocked(f);
  bool neg = c == '-';
  if (neg) c = getc_unlocked(f);
  const unsigned base = hex ? 16 : 10;
  long long v = 0;
  int digits = 0;
  for (unsigned d; (d = char_class(c)) < base; c = getc_unlocked(f)) {
    v = v * base + d;
    if (v > (1LL << 40)) {
      io->bad = 1;
      return false;
    }
    digits++;
  }
  if (c != EOF && c != ' ' && c != '\n') ungetc(c, f);
  if (digits == 0) {
    io->bad = 1;
    return false;
  }
  *out = neg ? -v : v;
  return true;
}

// n memory words: hexadecimal tokens of at most 32 bits, as sx_hex reads
// them one by one. The blocks' words are most of a file, so these are read
// in one tight loop (kept out of the fuzz targets' coverage, whose every
// path any block takes).
bool read_hex_words(sf_io* io, uint32_t* out, int n) {
  if (io->bad) return false;
  FILE* f = io->f;
  for (int i = 0; i < n; i++) {
    int c = getc_unlocked(f);
    while (char_class(c) == CH_BLANK) c = getc_unlocked(f);
    bool neg = c == '-';
    if (neg) c = getc_unlocked(f);
    uint64_t v = 0;
    unsigned d = char_class(c);
    if (d >= 16) {
      io->bad = 1;
      return false;
    }
    for (; d < 16; d = char_class(c = getc_unlocked(f))) {
      v = v * 16 + d;
      if (v > UINT32_MAX) break;
    }
    // Only -0 is a word among the negative tokens.
    if (v > UINT32_MAX || (neg && v != 0)) {
      io->bad = 1;
      return false;
    }
    if (c != EOF && c != ' ' && c != '\n') ungetc(c, f);
    out[i] = uint32_t(v);
  }
  return true;
}

// n memory words as sx_hex writes them, eight to a line, gathered into
// whole writes (kept out of the fuzz targets' coverage, as read_hex_words).
void write_hex_words(sf_io* io, const uint32_t* words, int n) {
  char text[4096];
  size_t len = 0;
  for (int i = 0; i < n; i++) {
    if (len > sizeof text - 16) {
      fwrite(text, 1, len, io->f);
      len = 0;
    }
    char digits[8];
    int k = 0;
    uint32_t x = words[i];
    do {
      digits[k++] = "0123456789abcdef"[x & 15];
      x >>= 4;
    } while (x);
    while (k) text[len++] = digits[--k];
    text[len++] = i % 8 == 7 || i == n - 1 ? '\n' : ' ';
  }
  fwrite(text, 1, len, io->f);
}

bool read_ranged(sf_io* io, int hex, long long lo, long long hi, long long* out) {
  if (!read_token(io, hex, out)) return false;
  if (*out < lo || *out > hi) {
    io->bad = 1;
    return false;
  }
  return true;
}

// "^" and the rest of the line.
bool read_text(sf_io* io, std::string* out) {
  out->clear();
  if (io->bad) return false;
  skip_space(io);
  if (next_char(io) != '^') {
    io->bad = 1;
    return false;
  }
  int c;
  while ((c = next_char(io)) != EOF && c != '\n') {
    // No text of the file is longer than the path list.
    if (out->size() > size_t(MAX_PATH_LIST)) {
      io->bad = 1;
      return false;
    }
    out->push_back(char(c));
  }
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return true;
}

// ---- one description for both directions ----

void put(sf_io* io, const char* sep) {
  if (sep && *sep) fputs(sep, io->f);
}

// Signed decimal ("%d", "%ld").
template <class T>
void sx_dec(sf_io* io, T* v, long long lo, long long hi, const char* sep = "\n") {
  if (!io->reading) {
    fprintf(io->f, "%" PRId32, int32_t(*v));
    put(io, sep);
    return;
  }
  long long x;
  if (read_ranged(io, 0, lo, hi, &x)) *v = T(int32_t(x));
}
template <class T>
void sx_dec(sf_io* io, T* v, const char* sep = "\n") {
  sx_dec(io, v, INT32_MIN, INT32_MAX, sep);
}

// Unsigned decimal ("%u", "%lu").
template <class T>
void sx_udec(sf_io* io, T* v, const char* sep = "\n") {
  if (!io->reading) {
    fprintf(io->f, "%" PRIu32, uint32_t(*v));
    put(io, sep);
    return;
  }
  long long x;
  if (read_ranged(io, 0, 0, UINT32_MAX, &x)) *v = T(uint32_t(x));
}

// Hexadecimal without prefix ("%lx"). Formatted here: memory blocks of 16M
// words make it the bulk of a file.
template <class T>
void sx_hex(sf_io* io, T* v, const char* sep = "\n") {
  if (!io->reading) {
    char digits[8];
    int k = 0;
    uint32_t x = uint32_t(*v);
    do {
      digits[k++] = "0123456789abcdef"[x & 15];
      x >>= 4;
    } while (x);
    while (k) putc_unlocked(digits[--k], io->f);
    for (; sep && *sep; sep++) putc_unlocked(*sep, io->f);
    return;
  }
  long long x;
  if (read_ranged(io, 1, 0, UINT32_MAX, &x)) *v = T(uint32_t(x));
}

// A text into a buffer of cap bytes; a longer text makes the file bad.
void sx_text(sf_io* io, char* buf, size_t cap) {
  if (!io->reading) {
    fprintf(io->f, "^%s\n", buf);
    return;
  }
  std::string s;
  if (!read_text(io, &s)) return;
  if (s.size() >= cap) {
    io->bad = 1;
    return;
  }
  memcpy(buf, s.c_str(), s.size() + 1);
}

void sx_head(sf_io* io, const char* name) {
  if (!io->reading) {
    fprintf(io->f, "\n[%s]\n", name);
    return;
  }
  std::string line;
  if (io->bad) return;
  skip_space(io);
  if (next_char(io) != '[') {
    io->bad = 1;
    return;
  }
  int c;
  while ((c = next_char(io)) != EOF && c != '\n' && line.size() < LINE_MAX_CHARS) line.push_back(char(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t n = strlen(name);
  if (line.size() != n + 1 || line.compare(0, n, name) != 0 || line[n] != ']') io->bad = 1;
}

// A header whose text is not checked (the banner).
void sx_any_head(sf_io* io, const char* name) {
  if (!io->reading) {
    fprintf(io->f, "[%s]\n", name);
    return;
  }
  if (io->bad) return;
  skip_space(io);
  if (next_char(io) != '[') {
    io->bad = 1;
    return;
  }
  int c;
  while ((c = next_char(io)) != EOF && c != '\n') {}
}

// A record follows ("1") or the list ends ("0").
bool sx_more(sf_io* io, bool more) {
  int32_t flag = more ? 1 : 0;
  sx_dec(io, &flag, 0, 1);
  return !io->bad && flag == 1;
}

bool failed(const sf_io* io) { return io->bad || io->halt; }

// A device access failed: a save ends; a load stops, keeping what it restored.
void device_failed(sf_io* io) {
  if (io->reading) io->halt = 1;
  else io->bad = 1;
}

// ---- sections shared by every device ----

void sx_source_path(sf_io* io) {
  sx_head(io, "source_path");
  if (!io->reading) {
    int32_t len = path_alt_list ? int32_t(strlen(path_alt_list)) : 0;
    sx_dec(io, &len);
    fprintf(io->f, "^%s\n", len ? path_alt_list : "");
    return;
  }
  long long len;
  std::string s;
  if (!read_ranged(io, 0, 0, MAX_PATH_LIST, &len) || !read_text(io, &s)) return;
  if (s.size() != size_t(len)) {
    io->bad = 1;
    return;
  }
  if (!io->apply) return;
  char* list = nullptr;
  if (len) {
    list = static_cast<char*>(dsp_alloc(s.size() + 1, 0));
    if (!list) {
      io->bad = 1;
      return;
    }
    memcpy(list, s.c_str(), s.size() + 1);
  }
  dsp_free(path_alt_list);
  path_alt_list = list;
}

// The profiler's side file lies beside the state file and is named in the
// section relative to it; "(null)" when no device profiles.
std::string sf_folder;      // the state file's folder, with its '/', or ""
std::string sf_side_path;   // the side file of this save or load, or ""

void sx_profiler(sf_io* io, int first = 0, int last = -1) {
  sx_head(io, "profiler");
  char name[LINE_MAX_CHARS] = "(null)";
  sf_side_path.clear();
  if (!io->reading && prof_hooks.device_active) {
    bool any = false;
    for (int n = first; n <= last; n++) any = any || (dev_defined(n) && prof_hooks.device_active(n));
    if (any) {
      // Created exclusively: an existing file is never taken over.
      std::string path = sf_folder + "pfXXXXXX";
      int fd = mkstemp(path.data());
      if (fd >= 0) {
        close(fd);
        sf_side_path = path;
        snprintf(name, sizeof name, "%s", path.c_str() + sf_folder.size());
      }
    }
  }
  sx_text(io, name, sizeof name);
  // Only a plain name in the state file's own folder is followed.
  if (io->reading && strcmp(name, "(null)") != 0 && name[0] && !strchr(name, '/') && strcmp(name, "..") != 0 &&
      strcmp(name, ".") != 0)
    sf_side_path = sf_folder + name;
}

// Each listed device's profiler into or out of the side file, with the
// closing call at the end.
void profiler_side(bool saving, const std::vector<int>& devices) {
  void (*side)(const char*, int, int) = saving ? prof_hooks.save : prof_hooks.restore;
  if (!side || sf_side_path.empty()) return;
  dev_scope keep;
  int continuing = 0;
  for (int n : devices) {
    if (!dev_defined(n)) continue;
    dev_make_current(n);
    side(sf_side_path.c_str(), n, continuing);
    continuing = 1;
  }
  if (continuing) side(nullptr, cur_device, 1);
}

void set_folder(const char* path) {
  const char* slash = strrchr(path, '/');
  sf_folder = slash ? std::string(path, size_t(slash - path) + 1) : std::string();
}

// ---- per-device sections ----

// One node of a C expression tree.
void sx_tree_node(sf_io* io, cdb_saved_node* n, int32_t top) {
  sx_dec(io, &n->index, 0, top - 1, " ");
  sx_dec(io, &n->token, " ");
  sx_udec(io, &n->dval_high, " ");
  sx_udec(io, &n->dval_low, " ");
  sx_dec(io, &n->fval_high, 0, 0xffff, " ");
  sx_dec(io, &n->fval_low, 0, 0xffff, " ");
  sx_udec(io, &n->word0, " ");
  sx_udec(io, &n->word1, " ");
  sx_dec(io, &n->space, " ");
  sx_udec(io, &n->address, " ");
  sx_dec(io, &n->unread, 0, 0xffff, " ");
  sx_udec(io, &n->type, " ");
  sx_dec(io, &n->location, " ");
  sx_dec(io, &n->tag, " ");
  for (int i = 0; i < 4; i++) sx_udec(io, &n->dims[i], i == 3 ? "\n" : " ");
}

// A C expression tree: the largest node index plus 1, the node count, then
// the nodes in pre-order; "0" for none, and for a tree the numbering cannot
// hold. Reading checks the tree in the first pass and builds it into *tree
// when rebuilding. Returns whether the file holds a tree.
bool sx_tree(sf_io* io, cdb_node** tree) {
  std::vector<cdb_saved_node> nodes;
  int32_t top = 0;
  if (!io->reading && *tree && cdb_tree_flatten(*tree, &nodes) && nodes.size() <= size_t(MAX_TREE_NODES)) {
    for (const cdb_saved_node& n : nodes) top = std::max(top, n.index);
    // One past the largest index must fit the number too.
    if (top == INT32_MAX) nodes.clear();
    top = nodes.empty() ? 0 : top + 1;
  }
  sx_dec(io, &top, 0, INT32_MAX);
  if (failed(io) || top == 0) return false;
  int32_t count = int32_t(nodes.size());
  sx_dec(io, &count, 1, MAX_TREE_NODES);
  if (failed(io)) return false;
  if (io->reading) nodes.resize(size_t(count));
  for (int32_t k = 0; k < count && !io->bad; k++) sx_tree_node(io, &nodes[size_t(k)], top);
  if (!io->reading || io->bad) return !io->bad;
  cdb_node* built = cdb_tree_build(nodes);
  if (!built) {
    io->bad = 1;
    return false;
  }
  if (io->apply)
    *tree = built;
  else
    cdb_free_tree(built);
  return true;
}

// The stack's levels, 15 down to 0, through the model's walk of sp.
void sx_stack(sf_io* io, int n) {
  sx_head(io, "stack");
  dev_stack_levels levels;
  if (!io->reading && dev_stack_walk(n, &levels) != 1) {
    io->bad = 1;
    return;
  }
  for (int level = STACK_LEVELS - 1; level >= 0 && !io->bad; level--) {
    sx_hex(io, &levels.ssh[level], " ");
    sx_hex(io, &levels.ssl[level], "\n");
  }
  if (!io->reading || !io->apply || io->bad) return;
  int put = dev_stack_put(n, levels);
  if (put < 0) device_failed(io);
  else if (put == 0) io->halt = 1;
}

// Flag words as read, put back once memory is restored (writes to the
// peripheral area mark registers).
struct saved_marks {
  std::string words;
};

// Composite registers are restored through their parts; read-only ones
// cannot be written.
bool restorable(const reg_row& r) { return (r.format & VF_WORDS_MASK) <= 1 && (r.format & VF_RW) != VF_READ; }

// A peripheral's register write can have side effects on other registers
// (a write of the host's transmit register empties the status register's
// HTDE, which no write sets again): such a register is not written when the
// device holds its saved value already. 0 when the write failed.
int restore_row(int n, int g, int r, uint32_t v) {
  uint32_t at, now[4] = {};
  if (reg_x_address(cur_type->groups[g], r, &at) && dev_reg_read(n, g, r, now) &&
      now[0] == (v & cur_type->groups[g].desc->rows[r].mask))
    return 1;
  uint32_t w[4] = {v};
  return dev_reg_write(n, g, r, w);
}

// A load through the registers (the hardware) writes the saved values of a
// memory-mapped group in row order, by its model's load rules (devtype.h):
// what those hold back is written once everything else is back, and then
// every register the chip can read is compared with its saved value.
// What the chip cannot be brought back to is named, not passed over: a
// status bit that only the peripheral's own work sets (a run's), a word
// waiting in a transmit register that the debugger did not write itself.
struct loaded_group {
  int group;
  std::vector<uint32_t> saved;  // the value slots as saved
  std::vector<uint32_t> flags;  // the row flag words as saved
  std::vector<uint32_t> known;  // per row: bits a note already names
};
struct load_plan {
  std::vector<loaded_group> groups;
};

const reg_load_rule* load_rule_of(const reg_group_desc* d, int row) {
  for (const reg_load_rule* r = d->load_rules; r && r->kind; r++)
    if (r->row == row || (r->alias >= 0 && r->alias == row)) return r;
  return nullptr;
}

// What the rules hold back until the end.
bool held_back(const reg_load_rule* rule) { return rule && rule->kind != REG_LOAD_COMPLEMENT; }

// A count whose control row, written after it, will enable its
// complementing mode is written complemented, so that the enable gives back
// the saved one (unless the chip's control word has the enable already and
// the write enables nothing).
uint32_t count_to_write(int n, int g, int row, const uint32_t* vals) {
  const reg_load_rule* rule = load_rule_of(cur_type->groups[g].desc, row);
  uint32_t v = vals[row];
  if (!rule || rule->kind != REG_LOAD_COMPLEMENT || rule->row != row || rule->other <= row) return v;
  uint32_t control = vals[rule->other], now[4] = {};
  if (!(control & rule->bit) || (control & rule->mask) != rule->value) return v;
  if (!dev_reg_read(n, g, rule->other, now) || (now[0] & rule->bit)) return v;
  return v ^ cur_type->groups[g].desc->rows[row].mask;
}

}  // namespace

// What the load could not give back as it was saved, said once it is done.
static std::vector<std::string> sf_notes, sf_last_notes;

const std::vector<std::string>& state_read_notes() { return sf_last_notes; }

namespace {

// A register as the user names it (tcsr1 for tcsr of timer1).
std::string row_label(const reg_group& g, int row) { return std::string(g.desc->rows[row].name) + g.suffix; }

void note(int n, const reg_group& g, int row, const char* what, uint32_t a = 0, uint32_t b = 0) {
  char text[160];
  int len = snprintf(text, sizeof text, "Dv%d %s: ", n, row_label(g, row).c_str());
  if (len > 0 && size_t(len) < sizeof text)
    snprintf(text + len, sizeof text - size_t(len), what, (unsigned long)a, (unsigned long)b);
  if (std::find(sf_notes.begin(), sf_notes.end(), text) == sf_notes.end()) sf_notes.push_back(text);
}

// The waiting word of a transmit rule: written again where the debugger
// wrote it itself (its flag word says so), else named as lost. 0 when a
// transfer failed.
int load_transmit(int n, loaded_group& lg, const reg_load_rule& rule) {
  const reg_group& g = cur_type->groups[lg.group];
  uint32_t saved_status = lg.saved[size_t(rule.other)];
  if (saved_status & rule.bit) return 1;  // nothing waited
  int row = rule.row;
  if (!(lg.flags[size_t(row)] & RF_WRITTEN) && rule.alias >= 0 && (lg.flags[size_t(rule.alias)] & RF_WRITTEN))
    row = rule.alias;
  uint32_t now[4] = {};
  if (!dev_reg_read(n, lg.group, rule.other, now)) return 0;
  if (!(now[0] & rule.bit)) return 1;  // a word waits already
  if (rule.kind == REG_LOAD_TRANSMIT && (lg.flags[size_t(row)] & RF_WRITTEN)) {
    uint32_t w[4] = {lg.saved[size_t(row)]};
    if (!dev_reg_write(n, lg.group, row, w) || !dev_reg_read(n, lg.group, rule.other, now)) return 0;
    if (!(now[0] & rule.bit)) {
      note(n, g, row, "its waiting word cannot be read back: written again as $%06lx",
           w[0] & g.desc->rows[row].mask);
      return 1;
    }
  }
  // A queued word's register has two rows (its addresses): the word is
  // named by its status register.
  if (rule.kind == REG_LOAD_QUEUED) note(n, g, rule.other, "its queued word was lost");
  else note(n, g, row, "its waiting word was lost");
  lg.known[size_t(rule.other)] |= rule.bit;
  return 1;
}

// The rules' held-back writes, then the comparison of every register the
// chip can read with its saved value.
void finish_registers(sf_io* io, int n, load_plan* plan) {
  for (loaded_group& lg : plan->groups) {
    const reg_group_desc* d = cur_type->groups[lg.group].desc;
    for (const reg_load_rule* r = d->load_rules; r && r->kind; r++)
      if (r->kind == REG_LOAD_STATUS && !restore_row(n, lg.group, r->row, lg.saved[size_t(r->row)])) {
        io->halt = 1;
        return;
      }
  }
  for (loaded_group& lg : plan->groups) {
    const reg_group_desc* d = cur_type->groups[lg.group].desc;
    for (const reg_load_rule* r = d->load_rules; r && r->kind; r++)
      if ((r->kind == REG_LOAD_TRANSMIT || r->kind == REG_LOAD_QUEUED) && !load_transmit(n, lg, *r)) {
        io->halt = 1;
        return;
      }
  }
  for (loaded_group& lg : plan->groups) {
    const reg_group& g = cur_type->groups[lg.group];
    for (int r = 0; r < g.desc->row_count && r < g.desc->value_slots; r++) {
      const reg_row& row = g.desc->rows[r];
      if (!(row.format & VF_READ) || (row.format & VF_WORDS_MASK) > 1) continue;
      uint32_t now[4] = {};
      if (!dev_reg_read(n, lg.group, r, now)) {
        io->halt = 1;
        return;
      }
      uint32_t want = lg.saved[size_t(r)] & row.mask, have = now[0] & row.mask;
      if ((want ^ have) & ~lg.known[size_t(r)]) note(n, g, r, "$%06lx cannot be given back: loaded as $%06lx", want, have);
    }
  }
}

// A composite core register's own word (its parts are written and read
// one by one) as the chip holds it, as a read of the core's registers
// takes it: left as the device read it some time before, a state saved and
// loaded again would differ in it from the one saved. False when the
// chip's word cannot be read.
bool take_composites(int n, const reg_group_desc* d, uint32_t* cache) {
  if (lay.own_state || !cfg_rules.registers_read_from_target) return true;
  for (int r = 0; r < d->row_count && r < d->value_slots; r++) {
    int first;
    if (!reg_core_parts(d->rows[r].index, &first)) continue;
    uint32_t v = 0;
    if (!tgt_core_read(n, d->rows[r].index, 1, &v)) return false;
    cache[r] = v & d->rows[r].mask;
  }
  return true;
}

void sx_registers(sf_io* io, int n, const device_type* t, saved_marks* keep, load_plan* plan) {
  bool device = !io->reading || io->apply;
  // A group's register write may reach other groups (a port register is
  // offered to the peripherals sharing its pins): the saved words go back
  // once every group has been written.
  std::vector<std::pair<uint32_t*, std::string>> own_words;
  for (int g = 0; g < t->group_count && !failed(io); g++) {
    const reg_group_desc* d = t->groups[g].desc;
    group_marks* gm = device ? &cur_state->group_marks_[g] : nullptr;
    uint32_t* cache = device ? cur_inst->reg_cache[g] : nullptr;
    uint32_t attr = gm ? gm->attr : 0;
    std::string flag_buf(sizeof(uint32_t) * d->row_count, '\0');
    auto* flags = reinterpret_cast<uint32_t*>(flag_buf.data());
    if (gm && gm->row_flags) memcpy(flags, gm->row_flags, sizeof(uint32_t) * d->row_count);
    sx_head(io, "perattr");
    sx_hex(io, &attr);
    sx_head(io, "regattr");
    for (int r = 0; r < d->row_count; r++) sx_hex(io, &flags[r]);
    if (!io->reading) {
      // Reading refreshes the cache from the device; the marks it sets are
      // not the user's, so the flag words are put back afterwards.
      if (dev_debug_port_group(t->groups[g]) && dev_read_tesk_regs(n, 0) != 0) {
        io->bad = 1;
        return;
      }
      for (int r = 0; r < d->row_count && r < d->value_slots; r++) {
        uint32_t v[4] = {};
        if (!dev_reg_read(n, g, r, v)) {
          io->bad = 1;
          return;
        }
      }
      if (g == 0 && !take_composites(n, d, cache)) {
        io->bad = 1;
        return;
      }
      if (gm && gm->row_flags) memcpy(gm->row_flags, flags, sizeof(uint32_t) * d->row_count);
    }
    sx_head(io, "regval");
    std::string val_buf(sizeof(uint32_t) * d->value_slots, '\0');
    auto* vals = reinterpret_cast<uint32_t*>(val_buf.data());
    const uint16_t* order = d->saved_order;
    if (!io->reading) {
      if (order) {
        for (int s = 0; s < d->value_slots; s++) vals[s] = cache[order[s]];
      } else {
        memcpy(vals, cache, sizeof(uint32_t) * d->value_slots);
      }
    }
    for (int s = 0; s < d->value_slots; s++) sx_hex(io, &vals[s]);
    if (!io->reading || !io->apply || io->bad) continue;
    if (order) {
      // into the cache's order (the rows' words keep their places)
      std::string listed = val_buf;
      const auto* from = reinterpret_cast<const uint32_t*>(listed.data());
      for (int s = 0; s < d->value_slots; s++) vals[order[s]] = from[s];
    }
    // The memory-mapped groups of a load through the registers: what their
    // rules hold back, and their saved words for the check at the end.
    uint32_t at;
    loaded_group* lg = nullptr;
    if (!lay.own_state && d->row_count > 0 && reg_x_address(t->groups[g], 0, &at)) {
      plan->groups.push_back({g, std::vector<uint32_t>(vals, vals + d->value_slots),
                              std::vector<uint32_t>(flags, flags + d->row_count),
                              std::vector<uint32_t>(size_t(d->row_count), 0u)});
      lg = &plan->groups.back();
    }
    // The debug port's registers belong to the connection, not the session.
    if (!dev_debug_port_group(t->groups[g])) {
      for (int s = 0; s < d->value_slots; s++) {
        if (s >= d->row_count) {
          cache[s] = vals[s];
          continue;
        }
        const reg_row& row = d->rows[s];
        if (!restorable(row)) continue;
        // Without a "[stack]" section the stack's slots are words of the
        // core behind its rows, restored as they are: ssh and ssl only name
        // the slot at the pointer.
        if (!lay.stack_section && g == 0 && dev_stack_row(row)) continue;
        // A register the core only writes is written again with a word the
        // debugger wrote, never with one it made up; a rule's register waits
        // for the end.
        if (lg && (held_back(load_rule_of(d, s)) ||
                   ((row.format & VF_RW) == VF_WRITE && !(flags[s] & RF_WRITTEN)))) {
          cache[s] = vals[s];
          continue;
        }
        if (!restore_row(n, g, s, lg ? count_to_write(n, g, s, vals) : vals[s])) {
          io->halt = 1;
          return;
        }
      }
    }
    if (lay.own_state) own_words.emplace_back(cache, val_buf);
    gm->attr = attr;
    if (gm->row_flags) memcpy(gm->row_flags, flags, sizeof(uint32_t) * d->row_count);
    keep->words += flag_buf;
    // (the load writes a composite register's parts)
    if (g == 0 && !take_composites(n, d, cache)) {
      io->halt = 1;
      return;
    }
  }
  for (auto& [cache, words] : own_words) memcpy(cache, words.data(), words.size());
}

void restore_marks(const device_type* t, const saved_marks* keep) {
  size_t at = 0;
  for (int g = 0; g < t->group_count; g++) {
    size_t bytes = sizeof(uint32_t) * t->groups[g].desc->row_count;
    if (at + bytes > keep->words.size()) return;
    if (cur_state->group_marks_[g].row_flags)
      memcpy(cur_state->group_marks_[g].row_flags, keep->words.data() + at, bytes);
    at += bytes;
  }
}

int words_per_address(const mem_block& b) { return (b.format & VF_WORDS_MASK) == 2 ? 2 : 1; }

// One display range list, node by node.
void sx_range_list(sf_io* io, rmap_node** map) {
  if (!io->reading) {
    int32_t count = 0;
    for (rmap_node* p = *map; p; p = p->next) count++;
    sx_dec(io, &count);
    for (rmap_node* p = *map; p; p = p->next) {
      sx_dec(io, &p->value, " ");
      sx_hex(io, &p->first, " ");
      sx_hex(io, &p->last, "\n");
    }
    return;
  }
  int32_t count = 0;
  sx_dec(io, &count, 0, MAX_RANGE_NODES);
  rmap_node* head = nullptr;
  rmap_node** tail = &head;
  uint32_t prev_last = 0;
  for (int32_t k = 0; k < count && !io->bad; k++) {
    rmap_node node{};
    sx_dec(io, &node.value, " ");
    sx_hex(io, &node.first, " ");
    sx_hex(io, &node.last);
    if (io->bad) break;
    if (node.first > node.last || (k > 0 && node.first <= prev_last)) {
      io->bad = 1;
      break;
    }
    prev_last = node.last;
    if (!io->apply) continue;
    auto* p = static_cast<rmap_node*>(dsp_alloc(sizeof(rmap_node), 1));
    if (!p) {
      io->bad = 1;
      break;
    }
    *p = node;
    *tail = p;
    tail = &p->next;
  }
  if (io->bad || !io->apply) {
    rmap_free(&head);
    return;
  }
  rmap_free(map);
  *map = head;
}

// The storage words of a block, eight to a line (none for a block without).
void sx_storage(sf_io* io, uint32_t* words, uint32_t count) {
  for (uint32_t i = 0; i < count && !io->bad; i++) {
    uint32_t scratch = 0;
    sx_hex(io, words ? &words[i] : &scratch, (i % 8 == 7 || i == count - 1) ? "\n" : " ");
  }
}

// The first X address of the peripherals' registers (0x10000 when the type
// has none): from there to the end of X every word is a register's, an
// alias of one or reserved.
uint32_t io_area_start(const device_type* t) {
  uint32_t low = 0x10000;
  for (int g = 0; g < t->group_count; g++)
    for (int r = 0; r < t->groups[g].desc->row_count; r++) {
      uint32_t a;
      if (reg_x_address(t->groups[g], r, &a) && a < low) low = a;
    }
  return low;
}

// Writes count addresses of the block from first. The words of the
// peripherals' area are left to the registers, which are back already: a
// write there is a register write with its side effects (one of a transmit
// register or of its aliases empties a status bit).
int put_block_words(int n, const mem_block& mb, uint32_t first, int count, const uint32_t* words,
                    uint32_t io_start) {
  uint64_t end = uint64_t(first) + uint64_t(count);
  if ((mb.class_flags & (MB_XI_CLASS | MB_XE_CLASS | MB_LONG)) && end > io_start)
    end = first < io_start ? io_start : first;
  if (end > first && !tgt_write(n, mb.space, first, int(end - first), words)) return 0;
  return 1;
}

// Room for n more kept words at the end of kept's words (kept_grow takes
// them); false, with nothing kept from now on, without memory for them.
bool kept_room(kept_words* kept, size_t n) {
  size_t need = kept->size + n;
  if (need > kept->room) {
    size_t room = std::max(need, 2 * kept->room);
    uint32_t* more = new (std::nothrow) uint32_t[room];
    if (!more) {
      kept->off = true;
      kept->words.reset();
      return false;
    }
    if (kept->size) memcpy(more, kept->words.get(), kept->size * sizeof(uint32_t));
    kept->words.reset(more);
    kept->room = room;
  }
  return true;
}

bool kept_grow(kept_words* kept, size_t n) {
  if (!kept_room(kept, n)) return false;
  kept->size += n;
  return true;
}

// The words of a block that the link reaches.
uint64_t block_near_words(const mem_block& mb) {
  uint64_t reach = tgt_address_reach();
  if (mb.low > reach) return 0;
  return ((mb.high < reach ? mb.high : reach) - uint64_t(mb.low) + 1) * uint64_t(words_per_address(mb));
}

// Every word of the block through the device's memory operations. Those the
// link cannot address (the board's frames carry 16 bits, "dm" has 24) are
// kept as 0 and not written back.
void sx_block_words(sf_io* io, int n, const mem_block& mb, uint32_t* buf) {
  int per = words_per_address(mb);
  uint64_t reach = tgt_address_reach();
  kept_words* kept = io->kept;
  if (kept && kept->off) kept = nullptr;
  if (io->reading && io->apply && kept && kept->block < kept->ends.size()) {
    // The check read these words: past their text, and all the block's
    // words the link reaches in one write.
    long end = kept->ends[kept->block++];
    if (fseek(io->f, end, SEEK_SET) != 0) {
      io->bad = 1;
      return;
    }
    if (mb.low > reach) return;
    uint64_t near = (mb.high < reach ? mb.high : reach) - uint64_t(mb.low) + 1;
    const uint32_t* words = kept->words.get() + kept->at;
    kept->at += size_t(near) * size_t(per);
    if (!put_block_words(n, mb, mb.low, int(near), words, io_area_start(cur_type))) io->halt = 1;
    return;
  }
  uint32_t io_start = io->reading && io->apply ? io_area_start(cur_type) : 0x10000;
  // The check keeps the words the link reaches, read straight into their
  // place: growing the words chunk by chunk and copying each chunk there
  // cost more than reading the text.
  size_t kept_base = 0;
  if (io->reading && !io->apply && kept && !kept->off) {
    kept_base = kept->size;
    if (!kept_grow(kept, size_t(block_near_words(mb)))) kept = nullptr;
  }
  for (uint64_t a = mb.low; a <= mb.high && !failed(io); a += CHUNK) {
    int count = int(uint64_t(mb.high) - a + 1 < CHUNK ? uint64_t(mb.high) - a + 1 : CHUNK);
    int words = count * per;
    int near = a > reach ? 0 : reach - a + 1 < uint64_t(count) ? int(reach - a + 1) : count;
    if (!io->reading) {
      if (near > 0 && !tgt_read(n, mb.space, uint32_t(a), near, buf)) {
        io->bad = 1;
        break;
      }
      for (int i = near * per; i < words; i++) buf[i] = 0;
      write_hex_words(io, buf, words);
    } else if (!io->apply && kept && near > 0) {
      read_hex_words(io, kept->words.get() + kept_base + size_t(a - mb.low) * size_t(per), near * per);
      read_hex_words(io, buf, words - near * per);
    } else {
      read_hex_words(io, buf, words);
    }
    if (io->reading && io->apply && !io->bad && near > 0 &&
        !put_block_words(n, mb, uint32_t(a), near, buf, io_start))
      io->halt = 1;
  }
  if (io->reading && !io->apply && kept && !kept->off && !io->bad) {
    long end = ftell(io->f);
    try {
      if (end >= 0) kept->ends.push_back(end);
    } catch (...) {
      end = -1;
    }
    if (end < 0) {
      kept->off = true;
      kept->words.reset();
    }
  }
}

void sx_memory(sf_io* io, int n, const device_type* t) {
  bool device = !io->reading || io->apply;
  uint32_t buf[CHUNK * 2];
  // (the check keeps the device's words in one piece of memory, taken once)
  if (io->reading && !io->apply && io->kept && !io->kept->off && !lay.own_state) {
    uint64_t words = 0;
    for (int b = 0; b < t->block_count; b++) words += block_near_words(t->blocks[b]);
    kept_room(io->kept, size_t(words));
  }
  for (int b = 0; b < t->block_count && !failed(io); b++) {
    const mem_block& mb = t->blocks[b];
    sx_head(io, "mem disabled");
    int32_t off = device ? cur_inst->blocks[b].switched_out : 0;
    sx_hex(io, &off);
    if (io->reading && (off < 0 || off > 1)) io->bad = 1;
    if (io->reading && io->apply && !io->bad) cur_inst->blocks[b].switched_out = off;
    sx_head(io, "memval");
    if (lay.own_state) {
      // (a load writes the words in place: no run goes on)
      sx_storage(io, device ? dev_block_storage(cur_inst, b) : nullptr, mb.contents_size);
    } else {
      sx_block_words(io, n, mb, buf);
    }
    if (failed(io)) break;
    sx_head(io, "memory display tags");
    block_display scratch{};
    block_display* bd = device ? &cur_state->block_marks[b] : &scratch;
    rmap_node** lists[4] = {&bd->mode_map, &bd->radix_map, &bd->access_map[0], &bd->access_map[1]};
    for (int k = 0; k < lay.range_lists; k++) sx_range_list(io, lists[k]);
    if (device && io->reading) dev_mem_note_changed();
  }
}

// Simulator: the global signal words, the pin states of each pin-state
// group, then the analog values.
void sx_pins(sf_io* io, const device_type* t) {
  bool device = !io->reading || io->apply;
  uint32_t* pins = device && cur_inst->pins ? cur_inst->pins : nullptr;
  uint32_t scratch[PIN_STATE_WORDS] = {};
  sx_head(io, "global signals");
  uint32_t signal_scratch[DEV_GLOBAL_SIGNALS] = {};
  uint32_t* signals = device ? cur_inst->signals : signal_scratch;
  for (int w = 0; w < DEV_GLOBAL_SIGNALS && !io->bad; w++)
    sx_hex(io, &signals[w], w % 8 == 7 || w == DEV_GLOBAL_SIGNALS - 1 ? "\n" : " ");
  sx_head(io, "port values");
  for (int g = 0; g < t->pin_group_count && !io->bad; g++) {
    uint32_t* p = pins ? pins + g * PIN_STATE_WORDS : scratch;
    for (int half = 0; half < 2; half++)
      for (int w = 0; w < 5; w++) sx_hex(io, &p[half * PIN_HALF_WORDS + w], half == 1 && w == 4 ? "\n" : " ");
  }
  for (int half = 0; half < 2; half++) {
    sx_head(io, half ? "analog pp.aval values" : "analog pc.aval values");
    uint32_t* p = pins && t->pin_group_count > 0 ? pins : scratch;
    for (int w = 0; w < 32; w++) sx_hex(io, &p[half * PIN_HALF_WORDS + 5 + w], w % 8 == 7 ? "\n" : " ");
  }
}

void sx_device_words(sf_io* io, device_inst* inst) {
  sx_head(io, "reg_exec,reg_cycl,reg_icnt,flg_stat");
  sx_hex(io, &inst->pc, " ");
  sx_hex(io, &inst->cyc, " ");
  sx_hex(io, &inst->ictr, " ");
  sx_dec(io, &inst->flags, " ");
  sx_dec(io, &inst->abort, 0, 1, "\n");
}

void sx_session_words(sf_io* io, dbg_state* st, device_inst* inst) {
  sx_head(io, "sv_var.stat");
  sx_dec(io, &st->show_labels, " ");
  sx_dec(io, &st->log_status_line, " ");
  sx_hex(io, &st->asm_next_address, " ");
  sx_hex(io, &st->dis_next_address, " ");
  sx_dec(io, &st->saved_word_a, " ");
  sx_dec(io, &st->input_eof, " ");
  sx_dec(io, &st->dis_next_space, 0, DEV_SPACE_MAP_SIZE - 1, " ");
  sx_dec(io, &st->dis_continue, " ");
  sx_hex(io, &st->run_count, " ");
  sx_dec(io, &st->run_stop_break, " ");
  sx_dec(io, &st->default_radix, 0, 4, " ");
  sx_dec(io, &st->run_mode, " ");
  sx_dec(io, &st->running, 0, 1, " ");
  sx_dec(io, &st->saved_word_b, " ");
  int32_t log_open = st->session_log != nullptr;
  sx_dec(io, &log_open, 0, 1);
  sx_text(io, st->session_log_path, sizeof st->session_log_path);
  if (io->reading && io->apply && !io->bad && log_open && st->session_log_path[0])
    st->session_log = fopen(st->session_log_path, "a+");

  sx_head(io, "pathwork");
  sx_text(io, inst->workdir, sizeof inst->workdir);

  sx_head(io, "counters and history");
  for (int i = 0; i < 4; i++) sx_hex(io, &st->cnt[i], " ");
  sx_hex(io, &st->history_size, " ");
  // The count of instructions since the pipeline restarted, not the ring's
  // fill: any run longer than the ring saves a count above its size.
  if (io->reading && st->history_size < 0) io->bad = 1;
  sx_dec(io, &st->history_index, 0, HIST_SIZE - 1, " ");
  sx_dec(io, &st->view_mode, VIEW_SESSION, VIEW_SOURCE);

  sx_head(io, "histsz and hist log");
  if (!lay.pins_and_history) return;
  int32_t size = st->history ? HIST_SIZE : 0;
  sx_dec(io, &size, 0, HIST_SIZE);
  uint32_t scratch[HIST_ENTRY_WORDS];
  for (int e = 0; e < size && !io->bad; e++)
    for (int w = 0; w < HIST_ENTRY_WORDS; w++) {
      uint32_t* at = st->history ? &st->history[e * HIST_ENTRY_WORDS + w] : &scratch[w];
      sx_hex(io, at, w == HIST_ENTRY_WORDS - 1 ? "\n" : " ");
    }
}

void sx_breakpoint_fields(sf_io* io, break_rec* b) {
  sx_dec(io, &b->number, 1, INT32_MAX, " ");
  sx_dec(io, &b->type, " ");
  sx_dec(io, &b->flags, " ");
  sx_dec(io, &b->action, 0, 7, "\n");
  sx_text(io, b->condition, sizeof b->condition);
  sx_text(io, b->command, sizeof b->command);
  dsp_value& ct = b->condition_token;
  sx_dec(io, &b->enabled, " ");
  sx_hex(io, &ct.lo, " ");
  sx_hex(io, &ct.mid, " ");
  sx_hex(io, &ct.hi, " ");
  sx_dec(io, &ct.row, 0, 65535, " ");
  sx_dec(io, &ct.op, 0, 65535, " ");
  sx_dec(io, &ct.blk, 0, 65535, " ");
  sx_dec(io, &ct.dev, 0, 65535, "\n");
  if (lay.c_condition_breaks) {
    if ((b->type & 0xff) == 12 && sx_tree(io, &b->c_condition)) {
      sx_dec(io, &b->scope_function, " ");
      sx_dec(io, &b->scope_block, "\n");
    }
    return;
  }
  sx_hex(io, &b->access, " ");
  sx_hex(io, &b->access2, " ");
  sx_hex(io, &b->compare1, " ");
  sx_hex(io, &b->compare2, "\n");
  sx_hex(io, &b->combine, " ");
  sx_hex(io, &b->start, " ");
  sx_hex(io, &b->end, " ");
  sx_hex(io, &b->count, " ");
  sx_hex(io, &b->reload, "\n");
  sx_hex(io, &b->debug_word, " ");
  sx_hex(io, &b->saved_word, " ");
  sx_hex(io, &b->spare, " ");
  sx_hex(io, &b->eof_file, "\n");
}

void sx_breakpoints(sf_io* io, dbg_state* st) {
  int32_t count = 0;
  for (break_rec* b = st->break_head; b; b = b->next) count++;
  sx_head(io, "breakpoint count");
  sx_dec(io, &count, 0, MAX_RECORDS);
  sx_head(io, "breakpoint info");
  if (!io->reading) {
    for (break_rec* b = st->break_head; b; b = b->next) sx_breakpoint_fields(io, b);
    return;
  }
  for (int32_t k = 0; k < count && !io->bad; k++) {
    auto* b = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
    if (!b) {
      io->bad = 1;
      break;
    }
    sx_breakpoint_fields(io, b);
    if (io->bad || !io->apply) {
      cdb_free_tree(b->c_condition);
      free(b);
      continue;
    }
    // Appended in the order read, which is the list's number order.
    break_rec** at = &st->break_head;
    while (*at) at = &(*at)->next;
    *at = b;
  }
}

void sx_watch_fields(sf_io* io, watch_item* w) {
  sx_udec(io, &w->number);
  sx_text(io, w->text, sizeof w->text);
  sx_dec(io, &w->kind, WATCH_C, WATCH_FLOAT, " ");
  sx_dec(io, &w->radix, -1, 4, " ");
  sx_udec(io, &w->spare1, " ");
  sx_udec(io, &w->spare2, "\n");
  if (w->kind != WATCH_C || io->bad) return;
  if (sx_tree(io, &w->c_expression)) {
    sx_dec(io, &w->scope_function, " ");
    sx_dec(io, &w->scope_block, "\n");
  }
}

void sx_watches(sf_io* io, dbg_state* st) {
  sx_head(io, "watch list");
  int32_t count = 0;
  for (watch_item* w = st->watch_head; w; w = w->next) count++;
  sx_dec(io, &count, 0, MAX_RECORDS);
  if (!io->reading) {
    for (watch_item* w = st->watch_head; w; w = w->next) sx_watch_fields(io, w);
    return;
  }
  watch_item** tail = &st->watch_head;
  while (*tail) tail = &(*tail)->next;
  for (int32_t k = 0; k < count && !io->bad; k++) {
    watch_item scratch{};
    sx_watch_fields(io, &scratch);
    if (io->bad || scratch.number < 1) {
      cdb_free_tree(scratch.c_expression);
      io->bad = 1;
      break;
    }
    if (!io->apply) continue;
    auto* w = static_cast<watch_item*>(dsp_alloc(sizeof(watch_item), 1));
    if (!w) {
      // Keeps what was restored, as any allocation failure here does.
      cdb_free_tree(scratch.c_expression);
      io->halt = 1;
      break;
    }
    *w = scratch;
    w->next = nullptr;
    *tail = w;
    tail = &w->next;
  }
}

void sx_word_buffer(sf_io* io, cio_words* buf) {
  int32_t ready = buf->ready ? 1 : 0;
  int32_t count = buf->count;
  int32_t capacity = buf->words ? buf->capacity : 0;
  sx_dec(io, &ready, 0, 1, " ");
  sx_udec(io, &count, " ");
  sx_udec(io, &capacity);
  if (io->reading && (capacity < 0 || capacity > CIO_MAX_WORDS || count < 0 || count > capacity)) io->bad = 1;
  if (!io->reading) {
    for (int i = 0; i < capacity; i++) sx_dec(io, &buf->words[i]);
    return;
  }
  if (io->bad) return;
  if (!io->apply) {
    // The check reads the words and keeps none.
    uint32_t w = 0;
    for (int i = 0; i < capacity && !io->bad; i++) sx_dec(io, &w);
    return;
  }
  auto* words = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * size_t(capacity > 0 ? capacity : 1), 1));
  if (!words) {
    io->bad = 1;
    return;
  }
  for (int i = 0; i < capacity && !io->bad; i++) sx_dec(io, &words[i]);
  if (io->bad) {
    dsp_free(words);
    return;
  }
  dsp_free(buf->words);
  buf->words = words;
  buf->capacity = capacity > 0 ? capacity : 1;
  buf->count = count;
  buf->ready = ready;
}

void sx_host_files(sf_io* io, dbg_state* st) {
  sx_head(io, "afi ufi");
  int32_t capacity = st->cio_files ? st->cio_capacity : 0;
  int32_t first_free = st->cio_first_free;
  sx_dec(io, &capacity, CIO_STD_FILES, CIO_FDS, " ");
  sx_dec(io, &first_free, 0, capacity, "\n");
  if (!io->reading) {
    for (int i = 0; i < capacity; i++) {
      cio_file* e = &st->cio_files[i];
      sx_dec(io, &e->flags, " ");
      sx_dec(io, &e->mode);
      if (!e->name) {
        fputs("^\n0\n", io->f);
        continue;
      }
      // The descriptor is unbuffered: what the program wrote is already
      // with the system, so the offset is taken as it stands.
      off_t at = e->host_fd >= 0 ? lseek(e->host_fd, 0, SEEK_CUR) : 0;
      int32_t offset = at < 0 || at > INT32_MAX ? 0 : int32_t(at);
      sx_text(io, e->name, strlen(e->name) + 1);
      sx_dec(io, &offset);
    }
    return;
  }
  if (io->bad) return;
  cio_file* table = nullptr;
  if (io->apply) {
    table = static_cast<cio_file*>(dsp_alloc(sizeof(cio_file) * capacity, 1));
    if (!table) {
      io->bad = 1;
      return;
    }
  }
  for (int i = 0; i < capacity && !io->bad; i++) {
    int32_t flags = 0, mode = 0, offset = 0;
    std::string name;
    sx_dec(io, &flags, " ");
    sx_dec(io, &mode);
    read_text(io, &name);
    sx_dec(io, &offset, 0, INT32_MAX);
    if (io->bad || !table) continue;
    table[i].flags = flags;
    table[i].mode = mode;
    table[i].host_fd = i;
    if (name.empty() || name.size() >= LINE_MAX_CHARS) continue;
    table[i].name = static_cast<char*>(dsp_alloc(name.size() + 1, 0));
    if (!table[i].name) {
      io->bad = 1;
      continue;
    }
    memcpy(table[i].name, name.c_str(), name.size() + 1);
    int fd = cio_host_open(name.c_str(), (flags & ~(O_TRUNC | O_EXCL)) | O_CLOEXEC, mode);
    if (fd >= 0 && lseek(fd, offset, SEEK_SET) < 0) {
      close(fd);
      fd = -1;
    }
    table[i].host_fd = fd;
  }
  if (!table) return;
  if (io->bad) {
    dev_close_cio_files(table, capacity);
    return;
  }
  dev_close_cio_files(st->cio_files, st->cio_capacity);
  st->cio_files = table;
  st->cio_capacity = capacity;
  st->cio_first_free = first_free;
}

void sx_redirects(sf_io* io, dbg_state* st) {
  sx_head(io, "redirect flag, filename, fileposition");
  // Close-on-exec: a shell started by the system command gets none of them.
  static const char* const modes[3] = {"re", "ae", "ae"};
  for (int i = 0; i < 3 && !io->bad; i++) {
    sx_dec(io, &st->redirect_flag[i]);
    if (!io->reading) {
      if (!st->redirect_path[i][0]) {
        fputs("0\n", io->f);
        continue;
      }
      int32_t pos = 0;
      if (st->redirect_file[i]) {
        fflush(st->redirect_file[i]);
        long at = ftell(st->redirect_file[i]);
        pos = at < 0 || at > INT32_MAX ? 0 : int32_t(at);
      }
      sx_text(io, st->redirect_path[i], sizeof st->redirect_path[i]);
      sx_dec(io, &pos);
      continue;
    }
    skip_space(io);
    int c = next_char(io);
    if (c != EOF) ungetc(c, io->f);
    if (c != '^') {
      int32_t none = 0;
      sx_dec(io, &none, 0, 0);
      continue;
    }
    char path[LINE_MAX_CHARS] = "";
    int32_t pos = 0;
    sx_text(io, path, sizeof path);
    sx_dec(io, &pos, 0, INT32_MAX);
    if (io->bad || !io->apply) continue;
    memcpy(st->redirect_path[i], path, sizeof path);
    if (i == 0 && path_refuse_non_file(path)) continue;
    st->redirect_file[i] = fopen(path, modes[i]);
    if (st->redirect_file[i]) fseek(st->redirect_file[i], pos, SEEK_SET);
  }
}

void sx_ring(sf_io* io, ses_ring* ring) {
  sx_head(io, "win next, head");
  int32_t current = ring ? ring->current : 0, below = ring ? ring->below : 0;
  sx_dec(io, &current, 0, SES_RING_LINES - 1, " ");
  sx_dec(io, &below, 0, SES_RING_LINES, "\n");
  sx_head(io, "winsz");
  int32_t count = SES_RING_LINES;
  sx_dec(io, &count, 0, MAX_LINE_COUNT);
  char line[SES_LINE_WIDTH];
  for (int i = 0; i < count && !io->bad; i++) {
    line[0] = 0;
    if (!io->reading && ring && ring->lines) memcpy(line, ring->lines[i], sizeof line);
    line[sizeof line - 1] = 0;
    sx_text(io, line, sizeof line);
    if (io->reading && io->apply && !io->bad && ring && ring->lines && i < SES_RING_LINES)
      memcpy(ring->lines[i], line, sizeof line);
  }
  if (io->reading && io->apply && !io->bad && ring) {
    ring->current = current;
    ring->below = below;
  }
}

void sx_cio(sf_io* io, dbg_state* st) {
  sx_head(io, "hio enabled");
  sx_dec(io, &st->cio_enabled, 0, 1);
  sx_head(io, "send buffer");
  sx_word_buffer(io, &st->cio_send_buffer);
  sx_head(io, "recv buffer");
  sx_word_buffer(io, &st->cio_receive_buffer);
  sx_head(io, "send address recv address");
  sx_dec(io, &st->cio_send_space, 0, DEV_SPACE_MAP_SIZE - 1, " ");
  sx_udec(io, &st->cio_send_address);
  sx_dec(io, &st->cio_receive_space, 0, DEV_SPACE_MAP_SIZE - 1, " ");
  sx_udec(io, &st->cio_receive_address);
  sx_host_files(io, st);
  sx_redirects(io, st);
  sx_head(io, "FOPEN_MAX");
  int32_t count = TEXT_MODES;
  sx_dec(io, &count, 0, MAX_HOST_FILES);
  for (int i = 0; i < count && !io->bad; i++) {
    int32_t v = i < TEXT_MODES ? st->cio_text_mode[i] : 0;
    sx_dec(io, &v);
    if (io->reading && i < TEXT_MODES) st->cio_text_mode[i] = v;
  }
  sx_head(io, "state");
  sx_dec(io, &st->cio_state);
}

// ---- data-file streams ----

void sx_stream_fields(sf_io* io, io_file* r, int32_t* open) {
  sx_text(io, r->path, sizeof r->path);
  sx_text(io, r->name, sizeof r->name);
  sx_dec(io, &r->key_kind, " ");
  sx_hex(io, &r->block, " ");
  sx_hex(io, &r->key_index, " ");
  for (int i = 0; i < 6; i++) sx_hex(io, &r->sim_words[i], " ");
  sx_hex(io, &r->file_position, " ");
  sx_dec(io, &r->number, 0, INT32_MAX, "\n");
  if (lay.stream_address) {
    sx_hex(io, &r->address, " ");
    sx_hex(io, &r->spare, "\n");
  }
  sx_hex(io, &r->value.lo, " ");
  sx_hex(io, &r->value2.lo, " ");
  sx_dec(io, &r->enabled, " ");
  sx_dec(io, &r->radix, 0, lay.stream_radix_top, " ");
  sx_dec(io, &r->repeat, " ");
  sx_dec(io, open, 0, 1, "\n");
}

void free_stream(io_file* r) {
  while (iof_group* g = r->groups) {
    r->groups = g->next;
    dsp_free(g);
  }
  if (r->file) fclose(r->file);
  dsp_free(r);
}

// One list; output lists reopen their files for update, input lists
// read-only.
void sx_stream_list(sf_io* io, io_file** head, int output) {
  if (!io->reading) {
    for (io_file* r = *head; r && !io->bad; r = r->next) {
      sx_more(io, true);
      int32_t open = r->file != nullptr;
      if (r->file) {
        // What the program wrote must be in the file before it is saved.
        if (output && fflush(r->file) != 0) io->bad = 1;
        long at = ftell(r->file);
        if (at >= 0 && at <= INT32_MAX) r->file_position = int32_t(at);
      }
      sx_stream_fields(io, r, &open);
      for (iof_group* g = r->groups; g; g = g->next) {
        sx_more(io, true);
        int32_t pos = int32_t(g->position);
        sx_hex(io, &pos, " ");
        sx_hex(io, &g->count_read, " ");
        sx_dec(io, &g->remaining, "\n");
      }
      sx_more(io, false);
    }
    sx_more(io, false);
    return;
  }
  io_file* first = nullptr;
  io_file** tail = &first;
  for (int32_t k = 0; sx_more(io, false); k++) {
    auto* r = k < MAX_RECORDS ? static_cast<io_file*>(dsp_alloc(sizeof(io_file), 1)) : nullptr;
    if (!r) {
      io->bad = 1;
      break;
    }
    *tail = r;
    tail = &r->next;
    int32_t open = 0;
    sx_stream_fields(io, r, &open);
    iof_group** gtail = &r->groups;
    for (int32_t j = 0; !io->bad && sx_more(io, false); j++) {
      auto* g = j < IOF_GROUPS_MAX ? static_cast<iof_group*>(dsp_alloc(sizeof(iof_group), 1)) : nullptr;
      if (!g) {
        io->bad = 1;
        break;
      }
      *gtail = g;
      gtail = &g->next;
      int32_t pos = 0;
      sx_hex(io, &pos, " ");
      sx_dec(io, &g->count_read, 0, 1, " ");
      sx_dec(io, &g->remaining, -1, INT32_MAX, "\n");
      if (pos < 0) io->bad = 1;
      g->position = pos;
    }
    // (the innermost group first: each holds the groups after it)
    int32_t depth = 0;
    for (iof_group* g = r->groups; g; g = g->next) depth++;
    for (iof_group* g = r->groups; g; g = g->next) g->depth = depth--;
    if (io->bad || !io->apply || !open) continue;
    if (!output && path_refuse_non_file(r->path)) continue;
    r->file = fopen(r->path, output ? "r+b" : "rb");
    if (r->file && fseek(r->file, r->file_position, SEEK_SET) != 0) {
      fclose(r->file);
      r->file = nullptr;
    }
    if (!r->file) ses_report_file_errno("Error opening:", r->path, errno);
  }
  if (io->bad || !io->apply) {
    while (first) {
      io_file* next = first->next;
      free_stream(first);
      first = next;
    }
    return;
  }
  *head = first;
}

void sx_streams(sf_io* io, dbg_state* st) {
  sx_head(io, lay.io_header);
  io_file** lists[4] = {&st->input_streams, &st->output_streams, nullptr, nullptr};
  int output[4] = {0, 1, 0, 0};
  if (lay.stream_lists == 4) {
    io_file** sim_lists[4] = {&st->input_streams, &st->input_streams_timed, &st->output_streams,
                              &st->output_streams_timed};
    int sim_output[4] = {0, 0, 1, 1};
    memcpy(lists, sim_lists, sizeof lists);
    memcpy(output, sim_output, sizeof output);
  }
  for (int k = 0; k < lay.stream_lists && !io->bad; k++) sx_stream_list(io, lists[k], output[k]);
}

// Simulator: the pages of the blocks kept in the paged image.
void sx_pages(sf_io* io, int n, const device_type* t) {
  if (!io->reading) {
    if (!mem_image_save_device(n, io->f)) io->bad = 1;
    return;
  }
  if (io->apply) {
    if (!mem_image_load_device(n, io->f)) io->bad = 1;
    return;
  }
  for (int b = 0; b < t->block_count && !io->bad; b++) {
    if (!(t->blocks[b].attributes & MB_PAGED)) continue;
    long long count = 0;
    if (!read_ranged(io, 0, 1, 1LL << 24, &count)) break;
    // The rules the image's own loader applies, so that a file passing
    // here is not refused there.
    long long prev = 0, prev_state = 0;
    for (long long k = 0; k < count && !io->bad; k++) {
      long long start = 0, state = 0, v;
      read_ranged(io, 1, 0, UINT32_MAX, &start);
      read_ranged(io, 0, MP_UNIFORM, MP_BUFFER, &state);
      bool ok = k == 0 ? start == 0
                       : prev_state == MP_BUFFER ? start == prev + MEM_PAGE_WORDS : start > prev;
      if (state == MP_BUFFER)
        ok = ok && (start & 0xff) == 0 && (k < count - 1 || start == 0xffffff00LL);
      else
        ok = ok && state == MP_UNIFORM;
      if (!ok) io->bad = 1;
      prev = start;
      prev_state = state;
      int words = state == MP_BUFFER ? MEM_PAGE_WORDS : 1;
      for (int i = 0; i < words && !io->bad; i++) read_ranged(io, 1, 0, UINT32_MAX, &v);
    }
  }
}

// Once the object file is back, the C texts the file holds no tree for are
// compiled again in the scope of the restored program counter: breakpoint
// conditions (the file keeps only their text) and watch items whose tree
// the numbering could not hold. A condition that no longer compiles keeps
// its text, is reported, and never fires.
void recompile_c_texts(dbg_state* st) {
  cdb_set_quiet(1);
  for (watch_item* w = st->watch_head; w; w = w->next) {
    if (w->kind != WATCH_C || w->c_expression) continue;
    w->c_expression = cdb_parse_expression(w->text);
    w->scope_function = cdb_last_scope_function;
    w->scope_block = cdb_last_scope_block;
  }
  std::vector<int32_t> lost;
  for (break_rec* b = st->break_head; b; b = b->next) {
    if (b->condition[0] != '{' || b->c_condition) continue;
    b->c_condition = cdb_parse_expression(b->condition);
    b->scope_function = cdb_last_scope_function;
    b->scope_block = cdb_last_scope_block;
    if (!b->c_condition) lost.push_back(b->number);
  }
  cdb_set_quiet(0);
  for (int32_t number : lost) {
    char text[LINE_MAX_CHARS];
    snprintf(text, sizeof text, "Break #%d: its C condition no longer compiles; it will not fire", int(number));
    fe_print_raw(text, 1);
  }
}

void sx_object_line(sf_io* io, dbg_state* st, int n) {
  int32_t loaded = st->object_path[0] != 0;
  sx_dec(io, &loaded, 0, 1);
  sx_text(io, st->object_path, sizeof st->object_path);
  if (!io->reading || !io->apply || io->bad) return;
  if (loaded) coff_load_debug_info(n, st->object_path);
  recompile_c_texts(st);
}

// The slot's sections after its type line. device: the slot's device is
// current (writing, or rebuilding).
void sx_slot_body(sf_io* io, int n, const device_type* t, dbg_state* st, device_inst* inst) {
  if (lay.converter_line) {
    int32_t conv = 0, chain = 0, pos = 0;
    if (!io->reading) tgt_chain_position(n, &conv, &chain, &pos);
    sx_dec(io, &conv, 0, 255, " ");
    sx_dec(io, &chain, 0, 255, " ");
    sx_dec(io, &pos, 0, 255, "\n");
    if (io->reading && io->apply && !io->bad) tgt_set_chain_position(n, conv, chain, pos);
  }
  // The device is brought up as the device command brings up one it
  // defines: the chip behind it becomes one of the saved model.
  if (io->reading && io->apply && !io->bad && cfg_rules.brings_up_devices) dev_bring_up(n);
  if (lay.stack_section && !(dev_core_flags(t) & CF_HW_STACK)) sx_stack(io, n);
  if (failed(io)) return;
  saved_marks marks;
  load_plan plan;
  sx_registers(io, n, t, &marks, &plan);
  if (failed(io)) return;
  sx_memory(io, n, t);
  if (failed(io)) return;
  if (io->reading && io->apply) finish_registers(io, n, &plan);
  if (failed(io)) return;
  if (io->reading && io->apply) restore_marks(t, &marks);
  if (lay.pins_and_history) sx_pins(io, t);
  sx_device_words(io, inst);
  sx_session_words(io, st, inst);
  sx_breakpoints(io, st);
  sx_watches(io, st);
  sx_cio(io, st);
  sx_ring(io, st->ring);
  sx_streams(io, st);
  if (lay.paged_images && !io->bad) sx_pages(io, n, t);
  sx_object_line(io, st, n);
  if (io->reading && io->apply && !io->bad) tgt_state_words(n, 1);
}

// ---- writing ----

int write_slots(sf_io* io, int first, int last) {
  fprintf(io->f, "%d\n", MARK_INCOMPLETE);
  sx_any_head(io, dev_banner);
  sx_source_path(io);
  sx_profiler(io, first, last);
  sx_head(io, "numdevices");
  int32_t count = last - first + 1;
  sx_dec(io, &count);
  for (int n = first; n <= last && !io->bad; n++) {
    sx_head(io, "devindex devtype");
    int32_t slot = n;
    int32_t type = dev_defined(n) ? device_inst_table[n]->type_index : -1;
    sx_dec(io, &slot, " ");
    sx_dec(io, &type);
    if (type < 0) continue;
    dev_make_current(n);
    tgt_state_words(n, 0);
    sx_slot_body(io, n, cur_type, cur_state, cur_inst);
  }
  sx_head(io, "viewdev");
  fprintf(io->f, " %d\n", cur_device);
  if (!io->bad) {
    std::vector<int> devices;
    for (int n = first; n <= last; n++) devices.push_back(n);
    profiler_side(true, devices);
  }
  return io->bad ? 1 : 0;
}

// ---- reading ----

struct read_scratch {
  dbg_state st;
  device_inst inst;
  ses_ring ring;
};

int read_slots(sf_io* io) {
  long long mark = 0;
  if (!read_token(io, 0, &mark) || mark != MARK_COMPLETE) return SF_BAD;
  sx_any_head(io, "");
  sx_source_path(io);
  sx_profiler(io);
  sx_head(io, "numdevices");
  int32_t count = 0;
  sx_dec(io, &count, 0, DEV_LIMIT);
  int defined[DEV_LIMIT];
  for (int n = 0; n < DEV_LIMIT; n++) defined[n] = dev_defined(n);
  std::vector<int> listed;
  bool named[DEV_LIMIT] = {};
  for (int k = 0; k < count && !failed(io); k++) {
    sx_head(io, "devindex devtype");
    int32_t n = 0, type = 0;
    sx_dec(io, &n, 0, DEV_LIMIT - 1, " ");
    sx_dec(io, &type, -1, DEV_TYPE_SLOTS - 1);
    if (io->bad) break;
    // A file names each slot once: one named twice is damaged (its second
    // entry would undo the first), and the slot it lost stays as it was.
    if (named[n]) {
      io->bad = 1;
      break;
    }
    named[n] = true;
    if (type >= 0 && !device_type_table[type]) {
      io->bad = 1;
      break;
    }
    defined[n] = type >= 0;
    if (type >= 0) listed.push_back(n);
    const device_type* t = type >= 0 ? device_type_table[type] : nullptr;
    if (!io->apply) {
      if (!t) continue;
      // Checking: the sections go to a scratch state that owns nothing.
      auto* s = static_cast<read_scratch*>(calloc(1, sizeof(read_scratch)));
      if (!s) {
        io->bad = 1;
        break;
      }
      s->st.ring = &s->ring;
      sx_slot_body(io, n, t, &s->st, &s->inst);
      if (s->st.session_log) fclose(s->st.session_log);
      free(s);
      continue;
    }
    dev_free(n);
    if (!t) continue;
    if (!dev_define(n, t->name)) {
      io->bad = 1;
      break;
    }
    cur_device = n;
    dev_make_current(n);
    sx_slot_body(io, n, t, cur_state, cur_inst);
  }
  if (failed(io)) return io->halt ? SF_HALT : SF_BAD;
  sx_head(io, "viewdev");
  int32_t view = 0;
  sx_dec(io, &view, 0, DEV_LIMIT - 1);
  if (io->bad || !defined[view]) return SF_BAD;
  if (io->apply) {
    profiler_side(false, listed);
    cur_device = view;
    dev_make_current(view);
  }
  return SF_OK;
}

// After a failure in the middle of a load: a single fresh device 0.
void fresh_device_zero() {
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  dev_define(0, device_type_table[0]->name);
  cur_device = 0;
  dev_make_current(0);
}

}  // namespace

int state_save(const char* path) { return state_write(path, 0, DEV_LIMIT - 1); }

namespace {

// state_write; on a failure (1) *err is the system's reason (ENOMEM where
// what the writer sets aside found no memory), or 0 where it has none.
int write_file(const char* path, int first, int last, int* err) {
  if (first < 0) first = 0;
  if (last >= DEV_LIMIT) last = DEV_LIMIT - 1;
  if (first > last) return 1;
  // A running chip's registers are only the last ones read: its state
  // cannot be saved. A simulated device that holds its run request (the
  // run stopped on another) is saved as it stands, running flag and all.
  for (int n = first; n <= last && cfg_rules.running_registers_stale; n++) {
    if (dev_defined(n) && dbg_state_table[n]->running) {
      fe_report_error("Device is not in debug mode");
      return 2;
    }
  }
  // The old file stays until the new one is complete. Its buffer is the
  // writer's own, from dsp_alloc: where the heap is full of the images'
  // pages, stdio's own would fail, and a file written a character a time
  // takes minutes.
  constexpr size_t BUFFER = 8192;
  plat::rewrite w;
  int r = 1;
  char* buffer = nullptr;
  try {
    while (!plat::rewrite_open(&w, path)) {
      // (the heap full of the images' pages: one goes out to make room)
      const int e = errno;
      if (e == ENOMEM && mem_page_out()) continue;
      path_report_unwritable(path, e);
      return 2;
    }
    buffer = static_cast<char*>(dsp_alloc(BUFFER, 0));
    if (buffer) setvbuf(w.file, buffer, _IOFBF, BUFFER);
    set_folder(path);
    dev_scope keep;
    sf_io io{w.file, 0, 0, 0, 0};
    r = write_slots(&io, first, last);
  } catch (const std::bad_alloc&) {
    // (what the writer sets aside found no memory: the save fails as a
    // failed write does)
    r = 1;
    *err = ENOMEM;
  }
  FILE* f = w.file;
  if (!f) {
    dsp_free(buffer);
    return 1;
  }
  // The system's reason when the file could not be written (a failed
  // device access has none), for the caller's report with the file's name.
  errno = 0;
  if (fflush(f) != 0 || ferror(f)) {
    if (!*err) *err = plat::rewrite_write_error(&w);
    if (!*err) *err = errno ? errno : EIO;
  } else if (r == 0 && (fseek(f, 0, SEEK_SET) != 0 || fprintf(f, "%d", MARK_COMPLETE) != 3)) {
    *err = errno ? errno : EIO;
  }
  if (r != 0 || *err) {
    plat::rewrite_abandon(&w);
    if (!sf_side_path.empty()) remove(sf_side_path.c_str());
    r = 1;
  } else if (!plat::rewrite_commit(&w)) {
    *err = errno;
    r = 1;
  }
  dsp_free(buffer);
  return r;
}

}  // namespace

int state_write(const char* path, int first, int last) {
  int err = 0;
  const int r = write_file(path, first, last, &err);
  if (r == 1) errno = err;
  return r;
}

int state_read(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return 1;
  set_folder(path);
  kept_words kept;
  sf_io check{f, 1, 0, 0, 0, &kept};
  if (read_slots(&check) != SF_OK) {
    fclose(f);
    return 1;
  }
  rewind(f);
  sf_io io{f, 1, 1, 0, 0, &kept};
  sf_notes.clear();
  int r = read_slots(&io);
  fclose(f);
  if (r == SF_BAD || !dev_defined(cur_device)) fresh_device_zero();
  // Out of memory even for the fresh device: nothing is left to show.
  if (!dev_defined(cur_device)) return 1;
  dev_make_current(cur_device);
  cur_state->running = 0;
  fe_select_session(cur_device);
  // After the session lines the file brought back.
  sf_last_notes.clear();
  if (r == SF_OK) {
    for (const std::string& note : sf_notes) fe_printf(1, "%s", note.c_str());
    sf_last_notes.swap(sf_notes);
  }
  sf_notes.clear();
  return r == SF_OK ? 0 : 1;
}

}  // namespace DSP_NS
