// The call stack of the current device: the frames from the program counter
// outward, unwound by family from the prologues that the C compilers leave
// (the frame kind of each function's ".bf" entry says where the return
// address and the caller's frame pointer are), the registers each frame's
// function saved, and the frame lines with their arguments.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dbg_state.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"
#include "base/alloc.h"
#include "model/access.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

// A corrupted stack cannot make the walk endless: it stops at this many
// frames, or when a frame repeats an earlier one.
constexpr int MAX_FRAMES = 1024;
// Prologues are short; a function whose body lies farther from its start is
// scanned this far.
constexpr int MAX_PROLOGUE = 64;
// Entries of the hardware stack unwound while its extension bit is set.
constexpr int MAX_STACK_LEVELS = 16;

const cdb_hooks* hooks() { return cur_ext ? cur_ext->cdb : nullptr; }
uint32_t family() { return cdb_fam.family; }
bool fam(uint32_t f) { return cdb_fam.family == f; }

// ------------------------------------------------------- target access

int find_register(const char* name, int* g, int* r) {
  if (dev_reg_find(cur_device, name, g, r)) return 1;
  CDB_INTERNAL();
  return 0;
}

int read_register(const char* name, uint32_t* value, const char* message) {
  int g, r;
  if (!find_register(name, &g, &r)) return 0;
  uint32_t u[3] = {0, 0, 0};
  if (!dev_reg_read(cur_device, g, r, u)) {
    cdb_error(message);
    return 0;
  }
  *value = u[0];
  return 1;
}

int write_register(const char* name, uint32_t value, const char* message) {
  int g, r;
  if (!find_register(name, &g, &r)) return 0;
  uint32_t u[3] = {value, 0, 0};
  if (!dev_reg_write(cur_device, g, r, u)) {
    cdb_error(message);
    return 0;
  }
  return 1;
}

// The software stack lives in the default data space, y for l.
int stack_space() {
  int s = cdb_default_space();
  return s == SP_L ? SP_Y : s;
}

int read_stack(uint32_t address, uint32_t* word, const char* message) {
  uint32_t w[2] = {0, 0};
  if (!tgt_read_word(cur_device, stack_space(), address & cdb_fam.addr_mask, w)) {
    cdb_error(message);
    return 0;
  }
  *word = w[0];
  return 1;
}

// ------------------------------------------------------------ functions

struct function_info {
  int symbol, bf;
  uint32_t start, body, kind;
};

uint32_t symbol_value(int index) {
  coff_info* ci = coff_current();
  return ci && index >= 0 && index < ci->sym_count ? ci->sym_pristine[index].value : 0;
}

bool function_at(uint32_t pc, function_info* f) {
  f->symbol = cdb_function_at(pc);
  if (f->symbol < 0) return false;
  f->bf = cdb_function_bf(f->symbol);
  f->start = symbol_value(f->symbol);
  f->body = f->bf >= 0 ? symbol_value(f->bf) : f->start;
  coff_info* ci = coff_current();
  // Without ".bf" the kind is past the table: the prologue decides.
  f->kind = f->bf >= 0 ? coff_aux_word(ci, ci->sym_pristine, f->bf, 5) : 32;
  return true;
}

// The words from the function's start up to its body; the count read.
int prologue_words(const function_info& f, uint32_t* words) {
  if (f.body <= f.start) return 0;
  uint32_t n = f.body - f.start;
  if (n > uint32_t(MAX_PROLOGUE)) n = MAX_PROLOGUE;
  if (!tgt_read(cur_device, SP_P, f.start, int(n), words)) {
    cdb_error("error reading from program memory");
    return -1;
  }
  return int(n);
}

// --------------------------------------------------- stack adjustment

