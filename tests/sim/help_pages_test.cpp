// The simulator's command table: every command has its help page, the
// pages quote the forms without a device prefix, and every "{help NAME}"
// they mention leads somewhere.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/help.h"
#include "cmd/help_text.h"
#include "help_examples.h"
#include "model/devtype.h"

using namespace sim;

namespace {

bool is_register_of_any_model(const std::string& name) {
  for (int k = 0; device_type_table[k]; k++) {
    const device_type* t = device_type_table[k];
    for (int g = 0; g < t->group_count; g++)
      for (int r = 0; r < t->groups[g].desc->row_count; r++)
        if (name == t->groups[g].desc->rows[r].name) return true;
  }
  return false;
}

bool resolves(const std::string& name) {
  static const std::set<std::string> listings = {"stack", "pin", "io", "map", "reg",
                                                 "periph", "mem", "sym", "port"};
  if (listings.count(name)) return true;
  for (int i = 0; i < cmd_table_count; i++)
    if (name == cmd_table[i]->name || name == cmd_table[i]->topic) return true;
  for (const auto& t : help_global_topics)
    if (name == t.name) return true;
  for (const auto& t : help_dev_topics)
    if (name == t.name) return true;
  return is_register_of_any_model(name);
}

TEST(HelpPagesSim, EveryCommandHasAPage) {
  for (int i = 0; i < cmd_table_count; i++) {
    const cmd_record* c = cmd_table[i];
    ASSERT_NE(c->help, nullptr) << c->name;
    ASSERT_NE(c->help[0], nullptr) << c->name;
    EXPECT_NE(strstr(c->help[0], "-----"), nullptr) << c->name;
    // The simulator has no device lists, converters or chains: neither the
    // syntax lines nor the pages name them (the history page quotes its
    // form with a device list all the same).
    for (const char* const* s = c->syntax; *s; s++)
      for (const char* word : {"dev_list", "[dev_num]", "cc_num", "tms_num", "chain_pos"})
        EXPECT_EQ(strstr(*s, word), nullptr) << c->name << ": " << *s;
    const bool lists = !strcmp(c->name, "history");
    for (const std::string& line : help_page(*c)) {
      const char* s = line.c_str();
      for (const char* word : {"dev_list", "[dev_num]", "cc_num", "tms_num", "chain_pos"})
        if (!lists || strcmp(word, "dev_list") != 0) {
          EXPECT_EQ(strstr(s, word), nullptr) << c->name << ": " << s;
        }
      const char* p = s;
      while ((p = strstr(p, "{help "))) {
        p += 6;
        std::string name;
        while (*p && (isalnum(static_cast<unsigned char>(*p)) || *p == '_')) name += *p++;
        EXPECT_TRUE(resolves(name)) << c->name << ": help " << name;
      }
    }
  }
  for (int k = 0; device_type_table[k]; k++)
    EXPECT_EQ(device_type_ext_table[k]->help_rows, help_dev_topics);
  EXPECT_EQ(help_test::own_lines_astray(cmd_table, cmd_table_count, help_own, help_own_count, help_mark_own),
            std::vector<std::string>{});
}

}  // namespace

#include <cstdio>
#include <vector>

#include "base/dbg_state.h"
#include "base/session.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace {

