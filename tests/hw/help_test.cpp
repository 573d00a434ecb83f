// The help command on a device of the emulated board: pages and listings as
// the session log keeps them (with their markup).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/session.h"
#include "cdb/cdb.h"
#include "core/brk.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "cmd/help.h"
#include "cmd/help_text.h"
#include "help_examples.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "model/device.h"
#include "model/regs.h"
#include "process_reset.h"
#include "core/dev_life.h"

using namespace hw;

namespace {

// Runs help lines on device 0 of the emulated board and compares what the session log receives,
// markup braces included. SetUp attaches a temporary file as the current device's session log; run
// notes the file's position, executes one line through ses_run_command, reads back what was added
// and drops the echo. The listing tests set chip registers or state flags where they need them and
// check exact rows. The later tests walk the command table and the topic tables instead, so that
// references and examples in the pages stay in step with the commands themselves.
struct HelpTest : ::testing::Test {
  plat::clock_source clk{0};
  FILE* log = nullptr;

  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    ASSERT_EQ(dev_read_core_regs(0, 1), 0);
    ses_interrupt_request = 0;
    log = tmpfile();
    ASSERT_NE(log, nullptr);
    cur_state->session_log = log;
  }
  void TearDown() override {
    ses_interrupt_request = 0;
    // The log is detached before it is closed, so nothing printed while the devices are released
    // can reach a closed file.
    if (cur_state) cur_state->session_log = nullptr;
    fclose(log);
    board_test::devices_release();
  }
  static zelt::emu_chip* chip() { return zelt::emu_board_chip(0); }

  // Runs one line and returns the session lines it printed after its echo.
  std::vector<std::string> run(const char* text) {
    fflush(log);
    // Output of earlier runs stays in the file, so reading starts from the position noted here.
    long from = ftell(log);
    EXPECT_TRUE(ses_run_command(text, cmd_execute)) << text;
    fflush(log);
    fseek(log, from, SEEK_SET);
    std::vector<std::string> out;
    char buf[512];
    while (fgets(buf, sizeof buf, log)) {
      std::string s(buf);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      out.push_back(s);
    }
    // The move back to the end lets the next output follow the old; C also asks for a
    // repositioning or end of file between reading and writing one stream.
    fseek(log, 0, SEEK_END);
    if (!out.empty()) out.erase(out.begin());  // the echo
    return out;
  }
};

TEST_F(HelpTest, TopicLookupOrder) {
  EXPECT_EQ(run("help xyzzy"), std::vector<std::string>{"{Help topic not found}"});
  // a command's page, found by any accepted abbreviation
  auto as = run("help as");
  ASSERT_FALSE(as.empty());
  EXPECT_EQ(as[0], "{----------- ASM: Single Line Assembler ----------}");
  EXPECT_EQ(run("help asm"), as);
  // a register wins over a command abbreviation: a is the accumulator
  auto a = run("help a");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[0], "{----------- A: Register ----------}");
  EXPECT_EQ(a[1], "core register");
  // upper case names the same topic
  EXPECT_EQ(run("help DISPLAY"), run("help display"));
  // a device type topic and a global one
  EXPECT_EQ(run("help mod")[0], "  {----------- MOD: Address ALU Modifier Modes ----------}");
  EXPECT_EQ(run("help tio2")[0], "  {----------- TIO2: Entering an Input Value ----------}");
  // too many words
  char line[] = "help a b";
  EXPECT_EQ(cmd_parse_line(line, 1), nullptr);
}

TEST_F(HelpTest, PortTopicEndsWithThePorts) {
  auto p = run("help port");
  // Needed before p.end() - 8 below, which must not reach before the start.
  ASSERT_GE(p.size(), 8u);
  EXPECT_EQ(p[0], "  {----------- PORT: Port Names ----------}");
  std::vector<std::string> tail(p.end() - 8, p.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "port:ctrl, index:0 ,mask:0x180fe00", "port:porta, index:1 ,mask:0xffff",
                      "port:addr, index:1 ,mask:0xffff", "port:abus, index:1 ,mask:0xffff",
                      "port:portd, index:4 ,mask:0xffffff", "port:dbus, index:4 ,mask:0xffffff",
                      "port:data, index:4 ,mask:0xffffff", "port:imc, index:0 ,mask:0x7"}));
}

