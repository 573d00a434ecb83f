// The kit's behaviour as the GUI code relies on it, headless.
#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QThreadPool>
#include <QPainter>
#include <QWindow>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../fifo_guard.h"
#include "focus_probe_impl.h"
#include "kit_env.h"

using kit_test::env;

namespace {

struct twins_dialog : kit::dialog {
  int made = 1;
};

std::string what_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const kit::error& e) {
    return e.what();
  }
  return "(no error)";
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// ------------------------------------------------------------ dialogs, items

TEST_F(env, Lookup_repeated_names_by_group) {
  kit::register_dialog_class<twins_dialog>("TwinsDialog");
  kit::dialog* d = kit::dialog_load("Twins");
  ASSERT_NE(dynamic_cast<twins_dialog*>(d), nullptr);
  auto* to = d->get<kit::list>("To/Space");
  auto* from = d->get<kit::list>("From/Space");
  EXPECT_NE(to, from);
  to->append("x:$0");
  EXPECT_EQ(from->count(), 0);
  EXPECT_EQ(d->get<kit::field>("From/Addr")->path(), "From/Addr");
  // The shallowest item wins an unqualified name: the group, not its list.
  EXPECT_EQ(d->item_at("File")->kind(), kit::kind::group);
  EXPECT_EQ(d->item_at("File/File")->kind(), kit::kind::multi_list);
  // Two of one depth: the first in the file.
  EXPECT_EQ(d->item_at("Space"), to);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 7);
  // The resource look-up answers the same without building anything.
  const kit::resources& r = kit::app_resources();
  EXPECT_STREQ(r.item_kind("Twins", "From/Space"), "list");
  EXPECT_STREQ(r.item_kind("Twins", "File"), "group");
  EXPECT_STREQ(r.item_kind("Twins", "File/File"), "multilist");
  EXPECT_STREQ(r.item_kind("Grid", "Ruler"), "ruler");
  EXPECT_EQ(r.item_kind("Twins", "To/Dev"), nullptr);
}

TEST_F(env, Missing_resource_and_item_are_named) {
  kit::dialog* d = kit::dialog_load("Twins");
  std::string e = what_of([&] { d->item_at("From/Nothing"); });
  EXPECT_TRUE(has(e, "kit_test.vr") && has(e, "\"Twins\"") && has(e, "\"Nothing\"") &&
              has(e, "\"From\""))
      << e;
  e = what_of([&] { d->get<kit::list>("Number"); });
  EXPECT_TRUE(has(e, "\"Number\"") && has(e, "intfield")) << e;
  e = what_of([] { kit::dialog_load("Load_Nothing"); });
  EXPECT_TRUE(has(e, "kit_test.vr") && has(e, "\"Load_Nothing\"")) << e;
  // Kit errors carry where they were raised.
  try {
    d->item_at("Nowhere/Nothing");
    FAIL();
  } catch (const kit::error& x) {
    EXPECT_TRUE(has(x.file(), "dialog.cpp"));
    EXPECT_GT(x.line(), 0);
  }
}

TEST_F(env, Choice_index_is_the_order_in_the_file) {
  kit::dialog* d = kit::dialog_load("Twins");
  auto* radix = d->get<kit::choice>("Radix");
  EXPECT_EQ(radix->index(), 0);
  std::vector<std::string> names;
  for (kit::toggle* t : radix->toggles()) names.push_back(t->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Decimal", "Hexadecimal", "Unsigned", "Binary"}));
  d->get<kit::toggle>("Binary")->set_on(true);
  EXPECT_EQ(radix->index(), 3);
  EXPECT_FALSE(d->get<kit::toggle>("Decimal")->on());
  std::vector<std::string> changes;
  for (kit::toggle* t : radix->toggles())
    t->on_change = [&](kit::toggle* x) { changes.push_back(x->name() + (x->on() ? "+" : "-")); };
  radix->set_index(2);
  EXPECT_EQ(radix->index(), 2);
  EXPECT_EQ(changes, (std::vector<std::string>{"Binary-", "Unsigned+"}));
  radix->set_index(-1);
  EXPECT_EQ(radix->index(), -1);
  EXPECT_EQ(d->get<kit::toggle>("Unsigned")->group_of(), radix);
  EXPECT_EQ(d->get<kit::toggle>("Forever")->group_of(), nullptr);
}

TEST_F(env, Input_modal_dialog_leaves_the_loop_running) {
  kit::dialog* d = kit::dialog_load("Twins");
  d->set_input_modal(true);
  d->open();  // returns at once
  EXPECT_TRUE(d->is_open());
  EXPECT_FALSE(d->in_modal_run());
  int fired = 0;
  kit::post([&] { fired++; });
  kit::post([&] { fired++; }, 1, 0);
  ASSERT_TRUE(kit::run_until([&] { return fired == 2; }));
  EXPECT_TRUE(d->is_open());
  // User input goes to it alone.
  EXPECT_EQ(QGuiApplication::modalWindow(), d->frame()->windowHandle());
}

TEST_F(env, Modal_run_returns_the_closing_button) {
  kit::dialog* d = kit::dialog_load("Twins");
  int applied = 0, closes = 0;
  d->on_apply = [&](kit::dialog*) { return ++applied >= 2; };  // the first OK is refused
  d->on_close = [&](kit::dialog*) { return ++closes == 1; };   // the first close too
  std::vector<int> seen;
  auto* ok = d->get<kit::button>("Ok");
  kit::post([&] {
    seen.push_back(d->in_modal_run());
    ok->activate();  // apply refused: stays
  });
  kit::post([&] { ok->activate(); }, 0, 30);  // applied, close refused: stays
  kit::post([&] {
    seen.push_back(d->is_open());
    ok->activate();  // closes
  }, 1, 0);
  kit::button* b = d->run_modal();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "Ok");
  EXPECT_EQ(applied, 3);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(seen, (std::vector<int>{1, 1}));
  EXPECT_FALSE(d->is_open());
  EXPECT_FALSE(d->in_modal_run());
  ASSERT_EQ(kit::modal_log().size(), 1u);
  EXPECT_EQ(kit::modal_log()[0].kind, "dialog");
  EXPECT_EQ(kit::modal_log()[0].name, "Twins");
  EXPECT_EQ(kit::modal_log()[0].answer, "Ok");
  // The close box and close() end a run without a button.
  kit::post([&] { d->frame()->close(); });
  EXPECT_EQ(d->run_modal(), nullptr);
  // Return in a field presses the default button.
  kit::post([&] { d->get<kit::field>("To/Addr")->key_return(); });
  b = d->run_modal();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "Ok");
}

// ---------------------------------------------------------------- events

namespace {
std::vector<std::string>* order_log;
int first_handler(kit::event* e);
int second_handler(kit::event* e) {
  order_log->push_back("second:" + std::to_string(e->flags));
  return 1;
}
int first_handler(kit::event* e) {
  order_log->push_back("first");
  e->handler = second_handler;  // the same event goes on with another handler
  e->flags = 7;
  kit::event_post(e, 0, 1);
  return 1;
}
}  // namespace

TEST_F(env, Timed_events_fire_in_order_of_due_time) {
  std::vector<std::string> order;
  order_log = &order;
  auto note = [&](const char* s) { return [&order, s] { order.push_back(s); }; };
  kit::post(note("5s"), 5, 0);
  kit::post(note("1s-a"), 1, 0);
  kit::post(note("30t"), 0, 30);
  kit::post(note("idle-a"));
  kit::post(note("idle-b"), 0, 0);
  kit::post(note("1s-b"), 1, 0);
  kit::event_post(kit::event_new(first_handler, nullptr), 0, 1);
  kit::event* gone = kit::event_new(second_handler, nullptr);
  kit::event_post(gone, 0, 10);
  kit::event_cancel(gone);
  ASSERT_TRUE(kit::run_until([&] { return order.size() == 8; }));
  // A re-posted event waits a turn of the loop, which on the virtual clock
  // is a tick at most: before the first timed one.
  EXPECT_EQ(order, (std::vector<std::string>{"idle-a", "idle-b", "first", "second:7", "30t",
                                             "1s-a", "1s-b", "5s"}));
  EXPECT_EQ(kit::events_pending(), 0);
}

// The virtual clock moves with the loop, not with the wall clock: a
// process stopped for a while (a busy machine) finds the next timed event
// due, not every event whose time has passed meanwhile, so the test's own
// timed step still comes between the program's.
TEST_F(env, Virtual_clock_keeps_timed_events_apart_however_slow_the_machine) {
  std::vector<std::string> order;
  kit::post([&] { order.push_back("0.8s"); }, 0, 48);
  kit::post([&] { order.push_back("1s"); }, 1, 0);
  int64_t posted = kit::clock_us();
  usleep(20000);  // the process descheduled for a while
  EXPECT_EQ(kit::clock_us(), posted);
  ASSERT_TRUE(kit::run_until([&] { return !order.empty(); }));
  EXPECT_EQ(order, std::vector<std::string>{"0.8s"});
  EXPECT_LT(kit::clock_us(), posted + 1000000);  // not yet at the second
  ASSERT_TRUE(kit::run_until([&] { return order.size() == 2; }));
  EXPECT_EQ(order.back(), "1s");
}