// How far the stack pointer at an address lies from the frame's: the pops
// of arguments after a call site.
int32_t stack_adjust(uint32_t address) {
  int f = cdb_function_at(address);
  if (f < 0) return 0;
  int ef = cdb_function_ef(f);
  if (ef >= 0 && address >= symbol_value(ef)) return 0;
  uint32_t w[4] = {0, 0, 0, 0};
  if (!tgt_read(cur_device, SP_P, address, 4, w)) return 0;
  uint32_t pop, sized, sized_mask, sized_end;
  if (fam(711)) {
    if (w[0] == 0x3FDC && w[2] == 0 && w[3] == 0x3611) return int16_t(w[1] & 0xffff);
    pop = 0x3211, sized = sized_mask = sized_end = 0;
  } else if (fam(709)) {
    pop = 0x205600, sized = 0x3E0000, sized_mask = 0xFF00FF, sized_end = 0x204600;
  } else {
    pop = 0x15B5A000, sized = 0x00800036, sized_mask = 0xFF80007F, sized_end = 0x15B1A000;
  }
  int n = 0;
  while (n < 3 && w[n] == pop) n++;
  if (n) return -n;
  if (sized_mask && (w[0] & sized_mask) == sized && w[1] == 0 && w[2] == sized_end)
    return -int32_t((w[0] >> 8) & 0xFF);
  return 0;
}

// ------------------------------------------------------ prologue words

bool save_709(uint32_t w) { return (w & 0xC0FFFF) == 0x405E00 || (w & 0xF4FFFF) == 0x405E00 || w == 0x205E00; }
bool start_709(uint32_t w) { return (w & 0xFFFF3F) == 0x055E3C; }
bool save_711(uint32_t w) { return (w & 0xFC1F) == 0x3806 || w == 0x01E6; }
bool save_710(uint32_t w) { return (w & 0xE00FFFF8) == 0x2007A000; }
bool start_710(uint32_t w) { return (w & 0xFFFFF6FF) == 0x0137A07C; }

struct saved_name {
  const char* name;
  uint32_t space;
};

// The registers a save word of the family's table stores: 0, 1 or 2.
int table_lookup(uint32_t w, saved_name out[2], char names[2][9]) {
  switch (family()) {
    case 709: case 712: case 714: case 715: {
      if ((w & 0xC0FFFF) != 0x405E00) return 0;
      static const saved_name codes[0x30] = {
          {}, {}, {"x", SP_L}, {"y", SP_L}, {"x0", SP_X}, {"x1", SP_X}, {"y0", SP_X}, {"y1", SP_X},
          {"a", SP_L}, {"b", SP_L}, {}, {}, {"x0", SP_Y}, {"x1", SP_Y}, {"y0", SP_Y}, {"y1", SP_Y},
          {"a0", SP_X}, {"b0", SP_X}, {}, {}, {"a1", SP_X}, {"b1", SP_X}, {"a1", SP_X}, {"b1", SP_X},
          {"a0", SP_Y}, {"b0", SP_Y}, {}, {}, {"a1", SP_Y}, {"b1", SP_Y}, {"a1", SP_Y}, {"b1", SP_Y},
          {}, {"r1", SP_X}, {"r2", SP_X}, {"r3", SP_X}, {"r4", SP_X}, {"r5", SP_X}, {}, {"r7", SP_X},
          {}, {"r1", SP_Y}, {"r2", SP_Y}, {"r3", SP_Y}, {"r4", SP_Y}, {"r5", SP_Y}, {}, {"r7", SP_Y}};
      uint32_t c = (w >> 16) & 0x3F;
      if (c >= 0x30 || !codes[c].name) return 0;
      out[0] = codes[c];
      return 1;
    }
    case 711: case 713: {
      struct row {
        uint32_t word;
        const char* name;
      };
      static const row r711[] = {{0x3806, "x0"}, {0x3826, "y0"}, {0x3846, "x1"}, {0x3866, "y1"}, {0x3886, "a1"},
                                 {0x38A6, "b1"}, {0x38C6, "a0"}, {0x38E6, "b0"}, {0x3986, "a1"}, {0x39A6, "b1"},
                                 {0x3A06, "r0"}, {0x3A26, "r1"}, {0x3A66, "r3"}};
      static const row r713[] = {{0xD01F, "x0"}, {0xD09F, "a0"}, {0xD11F, "y0"}, {0xD19F, "b0"}, {0xD31F, "y1"},
                                 {0xD41F, "a1"}, {0xD51F, "b1"}, {0xD61F, "a1"}, {0xD71F, "b1"}, {0xD81F, "r0"},
                                 {0xD91F, "r1"}, {0xDA1F, "r2"}, {0xDB1F, "r3"}};
      for (const row& r : fam(711) ? r711 : r713)
        if (r.word == w) {
          out[0] = {r.name, SP_X};
          return 1;
        }
      return 0;
    }
    case 710: {
      // The saves of the 32-bit family, by field: register n in bits 20-22,
      // a pair's second register in bits 23-25.
      uint32_t n = (w >> 20) & 7;
      uint32_t base = w & ~0x700000u;
      static const struct {
        uint32_t word;
        char suffix;  // d registers: the part; 'r': an address register
        uint32_t space;
      } singles[] = {{0x2507A004, 'd', SP_L}, {0x2587A000, 'M', SP_L}, {0x3007A004, 's', SP_X},
                     {0x3087A000, 'l', SP_X}, {0x3107A000, 'm', SP_X}, {0x3187A000, 'h', SP_X},
                     {0x3287A000, 'r', SP_X}, {0x3407A004, 's', SP_Y}, {0x3487A000, 'l', SP_Y},
                     {0x3507A000, 'm', SP_Y}, {0x3587A000, 'h', SP_Y}, {0x3687A000, 'r', SP_Y}};
      for (const auto& s : singles) {
        if (base != s.word) continue;
        if (s.suffix == 'r') {
          if (n == 0 || n == 6) return 0;
          snprintf(names[0], sizeof names[0], "r%u", n);
        } else if (s.suffix == 'M') {
          snprintf(names[0], sizeof names[0], "d%u.ml", n);
        } else {
          snprintf(names[0], sizeof names[0], "d%u.%c", n, s.suffix);
        }
        out[0] = {names[0], s.space};
        return 1;
      }
      uint32_t v = w - 0x2807A000u;
      bool word_form = (v & ~0x3F00000u) == 0, short_form = (v & ~0x3F00000u) == 4;
      if (w < 0x2807A000u || (!word_form && !short_form)) return 0;
      char part = short_form ? 's' : 'l';
      snprintf(names[0], sizeof names[0], "d%u.%c", (v >> 20) & 7, part);
      snprintf(names[1], sizeof names[1], "d%u.%c", (v >> 23) & 7, part);
      out[0] = {names[0], SP_X};
      out[1] = {names[1], SP_Y};
      return 2;
    }
    default: return 0;
  }
}


}  // namespace

