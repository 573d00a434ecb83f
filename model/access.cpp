// Target memory access: the per-device entry points, the hardware models'
// memory operations over the P, X and Y transfers of model/target.h with the operating-mode
// switch around them, decoding of generic addresses, the operating-mode hooks,
// byte-wide access, and the helpers that tie addresses to memory blocks.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/dsp_value.h"
#include "base/fe.h"
#include "base/text.h"
#include "model/access.h"
#include "model/device.h"
#include "model/models.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

// ---- operating-mode switch ----

struct omr_switch {
  // Register position found by omr_enter; omr_leave writes back through the same pair, so the two
  // calls must share one omr_switch.
  int group = -1, row = -1;
  uint32_t old = 0;
  // Stays false unless the mode was really switched, which makes omr_leave a no-op for spaces that
  // keep the mode.
  bool changed = false;
};

// Mode bits a space needs: -1 keeps omr as it is.
int wanted_mode(int space) {
  // (the model's bits name it: the 81044 alone, not its ROM variant)
  if (cur_type->model_bits == MODEL_81044)
    return space == 10 || space == 14 || space == 19 || space == 24 ? 0 : -1;
  // The result is compared with omr under mask 0x13, so asking for 3 or 2 also asks for bit 0x10
  // to be clear.
  if ((space >= 5 && space <= 9) || (space >= 11 && space <= 13) || (space >= 16 && space <= 18) ||
      (space >= 21 && space <= 23))
    return 3;
  if (space == 10 || space == 14 || space == 19 || space == 24) return 2;
  return -1;
}

dev_reg_name omr_reg{"omr", nullptr, 0, 0, 0};

// Puts the chip in the mode the space needs and remembers the old omr in sw. On false the transfer
// must not go ahead; sw->changed is still false then, so there is nothing for omr_leave to undo.
bool omr_enter(int space, omr_switch* sw) {
  int n = cur_inst->number;
  if (!dev_reg_find_known(n, &omr_reg, &sw->group, &sw->row)) return false;
  // (a space that keeps the mode as it is needs no look at it)
  int want = wanted_mode(space);
  if (want < 0) return true;
  uint32_t omr;
  if (!dev_reg_read(n, sw->group, sw->row, &omr)) return false;
  if ((omr & 0x13) == uint32_t(want)) return true;
  // Replaces the bits of mask 0x13 and keeps the rest. With omr 0x1a and want 2, the masked value
  // 0x12 differs from 2, so 0x08 | 2 = 0x0a is written.
  uint32_t v = (omr & ~0x13u) | uint32_t(want);
  sw->old = omr;
  if (!dev_reg_write(n, sw->group, sw->row, &v)) {
    // a failed switch may still have reached the chip: put the old mode back
    uint32_t back = omr;
    dev_reg_write(n, sw->group, sw->row, &back);
    return false;
  }
  sw->changed = true;
  return true;
}

// Writes the whole saved omr back, not just the mode bits. A false result means the chip may still
// be in the switched mode, and mem_access turns that into a failure.
bool omr_leave(omr_switch* sw) {
  if (!sw->changed) return true;
  uint32_t v = sw->old;
  return dev_reg_write(cur_inst->number, sw->group, sw->row, &v) != 0;
}

// The first three transfer kinds carry the TGT_ values, so mem_access can hand them straight to
// the tgt_mem calls. XK_LONG is never passed on: it is split into a Y and an X transfer.
enum xfer_kind { XK_FAIL = -1, XK_P = TGT_P, XK_X = TGT_X, XK_Y = TGT_Y, XK_LONG = 3 };

// Classifies a space by the class flags of the block that space_map names for it. The order of the
// tests matters: program flags win over everything, then X flags without MB_LONG, then Y flags
// without it. Whatever reaches the end has MB_LONG set and needs both memories.
xfer_kind kind_of_space(int space) {
  if (space < 0 || space >= DEV_SPACE_MAP_SIZE || !cur_type->space_map) return XK_FAIL;
  int b = cur_type->space_map[space];
  if (b < 0) return XK_FAIL;
  uint32_t cls = cur_type->blocks[b].class_flags;
  if (cls & 0x8c000000u) return XK_P;
  if ((cls & 0x43000000u) && !(cls & MB_LONG)) return XK_X;
  if (!(cls & 0x20c00000u) && !(cls & MB_LONG)) return XK_FAIL;
  if (!(cls & MB_LONG)) return XK_Y;
  return XK_LONG;
}

