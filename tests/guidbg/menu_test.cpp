#include "gui_env.h"
#include "gui/menu.h"

namespace gui_test {
namespace {

class MenuDispatch : public GuiTest {};

TEST_F(MenuDispatch, Explore) {
  copy_loop_program(dir);
  std::filesystem::create_directory(dir + "/src");
  write_file(dir + "/m.cmd", "display v\n");
  start();
  respond = [&](const kit::modal_record& r, kit::dialog*) -> std::string {
    fprintf(stderr, "MODAL %s '%s' '%s' '%s'\n", r.kind.c_str(), r.name.c_str(), r.title.c_str(), r.text.c_str());
    if (r.kind == "file") {
      if (r.title == "Select Directory") return dir + "/src";
      if (r.title == "Execute Macro File") return dir + "/m.cmd";
      if (r.title.find("Load") != std::string::npos) return dir + "/loop.lod";
      if (r.title == "Open List File") return dir + "/m.cmd";
      if (r.title == "Open Log File") return dir + "/cmds.log";
      return dir + "/out.x";
    }
    if (r.text == "Are you sure you want to quit?") return "Cancel";
    return "Ok";
  };
  type("load loop");
  type("log c cmds");
  for (int s = 0; s < GUI_SELECTORS; s++) {
    if (s == 24) continue;
    kit::command c;
    c.number = s;
    int h = gui_menu_dispatch(&c);
    settle(1);
    fprintf(stderr, "SEL %d %s -> %d\n", s, gui_selector_names[s] ? gui_selector_names[s] : "-", h);
    stop_running();
  }
  type("log off c");
  fprintf(stderr, "%s", read_file("cmds.log").c_str());
}

}  // namespace
}  // namespace gui_test
