// The simulator's input and output commands need its stream engine, which
// this build does not have: every form answers that it is not available.
#include <gtest/gtest.h>

#include "core/cmd.h"
#include "core/session.h"

using namespace sim;

TEST(SimIoCommands, AnswerNotAvailable) {
  for (const char* l : {"input", "output", "input off", "input p:0 data", "output #2 x:0 term"}) {
    char line[256];
    snprintf(line, sizeof line, "%s", l);
    const cmd_action* a = cmd_parse_line(line, 0);
    ASSERT_NE(a, nullptr) << l;
    ses_last_error[0] = 0;
    a->handler(line);
    EXPECT_STREQ(ses_last_error, "Command not available") << l;
  }
}