// A loop kept busy by an event posted again at once (a run's poll) still
// brings a timed event due, a tick of the clock per turn; a held clock
// brings none, while the busy event goes on.
TEST_F(env, Virtual_clock_moves_while_the_loop_is_busy_unless_held) {
  int turns = 0;
  bool busy = true, timed = false;
  std::function<void()> poll = [&] {
    turns++;
    if (busy) kit::post(poll);
  };
  kit::post(poll);
  kit::post([&] { timed = true; }, 1, 0);
  ASSERT_TRUE(kit::run_until([&] { return timed; }));
  EXPECT_GE(turns, 60);  // a tick each at most
  kit::post([&] { timed = false; }, 0, 2);
  kit::hold_clock(true);
  int64_t held = kit::clock_us();
  int before = turns;
  ASSERT_TRUE(kit::run_until([&] { return turns >= before + 100; }));
  EXPECT_TRUE(timed);
  EXPECT_EQ(kit::clock_us(), held);
  kit::hold_clock(false);
  ASSERT_TRUE(kit::run_until([&] { return !timed; }));
  busy = false;
}

TEST_F(env, Events_die_with_their_owner) {
  kit::dialog* grid = kit::dialog_load("Grid");
  kit::dialog* twins = kit::dialog_load("Twins");
  int fired = 0;
  bool done = false;
  kit::event_post(kit::event_new([](kit::event* e) { return ++*static_cast<int*>(e->data); }, &fired,
                                 0, grid),
                  1, 0);
  kit::post([&] { fired += 100; }, 0, 2, twins->item_at("To/Space"));
  kit::post([&] { fired += 1000; }, 0, 2, twins);
  kit::dialog_ref grid_ref = grid;
  grid->destroy();
  twins->destroy();
  EXPECT_FALSE(grid_ref);
  auto wins = kit::windows();
  EXPECT_EQ(std::count(wins.begin(), wins.end(), twins), 0);
  kit::post([&] { done = true; }, 2, 0);
  ASSERT_TRUE(kit::run_until([&] { return done; }));
  EXPECT_EQ(fired, 0);
}

// Windows of this class all take the same storage, as freed memory taken
// again at once gives a new window the address of one just destroyed.
struct same_place_dialog : kit::dialog {
  static void* operator new(size_t size);
  static void operator delete(void*) { same_place_free = true; }
  static inline bool same_place_free = true;
};
alignas(same_place_dialog) unsigned char same_place[sizeof(same_place_dialog)];
void* same_place_dialog::operator new(size_t) {
  EXPECT_TRUE(same_place_free) << "two windows of the class at once";
  same_place_free = false;
  return same_place;
}

// A reference to a window reads as null from its destruction on, also once
// a later window stands at its address, and across a restart of the kit.
TEST_F(env, A_window_reference_is_not_taken_by_a_later_window_at_its_address) {
  kit::register_dialog_class<same_place_dialog>("SamePlace");
  kit::dialog* first = kit::dialog_load("Grid", "SamePlace");
  kit::dialog_ref ref = first;
  EXPECT_EQ(ref.get(), first);
  first->destroy();
  EXPECT_FALSE(ref);
  ASSERT_TRUE(kit::run_until([] { return same_place_dialog::same_place_free; }));
  kit::dialog* later = kit::dialog_load("Grid", "SamePlace");
  ASSERT_EQ(static_cast<void*>(later), static_cast<void*>(first));
  EXPECT_FALSE(ref);
  kit::dialog_ref later_ref = later;
  EXPECT_EQ(later_ref.get(), later);
  kit::shutdown();
  EXPECT_FALSE(later_ref);
  kit_test::start_kit(prefs);
  kit::register_dialog_class<same_place_dialog>("SamePlace");
  ASSERT_TRUE(same_place_dialog::same_place_free);
  kit::dialog* after_restart = kit::dialog_load("Grid", "SamePlace");
  ASSERT_EQ(static_cast<void*>(after_restart), static_cast<void*>(first));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(later_ref);
  EXPECT_EQ(kit::dialog_ref(after_restart).get(), after_restart);
  EXPECT_FALSE(kit::dialog_ref(nullptr));
}

// --------------------------------------------------- notices and choosers

TEST_F(env, Responder_answers_and_records_notices) {
  std::vector<std::string> answers{"Alternative", "", "Ok"};
  size_t next = 0;
  kit::set_responder([&](const kit::modal_record&, kit::dialog*) { return answers[next++]; });
  kit::notice_spec s;
  s.title = "ZELT81000";
  s.ok = "Append";
  s.cancel = true;
  s.alternative = "Overwrite";
  kit::dialog* n = kit::notice_new("A file with that name currently exists", s);
  EXPECT_EQ(n->get<kit::button>("Ok")->text(), "Append");
  kit::button* b = n->run_modal();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->role(), kit::role::alternative);
  EXPECT_EQ(n->run_modal(), nullptr);  // the close box
  EXPECT_EQ(n->run_modal()->role(), kit::role::ok);
  n->destroy();
  ASSERT_EQ(kit::modal_log().size(), 3u);
  const kit::modal_record& r = kit::modal_log()[0];
  EXPECT_EQ(r.kind, "notice");
  EXPECT_EQ(r.title, "ZELT81000");
  EXPECT_EQ(r.text, "A file with that name currently exists");
  EXPECT_EQ(r.answer, "Alternative");
  // A Cancel-only box; an answer it has no button for is an error.
  kit::notice_spec w;
  w.ok_button = false;
  kit::dialog* box = kit::notice_new("Wait command: Press Cancel to continue", w);
  EXPECT_EQ(box->find("Ok"), nullptr);
  answers = {"Ok"};
  next = 0;
  std::string e = what_of([&] { box->run_modal(); });
  EXPECT_TRUE(has(e, "\"Ok\"")) << e;
}

TEST_F(env, File_chooser_refusal_keeps_it_open) {
  std::string dir = kit_test::temp_dir();
  std::string file = kit_test::test_path(".cld");
  std::ofstream(file) << "x";
  kit::file_chooser* fc = kit::file_chooser_new(kit::file_chooser::mode::directory);
  std::vector<std::string> offered;
  fc->on_choose = [&](kit::file_chooser*, const std::string& p) {
    offered.push_back(p);
    return std::filesystem::is_directory(p);
  };
  std::vector<std::string> answers{file, dir};
  size_t next = 0;
  kit::set_responder([&](const kit::modal_record& r, kit::dialog*) {
    EXPECT_EQ(r.kind, "file");
    return answers[next++];
  });
  fc->set_title("Select Directory");
  fc->run_modal();
  EXPECT_EQ(offered, answers);
  EXPECT_FALSE(fc->is_open());
  ASSERT_EQ(kit::modal_log().size(), 2u);
  EXPECT_EQ(kit::modal_log()[1].title, "Select Directory");
  // Filters come from the dictionary by name.
  kit::file_chooser* op = kit::file_chooser_new(kit::file_chooser::mode::open);
  op->add_filter("Default");
  op->add_filter("COFF");
  EXPECT_EQ(static_cast<QFileDialog*>(op->widget())->nameFilters(),
            (QStringList{"All Files (*)", "COFF Object Files (*.cld)"}));
  std::string e = what_of([&] { op->add_filter("Nonesuch"); });
  EXPECT_TRUE(has(e, "Filter Types") && has(e, "Nonesuch")) << e;
  // Without a responder the real dialog runs; its own accept offers the file.
  kit::set_responder(nullptr);
  op->set_dir(dir);
  op->on_choose = [&](kit::file_chooser*, const std::string& p) {
    offered.push_back(p);
    return true;
  };
  kit::post([&] {
    auto* w = static_cast<QFileDialog*>(op->widget());
    w->selectFile(QString::fromStdString(file));
    QMetaObject::invokeMethod(w, "accept");
  });
  op->run_modal();
  EXPECT_EQ(offered.back(), file);
}

// ------------------------------------------------------------- list views