TEST_F(HelpTest, CommandList) {
  auto l = run("help");
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "{     ----------------- DSP ZELT COMMANDS -----------------}");
  size_t syntax = 0;
  for (int i = 0; i < cmd_table_count; i++)
    for (const char* const* s = cmd_table[i]->syntax; *s; s++) syntax++;
  // One title line, one line for each syntax string of each command, then 12 lines and a last 4. A
  // command may have several syntax strings, ended by a null pointer, so the table's count alone
  // is not enough.
  ASSERT_EQ(l.size(), 1 + syntax + 12 + 4);
  EXPECT_EQ(l[1], cmd_table[0]->syntax[0]);
  EXPECT_EQ(l[1 + syntax], " {;}comment string entry");
  EXPECT_EQ(l[1 + syntax + 11], " {sym}   : display of debug symbol information");
  EXPECT_EQ(l[1 + syntax + 12], " {int} : list of interrupt vector addresses");
  EXPECT_EQ(l.back(), " {port} : list of port names with index and mask");
}

TEST_F(HelpTest, RegisterPageBitsAndAddress) {
  uint32_t a[3] = {0x000001, 0x800000, 0x12};  // a0, a1, a2
  int g, r;
  ASSERT_EQ(dev_reg_find(0, "a", &g, &r), 1);
  ASSERT_EQ(dev_reg_write(0, g, r, a), 1);
  auto p = run("help a");
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[2], "--------.-------.-------.-------.-------.-------.-------.");
  // The 56 digits are a2, a1 and a0 from the top: $12 gives 00010010, $800000 a one and 23 zeros,
  // $000001 23 zeros and a one.
  EXPECT_EQ(p[3], " 00010010100000000000000000000000000000000000000000000001 < Bit States");
  // The bit numbers alternate between two rows below the states: 55 starts one and 54 the other.
  EXPECT_EQ(p[5].substr(0, 3), " 55");
  EXPECT_EQ(p[6].substr(0, 3), " 54");
  // a memory-mapped register: access, group and address
  uint32_t ipr = 0x3;
  ASSERT_EQ(dev_reg_find(0, "ipr", &g, &r), 1);
  ASSERT_EQ(dev_reg_write(0, g, r, &ipr), 1);
  auto i = run("help ipr");
  ASSERT_GE(i.size(), 7u);
  EXPECT_EQ(i[1], "Read-Write core register. X:ffff");
  EXPECT_EQ(i[4], " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 < Bit States");
  // read-only and write-only peripheral registers at one address
  EXPECT_EQ(run("help hrx")[1], "Read-Only host register. X:ffeb");
  EXPECT_EQ(run("help htx")[1], "Write-Only host register. X:ffeb");
}

TEST_F(HelpTest, StackListing) {
  // Each write to SSH pushes, raising sp by one, and the SSL write then fills the low half of that
  // same level, so the order matters. Two pairs leave sp at 2.
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x100);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSL, 0x101);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x200);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSL, 0x201);
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  // Clears the marks left by the writes above, so a mark seen at the end could come only from the
  // listing.
  dev_clear_change_marks();
  auto s = run("help stack");
  ASSERT_EQ(s.size(), 18u);
  EXPECT_EQ(s[0], "SP    SSH     SSL    STACK LEVEL");
  EXPECT_EQ(s[2], "   00000000 00000000 level 15}");   // above sp: not bright
  EXPECT_EQ(s[15], "{  >00000200 00000201 level 02}");  // the sp level
  EXPECT_EQ(s[16], "{   00000100 00000101 level 01}");
  EXPECT_EQ(s[17], "{   00000000 00000000 level 00}");
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 2u);
  // A look at the stack changes nothing: sp and the entry it selects are
  // not shown as changed afterwards.
  EXPECT_EQ(run("display sp ssh ssl")[0], " ssh=  $0200 ssl=  $0201  sp=    $02");
}

TEST_F(HelpTest, StackListingPutsSpBackAfterAFailure) {
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x100);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x200);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x300);
  ASSERT_EQ(dev_read_core_regs(0, 1), 0);
  zelt::emu_board_refuse_frame(0, 4);  // a frame of level 14
  auto s = run("help stack");
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back(), "{Error reading stack}");
  // Three SSH writes left sp at 3. The listing moves sp to reach the levels, so the failure must
  // not leave it where it stopped.
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 3u);
}

TEST_F(HelpTest, RunningDevice) {
  // Only the flag is set; the chip itself is not started. The stack listing refuses on it, while
  // the register listing prints the message and goes on.
  cur_state->running = 1;
  EXPECT_EQ(run("help stack"), std::vector<std::string>{"{Device is not in debug mode}"});
  // the register listing reports and lists anyway
  auto r = run("help reg");
  ASSERT_GT(r.size(), 3u);
  EXPECT_EQ(r[0], "{Device is not in debug mode}");
  EXPECT_EQ(r[2], "peripheral index:0, name:core, number of registers:50");
  cur_state->running = 0;
}

