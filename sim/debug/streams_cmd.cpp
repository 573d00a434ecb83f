// The simulator's input and output commands: they open streams on memory,
// registers, pins, peripherals and the execution history, close them and
// list them by number. The streams' records and their service in the clock
// are streams.cpp's.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "cmd/file_mode.h"
#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "model/access.h"
#include "model/device.h"
#include "sim/core/memory.h"
#include "sim/debug/streams.h"

namespace DSP_NS {

// Parses an input or output command into one shared record, ln, and then lists, closes or opens
// streams from it. The recogniser checks the tokens from left to right and returns one of three
// actions. That action reads ln along with the token kinds and values left in cmd_ps, so both must
// stay untouched until it has run. Stream numbers are unique within a direction, across its
// untimed and timed lists, and every lookup, replacement and listing here relies on that.
int stream_number_lookup(int n, const io_file* list) {
  int best = 0;
  for (const io_file* s = list; s; s = s->next) {
    if (n == 0) {
      if (s->number > best) best = s->number;
      continue;
    }
    if (s->number == n) return n;
    // The list need not be in number order, so the whole of it is searched for the smallest
    // greater number. With streams 5, 2 and 9, n = 3 gives 5 and n = 10 gives 0.
    if (s->number > n && (best == 0 || s->number < best)) best = s->number;
  }
  return best;
}

namespace {

int lowest_free(const io_file* a, const io_file* b) {
  // Counting starts at 1 because 0 stands for "no number" on the command line and in the lookups.
  // With 1 and 3 untimed and 2 timed the result is 4; once 2 is closed, it is 2 again.
  for (int n = 1;; n++) {
    bool used = false;
    for (const io_file* s = a; s && !used; s = s->next) used = s->number == n;
    for (const io_file* s = b; s && !used; s = s->next) used = s->number == n;
    if (!used) return n;
  }
}

io_file* numbered(io_file* list, int n) {
  for (io_file* s = list; s; s = s->next)
    if (s->number == n) return s;
  return nullptr;
}

void list_streams(bool output, int only) {
  dbg_state* st = cur_state;
  io_file* untimed = *stream_list(st, output, false);
  io_file* timed = *stream_list(st, output, true);
  int high = stream_number_lookup(0, untimed);
  int high2 = stream_number_lookup(0, timed);
  if (high2 > high) high = high2;
  // Merges the two lists in number order by jumping n to the next number in use. With 1 and 4
  // untimed and 2 timed, n takes the values 1, 2 and 4.
  for (int n = 1; n <= high; n++) {
    int a = stream_number_lookup(n, untimed), b = stream_number_lookup(n, timed);
    // A zero from either lookup means that list has nothing at n or above, so it must not win the
    // comparison as the smaller number.
    int next = a && b ? (a < b ? a : b) : a ? a : b;
    if (!next) break;
    n = next;
    if (only && n != only) continue;
    io_file* s = numbered(untimed, n);
    bool is_timed = !s;
    if (!s) s = numbered(timed, n);
    char text[LINE_MAX_CHARS + 128];
    if (output)
      snprintf(text, sizeof text, is_timed ? "%d. Timed   writes of %s to   %s" : "%d. Untimed writes of %s to   %s",
               n, s->name, s->path);
    else
      snprintf(text, sizeof text, is_timed ? "%d. Timed   reads of %s from %s" : "%d. Untimed reads of %s from %s",
               n, s->name, s->path);
    fe_print_raw(text, 1);
  }
}

}  // namespace

int stream_next_output_number() { return lowest_free(cur_state->output_streams, cur_state->output_streams_timed); }
int stream_next_input_number() { return lowest_free(cur_state->input_streams, cur_state->input_streams_timed); }

// ------------------------------------------------------------ the commands

namespace {

void io_list(char*);
void io_off(char*);
void io_open(char*);
// Indexed by the enum below, so the two must keep the same order.
const cmd_action io_actions[3] = {{io_list, 0}, {io_off, 0}, {io_open, 0}};
enum { IO_LIST, IO_OFF, IO_OPEN };

// What the recogniser found on the line.
struct io_line {
  bool output;
  int number;      // "#n", 0 without
  bool timed;
  int target;      // token position, 0 without
  char target_kind;
  int history;     // history variant + 1, 0 for other targets
  int source;      // position of the file name, "term" or the link's source; 0 without
  char source_kind;  // TOK_NAME file, TOK_KEYWORD term, TOK_LINK_SOURCE link
  int radix;
  int mode;        // 0 ask, 1 append, 2 cancel, 3 overwrite
  bool pullup;     // a pin link with pull-up
};
io_line ln;

bool present(int i) { return cmd_arg_present(i); }
bool is_word(int i, const char* w) { return cmd_arg_is(i, w); }
int index_in(int i, const kw_table& t) { return cmd_arg_index(i, t); }

const char* const history_words[3] = {"history", "ehistory", "dhistory"};

// A pin of this device or, after "dvN:", of device N: the source of a link.
bool pin_source(int i) {
  const char* t = cmd_tok(i);
  int dev = cur_device, skip = 0;
  if (t[0] == 'd' && t[1] == 'v' && isdigit(static_cast<unsigned char>(t[2]))) {
    int n = 0, k = 2;
    while (isdigit(static_cast<unsigned char>(t[k])) && k < 5) n = n * 10 + (t[k++] - '0');
    // The loop above reads at most three digits. For "dv12:" it stops with n = 12 and k = 4 on the
    // colon, and skip becomes 5.
    if (t[k] != ':' || n >= DEV_LIMIT || !sim_dev(n)) return false;
    dev = n;
    skip = k + 1;
  }
  int start = cmd_ps.start[i];
  // The token's start is moved past the device prefix so that the pin parser sees the pin name
  // alone. It is put back on success and failure alike, because later steps need the whole token.
  cmd_ps.start[i] = start + skip;
  int ok = cmd_arg_pin(i, dev);
  cmd_ps.start[i] = start;
  return ok != 0;
}

bool address_kind(char k) { return k == TOK_ADDRESS || k == TOK_ADDR_RANGE || k == TOK_ADDR_COUNT; }

}  // namespace

static const cmd_action* sim_io_recognise(bool output) {
  ln = io_line{};
  ln.output = output;
  // The radix is a position in the keyword table. 3 is the default and prints as hexadecimal,
  // while 0 is binary, 1 decimal and 2 a fraction or analog value.
  ln.radix = 3;
  if (!present(2)) {
    cmd_arg_end(2);
    return &io_actions[IO_LIST];
  }
  int i = 2;
  if (cmd_tok(2)[0] == '#') {
    // A list or range of numbers can only be closed, so "off" must follow and end the line. The
    // error column points at the first surplus or wrong token, or at the list itself when nothing
    // follows it.
    if (strchr(cmd_tok(2), ',') || strstr(cmd_tok(2), "..")) {
      if (!is_word(3, "off") || present(4)) {
        cmd_set_error(present(4) ? ERR_TOO_MANY : ERR_INVALID);
        cmd_ps.err_col = cmd_ps.start[present(4) ? 4 : present(3) ? 3 : 2];
        return nullptr;
      }
      return cmd_arg_hash_list(2) ? &io_actions[IO_OFF] : nullptr;
    }
    if (!cmd_arg_hash_number(2)) return nullptr;
    ln.number = int(cmd_ps.val[2].lo);
    i = 3;
    if (!present(i)) {
      cmd_arg_end(i);
      return &io_actions[IO_LIST];
    }
  }
  if (is_word(i, "off")) {
    cmd_arg_keyword(i, "off");
    return cmd_arg_end(i + 1) ? &io_actions[IO_OFF] : nullptr;
  }
  // "t" marks a timed stream only when another token follows; alone it is parsed as a target.
  if (is_word(i, "t") && present(i + 1)) {
    cmd_ps.kind[i] = TOK_TIMED;
    ln.timed = true;
    i++;
  }
  // History can only be written, so an input line never matches these words. The variant is stored
  // plus one to keep 0 free for other targets: "ehistory" gives 2 here and 1 in the stream record.
  for (int k = 0; output && k < 3; k++)
    if (is_word(i, history_words[k])) {
      cmd_ps.kind[i] = TOK_HISTORY;
      ln.history = k + 1;
    }
  if (!ln.history && !(output ? cmd_arg_output_target(i) : cmd_arg_input_target(i))) return nullptr;
  ln.target = i;
  ln.target_kind = ln.history ? TOK_HISTORY : cmd_ps.kind[i];
  i++;
  if (!cmd_arg_need(i)) return nullptr;
  if (is_word(i, "off")) {
    cmd_arg_keyword(i, "off");
    return cmd_arg_end(i + 1) ? &io_actions[IO_OFF] : nullptr;
  }
  ln.source = i;
  // The order decides ambiguous words: "term" first, then a link source, and a file name last.
  // Links exist for untimed inputs only, so a word that parses as an address or pin there is not
  // taken as a file.
  if (is_word(i, "term")) {
    cmd_arg_keyword(i, "term");
    ln.source_kind = TOK_KEYWORD;
  } else if (!output && !ln.timed && address_kind(ln.target_kind) && cmd_arg_dev_address(i)) {
    ln.source_kind = TOK_LINK_SOURCE;
  } else if (!output && !ln.timed && ln.target_kind == TOK_PIN_RANGE && pin_source(i)) {
    ln.source_kind = TOK_LINK_SOURCE;
    if (is_word(i + 1, "pullup")) {
      // i moves onto the pull-up word here, and the common step below moves past it.
      cmd_arg_keyword_table(++i, kw_pullup);
      ln.pullup = true;
    }
  } else {
    cmd_arg_name(i);
    ln.source_kind = TOK_NAME;
  }
  i++;
  // A pin link takes -rf too: the pin follows the other pin's analog value.
  if ((ln.source_kind != TOK_LINK_SOURCE || ln.target_kind == TOK_PIN_RANGE) && !ln.history) {
    // Only the position is kept in ln.radix, so nothing later knows which of the two tables it
    // came from.
    const kw_table& radixes = output && address_kind(ln.target_kind) ? kw_file_radix_rs : kw_file_radix;
    int k = index_in(i, radixes);
    if (k >= 0) {
      cmd_arg_keyword_table(i++, radixes);
      ln.radix = k;
    }
  }
  if (output && ln.source_kind == TOK_NAME) {
    int k = index_in(i, kw_open_mode);
    if (k >= 0) {
      cmd_arg_keyword_table(i++, kw_open_mode);
      // Stored plus one, so that 0 still means the user is to be asked.
      ln.mode = k + 1;
    }
  }
  return cmd_arg_end(i) ? &io_actions[IO_OPEN] : nullptr;
}

namespace {

void io_list(char*) {
  cur_state->view_mode = VIEW_SESSION;
  list_streams(ln.output, ln.number);
}

// Covers both the untimed and the timed list of the direction. The match is a plain function
// pointer, so the callers' lambdas cannot capture and read static variables instead.
void close_where(bool output, bool (*match)(io_file*)) {
  for (int timed = 0; timed < 2; timed++) {
    io_file** list = stream_list(cur_state, output, timed);
    for (io_file* s = *list; s;) {
      // The next link is taken first because closing removes s from the list.
      io_file* next = s->next;
      if (match(s)) stream_close(cur_state, list, s);
      s = next;
    }
  }
}

void io_off(char*) {
  if (ln.target) {
    // Every stream of the direction on the target named as it was opened.
    static char name[sizeof(io_file::name)];
    // The comparison is by text, so a target spelled differently from when it was opened does not
    // match, even if it names the same place.
    snprintf(name, sizeof name, "%s", cmd_tok_typed(ln.target));
    close_where(ln.output, [](io_file* s) { return strcmp(s->name, name) == 0; });
    return;
  }
  if (cmd_ps.kind[2] != TOK_HASH) {
    close_where(ln.output, [](io_file*) { return true; });
    return;
  }
  for (int i = 2; i < CMD_MAX_TOKENS && cmd_ps.kind[i] == TOK_HASH; i++) {
    static uint32_t first, last;
    // Each number token holds an inclusive range, first in lo and last in mid: 2 to 4 closes
    // streams 2, 3 and 4.
    first = cmd_ps.val[i].lo;
    last = cmd_ps.val[i].mid;
    close_where(ln.output, [](io_file* s) {
      return uint32_t(s->number) >= first && uint32_t(s->number) <= last;
    });
  }
}

// The record's target from the line; false (reported) for a target this
// build cannot serve.
bool fill_target(io_file* s) {
  const dsp_value& v = cmd_ps.val[ln.target];
  if (ln.history) {
    stream_kind(s) = STK_HISTORY;
    stream_last(s) = ln.history - 1;
    return true;
  }
  switch (ln.target_kind) {
    case TOK_ADDRESS: case TOK_ADDR_RANGE: case TOK_ADDR_COUNT: {
      stream_kind(s) = ln.source_kind == TOK_LINK_SOURCE ? STK_OTHER_MEMORY : STK_MEMORY;
      // The block the core's accesses reach (a space's generic block names
      // no storage of its own).
      sim_device& d = sim_cur();
      int space = sim_space_of(d, int(v.space), v.lo);
      int b = dev_block_in(d.type, space, v.lo);
      // When no block of the device holds the address, the block found by the parser is kept.
      stream_unit(s) = b >= 0 ? b : v.blk;
      stream_first(s) = int32_t(v.lo);
      // A single address becomes a range of one, with first and last equal.
      stream_last(s) = int32_t(ln.target_kind == TOK_ADDRESS ? v.lo : v.mid);
      if (ln.source_kind == TOK_LINK_SOURCE) {
        const dsp_value& o = cmd_ps.val[ln.source];
        // For a link this field receives the source's memory space, not its block number.
        stream_other_block(s) = int32_t(o.space);
        stream_other_address(s) = int32_t(o.lo);
        stream_other_device(s) = o.dev;
      }
      return true;
    }
    case TOK_REGISTER:
      stream_kind(s) = STK_REGISTER;
      stream_unit(s) = v.blk;
      stream_first(s) = v.row;
      // A register has no last address, so the field carries the attribute bit that marks the
      // register for this direction and timing.
      stream_last(s) = int32_t(stream_register_bit(ln.output, ln.timed));
      return true;
    case TOK_PIN_RANGE: {
      bool link = ln.source_kind == TOK_LINK_SOURCE;
      stream_first(s) = int32_t(v.lo);
      stream_last(s) = int32_t(v.mid);
      // Radix 2 on pins selects the analog value, which is handled below and needs exactly one
      // pin.
      if (!link && ln.radix != 2) {
        stream_kind(s) = v.lo == v.mid ? STK_PIN : STK_PIN_GROUP;
        return true;
      }
      // A link and an analog value belong to one pin.
      if (v.lo != v.mid) break;
      if (!link) {
        stream_kind(s) = STK_ANALOG;
        return true;
      }
      const dsp_value& o = cmd_ps.val[ln.source];
      stream_kind(s) = ln.pullup ? STK_PIN_PULLUP : STK_PIN_LINK;
      stream_other_device(s) = o.dev;
      stream_other_address(s) = int32_t(o.lo);
      return true;
    }
    case TOK_PERIPHERAL:
      stream_kind(s) = STK_PERIPH;
      stream_unit(s) = v.blk;
      return true;
    case TOK_PORT:
      stream_kind(s) = STK_PORT;
      stream_unit(s) = v.row;
      return true;
    default:
      break;
  }
  // Reached by unknown target kinds and by a link or analog stream given several pins, such as
  // rows 3 to 5.
  fe_report_error(ERR_INVALID);
  return false;
}

void io_open(char*) {
  const char* target = cmd_tok_typed(ln.target);
  // A name that does not fit is refused rather than cut, since closing by target compares the full
  // text.
  if (strlen(target) >= sizeof(io_file::name)) {
    fe_report_error(ERR_INVALID);
    return;
  }
  // The record belongs to this function until it is attached, so each failure exit below has to
  // free it.
  auto* s = static_cast<io_file*>(dsp_alloc(sizeof(io_file), 1));
  if (!s) return;
  snprintf(s->name, sizeof s->name, "%s", target);
  s->radix = ln.radix;
  s->enabled = 1;
  // Set until the first value is written; the writers use it to leave out the repeat count, as
  // there is no earlier value to count.
  stream_flag(s) = 1;
  // Done before any file is touched, so a refused target neither creates nor empties an output
  // file.
  if (!fill_target(s)) {
    dsp_free(s);
    return;
  }
  const char* ext = ln.timed ? ".tio" : ".io";
  if (ln.source_kind == TOK_LINK_SOURCE) {
    snprintf(s->path, sizeof s->path, "dv%d", int(stream_other_device(s)));
  } else if (ln.source_kind == TOK_KEYWORD) {
    snprintf(s->path, sizeof s->path, "term");
    // Terminal output keeps a null file, which sends its lines to the session. Terminal input
    // reads from a file whose path replaces "term" in the record.
    if (!ln.output) {
      char path[LINE_MAX_CHARS];
      if (!iof_term_input_file(path)) {
        dsp_free(s);
        return;
      }
      snprintf(s->path, sizeof s->path, "%s", path);
      s->file = fopen(s->path, "rb");
    }
  } else if (ln.output) {
    path_make(cur_inst->workdir, cmd_tok_typed(ln.source), ext, s->path);
    int how = cmd_ask_file_mode(s->path, ln.mode);
    if (how < 0) {
      dsp_free(s);
      return;
    }
    // Only 1 appends; any other non-negative answer empties the file.
    s->file = fopen(s->path, how == 1 ? "a" : "w");
    if (!s->file) {
      path_report_unwritable(s->path, errno);
      dsp_free(s);
      return;
    }
  } else {
    path_find_or_typed(cmd_tok_typed(ln.source), ext, s->path);
    // Checked before opening because on some platforms fopen succeeds on a directory and only the
    // reads fail.
    if (path_refuse_non_file(s->path)) {
      dsp_free(s);
      return;
    }
    s->file = fopen(s->path, "rb");
    if (!s->file) {
      ses_report_file_errno("Error opening:", s->path, errno);
      dsp_free(s);
      return;
    }
  }
  // "#n" replaces the stream of that number.
  if (ln.number) {
    static int32_t n;
    n = ln.number;
    // The old stream is closed only now, so a target or file refused above leaves it running. It
    // may be on either list, so an untimed stream can replace a timed one.
    close_where(ln.output, [](io_file* r) { return r->number == n; });
  }
  // The number is chosen before the record joins a list, so the search for a free one does not
  // meet the new record itself.
  s->number = ln.number ? ln.number : ln.output ? stream_next_output_number() : stream_next_input_number();
  stream_attach(sim_cur(), s, ln.output, ln.timed);
}

}  // namespace

const cmd_action* sim_input_recognise() { return sim_io_recognise(false); }
const cmd_action* sim_output_recognise() { return sim_io_recognise(true); }

}  // namespace DSP_NS