// The words of a range read ahead in one transfer, for the values shown
// of the range (a display, a window's group of registers): reads inside it
// come from here instead of one transfer each, until a write or its end.
struct read_ahead {
  // The other fields mean something only while this is true. dev_read_ahead sets it after the
  // words have arrived, and a write or fill in mem_access clears it.
  bool on;
  const device_inst* inst;
  int space;
  uint32_t first;
  std::vector<uint32_t> words;
} ahead;

// Serves a read from the stored words only if the whole of it lies inside the range; a partial
// overlap goes to the target. With 16 words stored from 0x100, a read of 4 at 0x10c fits (12 + 4 =
// 16), while 5 words do not. The 64-bit sum keeps a large count from wrapping round.
bool read_from_ahead(int space, uint32_t address, int count, uint32_t* words) {
  if (!ahead.on || ahead.inst != cur_inst || ahead.space != space || address < ahead.first ||
      uint64_t(address - ahead.first) + uint64_t(count) > ahead.words.size())
    return false;
  for (int i = 0; i < count; i++) words[i] = ahead.words[address - ahead.first + uint32_t(i)];
  return true;
}

// One access of count addresses: op 0 read, 1 write, 2 fill.
int mem_access(int op, int space, uint32_t address, int count, uint32_t* words) {
  // For a long space, words holds two entries per address on a read or write, and one Y, X pair on
  // a fill. A count of 0 is accepted here.
  if (!cur_inst || count < 0 || !words) return 0;
  // Answered before the mode switch, so a hit costs no omr access and no transfer.
  if (op == 0 && read_from_ahead(space, address, count, words)) return 1;
  if (op != 0) ahead.on = false;  // what was read ahead may no longer hold
  xfer_kind k = kind_of_space(space);
  if (k == XK_FAIL) return 0;
  int dev = cur_inst->number;
  uint32_t n = uint32_t(count);
  std::vector<uint32_t> tmp;
  // The target takes Y and X as two separate runs, while the caller's words alternate. For two
  // addresses, Y0 X0 Y1 X1 becomes Y0 Y1 X0 X1 in tmp. A fill needs no buffer, as it has one value
  // per memory.
  if (k == XK_LONG && op != 2) {
    // allocated before the mode switch, so a failure leaves omr untouched
    try {
      tmp.resize(2 * size_t(n));
    } catch (...) {
      return 0;
    }
    if (op == 1)
      for (uint32_t i = 0; i < n; i++) {
        tmp[i] = words[2 * i];          // Y
        tmp[n + i] = words[2 * i + 1];  // X
      }
  }
  omr_switch sw;
  if (!omr_enter(space, &sw)) return 0;
  int ok;
  if (k != XK_LONG) {
    ok = op == 0   ? tgt_mem_read(dev, k, address, n, words)
         : op == 1 ? tgt_mem_write(dev, k, address, n, words)
                   : tgt_mem_fill(dev, k, address, n, words[0]);
  } else if (op == 0) {
    // X is not read if Y fails, and the caller's words are filled in only after both have
    // succeeded.
    ok = tgt_mem_read(dev, TGT_Y, address, n, tmp.data()) &&
         tgt_mem_read(dev, TGT_X, address, n, tmp.data() + n);
    if (ok)
      for (uint32_t i = 0; i < n; i++) {
        words[2 * i] = tmp[i];
        words[2 * i + 1] = tmp[n + i];
      }
  } else if (op == 1) {
    // The two halves are not atomic: if the X transfer fails, the Y words have already been
    // written.
    ok = tgt_mem_write(dev, TGT_Y, address, n, tmp.data()) &&
         tgt_mem_write(dev, TGT_X, address, n, tmp.data() + n);
  } else {
    ok = tgt_mem_fill(dev, TGT_Y, address, n, words[0]) && tgt_mem_fill(dev, TGT_X, address, n, words[1]);
  }
  // Runs whether or not the transfer worked, since a failed access must not leave the chip in the
  // switched mode.
  bool back = omr_leave(&sw);
  // A word written at a register the core can only write is that
  // register's: a saved state writes it again.
  if (ok && op != 0 && (k == XK_X || k == XK_LONG)) {
    // Finds the X words alone: the caller's array for an X space, the second half of tmp for a
    // long write, the second value for a long fill.
    const uint32_t* x = k == XK_X ? words : op == 1 ? tmp.data() + n : words + 1;
    // The last argument is 1 for a write, where x has a word for each address, and 0 for a fill,
    // where x points at a single value.
    dev_note_register_writes(address, n, x, op == 1 ? 1 : 0);
  }
  // A transfer that worked still counts as failed if the old mode could not be put back.
  return ok && back ? 1 : 0;
}