// The number after a register is its index on the debug path, not its
// place in the name-ordered rows: gdb sorts before pctl but is 49.
TEST_F(HelpTest, RegisterListingNumbersAreTheRowsIndexes) {
  std::string all;
  // The lines are joined so that a cell is found whatever column or row it is in.
  for (const auto& l : run("help reg")) all += l + "\n";
  for (const char* cell : {"gdb, #49, sz:1", "pctl, #48, sz:1", "ipr, #9, sz:1", "y1, #47, sz:1",
                           "omllr, #4, sz:1", "opabdr, #14, sz:1"})
    EXPECT_NE(all.find(cell), std::string::npos) << cell;
}

TEST_F(HelpTest, InterruptEndsAListing) {
  ses_interrupt_request = 1;
  // The title may come out before the request is looked at, so one line is allowed here.
  EXPECT_TRUE(run("help pin").size() <= 1u);
  EXPECT_TRUE(run("help reg").empty());
  ses_interrupt_request = 0;
  EXPECT_EQ(run("help pin").size(), 1u + 44u);
}

TEST_F(HelpTest, Listings) {
  auto io = run("help io");
  ASSERT_FALSE(io.empty());
  EXPECT_EQ(io[0].substr(0, 17), "$ffde timer tcsr ");
  EXPECT_EQ(io.back(), "$ffff core ipr");
  auto mem = run("help mem");
  EXPECT_EQ(mem[0], "p:0..ffff, pe, pi or pr depending upon address and omr value.");
  EXPECT_EQ(mem.size(), size_t(cur_type->block_count));
  auto per = run("help periph");
  EXPECT_EQ(per[1], "peripheral index:1, name:host, registers:4, port index:2, port mask:0x7fff");
  auto map = run("help map");
  EXPECT_EQ(map[2], "pi  from $00000000 through $000001ff enabled");
  auto sym = run("help sym");
  EXPECT_EQ(sym, std::vector<std::string>{"{     -------------- Symbol Table Dump --------------}"});
  auto pin = run("help pin");
  EXPECT_EQ(pin[1].substr(0, 38), "  1 0: 3 reset {1,x}                  ");
}

// Every "{help NAME}" a page mentions must lead somewhere.
bool help_name_resolves(const std::string& name) {
  // Listing names accepted without a search. A page that mentions a listing found in none of the
  // tables below needs its name added here.
  static const std::set<std::string> listings = {"stack", "pin", "io", "map", "reg",
                                                 "periph", "mem", "sym", "port"};
  if (listings.count(name)) return true;
  for (int i = 0; i < cmd_table_count; i++)
    if (name == cmd_table[i]->name || name == cmd_table[i]->topic) return true;
  for (const auto& t : help_global_topics)
    if (name == t.name) return true;
  for (const auto& t : help_dev_topics)
    if (name == t.name) return true;
  int g, r;
  // Last comes a register of the current device, so a device must be selected when this is called.
  return dev_reg_find(cur_device, name.c_str(), &g, &r) == 1;
}

void check_references(const std::vector<std::string>& lines, const std::string& where) {
  for (const std::string& s : lines) {
    const char* p = s.c_str();
    while ((p = strstr(p, "{help "))) {
      // Skips the six characters of "{help ", so p stands on the name and the search goes on
      // behind it.
      p += 6;
      std::string name;
      while (*p && (isalnum(static_cast<unsigned char>(*p)) || *p == '_')) name += *p++;
      // Text such as "{help [" names no topic, so there is nothing to resolve.
      if (name.empty()) continue;
      EXPECT_TRUE(help_name_resolves(name)) << where << ": help " << name;
    }
  }
}

TEST_F(HelpTest, EveryCommandHasAPageAndEveryReferenceResolves) {
  for (int i = 0; i < cmd_table_count; i++) {
    const cmd_record* c = cmd_table[i];
    ASSERT_NE(c->help, nullptr) << c->name;
    ASSERT_NE(c->help[0], nullptr) << c->name;
    EXPECT_EQ(c->help[0][0] == '{' || c->help[0][0] == ' ', true) << c->name;
    EXPECT_NE(strstr(c->help[0], "-----"), nullptr) << c->name << ": title line";
    check_references(help_page(*c), c->name);
  }
  for (const auto& t : help_global_topics) check_references(help_test::lines_of(t.lines), t.name);
  // A device topic gets its lines either from a producer function or from a fixed table; the
  // producer is taken when there is one.
  for (const auto& t : help_dev_topics)
    check_references(help_test::lines_of(t.producer ? t.producer() : t.lines), t.name);
  // every built-in type carries the device topics
  for (int k = 0; device_type_table[k]; k++) {
    // Both tables are walked with one index, so entry k of each must belong to the same type.
    EXPECT_EQ(device_type_ext_table[k]->help_count, HELP_DEV_TOPIC_COUNT);
    EXPECT_EQ(device_type_ext_table[k]->help_rows, help_dev_topics);
  }
  EXPECT_EQ(help_test::own_lines_astray(cmd_table, cmd_table_count, help_own, help_own_count, help_mark_own),
            std::vector<std::string>{});
}

