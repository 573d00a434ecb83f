// Object files: big-endian 32-bit fields, one header, an optional header,
// section headers and raw section data. The loader reads the loadable
// sections into a device; the writer saves address blocks as a new file or
// merges them into an existing one. Every offset and size read from a file
// is checked against the file before anything is written.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/paths.h"
#include "base/fe.h"
#include "base/session.h"
#include "core/lod.h"
#include "core/lod_internal.h"
#include "platform/rewrite.h"
#include "model/access.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

constexpr size_t OBJ_HEADER = 28;
constexpr size_t OBJ_OPT = 60;
constexpr size_t OBJ_SECTION = 52;
constexpr size_t OBJ_FIRST_SECTION = OBJ_HEADER + OBJ_OPT;
constexpr size_t OBJ_LINE = 12;
constexpr size_t OBJ_SYMBOL = 32;
// Far beyond any program of these chips; a bigger file is not ours.
constexpr long OBJ_MAX_BYTES = 256L << 20;

// Header fields (word index).
enum { H_MAGIC, H_SECTIONS, H_TIME, H_SYMTAB, H_SYMBOLS, H_OPT_SIZE, H_FLAGS, H_WORDS };
// Optional header words.
enum {
  O_PROG_WORDS = 2, O_DATA_WORDS = 3, O_ENTRY = 5, O_ENTRY_SPACE = 6,
  O_PROG_LOW = 7, O_DATA_LOW = 9, O_PROG_HIGH = 11, O_DATA_HIGH = 13, O_WORDS = 15
};
// Section header fields (byte offsets).
enum {
  S_NAME = 0, S_START = 8, S_SPACE = 12, S_FILL = 16, S_UNUSED = 20, S_SIZE = 24, S_RAW = 28,
  S_RELOC = 32, S_LINES = 36, S_RELOC_COUNT = 40, S_LINE_COUNT = 44, S_FLAGS = 48
};
constexpr uint32_t SF_PROGRAM = 0x20, SF_DATA = 0x40, SF_FILL = 0x400;
constexpr uint32_t MB_PROGRAM = 0x1000;  // block attribute of program memory

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

bool header_ok(const uint8_t* h, uint32_t family) {
  return be32(h + 4 * H_MAGIC) == family && !(be32(h + 4 * H_SYMBOLS) & 0x80000000u) &&
         be32(h + 4 * H_OPT_SIZE) == OBJ_OPT;
}

// The whole file, once its header shows an object file of the family: every
// load tries a text memory file as an object file first, and reading it
// whole for that would cost its size in memory.
bool read_object(FILE* f, uint32_t family, std::vector<uint8_t>* out) {
  uint8_t head[OBJ_FIRST_SECTION];
  if (fread(head, 1, sizeof head, f) != sizeof head || !header_ok(head, family)) return false;
  if (fseek(f, 0, SEEK_END) != 0) return false;
  long n = ftell(f);
  if (n < 0 || n > OBJ_MAX_BYTES || fseek(f, 0, SEEK_SET) != 0) return false;
  out->resize(size_t(n));
  // (checked again: the file may have changed since)
  return fread(out->data(), 1, size_t(n), f) == size_t(n) && n >= long(OBJ_FIRST_SECTION) &&
         header_ok(out->data(), family);
}

bool within(const std::vector<uint8_t>& img, uint64_t offset, uint64_t bytes) {
  return offset <= img.size() && bytes <= img.size() - offset;
}

bool loadable_name(const uint8_t* name) {
  char n[9];
  memcpy(n, name, 8);
  n[8] = 0;
  return strcmp(n, ".txt") == 0 || strcmp(n, ".dat") == 0;
}

bool long_code(uint32_t space) { return space == 3 || (space >= 5 && space <= 10); }

// A loadable section, checked.
struct obj_section {
  lod_space sp;
  int wpa;
  uint32_t start;
  uint32_t addresses;   // addresses written (the fill count for a fill)
  int fill;
  size_t raw;           // file offset of the raw words
};