// Reads omr from the device on each call. If the register is not found the result is 0, which
// dev_space_at takes as mode 0 with no ROM or external bit set. The caller must have checked
// cur_inst.
uint32_t current_omr() {
  int g, r;
  uint32_t omr = 0;
  if (dev_reg_find_known(cur_inst->number, &omr_reg, &g, &r)) dev_reg_read(cur_inst->number, g, r, &omr);
  return omr;
}

// ---- operating-mode hooks ----

struct omr_pair {
  // One program block and the data block it trades places with: pi_low and data_low are the exact
  // start addresses of the two, and omr_bit decides which of them is visible.
  uint32_t pi_low;
  int data_space;
  uint32_t data_low;
  uint32_t omr_bit;
};

// Matches a block by its exact start, not by an address inside it, so the tables below must give
// the start addresses of the model's blocks.
int find_block(int space, uint32_t low) {
  for (int b = 0; b < cur_type->block_count; b++)
    if (cur_type->blocks[b].space == space && cur_type->blocks[b].low == low) return b;
  return -1;
}

// Brings the switched_out marks in line with omr. With pairs_a and omr 0x0b, the low program block
// goes out because the mode bits are 3. Bit 0x8 brings in the program blocks at 0x200 and 0x500
// and takes out their data blocks, and the clear bit 0x4 leaves the one at 0x800 out and X 0xc00
// in.
void omr_blocks(uint32_t omr, const omr_pair (&pairs)[3]) {
  if (!cur_inst || !cur_inst->blocks) return;
  int b0 = find_block(SP_PI, 0);
  if (b0 >= 0) cur_inst->blocks[b0].switched_out = (omr & 0x13) != 0;
  for (const omr_pair& p : pairs) {
    int pb = find_block(SP_PI, p.pi_low), db = find_block(p.data_space, p.data_low);
    // A pair the current model does not have in full is skipped, leaving its marks as they were.
    if (pb < 0 || db < 0) continue;
    // Done for both settings of the bit, so the program block already has the data block's
    // contents when it is switched in.
    cur_inst->blocks[pb].contents = cur_inst->blocks[db].contents;
    bool set = (omr & p.omr_bit) != 0;
    cur_inst->blocks[pb].switched_out = !set;
    cur_inst->blocks[db].switched_out = set;
  }
  dev_mem_note_changed();
}

const omr_pair pairs_a[3] = {{0x200, SP_XI, 0xf00, 0x8}, {0x500, SP_YI, 0xe00, 0x8},
                             {0x800, SP_XI, 0xc00, 0x4}};
// Differs from pairs_a in where the two X blocks start.
const omr_pair pairs_b[3] = {{0x200, SP_XI, 0xd00, 0x8}, {0x500, SP_YI, 0xe00, 0x8},
                             {0x800, SP_XI, 0xa00, 0x4}};
// The data blocks of pairs_b, with the program blocks 0x100 lower.
const omr_pair pairs_c[3] = {{0x100, SP_XI, 0xd00, 0x8}, {0x400, SP_YI, 0xe00, 0x8},
                             {0x700, SP_XI, 0xa00, 0x4}};

}  // namespace

void dev_omr_blocks_a(uint32_t omr) { omr_blocks(omr, pairs_a); }
void dev_omr_blocks_b(uint32_t omr) { omr_blocks(omr, pairs_b); }
void dev_omr_blocks_c(uint32_t omr) { omr_blocks(omr, pairs_c); }

// ---- memory operations of the hardware models ----