TEST_F(env, List_view_ruler_drag_and_double_click) {
  kit::dialog* d = kit::dialog_load("Grid");
  d->open();
  kit::process_events();
  auto* lv = d->get<kit::list_view>("Grid_List");
  auto* r = d->get<kit::ruler>("Ruler");
  EXPECT_EQ(lv->get_ruler(), r);
  EXPECT_EQ(r->columns(), 4);
  EXPECT_EQ(r->title(2), "Expression");
  EXPECT_EQ(r->column_width(2), 160);
  lv->set_rows(6);
  for (int i = 0; i < 6; i++) lv->set_cell(i, 0, "#" + std::to_string(i + 1));
  lv->set_cell(7, 2, "grows");  // past the end: the rows follow
  EXPECT_EQ(lv->rows(), 8);
  EXPECT_EQ(lv->cell(7, 2), "grows");
  EXPECT_EQ(lv->cell(9, 9), "");

  std::vector<std::pair<int, int>> drags;
  r->on_drag = [&](kit::ruler*, int col, int w) { drags.push_back({col, w}); };
  lv->set_column_width(1, 70);  // the program's own change is not a drag
  EXPECT_TRUE(drags.empty());
  r->user_drag(2, 200);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0].first, 2);
  EXPECT_EQ(drags[0].second, lv->column_width(2));
  EXPECT_NEAR(drags[0].second, 200, 2);

  std::vector<std::pair<int, int>> clicks;
  lv->on_double_click = [&](kit::list_view*, int row, int col) { clicks.push_back({row, col}); };
  lv->user_double_click(3, 2);
  // The same through the platform's own input simulation.
  auto* view = static_cast<QTableView*>(lv->widget());
  QRect cell = view->visualRect(view->model()->index(4, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());  // the first click
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 2}, {4, 1}}));
}

TEST_F(env, List_view_selection_hook_colours_and_editing) {
  kit::dialog* d = kit::dialog_load("Grid");
  d->open();
  kit::process_events();
  auto* lv = d->get<kit::list_view>("Grid_List");
  lv->set_rows(4);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) lv->set_cell(i, c, std::to_string(i) + ":" + std::to_string(c));
  lv->on_select = [](kit::list_view*, int, int col) { return col != 0; };
  lv->user_click(1, 0);
  EXPECT_FALSE(lv->cell_selected(1, 0));
  lv->user_click(2, 3);
  EXPECT_TRUE(lv->cell_selected(2, 3));
  EXPECT_EQ(lv->current_row(), 2);
  EXPECT_EQ(lv->current_col(), 3);

  lv->on_cell_color = [](kit::list_view*, int row, int) {
    return kit::list_view::cell_color{kit::red, row == 1};
  };
  auto* m = static_cast<QAbstractItemModel*>(lv->widget()->findChild<QAbstractItemModel*>());
  EXPECT_EQ(m->data(m->index(1, 2), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_FALSE(m->data(m->index(2, 2), Qt::ForegroundRole).isValid());
  EXPECT_EQ(m->data(m->index(2, 2), Qt::DisplayRole).toString(), "2:2");

  std::vector<std::string> applied;
  int cancels = 0;
  lv->on_edit_apply = [&](kit::list_view* v) {
    applied.push_back(std::to_string(v->edit_row()) + "," + std::to_string(v->edit_col()) + "=" +
                      v->edit_field()->text());
    v->end_edit();
  };
  lv->on_edit_cancel = [&](kit::list_view* v) {
    cancels++;
    v->end_edit();
  };
  lv->begin_edit(2, 3);
  EXPECT_TRUE(lv->editing());
  EXPECT_EQ(lv->edit_field()->text(), "2:3");
  int x, y, w, h;
  ASSERT_TRUE(lv->cell_rect(2, 3, &x, &y, &w, &h));
  EXPECT_EQ(lv->edit_field()->widget()->geometry(), QRect(x, y, w, h));
  lv->edit_field()->type("x:$42");  // replaces the selected text
  lv->edit_field()->key_return();
  EXPECT_EQ(applied, (std::vector<std::string>{"2,3=x:$42"}));
  EXPECT_FALSE(lv->editing());
  lv->begin_edit(0, 1);
  lv->edit_field()->key_escape();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(lv->cell(0, 1), "0:1");  // editing alone changes no cell

  // Mouse events reach the hook with their cell first; a consumed press
  // selects nothing.
  std::vector<std::string> mouse;
  lv->on_mouse = [&](kit::list_view*, const kit::mouse_event& e) {
    mouse.push_back(std::to_string((int)e.type) + "@" + std::to_string(e.row) + "," +
                    std::to_string(e.col));
    return e.col == 1;
  };
  lv->clear_selection();
  lv->user_click(3, 1);
  EXPECT_FALSE(lv->cell_selected(3, 1));
  EXPECT_EQ(mouse, (std::vector<std::string>{"0@3,1", "1@3,1"}));
}

// A ruler's height follows its own font and titles, though rulers of one
// look share what was worked out for it: each is as tall as a plain header
// of the same font, titles and alignment wants to be, after a title
// becomes two lines, after a font change and beside a ruler of the same
// titles in another font.
TEST_F(env, Rulers_are_as_tall_as_their_own_font_and_titles_want) {
  auto plain_hint = [](QHeaderView* h) {
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(h->model());
    plain.setFont(h->font());
    plain.setDefaultAlignment(h->defaultAlignment());
    return plain.sizeHint();
  };
  auto header = [](kit::dialog* d) {
    return static_cast<QTableView*>(d->get<kit::list_view>("Grid_List")->widget())
        ->horizontalHeader();
  };
  kit::dialog* small = kit::dialog_load("Grid");
  kit::dialog* large = kit::dialog_load("Grid");
  large->get<kit::list_view>("Grid_List")->set_font(kit::font::from("family:fixedsys-size:20"));
  small->open();
  large->open();
  kit::process_events();
  auto check = [&](kit::dialog* d, const char* when) {
    SCOPED_TRACE(when);
    QHeaderView* h = header(d);
    EXPECT_EQ(h->sizeHint(), plain_hint(h));
    EXPECT_EQ(h->height(), plain_hint(h).height());
  };
  check(small, "opened");
  check(large, "opened in a larger font");
  const int one_line = header(small)->height();
  EXPECT_GT(header(large)->height(), one_line);

  small->get<kit::ruler>("Ruler")->set_title(2, "Two\nlines");
  kit::process_events();
  check(small, "a title of two lines");
  check(large, "the other ruler of the first titles");
  const int two_lines = header(small)->height();
  EXPECT_GT(two_lines, one_line);

  small->get<kit::list_view>("Grid_List")->set_font(kit::font::from("family:fixedsys-size:20"));
  kit::process_events();
  check(small, "the font changed");
  EXPECT_GT(header(small)->height(), two_lines);
  small->get<kit::ruler>("Ruler")->set_title(2, "Expression");
  kit::process_events();
  check(small, "back to the first titles in the larger font");
  EXPECT_EQ(header(small)->height(), header(large)->height());
}

// ---------------------------------------------------------- other items

TEST_F(env, Fields_report_keys_apply_and_cancel) {
  kit::dialog* d = kit::dialog_load("Grid");
  auto* f = d->get<kit::field>("Scroll_To");
  std::string keys;
  int applies = 0, cancels = 0;
  f->on_key = [&](kit::field* x, int k) { keys += (char)k + std::string("|") + x->text() + " "; };
  f->on_apply = [&](kit::field*) { applies++; };
  f->on_cancel = [&](kit::field*) { cancels++; };
  f->type("p:1?");
  EXPECT_EQ(keys, "p|p :|p: 1|p:1 ?|p:1? ");
  f->key_return();
  f->key_escape();
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(f->cursor(), 4);
  f->set_cursor(0);
  EXPECT_EQ(f->selection_end(), 0);
}

TEST_F(env, Canvas_draws_cells_and_reports_clicks) {
  kit::dialog* d = kit::dialog_load("Board");
  auto* c = d->get<kit::canvas>("Board_Text");
  const kit::font& f = c->get_font();
  ASSERT_GT(f.char_width(), 0);
  c->on_draw = [](kit::canvas* cv, kit::painter& p) {
    p.cells(1, 2, "AB", 2, kit::white, kit::red);
    p.cells(0, 0, "x", 1, cv->foreground(), cv->background());
  };
  std::vector<std::string> clicks;
  c->on_mouse = [&](kit::canvas*, const kit::mouse_event& e) {
    if (e.type != kit::mouse_kind::release)
      clicks.push_back(std::to_string(e.clicks) + "@" + std::to_string(e.x / f.char_width()) +
                       "," + std::to_string(e.y / f.line_height()));
  };
  d->open();
  kit::process_events();
  EXPECT_GE(c->cols(), 40);
  EXPECT_GE(c->rows(), 8);
  std::string png = kit_test::test_path(".png");
  kit::screenshot(d, png);
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  QPoint at = c->widget()->mapTo(d->frame(), QPoint(2 * f.char_width() + 1, f.line_height() + 1));
  EXPECT_EQ(img.pixelColor(at), QColor(255, 0, 0));
  QPoint bg = c->widget()->mapTo(d->frame(), QPoint(20 * f.char_width(), 5 * f.line_height()));
  EXPECT_EQ(img.pixelColor(bg), QColor(255, 255, 255));
  c->user_click(3 * f.char_width() + 1, 2 * f.line_height() + 1, 2);
  EXPECT_EQ(clicks, (std::vector<std::string>{"1@3,2", "2@3,2"}));
  // Styled runs and the status bar.
  auto* t = d->get<kit::text_view>("Board_Line");
  t->insert("ab");
  t->insert("cd", kit::style{kit::red, true});
  t->insert("e");
  EXPECT_EQ(t->text(), "abcde");
  EXPECT_EQ(t->style_at(1), (kit::style{kit::black, false}));
  EXPECT_EQ(t->style_at(2), (kit::style{kit::red, true}));
  EXPECT_EQ(t->style_at(4), (kit::style{kit::black, false}));
  EXPECT_EQ(d->get<kit::status_bar>("Board_Status")->text(), "ready");
  auto* sb = d->get<kit::scroll_bar>("Board_Scroll");
  std::vector<int> moves;
  sb->on_change = [&](kit::scroll_bar*, int v) { moves.push_back(v); };
  sb->set_range(10, 100);
  sb->set_value(50);  // the program's own: not notified
  sb->user_move(60);
  EXPECT_EQ(moves, std::vector<int>{60});
}

// A kit error of a program's hook never goes on into the toolkit's event
// dispatch: the program's handler gets it, naming the dialog that lacks the
// item; a draw hook that fails is dropped and its error comes from a posted
// event, so that no nested loop runs inside painting. Without a handler
// the error goes on to the caller.
TEST_F(env, Hook_errors_go_to_the_programs_handler) {
  kit::dialog* d = kit::dialog_load("Twins");
  d->on_apply = [](kit::dialog* dd) { return dd->get<kit::field>("Lacking")->text().empty(); };
  EXPECT_THROW(d->press(d->get<kit::button>("Apply")), kit::error);
  std::vector<std::string> got;
  std::vector<uint64_t> dialogs;
  kit::set_error_handler([&](const kit::error& e) {
    got.push_back(e.what());
    dialogs.push_back(e.dialog());
  });
  kit::dialog_ref kept = d;
  d->press(d->get<kit::button>("Ok"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("dialog \"Twins\" has no item \"Lacking\""), std::string::npos) << got[0];
  EXPECT_EQ(dialogs[0], kit::dialog_serial(d));
  EXPECT_TRUE(kept);  // what becomes of it is the program's choice
  kit::post([] { throw KIT_ERROR("from an event"); });
  kit::run_until([&] { return got.size() == 2; });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "from an event");
  EXPECT_EQ(dialogs[1], 0u);
  kit::dialog* b = kit::dialog_load("Board");
  auto* c = b->get<kit::canvas>("Board_Text");
  int draws = 0;
  c->on_draw = [&](kit::canvas*, kit::painter&) {
    draws++;
    throw KIT_ERROR("from a draw");
  };
  b->open();
  kit::run_until([&] { return got.size() == 3; });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], "from a draw");
  EXPECT_EQ(draws, 1);
  EXPECT_FALSE(c->on_draw);
  c->repaint();
  kit::process_events();
  EXPECT_EQ(got.size(), 3u);
}

