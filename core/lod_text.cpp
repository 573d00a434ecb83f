// Text memory files: keyword records of hexadecimal words, read into a
// device, byte-wide into a device, or into the command converter's memory.
// The whole file is read and checked before anything is written, so a bad
// or truncated file changes nothing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/fe.h"
#include "base/session.h"
#include "core/lod.h"
#include "core/lod_internal.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

constexpr int LOD_WORD_MAX = 90;
// Far more than every space of a chip holds; a bigger file is not a program.
constexpr size_t LOD_MAX_WORDS = size_t(1) << 26;

const char* const lod_keywords[] = {"blockdata", "comment", "data", "end", "start", "symbol"};
enum { KW_BLOCKDATA, KW_COMMENT, KW_DATA, KW_END, KW_START, KW_SYMBOL, KW_COUNT };

// Words separated by white space; a longer word goes on as the next word.
struct lod_reader {
  FILE* f;
  char word[LOD_WORD_MAX + 1];
  int len;
  int pending;  // the word is put back for the next call
  long at;      // bytes consumed
  long start;   // offset of the word
  // A file that never ends (another program appending to it, a sparse
  // file) is read as long as the user lets it: Ctrl-C is looked at every
  // READ_CHECK bytes, and ends the reading as an end of file would.
  long next_check;
  int interrupted;
};

constexpr long READ_CHECK = 1L << 16;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int next_char(lod_reader* r) {
  if (r->at >= r->next_check) {
    r->next_check = r->at + READ_CHECK;
    if (fe_check_interrupt()) r->interrupted = 1;
  }
  if (r->interrupted) return EOF;
  int c = getc(r->f);
  if (c != EOF) r->at++;
  return c;
}

bool next_word(lod_reader* r) {
  if (r->pending) {
    r->pending = 0;
    return true;
  }
  int c;
  do c = next_char(r);
  while (c != EOF && is_blank(c));
  if (c == EOF) return false;
  r->start = r->at - 1;
  int n = 0;
  for (;;) {
    r->word[n++] = char(c);
    if (n == LOD_WORD_MAX) break;
    c = next_char(r);
    if (c == EOF || is_blank(c)) break;
  }
  r->word[n] = 0;
  r->len = n;
  return true;
}

bool is_record(const lod_reader* r) { return r->len > 0 && r->word[0] == '_'; }

bool hex_word(const lod_reader* r, uint32_t* out) {
  if (r->len == 0) return false;
  uint64_t v = 0;
  for (int i = 0; i < r->len; i++) {
    int c = static_cast<unsigned char>(r->word[i]);
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + uint64_t(d);
    if (v > 0xffffffffu) return false;
  }
  *out = uint32_t(v);
  return true;
}

enum { REC_DATA, REC_FILL, REC_END };

// One record as read: count addresses from address; a data record's words
// (two per address in a long space, Y part first) or a fill record's value
// start at first in the word pool.
struct lod_rec {
  int kind;
  lod_space sp;
  uint32_t address;
  uint32_t count;
  size_t first;
};

struct lod_parsed {
  std::vector<lod_rec> recs;
  std::vector<uint32_t> words;
  // What the file describes: every word it holds, and every record that
  // holds none counts as one. A file cannot describe more than the device
  // has (limit): one that is still being appended to would be read until
  // memory runs out. Each word is counted as it is read, so such a file is
  // refused after at most limit words, whatever record holds them.
  size_t limit = LOD_MAX_WORDS;
  size_t other = 0;  // records without data words, end addresses, words after a fill's value
  bool too_big = false;
  // Why a record that is well formed was refused, for the message; empty
  // where the file is no memory file or a word of it is not one.
  std::string why;
  bool over() {
    if (words.size() + other > limit) too_big = true;
    return too_big;
  }
  // A word that is not kept as data: false once there are too many.
  bool count_other() {
    other++;
    return !over();
  }
};

// How the reader checks a record against its target: the space word, and
// the addresses the record covers from address + offset on (a byte-wide
// target takes several per file address).
struct lod_target {
  int dev;
  int (*space)(int dev, const char* word, lod_space* out);
  uint32_t offset;
  int bytewide;
};

int memory_space(int dev, const char* word, lod_space* out) {
  int space;
  return tgt_space_by_name(dev, word, &space) && lod_space_info(space, out);
}

int bytewide_space(int dev, const char* word, lod_space* out) {
  // What a byte-wide target expects for two-word values is not settled, so
  // long spaces are not read byte-wide.
  return memory_space(dev, word, out) && !out->is_long;
}

