// Data-file streams: the .io text format with its repeat counts and groups,
// values typed at the terminal, and the requests a program makes at a
// debug-instruction stop to read values into its buffer or write them out.
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fe.h"
#include "base/session.h"
#include "base/alloc.h"
#include "core/arith.h"
#include "core/expr.h"
#include "core/io_file.h"
#include "model/access.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "platform/term.h"

namespace DSP_NS {

namespace {

constexpr int TOKEN_MAX = 89;      // longest value token
constexpr int OUT_CHUNK = 256;     // words read from the target at a time
constexpr long COUNT_MAX = 0x7fffffffL;

const char* const radix_names[5] = {"binary", "decimal", "float", "hexadecimal", "unsigned"};
const char* const space_names[4] = {"p", "x", "y", "l"};

// What reading the file met. RD_BAD has been told to the user and has
// ended the file.
enum { RD_VALUE = 0, RD_EOF = 1, RD_BAD = -1 };

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool ends_token(int c) {
  return c == EOF || is_space(c) || c == '#' || c == '(' || c == ')' || c == ';';
}
// Bytes no token is made of: control characters and everything beyond ASCII.
bool binary_byte(int c) { return c < 0x20 || c > 0x7e; }

constexpr size_t SHOWN_MAX = 32;  // characters of a bad token the message shows

void at_end(io_file* rec) { rec->repeat = -1; }

// Where the token last read by iof_stream_next began, so that a token the
// simulator's streams cannot convert is told with its line.
const io_file* last_token_file = nullptr;
long last_token_at = -1;

// The text of a bad token for the session: from `at` to the token's end (a
// count with its "#"), cut after SHOWN_MAX characters; markup braces
// escaped and other bytes shown as \xNN.
std::string shown_token(FILE* f, long at) {
  std::string out;
  if (at < 0 || fseek(f, at, SEEK_SET) != 0) return out;
  int c = getc(f);
  size_t n = 0;
  bool count = c == '#';
  for (; c != EOF && n < SHOWN_MAX; c = getc(f), n++) {
    if (n > 0 && ends_token(c) && !(count && (c == ' ' || c == '\t'))) break;
    if (n > 0 && count && c != ' ' && c != '\t') count = false;
    if (c == '{' || c == '}') {
      out += '$';
      out += char(c);
    } else if (binary_byte(c)) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c & 0xff);
      out += hex;
    } else {
      out += char(c);
    }
  }
  if (n == SHOWN_MAX && c != EOF && !ends_token(c)) out += "...";
  return out;
}

// Line of a file position: 1 and the line ends before it.
long line_at(FILE* f, long at) {
  if (fseek(f, 0, SEEK_SET) != 0) return 0;
  long line = 1;
  for (long i = 0; i < at; i++) {
    int c = getc(f);
    if (c == EOF) break;
    if (c == '\n') line++;
  }
  return line;
}

// A token that is no value, count or group mark where one should be, at file
// position `at`: the user is told once (the file, the line, the token), in
// the session and on the error line, and the input ends there as at the end
// of the file.
int bad_token(io_file* rec, long at) {
  FILE* f = rec->file;
  std::string token = shown_token(f, at);
  long line = line_at(f, at);
  at_end(rec);
  char text[sizeof rec->path * 2 + SHOWN_MAX * 4 + 96];
  snprintf(text, sizeof text, "Bad data in %s line %ld: \"%s\"; the input ends there",
           ses_literal(rec->path).c_str(), line, token.c_str());
  fe_report_error(text);
  ses_set_error_line(ses_last_error);
  return RD_BAD;
}

// The first character after white space, consumed (EOF at the end).
int next_nonspace(FILE* f) {
  int c;
  do c = getc(f);
  while (c != EOF && is_space(c));
  return c;
}

void unget(int c, FILE* f) {
  if (c != EOF) ungetc(c, f);
}

