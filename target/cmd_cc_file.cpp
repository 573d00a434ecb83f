// csave and cload: converter memory to and from .lod text files.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cmd.h"
#include "core/cmd_args.h"
#include "core/cmd_recognisers.h"
#include "core/editor.h"
#include "core/fe.h"
#include "core/lod.h"
#include "platform/rewrite.h"
#include "target/cmd_cc.h"
#include "target/device.h"
#include "target/tgt_control.h"

namespace DSP_NS {

namespace {

// Saves a block of converter memory as text and loads such a file back. Each command has two
// halves: a recogniser checks the typed tokens and returns an action, and the action's function
// later takes its values from the same tokens in cmd_ps without checking them again. Saving writes
// one data record and an end record, either to a fresh file or, when appending, in place of the
// old end record. Loading only finds the file and hands it to lod_load_converter.
constexpr size_t LOD_WORD_MAX = 90;  // longer words of a .lod file are split

// The two range tests come first so that kind is not read past its last element.
bool present(int i) { return i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != 'e'; }

// Where appended records go in an existing file: before its end record,
// whose address is kept for the new one, or at the end of the file.
struct append_point {
  // Without an end record this stays the length of the text, so the new record goes after
  // everything.
  size_t offset;
  bool has_address;
  uint32_t address;
};

append_point find_end_record(const std::string& text) {
  append_point p{text.size(), false, 0};
  size_t i = 0, n = text.size();
  // The position i is shared by the calls, so each one goes on where the last stopped. A word of
  // 100 characters comes back as one of 90 and one of 10.
  auto next_word = [&](size_t* start, size_t* len) {
    while (i < n && isspace(static_cast<unsigned char>(text[i]))) i++;
    *start = i;
    while (i < n && !isspace(static_cast<unsigned char>(text[i])) && i - *start < LOD_WORD_MAX) i++;
    *len = i - *start;
    return *len > 0;
  };
  size_t s, len;
  while (next_word(&s, &len)) {
    if (len != 4 || strncasecmp(text.c_str() + s, "_end", 4) != 0) continue;
    p.offset = s;
    if (next_word(&s, &len)) {
      std::string w = text.substr(s, len);
      char* stop = nullptr;
      errno = 0;
      unsigned long v = strtoul(w.c_str(), &stop, 16);
      // The entire word must be hex. The test of its first character refuses a sign, which strtoul
      // would take: "40" gives $40, "-40" no address.
      if (stop && *stop == 0 && errno == 0 && isxdigit(static_cast<unsigned char>(w[0]))) {
        p.has_address = true;
        p.address = uint32_t(v) & 0xffff;
      }
    }
    break;
  }
  return p;
}

bool read_file(const char* path, std::string* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[4096];
  size_t k;
  while ((k = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, k);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

// The block as one data record; false when a read failed (reported).
bool write_block(FILE* f, int dev, int space, uint32_t first, uint32_t last) {
  // Indexed by the space code, so the caller must pass 0 to 2.
  static const char* const letters[] = {"y", "x", "p"};
  fprintf(f, "\n_DATA %s %lx\n", letters[space], static_cast<unsigned long>(first));
  for (uint32_t a = first; a <= last && last >= first; a++) {
    uint32_t w = 0;
    if (!tgt_cc_read_word(dev, space, a, &w)) {
      fe_report_error("Error reading Command Converter memory");
      return false;
    }
    fprintf(f, " %lx", static_cast<unsigned long>(w));
    // Lines break after addresses ending in 7 or f: a block from $5 has three words on its first
    // line, then eight a line.
    if ((a & 7) == 7) fputc('\n', f);
  }
  return true;
}

void write_end(FILE* f, const append_point& p) {
  if (p.has_address)
    fprintf(f, "\n_END %lx \n", static_cast<unsigned long>(p.address));
  else
    fputs("\n_END \n", f);
}

// Appending rewrites the file through a new file in the same folder, put in
// place only once complete: a failure leaves the original as it was.
void save_append(const char* path, int dev, int space, uint32_t first, uint32_t last) {
  std::string old;
  if (!read_file(path, &old)) {
    fe_report_error("Error opening file");
    return;
  }
  append_point p = find_end_record(old);
  plat::rewrite w;
  if (!plat::rewrite_open(&w, path)) {
    fe_report_error("Error opening file");
    return;
  }
  FILE* f = w.file;
  // Only the text before the old end record is copied; that record and whatever followed it are
  // dropped.
  bool ok = fwrite(old.data(), 1, p.offset, f) == p.offset;
  if (ok) ok = write_block(f, dev, space, first, last);
  if (ok) write_end(f, p);
  if (ok)
    plat::rewrite_commit(&w);
  else
    plat::rewrite_abandon(&w);
}

void csave_file(char*) {
  int dev = cur_inst->number;
  const dsp_value& b = cmd_ps.val[2];
  // A space code above 2 falls back to 0, keeping the index into the letters in range.
  int space = b.space <= 2 ? int(b.space) : 0;
  uint32_t first = b.lo & 0xffff;
  // A token of kind 'p' is a single address, so first and last are equal and one word is saved.
  uint32_t last = (cmd_ps.kind[2] == 'p' ? b.lo : b.mid) & 0xffff;
  // Adding 1 keeps 0 free to mean that no mode was typed.
  int mode = present(4) ? int(cmd_ps.val[4].lo) + 1 : 0;
  char path[LINE_MAX_CHARS];
  path_make(cur_inst->workdir, cmd_tok_typed(3), ".lod", path);
  char text[LINE_MAX_CHARS + 16];
  snprintf(text, sizeof text, "Output file:%s", path);
  fe_print(text, 1);
  fe_refresh();
  int how = cmd_ask_file_mode(path, mode);
  if (how < 0) return;
  if (how == 1) {
    save_append(path, dev, space, first, last);
    return;
  }
  FILE* f = fopen(path, "w");
  if (!f) {
    fe_report_error("Error opening file");
    return;
  }
  if (write_block(f, dev, space, first, last)) write_end(f, append_point{0, false, 0});
  fclose(f);
}

void cload_file(char*) {
  char path[LINE_MAX_CHARS];
  path_find_file(cmd_tok_typed(2), ".lod", path);
  char text[LINE_MAX_CHARS + 16];
  snprintf(text, sizeof text, "Loading file:%s", path);
  fe_print_raw(text, 1);
  fe_refresh();
  if (lod_load_converter(cur_inst->number, path) == 0) fe_report_error("Error reading input file");
}

const cmd_action act_csave = {csave_file, 0};
const cmd_action act_cload = {cload_file, 0};

}  // namespace

const cmd_action* cmd_csave_recognise() {
  if (!cmd_arg_cc_block(2) || !cmd_arg_name(3)) return nullptr;
  if (present(4) && cmd_arg_keyword_table(4, kw_open_mode) < 0) return nullptr;
  // The end must follow the last token given: index 5 with a mode, 4 without.
  if (!cmd_arg_end(present(4) ? 5 : 4)) return nullptr;
  return &act_csave;
}

const cmd_action* cmd_cload_recognise() {
  if (!cmd_arg_name(2) || !cmd_arg_end(3)) return nullptr;
  return &act_cload;
}

}  // namespace DSP_NS
