// The save and load dialogs: the save line with the extension of its kind,
// the empty file name, and an object file loaded through Load_COFF.
#include "dlg_env.h"
#include "tools/cld_writer.h"
#include "cmd/macro.h"

namespace gui_test {
namespace {

class GuiSaveLoadDialogs : public DialogTest {
 protected:
  // Save_Mem of that kind, saving p:$40..$44 to name: the line logged.
  std::string save(int kind, const std::string& name, const char* end = "$44") {
    dlg_save_mem_show(kind);
    kit::dialog* d = shown("Save_Mem");
    if (!d) return "(not shown)";
    d->get<kit::list>("Memory_Map")->select_text("p");
    d->get<kit::field>("Start_Address")->set_text("$40");
    d->get<kit::field>("End_Address")->set_text(end);
    d->get<kit::field>("File_Name")->set_text(name);
    size_t before = log().size();
    press(d, "Ok");
    settle(1);
    auto after = log_from(before);
    return after.empty() ? "" : after.back();
  }
};

TEST_F(GuiSaveLoadDialogs, SaveMemAddsTheExtensionOfItsKind) {
  copy_loop_program(dir);
  start_logged();
  type("load loop");
  EXPECT_EQ(save(1, "prog"), "save p:$40..$44 prog.cld");
  EXPECT_EQ(save(5, "prog"), "save p:$40..$44 prog.lod");
  EXPECT_EQ(save(5, "keep.txt"), "save p:$40..$44 keep.txt");
  EXPECT_EQ(save(5, "sub.d/prog"), "save p:$40..$44 sub.d/prog.lod");
  EXPECT_EQ(notices().size(), 1u);  // no folder sub.d
  EXPECT_TRUE(std::filesystem::exists("prog.cld"));
  // The memory file holds the five words the loop program put there.
  std::string lod = read_file("prog.lod");
  for (char& c : lod) c = char(tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(has(lod, "300000")) << lod;
  EXPECT_TRUE(has(lod, "c0041")) << lod;
  // The range form even without an end: the command judges it.
  EXPECT_EQ(save(5, "one", ""), "");
  EXPECT_STREQ(cmd_ps.saved, "save p:$40.. one.lod");
}

// A file name too long for the line is refused with the line's own message,
// whether the name alone fits in the field's 255 letters or is cut there
// (the cut name plus its extension once left the line without a file name:
// "Need more parameters").
TEST_F(GuiSaveLoadDialogs, SaveMemWithATooLongNameSaysTheLineIsTooLong) {
  start_logged();
  std::vector<std::string> want;
  for (size_t letters : {250u, 255u, 300u}) {
    EXPECT_EQ(save(1, std::string(letters, 'a')), "") << letters;
    want.push_back(cmd_line_too_long_text);
    EXPECT_EQ(notices(), want) << letters;
    EXPECT_NE(shown("Save_Mem"), nullptr) << letters;
  }
  EXPECT_EQ(log(), std::vector<std::string>{});
}

TEST_F(GuiSaveLoadDialogs, SaveMemWithoutAFileNameDoesNothing) {
  start_logged();
  dlg_save_mem_show(1);
  kit::dialog* d = shown("Save_Mem");
  ASSERT_NE(d, nullptr);
  d->get<kit::field>("Start_Address")->set_text("$0");
  d->get<kit::field>("End_Address")->set_text("$1");
  press(d, "Ok");
  EXPECT_EQ(shown("Save_Mem"), d);
  EXPECT_EQ(notices(), std::vector<std::string>{});
  EXPECT_EQ(log(), std::vector<std::string>{});
  // Its chooser saves a file of its kind.
  std::string title;
  std::vector<std::string> filters;
  respond = [&](const kit::modal_record& r, kit::dialog* c) {
    title = r.title;
    filters = static_cast<kit::file_chooser*>(c)->filters();
    return dir + "/saved.cld";
  };
  d->get<kit::button>("File")->activate();
  EXPECT_EQ(title, "Save Memory COFF");
  EXPECT_EQ(filters, (std::vector<std::string>{"Default", "COFF"}));
  EXPECT_EQ(d->get<kit::field>("File_Name")->text(), dir + "/saved.cld");
  // A second show while it is open keeps its kind.
  dlg_save_mem_show(5);
  d->get<kit::button>("File")->activate();
  EXPECT_EQ(title, "Save Memory COFF");
}

TEST_F(GuiSaveLoadDialogs, LoadCoffLoadsTheObjectFile) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  start_logged();
  std::string title;
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    title = r.title;
    return r.kind == "file" ? dir + "/fxrun.cld" : std::string("Ok");
  };
  dlg_load_coff_show();
  kit::dialog* d = shown("Load_COFF");
  ASSERT_NE(d, nullptr);
  d->get<kit::button>("File_Name/Select_File")->activate();
  EXPECT_EQ(title, "Load Memory COFF");
  // The third toggle: memory and symbols, with a second blank.
  d->get<kit::choice>("Load")->set_index(2);
  press(d, "Ok");
  EXPECT_EQ(log(), std::vector<std::string>{"load  " + dir + "/fxrun.cld"});
  EXPECT_EQ(notices(), std::vector<std::string>{});
  // Memory: main's first instruction; symbols: its name.
  type("disassemble p:$4e");
  EXPECT_TRUE(has(session(), "jsr <$47 ; p:Fboth")) << session();
  // Symbols only.
  dlg_load_coff_show();
  d = shown("Load_COFF");
  ASSERT_NE(d, nullptr);
  d->get<kit::choice>("Load")->set_index(1);
  d->get<kit::field>("File_Name/File_Name")->set_text("fx.cld");
  press(d, "Ok");
  EXPECT_EQ(log().back(), "load d fx.cld");
  EXPECT_EQ(notices(), std::vector<std::string>{});
}

}  // namespace
}  // namespace gui_test
