// The stream dialogs: opening an output or input data stream on a target
// address, and closing streams chosen from a list.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "core/io_file.h"
#include "gui/dlg_items.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// The numbers of the device's streams in ascending order. The hardware's
// lists start with a head record numbered 0; the simulator keeps untimed
// and timed streams apart, and both are listed here together.
std::vector<int> stream_numbers(bool output) {
  std::vector<int> v;
  // Without a current device the result is empty, so next_free answers 1 and the close dialogs
  // list no rows.
  if (!cur_state) return v;
  io_file* lists[2] = {output ? cur_state->output_streams : cur_state->input_streams,
                       output ? cur_state->output_streams_timed : cur_state->input_streams_timed};
  for (io_file* list : lists)
    for (io_file* s = list; s; s = s->next)
      if (s->number > 0) v.push_back(s->number);
  // The sort has to come before unique, which drops only equal neighbours: a number present in
  // both lists is then kept once. next_free relies on the ascending order too.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// The number a new stream gets: the first one after the run of numbers
// that starts at 1 (1 when 1 is free).
int next_free(bool output) {
  // n is the lowest number not yet seen in use. With 1, 2, 4 in use it goes to 2, then 3, and 4 >
  // 3 ends the loop with 3; with 2, 3 the first test ends it with 1.
  int n = 1;
  for (int used : stream_numbers(output)) {
    if (used > n) break;
    n = used + 1;
  }
  return n;
}

// ---- Output_Open_ZELT and Input_Open_ZELT ----

struct open_form {
  bool output;
  const char* address;  // the address field
  const char* target;   // the File/Term choice
  const char* const* radix_words;
  int radix_count;
  // A format for dlg_compose in open_apply: it must take one int and then three strings, in the
  // order number, address, file, radix word.
  const char* tmpl;
};

// The position in the Radix choice picks the word, so the order here must match the dialog's;
// positions 1 and 2 both give -rf.
const char* const out_radix[] = {"-rd", "-rf", "-rf", "-rh", "-ru", "-rs"};
const char* const in_radix[] = {"-rd", "-rf", "-rf", "-rh", "-ru"};
const open_form out_form = {true, "Addr/Address", "To", out_radix, 6, "output #`%d %s %s %s"};
const open_form in_form = {false, "Address/Address", "From", in_radix, 5, "input #`%d %s %s %s"};

void open_fill(kit::dialog* d, const open_form& f, int (*chosen)(kit::file_chooser*, const char*)) {
  // The handler runs after open_fill has returned, so it holds copies of the function pointer and
  // the flag, not references to the parameters.
  d->get<kit::button>("File_Name/Select_File")->on_activate = [chosen, output = f.output](kit::button*) {
    gui_file_chooser(chosen, 2, output ? 0 : 1);
  };
  d->get<kit::field>("Number")->set_int(next_free(f.output));
  dlg_follow_choice(d, f.target, {"File"}, {"File_Name/File_Name"});
}

int open_apply(kit::dialog* d, const open_form& f) {
  int number = dlg_int(d, "Number");
  std::string address = dlg_text(d, f.address, 49);
  int target = dlg_index(d, f.target);
  std::string file;
  // Position 0 needs a usable file name and 1 puts the word term in its place. With any other
  // position file stays empty, and the line is composed without that word.
  if (target == 0) {
    file = dlg_text(d, "File_Name/File_Name", 139);
    if (file.empty() || !dlg_file_name_ok(file)) return 0;
  } else if (target == 1) {
    file = "term";
  }
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, f.tmpl, number, address.c_str(), file.c_str(),
                   dlg_word(dlg_index(d, "Radix"), f.radix_words, f.radix_count)))
    return 0;
  // The number is worked out when the callback is called, from the lists as they are then.
  // Capturing f by reference relies on the form outliving this call, as out_form and in_form do.
  return dlg_check_run_renumber(d, line, [&f] { return next_free(f.output); });
}

// Declared ahead because the definitions form a ring: the fill function names this callback, the
// callback names output_open, and output_open names the fill function.
int output_open_chosen(kit::file_chooser*, const char* path);
void output_open_fill(kit::dialog* d) { open_fill(d, out_form, output_open_chosen); }
int output_open_apply(kit::dialog* d) { return open_apply(d, out_form); }
cmd_dialog output_open = {"Output_Open_ZELT", output_open_fill, output_open_apply, 0, 0, 0, nullptr};
int output_open_chosen(kit::file_chooser*, const char* path) {
  // The limit of 139 is the one open_apply reads the field with; change both together.
  return dlg_take_path(&output_open, "File_Name/File_Name", 139, path);
}

int input_open_chosen(kit::file_chooser*, const char* path);
void input_open_fill(kit::dialog* d) { open_fill(d, in_form, input_open_chosen); }
int input_open_apply(kit::dialog* d) { return open_apply(d, in_form); }
cmd_dialog input_open = {"Input_Open_ZELT", input_open_fill, input_open_apply, 0, 0, 0, nullptr};
int input_open_chosen(kit::file_chooser*, const char* path) {
  return dlg_take_path(&input_open, "File_Name/File_Name", 139, path);
}

// ---- Output_Close and Input_Close ----

void close_fill(kit::dialog* d, bool output) {
  auto* l = d->get<kit::list>("Number");
  l->clear();
  for (int n : stream_numbers(output)) {
    char row[32];
    // The row is spelled as the open templates spell a stream number, since its text is what goes
    // into the close command.
    snprintf(row, sizeof row, "#`%d", n);
    l->append(row);
  }
}

void output_close_fill(kit::dialog* d) { close_fill(d, true); }
int output_close_apply(kit::dialog* d);
cmd_dialog output_close = {"Output_Close", output_close_fill, output_close_apply, 0, 0, 0, nullptr};
int output_close_apply(kit::dialog* d) {
  return dlg_apply_rows(&output_close, d->get<kit::list>("Number"), "output %s off", true);
}

void input_close_fill(kit::dialog* d) { close_fill(d, false); }
// Declared ahead since input_close names this function and its body takes the address of
// input_close.
int input_close_apply(kit::dialog* d);
cmd_dialog input_close = {"Input_Close", input_close_fill, input_close_apply, 0, 0, 0, nullptr};
int input_close_apply(kit::dialog* d) {
  return dlg_apply_rows(&input_close, d->get<kit::list>("Number"), "input %s off", true);
}

}  // namespace

void dlg_output_open_zelt_show() { dlg_show(&output_open); }
void dlg_input_open_zelt_show() { dlg_show(&input_open); }
void dlg_output_close_show() { dlg_show(&output_close); }
void dlg_input_close_show() { dlg_show(&input_close); }

}  // namespace DSP_NS