// An optional "#" and count after a value or a ")": RD_VALUE with the count,
// RD_EOF when there is no "#", RD_BAD when the count is missing, negative or
// too big.
int read_count(io_file* rec, long* n) {
  FILE* f = rec->file;
  int c = next_nonspace(f);
  if (c != '#') {
    unget(c, f);
    return RD_EOF;
  }
  long at = ftell(f) - 1;
  do c = getc(f);
  while (c == ' ' || c == '\t');
  if (c < '0' || c > '9') return bad_token(rec, at);
  long v = 0;
  for (; c >= '0' && c <= '9'; c = getc(f)) {
    v = v * 10 + (c - '0');
    if (v > COUNT_MAX) return bad_token(rec, at);
  }
  if (!ends_token(c)) return bad_token(rec, at);
  unget(c, f);
  *n = v;
  return RD_VALUE;
}

// A value token from the file into tok (at most size - 1 characters): its
// length, or RD_BAD for a token that is empty (a "#" where a value should
// start), too long or made of bytes no value has.
int read_token(io_file* rec, char* tok, size_t size) {
  FILE* f = rec->file;
  long at = ftell(f);
  size_t n = 0;
  int c;
  while (!ends_token(c = getc(f))) {
    if (n + 1 >= size || n == size_t(TOKEN_MAX) || binary_byte(c)) return bad_token(rec, at);
    tok[n++] = char(c);
  }
  unget(c, f);
  tok[n] = 0;
  if (n == 0) return bad_token(rec, at);
  last_token_file = rec;
  last_token_at = at;
  return int(n);
}

void free_groups(io_file* rec) {
  while (iof_group* g = rec->groups) {
    rec->groups = g->next;
    dsp_free(g);
  }
}

void free_record(io_file* rec) {
  free_groups(rec);
  if (rec->file) fclose(rec->file);
  dsp_free(rec);
}

void free_list(io_file** head) {
  while (io_file* r = *head) {
    *head = r->next;
    free_record(r);
  }
}

// Passes closed groups, comments and opening groups before the next value.
// A group whose whole pass yields no value ends the file: "( )" without a
// count would otherwise be read for ever.
int skip_groups(io_file* rec) {
  FILE* f = rec->file;
  const iof_group* looped = nullptr;  // the group sent back in this call
  for (unsigned pass = 1;; pass++) {
    // A file of nothing but marks and comments is read to its end here: an
    // interrupt ends the input as the end of the file does.
    if (pass % 4096 == 0 && fe_check_interrupt()) {
      at_end(rec);
      return RD_EOF;
    }
    int c = next_nonspace(f);
    if (c == EOF) {
      at_end(rec);
      return RD_EOF;
    }
    if (c == ')') {
      long at = ftell(f) - 1;
      iof_group* g = rec->groups;
      if (!g) return bad_token(rec, at);  // a ")" that closes nothing
      if (!g->count_read) {
        long n = 0;
        int r = read_count(rec, &n);
        if (r == RD_BAD) return RD_BAD;
        g->count_read = 1;
        g->remaining = r == RD_VALUE ? int32_t(n) : -1;
      } else {
        long n;
        if (read_count(rec, &n) == RD_BAD) return RD_BAD;
      }
      if (g == looped) {
        at_end(rec);
        return RD_EOF;
      }
      if (g->remaining > 0) g->remaining--;
      if (g->remaining == 0) {
        rec->groups = g->next;
        dsp_free(g);
        continue;
      }
      if (fseek(f, g->position, SEEK_SET) != 0) return bad_token(rec, at);
      looped = g;
      continue;
    }
    if (c == ';') {
      for (unsigned long n = 1; c != EOF && c != '\n'; n++) {
        if (n % 65536 == 0 && fe_check_interrupt()) {
          at_end(rec);
          return RD_EOF;
        }
        c = getc(f);
      }
      continue;
    }
    if (c == '(') {
      int32_t depth = (rec->groups ? rec->groups->depth : 0) + 1;
      if (depth > IOF_GROUPS_MAX) return bad_token(rec, ftell(f) - 1);
      auto* g = static_cast<iof_group*>(dsp_alloc(sizeof(iof_group), 1));
      if (!g) {
        at_end(rec);  // the shortage is reported by the allocation
        return RD_BAD;
      }
      g->position = ftell(f);
      g->depth = depth;
      g->next = rec->groups;
      rec->groups = g;
      continue;
    }
    unget(c, f);
    return RD_VALUE;
  }
}

bool all_t(const char* s) {
  if (!*s) return false;
  for (; *s; s++)
    if (*s != 't' && *s != 'T') return false;
  return true;
}

}  // namespace

