// The program's start-up: the kit, the target through the configuration's
// bring-up, the banner, the splash and the event loop; and the undoing of
// all of it that lets tests start the program again in one process.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/mem_page.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "core/mem_image.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/session.h"
#include "gui/view_window.h"
#include "platform/clock.h"
#include "platform/port_io.h"
#include "platform/rewrite.h"

namespace DSP_NS {

int fe_mode = 0;
const int fe_owns_alloc = 0;

void gui_exec_reset();
void gui_main_reset();
void gui_prefs_reset();
void gui_splash_reset();
void gui_system_reset();
void gui_help_reset();

int gui_start_device0(const char* type, const char* no_device_text) {
  const dsp_alloc_watch watch;
  if (ses_start_device0(type, no_device_text)) return 1;
  if (!watch.refused()) printf("Unknown device type: %s\n", type);
  fflush(stdout);
  return 0;
}

namespace {

std::atomic_flag ending = ATOMIC_FLAG_INIT;

// From the program's entry until its start-up file's turn: what ends the
// program there ends its start.
bool starting = false;
// The toolkit's warnings wait while the program starts.
bool holding = false;

// The toolkit, or the program outside every hook, cannot go on (or the
// start-up cannot leave the toolkit its room): why, and the end with
// status 1 (the swap files removed; nothing else is run, as the toolkit's
// state is not to be trusted). One message: threads that meet their end
// at once leave it to the first.
[[noreturn]] void cannot(const char* what, const char* text) {
  if (ending.test_and_set()) {
    for (;;) pause();
  }
  fprintf(stderr, "%s cannot %s: %s\n", gui_cfg.program, what, text);
  fflush(stderr);
  fflush(stdout);
  mem_swap_remove_all();
  _exit(1);
}
[[noreturn]] void cannot_go_on(const char* text) { cannot(starting ? "start" : "go on", text); }

// The address space the toolkit's own start takes at a time (a library
// with those it needs, a thread's stack, its X connection's buffers).
constexpr size_t TOOLKIT_START_ROOM = size_t(32) << 20;

// Whether an address-space limit leaves less than that now: where it does,
// a failure of the toolkit's own (its platform, its X connection, a thread
// of its) is the memory's, whatever the toolkit makes of it.
bool address_space_short() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  void* p = mmap(nullptr, TOOLKIT_START_ROOM, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return true;
  munmap(p, TOOLKIT_START_ROOM);
  return false;
}

// The toolkit cannot go on (its own text): said as the memory's end where
// that is why, else in the toolkit's words.
[[noreturn]] void toolkit_cannot(const char* text) {
  // (libxcb's own word for a connection it closed for want of memory)
  const bool memory = address_space_short() || (strstr(text, "The X11 connection broke") && strstr(text, "Out of memory"));
  cannot_go_on(memory ? "Insufficient memory" : text);
}

// The windows paint first once the loop runs, and the toolkit does not
// survive a paint the heap refuses (a SIGSEGV in its painting): under an
// address-space limit, a start-up that leaves less than the toolkit's
// room (dsp_alloc_keep_room, at the boot) and its first paint ends here,
// with why and status 1.
void toolkit_room_or_end() {
  const dsp_alloc_room room(DSP_ROOM_RUN);
  if (dsp_alloc_room_short(GUI_FIRST_PAINT_ROOM)) cannot("start", "Insufficient memory");
}

std::terminate_handler next_terminate = nullptr;

// A refused request that no handler of ours can take ends the process in
// std::terminate: one in a thread of the toolkit's (its painting's pooled
// threads name themselves as they start, and the toolkit ends the process
// on anything thrown there), or one through a function of the toolkit's
// that lets nothing pass. It says why and ends with status 1, as a refusal
// caught at the start-up's end does; anything else ends as it did.
[[noreturn]] void on_terminate() {
  bool no_memory = false;
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      no_memory = true;
    } catch (...) {
    }
  }
  if (no_memory) cannot_go_on("Insufficient memory");
  if (next_terminate) next_terminate();
  std::abort();
}

}  // namespace

int gui_boot(int& argc, char** argv, const kit::start_options& opt) {
  mem_pressure_install();
  // Room for the toolkit to paint, lay out and report in when the core has
  // taken what it may: the toolkit does not survive a refusal of its own.
  dsp_alloc_keep_room(GUI_TOOLKIT_ROOM);
  kit::set_fatal_handler(toolkit_cannot);
  // (given out when the start-up file's turn comes)
  if (starting && !holding) {
    kit::hold_messages(true);
    holding = true;
  }
  kit::set_no_memory_handler(gui_no_memory);
  try {
    kit::start(argc, argv, gui_cfg.program, opt);
  } catch (const kit::error& e) {
    printf("%s\n", e.what());
    fflush(stdout);
    return 1;
  }
  kit::set_error_handler(gui_kit_error);
  // The program's clocks are virtual in tests and demonstrations: its timed
  // steps (the splash, the waits) take no real time and keep their order.
  if (plat::clock_virtual_wanted()) kit::set_virtual_clock(true);
  // TERM, HUP or INT in the middle of a save ends the program without
  // leaving the save's temporary file beside the file it replaces.
  plat::rewrite_clean_up_on_signals();
  gui_install_command_table();
  fe_mode = 1;
  gui_wait_flag = 0;
  const char* startup = nullptr;
  int status = gui_cfg_bring_up(argc, argv, &startup);
  if (status >= 0) return status;
  gui_set_placement_hook();
  gui_splash(startup);
  return -1;
}

void gui_start_done() {
  starting = false;
  if (holding) {
    holding = false;
    kit::hold_messages(false);
  }
}

void gui_start(int argc, char** argv, void (*set_up)()) {
  starting = true;
  next_terminate = std::set_terminate(on_terminate);
  int status = -1;
  try {
    if (set_up) set_up();
    status = gui_boot(argc, argv);
    if (status < 0) {
      toolkit_room_or_end();
      // The loop's own work keeps the toolkit's room, not only its runs: a
      // command file's devices took the last of it between two runs, and
      // the next paint crashed in the toolkit.
      const dsp_alloc_room room(DSP_ROOM_LOOP);
      int ran = kit::run();
      status = ses_quit_on_error ? ses_exit_status : ran;
    }
    // (an end before the start-up file's turn: the warnings held are given)
    gui_start_done();
  } catch (const std::bad_alloc&) {
    // (outside the program's hooks: in the toolkit's start or its own work)
    cannot_go_on("Insufficient memory");
  }
  fflush(stdout);
  exit(status);
}

void gui_reset() {
  if (kit::started() && !gui_quitting) fe_close_windows(FE_EVERY_DEVICE);
  gui_quitting = 1;
  // The process as the other tests' reset leaves it: the core's state, the
  // program's clock and the target behind the link (the emulated
  // hardware's reset, where the program installed it).
  ses_reset_process();
  plat::clock_inject(nullptr);
  plat::port_reset();
  if (kit::started()) kit::shutdown();
  gui_exec_reset();
  gui_session_reset();
  gui_main_reset();
  gui_prefs_reset();
  gui_splash_reset();
  gui_system_reset();
  gui_help_reset();
  fe_mode = 0;
  cmd_table_install(cmd_table_config, cmd_table_config_count);
}

}  // namespace DSP_NS