int dev_mem_read(int space, uint32_t address, int count, uint32_t* words) {
  return mem_access(0, space, address, count, words);
}
int dev_mem_write(int space, uint32_t address, int count, const uint32_t* words) {
  // The cast only fits the shared signature: mem_access stores into words for op 0 alone.
  return mem_access(1, space, address, count, const_cast<uint32_t*>(words));
}
int dev_mem_fill(int space, uint32_t address, int count, const uint32_t* value) {
  return mem_access(2, space, address, count, const_cast<uint32_t*>(value));
}

int dev_space_of_address(int g, uint32_t a) {
  // Concrete spaces return early, which also spares them the register read in current_omr.
  if (!cur_inst || g > 4 || g == SP_L) return g;
  return dev_space_at(cur_type, cur_inst, current_omr(), g, a);
}

namespace {

// Bits of omr that move blocks: the operating mode, the data ROMs, Y memory
// external, the program ROM.
constexpr uint32_t OMR_MODE = 0x3, OMR_DATA_ROM = 0x4, OMR_Y_EXTERNAL = 0x8, OMR_PROGRAM_ROM = 0x10;

// The block of type t holding address a of a concrete space, and (mapped)
// not switched out by the instance; -1 when none does.
int block_at(const device_type* t, const device_inst* inst, int space, uint32_t a, bool mapped) {
  int b = dev_block_in(t, space, a);
  if (b < 0) return -1;
  const mem_block& mb = t->blocks[b];
  // The block found is checked again for space and range, so a lookup that lands on some other
  // block counts as no block.
  if (mb.space != space || a < mb.low || a > mb.high) return -1;
  // Without an instance or its block list nothing can be switched out, and the block counts as
  // mapped.
  if (mapped && inst && inst->blocks && inst->blocks[b].switched_out) return -1;
  return b;
}

}  // namespace

int dev_space_at(const device_type* t, const device_inst* inst, uint32_t omr, int g, uint32_t a) {
  if (g > 4 || g == SP_L) return g;
  // Asks whether the type has such a block at all, ignoring switched_out. The models below this
  // point choose by the omr bits instead.
  const auto held = [&](int space) { return block_at(t, inst, space, a, false) >= 0; };
  const uint32_t model = t->model_bits;
  const bool is_p = g == SP_P || g == 4;
  bool data_rom = (omr & OMR_DATA_ROM) != 0;
  if (model == MODEL_81099 || model == MODEL_81111 || model == MODEL_81122) {
    // internal, ROM, external follow each other in the space codes; the
    // operating mode switches blocks in and out
    int i = is_p ? SP_PI : g == SP_X ? SP_XI : SP_YI;
    // Tries internal at i, then ROM at i + 1, both honouring switched_out. What neither holds is
    // external at i - 1, with no check that an external block covers it.
    if (block_at(t, inst, i, a, true) >= 0) return i;
    if (block_at(t, inst, i + 1, a, true) >= 0) return i + 1;
    return i - 1;
  }
  if (model == MODEL_81077) {
    if (g == SP_Y) {
      // With the data ROM bit set, Y addresses 0x400 to 0x7ff skip the internal and ROM tests and
      // go external.
      if (!data_rom || a < 0x400 || a > 0x7ff) {
        if (held(SP_YI)) return SP_YI;
        if (held(SP_YR)) return SP_YR;
      }
      return SP_YE;
    }
    if (is_p) {
      // The same bit picks the program layout. While it is clear, the split is simply at 0x1900:
      // 0x18ff is ROM and 0x1900 external.
      if (!data_rom) return a < 0x1900 ? SP_PR : SP_PE;
      if (a >= 0x400 && a <= 0x4ff) return SP_PE;
      if (held(SP_PI)) return SP_PI;
      if (held(SP_PR)) return SP_PR;
      return SP_PE;
    }
    data_rom = true;  // x: as every other model, with the data ROM in
  }
  const bool first_core = dev_model_first_core(model);
  if (is_p) {
    uint32_t mode = omr & OMR_MODE;
    // ROM is chosen by mode 1, by modes 2 and 3 on the 81044 ROM variant, or by the program ROM
    // bit on models outside the first core group.
    bool rom = mode == 1 || (model == MODEL_81044ROM && mode >= 2) || (!first_core && (omr & OMR_PROGRAM_ROM));
    // An address outside the ROM block falls through to internal memory, except in mode 3, where
    // it goes external.
    if (rom && held(SP_PR)) return SP_PR;
    if (mode != 3 && held(SP_PI)) return SP_PI;
    return SP_PE;
  }
  if (g == SP_X) {
    if (held(SP_XI)) return SP_XI;
    if (data_rom && held(SP_XR)) return SP_XR;
    return SP_XE;
  }
  // Tested before the internal block because this bit hides internal Y memory as well as the ROM.
  if (!first_core && (omr & OMR_Y_EXTERNAL)) return SP_YE;
  if (held(SP_YI)) return SP_YI;
  if (data_rom && held(SP_YR)) return SP_YR;
  return SP_YE;
}