TEST_F(env, Fonts_from_descriptions) {
  kit::font fixed = kit::font::from("family:fixedsys-size:6");
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed.family(), kit::font::fixed().family());
  EXPECT_GE(fixed.size(), 9);  // the stand-in stays readable
  EXPECT_GT(fixed.char_width(), 0);
  EXPECT_GT(fixed.line_height(), 0);
  EXPECT_EQ(fixed.text_width("abcd"), 4 * fixed.char_width());
  kit::font mono = kit::font::from("family:DejaVu Sans Mono-face:Bold-size:12");
  EXPECT_EQ(mono.family(), "DejaVu Sans Mono");
  EXPECT_EQ(mono.face(), "Bold");
  EXPECT_EQ(mono.size(), 12);
  EXPECT_EQ(mono.description(), "family:DejaVu Sans Mono-face:Bold-size:12");
  kit::font again = kit::font::from(mono.description());
  EXPECT_EQ(again.description(), mono.description());
  EXPECT_FALSE(kit::font::from(""));
  // No font on an item means the default; metrics never 0 either way.
  EXPECT_GT(kit::font().char_width(), 0);
  EXPECT_GT(kit::font().line_height(), 0);
}

// ----------------------------------------------------- menus and palette

TEST_F(env, Menus_and_palette_issue_commands_by_name) {
  kit::dialog* m = kit::dialog_load("Main");
  auto* bar = m->get<kit::menu_bar>("Main_Menu_Bar");
  int issued = -1;
  int n = 0;
  for (const char* name : {"M_File_About", "M_Win_Tile", "M_Disp_Mem", "Palette_Stop", "M_File_Quit"})
    kit::command_add(name, n++, [&](kit::command* c) { return issued = c->number, 1; });
  EXPECT_TRUE(bar->get_entry("M_File_About")->activate());
  EXPECT_EQ(issued, 0);
  bar->get_menu("WinMenu")->remove("M_Win_Tile");
  EXPECT_EQ(m->find("M_Win_Tile"), nullptr);
  EXPECT_TRUE(has(what_of([&] { bar->get_entry("M_Win_Tile"); }), "M_Win_Tile"));
  bar->get_menu("FileMenu")->remove("M_File_Log");  // a submenu with its items
  EXPECT_EQ(m->find("M_File_Log_Cmd"), nullptr);
  bar->get_entry("M_File_Quit")->set_title("Exit", 'x');
  EXPECT_EQ(bar->get_entry("M_File_Quit")->title(), "Exit");
  // A disabled menu keeps its items from being chosen.
  bar->get_menu("DisplayMenu")->set_enabled(false);
  issued = -1;
  EXPECT_FALSE(bar->get_entry("M_Disp_Mem")->activate());
  EXPECT_EQ(issued, -1);
  bar->get_menu("DisplayMenu")->set_enabled(true);
  EXPECT_TRUE(bar->get_entry("M_Disp_Mem")->activate());
  EXPECT_EQ(issued, 2);
  auto* pal = m->get<kit::palette>("Win_Palette");
  EXPECT_EQ(pal->buttons().size(), 8u);
  EXPECT_TRUE(pal->get_button("Palette_Stop")->activate());
  EXPECT_EQ(issued, 3);
  pal->get_button("Palette_Stop")->set_enabled(false);
  issued = -1;
  EXPECT_FALSE(pal->get_button("Palette_Stop")->activate());
  EXPECT_EQ(issued, -1);
  EXPECT_EQ(kit::command_issue("No_Such"), -1);
}

namespace {

// The toolkit's pooled threads alive now, by the name they give themselves.
int pooled_threads() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    n += name == "Thread (pooled)";
  }
  return n;
}

}  // namespace

// Under an address-space limit a thread started in the middle of a session
// may find no room for its stack: the start-up starts them all, and no
// paint starts another.
TEST_F(env, The_painting_threads_all_start_with_the_kit) {
  const int all = QThreadPool::globalInstance()->maxThreadCount();
  EXPECT_EQ(pooled_threads(), all);
  QImage big(2048, 2048, QImage::Format_RGB32);
  {
    QPainter p(&big);
    QLinearGradient shade(0, 0, 0, 2048);
    shade.setColorAt(0, Qt::black);
    shade.setColorAt(1, Qt::white);
    p.fillRect(big.rect(), shade);
    p.fillRect(QRect(0, 1024, 2048, 1024), QColor(40, 20, 30));
  }
  EXPECT_EQ(big.pixelColor(7, 2000), QColor(40, 20, 30));
  EXPECT_EQ(pooled_threads(), all);
}

TEST_F(env, Windows_live_in_the_document_area) {
  kit::dialog* m = kit::dialog_load("Main");
  auto* area = m->get<kit::doc_area>("Main_View");
  m->open();
  kit::dialog* g1 = kit::dialog_load("Grid");
  kit::dialog* g2 = kit::dialog_load("Grid");
  area->adopt(g1);
  g1->set_owner(m);
  g1->open();
  area->adopt(g2);
  g2->place(kit::place_at::offset, kit::place_at::offset, g1);
  g2->open();
  kit::process_events();
  EXPECT_EQ(g1->area(), area);
  EXPECT_EQ(area->adopted(), (std::vector<kit::dialog*>{g1, g2}));
  kit::placement p1 = g1->get_placement(), p2 = g2->get_placement();
  EXPECT_GT(p2.x, p1.x);
  EXPECT_GT(p2.y, p1.y);
  kit::placement want{5, 6, 300, 200, false};
  g2->set_placement(want);
  kit::placement got = g2->get_placement();
  EXPECT_EQ(got.x, 5);
  EXPECT_EQ(got.w, 300);
  area->release(g2);
  EXPECT_EQ(g2->area(), nullptr);
  EXPECT_EQ(area->adopted(), std::vector<kit::dialog*>{g1});
  // The root window comes first in the window list, then creation order.
  auto w = kit::windows();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0], kit::root_window());
  EXPECT_EQ(w[1], m);
}