// What planning the sections and writing them can end in.
enum { PLAN_OK, PLAN_BAD, PLAN_INTERRUPTED };

// Sections between two looks at the interrupt request while planning.
constexpr uint32_t PLAN_LOOK = 4096;

int plan_sections(const std::vector<uint8_t>& img, std::vector<obj_section>* out) {
  uint32_t count = be32(img.data() + 4 * H_SECTIONS);
  if (!within(img, OBJ_FIRST_SECTION, uint64_t(count) * OBJ_SECTION)) return PLAN_BAD;
  for (uint32_t i = 0; i < count; i++) {
    if (i % PLAN_LOOK == PLAN_LOOK - 1 && fe_check_interrupt()) return PLAN_INTERRUPTED;
    const uint8_t* s = img.data() + OBJ_FIRST_SECTION + size_t(i) * OBJ_SECTION;
    if (!loadable_name(s + S_NAME)) continue;
    uint32_t space = be32(s + S_SPACE), flags = be32(s + S_FLAGS), size = be32(s + S_SIZE);
    if (cur_type->family == 714 && space == 30 && (flags & 0x800) && !(flags & 0x4000)) space = 29;
    obj_section sec{};
    if (space >= uint32_t(DEV_SPACE_MAP_SIZE) || !lod_space_info(int(space), &sec.sp)) return PLAN_BAD;
    sec.wpa = long_code(space) ? 2 : 1;
    sec.start = be32(s + S_START);
    sec.fill = (flags & SF_FILL) != 0;
    sec.raw = be32(s + S_RAW);
    if (!within(img, sec.raw, uint64_t(size) * 4)) return PLAN_BAD;
    if (sec.fill) {
      if (size < uint32_t(sec.wpa)) return PLAN_BAD;
      sec.addresses = be32(s + S_FILL);
    } else {
      if (size % uint32_t(sec.wpa)) return PLAN_BAD;
      sec.addresses = size / uint32_t(sec.wpa);
    }
    if (uint64_t(sec.start) + sec.addresses > uint64_t(sec.sp.mask) + 1) return PLAN_BAD;
    out->push_back(sec);
  }
  return PLAN_OK;
}

// The words a load is about to write over, kept so that an interrupted load
// puts them back: each address's word is read once, before the load's first
// write there (a later section over the same addresses reads nothing).
constexpr uint32_t IO_AREA = 0xff80;  // X's peripheral area, from here to its end

struct load_undo {
  struct run {
    int space;
    uint32_t at;
    int count;
    int wpa;
    size_t word;  // its first word in words
  };
  std::vector<run> runs;
  std::vector<uint32_t> words;
  std::vector<std::vector<uint64_t>> seen;  // per space code: addresses kept
  bool off = false;                         // a read failed: nothing to put back

  // Keeps the words of count addresses from at, unless all are kept.
  void keep(int dev, const obj_section& sec, uint32_t at, int count) {
    if (off) return;
    // A read of the peripherals' registers is not without effect (it takes
    // a received word): their words are not read, and not put back.
    const mem_block& mb = cur_type->blocks[sec.sp.block];
    if ((mb.class_flags & (MB_XI_CLASS | MB_XE_CLASS | MB_LONG)) && uint64_t(at) + uint64_t(count) > IO_AREA) {
      off = true;
      return;
    }
    if (seen.size() <= size_t(sec.sp.space)) seen.resize(size_t(sec.sp.space) + 1);
    std::vector<uint64_t>& bits = seen[size_t(sec.sp.space)];
    if (bits.empty()) bits.assign((uint64_t(sec.sp.mask) + 64) / 64, 0);
    bool all = true;
    for (int k = 0; k < count && all; k++) all = (bits[(at + uint32_t(k)) / 64] >> ((at + uint32_t(k)) % 64)) & 1;
    if (all) return;
    uint32_t buf[2 * LOD_CHUNK];
    if (!tgt_read(dev, sec.sp.space, at, count, buf)) {
      off = true;
      return;
    }
    runs.push_back({sec.sp.space, at, count, sec.wpa, words.size()});
    words.insert(words.end(), buf, buf + size_t(count) * size_t(sec.wpa));
    for (int k = 0; k < count; k++) bits[(at + uint32_t(k)) / 64] |= uint64_t(1) << ((at + uint32_t(k)) % 64);
  }
  // The kept words back, the latest run first, so that an address's first
  // kept word is the one it ends with; false when a word is not back.
  bool put_back(int dev) const {
    if (off) return false;
    bool ok = true;
    for (size_t i = runs.size(); i-- > 0;)
      ok = tgt_write(dev, runs[i].space, runs[i].at, runs[i].count, words.data() + runs[i].word) && ok;
    return ok;
  }
};

