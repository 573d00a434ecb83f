// csave and cload: converter memory to and from .lod text files.
#include <cerrno>
#include <cstdio>
#include <string>

#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "base/fe.h"
#include "core/lod.h"
#include "platform/rewrite.h"
#include "link/cmd_cc.h"
#include "model/device.h"
#include "link/tgt_control.h"
#include "base/paths.h"
#include "cmd/file_mode.h"

namespace DSP_NS {

namespace {

bool present(int i) { return i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

// The block as one data record; false when a read failed (reported).
bool write_block(FILE* f, int dev, int space, uint32_t first, uint32_t last) {
  static const char* const letters[] = {"y", "x", "p"};
  fprintf(f, "\n_DATA %s %lx\n", letters[space], static_cast<unsigned long>(first));
  for (uint32_t a = first; a <= last && last >= first; a++) {
    uint32_t w = 0;
    if (!tgt_cc_read_word(dev, space, a, &w)) {
      fe_report_error("Error reading Command Converter memory");
      return false;
    }
    fprintf(f, " %lx", static_cast<unsigned long>(w));
    if ((a & 7) == 7) fputc('\n', f);
  }
  return true;
}

// A new file, or the old one with its records kept, is written beside it
// and put in place only once complete: a failure leaves the original as it
// was and is reported.
void csave_file(char*) {
  int dev = cur_inst->number;
  const dsp_value& b = cmd_ps.val[2];
  int space = b.space <= 2 ? int(b.space) : 0;
  uint32_t first = b.lo & 0xffff;
  uint32_t last = (cmd_ps.kind[2] == TOK_ADDRESS ? b.lo : b.mid) & 0xffff;
  int mode = present(4) ? int(cmd_ps.val[4].lo) + 1 : 0;
  char path[LINE_MAX_CHARS];
  if (!cmd_output_path(cmd_tok_typed(3), ".lod", path)) return;
  int how = cmd_ask_file_mode(path, mode);
  if (how < 0) return;
  plat::rewrite w;
  lod_append_point old;
  if (!lod_rewrite_open(&w, path, how == 1, &old)) return;
  if (!write_block(w.file, dev, space, first, last)) {
    plat::rewrite_abandon(&w);
    return;
  }
  if (old.has_entry)
    fprintf(w.file, "\n_END %lx \n", static_cast<unsigned long>(old.entry & 0xffff));
  else
    fputs("\n_END \n", w.file);
  lod_rewrite_commit(&w, path);
}

void cload_file(char*) {
  std::string found;
  int err = path_find_input(cmd_tok_typed(2), ".lod", nullptr, &found);
  const char* path = found.c_str();
  fe_printf_raw(1, "Loading file:%s", path);
  fe_refresh();
  if (!path_readable_input(found, err)) return;
  if (lod_load_converter(cur_inst->number, path) == 0) fe_report_error("Error reading input file");
}

const cmd_action act_csave = {csave_file, 0};
const cmd_action act_cload = {cload_file, 0};

}  // namespace

const cmd_action* cmd_csave_recognise() {
  if (!cmd_arg_cc_block(2) || !cmd_arg_name(3)) return nullptr;
  if (present(4) && cmd_arg_keyword_table(4, kw_open_mode) < 0) return nullptr;
  if (!cmd_arg_end(present(4) ? 5 : 4)) return nullptr;
  return &act_csave;
}

const cmd_action* cmd_cload_recognise() {
  if (!cmd_arg_name(2) || !cmd_arg_end(3)) return nullptr;
  return &act_cload;
}

}  // namespace DSP_NS