// With flag set, a word is spread over three consecutive addresses, low byte first: 0x56, 0x34,
// 0x12 read as 0x123456. The result is the number of addresses used, 1 or 3, and 0 on failure,
// when *word is left unset in the three-byte case.
int dev_mem_read_bytewide(int space, uint32_t address, uint32_t* word, int flag) {
  if (!flag) return dev_mem_read(space, address, 1, word);
  uint32_t b[3];
  for (uint32_t i = 0; i < 3; i++)
    if (!dev_mem_read(space, address + i, 1, &b[i])) return 0;
  *word = (b[2] & 0xff) << 16 | (b[1] & 0xff) << 8 | (b[0] & 0xff);
  return 3;
}

// The inverse of the bytewide read. A failure part way leaves the earlier bytes written.
int dev_mem_write_bytewide(int space, uint32_t address, const uint32_t* word, int flag) {
  if (!flag) return dev_mem_write(space, address, 1, word);
  uint32_t w = *word & WORD24_MASK;
  for (uint32_t i = 0; i < 3; i++) {
    uint32_t b = (w >> (8 * i)) & 0xff;
    if (!dev_mem_write(space, address + i, 1, &b)) return 0;
  }
  return 3;
}

// The slot order must follow mem_ops. The four tables differ in the operating-mode hook alone.
#define HW_MEM_OPS(hook)                                                                      \
  {dev_mem_read, dev_mem_write, dev_mem_fill, dev_space_of_address, hook, dev_mem_read_bytewide, \
   dev_mem_write_bytewide, {}}
const mem_ops dev_mem_ops_hw[4] = {HW_MEM_OPS(nullptr), HW_MEM_OPS(dev_omr_blocks_a),
                                   HW_MEM_OPS(dev_omr_blocks_b), HW_MEM_OPS(dev_omr_blocks_c)};

// ---- per-device entry points ----

tgt_access_log* tgt_logging = nullptr;

int tgt_read(int n, int space, uint32_t address, int count, uint32_t* words) {
  if (!dev_defined(n) || !words) return 0;
  if (tgt_access_log* log = tgt_logging) {
    // The remaining room is compared rather than the sum, so a huge count cannot overflow. With 6
    // words logged, a read of 3 exceeds the 2 left: none of it is logged, other is set, and the
    // read itself still goes ahead.
    if (n != log->device || count < 0 || count > tgt_access_log::WORDS - log->count) {
      log->other = true;
    } else {
      // Logged before the read takes place, so words whose read then fails are in the log too.
      for (int i = 0; i < count; i++) log->word[log->count++] = {space, address + uint32_t(i)};
    }
  }
  // Must come before dev_make_current, as it holds the device to go back to on return.
  dev_scope keep;
  dev_make_current(n);
  return cur_type->ops->read(space, address, count, words);
}

int tgt_write(int n, int space, uint32_t address, int count, const uint32_t* words) {
  if (!dev_defined(n) || !words) return 0;
  // Refused before any device is made current: the log is marked and the caller sees a plain
  // failure.
  if (tgt_logging) return tgt_logging->other = true, 0;
  dev_scope keep;
  dev_make_current(n);
  return cur_type->ops->write(space, address, count, words);
}

int tgt_fill(int n, int space, uint32_t address, int count, const uint32_t* value) {
  if (!dev_defined(n) || !value) return 0;
  if (tgt_logging) return tgt_logging->other = true, 0;
  dev_scope keep;
  dev_make_current(n);
  return cur_type->ops->fill(space, address, count, value);
}