// Walks a prologue by the family's counting rules and answers the count of
// words it saves. With a list, the table's save words also make entries
// (slot = the count before them), and the few words that the saved-register
// scan counts apart are treated its way.
uint32_t cdb_prologue_scan(const uint32_t* w, int n, cdb_saved_register** list) {
  uint32_t count = 0;
  uint32_t f = family();
  bool rules_709 = f == 709 || f == 712 || f == 714 || f == 715;
  if (list && f == 716) return 0;
  for (int i = 0; i < n; i++) {
    if (list) {
      saved_name hit[2];
      char names[2][9];
      int k = table_lookup(w[i], hit, names);
      for (int j = 0; j < k; j++) {
        auto* e = static_cast<cdb_saved_register*>(dsp_alloc(sizeof(cdb_saved_register), 1));
        if (!e) break;
        snprintf(e->name, sizeof e->name, "%s", hit[j].name);
        e->slot = count;
        e->space = hit[j].space;
        e->next = *list;
        *list = e;
      }
      if (k) {
        count++;
        continue;
      }
    }
    uint32_t x = w[i];
    if (rules_709) {
      if (list && x == 0x205E00) continue;
      if (save_709(x) || start_709(x)) {
        count++;
        continue;
      }
      bool short_n = (x & 0xFF00FF) == 0x3E0000, long_n = x == 0x76F400;
      if (!short_n && !long_n) continue;
      uint32_t add = short_n ? (x >> 8) & 0xFF : (i + 1 < n ? w[i + 1] : 0);
      int j = short_n ? i + 1 : i + 2;
      if (j >= n) break;
      bool setup_ok = w[j] == 0x22D000 || (!list && w[j] == 0);
      if (!setup_ok) break;
      if (j + 1 < n && w[j + 1] == 0x204E00) {
        count += add;
        i = j + 1;
      } else {
        i = j;
      }
    } else if (f == 711 || f == 713) {
      if (save_711(x)) {
        count++;
      } else if (x == 0x3FDC && i + 3 < n) {
        if (w[i + 2] == 0 && w[i + 3] == 0x3611) {
          count += uint32_t(int16_t(w[i + 1] & 0xffff));
          i += 3;
        }
      }
    } else if (f == 710) {
      if (save_710(x) || start_710(x) || (!list && x == 0x15B7A000)) {
        count++;
        continue;
      }
      if ((x & 0xFF80007F) != 0x00800036) continue;
      if (i + 1 >= n || w[i + 1] != 0x0AEA2000) break;
      if (i + 2 < n && w[i + 2] == 0x15B3A000) {
        count += (x >> 7) & 0xFFFF;
        i += 2;
      } else {
        i += 1;
      }
    }
  }
  return count;
}