// A bare current device of the first simulator model whose session lines go
// to a log file.
struct HelpListSim : ::testing::Test {
  device_inst inst{};
  dbg_state st{};
  FILE* log = nullptr;
  device_inst* saved = nullptr;
  void SetUp() override {
    process_reset();
    dev_init_types();
    saved = device_inst_table[0];
    device_inst_table[0] = &inst;
    st.ring = ses_ring_create();
    log = tmpfile();
    st.session_log = log;
    cur_device = 0;
    cur_inst = &inst;
    cur_state = &st;
    cur_type = device_type_table[0];
    cur_ext = device_type_ext_table[0];
    ses_interrupt_request = 0;
  }
  void TearDown() override {
    device_inst_table[0] = saved;
    cur_inst = nullptr;
    cur_state = nullptr;
    cur_type = nullptr;
    cur_ext = nullptr;
    ses_ring_destroy(st.ring);
    fclose(log);
  }
  std::vector<std::string> lines() {
    fflush(log);
    rewind(log);
    std::vector<std::string> out;
    char buf[512];
    while (fgets(buf, sizeof buf, log)) {
      std::string s(buf);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(HelpListSim, BannerAndRegisterListingOfTheSimulator) {
  help_list_commands();
  auto l = lines();
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "{     -------------- DSP SIMULATOR COMMANDS --------------}");
  EXPECT_EQ(l[1], cmd_table[0]->syntax[0]);
  EXPECT_EQ(l.back(), " {port} : list of port names with index and mask");
  // a running device does not stop the register listing, nor is it reported
  st.running = 1;
  fclose(log);
  log = tmpfile();
  st.session_log = log;
  help_reg_listing();
  auto r = lines();
  ASSERT_GT(r.size(), 2u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[1], "peripheral index:0, name:core, number of registers:48");
  bool reported = false;
  for (const auto& s : r)
    if (s.find("not in debug mode") != std::string::npos) reported = true;
  EXPECT_FALSE(reported);
}

// Every example a page shows is a line the command line accepts as shown,
// on a defined device.
TEST(HelpPagesSim, EveryExampleOfEveryPageIsAccepted) {
  dev_init_types();
  // Device 1 is the other device that the streams' links name.
  ASSERT_EQ(dev_define(1, "81000"), 1);
  ASSERT_EQ(dev_define(0, "81000"), 1);
  dev_select(0);
  dbg_state& st = *cur_state;
  auto is_command = [](const std::string& w) {
    for (int i = 0; i < cmd_table_count; i++)
      if (w == cmd_table[i]->name) return true;
    return false;
  };
  cdb_frame f[3]{};
  char text[] = "f() at a.c:1";
  help_test::hang_frames(f, text, st);
  // A line of the current source file and a C variable are looked up in a
  // loaded program that has them (none is loaded here); a register
  // comparison is for the simulator's own breakpoints, not built yet.
  std::set<std::string> not_checked_yet = {"until 120", "watch {count}", "evaluate {count*2}", "type {buffer[2]}",
                                           "break r0>$20 i1"};
  size_t checked = 0;
  for (int i = 0; i < cmd_table_count; i++)
    for (const std::string& ex : help_test::examples(help_page(*cmd_table[i]), is_command)) {
      if (not_checked_yet.erase(ex)) continue;
      char line[256];
      snprintf(line, sizeof line, "%s", ex.c_str());
      EXPECT_NE(cmd_parse_line(line, 1), nullptr)
          << "help " << cmd_table[i]->name << ": \"" << ex << "\": " << (cmd_error_text ? cmd_error_text : "");
      checked++;
    }
  EXPECT_GT(checked, 100u);
  EXPECT_TRUE(not_checked_yet.empty()) << "no longer shown: " << *not_checked_yet.begin();
  st.frames = st.frames_last = st.frame_selected = nullptr;
  dev_free(0);
  dev_free(1);
  cur_inst = nullptr;
  cur_state = nullptr;
  cur_type = nullptr;
  cur_ext = nullptr;
}

// The forms the simulator's help shows for wait, step and trace are the
// forms its command line takes, and the hardware's forms it refuses are not
// shown.
TEST(HelpPagesSim, WaitStepAndTraceShowTheFormsTaken) {
  process_reset();
  dev_init_types();
  ASSERT_EQ(dev_define(0, "81000"), 1);
  dev_select(0);
  struct form {
    const char* command;
    const char* shown;  // in the syntax line
    std::vector<const char*> taken, refused;
  };
  const form forms[] = {
      {"wait", "{W}AIT [count(seconds)]", {"wait", "wait 3"}, {"wait b", "wait dv0 b", "wait dv0,1 b"}},
      {"step", "[{CY}(cycles)/{LI}(lines)/{IN}(inst)] [{H}(halt at breakpoints)]",
       {"step 20 cy", "step cy h", "step 2 li h", "step h"}, {"step h cy", "step 2 cy li"}},
      {"trace", "[{CY}(cycles)/{LI}(lines)/{IN}(inst)] [{H}(halt at breakpoints)]",
       {"trace 4 cy", "trace cy h", "trace 3 in h"}, {"trace h 3"}},
  };
  for (const form& f : forms) {
    const cmd_record* c = nullptr;
    for (int i = 0; i < cmd_table_count; i++)
      if (!strcmp(cmd_table[i]->name, f.command)) c = cmd_table[i];
    ASSERT_NE(c, nullptr) << f.command;
    ASSERT_NE(c->syntax[0], nullptr);
    EXPECT_EQ(c->syntax[1], nullptr) << f.command << ": one form";
    EXPECT_NE(strstr(c->syntax[0], f.shown), nullptr) << c->syntax[0];
    bool on_page = false;
    for (const std::string& s : help_page(*c)) on_page |= s.find(c->syntax[0]) != std::string::npos;
    EXPECT_TRUE(on_page) << f.command << ": the page quotes " << c->syntax[0];
    for (const char* l : f.taken) {
      char line[256];
      snprintf(line, sizeof line, "%s", l);
      EXPECT_NE(cmd_parse_line(line, 1), nullptr) << l << ": " << (cmd_error_text ? cmd_error_text : "");
    }
    for (const char* l : f.refused) {
      char line[256];
      snprintf(line, sizeof line, "%s", l);
      EXPECT_EQ(cmd_parse_line(line, 1), nullptr) << l;
    }
  }
  dev_free(0);
  cur_inst = nullptr;
  cur_state = nullptr;
  cur_type = nullptr;
  cur_ext = nullptr;
}

}  // namespace