int tgt_read_word(int n, int space, uint32_t address, uint32_t* word) {
  return tgt_read(n, space, address, 1, word);
}

int tgt_write_word(int n, int space, uint32_t address, const uint32_t* word) {
  return tgt_write(n, space, address, 1, word);
}

// ---- blocks, tags and texts ----

int tgt_space_by_name(int n, const char* name, int* space) {
  // Looks in the type of device n directly, without making it current. The first block whose name
  // matches decides the space.
  if (!dev_defined(n) || !name) return 0;
  const device_type* t = device_type_table[device_inst_table[n]->type_index];
  for (int b = 0; b < t->block_count; b++)
    if (dev_name_compare(t->blocks[b].name, name) == 0) {
      *space = t->blocks[b].space;
      return 1;
    }
  return 0;
}

// Ranges include both ends, the first node holding the address wins, and an address in no range
// gives 0.
static uint32_t rmap_value_at(const rmap_node* m, uint32_t address) {
  for (; m; m = m->next)
    if (address >= m->first && address <= m->last) return m->value;
  return 0;
}

int dev_address_tag(int block, uint32_t address) {
  if (!cur_type || !cur_state || block < 0 || block >= cur_type->block_count) return 0;
  // The block's space may be a generic one, so it is resolved to the concrete space first; the tag
  // is then taken from the block that really holds the address.
  int space = cur_type->ops->space_of_address(cur_type->blocks[block].space, address);
  int b = dev_block_for(space, address);
  if (b < 0 || !cur_state->block_marks) return 0;
  return int(rmap_value_at(cur_state->block_marks[b].radix_map, address));
}

void dev_format_address(uint32_t address, char* text, size_t size) {
  // Works without a current device too, falling back on the built-in core flags.
  uint32_t cf = cur_type ? dev_core_flags(cur_type) : CF_BUILTIN;
  if (cf & CF_ADDR16) address &= 0xffff;
  // The first matching flag decides the width, so a core with both CF_ADDR16 and CF_ADDR6 gets 4
  // digits; with none of the flags it is 8.
  int digits = (cf & (CF_ADDR16 | CF_FORCE20)) ? 4 : (cf & CF_ADDR6) ? 6 : (cf & CF_ADDR4) ? 4 : 8;
  char hex[16];
  fmt_hex(hex, address, digits);
  size_t len = 0;
  if (size) text[0] = 0;
  fmt_append(text, size, &len, hex);
}