// Windows opened one after another in one turn of the loop, as a command
// file's lines open them, leave nothing per window for the loop to serve:
// no polish request for any of their widgets, no zero-time timer of their
// list views (the toolkit looks through all of those pending each time it
// posts or starts another, so that they cost more with each window). They
// are polished whole, and once the loop has run they look as a window
// opened alone does, with their rulers as the resource gives them.
TEST_F(env, Windows_opened_in_one_turn_leave_nothing_pending_and_look_as_alone) {
  kit::dialog* m = kit::dialog_load("Desk");
  auto* area = m->get<kit::doc_area>("Desk_View");
  m->open();
  kit::process_events();
  auto take = [&] {
    kit::dialog* d = kit::dialog_load("Grid");
    d->set_title("Grid");
    area->adopt(d);
    auto* lv = d->get<kit::list_view>("Grid_List");
    lv->set_rows(3);
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++) lv->set_cell(r, c, std::to_string(r * 10 + c) + "  x");
    d->open();
    return d;
  };
  kit::dialog* alone = take();
  kit::process_events();
  const QImage look = alone->widget()->grab().toImage();
  alone->destroy();
  kit::process_events();

  std::vector<kit::dialog*> turn;
  for (int i = 0; i < 5; i++) turn.push_back(take());
  std::set<QObject*> widgets;
  int timers = 0, unpolished = 0;
  for (kit::dialog* d : turn) {
    widgets.insert(d->frame());
    for (QWidget* w : d->frame()->findChildren<QWidget*>()) {
      widgets.insert(w);
      if (!w->testAttribute(Qt::WA_WState_Polished)) unpolished++;
    }
    for (QAbstractItemView* v : d->frame()->findChildren<QAbstractItemView*>())
      for (const auto& t : QAbstractEventDispatcher::instance()->registeredTimers(v))
        if (t.interval == 0) timers++;
  }
  EXPECT_EQ(timers, 0);
  EXPECT_EQ(unpolished, 0);
  struct polish_requests : QObject {
    const std::set<QObject*>* of = nullptr;
    int n = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::PolishRequest && of->count(o)) n++;
      return false;
    }
  } requests;
  requests.of = &widgets;
  qApp->installEventFilter(&requests);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
  qApp->removeEventFilter(&requests);
  EXPECT_EQ(requests.n, 0);

  kit::process_events();
  for (kit::dialog* d : turn) {
    auto* t = qobject_cast<QTableView*>(d->get<kit::list_view>("Grid_List")->widget());
    ASSERT_NE(t, nullptr);
    QHeaderView* h = t->horizontalHeader();
    EXPECT_TRUE(h->isVisible());
    EXPECT_FALSE(t->verticalHeader()->isVisible());
    EXPECT_FALSE(h->sectionsClickable());
    std::vector<std::pair<QString, int>> ruler;
    for (int c = 0; c < h->count(); c++)
      ruler.push_back({t->model()->headerData(c, Qt::Horizontal).toString(), h->sectionSize(c)});
    EXPECT_EQ(ruler, (std::vector<std::pair<QString, int>>{
                         {"Num", 50}, {"Radix", 50}, {"Expression", 160}, {"Value", 160}}));
  }
  // The newest is the active one, as the one opened alone was.
  EXPECT_EQ(turn.back()->widget()->grab().toImage(), look);
}

// A window the area takes comes to the top and does not stay there: the
// next one goes over it, raising it puts it back over that one, and its
// frame's menu does not show it kept on top. Taken while another is kept
// on top by that menu, it is not kept on top either.
TEST_F(env, Windows_taken_come_to_the_top_and_stay_on_top_only_when_asked) {
  kit::dialog* m = kit::dialog_load("Desk");
  auto* area = m->get<kit::doc_area>("Desk_View");
  m->open();
  auto stacking = [&] {
    std::vector<std::string> v;
    for (kit::dialog* d : area->stacking()) v.push_back(d->title());
    return v;
  };
  auto take = [&](const char* title) {
    kit::dialog* d = kit::dialog_load("Grid");
    d->set_title(title);
    area->adopt(d);
    d->open();
    kit::process_events();
    return d;
  };
  auto* qa = qobject_cast<QMdiArea*>(area->widget());
  ASSERT_NE(qa, nullptr);
  auto frame = [&](const char* title) -> QMdiSubWindow* {
    for (QMdiSubWindow* s : qa->subWindowList())
      if (s->windowTitle() == title) return s;
    return nullptr;
  };
  auto kept_on_top_entry = [](QMdiSubWindow* s) -> QAction* {
    for (QAction* a : s->systemMenu()->actions())
      if (a->isCheckable()) return a;
    return nullptr;
  };
  kit::dialog* a = take("a");
  take("b");
  EXPECT_EQ(stacking(), (std::vector<std::string>{"a", "b"}));
  for (const char* t : {"a", "b"}) {
    ASSERT_NE(frame(t), nullptr);
    EXPECT_FALSE(frame(t)->windowFlags() & Qt::WindowStaysOnTopHint) << t;
    ASSERT_NE(kept_on_top_entry(frame(t)), nullptr);
    EXPECT_FALSE(kept_on_top_entry(frame(t))->isChecked()) << t;
  }
  a->raise();
  kit::process_events();
  EXPECT_EQ(stacking(), (std::vector<std::string>{"b", "a"}));
  // "b" kept on top by its frame's menu.
  kept_on_top_entry(frame("b"))->trigger();
  kit::process_events();
  ASSERT_TRUE(frame("b")->windowFlags() & Qt::WindowStaysOnTopHint);
  take("c");
  ASSERT_NE(frame("c"), nullptr);
  EXPECT_FALSE(frame("c")->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(kept_on_top_entry(frame("c"))->isChecked());
}

// Activating a window of the area repaints the frames whose look changes,
// the window's and the one active before, and putting the stacking back
// after a window came forward repaints what of that window shows: the area
// deactivated every other window, each asking for its frame to be painted
// again, and the stacking was put back by raising each window in turn, so
// that both cost more with every window open.
TEST_F(env, Activating_or_restacking_a_window_repaints_what_it_changes_alone) {
  struct frame_paints : QObject {
    int n = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint && qobject_cast<QMdiSubWindow*>(o)) n++;
      return false;
    }
  };
  struct paints { int activating, restacking; };
  auto measure = [](int n) {
    kit::dialog* m = kit::dialog_load("Desk");
    auto* area = m->get<kit::doc_area>("Desk_View");
    m->open();
    std::vector<kit::dialog*> w;
    for (int i = 0; i < n; i++) {
      kit::dialog* d = kit::dialog_load("Grid");
      d->set_title("w" + std::to_string(i));
      area->adopt(d);
      d->open();
      // A cascade, every frame's title bar in sight, and the window
      // that comes forward and goes back apart from it.
      d->set_placement(i == 1 ? kit::placement{620, 20, 250, 150, false}
                              : kit::placement{8 * i, 12 * i, 300, 200, false});
      w.push_back(d);
    }
    w.back()->raise();
    kit::process_events();
    frame_paints p;
    qApp->installEventFilter(&p);
    paints seen{};
    w[n - 2]->raise();
    kit::process_events();
    seen.activating = p.n;
    EXPECT_EQ(area->active(), w[n - 2]);
    std::vector<kit::dialog*> before = area->stacking();
    w[1]->raise();
    kit::process_events();
    p.n = 0;
    area->restack(before);
    kit::process_events();
    seen.restacking = p.n;
    qApp->removeEventFilter(&p);
    EXPECT_EQ(area->stacking(), before);
    // What the screen shows is what the windows hold: no frame kept an old
    // look. (The text cursor would blink between the two.)
    QApplication::setCursorFlashTime(0);
    kit::process_events();
    QWidget* top = m->frame();
    QImage shown = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QImage drawn = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, drawn) << n << " windows";
    m->destroy();
    kit::process_events();
    return seen;
  };
  const paints few = measure(6), many = measure(40);
  EXPECT_GE(few.activating, 1);
  EXPECT_LE(many.activating, few.activating) << "frames painted activating a window among 6 and 40";
  EXPECT_GE(few.restacking, 1);
  EXPECT_LE(many.restacking, few.restacking) << "frames painted putting the stacking back among 6 and 40";
}

