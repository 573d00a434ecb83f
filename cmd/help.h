// The help command's listing and topic pages.
#pragma once
#include <string>
#include <vector>

#include "base/config.h"

namespace DSP_NS {

struct cmd_record;

// One help topic: name, page (null-terminated lines with markup), the
// one-line description of the command list, a producer that builds the page
// instead, and a function called with the page after it was printed.
struct help_topic {
  const char* name;
  const char* const* lines;
  const char* description;
  const char* const* (*producer)();
  void (*after)(const char* const* lines);
};

// The topics every built-in device type carries (int, mod, mode, port).
constexpr int HELP_DEV_TOPIC_COUNT = 4;
extern const help_topic help_dev_topics[HELP_DEV_TOPIC_COUNT];
// The global topics (tio, tio2, comments, macros).
constexpr int HELP_GLOBAL_TOPIC_COUNT = 4;
extern const help_topic help_global_topics[HELP_GLOBAL_TOPIC_COUNT];

// The lines of a command's page as the session shows them: the page's marks
// (cmd/help_text.h) replaced by the command's syntax lines and the
// configuration's own lines.
std::vector<std::string> help_page(const cmd_record& c);

void help_list_commands();
void help_show_topic(const char* topic);
int help_check_cancel(int n);

// The listings of the help command, on the current device.
void help_register_page(int group, int row);
void help_stack_listing();
void help_pin_listing();
void help_io_listing();
void help_mode_map();
void help_reg_listing();
void help_periph_listing();
void help_mem_listing();
void help_sym_listing();
void help_port_listing();

}  // namespace DSP_NS