int iof_token_is_prompt(const char* token) { return all_t(token); }

void iof_bad_token(io_file* rec) {
  if (!rec->file) {
    at_end(rec);
    return;
  }
  bad_token(rec, last_token_file == rec ? last_token_at : ftell(rec->file));
}

int iof_ask_text(io_file* rec, const char* prompt, char* text, size_t size) {
  int first = int(strlen(prompt));
  fe_refresh();
  for (;;) {
    ses_set_help_line("{CR}=change   {^U}=ln-up    {^N}=ln-dn   {ESC}=exit  <{space}>=more");
    char line[LINE_MAX_CHARS];
    snprintf(line, sizeof line, "%s", prompt);
    int key = ses_edit_field(line, first, first, "tio2");
    if (key == plat::TERM_KEY_ESCAPE) {
      ses_set_error_line(nullptr);
      rec->enabled = 0;
      return 0;
    }
    if (key == plat::TERM_KEY_LINE_DOWN || key == plat::TERM_KEY_LINE_UP) {
      fe_scroll(key == plat::TERM_KEY_LINE_DOWN ? 1 : -1);
      continue;
    }
    char* v = line + (int(strlen(line)) >= first ? first : int(strlen(line)));
    while (*v == ' ' || *v == '\t') v++;
    size_t n = strlen(v);
    while (n && (v[n - 1] == ' ' || v[n - 1] == '\t')) v[--n] = 0;
    if (n && n < size) {
      memcpy(text, v, n + 1);
      return 1;
    }
    ses_set_error_line("Invalid parameter");
  }
}

namespace {

// A value typed at the terminal: RD_VALUE, or RD_EOF when the user ends the
// file with Esc.
int ask_value(io_file* rec, uint32_t format) {
  char prompt[LINE_MAX_CHARS];
  int radix = rec->radix >= 0 && rec->radix < 5 ? rec->radix : 3;
  snprintf(prompt, sizeof prompt, "Enter %s value for %s:", radix_names[radix], rec->name);
  for (;;) {
    char text[LINE_MAX_CHARS];
    if (!iof_ask_text(rec, prompt, text, sizeof text)) {
      at_end(rec);
      return RD_EOF;
    }
    if (iof_parse_value(text, rec->radix, format, &rec->value)) {
      ses_set_error_line(nullptr);
      return RD_VALUE;
    }
    ses_set_error_line("Invalid parameter");
  }
}

// The next value token into rec->value.
int read_value(io_file* rec, uint32_t format) {
  char tok[TOKEN_MAX + 1];
  if (read_token(rec, tok, sizeof tok) == RD_BAD) return RD_BAD;
  if (all_t(tok)) return ask_value(rec, format);
  if (!iof_parse_value(tok, rec->radix, format, &rec->value)) return bad_token(rec, last_token_at);
  return RD_VALUE;
}

int reg_by_name(int dev, const char* name, uint32_t* value) {
  int g, r;
  uint32_t v[3] = {0, 0, 0};
  if (!dev_reg_find(dev, name, &g, &r) || !dev_reg_read(dev, g, r, v)) return 0;
  *value = v[0];
  return 1;
}

// The buffer of a request: space code, block and words per address.
struct buffer_desc {
  int space;
  uint32_t address;
  int block;
  uint32_t format;
  int words;
};

int request_buffer(int dev, io_file* rec, buffer_desc* b) {
  uint32_t r0, r1;
  if (!reg_by_name(dev, "r0", &r0) || !reg_by_name(dev, "r1", &r1)) return 0;
  if (r1 > 3) return 0;
  if (!tgt_space_by_name(dev, space_names[r1], &b->space)) return 0;
  dev_make_current(dev);
  b->address = r0;
  b->block = dev_block_for(b->space, r0);
  if (b->block < 0) return 0;
  b->format = cur_type->blocks[b->block].format;
  rec->block = b->block;
  b->words = (b->format & VF_WORDS_MASK) == 2 ? 2 : 1;
  return 1;
}

// File number (bits 16-23) and count (bits 0-15) of a request, and its address.
int request_words(int dev, uint32_t* address, int* number, int* count) {
  uint32_t x0;
  if (!reg_by_name(dev, "opabf0", address) || !reg_by_name(dev, "x0", &x0)) return 0;
  *number = int((x0 >> 16) & 0xff);
  *count = int(x0 & 0xffff);
  return 1;
}

int set_carry(int dev) {
  int g, r;
  uint32_t v[3] = {0, 0, 0};
  if (!dev_reg_find(dev, "sr", &g, &r) || !dev_reg_read(dev, g, r, v)) return 0;
  v[0] |= 1;
  return dev_reg_write(dev, g, r, v);
}

}  // namespace

