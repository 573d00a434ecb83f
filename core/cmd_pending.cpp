// Commands whose actions are not part of this build yet: they are in the
// command table (names, abbreviations, syntax, help topics) and answer
// "Command not available". A command's own source file replaces its line here.
#include "core/cmd_recognisers.h"
#include "core/fe.h"

namespace DSP_NS {

static void cmd_not_available(char*) { fe_report_error("Command not available"); }
static const cmd_action not_available = {cmd_not_available, 0};

#define PENDING(name) \
  const cmd_action* cmd_##name##_recognise() { return &not_available; }

PENDING(down)
PENDING(frame)
PENDING(history)
PENDING(list)
PENDING(reset)
PENDING(type)
PENDING(up)
PENDING(view)

}  // namespace DSP_NS