// A window of the area that goes insensitive with the keyboard: Qt would
// clear the keyboard, and the main window, active again (after a notice, or
// when the user comes back from another program), would give it or the
// area's activation to the first window of the area, which the area then
// brings to the front. The keyboard waits on the main window instead and
// comes back to the field when its window is sensitive again; no window
// moves.
TEST_F(env, Windows_keep_their_stacking_while_one_is_insensitive) {
  kit::dialog* m = kit::dialog_load("Desk");
  auto* area = m->get<kit::doc_area>("Desk_View");
  m->open();
  kit::dialog* first = kit::dialog_load("Board");
  kit::dialog* typed_in = kit::dialog_load("Grid");
  kit::dialog* front = kit::dialog_load("Grid");
  typed_in->set_title("typed in");
  front->set_title("front");
  for (kit::dialog* d : {first, typed_in, front}) {
    area->adopt(d);
    d->open();
  }
  auto stacking = [&] {
    std::vector<std::string> v;
    for (kit::dialog* d : area->stacking()) v.push_back(d->title());
    return v;
  };
  focus_probe::away_and_back(m);
  // The window in front of the first one, the keyboard in a field of a
  // window behind both, as the program leaves it after a command.
  first->raise();
  front->raise();
  auto* field = typed_in->get<kit::field>("Scroll_To");
  std::vector<kit::dialog*> order = area->stacking();
  field->focus();
  area->restack(order);
  const std::vector<std::string> chosen{"typed in", "Board", "front"};
  ASSERT_EQ(stacking(), chosen);
  ASSERT_TRUE(focus_probe::keyboard_on(field));

  typed_in->set_sensitive(false);
  kit::process_events();
  focus_probe::away_and_back(m);
  EXPECT_EQ(stacking(), chosen);
  typed_in->set_sensitive(true);
  kit::process_events();
  EXPECT_EQ(stacking(), chosen);
  EXPECT_TRUE(focus_probe::keyboard_on(field));
  EXPECT_EQ(area->active(), typed_in);
  focus_probe::away_and_back(m);
  EXPECT_EQ(stacking(), chosen);
  EXPECT_TRUE(focus_probe::keyboard_on(field));
}

// Windows opened one by one while the area holds activation come to the
// front in turn without taking the keyboard: each activation makes the area
// go over every other window. Letting go activates the last one opened; a
// window closed meanwhile is left alone.
TEST_F(env, Windows_opened_while_activation_is_held_take_the_keyboard_at_the_end) {
  kit::dialog* m = kit::dialog_load("Desk");
  auto* area = m->get<kit::doc_area>("Desk_View");
  m->open();
  focus_probe::away_and_back(m);
  kit::dialog* first = kit::dialog_load("Board");
  area->adopt(first);
  first->open();
  kit::process_events();
  ASSERT_EQ(area->active(), first);
  std::vector<std::string> activated;
  auto* qa = qobject_cast<QMdiArea*>(area->widget());
  ASSERT_NE(qa, nullptr);
  QObject listening;  // ends the connection with the test
  QObject::connect(qa, &QMdiArea::subWindowActivated, &listening, [&](QMdiSubWindow* s) {
    activated.push_back(s ? s->windowTitle().toStdString() : "(none)");
  });
  auto stacking = [&] {
    std::vector<std::string> v;
    for (kit::dialog* d : area->stacking()) v.push_back(d->title());
    return v;
  };
  for (int round = 0; round < 2; round++) {
    area->hold_activation(true);
    std::vector<kit::dialog*> opened;
    for (int i = 0; i < 4; i++) {
      kit::dialog* d = kit::dialog_load("Grid");
      d->set_title("g" + std::to_string(round) + std::to_string(i));
      area->adopt(d);
      d->open();
      opened.push_back(d);
    }
    kit::process_events();
    EXPECT_TRUE(activated.empty()) << activated.front();
    EXPECT_EQ(area->active(), first);
    std::vector<std::string> order = stacking();
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
              (std::vector<std::string>{"g" + std::to_string(round) + "0", "g" + std::to_string(round) + "1",
                                        "g" + std::to_string(round) + "2", "g" + std::to_string(round) + "3"}));
    // The second time the last one is gone before the area lets go.
    if (round == 1) opened.back()->destroy();
    area->hold_activation(false);
    kit::process_events();
    if (round == 0) {
      EXPECT_EQ(activated, std::vector<std::string>{"g03"});
      EXPECT_EQ(area->active(), opened.back());
      EXPECT_EQ(stacking(), order);
      // Held no more: a window opened now takes the keyboard at once.
      kit::dialog* later = kit::dialog_load("Grid");
      later->set_title("later");
      area->adopt(later);
      later->open();
      kit::process_events();
      EXPECT_EQ(area->active(), later);
      later->destroy();
      kit::process_events();
      first->raise();
      kit::process_events();
    } else {
      EXPECT_TRUE(activated.empty()) << activated.front();
      EXPECT_EQ(area->active(), first);
    }
    activated.clear();
  }
}

TEST_F(env, Placing_keeps_a_given_size_and_notices_follow_the_width_rule) {
  // The main window's size from the resource survives centring it, as does
  // a size the code set; a window without one takes its natural size.
  kit::dialog* m = kit::dialog_load("Main");
  m->place(kit::place_at::centre, kit::place_at::centre);
  EXPECT_EQ(m->width(), 1000);
  EXPECT_EQ(m->height(), 740);
  kit::dialog* t = kit::dialog_load("Twins");
  t->resize(700, 500);
  t->place(kit::place_at::centre, kit::place_at::centre);
  EXPECT_EQ(t->width(), 700);
  kit::dialog* plain = kit::notice_new("Are you sure you want to quit?");
  plain->place(kit::place_at::centre, kit::place_at::centre);
  int natural = plain->width();
  kit::set_notice_width_rule([](int text_w, int) { return text_w + 400; });
  kit::dialog* wide = kit::notice_new("Are you sure you want to quit?");
  wide->place(kit::place_at::centre, kit::place_at::centre);
  EXPECT_GE(wide->width(), natural + 300);
  EXPECT_EQ(kit::platform_name(), "offscreen");
}

TEST_F(env, A_notice_wider_than_the_screen_wraps_its_text) {
  // A text wider than the screen's free area, as a resource notice naming
  // a long path is on a small screen: the notice fits the screen, its text
  // wrapped and whole, its buttons inside it.
  kit::placement screen = kit::screen_area(0, 0);
  // A folder's name with no break chance in it, wider than the screen.
  std::string text = "dialog \"Save_Mem\" in file /folder/" + std::string(size_t(screen.w / 2), 'x') +
                     "/dlg-2.vr lacks item \"File_Name\"";
  kit::set_notice_width_rule([](int text_w, int row_w) { return std::max(text_w + 40, row_w); });
  kit::notice_spec spec;
  spec.cancel = true;
  kit::dialog* n = kit::notice_new(text, spec);
  n->place(kit::place_at::centre, kit::place_at::centre);
  n->open();
  kit::process_events();
  EXPECT_LE(n->width(), screen.w);
  EXPECT_EQ(kit::notice_text(n), text);
  auto* label = static_cast<QLabel*>(n->find("Text")->widget());
  EXPECT_LE(label->x() + label->width(), n->width());
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  // The text is more than twice the screen's width: three lines at least.
  EXPECT_GE(label->heightForWidth(label->width()), 3 * label->fontMetrics().lineSpacing()) << "not wrapped";
  // No line of it runs past the label's edge, the path's end hidden: the
  // path, one word wider than the screen, wraps inside itself.
  const QRect inside = label->contentsRect();
  QTextLayout laid(label->text(), label->font());
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WordWrap);
  laid.setTextOption(wrap);
  laid.beginLayout();
  int height = 0;
  for (QTextLine line = laid.createLine(); line.isValid(); line = laid.createLine()) {
    line.setLineWidth(inside.width());
    EXPECT_LE(line.naturalTextWidth(), inside.width()) << line.lineNumber();
    height += int(line.height());
  }
  laid.endLayout();
  EXPECT_LE(height, inside.height());
  for (const char* b : {"Ok", "Cancel"}) {
    QWidget* w = n->find(b)->widget();
    QPoint right = w->mapTo(n->widget()->window(), QPoint(w->width(), w->height()));
    EXPECT_LE(right.x(), n->width()) << b;
    EXPECT_LE(right.y(), n->height()) << b;
  }
  n->destroy();
}

