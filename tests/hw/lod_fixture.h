// A defined 81022 on the emulated board with a scratch folder as its working
// directory, for the memory-file readers, writers and commands.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "core/lod.h"
#include "base/session.h"
#include "hw/board_ready.h"
#include "hw/chip_view.h"
#include "zelt/emu_chip.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "process_reset.h"
#include "core/dev_life.h"

namespace hw {

// Object-file fields, big-endian.
inline uint32_t obj_be32(const std::string& f, size_t at) {
  // A read that would pass the end yields 0xdeadbeef, so a check on a short file fails by its
  // value.
  if (at + 4 > f.size()) return 0xdeadbeef;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(f.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void obj_put32(std::string* s, uint32_t v) {
  for (int k = 3; k >= 0; k--) s->push_back(char(v >> (8 * k)));
}
// Overwrites four bytes in place without a bounds check, so the caller must keep at + 4 within the
// string; obj_put32 appends instead.
inline void obj_set32(std::string* s, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) (*s)[at + k] = char(v >> (8 * (3 - k)));
}

// The 28-byte header is followed by 15 optional words, 28 + 60 = 88, where the 52-byte section
// records begin. Field 48 of section 1 is thus read at 88 + 52 + 48 = 188.
constexpr size_t OBJ_OPT_AT = 28, OBJ_SEC_AT = 88;
inline uint32_t obj_opt(const std::string& f, int w) { return obj_be32(f, OBJ_OPT_AT + 4 * size_t(w)); }
inline uint32_t obj_sec(const std::string& f, int i, size_t field) { return obj_be32(f, OBJ_SEC_AT + 52 * size_t(i) + field); }
// Returns all eight bytes with their zero padding, so an expected name must be padded too.
inline std::string obj_sec_name(const std::string& f, int i) { return f.substr(OBJ_SEC_AT + 52 * size_t(i), 8); }

// A small object file as another tool would write it.
struct obj_sec_spec {
  const char* name;
  // With a nonzero fill the loader repeats the raw word over that many addresses: start 0x100 and
  // fill 5 cover 0x100 to 0x104. Space 3 is long and takes two raw words per address, the Y part
  // first.
  uint32_t start, space, fill, flags;
  std::vector<uint32_t> raw;
};
inline std::string obj_build(uint32_t family, uint32_t entry, const std::vector<obj_sec_spec>& secs) {
  std::string f;
  size_t raw_at = OBJ_SEC_AT + 52 * secs.size(), raw_words = 0;
  for (const auto& s : secs) raw_words += s.raw.size();
  // The symbol table offset lies just past the raw data: one section of 10 words gives raw_at 140
  // and 140 + 40 = 180.
  uint32_t header[7] = {family, uint32_t(secs.size()), 0, uint32_t(raw_at + 4 * raw_words), 0, 60, 15};
  for (uint32_t v : header) obj_put32(&f, v);
  for (int w = 0; w < 15; w++) obj_put32(&f, w == 5 ? entry : 0);
  for (const auto& s : secs) {
    char name[8] = {};
    // The name may have at most 8 characters, as nothing here limits the copy; one of exactly 8 is
    // stored without a terminator.
    memcpy(name, s.name, strlen(s.name));
    f.append(name, 8);
    uint32_t fields[11] = {s.start, s.space, s.fill, 0, uint32_t(s.raw.size()), uint32_t(raw_at), 0, 0, 0, 0, s.flags};
    for (uint32_t v : fields) obj_put32(&f, v);
    // Each record holds the offset of its own words, so the raw data below must be written in the
    // same section order.
    raw_at += 4 * s.raw.size();
  }
  for (const auto& s : secs)
    for (uint32_t v : s.raw) obj_put32(&f, v);
  obj_put32(&f, 0);
  return f;
}

class LodTest : public ::testing::Test {
 protected:
  plat::clock_source clk{0};
  std::string dir;
  FILE* log = nullptr;

  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    char tmpl[] = "/tmp/lodtestXXXXXX";
    // mkdtemp replaces the X's in place, which is why the template is a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", dir.c_str());
    log = tmpfile();
    ASSERT_NE(log, nullptr);
    cur_state->session_log = log;
  }
  void TearDown() override {
    // The session must let go of the log before it is closed, or later output would go to a closed
    // stream.
    if (cur_state) cur_state->session_log = nullptr;
    if (log) fclose(log);
    lod_blocks_clear();
    board_test::devices_release();
    std::string rm = "rm -rf '" + dir + "'";
    // TearDown also runs after a failed SetUp, when dir may still be empty.
    if (!dir.empty()) {
      EXPECT_EQ(system(rm.c_str()), 0);
    }
  }

  std::string path(const char* name) { return dir + name; }
  // A failed ASSERT returns from this helper only; the calling test goes on.
  void put_file(const char* name, const std::string& bytes) {
    FILE* f = fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
  }
  std::string get_file(const char* name) {
    std::string out;
    FILE* f = fopen(path(name).c_str(), "rb");
    if (!f) return "(missing)";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }

  // Runs command lines; returns the session lines of the last one after its echo.
  std::vector<std::string> run(std::initializer_list<const char*> lines) {
    return board_test::session_run(log, lines);
  }

  static zelt::emu_chip* chip() { return zelt::emu_board_chip(0); }
  static uint32_t mem(int emu_space, uint32_t a) {
    return zelt::emu_chip_mem_read(chip(), emu_space, a);
  }
  static void set_mem(int emu_space, uint32_t a, uint32_t v) {
    zelt::emu_chip_mem_write(chip(), emu_space, a, v);
  }
  // Every word of P, X and Y, to show that a refused file changed nothing.
  static std::vector<uint32_t> snapshot() {
    std::vector<uint32_t> s;
    for (int sp = 0; sp < zelt::EMU_SPACES; sp++) {
      std::vector<uint32_t> w = board_test::chip_words(chip(), sp);
      s.insert(s.end(), w.begin(), w.end());
    }
    return s;
  }
  // EXPECT is used because ASSERT cannot return from a function with a value; a failed read leaves
  // v zeroed.
  static uint32_t pc() {
    int g, r;
    uint32_t v[4] = {};
    EXPECT_EQ(dev_reg_find(0, "pc", &g, &r), 1);
    EXPECT_EQ(dev_reg_read(0, g, r, v), 1);
    return v[0];
  }
  static void set_pc(uint32_t a) {
    int g, r;
    uint32_t v[4] = {a, 0, 0, 0};
    ASSERT_EQ(dev_reg_find(0, "pc", &g, &r), 1);
    ASSERT_EQ(dev_reg_write(0, g, r, v), 1);
  }
};

}  // namespace hw