int converter_space(int, const char* word, lod_space* out) {
  static const char* const names[] = {"y", "x", "p"};
  for (int i = 0; i < 3; i++)
    if (strcmp(word, names[i]) == 0) {
      *out = {i, -1, 0, 0xffff, names[i]};
      return 1;
    }
  return 0;
}

// Bytes of one data word on a byte-wide target.
uint32_t byte_count(const lod_space& sp) {
  uint32_t f = cur_type->blocks[sp.block].format;
  if (f & VF_W16) return 2;
  if (f & VF_W32) return 4;
  return 3;
}

bool fits(const lod_target& t, const lod_space& sp, uint32_t address, uint64_t count) {
  uint64_t scale = t.bytewide ? byte_count(sp) : 1;
  return uint64_t(address) + t.offset + count * scale <= uint64_t(sp.mask) + 1;
}

const char* block_name(const lod_space& sp) {
  return sp.block >= 0 && cur_type ? cur_type->blocks[sp.block].name : sp.name;
}

// The same, with the reason kept for the message where it does not fit.
bool fits_record(const lod_target& t, const lod_space& sp, uint32_t address, uint64_t count, const char* record,
                 lod_parsed* out) {
  if (fits(t, sp, address, count)) return true;
  char why[96];
  snprintf(why, sizeof why, "a %s record runs past the end of %s memory", record, block_name(sp));
  out->why = why;
  return false;
}

// Reads the words of one value: two in a long space, high part first,
// stored Y part first.
bool read_value(lod_reader* r, int is_long, lod_parsed* out) {
  uint32_t a, b;
  if (!next_word(r) || !hex_word(r, &a)) return false;
  if (!is_long) {
    out->words.push_back(a);
    return true;
  }
  if (!next_word(r) || !hex_word(r, &b)) return false;
  out->words.push_back(b);
  out->words.push_back(a);
  return true;
}

// Skips the words up to the next record. Words left after a record's own
// are counted (false when they are too many); the free text of a comment,
// start or symbol record is not (count null): it is read to its end, or
// until Ctrl-C.
bool skip_to_record(lod_reader* r, lod_parsed* count) {
  while (next_word(r)) {
    if (is_record(r)) {
      r->pending = 1;
      break;
    }
    if (count && !count->count_other()) return false;
  }
  return true;
}

bool read_space_address(lod_reader* r, const lod_target& t, lod_space* sp, uint32_t* address) {
  if (!next_word(r) || !t.space(t.dev, r->word, sp)) return false;
  return next_word(r) && hex_word(r, address);
}

bool parse_data(lod_reader* r, const lod_target& t, lod_parsed* out) {
  lod_rec rec{REC_DATA, {}, 0, 0, out->words.size()};
  if (!read_space_address(r, t, &rec.sp, &rec.address)) return false;
  uint32_t high = 0;
  bool half = false;
  while (next_word(r)) {
    if (is_record(r)) {
      r->pending = 1;
      break;
    }
    uint32_t v;
    if (!hex_word(r, &v) || out->over()) return false;
    if (!rec.sp.is_long) {
      out->words.push_back(v);
    } else if (!half) {
      high = v;
      half = true;
    } else {
      out->words.push_back(v);
      out->words.push_back(high);
      half = false;
    }
  }
  if (half) return false;  // a long value without its low part
  uint64_t count = (out->words.size() - rec.first) / (rec.sp.is_long ? 2 : 1);
  if (!fits_record(t, rec.sp, rec.address, count, "_DATA", out)) return false;
  rec.count = uint32_t(count);
  out->recs.push_back(rec);
  return true;
}

bool parse_fill(lod_reader* r, const lod_target& t, lod_parsed* out) {
  lod_rec rec{REC_FILL, {}, 0, 0, out->words.size()};
  if (!read_space_address(r, t, &rec.sp, &rec.address)) return false;
  if (!next_word(r) || !hex_word(r, &rec.count)) return false;
  if (!read_value(r, rec.sp.is_long, out)) return false;
  if (!fits_record(t, rec.sp, rec.address, rec.count, "_BLOCKDATA", out)) return false;
  out->recs.push_back(rec);
  return skip_to_record(r, out);
}

// Each address of an end record sets the program counter in turn, so only
// the last one is kept; the others count toward the file's words.
bool parse_end(lod_reader* r, lod_parsed* out) {
  bool first = true;
  while (next_word(r)) {
    if (is_record(r)) {
      r->pending = 1;
      break;
    }
    uint32_t address;
    if (!hex_word(r, &address)) return false;
    if (first) {
      out->recs.push_back({REC_END, {}, address, 0, 0});
      first = false;
    } else {
      out->recs.back().address = address;
      if (!out->count_other()) return false;
    }
  }
  return true;
}