namespace {

// Indexed by radix: 1 is signed decimal, 3 hex, 4 unsigned decimal, and 0 shows hex as well. Entry
// 2 is empty because format_words handles fractions before it looks here.
const char* const fmt_16[5] = {"$%04lx", "%05ld", "", "$%04lx", "%05lu"};
const char* const fmt_24[5] = {"$%06lx", "%07ld", "", "$%06lx", "%07lu"};
const char* const fmt_32[5] = {"$%08lx", "%11ld", "", "$%08lx", "%11lu"};
// The data-file forms. Entry 0 is empty too, since binary output is also handled earlier, and hex
// has no $ sign.
const char* const io_16[5] = {"", "%05ld", "", "%04lx", "%05lu"};
const char* const io_24[5] = {"", "%07ld", "", "%06lx", "%07lu"};
const char* const io_32[5] = {"", "%11ld", "", "%08lx", "%11lu"};

// Flipping the sign bit and subtracting it extends the sign: at width 24, 0xffffff becomes
// 0x7fffff - 0x800000 = -1. Bits above the width are dropped first. The width must be at least 1.
long sign_extend(uint32_t v, int width) {
  if (width >= 32) return long(int32_t(v));
  uint32_t sign = 1u << (width - 1);
  v &= (sign << 1) - 1;
  return long(int32_t((v ^ sign) - sign));
}

double frac_of(uint32_t v, int width) { return double(sign_extend(v, width)) / double(1u << (width - 1)); }

// Writes the highest bit first. A short buffer loses the low bits, and the text is still
// terminated.
void binary_text(uint32_t v, int bits, char* text, size_t size) {
  size_t n = 0;
  for (int i = bits - 1; i >= 0 && n + 1 < size; i--) text[n++] = (v >> i) & 1 ? '1' : '0';
  if (size) text[n] = 0;
}

// Formats one or two words of a block's value format; io selects the data-file
// tables.
void format_words(uint32_t fmt, const uint32_t* w, int radix, char* text, size_t size, bool io) {
  uint32_t cf = dev_core_flags(cur_type);
  int width = vf_width_bits(fmt);
  // An unknown radix is shown as hex; the table lookups below rely on this bound.
  if (radix < 0 || radix > 4) radix = 3;
  if ((fmt & VF_WORDS_MASK) == 2) {
    // long values: Y part first, X the upper half
    uint64_t lo = w[0] & WORD24_MASK, hi = w[1] & WORD24_MASK;
    if (cf & CF_SPLIT16) {
      lo &= 0xffff;
      hi >>= 8;
    }
    uint64_t v48 = hi << 24 | lo;
    if (radix == 1 || radix == 4) {
      // Split at nine decimal digits because long may have just 32 bits. The largest value,
      // 281474976710655, prints as 281474 followed by 976710655.
      snprintf(text, size, io ? "%06ld%09ld" : "%06lu%09lu",
               static_cast<unsigned long>(v48 / 1000000000u),
               static_cast<unsigned long>(v48 % 1000000000u));
    } else if (radix == 2) {
      // Shifting up by 16 puts bit 47 in the sign position, and shifting back spreads it, so
      // 0x800000000000 becomes -1.0.
      int64_t s = int64_t(v48 << 16) >> 16;
      snprintf(text, size, "%18.15f", double(s) / double(int64_t(1) << 47));
    } else if (io && radix == 0) {
      char a[40], b[40];
      binary_text(uint32_t(hi), 24, a, sizeof a);
      binary_text(uint32_t(lo), 24, b, sizeof b);
      snprintf(text, size, "%s%s", a, b);
    } else {
      const char* f = io ? ((cf & CF_W24) ? "$%06lx%06lx" : "$%08lx%08lx")
                         : (cf & CF_FLOAT) ? "$%08lx%08lx" : (cf & CF_W16) ? "$%04lx%04lx"
                                                                         : "$%06lx%06lx";
      snprintf(text, size, f, static_cast<unsigned long>(hi), static_cast<unsigned long>(lo));
    }
    return;
  }
  uint32_t v = w[0];
  if (radix == 2) {
    snprintf(text, size, "%10.7f", frac_of(v, width));
    return;
  }
  if (io && radix == 0) {
    // Data-file output takes its width from the core flags, whereas the display forms use the
    // width of the block's own format.
    int bits = (cf & CF_W16) ? 16 : (cf & CF_CLASS32) ? 32 : 24;
    binary_text(v, bits, text, size);
    return;
  }
  const char* const* table;
  if (io)
    table = (cf & CF_W16) ? io_16 : (cf & CF_W24) ? io_24 : io_32;
  else
    table = width <= 16 ? fmt_16 : width <= 24 ? fmt_24 : fmt_32;
  if (radix == 3 && !io) {
    // "$%0Nlx", the form of nearly every memory line
    char hex[16] = "$";
    fmt_hex(hex + 1, v, width <= 16 ? 4 : width <= 24 ? 6 : 8);
    size_t len = 0;
    if (size) text[0] = 0;
    fmt_append(text, size, &len, hex);
    return;
  }
  if (radix == 1)
    snprintf(text, size, table[1], sign_extend(v, width));
  else
    snprintf(text, size, table[radix], static_cast<unsigned long>(v));
}

// An address that no block holds is treated as one 24-bit word, so it can still be formatted.
uint32_t block_format(int space, uint32_t address) {
  int b = dev_block_for(space, address);
  return b < 0 ? (VF_W24 | 1) : cur_type->blocks[b].format;
}

}  // namespace

