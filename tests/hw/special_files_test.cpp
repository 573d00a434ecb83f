// What is not a regular file is not read where a file is read: a named pipe
// would hold the command until a writer comes, a device may never end.
// (The transcripts special_files and sim_special_files show the devices.)
#include <gtest/gtest.h>

#include "cdb/coff.h"
#include "fifo_guard.h"
#include "hw/lod_fixture.h"
#include "tools/cld_writer.h"

namespace hw {
namespace {

using SpecialFiles = LodTest;

TEST_F(SpecialFiles, APipeWhereAFileIsReadIsRefusedUnopened) {
  struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"p.lod", "load p"},
      {"p.lod", "load b $100 p"},
      {"q.cld", "load d q.cld"},
      {"p.io", "input x:0 p"},
      {"p.cio", "redirect stdin p"},
      {"pm.cmd", "pm"},
      {"p.borv", "load s p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fifo_guard pipe(path(c.file));
    ASSERT_TRUE(pipe.made());
    std::vector<std::string> out = run({c.line});
    ASSERT_FALSE(out.empty());
    // The session log keeps the error's highlight.
    EXPECT_EQ(out.back(), "{Not a regular file:" + path(c.file) + "}");
    EXPECT_EQ(pipe.readers, 0) << "opened to be read";
  }
}

// An object file whose line numbers name a pipe as a source loads without
// waiting for it: that source has no lines, the others have theirs.
TEST_F(SpecialFiles, ASourceThatIsAPipeIsNotRead) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  ASSERT_EQ(unlink(path("main.c").c_str()), 0);
  fifo_guard pipe(path("main.c"));
  ASSERT_TRUE(pipe.made());
  run({"load fx.cld"});
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
  coff_info* ci = coff_current();
  ASSERT_NE(ci, nullptr);
  int lines[2] = {-1, -1};  // main.c, util.c
  for (int i = 0; i < ci->src_file_count; i++) {
    std::string name = ci->src_files[i].name;
    if (name == "main.c") lines[0] = ci->src_files[i].line_slots;
    if (name == "util.c") lines[1] = ci->src_files[i].line_slots;
  }
  EXPECT_EQ(lines[0], 0);
  EXPECT_GT(lines[1], 1);
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
}

// A source that has become a pipe since the load is not opened by the
// source view.
TEST_F(SpecialFiles, TheSourceViewDoesNotOpenASourceThatBecameAPipe) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  run({"load fx.cld", "change pc $41"});
  ASSERT_EQ(unlink(path("main.c").c_str()), 0);
  fifo_guard pipe(path("main.c"));
  ASSERT_TRUE(pipe.made());
  run({"view s", "list main.c@12", "view"});
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
}

}  // namespace
}  // namespace hw