namespace {

// ----------------------------------------------------------- unwinding

// The innermost frame's frame and stack pointers and the hardware stack
// pointer (0 when the device has none).
int inner_registers(uint32_t pc, uint32_t* fp, uint32_t* sp, uint32_t* hw_sp) {
  const cdb_hooks* h = hooks();
  int32_t adj = stack_adjust(pc);
  if (h && h->inner_fp) {
    *fp = h->inner_fp();
  } else if (fam(711)) {
    if (!read_register("r2", fp, "unable to read frame register")) return 0;
    *fp += uint32_t(adj);
  } else if (!read_register("r0", fp, "unable to read frame register")) {
    return 0;
  }
  if (h && h->inner_sp) {
    *sp = h->inner_sp();
  } else {
    if (!read_register(fam(711) ? "r2" : "r6", sp, "unable to read stack register")) return 0;
    *sp += uint32_t(adj);
  }
  *hw_sp = 0;
  int g, r;
  if (dev_reg_find(cur_device, "sp", &g, &r)) {
    uint32_t u[3] = {0, 0, 0};
    if (!dev_reg_read(cur_device, g, r, u)) {
      cdb_error("unable to read hardware sp");
      return 0;
    }
    *hw_sp = u[0];
  }
  return 1;
}

// The return address on the hardware stack: the entry sp selects, past the
// entries whose low word has the extension bit set. sp is put back. *entry
// is the level read.
uint32_t hardware_return(uint32_t* entry) {
  uint32_t ext = (fam(710) || fam(716)) ? 0x80000000u : 0x8000u;
  uint32_t sr;
  if (!read_register("sr", &sr, "unable to read sr")) return 0;
  bool extended = sr & ext;
  dev_stack_marks marks(cur_device, extended);
  uint32_t kept = 0;
  if (extended) {
    if (!read_register("sp", &kept, "unable to read sp")) return 0;
    uint32_t sp = kept, ssl = 0;
    for (int level = 0; level < MAX_STACK_LEVELS; level++) {
      if (!read_register("ssl", &ssl, "unable to read ssl")) return 0;
      sp -= 2;
      if (sp == 0) {
        CDB_INTERNAL();
        write_register("sp", kept, "unable to write sp");
        return 0;
      }
      if (!write_register("sp", sp, "unable to write sp")) {
        // The stack pointer as it was, whatever the failed write left.
        write_register("sp", kept, "unable to write sp");
        return 0;
      }
      if (!(ssl & ext)) break;
    }
    *entry = sp;
  }
  uint32_t ssh = 0;
  int ok = read_register("ssh", &ssh, "unable to read ssh");
  if (extended && !write_register("sp", kept, "unable to write sp")) return 0;
  return ok ? ssh : 0;
}

// The return address of a caller's frame whose hardware stack tops at
// level, below the device's own top at kept: sp is moved there for the read
// and put back. The extension bit of sr tells of the innermost frame only,
// so no entries are passed over here.
uint32_t hardware_return_at(uint32_t level, uint32_t kept) {
  // Level 0 is the empty stack: no return address is kept there.
  if (level == 0) return 0;
  dev_stack_marks marks(cur_device);
  if (!write_register("sp", level, "unable to write sp")) {
    write_register("sp", kept, "unable to write sp");
    return 0;
  }
  uint32_t ssh = 0;
  int ok = read_register("ssh", &ssh, "unable to read ssh");
  if (!write_register("sp", kept, "unable to write sp")) return 0;
  return ok ? ssh : 0;
}

// The return address kept below the saved registers, found by scanning the
// prologue for the push of the return address.
uint32_t prologue_return(const function_info& f, uint32_t sp) {
  uint32_t words[MAX_PROLOGUE];
  int n = prologue_words(f, words);
  if (n < 0) return 0;
  bool started = false;
  uint32_t count = 0;
  for (int i = 0; i < n; i++) {
    uint32_t w = words[i];
    if (!started) {
      started = fam(711) ? w == 0x3B06 : fam(709) ? start_709(w) : start_710(w);
      continue;
    }
    if (fam(711) ? save_711(w) : fam(709) ? save_709(w) : save_710(w)) count++;
  }
  uint32_t word = 0;
  if (!read_stack(sp - count - 1, &word, "error reading from memory")) return 0;
  return word;
}

// Frame kinds 0-31 of families 709 and 710: where the return address is (H
// hardware stack, S software stack at fp - 1, P by the prologue) and where
// the caller's frame pointer is ('=' unchanged, '1' at fp - 1, '2' at
// fp - 2, '0' none).
constexpr char kind_return[] = "HHPSHHSSPPPPHHSSHHPSHHSSPPPPHHSS";
constexpr char kind_fp[] = "=2=21222" "0000" "1222" "=2=21222" "0000" "1222";

char return_class(uint32_t kind) {
  if (fam(711)) {
    static const uint32_t h711 = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 5) | (1u << 12) | (1u << 13) |
                                 (1u << 16) | (1u << 17) | (1u << 20) | (1u << 21) | (1u << 28) | (1u << 29);
    return kind < 32 && (h711 >> kind) & 1 ? 'H' : 'P';
  }
  return kind < 32 ? kind_return[kind] : 'P';
}