// 1 loaded, -1 a write failed or the load was interrupted (reported).
int load_sections(int dev, const std::vector<uint8_t>& img, const std::vector<obj_section>& secs,
                  const char* path) {
  std::vector<uint32_t> words;  // kept between sections
  uint32_t ys[LOD_CHUNK];
  load_undo undo;
  for (const obj_section& sec : secs) {
    size_t n = sec.fill ? size_t(sec.wpa) : size_t(sec.addresses) * size_t(sec.wpa);
    if (words.size() < n) words.resize(2 * n);
    for (size_t k = 0; k < n; k++) words[k] = be32(img.data() + sec.raw + 4 * k);
    const char* name = cur_type->blocks[sec.sp.block].name;
    for (uint32_t done = 0; done < sec.addresses;) {
      int m = int(sec.addresses - done < LOD_CHUNK ? sec.addresses - done : LOD_CHUNK);
      uint32_t at = sec.start + done;
      const uint32_t* w = sec.fill ? words.data() : words.data() + size_t(done) * size_t(sec.wpa);
      undo.keep(dev, sec, at, m);
      if (sec.fill) {
        if (!tgt_fill(dev, sec.sp.space, at, m, w)) {
          fe_report_error("Error writing memory");
          return -1;
        }
      } else {
        lod_progress("Loading", "at", name, at);
        if (!tgt_write(dev, sec.sp.space, at, m, w)) {
          fe_report_error("Error Writing Memory");
          return -1;
        }
      }
      // The list keeps one word per address: the Y part of a long value.
      if (sec.wpa == 2) {
        int kept = sec.fill ? 1 : m;
        for (int k = 0; k < kept; k++) ys[k] = w[2 * k];
        w = ys;
      }
      lod_blocks_add(dev, sec.sp.space, at, uint32_t(m), sec.fill, w);
      done += uint32_t(m);
      if (fe_check_interrupt()) {
        if (undo.put_back(dev)) {
          ses_report_file_error("Load interrupted:", path, "nothing was changed");
        } else {
          ses_report_file_error("Load interrupted:", path, "part of it was loaded");
        }
        return -1;
      }
    }
  }
  if (!lod_write_pc(dev, be32(img.data() + OBJ_HEADER + 4 * O_ENTRY)))
    fe_report_error("Error writing pc");
  return 1;
}

// 1 loaded, 0 not an object file of the device's family or malformed,
// -1 a write failed (reported). The device is current.
int load_image(int dev, FILE* f, const char* path) {
  std::vector<uint8_t> img;
  if (!read_object(f, cur_type->family, &img)) return 0;
  std::vector<obj_section> secs;
  switch (plan_sections(img, &secs)) {
    case PLAN_BAD:
      return 0;
    case PLAN_INTERRUPTED:
      ses_report_file_error("Load interrupted:", path, "nothing was changed");
      return -1;
    default:
      return load_sections(dev, img, secs, path);
  }
}

// ---------------------------------------------------------------------------
// Writing

