// The save and load commands: the session state of every device, address
// blocks as text memory files or object files, and memory files, state
// files and debug information read into each listed device.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "base/fe.h"
#include "base/session.h"
#include "core/lod.h"
#include "core/lod_internal.h"
#include "platform/rewrite.h"
#include "core/state_file.h"
#include "model/access.h"
#include "model/device.h"
#include "base/paths.h"
#include "cmd/file_mode.h"

namespace DSP_NS {

namespace {

// Carries out the save and load commands in two steps. A recogniser at the end of the file checks
// the tokens in cmd_ps and returns a cmd_action. The handler in that action then reads the same
// cmd_ps entries by position, so a change to the token layout must be made in both. Handlers
// settle the path first, stop if it is refused or cannot be read, and then work on the current
// device through cur_inst and cur_type. Loads also drop the frame list before they look for their
// file.
constexpr uint32_t MB_PROGRAM = 0x1000;  // block attribute of program memory

// The open option at position i: 1 + its keyword index, or 0 without one.
int open_mode_at(int i) {
  // The count is tested first, so an entry beyond the end of the line is not consulted. Positions
  // start at 1 with the command word.
  return i <= cmd_ps.count && cmd_ps.kind[i] == TOK_OPEN_MODE ? int(cmd_ps.val[i].lo) + 1 : 0;
}

bool is_block_kind(char k) { return k == TOK_ADDRESS || k == TOK_ADDR_RANGE || k == TOK_ADDR_COUNT; }

// Position of the file name after the address blocks.
int name_position() {
  // With address blocks in tokens 2 and 3 this gives 4.
  int i = 2;
  while (i <= cmd_ps.count && is_block_kind(cmd_ps.kind[i])) i++;
  return i;
}

uint32_t addr_mask(const mem_block& b) {
  uint32_t k = b.address_mask;
  // A block mask of 0xffffff becomes 0xffff on a device with CF_ADDR16. The flag comes from
  // cur_type, so the block must belong to the current device type.
  if (dev_core_flags(cur_type) & CF_ADDR16) k &= 0xffff;
  return k;
}

// ---------------------------------------------------------------------------
// save

void save_state(char*) {
  char path[LINE_MAX_CHARS];
  if (!cmd_output_path(cmd_tok_typed(3), cfg_rules.state_extension, path)) return;
  if (cmd_ask_file_mode(path, open_mode_at(4)) < 0) return;
  // A zero errno has no system message to offer, so the report then gets null as its reason.
  if (state_save(path) == 1) ses_report_file_error("Error writing file:", path, errno ? strerror(errno) : nullptr);
}

// One address block as data records, one per contiguous run; false after a
// failed read (reported).
bool put_data_records(FILE* f, int i) {
  const dsp_value& v = cmd_ps.val[i];
  const mem_block& b = cur_type->blocks[v.blk];
  uint32_t mask = addr_mask(b);
  lod_run runs[2];
  // A single address has only lo, which serves as both ends; the other kinds end at mid. Each run
  // needs its own _DATA header because a header gives just one start address.
  int nruns = lod_split_range(v.lo, cmd_ps.kind[i] == TOK_ADDRESS ? v.lo : v.mid, mask, runs);
  bool two = (b.format & VF_WORDS_MASK) == 2;
  // Sized for the widest case, two words for each location of a full chunk.
  uint32_t buf[2 * LOD_CHUNK];
  for (int r = 0; r < nruns; r++) {
    fprintf(f, "\n_DATA %s %x\n", b.name, unsigned(runs[r].first));
    // Counts locations, not words, and runs on across chunks: a run of 20 locations breaks its
    // line after 8 and after 16.
    uint64_t values = 0;
    for (uint64_t done = 0; done < runs[r].count;) {
      // A run of LOD_CHUNK + 5 locations takes two reads, the second of 5. The comparison is made
      // in 64 bits before the result is narrowed to int.
      int m = int(runs[r].count - done < LOD_CHUNK ? runs[r].count - done : LOD_CHUNK);
      uint32_t at = uint32_t(runs[r].first + done);
      lod_progress("Saving", "at", b.name, at);
      // Records already written stay in the stream when a read fails, so the caller has to abandon
      // the whole rewrite.
      if (!tgt_read(cur_inst->number, b.space, at, m, buf)) {
        fe_report_error("Error reading memory");
        return false;
      }
      for (int k = 0; k < m; k++) {
        // For two-word locations the word at the odd index goes first: a pair stored as 5, 7 is
        // written as 7 5.
        if (two)
          fprintf(f, " %x %x", unsigned(buf[2 * k + 1]), unsigned(buf[2 * k]));
        else
          fprintf(f, " %x", unsigned(buf[k]));
        if (++values % 8 == 0) fputc('\n', f);
      }
      done += uint64_t(m);
    }
  }
  return true;
}

void save_text(const char* path, int append, int name_pos) {
  const mem_block& first = cur_type->blocks[cmd_ps.val[2].blk];
  uint32_t high = first.high;
  if (dev_core_flags(cur_type) & CF_ADDR16) high &= 0xffff;
  // The entry address is the lowest start among the program blocks, and high stands for none
  // found. Program blocks at 0x200 and 0x100 end the file with _END 100; without a program block
  // the _END line carries no address.
  uint32_t entry = high;
  plat::rewrite w;
  lod_append_point old;
  if (!lod_rewrite_open(&w, path, append, &old)) return;
  // When appending, the entry of the existing file takes part in the search for the lowest.
  if (old.has_entry) entry = old.entry;
  for (int i = 2; i < name_pos; i++) {
    const dsp_value& v = cmd_ps.val[i];
    if ((cur_type->blocks[v.blk].attributes & MB_PROGRAM) && v.lo < entry) entry = v.lo;
    if (!put_data_records(w.file, i)) {
      plat::rewrite_abandon(&w);
      return;
    }
  }
  if (entry == high)
    fputs("\n_END \n", w.file);
  else
    fprintf(w.file, "\n_END %x \n", unsigned(entry & high));
  lod_rewrite_commit(&w, path);
}

void save_memory(char*) {
  int name_pos = name_position();
  char path[LINE_MAX_CHARS];
  if (!cmd_output_path(cmd_tok_typed(name_pos), ".lod", path)) return;
  int how = cmd_ask_file_mode(path, open_mode_at(name_pos + 1));
  if (how < 0) return;
  size_t len = strlen(path);
  // Object files are chosen by suffix, in either case. A length above 4 asks for at least one
  // character before it.
  if (len > 4 && util_strcasecmp(path + len - 4, ".cld") == 0) {
    // The address-block operands, from the third token on.
    lod_range ranges[CMD_MAX_TOKENS];
    int count = 0;
    for (int i = 2; i < CMD_MAX_TOKENS && i <= cmd_ps.count; i++) {
      char k = cmd_ps.kind[i];
      // The first token that is not an address block, normally the file name, ends the list.
      if (k != 'p' && k != 'P' && k != 'X') break;
      const dsp_value& v = cmd_ps.val[i];
      ranges[count++] = {v.blk, v.lo, k == 'p' ? v.lo : v.mid};
    }
    if (lod_save_object(path, how == 1, ranges, count) == 0) fe_report_error("Error saving file.");
    return;
  }
  save_text(path, how == 1, name_pos);
}

const cmd_action act_save_state = {save_state, 0};
const cmd_action act_save_memory = {save_memory, 0};

// A file name at i, an optional open option, and the end of the line.
bool name_and_mode(int i) {
  if (!cmd_arg_name(i)) return false;
  // Checked before the keyword table, so that a missing option is not looked up as a wrong one.
  if (i + 1 > cmd_ps.count) return cmd_arg_end(i + 1);
  return cmd_arg_keyword_table(i + 1, kw_open_mode) >= 0 && cmd_arg_end(i + 2);
}

// ---------------------------------------------------------------------------
// load

// Memory, then the symbols of an object file.
void load_memory_file(int symbols) {
  int dev = cur_inst->number;
  lod_blocks_clear();
  cdb_frames_free();
  // The name is the last token in both forms, token 2 after load alone and token 3 after load m.
  const char* name = cmd_tok_typed(cmd_ps.count);
  std::string found;
  int err = path_find_input(name, ".lod", ".cld", &found);
  const char* path = found.c_str();
  // Shown before the path is checked, so a failed load still names the file it tried.
  fe_printf_raw(1, "Loading file:%s", path);
  fe_refresh();
  if (!path_readable_input(found, err)) return;
  int r = lod_load_memory(dev, path);
  size_t len = found.size();
  // Zero is a read error and a positive result means loaded. A negative one gives no message here
  // and skips the symbols.
  if (r == 0) {
    fe_report_error("Error reading input file");
  } else if (r > 0 && symbols && len >= 5 &&
             (strcmp(path + len - 4, ".cld") == 0 || strcmp(path + len - 4, ".CLD") == 0)) {
    if (coff_load_debug_info(dev, path) == -1) fe_report_error("Error reading symbols");
  }
  lod_blocks_clear();
}

void load_file(char*) { load_memory_file(1); }
void load_memory(char*) { load_memory_file(0); }

void load_debug(char*) {
  cdb_frames_free();
  std::string found;
  int err = path_find_input(cmd_tok_typed(3), ".cld", nullptr, &found);
  const char* path = found.c_str();
  fe_printf_raw(1, "Loading Debug info from file:%s", path);
  fe_refresh();
  if (!path_readable_input(found, err)) return;
  int r = coff_load_debug_info(cur_inst->number, path);
  if (r == -2) return;  // interrupted: said so, and the symbols are as they were
  if (r == -1) fe_report_error("Error reading symbols");
  // Tests the symbols now held rather than r, so a load that succeeds but brings none is reported
  // too.
  if (symbol_count() == 0) {
    if (cur_state) cur_state->view_mode = VIEW_SESSION;
    fe_print("{No Debug Info}", 1);
  }
}

void load_state(char*) {
  cdb_frames_free();
  std::string found;
  int err = path_find_input(cmd_tok_typed(3), cfg_rules.state_extension, nullptr, &found);
  const char* path = found.c_str();
  fe_printf_raw(1, "Loading State file:%s", path);
  fe_refresh();
  if (!path_readable_input(found, err)) return;
  // Nonzero means failure here, whereas lod_load_bytewide below reports failure with zero.
  if (state_read(path)) ses_report_file_error("Error reading file:", path, nullptr);
}

void load_bytewide(char*) {
  cdb_frames_free();
  uint32_t offset = cmd_ps.val[3].lo;
  std::string found;
  int err = path_find_input(cmd_tok_typed(4), ".lod", nullptr, &found);
  const char* path = found.c_str();
  fe_printf_raw(1, "Loading bytewide with offset %x file:%s", unsigned(offset), path);
  fe_refresh();
  if (!path_readable_input(found, err)) return;
  if (lod_load_bytewide(cur_inst->number, offset, path) == 0) fe_report_error("Error reading input file");
}

const cmd_action act_load_file = {load_file, 0};
const cmd_action act_load_state = {load_state, 0};
const cmd_action act_load_debug = {load_debug, 0};
const cmd_action act_load_memory = {load_memory, 0};
const cmd_action act_load_bytewide = {load_bytewide, 0};

}  // namespace

const cmd_action* cmd_save_recognise() {
  if (!cmd_arg_need(2)) return nullptr;
  // With only two tokens an s is not a state save; the line goes on to fail below for want of a
  // file name.
  if (strcmp(cmd_tok(2), "s") == 0 && cmd_ps.count >= 3) {
    cmd_arg_keyword(2, "s");
    return name_and_mode(3) ? &act_save_state : nullptr;
  }
  // Address blocks up to the file name, which is the last token or the one
  // before the open option.
  int name_pos = cmd_ps.count;
  // In a line of five tokens ending in an open option the name is token 4 and the blocks are 2 and
  // 3.
  if (name_pos >= 3 && cmd_arg_keyword_table(name_pos, kw_open_mode) >= 0) name_pos--;
  if (name_pos < 3) {
    // Asking for one token more than the line has must fail, which sets the error.
    cmd_arg_need(cmd_ps.count + 1);  // no file name after the blocks
    return nullptr;
  }
  // At this point name_pos is at least 3, so one block or more is checked. save_text relies on
  // that when it reads val[2].
  for (int i = 2; i < name_pos; i++)
    if (!cmd_arg_address_block(i)) return nullptr;
  return name_and_mode(name_pos) ? &act_save_memory : nullptr;
}

const cmd_action* cmd_load_recognise() {
  if (!cmd_arg_need(2)) return nullptr;
  // A lone argument is taken as a file name, so load s reads a file called s.
  if (cmd_ps.count == 2) return cmd_arg_name(2) ? &act_load_file : nullptr;
  const char* t = cmd_tok(2);
  if (cfg_rules.bytewide_load && strcmp(t, "b") == 0) {
    cmd_arg_keyword(2, "b");
    if (!cmd_arg_need(3) || !cmd_arg_masked(3, addr_mask(cur_type->blocks[0]))) return nullptr;
    return cmd_arg_name(4) && cmd_arg_end(5) ? &act_load_bytewide : nullptr;
  }
  static const char* const kinds[] = {"s", "d", "m"};
  // Must stay in the same order as kinds, since one index serves both.
  static const cmd_action* const acts[] = {&act_load_state, &act_load_debug, &act_load_memory};
  for (int k = 0; k < 3; k++) {
    if (strcmp(t, kinds[k]) != 0) continue;
    cmd_arg_keyword(2, kinds[k]);
    return cmd_arg_name(3) && cmd_arg_end(4) ? acts[k] : nullptr;
  }
  // Three or more tokens reach this point, so the end check at 3 rejects the line.
  if (!cmd_arg_name(2)) return nullptr;
  return cmd_arg_end(3) ? &act_load_file : nullptr;
}

}  // namespace DSP_NS