int iof_parse_value(const char* token, int radix, uint32_t format, dsp_value* v) {
  const char* p = token;
  bool neg = false;
  if (*p == '-') {
    neg = true;
    p++;
  }
  int base = 0;  // 0: by the file's radix
  if (*p == '$') base = 16;
  else if (*p == '%') base = 2;
  else if (*p == '`') base = 10;
  if (base) {
    p++;
    if (!neg && *p == '-') {
      neg = true;
      p++;
    }
  }
  uint32_t cf = dev_core_flags(cur_type);
  bool fraction = !base && (radix == 2 || (radix != 4 && strchr(p, '.')));
  if (fraction) {
    // Floating texts are read in the C locale whatever the process uses.
    static locale_t c_loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    double d = strtod_l(p, &end, c_loc);
    // Plain decimal texts only: no "inf", "nan" or hexadecimal floats.
    bool whole = end && end != p && *end == 0 && strspn(p, "0123456789.eE+-") == strlen(p) &&
                 (p[0] == '.' || (p[0] >= '0' && p[0] <= '9'));
    if (!whole || !std::isfinite(d)) return 0;
    dsp_value w{};
    w.fval = neg ? -d : d;
    uint32_t fmt = format & ~VF_W48;
    uint32_t words = (fmt & VF_WORDS_MASK) == 2 ? DV_W2 : (fmt & VF_WORDS_MASK) == 4 ? DV_W3 : DV_W1;
    w.flags = DV_FLOAT | words | (fmt & DV_FORMAT_MASK);
    expr_to_word(cf, &w);
    w.flags = (w.flags & ~DV_FLOAT) | DV_INT;
    *v = w;
    return 1;
  }
  if (!base) base = radix == 0 ? 2 : radix == 3 ? 16 : 10;
  if (!*p) return 0;
  uint64_t n = 0;
  for (; *p; p++) {
    int d;
    char c = *p;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return 0;
    if (d >= base) return 0;
    if (n > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return 0;
    n = n * uint64_t(base) + uint64_t(d);
  }
  if (neg) n = uint64_t(0) - n;
  arith_geom g = arith_geometry(cf);
  dsp_value w{};
  w.lo = uint32_t(n) & g.m;
  w.mid = uint32_t(n >> g.w) & g.m;
  w.fval = neg ? -double(uint64_t(0) - n) : double(n);
  w.flags = DV_INT | ((format & VF_WORDS_MASK) == 2 ? DV_W2 : DV_W1);
  *v = w;
  return 1;
}

int iof_stream_next(io_file* rec, uint32_t format, char* raw, size_t raw_size, int counted) {
  if (!rec->file || rec->repeat < 0) return 0;
  int r = skip_groups(rec);
  if (r == RD_VALUE) {
    if (raw) {
      if (read_token(rec, raw, raw_size) == RD_BAD) return -1;
    } else {
      r = read_value(rec, format);
    }
  }
  if (r == RD_EOF) {
    at_end(rec);
    return 0;
  }
  if (r == RD_BAD) return -1;
  if (counted) {
    long n = 0;
    r = read_count(rec, &n);
    if (r == RD_BAD) return -1;
    rec->repeat = r == RD_VALUE && n > 1 ? int32_t(n - 1) : 0;
  }
  rec->file_position = int32_t(ftell(rec->file));
  return 1;
}

int iof_read_values(int dev, io_file* rec, int count) {
  buffer_desc b;
  if (!request_buffer(dev, rec, &b)) return -1;
  dbg_state* st = dbg_state_table[dev];
  uint32_t* buf = nullptr;
  if (count > 0) {
    buf = static_cast<uint32_t*>(dsp_alloc(sizeof(uint32_t) * size_t(count) * size_t(b.words), 0));
    if (!buf) return -1;
  }
  int got = 0;
  bool eof = false;
  while (got < count) {
    if (rec->repeat > 0) {
      rec->repeat--;
    } else {
      int r = rec->repeat < 0 || !rec->file ? RD_EOF : skip_groups(rec);
      if (r == RD_VALUE) r = read_value(rec, b.format);
      if (r != RD_VALUE) {
        // The end of the file, or a bad token, which was told and ends it.
        eof = true;
        break;
      }
      // A bad count after the value ends the file after it.
      long n = 0;
      if (read_count(rec, &n) == RD_VALUE && n > 1) rec->repeat = int32_t(n - 1);
    }
    if (b.words == 2) {
      // A long word: the Y (high) part first.
      buf[2 * got] = rec->value.mid;
      buf[2 * got + 1] = rec->value.lo;
    } else {
      buf[got] = rec->value.lo;
    }
    got++;
  }
  if (rec->file) rec->file_position = int32_t(ftell(rec->file));
  if (eof) {
    if (st) st->input_eof = 1;
    char text[80];
    snprintf(text, sizeof text, "{BORV#%d End of input file #%d}", dev, int(rec->number));
    fe_print(text, 1);
  }
  int ok = got == 0 || tgt_write(dev, b.space, b.address, got, buf);
  dsp_free(buf);
  if (!ok) return -1;
  if (eof && !set_carry(dev)) return -1;
  return 0;
}

int iof_output_values(int dev, io_file* rec, int count) {
  buffer_desc b;
  if (!request_buffer(dev, rec, &b)) return -1;
  uint32_t words[OUT_CHUNK * 2];
  for (int done = 0; done < count;) {
    int k = count - done < OUT_CHUNK ? count - done : OUT_CHUNK;
    uint32_t at = b.address + uint32_t(done);
    if (!tgt_read(dev, b.space, at, k, words)) return -1;
    dev_make_current(dev);
    for (int i = 0; i < k; i++) {
      char text[128];
      dev_format_io_value(b.block, at + uint32_t(i), rec->radix, text, sizeof text, words[i * b.words]);
      if (rec->file) {
        if (fprintf(rec->file, "%s\n", text) < 0) return -1;
      } else {
        fe_print(text, 1);
      }
    }
    if (rec->file && fflush(rec->file) != 0) return -1;
    done += k;
  }
  return 0;
}

// Sets *serviced when a file matched and leaves it alone otherwise: the run
// service passes one flag to both requests.
static int serve(int dev, int* serviced, bool input) {
  dbg_state* st = dev_defined(dev) ? dbg_state_table[dev] : nullptr;
  if (!st) return -1;
  io_file* head = input ? st->input_streams : st->output_streams;
  if (!head || !head->next) return 0;
  uint32_t address;
  int number, count;
  if (!request_words(dev, &address, &number, &count)) return -1;
  for (io_file* r = head->next; r; r = r->next) {
    if (r->address != address || r->number != number) continue;
    *serviced = 1;
    if ((input ? iof_read_values(dev, r, count) : iof_output_values(dev, r, count)) < 0) return -1;
  }
  return 0;
}

int iof_input_request(int dev, int* serviced) { return serve(dev, serviced, true); }
int iof_output_request(int dev, int* serviced) { return serve(dev, serviced, false); }
int iof_service_input(int dev, int* serviced) { return iof_input_request(dev, serviced); }
int iof_service_output(int dev, int* serviced) { return iof_output_request(dev, serviced); }

void iof_remove(io_file* list, const char* name, int key) {
  if (!list) return;
  io_file* p = list;
  while (io_file* r = p->next) {
    bool hit = key == 1 || (key == 0 && name && strcmp(r->name, name) == 0) ||
               (key >= 2 && r->number == key - 2);
    if (hit) {
      p->next = r->next;
      free_record(r);
    } else {
      p = r;
    }
  }
}

void iof_free_lists(dbg_state* st) {
  if (!st) return;
  free_list(&st->input_streams);
  free_list(&st->input_streams_timed);
  free_list(&st->output_streams);
  free_list(&st->output_streams_timed);
}

}  // namespace DSP_NS
