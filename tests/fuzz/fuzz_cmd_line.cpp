// Whole command lines through the dispatcher, typed one by one or read from
// a command file, on device 0 of the emulated board.
//   Every line is parsed and, when it parses, run; nothing crashes.
//   The tokens of a line stay within the token table.
//   Whatever the lines opened (logs, redirections, data files, command
//   files), freeing the devices and closing the logs closes it again.
//
// Left out: interactive actions and the lines that wait for a key or for a
// running device (wait), end the process (quit), or start a program
// (system, a break action running a command); file names that lead out
// of the scratch folder (a '/' or '\' in a line of a command that names a
// file, ".." in a path command); and memory ranges of more than
// RANGE_MAX words, or RUNNING_RANGE_MAX while a device runs. The emulated
// chip runs on at every status poll of the board's byte handshakes, six to
// a word read, so that the display of a 64K range of a running chip clocks
// it some 200 million times: a minute in this build, though nothing is
// wrong. A display stays and shows its range again after every later line:
// 64K words each time made such inputs the most of a run's time. Shorter
// ranges take the same paths (they span several of the link's frames).
//
// Input: the first byte picks typed lines (even) or a command file (odd);
// the rest are the lines.
#include <cstring>
#include <iterator>

#include "cmd/cmd.h"
#include "cmd/cmd_settings.h"
#include "cmd/entry.h"
#include "fuzz/fuzz_env.h"
#include "hw/board_ready.h"
#include "model/device.h"
#include "cmd/macro.h"

namespace {

using fuzz::check;

constexpr int MAX_LINES = 200;  // command files may call one another
constexpr uint32_t RANGE_MAX = 4096, RUNNING_RANGE_MAX = 256;

const char* const left_out[] = {"quit", "system", "wait"};
const char* const names_files[] = {"load", "save", "log", "input", "output", "redirect",
                                   "path", "cload", "csave"};

plat::clock_source board_clock{0};

bool in(const char* name, const char* const* list, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (strcmp(name, list[i]) == 0) return true;
  return false;
}

bool any_running() {
  for (int n = 0; n < hw::DEV_LIMIT; n++)
    if (hw::dev_defined(n) && hw::dbg_state_table[n] && hw::dbg_state_table[n]->running) return true;
  return false;
}

// A memory range operand longer than max words (one that wraps past the
// end of its block counts as long).
bool long_range(uint32_t max) {
  for (int i = 1; i <= hw::cmd_ps.count && i < hw::CMD_MAX_TOKENS; i++) {
    char k = hw::cmd_ps.kind[i];
    if (k != 'P' && k != 'X') continue;
    const hw::dsp_value& v = hw::cmd_ps.val[i];
    if (v.mid < v.lo || v.mid - v.lo >= max) return true;
  }
  return false;
}

// The parsed line may run.
bool may_run(const hw::cmd_action* act) {
  if (!act || (act->flags & hw::CMD_INTERACTIVE)) return false;
  const char* text = hw::cmd_ps.saved;
  bool leaves = strchr(text, '/') || strchr(text, '\\');
  if (act == &hw::cmd_macro_action) return !leaves;
  if (!hw::cmd_ps.line || hw::cmd_ps.kind[1] != 'c') return true;
  const hw::cmd_record* rec = hw::cmd_table[hw::cmd_ps.val[1].lo];
  if (long_range(RANGE_MAX) || (rec->run_ok && long_range(RUNNING_RANGE_MAX) && any_running()))
    return false;
  const char* name = rec->name;
  if (in(name, left_out, std::size(left_out))) return false;
  if (in(name, names_files, std::size(names_files)) && leaves) return false;
  if (strcmp(name, "path") == 0 && strstr(text, "..")) return false;
  for (int i = 1; i <= hw::cmd_ps.count && i < hw::CMD_MAX_TOKENS; i++)
    if (hw::cmd_ps.kind[i] == 'x') return false;  // a break action's command
  return true;
}

void run_parsed(const hw::cmd_action* act, char* line) {
  if (!may_run(act)) return;
  hw::ses_run_checked_line(line, hw::cmd_execute);
  check(hw::cmd_ps.count >= 0 && hw::cmd_ps.count < hw::CMD_MAX_TOKENS,
        "the token count left the token table");
  check(hw::dev_defined(hw::cur_device), "the current device is not defined");
}

// One line, then the lines of the command files it started.
void run_line(const std::string& text, int* budget) {
  char line[hw::LINE_MAX_CHARS];
  snprintf(line, sizeof line, "%s", text.c_str());
  (*budget)--;
  run_parsed(hw::cmd_parse_line(line, 1), line);
  while (hw::macro_running && *budget > 0) {
    (*budget)--;
    if (!hw::cmd_macro_run(hw::cur_device, line) || !hw::macro_running) break;
    run_parsed(hw::cmd_parse_line(line, 1), line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  int budget = MAX_LINES;
  // Counted here, not once for the run: libFuzzer starts its symbolizer
  // (two pipes) between inputs.
  int baseline_fds = fuzz::open_fds();
  {
    fuzz::in_scratch here;
    // Each input on its own: a state or memory file an input before saved
    // is not there to load.
    fuzz::clear_scratch();
    if (data[0] & 1) {
      fuzz::put("in.cmd", text);
      run_line("in", &budget);
    } else {
      size_t at = 0;
      while (at < text.size() && budget > 0) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        run_line(text.substr(at, end - at), &budget);
        at = end + 1;
      }
    }
    hw::cmd_macro_abort_all();
    hw::cmd_logs_close_all();
  }
  // The board as a fresh start finds it (a line may have moved its base or
  // timing), and device 0 afresh.
  board_test::emu_ready(&board_clock);
  fuzz::fresh_device();
  int fds = fuzz::open_fds();
  if (fds != baseline_fds)
    fuzz::fail("the lines left descriptors open",
               std::to_string(baseline_fds) + " -> " + std::to_string(fds) + ":" +
                   fuzz::open_fd_names());
  return 0;
}
