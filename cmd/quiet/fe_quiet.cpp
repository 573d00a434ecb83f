// The quiet front end: for a configuration that runs with no user in front
// of it (the simulated chips behind the emulated hardware). It prints
// nothing, never reads a key, never asks, and allocates from the heap
// without paging memory images out.
#include <cstdlib>

#include "base/alloc.h"
#include "base/fe.h"
#include "cmd/entry.h"
#include "platform/term.h"

namespace DSP_NS {

int fe_mode = 0;
const int fe_owns_alloc = 1;

void fe_print(const char*, int) {}
void fe_print_raw(const char*, int) {}
void fe_report_error(const char*) {}
void fe_select_session(int) {}
void fe_scroll(int) {}
void fe_refresh() {}
void fe_screen_hold() {}
void fe_screen_release() {}
void fe_set_cursor(int, int) {}
void fe_put_char(int) {}
void fe_put_text_at(int, int, const char*, int) {}
void fe_write_text(const char*, int) {}
void fe_show_view(const fe_view_row*) {}
// No keyboard: a key wait ends at once as an escape would.
int fe_read_key() { return 0x1b; }
void fe_wait_key() {}
int fe_check_interrupt() { return 0; }
void fe_screen_init() {}
void fe_screen_restore() {}
int fe_set_error_line(const char*) { return 1; }
int fe_set_help_line(const char*) { return 1; }
void fe_show_prompt() {}
const char* const fe_key_hints[] = {nullptr};
int fe_edit_field(char*, int) { return 1; }
// The room a GUI debugger keeps for its toolkit (dsp_alloc_keep_room)
// holds for the chips too: while it is short a chip's run takes nothing
// more, and stops (and between runs nothing larger than a page). Their
// images are none of the page-out's. A refusal is said as the consoles say
// it, through the report the program set (dsp_alloc_set_report).
static int no_page_out() { return 0; }
void* fe_alloc(size_t size, int zero) {
  void* p = nullptr;
  if (!dsp_alloc_room_refuses(size, no_page_out)) p = zero ? calloc(1, size ? size : 1) : malloc(size ? size : 1);
  if (!p) dsp_alloc_report("Insufficient memory: dsp_alloc");
  return p;
}
void* fe_realloc(void* block, size_t size) {
  void* p = nullptr;
  if (!dsp_alloc_room_refuses(size, no_page_out)) p = realloc(block, size ? size : 1);
  if (!p) dsp_alloc_report("Insufficient memory: dsp_realloc");
  return p;
}
void fe_free(void* block) { free(block); }
// Nobody to ask: an existing file is never overwritten on a guess.
int fe_ask_overwrite() { return 'c'; }
void fe_data_changed(int, int) {}
void fe_close_windows(int) {}
void fe_default_path() {}
void fe_wait_box() {}
void fe_wait_poll() {}
// No line of the chips behind the emulated hardware names a shell or quit;
// a program that runs one anyway gets the terminal's, as before.
void fe_system(const char* text, int wait) { ses_terminal_system(text, wait); }
void fe_quit() { ses_terminal_quit(); }

// The line editor's hook: a field edit ends at once as an escape would, the text kept as it is.
int ses_edit_field(char*, int, int, const char*) { return plat::TERM_KEY_ESCAPE; }

}  // namespace DSP_NS