// One address-block operand of the save command.
struct obj_block {
  const mem_block* blk;
  uint32_t first, last;
  uint32_t addresses;   // read from the target
  uint32_t words;       // raw words in the file
  int is_long;
  int program;
  int operand_start;    // the first run of its operand: it may be the entry
};

uint32_t addr_mask(const mem_block& b) {
  uint32_t k = b.address_mask;
  if (dev_core_flags(cur_type) & CF_ADDR16) k &= 0xffff;
  return k;
}

void collect_blocks(const lod_range* ranges, int count, std::vector<obj_block>* out) {
  for (int i = 0; i < count; i++) {
    const mem_block* blk = &cur_type->blocks[ranges[i].blk];
    lod_run runs[2];
    int nruns = lod_split_range(ranges[i].first, ranges[i].last, addr_mask(*blk), runs);
    // A section per contiguous run: a range that wraps at the end of the
    // block gives two.
    for (int r = 0; r < nruns; r++) {
      obj_block b{};
      b.blk = blk;
      b.first = runs[r].first;
      b.last = uint32_t(runs[r].first + runs[r].count - 1);
      uint64_t n = runs[r].count;
      if (blk->units > 1) n = (n + uint64_t(blk->units) - 1) / uint64_t(blk->units);
      b.addresses = uint32_t(n);
      b.is_long = (blk->format & VF_WORDS_MASK) == 2;
      b.words = b.addresses * (b.is_long ? 2u : 1u);
      b.program = (blk->attributes & MB_PROGRAM) != 0;
      b.operand_start = r == 0;
      out->push_back(b);
    }
  }
}

// The optional header's totals, entry point and address bounds. The lowest
// address of a kind is taken from its first block when the file has none of
// that kind yet, so a zero header does not pin it at 0.
void track_bounds(uint32_t* opt, const obj_block& b, uint32_t* entry) {
  uint32_t space = uint32_t(b.blk->space);
  int words = b.program ? O_PROG_WORDS : O_DATA_WORDS;
  int low = b.program ? O_PROG_LOW : O_DATA_LOW;
  int high = b.program ? O_PROG_HIGH : O_DATA_HIGH;
  bool first_of_kind = opt[words] == 0;
  opt[words] += b.words;
  if (b.program && b.operand_start && b.first < *entry) {
    *entry = b.first;
    opt[O_ENTRY] = b.first;
    opt[O_ENTRY_SPACE] = space;
  }
  if (first_of_kind || b.first < opt[low]) {
    opt[low] = b.first;
    opt[low + 1] = space;
  }
  if (first_of_kind || b.last > opt[high]) {
    opt[high] = b.last;
    opt[high + 1] = space;
  }
}

bool put_word(FILE* f, uint32_t v) {
  uint8_t b[4];
  put_be32(b, v);
  return fwrite(b, 1, 4, f) == 4;
}

bool put_bytes(FILE* f, const std::vector<uint8_t>& img, size_t offset, size_t bytes) {
  return bytes == 0 || fwrite(img.data() + offset, 1, bytes, f) == bytes;
}

// The target words of one block, chunk by chunk; false on a failed read
// (reported) or an interrupt.
bool put_block(FILE* f, int dev, const obj_block& b) {
  uint32_t buf[2 * LOD_CHUNK];
  uint32_t mask = addr_mask(*b.blk);
  int wpa = b.is_long ? 2 : 1;
  for (uint32_t done = 0; done < b.addresses;) {
    int m = int(b.addresses - done < LOD_CHUNK ? b.addresses - done : LOD_CHUNK);
    uint32_t at = (b.first + done) & mask;
    lod_progress("Saving", "from", b.blk->name, at);
    if (!tgt_read(dev, b.blk->space, at, m, buf)) {
      fe_report_error("Error reading memory");
      return false;
    }
    for (int k = 0; k < m * wpa; k++)
      if (!put_word(f, buf[k])) return false;
    done += uint32_t(m);
    // A half-written block would not match its section header.
    if (done < b.addresses && fe_check_interrupt()) return false;
  }
  return true;
}