char fp_class(uint32_t kind) { return kind < 32 ? kind_fp[kind] : '0'; }

uint32_t saved_words(const function_info& f) {
  uint32_t words[MAX_PROLOGUE];
  int n = prologue_words(f, words);
  return n > 0 ? cdb_prologue_scan(words, n, nullptr) : 0;
}

}  // namespace

uint32_t cdb_caller_pc(uint32_t pc, uint32_t fp, uint32_t sp, uint32_t hw_sp, uint32_t* caller_hw_sp) {
  // Only a return address taken from the hardware stack uses up an entry.
  if (caller_hw_sp) *caller_hw_sp = hw_sp;
  const cdb_hooks* h = hooks();
  if (h && h->caller_pc) return h->caller_pc(pc, fp, sp, hw_sp);
  if (!fam(709) && !fam(710) && !fam(711)) return 0;
  function_info f;
  if (!function_at(pc, &f)) return 0;
  switch (return_class(f.kind)) {
    case 'H': {
      // A caller's frame reads its own entry below the callee's; the
      // innermost frame's entry is the device's top.
      uint32_t top = hw_sp;
      int g, r;
      if (dev_reg_find(cur_device, "sp", &g, &r) && !read_register("sp", &top, "unable to read sp")) return 0;
      uint32_t entry = hw_sp;
      uint32_t ret = hw_sp == top ? hardware_return(&entry) : hardware_return_at(hw_sp, top);
      if (caller_hw_sp) *caller_hw_sp = entry ? entry - 1 : 0;
      return ret;
    }
    case 'S': {
      uint32_t word = 0;
      return read_stack(fp - 1, &word, "error reading from software stack") ? word : 0;
    }
    default: return prologue_return(f, sp);
  }
}