// Every example a page shows is a line the command line accepts as shown.
TEST_F(HelpTest, EveryExampleOfEveryPageIsAccepted) {
  auto is_command = [](const std::string& w) {
    for (int i = 0; i < cmd_table_count; i++)
      if (w == cmd_table[i]->name) return true;
    return false;
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  for (int i = 0; i < cmd_table_count; i++) pages.emplace_back(cmd_table[i]->name, help_page(*cmd_table[i]));
  for (const auto& t : help_global_topics) pages.emplace_back(t.name, help_test::lines_of(t.lines));
  for (const auto& t : help_dev_topics)
    pages.emplace_back(t.name, help_test::lines_of(t.producer ? t.producer() : t.lines));
  // The C call stack the frame examples count on.
  cdb_frame f[3]{};
  char text[] = "f() at a.c:1";
  // f and text are locals, and the device state points into them until the last line of the test
  // clears its three frame pointers.
  help_test::hang_frames(f, text, *cur_state);
  // A line of the current source file and a C variable are looked up when
  // the line is read, in a loaded program that has them; none is loaded
  // here.
  std::set<std::string> need_debug_info = {"until 120", "watch {count}", "evaluate {count*2}", "type {buffer[2]}"};
  size_t checked = 0;
  for (const auto& [name, page] : pages)
    for (const std::string& ex : help_test::examples(page, is_command)) {
      // erase returns 1 the first time, so each listed example is skipped once and the set must be
      // empty at the end; one shown a second time would be parsed like the others.
      if (need_debug_info.erase(ex)) continue;
      char line[256];
      snprintf(line, sizeof line, "%s", ex.c_str());
      EXPECT_NE(cmd_parse_line(line, 1), nullptr)
          << "help " << name << ": \"" << ex << "\": " << (cmd_error_text ? cmd_error_text : "");
      checked++;
    }
  // Keeps the test from passing when the extraction finds few or no examples.
  EXPECT_GT(checked, 150u);
  EXPECT_TRUE(need_debug_info.empty()) << "no longer shown: " << *need_debug_info.begin();
  cur_state->frames = cur_state->frames_last = cur_state->frame_selected = nullptr;
}

// Where the break page calls an example's breakpoint software or hardware,
// the example sets that kind.
TEST_F(HelpTest, BreakExamplesSetTheKindTheirTextNames) {
  std::vector<std::string> page;
  for (int i = 0; i < cmd_table_count; i++)
    if (strcmp(cmd_table[i]->name, "break") == 0) page = help_page(*cmd_table[i]);
  ASSERT_FALSE(page.empty());
  int checked[2] = {0, 0};
  for (size_t l = 0; l < page.size(); l++) {
    std::vector<std::string> runs = help_test::bright_runs(page[l].c_str());
    // An example line is one with a single bright run that begins with "break "; a title or a line
    // with other bright words is passed over.
    if (runs.size() != 1 || runs[0].rfind("break ", 0) != 0) continue;
    std::string text;  // the example's explanation, up to the blank line
    for (size_t d = l + 1; d < page.size() && !page[d].empty(); d++) text += page[d] + " ";
    bool sw = text.find("software breakpoint") != std::string::npos;
    bool hw = text.find("hardware breakpoint") != std::string::npos;
    if (!sw && !hw) continue;
    // Clears earlier breakpoints so that break_head is the one the example sets.
    run("break off");
    run(runs[0].c_str());
    ASSERT_NE(cur_state->break_head, nullptr) << runs[0];
    // Both kinds are compared, so a text that names only one also demands that the other be
    // absent.
    EXPECT_EQ(brk_is_sw(cur_state->break_head), sw) << runs[0] << ": " << text;
    EXPECT_EQ(brk_is_hw(cur_state->break_head), hw) << runs[0] << ": " << text;
    checked[sw ? 0 : 1]++;
  }
  run("break off");
  // At least one example of each kind must have been tried, or a change of wording could empty the
  // test unseen.
  EXPECT_GT(checked[0], 0);
  EXPECT_GT(checked[1], 0);
}

}  // namespace