// An existing file to merge into, checked.
struct obj_old {
  std::vector<uint8_t> img;
  uint32_t sections;
  uint64_t raw_bytes;
  uint64_t line_bytes;
  size_t symbols_at;    // the old symbol table and what follows it
};

// What is wrong with the file when it is not one to merge into (nullptr
// when it cannot be read: errno says why).
const char* const NOT_OURS = "not an object file of the device's family";
const char* const DAMAGED = "a damaged object file";

bool read_old(const char* path, obj_old* o, const char** why) {
  *why = nullptr;
  // A pipe or a device would never end, or hold the command.
  FILE* f = path_open_regular(path, "rb");
  if (!f) return false;
  errno = 0;
  bool ok = read_object(f, cur_type->family, &o->img);
  bool failed = ferror(f);
  int err = errno;
  fclose(f);
  if (!ok) {
    if (failed && err) errno = err;
    else *why = NOT_OURS;
    return false;
  }
  *why = DAMAGED;
  o->sections = be32(o->img.data() + 4 * H_SECTIONS);
  if (!within(o->img, OBJ_FIRST_SECTION, uint64_t(o->sections) * OBJ_SECTION)) return false;
  o->raw_bytes = o->line_bytes = 0;
  for (uint32_t i = 0; i < o->sections; i++) {
    const uint8_t* s = o->img.data() + OBJ_FIRST_SECTION + size_t(i) * OBJ_SECTION;
    uint64_t raw = uint64_t(be32(s + S_SIZE)) * 4, lines = uint64_t(be32(s + S_LINE_COUNT)) * OBJ_LINE;
    if (!within(o->img, be32(s + S_RAW), raw) || !within(o->img, be32(s + S_LINES), lines)) return false;
    o->raw_bytes += raw;
    o->line_bytes += lines;
  }
  uint32_t symtab = be32(o->img.data() + 4 * H_SYMTAB);
  uint64_t symbols = uint64_t(be32(o->img.data() + 4 * H_SYMBOLS)) * OBJ_SYMBOL;
  if (symtab < OBJ_FIRST_SECTION + uint64_t(o->sections) * OBJ_SECTION || !within(o->img, symtab, symbols))
    return false;
  o->symbols_at = symtab;
  *why = nullptr;
  return true;
}