namespace {

uint32_t caller_sp(uint32_t pc, uint32_t sp, uint32_t caller_pc) {
  const cdb_hooks* h = hooks();
  if (h && h->caller_sp) return h->caller_sp(pc, sp, caller_pc);
  if (!fam(709) && !fam(710) && !fam(711)) return 0;
  function_info f;
  uint32_t count = function_at(pc, &f) ? saved_words(f) : 0;
  return sp + uint32_t(stack_adjust(caller_pc)) - count;
}

uint32_t caller_fp(uint32_t pc, uint32_t fp, uint32_t sp, uint32_t caller_pc) {
  const cdb_hooks* h = hooks();
  if (h && h->caller_fp) return h->caller_fp(pc, fp, sp, caller_pc);
  if (fam(711)) return caller_sp(pc, sp, caller_pc);
  if (!fam(709) && !fam(710)) return 0;
  function_info f;
  if (!function_at(pc, &f)) return 0;
  uint32_t word = 0;
  switch (fp_class(f.kind)) {
    case '=': return fp;
    case '1': return read_stack(fp - 1, &word, "error reading from software stack") ? word : 0;
    case '2': return read_stack(fp - 2, &word, "error reading from software stack") ? word : 0;
    default: return 0;
  }
}

void free_saved(cdb_saved_register* s) {
  while (s) {
    cdb_saved_register* next = s->next;
    dsp_free(s);
    s = next;
  }
}

void free_frames(dbg_state* st) {
  for (cdb_frame* f = st->frames; f;) {
    cdb_frame* next = f->next;
    dsp_free(f->text);
    free_saved(f->saved);
    dsp_free(f);
    f = next;
  }
  st->frames = st->frames_last = st->frame_selected = nullptr;
}

// The frame line's text, replacing the old one.
bool set_text(cdb_frame* f, const std::string& text) {
  auto* t = static_cast<char*>(dsp_alloc(text.size() + 1, 0));
  if (!t) return false;
  memcpy(t, text.c_str(), text.size() + 1);
  dsp_free(f->text);
  f->text = t;
  return true;
}

}  // namespace

cdb_saved_register* cdb_frame_saved_registers(uint32_t pc, uint32_t sp) {
  function_info f;
  if (!function_at(pc, &f)) return nullptr;
  uint32_t words[MAX_PROLOGUE];
  int n = prologue_words(f, words);
  if (n <= 0) return nullptr;
  cdb_saved_register* list = nullptr;
  uint32_t count = cdb_prologue_scan(words, n, &list);
  for (cdb_saved_register* s = list; s; s = s->next) s->slot = sp - count + s->slot;
  return list;
}

const char* cdb_frame_args_text(int function, uint32_t fp) {
  static std::string text;
  text.clear();
  int bf = cdb_function_bf(function);
  coff_info* ci = coff_current();
  if (bf < 0 || !ci) return text.c_str();
  std::string pairs;
  for (int i = coff_next(ci, bf); i < ci->sym_count; i = coff_next(ci, i)) {
    int32_t c = ci->sym_pristine[i].sclass;
    if (c == C_FCN || c == C_BLOCK) break;
    if (c != C_ARG && c != C_ARG_BLOCK && c != C_REGPARM) continue;
    cdb_value v{};
    cdb_symbol_value(&v, i);
    if (c == C_ARG_BLOCK) {
      v.space = uint32_t(ci->sym_pristine[i].space);
      v.location = L_EXT;
    } else if (c == C_REGPARM) {
      v.location = L_REGPARM;
    } else {
      v.address = (fp + v.address) & cdb_fam.addr_mask;
      v.space = uint32_t(cdb_default_space());
      v.location = L_EXT;
    }
    if (!pairs.empty()) pairs += ", ";
    pairs += cdb_symbol_name(i);
    pairs += "=";
    // The value text lives in the shared buffer until the next value.
    pairs += cdb_value_text(&v, -1);
  }
  text = pairs;
  return text.c_str();
}