TEST_F(env, A_window_with_no_place_yet_fits_the_screen_only_where_it_must) {
  // The tests' screen holds the main window (1000x740 from the resource):
  // fitting leaves it alone. A window larger than the screen's free area
  // goes whole onto it, centred.
  kit::placement screen = kit::screen_area(0, 0);
  ASSERT_GE(screen.w, 1000);
  ASSERT_GE(screen.h, 740);
  struct want {
    int w, h;          // the size asked for (0: the resource's)
    int fit_w, fit_h;  // the size fitted
  };
  const want cases[] = {
      {0, 0, 1000, 740},
      {screen.w + 300, 500, screen.w, 500},
      {600, screen.h + 1, 600, screen.h},
      {screen.w * 2, screen.h * 2, screen.w, screen.h},
  };
  for (const want& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    kit::dialog* m = kit::dialog_load("Main");
    if (c.w) m->resize(c.w, c.h);
    m->fit_screen();
    m->place(kit::place_at::centre, kit::place_at::centre);
    EXPECT_EQ(m->width(), c.fit_w);
    EXPECT_EQ(m->height(), c.fit_h);
    kit::placement at = m->get_placement();
    EXPECT_TRUE(at.x >= screen.x && at.y >= screen.y && at.x + at.w <= screen.x + screen.w &&
                at.y + at.h <= screen.y + screen.h)
        << at.x << "," << at.y << " " << at.w << "x" << at.h;
    m->destroy();
  }
}

// A main window made taller for the windows of its view, which the window
// manager answers with less (one that had not framed it yet may answer with
// the size it had): the window at the view's foot gets smaller, its top
// where it was, so that it stays whole and clear of what lies above it.
TEST_F(env, Windows_placed_in_a_grown_view_stay_whole_when_the_growth_is_not_granted) {
  const int answers[] = {0, 40, 99};  // of the 100 pixels asked for
  for (int granted : answers) {
    SCOPED_TRACE(testing::Message() << granted << " pixels granted");
    kit::dialog* m = kit::dialog_load("Desk");
    auto* area = m->get<kit::doc_area>("Desk_View");
    m->open();
    kit::process_events();
    const int w = m->width(), h = m->height(), view = area->view_height();
    ASSERT_EQ(m->grow_height(100), 100);
    kit::process_events();
    ASSERT_EQ(area->view_height(), view + 100);
    kit::dialog* foot = kit::dialog_load("Grid");
    area->adopt(foot);
    foot->open();
    const int top = 200;
    foot->set_placement({0, top, 500, view + 100 - top, false});
    kit::process_events();
    ASSERT_GE(view - top, foot->min_height());

    m->resize(w, h + granted);
    kit::process_events();
    ASSERT_EQ(area->view_height(), view + granted);
    kit::placement p = foot->get_placement();
    EXPECT_EQ(p.y, top);
    EXPECT_EQ(p.y + p.h, view + granted);
    m->destroy();
  }
}

// --------------------------------------------------------------- schema

// The loader's error for a file of these elements (on its third line), or
// "(no error)".
static std::string load_error(const std::string& body) {
  std::string path = kit_test::test_path(".vr");
  std::ofstream(path) << "<?xml version='1.0'?>\n<resources>\n" << body << "\n</resources>\n";
  return what_of([&] { kit::resources::load(path); });
}

TEST_F(env, Schema_faults_name_file_and_line) {
  struct fault {
    const char* body;
    const char* expect;
  };
  const fault faults[] = {
      {"<dialog name='A'><group name='G'><field name='X'/><list name='X'/></group></dialog>",
       ":3: the name \"X\" is used twice in one group"},
      {"<dialog name='A'><field name='X' colour='red'/></dialog>",
       ":3: <field> has no attribute \"colour\""},
      {"<dialog name='A'><wibble name='X'/></dialog>", ":3: unknown element <wibble>"},
      {"<dialog name='A'><button name='B' role='maybe'/></dialog>", "\"role\" of <button>"},
      {"<dialog name='A'><field/></dialog>", ":3: <field> without a name"},
      {"<dialog name='A'/>\n<dialog name='A'/>", ":4: \"A\" is defined twice"},
      {"<dialog name='A'><insert fragment='F'/></dialog>", ":3: no fragment \"F\""},
      {"<include file='missing.vr'/>", "missing.vr:0: cannot be read"},
      {"<dialog name='A'><menuitem name='M'/></dialog>", "<menuitem> cannot stand in <dialog>"},
      {"<dialog name='A'><intfield name='N' value='x1'/></dialog>", "must be a number"},
  };
  for (const fault& f : faults) {
    std::string e = load_error(f.body);
    EXPECT_TRUE(has(e, f.expect)) << f.body << " gave: " << e;
  }
  // Item names may repeat in different groups, and a group may hold an
  // item of its own name.
  std::string ok = kit_test::test_path("_ok.vr");
  std::ofstream(ok) << "<resources><dialog name='A'><group name='G'><field name='G'/></group>"
                       "<group name='H'><field name='G'/></group></dialog></resources>";
  EXPECT_EQ(what_of([&] { kit::resources::load(ok); }), "(no error)");
}

// A resource file that is a pipe (nobody writes to it) or a folder cannot
// be read, as a missing one: the loader neither waits for a writer nor
// opens the pipe.
TEST_F(env, Resource_files_that_are_no_plain_files_cannot_be_read) {
  std::string pipe_path = kit_test::test_path(".pipe.vr");
  fifo_guard pipe(pipe_path);
  std::string folder = kit_test::test_path(".folder.vr");
  std::filesystem::create_directory(folder);
  for (const std::string& name : {pipe_path, folder}) {
    EXPECT_TRUE(has(load_error("<include file='" + name + "'/>"), name + ":0: cannot be read")) << name;
    EXPECT_TRUE(has(what_of([&] { kit::resources::load(name); }), name + ":0: cannot be read")) << name;
  }
  EXPECT_EQ(pipe.readers.load(), 0);
  std::filesystem::remove(folder);
}

// A file larger than the loader reads is refused by name, unread past the
// bound (a file that keeps growing meanwhile stops there too); one of the
// bound's size is read.
TEST_F(env, Resource_files_larger_than_the_bound_are_refused_by_name) {
  const size_t bound = 4194304;
  std::string big = kit_test::test_path(".big.vr");
  auto write_of_size = [&](size_t size) {
    const std::string head = "<resources><!--", tail = "--></resources>";
    std::ofstream(big) << head << std::string(size - head.size() - tail.size(), 'x') << tail;
  };
  write_of_size(bound);
  EXPECT_EQ(what_of([&] { kit::resources::load(big); }), "(no error)");
  write_of_size(bound + 1);
  const std::string refusal = big + ":0: larger than 4194304 bytes";
  EXPECT_TRUE(has(what_of([&] { kit::resources::load(big); }), refusal));
  EXPECT_TRUE(has(load_error("<include file='" + big + "'/>"), refusal));
}

// A file that would run the stack or the memory out, or whose sizes do not
// fit, is refused with the loader's error before anything is built.
TEST_F(env, Files_beyond_the_loaders_bounds_are_refused) {
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
  };
  // Five fragments, each inserting the one before ten times: 10^5 labels.
  std::string bomb = "<fragment name='f0'><label name='x'/></fragment>";
  for (int i = 1; i <= 5; i++)
    bomb += "<fragment name='f" + std::to_string(i) + "'>" +
            repeat("<row><insert fragment='f" + std::to_string(i - 1) + "'/></row>", 10) +
            "</fragment>";
  bomb += "<dialog name='A'><insert fragment='f5'/></dialog>";
  // 40 groups deep inside a fragment, inserted 40 groups deep: each file
  // alone is shallow enough, the dialog made from them is not.
  std::string deep_fragment = "<fragment name='D'>" + repeat("<column>", 40) + "<label name='L'/>" +
                              repeat("</column>", 40) + "</fragment><dialog name='A'>" +
                              repeat("<column>", 40) + "<insert fragment='D'/>" +
                              repeat("</column>", 40) + "</dialog>";
  struct fault {
    std::string body;
    const char* expect;
  };
  const fault faults[] = {
      {"<dialog name='A'>" + repeat("<column>", 50000) + repeat("</column>", 50000) + "</dialog>",
       ":3: elements nested more than 64 deep"},
      {bomb, "more than 20000 elements"},
      {deep_fragment, "elements nested more than 64 deep with fragments"},
      {"<dialog name='A' width='2147483648'/>", "\"width\" of <dialog> must be a number from 0 to 100000"},
      {"<dialog name='A'><field name='F' chars='100001'/></dialog>", "\"chars\" of <field>"},
      {"<dialog name='A'><list name='L' rows='99999999999999999999'/></dialog>", "\"rows\" of <list>"},
      {"<dialog name='A'><scrollbar name='S' min='-1000000001'/></dialog>",
       "\"min\" of <scrollbar> must be a number from -1000000000 to 1000000000"},
      {"<dialog name='A'><intfield name='N' value='-'/></dialog>", "\"value\" of <intfield>"},
      {"<dialog name='A'><space size='-1'/></dialog>", "\"size\" of <space>"},
  };
  for (const fault& f : faults) {
    std::string e = load_error(f.body);
    EXPECT_TRUE(has(e, f.expect)) << f.body.substr(0, 200) << " gave: " << e;
  }
  // Includes count too: three files, each including the next ten times, and
  // a last one of a hundred elements.
  for (int i = 0; i < 4; i++) {
    std::string body = i == 3 ? "<dictionary name='D'>" + repeat("<entry key='k' value='v'/>", 100) +
                                    "</dictionary>"
                              : repeat("<include file='inc" + std::to_string(i + 1) + ".vr'/>", 10);
    std::ofstream(kit_test::temp_dir() + "/inc" + std::to_string(i) + ".vr")
        << "<resources>" << body << "</resources>";
  }
  EXPECT_TRUE(has(what_of([&] { kit::resources::load(kit_test::temp_dir() + "/inc0.vr"); }),
                  "more than 20000 elements"));
  // The bounds themselves are allowed (62 columns in a dialog in <resources>:
  // 64 deep).
  std::string ok = kit_test::test_path("_ok.vr");
  std::ofstream(ok) << "<resources><dialog name='A' width='100000'>" << repeat("<column>", 62)
                    << repeat("</column>", 62)
                    << "<scrollbar name='S' min='-1000000000' max='1000000000'/></dialog></resources>";
  EXPECT_EQ(what_of([&] { kit::resources::load(ok); }), "(no error)");
}