bool write_object(FILE* f, int dev, const obj_old* old, const std::vector<obj_block>& blocks) {
  uint32_t hdr[H_WORDS] = {cur_type->family, 0, uint32_t(time(nullptr)), 0, 0, OBJ_OPT, 15};
  uint32_t opt[O_WORDS] = {};
  uint32_t entry = 0xFFFFFFFFu;
  uint32_t old_sections = 0;
  if (old) {
    for (int i = 0; i < H_WORDS; i++) hdr[i] = be32(old->img.data() + 4 * i);
    for (int i = 0; i < O_WORDS; i++) opt[i] = be32(old->img.data() + OBJ_HEADER + 4 * i);
    entry = opt[O_ENTRY];
    old_sections = old->sections;
  }
  uint64_t new_raw = 0;
  for (const obj_block& b : blocks) {
    track_bounds(opt, b, &entry);
    new_raw += uint64_t(b.words) * 4;
  }
  uint64_t total = uint64_t(old_sections) + blocks.size();
  uint64_t raw_at = OBJ_FIRST_SECTION + total * OBJ_SECTION;
  uint64_t lines_at = raw_at + (old ? old->raw_bytes : 0) + new_raw;
  uint64_t symtab = lines_at + (old ? old->line_bytes : 0);
  if (symtab > 0xffffffffu) return false;
  hdr[H_SECTIONS] = uint32_t(total);
  hdr[H_SYMTAB] = uint32_t(symtab);
  hdr[H_OPT_SIZE] = OBJ_OPT;
  for (uint32_t v : hdr)
    if (!put_word(f, v)) return false;
  for (uint32_t v : opt)
    if (!put_word(f, v)) return false;
  uint64_t raw = raw_at, lines = lines_at;
  for (uint32_t i = 0; i < old_sections; i++) {
    uint8_t s[OBJ_SECTION];
    memcpy(s, old->img.data() + OBJ_FIRST_SECTION + size_t(i) * OBJ_SECTION, OBJ_SECTION);
    put_be32(s + S_RAW, uint32_t(raw));
    put_be32(s + S_LINES, uint32_t(lines));
    put_be32(s + S_RELOC, 0);
    put_be32(s + S_RELOC_COUNT, 0);
    raw += uint64_t(be32(s + S_SIZE)) * 4;
    lines += uint64_t(be32(s + S_LINE_COUNT)) * OBJ_LINE;
    if (fwrite(s, 1, OBJ_SECTION, f) != OBJ_SECTION) return false;
  }
  for (const obj_block& b : blocks) {
    uint8_t s[OBJ_SECTION] = {};
    memcpy(s + S_NAME, b.program ? ".txt" : ".dat", 4);
    put_be32(s + S_START, b.first);
    put_be32(s + S_SPACE, uint32_t(b.blk->space));
    put_be32(s + S_SIZE, b.words);
    put_be32(s + S_RAW, uint32_t(raw));
    put_be32(s + S_FLAGS, b.program ? SF_PROGRAM : SF_DATA);
    raw += uint64_t(b.words) * 4;
    if (fwrite(s, 1, OBJ_SECTION, f) != OBJ_SECTION) return false;
  }
  if (old)
    for (uint32_t i = 0; i < old_sections; i++) {
      const uint8_t* s = old->img.data() + OBJ_FIRST_SECTION + size_t(i) * OBJ_SECTION;
      if (!put_bytes(f, old->img, be32(s + S_RAW), size_t(be32(s + S_SIZE)) * 4)) return false;
    }
  for (const obj_block& b : blocks)
    if (!put_block(f, dev, b)) return false;
  if (!old) return put_word(f, 0);  // an empty string table
  for (uint32_t i = 0; i < old_sections; i++) {
    const uint8_t* s = old->img.data() + OBJ_FIRST_SECTION + size_t(i) * OBJ_SECTION;
    if (!put_bytes(f, old->img, be32(s + S_LINES), size_t(be32(s + S_LINE_COUNT)) * OBJ_LINE))
      return false;
  }
  // The symbols and the string table after them go over unchanged.
  return put_bytes(f, old->img, old->symbols_at, old->img.size() - old->symbols_at);
}

}  // namespace

int lod_load_object(int dev, const char* path) {
  if (!dev_defined(dev)) return 0;
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  dev_scope keep;
  dev_make_current(dev);
  int r = load_image(dev, f, path);
  fclose(f);
  return r;
}

int lod_save_object(const char* path, int append, const lod_range* ranges, int count) {
  if (!cur_inst || !cur_type) return 0;
  int dev = cur_inst->number;
  std::vector<obj_block> blocks;
  collect_blocks(ranges, count, &blocks);
  obj_old old;
  const char* why = nullptr;
  if (append && !read_old(path, &old, &why)) {
    // Nothing is written: the user is told what is wrong with the file.
    if (why) ses_report_file_error("Error writing file:", path, why);
    else ses_report_write_error(path, errno ? errno : EIO);
    return -1;
  }
  plat::rewrite w;
  if (!plat::rewrite_open(&w, path)) {
    path_report_unwritable(path, errno);
    return -1;
  }
  if (!write_object(w.file, dev, append ? &old : nullptr, blocks)) {
    // A write that failed says why; a failed read of the target was
    // reported where it happened.
    int err = plat::rewrite_write_error(&w);
    plat::rewrite_abandon(&w);
    if (!err) return 0;
    ses_report_write_error(path, err);
    return -1;
  }
  if (plat::rewrite_commit(&w)) return 1;
  ses_report_write_error(path, errno);
  return -1;
}

}  // namespace DSP_NS