void cdb_build_backtrace() {
  if (!cur_state || !cur_inst) return;
  cdb_set_family();
  uint32_t pc = cur_inst->pc, fp, sp, hw_sp;
  if (!inner_registers(pc, &fp, &sp, &hw_sp)) return;
  free_frames(cur_state);
  for (int n = 0; n < MAX_FRAMES; n++) {
    auto* f = static_cast<cdb_frame*>(dsp_alloc(sizeof(cdb_frame), 1));
    if (!f) break;
    f->pc = pc;
    f->fp = fp;
    f->sp = sp;
    f->prev = cur_state->frames_last;
    if (f->prev)
      f->prev->next = f;
    else
      cur_state->frames = f;
    cur_state->frames_last = f;
    int function = cdb_function_at(pc);
    bool last = function < 0 || cdb_is_named(function, "main");
    char head[96];
    snprintf(head, sizeof head, "#%-2d p:0x%lx in %.50s (", n, static_cast<unsigned long>(pc),
             function >= 0 ? cdb_symbol_name(function) : "???");
    std::string line = head;
    if (function >= 0) {
      f->saved = cdb_frame_saved_registers(pc, sp);
      line += cdb_frame_args_text(function, fp);
    }
    line += ")";
    set_text(f, line);
    if (last) break;
    uint32_t chw_sp = hw_sp;
    uint32_t cpc = cdb_caller_pc(pc, fp, sp, hw_sp, &chw_sp);
    uint32_t cfp = caller_fp(pc, fp, sp, cpc);
    uint32_t csp = caller_sp(pc, sp, cpc);
    // A frame that repeats one already listed would repeat forever.
    bool repeated = false;
    for (cdb_frame* g = cur_state->frames; g && !repeated; g = g->next)
      repeated = g->pc == cpc && g->fp == cfp && g->sp == csp;
    if (repeated) break;
    pc = cpc;
    fp = cfp;
    sp = csp;
    hw_sp = chw_sp;
  }
  cur_state->frame_selected = cur_state->frames;
}

void cdb_frames_free() {
  if (cur_state) free_frames(cur_state);
}

void cdb_frames_free_all() {
  for (int n = 0; n < DEV_LIMIT; n++)
    if (dev_defined(n)) free_frames(dbg_state_table[n]);
}

void cdb_frames_release(dbg_state* st) {
  if (st) free_frames(st);
}

cdb_frame* cdb_frame_first() { return cur_state ? cur_state->frames : nullptr; }
cdb_frame* cdb_frame_last() { return cur_state ? cur_state->frames_last : nullptr; }
cdb_frame* cdb_frame_selected() { return cur_state ? cur_state->frame_selected : nullptr; }
void cdb_frame_select(cdb_frame* frame) {
  if (cur_state) cur_state->frame_selected = frame;
}

void cdb_frame_refresh_args(cdb_frame* frame) {
  if (!frame || !frame->text) return;
  const char* open = strchr(frame->text, '(');
  if (!open) return;
  std::string line(frame->text, size_t(open - frame->text) + 1);
  int function = cdb_function_at(frame->pc);
  if (function >= 0) line += cdb_frame_args_text(function, frame->fp);
  line += ")";
  set_text(frame, line);
}

uint32_t cdb_current_pc() {
  // (what depends on it depends on more than memory)
  tgt_log_other();
  cdb_frame* f = cdb_frame_selected();
  if (f) return f->pc;
  return cur_inst ? cur_inst->pc : 0;
}

uint32_t cdb_frame_pointer() {
  cdb_frame* f = cdb_frame_selected();
  if (f) return f->fp;
  const cdb_hooks* h = hooks();
  if (h && h->inner_fp) return h->inner_fp();
  uint32_t fam_code = cur_type ? cur_type->family : cdb_fam.family;
  const char* name = fam_code == 711 ? "r2" : (fam_code == 712 || fam_code == 714 || fam_code == 715) ? "r6" : "r0";
  uint32_t fp = 0;
  if (!read_register(name, &fp, "unable to read frame register")) return 0;
  if (fam_code == 711 || fam_code == 712 || fam_code == 714 || fam_code == 715) fp += uint32_t(stack_adjust(cdb_current_pc()));
  return fp;
}

int cdb_saved_register_slot(const char* name, uint32_t* slot, uint32_t* space) {
  cdb_frame* selected = cdb_frame_selected();
  if (!selected || selected == cdb_frame_first() || !name) return 0;
  for (cdb_frame* f = selected->prev; f; f = f->prev)
    for (cdb_saved_register* s = f->saved; s; s = s->next)
      if (strncmp(s->name, name, 5) == 0) {
        *slot = s->slot;
        *space = s->space;
        return 1;
      }
  return 0;
}

}  // namespace DSP_NS
