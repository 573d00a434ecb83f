// The simulator's command table: its own order, abbreviations, run flags and
// syntax lines without device prefixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cmd/cmd.h"

using namespace sim;

TEST(SimCmdTable, OrderAbbreviationsAndSyntax) {
  const char* order[] = {"asm",     "break",  "change", "copy",   "device",   "disassemble",
                         "display", "down",   "evaluate", "finish", "frame", "go",
                         "help",    "history", "input",  "list",   "load",     "log",
                         "more",    "next",   "output", "path",   "quit",     "radix",
                         "redirect", "reset", "save",   "step",   "streams",  "system",
                         "trace",   "type",   "until",  "up",     "view",     "wait",
                         "watch",   "where"};
  // This has to be fatal, because the loop below indexes order up to cmd_table_count and a longer
  // table would read past its end.
  ASSERT_EQ(cmd_table_count, int(sizeof order / sizeof order[0]));
  for (int i = 0; i < cmd_table_count; i++) {
    EXPECT_STREQ(cmd_table[i]->name, order[i]);
    // No form starts with a device prefix after the command word.
    for (const char* const* s = cmd_table[i]->syntax; *s; s++) {
      std::string line = *s;
      // A form without a space makes find return npos; clamped to the line size, substr then gives
      // an empty string instead of throwing. Otherwise rest keeps its leading space.
      std::string rest = line.substr(std::min(line.find(' '), line.size()));
      // With position 0, rfind matches only at the start of rest, so a device prefix further along
      // still passes.
      EXPECT_NE(rest.rfind(" [dev_list]", 0), 0u) << line;
      EXPECT_NE(rest.rfind(" [dev_num]", 0), 0u) << line;
    }
  }
  // Callers dereference the result unchecked, so ask only for names in the table.
  auto rec = [](const char* name) {
    for (int i = 0; i < cmd_table_count; i++)
      if (!strcmp(cmd_table[i]->name, name)) return cmd_table[i];
    return static_cast<const cmd_record*>(nullptr);
  };
  EXPECT_STREQ(rec("finish")->abbrev, "f");
  EXPECT_STREQ(rec("history")->abbrev, "hi");
  EXPECT_EQ(rec("history")->run_ok, 0);
  // An abbreviation need not be a unique prefix: "re" belongs to reset although redirect also
  // starts with it and sorts earlier.
  EXPECT_STREQ(rec("reset")->abbrev, "re");
  EXPECT_EQ(rec("reset")->run_ok, 1);
  EXPECT_EQ(rec("break")->run_ok, 0);
  EXPECT_STREQ(rec("break")->syntax[1],
               "{B}REAK [{#}bn] {R}(read)/{W}(write)/{RW}(access) reg/addr[_block] [break_action]]");
  EXPECT_STREQ(rec("go")->syntax[0],
               "{G}O [(from)location/{R}(reset)] [(to break number){#}bn] [(occurrence){:}count]");
}