// The words a device holds, two per address of a long space; the
// converter's three spaces of 64 K words.
size_t device_words(const lod_target& t) {
  if (t.space == converter_space) return 3 * 0x10000;
  size_t n = 0;
  for (int b = 0; cur_type && b < cur_type->block_count; b++) {
    const mem_block& mb = cur_type->blocks[b];
    if (mb.high < mb.low) continue;
    n += (size_t(mb.high) - mb.low + 1) * ((mb.format & VF_WORDS_MASK) == 2 ? 2 : 1);
  }
  return n;
}

// 1 when the file is a text memory file whose every record is good; 0 when
// it is not; -1 when the reading was interrupted, the file describes
// more words than the device has, or a record runs past the end of its
// memory (reported, with the file's path and the reason).
int lod_parse(const char* path, const lod_target& t, lod_parsed* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  size_t has = device_words(t);
  if (has < out->limit) out->limit = has;
  lod_reader r{f, {}, 0, 0, 0, 0, READ_CHECK, 0};
  bool ok = next_word(&r) && is_record(&r);
  r.pending = 1;
  while (ok && next_word(&r)) {
    size_t words = out->words.size();
    switch (lod_keyword(r.word + 1, lod_keywords, KW_COUNT)) {
      case KW_DATA:
        ok = parse_data(&r, t, out);
        break;
      case KW_BLOCKDATA:
        ok = parse_fill(&r, t, out);
        break;
      case KW_END:
        ok = parse_end(&r, out);
        break;
      case KW_COMMENT:
      case KW_START:
      case KW_SYMBOL:
        skip_to_record(&r, nullptr);
        break;
      default:
        ok = false;
    }
    // (a record of no data words is one all the same: a file of bare
    // keywords must end too)
    if (out->words.size() == words) out->other++;
    if (ok && out->over()) ok = false;
  }
  if (ferror(f)) ok = false;
  fclose(f);
  if (r.interrupted) {
    ses_report_file_error("Load interrupted:", path, "nothing was changed");
    return -1;
  }
  if (out->too_big) {
    ses_report_file_error("Error reading input file:", path, "more words than the device has");
    return -1;
  }
  if (!ok && !out->why.empty()) {
    ses_report_file_error("Error reading input file:", path, out->why.c_str());
    return -1;
  }
  return ok ? 1 : 0;
}

// A load stopped by an interrupt after some of its words were written.
int interrupted_part_way(const char* path) {
  ses_report_file_error("Load interrupted:", path, "part of it was loaded");
  return -1;
}

int apply_memory(int n, const lod_parsed& p, const char* path) {
  for (const lod_rec& rec : p.recs) {
    int wpa = rec.sp.is_long ? 2 : 1;
    if (rec.kind == REC_END) {
      if (!lod_write_pc(n, rec.address)) {
        fe_report_error("Error writing register");
        return 0;
      }
      continue;
    }
    for (uint32_t done = 0; done < rec.count;) {
      int m = int(rec.count - done < LOD_CHUNK ? rec.count - done : LOD_CHUNK);
      uint32_t at = rec.address + done;
      int ok;
      if (rec.kind == REC_DATA) {
        lod_progress("Loading", "at", block_name(rec.sp), at);
        ok = tgt_write(n, rec.sp.space, at, m, &p.words[rec.first + size_t(done) * wpa]);
      } else {
        ok = tgt_fill(n, rec.sp.space, at, m, &p.words[rec.first]);
      }
      if (!ok) {
        fe_report_error("Error writing memory");
        return -1;
      }
      done += uint32_t(m);
      if (fe_check_interrupt()) return interrupted_part_way(path);
    }
  }
  return 1;
}

int apply_bytewide(int n, uint32_t offset, const lod_parsed& p, const char* path) {
  uint32_t buf[LOD_CHUNK * 4];
  for (const lod_rec& rec : p.recs) {
    if (rec.kind == REC_END) {
      if (!lod_write_pc(n, rec.address)) {
        fe_report_error("Error writing register");
        return 0;
      }
      continue;
    }
    uint32_t b = byte_count(rec.sp);
    for (uint32_t done = 0; done < rec.count;) {
      uint32_t m = rec.count - done < LOD_CHUNK ? rec.count - done : LOD_CHUNK;
      for (uint32_t k = 0; k < m; k++) {
        uint32_t w = p.words[rec.first + (rec.kind == REC_DATA ? done + k : 0)];
        for (uint32_t j = 0; j < b; j++) buf[k * b + j] = (w >> (8 * j)) & 0xff;
      }
      uint32_t at = rec.address + offset + done * b;
      if (rec.kind == REC_DATA) lod_progress("Byte Loading", "at", block_name(rec.sp), rec.address + done);
      if (!tgt_write(n, rec.sp.space, at, int(m * b), buf)) {
        fe_report_error("Error writing memory");
        return -1;
      }
      done += m;
      if (fe_check_interrupt()) return interrupted_part_way(path);
    }
  }
  return 1;
}

