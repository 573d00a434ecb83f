// The input and output commands: list, attach and remove the data files
// (or the terminal) served at the program addresses of a device.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "cmd/file_mode.h"
#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/io_file.h"
#include "model/device.h"
#include "platform/term.h"

namespace DSP_NS {

namespace {

enum { IO_LIST, IO_OFF, IO_FILE, IO_TERM };

void io_list(char*);
void io_off(char*);
void input_file(char*);
void input_term(char*);
void output_file(char*);
void output_term(char*);

const cmd_action input_actions[4] = {{io_list, 0}, {io_off, 0}, {input_file, 0}, {input_term, 0}};
const cmd_action output_actions[4] = {{io_list, 0}, {io_off, 0}, {output_file, 0}, {output_term, 0}};

// The command being run: the recogniser keeps it for the shared actions.
bool line_is_output = false;

bool present(int i) { return cmd_arg_present(i); }
bool is_word(int i, const char* w) { return cmd_arg_is(i, w); }
int table_index(int i, const kw_table& t) { return cmd_arg_index(i, t); }

// Token positions of the parts of an attaching line, found by the recogniser.
struct attach_line {
  int fn;        // 0 when no "#fn"
  int address;   // position of the address
  int name;      // position of the file name or "term"
  int radix;     // 0 b .. 4 u
  int mode;      // open mode: 0 ask, 1 append, 2 cancel, 3 overwrite
};
attach_line parsed;

const cmd_action* recognise(bool out) {
  line_is_output = out;
  const cmd_action* act = out ? output_actions : input_actions;
  parsed = attach_line{0, 0, 0, 3, 0};
  if (!present(2)) {
    cmd_arg_end(2);
    return &act[IO_LIST];
  }
  int i = 2;
  if (cmd_tok(2)[0] == '#') {
    // A list of numbers is only taken by off.
    if (cmd_ps.count == 3 && is_word(3, "off") &&
        (strchr(cmd_tok(2), ',') || strstr(cmd_tok(2), ".."))) {
      return cmd_arg_hash_list(2) ? &act[IO_OFF] : nullptr;
    }
    if (!cmd_arg_hash_number(2)) return nullptr;
    parsed.fn = int(cmd_ps.val[2].lo);
    if (!present(3)) {
      cmd_arg_end(3);
      return &act[IO_LIST];
    }
    i = 3;
  }
  if (is_word(i, "off")) {
    cmd_arg_keyword(i, "off");
    return cmd_arg_end(i + 1) ? &act[IO_OFF] : nullptr;
  }
  if (!cmd_arg_address(i)) return nullptr;
  parsed.address = i++;
  if (!cmd_arg_need(i)) return nullptr;
  bool term = is_word(i, "term");
  if (term) cmd_arg_keyword(i, "term");
  else cmd_arg_name(i);
  parsed.name = i++;
  int k = table_index(i, kw_file_radix);
  if (k >= 0) {
    cmd_arg_keyword_table(i++, kw_file_radix);
    parsed.radix = k;
  }
  if (out && !term) {
    k = table_index(i, kw_open_mode);
    if (k >= 0) {
      cmd_arg_keyword_table(i++, kw_open_mode);
      parsed.mode = k + 1;
    }
  }
  if (!cmd_arg_end(i)) return nullptr;
  return &act[term ? IO_TERM : IO_FILE];
}

io_file** list_of(bool out) { return out ? &cur_state->output_streams : &cur_state->input_streams; }

const char* working_dir() { return cur_inst ? cur_inst->workdir : DEV_DEFAULT_WORKDIR; }

// With the system's reason, in errno.
void report_open_error(const char* path) { ses_report_file_errno("Error opening:", path, errno); }

// Links a filled record into its list in number order, creating the head
// the first time; without "#fn" it takes the lowest free number.
bool insert(bool out, io_file* rec) {
  io_file** head = list_of(out);
  if (!*head) {
    *head = static_cast<io_file*>(dsp_alloc(sizeof(io_file), 1));
    if (!*head) return false;
  }
  if (parsed.fn) {
    rec->number = parsed.fn;
  } else {
    int32_t n = 1;
    for (io_file* r = (*head)->next; r && r->number <= n; r = r->next)
      if (r->number == n) n++;
    rec->number = n;
  }
  io_file* p = *head;
  while (p->next && p->next->number < rec->number) p = p->next;
  rec->next = p->next;
  p->next = rec;
  return true;
}

io_file* new_record(bool out) {
  auto* rec = static_cast<io_file*>(dsp_alloc(sizeof(io_file), 1));
  if (!rec) return nullptr;
  if (parsed.fn) iof_remove(*list_of(out), "", parsed.fn + 2);
  rec->address = cmd_ps.val[parsed.address].lo;
  rec->radix = parsed.radix;
  return rec;
}

// Attaches the input file at path (already built) to the line's address.
void attach_input(const char* path) {
  io_file* rec = new_record(false);
  if (!rec) return;
  snprintf(rec->path, sizeof rec->path, "%s", path);
  rec->file = fopen(rec->path, "rb");
  if (!rec->file) {
    report_open_error(rec->path);
    dsp_free(rec);
    return;
  }
  if (!insert(false, rec)) {
    fclose(rec->file);
    dsp_free(rec);
  }
}

void io_list(char*) {
  cur_state->view_mode = VIEW_SESSION;
  io_file* head = *list_of(line_is_output);
  if (!head) return;
  const char* what = line_is_output ? "Output" : "Input";
  for (io_file* r = head->next; r; r = r->next) {
    if (parsed.fn && r->number != parsed.fn) continue;
    char text[LINE_MAX_CHARS + 64];
    snprintf(text, sizeof text, "#%d. %s file: %s at address p:$%lx", int(r->number), what, r->path,
             static_cast<unsigned long>(r->address));
    fe_print_raw(text, 1);
  }
}

void io_off(char*) {
  io_file* head = *list_of(line_is_output);
  if (cmd_ps.kind[2] != TOK_HASH) {
    iof_remove(head, "", 1);
    return;
  }
  for (int i = 2; i < CMD_MAX_TOKENS && cmd_ps.kind[i] == TOK_HASH; i++)
    for (uint32_t n = cmd_ps.val[i].lo; n <= cmd_ps.val[i].mid && n <= 0xffff; n++)
      iof_remove(head, "", int(n) + 2);
}

void input_file(char*) {
  char path[LINE_MAX_CHARS];
  path_find_or_typed(cmd_tok_typed(parsed.name), ".io", path);
  if (path_refuse_non_file(path)) return;
  attach_input(path);
}

// Creates the next free "termNNNN.io" of the working directory; the
// descriptor, or -1 with the last path tried.
int create_term_file(char* path) {
  for (int k = 0; k <= 9999; k++) {
    char name[16];
    snprintf(name, sizeof name, "term%04d.io", k);
    path_make(working_dir(), name, nullptr, path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void input_term(char*) {
  char path[LINE_MAX_CHARS];
  if (iof_term_input_file(path)) attach_input(path);
}

void output_file(char*) {
  io_file* rec = new_record(true);
  if (!rec) return;
  path_make(working_dir(), cmd_tok_typed(parsed.name), ".io", rec->path);
  int how = cmd_ask_file_mode(rec->path, parsed.mode);
  if (how < 0) {
    dsp_free(rec);
    return;
  }
  rec->file = fopen(rec->path, how == 1 ? "a" : "w");
  // Kept without a file: its values then go to the session.
  if (!rec->file) report_open_error(rec->path);
  if (!insert(true, rec)) {
    if (rec->file) fclose(rec->file);
    dsp_free(rec);
  }
}

void output_term(char*) {
  io_file* rec = new_record(true);
  if (!rec) return;
  snprintf(rec->path, sizeof rec->path, "term");
  if (!insert(true, rec)) dsp_free(rec);
}

}  // namespace

// Collects lines typed at the terminal into the next free "termNNNN.io" of
// the working directory; 1 with its path, 0 after the error is reported.
int iof_term_input_file(char* path) {
  int fd = create_term_file(path);
  FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    report_open_error(path);
    return 0;
  }
  fe_print_raw(path, 1);
  std::vector<std::string> lines(1);
  size_t at = 0;
  fe_refresh();
  for (;;) {
    ses_set_help_line("{CR}=store    {^U}=previous line  {^N}=next line  {ESC}=exit terminal input");
    char text[LINE_MAX_CHARS];
    int first = snprintf(text, sizeof text, "%03d Data: ", int(at));
    snprintf(text + first, sizeof text - size_t(first), "%s", lines[at].c_str());
    int key = ses_edit_field(text, int(strlen(text)), first, "tio");
    lines[at] = strlen(text) > size_t(first) ? text + first : "";
    if (key == plat::TERM_KEY_ESCAPE) break;
    if (key == plat::TERM_KEY_LINE_UP) {
      if (at == 0) lines.insert(lines.begin(), std::string());
      else at--;
    } else {
      if (++at == lines.size()) lines.emplace_back();
    }
  }
  ses_set_help_line(nullptr);
  bool ok = true;
  for (const std::string& l : lines)
    if (fprintf(f, "%s\n", l.c_str()) < 0) ok = false;
  if (fclose(f) != 0) ok = false;
  if (!ok) {
    report_open_error(path);
    return 0;
  }
  return 1;
}

const cmd_action* cmd_input_recognise() { return recognise(false); }
const cmd_action* cmd_output_recognise() { return recognise(true); }

}  // namespace DSP_NS
