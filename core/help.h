// The help command's listing and topic pages.
#pragma once
#include "core/config.h"

namespace DSP_NS {
void help_list_commands();
void help_show_topic(const char* topic);
int help_check_cancel(int n);
}  // namespace DSP_NS
