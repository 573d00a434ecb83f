// The kit's demonstration program, for looking at its windows.
//   kit_demo shots OUT        PNGs of the kit's test windows (offscreen unless a platform is set)
//   kit_demo smoke OUT.png    the main window on the running platform, grabbed from the screen
//   kit_demo prefs-write INI  writes a preference array ...
//   kit_demo prefs-read INI   ... and prints it, from another run of the program
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui/kit/kit.h"

namespace {

// Qt's application object refers to argc and argv for as long as it lives, so these have static
// storage, and shots(), which starts the kit twice, hands over the same pair. The program's own
// mode and path stay out of them.
int argc_ = 1;
char arg0_[] = "kit_demo";
char* argv_[] = {arg0_, nullptr};

// The options take bare pointers into the two strings. A caller may pass a temporary, as
// test_res() is, and that lives only until the calling statement ends.
void start(const std::string& res, const std::string& prefs) {
  kit::start_options o;
  o.resource_path = res.c_str();
  o.prefs_path = prefs.c_str();
  kit::start(argc_, argv_, "kit-demo", o);
  kit::set_virtual_clock(true);
}

std::string test_res() { return std::string(DSP_TEST_DATA) + "/gui/kit_test.vr"; }

// A session-like canvas: rows of text with bright runs.
void fill_board(kit::dialog* d) {
  auto* c = d->get<kit::canvas>("Board_Text");
  c->on_draw = [](kit::canvas* cv, kit::painter& p) {
    const char* rows[] = {"0>display", "x:$0000  $000000 $000001 $000002 $000003",
                          "{Breakpoint #1 reached}", "0>step 3", "p:$0042  move x0,a",
                          "0>"};
    int r = 0;
    for (const char* row : rows) {
      std::string s(row);
      bool bright = s[0] == '{';
      // Strips the braces that mark a bright row: "{Breakpoint #1 reached}" has 23 characters, so
      // substr(1, 21) leaves the text between them.
      if (bright) s = s.substr(1, s.size() - 2);
      p.cells(r++, 0, s.data(), s.size(), bright ? kit::red : cv->foreground(), cv->background());
    }
  };
  d->get<kit::text_view>("Board_Line")->insert("Enter ");
  d->get<kit::text_view>("Board_Line")->insert("help", kit::style{kit::red, true});
  d->get<kit::text_view>("Board_Line")->insert(" for a list of commands");
  d->set_title("Dv00 Session");
}

void fill_grid(kit::dialog* d) {
  auto* lv = d->get<kit::list_view>("Grid_List");
  const char* exprs[] = {"r0", "x:$100", "a", "r2+3", "{count}", "y:$10..$13"};
  // The six expressions repeat every six rows, and rows 0, 3, 6 and so on get "d" where the others
  // get "h".
  for (int i = 0; i < 24; i++) {
    lv->set_cell(i, 0, "#" + std::to_string(i + 1));
    lv->set_cell(i, 1, i % 3 ? "h" : "d");
    lv->set_cell(i, 2, exprs[i % 6]);
    char v[16];
    // The mask holds the value to six hex digits, so "$" and the digits fit v with room to spare.
    // Row 1 reads $001357 and row 23 $01bcd1.
    std::snprintf(v, sizeof v, "$%06x", (i * 0x1357) & 0xffffff);
    lv->set_cell(i, 3, v);
  }
  lv->on_cell_color = [](kit::list_view*, int row, int col) {
    // The second member says whether the colour applies: it does in column 3 of rows 2, 7, 12, 17
    // and 22, and other cells keep the list's own.
    return kit::list_view::cell_color{kit::red, col == 3 && row % 5 == 2};
  };
  d->set_title("Dv00 Watch Win1");
}

// Pending events run between opening and grabbing, so that the picture shows the dialog laid out
// and painted. The dialog stays open afterwards.
void shot(kit::dialog* d, const std::string& out, const char* name) {
  d->open();
  kit::process_events();
  std::string path = out + "/" + name;
  kit::screenshot(d, path);
  std::printf("%s\n", path.c_str());
}

int shots(const std::string& out) {
  std::string prefs = out + "/kit-demo.ini";
  start(test_res(), prefs);
  kit::dialog* m = kit::dialog_load("Main");
  m->set_title("ZELT81000");
  m->resize(1000, 700);
  m->get<kit::status_bar>("StatusBar")->set_text("dev:0 pc:$0042 cyc:12000");
  auto* area = m->get<kit::doc_area>("Main_View");
  kit::dialog* board = kit::dialog_load("Board");
  fill_board(board);
  kit::dialog* grid = kit::dialog_load("Grid");
  fill_grid(grid);
  area->adopt(board);
  area->adopt(grid);
  board->open();
  grid->open();
  // The grid is placed relative to the board, for the untiled picture; tile() then rearranges both
  // for the next one.
  grid->place(kit::place_at::offset, kit::place_at::offset, board);
  shot(m, out, "main-debugger.png");
  area->tile();
  shot(m, out, "main-debugger-tiled.png");

  // The File menu as it drops down.
  auto* file = m->get<kit::menu_bar>("Main_Menu_Bar")->get_menu("FileMenu");
  // The cast is unchecked and relies on the kit's menu being backed by a QMenu. The menu is no
  // dialog, so shot() can't take it.
  auto* qm = static_cast<QMenu*>(file->widget());
  // popup() returns at once, where exec() would block here until the menu closed.
  qm->popup(m->frame()->mapToGlobal(QPoint(0, 0)));
  kit::process_events();
  qm->grab().save(QString::fromStdString(out + "/file-menu.png"));
  std::printf("%s/file-menu.png\n", out.c_str());
  qm->hide();

  kit::dialog* about = kit::dialog_load("About");
  about->set_title("About ZELT81000");
  about->get<kit::label>("About_Version")->set_text("TAVRIK DSP81000 ZELT\n\nVERSION 6.3.0");
  about->place(kit::place_at::centre, kit::place_at::centre);
  shot(about, out, "about.png");

  kit::dialog* in = kit::dialog_load("Interact_Input");
  in->get<kit::label>("Prompt")->set_text("x:$0010 $000000");
  in->get<kit::field>("Input")->set_text("$123456");
  shot(in, out, "interact-input.png");

  kit::notice_spec q;
  q.title = "ZELT81000";
  q.cancel = true;
  shot(kit::notice_new("Are you sure you want to quit?", q), out, "notice-quit.png");
  kit::notice_spec ow;
  ow.ok = "Append";
  ow.alternative = "Overwrite";
  ow.cancel = true;
  shot(kit::notice_new("A file with that name currently exists", ow), out, "notice-overwrite.png");

  // A second instance of the Grid resource, filled separately, because the first now belongs to
  // the main window's area.
  kit::dialog* g2 = kit::dialog_load("Grid");
  fill_grid(g2);
  shot(g2, out, "list-view.png");
  kit::dialog* twins = kit::dialog_load("Twins");
  twins->get<kit::list>("To/Space")->append("p");
  twins->get<kit::list>("To/Space")->append("x");
  twins->get<kit::list>("To/Space")->append("y");
  twins->get<kit::list>("From/Dev")->append("Dv0");
  twins->get<kit::list>("From/Dev")->append("Dv1");
  twins->get<kit::list>("File/File")->append("#`1");
  shot(twins, out, "dialog-groups.png");
  // The second half needs another resource file, so the kit is shut down and started afresh. No
  // dialog of the first run is used after this.
  kit::shutdown();

  start(kit::program_dir() + "/simulator-gui.vr", prefs);
  kit::dialog* sm = kit::dialog_load("Main");
  sm->set_title("Sim81000");
  sm->resize(1000, 700);
  shot(sm, out, "main-simulator.png");
  kit::shutdown();
  return 0;
}

int smoke(const std::string& png) {
  start(kit::program_dir() + "/debugger-gui.vr", png + ".ini");
  kit::dialog* m = kit::dialog_load("Main");
  m->set_title("ZELT81000");
  m->resize(800, 600);
  m->open();
  // windowHandle() is null until the native window exists, so this wait has to follow open().
  if (!kit::run_until([&] { return m->frame()->windowHandle()->isExposed(); }, 20000)) {
    std::printf("the main window was never shown\n");
    return 1;
  }
  kit::process_events();
  kit::screenshot_screen(m, png);
  QImage img(QString::fromStdString(png));
  int colours = 0;
  // A null image has no pixel to read. Its height is 0 too, so the loop is skipped and the result
  // is 1.
  QRgb first = img.isNull() ? 0 : img.pixel(0, 0);
  // Every seventh pixel each way is compared with the corner one, at most 115 by 86 of them for an
  // 800x600 picture. One difference proves that something was drawn.
  for (int y = 0; y < img.height() && !colours; y += 7)
    for (int x = 0; x < img.width(); x += 7)
      if (img.pixel(x, y) != first) {
        colours = 1;
        // This leaves the inner loop only; the outer one ends on its !colours condition.
        break;
      }
  std::printf("platform: %s, %dx%d\n", QGuiApplication::platformName().toUtf8().data(),
              img.width(), img.height());
  kit::shutdown();
  return img.isNull() || !colours ? 1 : 0;
}

// Writing and then reading the same file in two runs prints "length 2", "0 dv0" and "3 dv3".
int prefs(bool write, const std::string& ini) {
  start(test_res(), ini);
  kit::pref_record* root = kit::prefs_root();
  if (write) {
    kit::pref_array* a = root->array("Devices", true);
    a->set_length(2);
    for (int i = 0; i < 2; i++) {
      a->at(i)->set_int("DevNum", 3 * i);
      a->at(i)->set_text("Name", "dv" + std::to_string(3 * i));
    }
    kit::prefs_flush();
  } else {
    kit::pref_array* a = root->array("Devices", false);
    // A null array gives -1, which tells a missing array from an empty one and also keeps the loop
    // below from running.
    int n = a ? a->length() : -1;
    std::printf("length %d\n", n);
    for (int i = 0; i < n; i++) {
      int v = -1;
      std::string t;
      a->at(i)->get_int("DevNum", &v);
      a->at(i)->get_text("Name", &t);
      std::printf("%d %s\n", v, t.c_str());
    }
  }
  kit::shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kit_demo shots|smoke|prefs-write|prefs-read PATH\n");
    return 2;
  }
  std::string mode = argv[1];
  try {
    if (mode == "shots") {
      // The final 0 keeps a platform the caller has already set. Qt reads the variable when its
      // application object is built, so it must be set before start(). The smoke mode leaves it
      // alone, as it needs a real screen.
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
      return shots(argv[2]);
    }
    if (mode == "smoke") return smoke(argv[2]);
    if (mode == "prefs-write" || mode == "prefs-read") {
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
      return prefs(mode == "prefs-write", argv[2]);
    }
  } catch (const kit::error& e) {
    std::fprintf(stderr, "kit_demo: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "kit_demo: unknown mode %s\n", mode.c_str());
  return 2;
}
