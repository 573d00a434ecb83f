// The help command: the command list, a command's page, a register page,
// the device model's listings and the topic pages.
#include <cstdio>
#include <cstring>

#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "cmd/help.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

void help_run_list(char*) { help_list_commands(); }
void help_run_sym(char*) { help_sym_listing(); }
void help_run_reg(char*) { help_reg_listing(); }
void help_run_periph(char*) { help_periph_listing(); }
void help_run_mem(char*) { help_mem_listing(); }

// Listings reached by a name that is neither a register nor a command.
struct help_named {
  const char* name;
  void (*run)();
};
const help_named help_named_listings[] = {
    {"stack", help_stack_listing},
    {"pin", help_pin_listing},
    {"io", help_io_listing},
    {"map", help_mode_map},
};

void help_run_topic(char*) {
  // A register first, so that a register named like a command's
  // abbreviation (a, b, x) shows the register.
  int group = 0, row = 0;
  if (dev_reg_find(cur_device, cmd_tok_typed(2), &group, &row)) {
    help_register_page(group, row);
    return;
  }
  if (cmd_lookup(2)) {
    help_show_topic(cmd_table[cmd_ps.val[2].lo]->topic);
    return;
  }
  char name[100];
  snprintf(name, sizeof name, "%s", cmd_tok(2));
  for (const help_named& n : help_named_listings) {
    if (strcmp(n.name, name) == 0) {
      n.run();
      return;
    }
  }
  help_show_topic(name);
  if (strcmp(name, "port") == 0) help_port_listing();
}

const cmd_action help_actions[] = {
    {help_run_list, 0}, {help_run_sym, 0},  {help_run_reg, 0},
    {help_run_periph, 0}, {help_run_mem, 0}, {help_run_topic, 0},
};

// The keyword forms, in the order of their actions after the list.
const char* const help_keywords[] = {"sym", "reg", "periph", "mem"};

}  // namespace

const cmd_action* cmd_help_recognise() {
  if (cmd_arg_end(2)) return &help_actions[0];
  if (!cmd_arg_name(2) || !cmd_arg_end(3)) return nullptr;
  for (int k = 0; k < 4; k++)
    if (strcmp(cmd_tok(2), help_keywords[k]) == 0) return &help_actions[1 + k];
  return &help_actions[5];
}

}  // namespace DSP_NS
