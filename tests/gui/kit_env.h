// A started kit for each test: the kit's test resources (which include the
// debugger's), a preference file of the test's own, the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/kit/kit.h"

namespace kit_test {

inline std::string temp_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/kit_test.XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

inline std::string test_path(const std::string& suffix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return temp_dir() + "/" + info->test_suite_name() + "." + info->name() + suffix;
}

inline void start_kit(const std::string& prefs, const char* res = DSP_TEST_DATA "/gui/kit_test.vr") {
  static int argc = 1;
  static char arg0[] = "unit_gui";
  static char* argv[] = {arg0, nullptr};
  kit::start_options o;
  o.resource_path = res;
  o.prefs_path = prefs.c_str();
  kit::start(argc, argv, "kit-test", o);
  kit::set_virtual_clock(true);
}

struct env : ::testing::Test {
  std::string prefs;
  void SetUp() override {
    prefs = test_path(".ini");
    std::filesystem::remove(prefs);
    start_kit(prefs);
  }
  void TearDown() override { kit::shutdown(); }
};

}  // namespace kit_test