int apply_converter(int n, const lod_parsed& p) {
  for (const lod_rec& rec : p.recs) {
    bool ok = true;
    if (rec.kind == REC_DATA) {
      for (uint32_t k = 0; k < rec.count && ok; k++)
        ok = tgt_cc_write_word(n, rec.sp.space, rec.address + k, &p.words[rec.first + k]);
    } else if (rec.kind == REC_FILL && rec.count) {
      ok = tgt_cc_fill(n, rec.sp.space, rec.address, int(rec.count), &p.words[rec.first]);
    }
    if (!ok) {
      fe_report_error("Error writing command converter memory");
      return -1;
    }
  }
  return 1;
}

}  // namespace

int lod_keyword(const char* word, const char* const* table, int count) {
  for (int i = 0; i < count; i++) {
    int c = dev_name_compare(word, table[i]);
    if (c == 0) return i;
    if (c < 0) return -1;  // the table is sorted: the word cannot follow
  }
  return -1;
}

int lod_copy_for_append(const char* path, FILE* out, lod_append_point* p) {
  *p = {};
  // A pipe or a device would never end, or hold the command.
  FILE* f = path_open_regular(path, "rb");
  if (!f) return 0;
  // Words are taken as the reader takes them, so only a record it would
  // read as the last one is replaced; a file ending in anything else is
  // kept whole and the new records follow it.
  lod_reader r{f, {}, 0, 0, 0, 0, READ_CHECK, 0};
  long cut = -1;
  bool in_end = false;
  uint32_t v;
  while (next_word(&r)) {
    if (is_record(&r)) {
      in_end = lod_keyword(r.word + 1, lod_keywords, KW_COUNT) == KW_END;
      cut = in_end ? r.start : -1;
    } else if (in_end && hex_word(&r, &v)) {
      // Each address of an end record sets the program counter in turn.
      p->entry = v;
      p->has_entry = 1;
    }
  }
  long size = r.at;
  if (r.interrupted) {
    fclose(f);
    errno = EINTR;
    return 0;
  }
  bool ok = !ferror(f) && fseek(f, 0, SEEK_SET) == 0;
  long keep = cut >= 0 ? cut : size;
  // A failed write shows in out's error flag, which the caller checks once
  // the file is complete.
  char buf[4096];
  for (long done = 0; ok && done < keep;) {
    size_t want = size_t(keep - done < long(sizeof buf) ? keep - done : long(sizeof buf));
    size_t got = fread(buf, 1, want, f);
    ok = got == want;
    fwrite(buf, 1, got, out);
    done += long(got);
  }
  fclose(f);
  return ok ? 1 : 0;
}

int lod_rewrite_open(plat::rewrite* w, const char* path, int append, lod_append_point* old) {
  *old = {};
  if (plat::rewrite_open(w, path) && (!append || lod_copy_for_append(path, w->file, old))) return 1;
  int err = errno;
  plat::rewrite_abandon(w);
  if (err == EINTR)
    ses_report_file_error("Save interrupted:", path, "nothing was changed");
  else
    path_report_unwritable(path, err);
  return 0;
}

int lod_rewrite_commit(plat::rewrite* w, const char* path) {
  if (plat::rewrite_commit(w)) return 1;
  ses_report_write_error(path, errno);
  return 0;
}

int lod_load_memory(int dev, const char* path) {
  if (!dev_defined(dev)) return 0;
  int r = lod_load_object(dev, path);
  if (r != 0) return r;
  dev_scope keep;
  dev_make_current(dev);
  lod_parsed p;
  if (int r = lod_parse(path, {dev, memory_space, 0, 0}, &p); r <= 0) return r;
  return apply_memory(dev, p, path);
}

int lod_load_bytewide(int dev, uint32_t offset, const char* path) {
  if (!cfg_rules.bytewide_load || !dev_defined(dev)) return 0;
  dev_scope keep;
  dev_make_current(dev);
  lod_parsed p;
  if (int r = lod_parse(path, {dev, bytewide_space, offset, 1}, &p); r <= 0) return r;
  return apply_bytewide(dev, offset, p, path);
}

int lod_load_converter(int dev, const char* path) {
  lod_parsed p;
  if (int r = lod_parse(path, {dev, converter_space, 0, 0}, &p); r <= 0) return r;
  return apply_converter(dev, p);
}

}  // namespace DSP_NS