// ----------------------------------------------------------- preferences

TEST_F(env, Preference_arrays_survive_a_restart_with_their_length) {
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* a = root->array("WinPos", true);
  a->set_length(3);
  for (int i = 0; i < 3; i++) {
    a->at(i)->set_int("WinType", 10 + i);
    a->at(i)->set_text("WinFont", i == 1 ? "" : "family:x-size:" + std::to_string(i));
    a->at(i)->set_placement({i, 2 * i, 300 + i, 200, i == 2});
  }
  root->record("MainWin", true)->set_placement({10, 20, 640, 480, false});
  kit::shutdown();  // the program ends ...
  kit_test::start_kit(prefs);  // ... and starts again
  root = kit::prefs_root();
  int v = 0;
  ASSERT_TRUE(root->get_int("SavePos", &v));
  EXPECT_EQ(v, 1);
  a = root->array("WinPos", false);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->length(), 3);
  std::string t;
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(a->at(i)->get_int("WinType", &v));
    EXPECT_EQ(v, 10 + i);
    ASSERT_TRUE(a->at(i)->get_text("WinFont", &t));
    EXPECT_EQ(t, i == 1 ? "" : "family:x-size:" + std::to_string(i));
    kit::placement p;
    ASSERT_TRUE(a->at(i)->get_placement(&p));
    EXPECT_EQ(p.w, 300 + i);
    EXPECT_EQ(p.maximised, i == 2);
  }
  EXPECT_FALSE(a->at(0)->get_int("MemNum", &v));
  EXPECT_FALSE(a->at(0)->get_int("WinFont", &v));  // a text is no number
  kit::placement mp;
  ASSERT_TRUE(root->record("MainWin", false)->get_placement(&mp));
  EXPECT_EQ(mp.h, 480);
  EXPECT_EQ(root->record("NoSuch", false), nullptr);
  EXPECT_EQ(root->array("Devices", false), nullptr);
  // A shorter array drops the records past its end; 0 is a length too.
  a->set_length(1);
  kit::pref_array* dev = root->array("Devices", true);
  dev->set_length(0);
  kit::shutdown();
  kit_test::start_kit(prefs);
  root = kit::prefs_root();
  a = root->array("WinPos", false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->length(), 1);
  EXPECT_TRUE(has(what_of([&] { a->at(1); }), "WinPos"));
  a->set_length(3);  // old records never come back
  EXPECT_FALSE(a->at(2)->has("WinType"));
  ASSERT_NE(root->array("Devices", false), nullptr);
  EXPECT_EQ(root->array("Devices", false)->length(), 0);
  kit::prefs_flush();
  std::ifstream in(prefs);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(has(text.str(), "3\\WinType")) << text.str();
}

// A length written by hand may promise records the file does not have: the
// ones present are found without walking the length, and a limit holds.
TEST_F(env, Preference_arrays_list_the_records_present) {
  std::ofstream(prefs) << "[WinPos]\n1\\WinType=1\n4\\WinType=4\n1999999999\\WinType=9\n"
                          "x\\WinType=5\n07\\WinType=7\n2000000001\\WinType=2\nsize=2000000000\n";
  kit::shutdown();
  kit_test::start_kit(prefs);
  kit::pref_array* a = kit::prefs_root()->array("WinPos", false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->length(), 2000000000);
  // "x" and "07" name no record; 2000000001 lies past the length.
  EXPECT_EQ(a->present(100), (std::vector<int>{0, 3, 1999999998}));
  EXPECT_EQ(a->present(2), (std::vector<int>{0, 3}));
  int v = 0;
  ASSERT_TRUE(a->at(1999999998)->get_int("WinType", &v));
  EXPECT_EQ(v, 9);
  a->set_length(2);
  EXPECT_EQ(a->present(100), (std::vector<int>{0}));
}

// A file cut short (by a full disk, a crash in the middle of a copy) loses
// its end: the array's length, written after its records, and part of the
// last line. What can be read serves; the record the cut went through is
// left out whole (its last value is not the one written); the file as it
// was is kept beside it before anything can write over it, once for the
// same damage; a file read whole says nothing.
TEST_F(env, Preference_file_cut_short_serves_what_can_be_read_and_is_kept) {
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* a = root->array("WinPos", true);
  a->set_length(12);
  for (int i = 0; i < 12; i++) {
    a->at(i)->set_int("WinType", 10 + i);
    a->at(i)->set_placement({i, i, 100, 100, false});
  }
  kit::prefs_flush();
  kit::shutdown();
  kit_test::start_kit(prefs);
  EXPECT_EQ(kit::prefs_damage(), "");
  const std::string whole = read_text(prefs);
  ASSERT_TRUE(has(whole, "size=12\n")) << whole;
  // The store's order of the records, as the file has them: their keys
  // sorted as text, the length last.
  const size_t in_value = whole.find("3\\WinType=12\n");
  ASSERT_NE(in_value, std::string::npos) << whole;
  const struct {
    const char* what;
    size_t at;
    std::vector<int> present;
  } cuts[] = {
      // "3\WinType=1": record 3 (index 2) is left out.
      {"in a value", in_value + strlen("3\\WinType=1"), {0, 1, 9, 10, 11}},
      // All of record 3 there, the length gone.
      {"at a line's end", in_value + strlen("3\\WinType=12\n"), {0, 1, 2, 9, 10, 11}},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.what);
    kit::shutdown();
    const std::string cut = whole.substr(0, c.at);
    std::ofstream(prefs, std::ios::binary | std::ios::trunc) << cut;
    std::filesystem::remove(prefs + ".damaged");
    for (int start = 0; start < 2; start++) {
      kit_test::start_kit(prefs);
      // Kept once however often the program starts on it.
      EXPECT_EQ(kit::prefs_damage(), "The preference file was cut short: what could be read of it is used, "
                                     "and the file as it was is kept as " + prefs + ".damaged");
      EXPECT_EQ(read_text(prefs + ".damaged"), cut);
      EXPECT_FALSE(std::filesystem::exists(prefs + ".damaged-2"));
      kit::pref_array* b = kit::prefs_root()->array("WinPos", false);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->present(100), c.present);
      int v = 0;
      EXPECT_EQ(b->at(2)->get_int("WinType", &v), c.at != cuts[0].at);
      kit::shutdown();
      EXPECT_EQ(read_text(prefs), cut);  // nothing written meanwhile
    }
    // A damage of its own gets a copy of its own.
    std::ofstream(prefs, std::ios::binary | std::ios::trunc) << cut.substr(0, cut.size() - 1);
    kit_test::start_kit(prefs);
    EXPECT_EQ(read_text(prefs + ".damaged-2"), cut.substr(0, cut.size() - 1));
    kit::shutdown();
    std::filesystem::remove(prefs + ".damaged-2");
  }
  kit_test::start_kit(prefs);
}

TEST_F(env, Screenshot_writes_a_png_of_the_window) {
  kit::dialog* m = kit::dialog_load("Main");
  m->open();
  kit::process_events();
  std::string png = kit_test::test_path(".png");
  kit::screenshot(m, png);
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), m->frame()->size());
  kit::dialog* hidden = kit::dialog_load("About");
  hidden->destroy();
  EXPECT_TRUE(has(what_of([&] { kit::screenshot(hidden, png); }), "not on the screen"));
}
