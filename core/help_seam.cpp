// Help pages arrive with the help command; until then only the command list
// (the syntax lines of every command) and the not-found answer exist.
#include "core/cmd.h"
#include "core/fe.h"
#include "core/help.h"
#include "core/session.h"

namespace DSP_NS {

void help_list_commands() {
  fe_screen_hold();
  fe_print("{     ----------------- DSP ZELT COMMANDS -----------------}", 1);
  for (int i = 0; i < cmd_table_count; i++)
    for (const char* const* s = cmd_table[i]->syntax; s && *s; s++) fe_print(*s, 1);
  fe_screen_release();
}

void help_show_topic(const char*) { fe_print("{Help topic not found}", 1); }

int help_check_cancel(int n) { return ses_interrupt_request.load() ? -1 : n; }

}  // namespace DSP_NS