void dev_read_ahead(int space, uint32_t first, uint32_t last) {
  // Dropped first so that the read below reaches the target instead of being answered from the
  // previous range.
  ahead.on = false;
  // A range of exactly DEV_READ_AHEAD_MAX words still passes, since last - first is one less than
  // the count.
  if (!cur_type || !cur_inst || last < first || last - first >= DEV_READ_AHEAD_MAX) return;
  // Only one word to an address, the same format all along the range.
  uint32_t format = block_format(space, first);
  if ((format & VF_WORDS_MASK) != 1 || block_format(space, last) != format) return;
  uint32_t count = last - first + 1;
  ahead.words.resize(count);
  // A range that cannot be read whole is read word by word, as before, so
  // the words before a failing one still show.
  if (!cur_type->ops->read(space, first, int(count), ahead.words.data())) return;
  // Set only now, so a failed read leaves the store off even though words has been resized.
  ahead.on = true;
  ahead.inst = cur_inst;
  ahead.space = space;
  ahead.first = first;
}

void dev_read_ahead_end() { ahead.on = false; }

int dev_format_memory_value(int space, uint32_t address, int radix, char* text, size_t size) {
  // Two entries because a long space delivers Y and X for one address. A value from the read-ahead
  // store fills just the first, as that store holds one-word formats.
  uint32_t w[2] = {0, 0};
  if (ahead.on && ahead.inst == cur_inst && ahead.space == space && address >= ahead.first &&
      address - ahead.first < ahead.words.size()) {
    w[0] = ahead.words[address - ahead.first];
    format_words(block_format(space, address), w, radix, text, size, false);
    return 1;
  }
  if (!cur_type || !cur_type->ops->read(space, address, 1, w)) {
    fe_report_error("Error reading memory");
    return 0;
  }
  format_words(block_format(space, address), w, radix, text, size, false);
  return 1;
}

int dev_format_register_value(int space, uint32_t address, const uint32_t* words, int radix,
                              char* text, size_t size) {
  if (!cur_type) return 0;
  // words must hold two entries when the format of the address is a long one.
  format_words(block_format(space, address), words, radix, text, size, false);
  return 1;
}

void dev_format_io_value(int block, uint32_t address, int radix, char* text, size_t size,
                         uint32_t value) {
  if (!cur_type || block < 0 || block >= cur_type->block_count) {
    if (size) text[0] = 0;
    return;
  }
  const mem_block& mb = cur_type->blocks[block];
  uint32_t w[2] = {value, 0};
  // value carries a single word, so a long format is read afresh from the target, replacing it. If
  // that fails the text is empty.
  if ((mb.format & VF_WORDS_MASK) == 2 && !cur_type->ops->read(mb.space, address, 1, w)) {
    if (size) text[0] = 0;
    return;
  }
  format_words(mb.format, w, radix, text, size, true);
}

void dev_note_access_in(const device_type* t, dbg_state* st, int space, uint32_t address, int write,
                        uint32_t value) {
  if (!t || !st || !st->block_marks) return;
  // The block that owns the address supplies the class flags; an address outside the type's blocks
  // is not noted.
  int own = dev_block_in(t, space, address);
  if (own < 0) return;
  bool a16 = (dev_core_flags(t) & CF_ADDR16) != 0;
  uint32_t a = a16 ? address & 0xffff : address;
  uint32_t cls = t->blocks[own].class_flags;
  for (int b = 0; b < t->block_count; b++) {
    const mem_block& mb = t->blocks[b];
    uint32_t lo = a16 ? mb.low & 0xffff : mb.low, hi = a16 ? mb.high & 0xffff : mb.high;
    // A block takes part if it has all the owner's class bits, the same low flag byte and the
    // address in its range. Several blocks can therefore note one access, the owner among them.
    if ((mb.class_flags & cls) != cls || (mb.class_flags & 0xff) != (cls & 0xff) || a < lo ||
        a > hi)
      continue;
    // The ring gets the address as passed in, not the 16-bit form used for the range test.
    access_ring_note(write ? st->block_marks[b].writes : st->block_marks[b].reads, address, value);
  }
}

void dev_groups_bus_read(uint32_t address, uint32_t* value, int flag) {
  // Cleared once: each group leaves the word alone unless the address is its
  // own, so the owner's answer stands whatever the groups after it.
  *value = 0;
  if (!cur_type) return;
  // Groups are asked in table order, and one without a bus_read handler is passed over.
  for (int g = 0; g < cur_type->group_count; g++)
    if (cur_type->groups[g].desc->bus_read) cur_type->groups[g].desc->bus_read(g, address, value, flag);
}

}  // namespace DSP_NS
