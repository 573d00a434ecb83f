// List views: a table of text cells over a model, its ruler (the column
// header) and the in-cell editing field.
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include "gui/kit/kit_p.h"
#include "gui/kit/widgets_p.h"

namespace kit {

// ------------------------------------------------------------------ model

QVariant list_view::model::data(const QModelIndex& i, int role) const {
  // Cells lie row after row in one vector, so the cell at row r and column c is number r * ncols +
  // c: with 3 columns, row 2, column 1 is cells[7]. The cast to size_t comes before the
  // multiplication, so that a large table does not overflow int.
  int r = i.row(), c = i.column();
  if (r < 0 || r >= nrows || c < 0 || c >= ncols) return {};
  if (role == Qt::DisplayRole) return qs(cells[(size_t)r * ncols + c]);
  if (role == Qt::ForegroundRole && lv->on_cell_color) {
    cell_color cc;
    // This runs while the view paints, so an error may not go to a handler here. The hook is
    // dropped first, or each cell painted after this one would raise the error again; the handler
    // then gets it from a posted event.
    try {
      cc = lv->on_cell_color(lv, r, c);
    } catch (const error& e) {
      lv->on_cell_color = nullptr;
      hook_failed_later(e);
    }
    if (cc.valid) return qc(cc.c);
  }
  return {};
}

// The titles may be fewer than the columns, since set_columns does not touch them; a column past
// their end has an empty title.
QVariant list_view::model::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section < (int)titles.size() ? titles[section] : QString();
}

// Changed rows are gathered into one range, with -1 for none, and a single queued flush tells the
// view. Rows 7, 3 and 5 marked in one turn give one signal for rows 3 to 7, so filling a table
// cell by cell does not signal for each cell. With the model as its context, the queued call is
// dropped if the model is destroyed first.
void list_view::model::mark(int row) {
  if (dirty_top < 0 || row < dirty_top) dirty_top = row;
  if (row > dirty_bottom) dirty_bottom = row;
  if (!flush_posted) {
    flush_posted = true;
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
  }
}

void list_view::model::flush() {
  // The flag and the range are reset before the signal goes out, so that a row marked by a
  // receiver posts a flush of its own and is not lost.
  flush_posted = false;
  if (dirty_top < 0) return;
  // Rows may have been removed since they were marked. Rows 3 to 9 marked and the table then cut
  // to 5 rows gives 3 to 4; with no rows left both ends are -1 and nothing is sent.
  int top = std::min(dirty_top, nrows - 1), bottom = std::min(dirty_bottom, nrows - 1);
  dirty_top = dirty_bottom = -1;
  if (top < 0 || bottom < top) return;
  emit dataChanged(index(top, 0), index(bottom, ncols - 1), {Qt::DisplayRole});
}

// ------------------------------------------------------------------- view

table_view::table_view(list_view* lv) : lv_(lv) {}

// Offers the event to the program's hook; true means the hook took it, and the callers then leave
// out Qt's own handling: selection, current cell and the double click signal.
bool table_view::mouse(QMouseEvent* e, mouse_kind t) {
  if (!lv_->alive() || !lv_->on_mouse) return false;
  QPoint p = e->position().toPoint();
  QModelIndex i = indexAt(p);
  // Buttons are numbered 1 for the left, 2 for the right and 3 for the middle one; any other
  // button counts as 1. The position is in viewport coordinates, and row and column are -1 where
  // no cell lies.
  mouse_event m{t, p.x(), p.y(),
                e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 3 : 1,
                t == mouse_kind::double_click ? 2 : 1};
  m.row = i.isValid() ? i.row() : -1;
  m.col = i.isValid() ? i.column() : -1;
  // The hook is called through a copy, so that it may replace itself while it runs. If it raises
  // an error that the program's handler takes, the result is false and Qt handles the event as
  // usual.
  auto fn = lv_->on_mouse;
  return run_hook(false, [&] { return fn(lv_, m); });
}

void table_view::mousePressEvent(QMouseEvent* e) {
  if (!mouse(e, mouse_kind::press)) QTableView::mousePressEvent(e);
}
void table_view::mouseReleaseEvent(QMouseEvent* e) {
  if (!mouse(e, mouse_kind::release)) QTableView::mouseReleaseEvent(e);
}
void table_view::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!mouse(e, mouse_kind::double_click)) QTableView::mouseDoubleClickEvent(e);
}
// The base class goes first here and in scrollContentsBy: the editing field is placed by the
// cell's rectangle, which is right only once the view has its new size or offset.
void table_view::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  place_editor();
}
void table_view::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  place_editor();
}

// Does nothing unless a cell is being edited, so callers may use it after any change of geometry.
// The field is a child of the viewport, so the cell's rectangle serves as its geometry unchanged.
void table_view::place_editor() {
  if (!lv_->alive() || !lv_->editing()) return;
  int x, y, w, h;
  if (lv_->cell_rect(lv_->edit_row(), lv_->edit_col(), &x, &y, &w, &h))
    lv_->edit_field()->widget()->setGeometry(x, y, w, h);
}

// The cast is unchecked: it holds only for an item whose widget is a table_view, as
// build_list_view makes it.
static table_view* tv(const item* i) { return static_cast<table_view*>(i->widget()); }

// -------------------------------------------------------------- list view

void list_view::model::resize_rows(int n) {
  // Rows are added and removed at the end only, so the cells kept stay at their places in the
  // vector. Qt requires the change to lie between the begin and end calls, which keep its indexes
  // and selection in step.
  if (n > nrows) {
    beginInsertRows(QModelIndex(), nrows, n - 1);
    cells.resize((size_t)n * ncols);
    nrows = n;
    endInsertRows();
  } else if (n < nrows) {
    beginRemoveRows(QModelIndex(), n, nrows - 1);
    cells.resize((size_t)n * ncols);
    nrows = n;
    endRemoveRows();
  }
}

void list_view::model::resize_cols(int n) {
  if (n == ncols) return;
  // The row length is part of each cell's place, so another column count means a new vector. Going
  // from 3 columns to 2, the first cell of row 1 moves from number 3 to number 2; texts of columns
  // cut off are dropped.
  std::vector<std::string> c2((size_t)nrows * n);
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < std::min(n, ncols); c++)
      c2[(size_t)r * n + c] = std::move(cells[(size_t)r * ncols + c]);
  if (n > ncols) {
    beginInsertColumns(QModelIndex(), ncols, n - 1);
    cells = std::move(c2);
    ncols = n;
    endInsertColumns();
  } else {
    beginRemoveColumns(QModelIndex(), n, ncols - 1);
    cells = std::move(c2);
    ncols = n;
    endRemoveColumns();
  }
}

void list_view::set_rows(int n) {
  n = std::max(0, n);
  // The edit ends while its cell still exists; afterwards the field would lie over a row that is
  // gone. set_columns does the same for its column.
  if (editing() && edit_row_ >= n) end_edit();
  model_->resize_rows(n);
}

int list_view::rows() const { return model_->nrows; }

void list_view::set_columns(int n) {
  // A list keeps at least one column, whatever is asked for.
  n = std::max(1, n);
  if (editing() && edit_col_ >= n) end_edit();
  model_->resize_cols(n);
}

int list_view::columns() const { return model_->ncols; }

void list_view::set_cell(int row, int col, const std::string& t) {
  if (row < 0 || col < 0 || col >= model_->ncols) return;
  // Writing below the last row makes the list longer: row 9 in a list of 4 rows makes it 10. A
  // column outside the list is ignored instead. The reference to the cell is taken after this, as
  // growing the vector may move its texts.
  if (row >= model_->nrows) set_rows(row + 1);
  std::string& cell = model_->cells[(size_t)row * model_->ncols + col];
  // The same text again marks nothing, so a program may rewrite a whole table and only rows that
  // differ are signalled.
  if (cell == t) return;
  cell = t;
  model_->mark(row);
}

// The reference is into the model's vector: it must not be kept over a change of rows or columns.
// Outside the table it refers to a lasting empty string.
const std::string& list_view::cell(int row, int col) const {
  static const std::string none;
  if (row < 0 || col < 0 || row >= model_->nrows || col >= model_->ncols) return none;
  return model_->cells[(size_t)row * model_->ncols + col];
}

void list_view::clear() { set_rows(0); }

void list_view::set_column_width(int col, int w) {
  // While quiet_ is set, the ruler's on_drag is not called, so the hook hears of widths dragged by
  // the user and not of those set here. The former value is put back, not false, so that an outer
  // call stays quiet.
  bool q = ruler_ ? ruler_->quiet_ : false;
  if (ruler_) ruler_->quiet_ = true;
  tv(this)->horizontalHeader()->resizeSection(col, std::max(1, w));
  if (ruler_) ruler_->quiet_ = q;
  // The resize signal places the field only in a list with a ruler item; this call covers the
  // others.
  tv(this)->place_editor();
}
int list_view::column_width(int col) const { return tv(this)->horizontalHeader()->sectionSize(col); }

void list_view::set_row_height(int h) {
  auto* vh = tv(this)->verticalHeader();
  // Qt holds the default height to at least the minimum, which a style may set higher than the
  // height asked for, so the minimum is lowered first.
  vh->setMinimumSectionSize(1);
  vh->setDefaultSectionSize(std::max(1, h));
  tv(this)->place_editor();
}
int list_view::row_height() const { return tv(this)->verticalHeader()->defaultSectionSize(); }

int list_view::cell_margin() const {
  // This is the margin Qt's standard item drawing leaves on each side of a cell's text.
  return tv(this)->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tv(this)) + 1;
}
int list_view::visible_rows() const {
  // Counts whole rows: a viewport 95 high with rows of 20 gives 4. It is at least 1, so a caller
  // may page or divide by it.
  return std::max(1, tv(this)->viewport()->height() / std::max(1, row_height()));
}
void list_view::set_scroll_bars(bool on) {
  Qt::ScrollBarPolicy p = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  tv(this)->setHorizontalScrollBarPolicy(p);
  tv(this)->setVerticalScrollBarPolicy(p);
}
int list_view::view_width() const { return tv(this)->viewport()->width(); }
int list_view::view_height() const { return tv(this)->viewport()->height(); }

void list_view::scroll_to(int row, int col) {
  // A negative column is taken as the first; a row outside the list scrolls nowhere.
  QModelIndex i = model_->index(row, std::max(0, col));
  if (i.isValid()) tv(this)->scrollTo(i);
}

int list_view::current_row() const {
  QModelIndex i = tv(this)->currentIndex();
  return i.isValid() ? i.row() : -1;
}
int list_view::current_col() const {
  QModelIndex i = tv(this)->currentIndex();
  return i.isValid() ? i.column() : -1;
}
void list_view::set_current(int row, int col) {
  QModelIndex i = model_->index(row, col);
  // NoUpdate moves the current cell and leaves the selection as it is.
  tv(this)->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  if (i.isValid()) tv(this)->scrollTo(i);
}

void list_view::set_selection_mode(selection_mode m) {
  tv(this)->setSelectionMode(m == selection_mode::none     ? QAbstractItemView::NoSelection
                             : m == selection_mode::single ? QAbstractItemView::SingleSelection
                                                           : QAbstractItemView::ExtendedSelection);
}
void list_view::select_cell(int row, int col, bool on) {
  // This goes to the selection model directly, past the view's selection mode. The change is
  // signalled all the same, so the on_select hook may refuse a cell selected here.
  QModelIndex i = model_->index(row, col);
  if (i.isValid())
    tv(this)->selectionModel()->select(i, on ? QItemSelectionModel::Select
                                             : QItemSelectionModel::Deselect);
}
bool list_view::cell_selected(int row, int col) const {
  QModelIndex i = model_->index(row, col);
  return i.isValid() && tv(this)->selectionModel()->isSelected(i);
}
std::vector<std::pair<int, int>> list_view::selected_cells() const {
  std::vector<std::pair<int, int>> v;
  for (const QModelIndex& i : tv(this)->selectionModel()->selectedIndexes())
    v.push_back({i.row(), i.column()});
  // Qt lists the cells by the ranges they were selected in; sorting gives them by row and then by
  // column.
  std::sort(v.begin(), v.end());
  return v;
}
void list_view::clear_selection() { tv(this)->selectionModel()->clearSelection(); }

void list_view::begin_edit(int row, int col) {
  if (row < 0 || col < 0 || row >= rows() || col >= columns()) return;
  // The position is set first, because place_editor does nothing until editing() is true. An edit
  // already open is not ended: the one field moves to the new cell and takes its text.
  edit_row_ = row;
  edit_col_ = col;
  edit_->set_text(cell(row, col));
  edit_->select_all();
  static_cast<field_edit*>(edit_->widget())->fresh = true;
  tv(this)->place_editor();
  edit_->widget()->show();
  edit_->widget()->setFocus(Qt::OtherFocusReason);
}
void list_view::end_edit() {
  if (edit_row_ < 0) return;
  // Cleared before the focus moves, so that code run by the focus change finds no edit open, and a
  // second end_edit from there returns at once.
  edit_row_ = edit_col_ = -1;
  // The focus goes back to the list: hiding a focused field would pass it
  // on along the focus chain, which may scroll the list under the pointer.
  if (edit_->widget()->hasFocus()) tv(this)->setFocus(Qt::OtherFocusReason);
  edit_->widget()->hide();
  edit_->widget()->clearFocus();
}
bool list_view::editing() const { return edit_row_ >= 0; }
int list_view::edit_row() const { return edit_row_; }
int list_view::edit_col() const { return edit_col_; }
field* list_view::edit_field() const { return edit_; }

std::pair<int, int> list_view::cell_at(int x, int y) const {
  QModelIndex i = tv(this)->indexAt(QPoint(x, y));
  return i.isValid() ? std::pair<int, int>{i.row(), i.column()} : std::pair<int, int>{-1, -1};
}
bool list_view::cell_rect(int row, int col, int* x, int* y, int* w, int* h) const {
  QModelIndex i = model_->index(row, col);
  if (!i.isValid()) return false;
  QRect r = tv(this)->visualRect(i);
  // Clips the cell to the viewport's width, but not its height. In a viewport 200 wide, a cell at
  // 150 of width 100 gives a width of 50. One scrolled wholly out sideways leaves an empty
  // rectangle, which the lower limits below make 1 by 1.
  r = r.intersected(QRect(0, r.y(), tv(this)->viewport()->width(), r.height()));
  *x = r.x();
  *y = r.y();
  *w = std::max(1, r.width());
  *h = std::max(1, r.height());
  return true;
}

// Mouse events as the display server delivers them: a press or double
// click goes to the widget under the point (the in-cell field when it lies
// there), a release to the widget that took the press.
static void click_at(QWidget* vp, QPoint p, bool twice, QPoint release_at) {
  QWidget* grab = vp;
  auto target = [&](QPoint at) {
    QWidget* c = vp->childAt(at);
    return c && c->isVisible() ? c : vp;
  };
  auto send = [&](QEvent::Type t, QPoint at, Qt::MouseButtons b) {
    // A press or double click picks its widget anew; a release keeps the last one, even when its
    // point lies elsewhere. The local position is then in that widget's coordinates, the global
    // one from the viewport.
    if (t != QEvent::MouseButtonRelease) grab = target(at);
    QPoint local = grab == vp ? at : grab->mapFrom(vp, at);
    QMouseEvent e(t, local, vp->mapToGlobal(at), Qt::LeftButton, b, Qt::NoModifier);
    QCoreApplication::sendEvent(grab, &e);
  };
  send(QEvent::MouseButtonPress, p, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, release_at, Qt::NoButton);
  // A double click is press, release, double click, release, as Qt delivers it. The last release
  // is at the point pressed; release_at serves only the first.
  if (twice) {
    send(QEvent::MouseButtonDblClick, p, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, p, Qt::NoButton);
  }
}
// The centre of the part of a cell that shows (a wide cell runs past the
// viewport).
static bool shown_centre(list_view* lv, int row, int col, QPoint* c) {
  QModelIndex i = lv->data_model()->index(row, col);
  if (!i.isValid()) return false;
  // Scrolling comes before the rectangle is asked for, since it moves the cell. A cell from 0 to
  // 500 in a viewport 200 wide then gives a centre near 99, a point that can be clicked.
  tv(lv)->scrollTo(i);
  QRect r = tv(lv)->visualRect(i).intersected(tv(lv)->viewport()->rect());
  if (r.isEmpty()) return false;
  *c = r.center();
  return true;
}
void list_view::user_click(int row, int col) {
  QPoint c;
  if (shown_centre(this, row, col, &c)) click_at(tv(this)->viewport(), c, false, c);
}
void list_view::user_double_click(int row, int col) {
  QPoint c;
  if (shown_centre(this, row, col, &c)) click_at(tv(this)->viewport(), c, true, c);
}
// The offset is in pixels from the centre of the cell's visible part; the release may fall on
// another cell or outside the list.
void list_view::user_press_release(int row, int col, int dx, int dy) {
  QPoint c;
  if (shown_centre(this, row, col, &c)) click_at(tv(this)->viewport(), c, false, c + QPoint(dx, dy));
}

// ------------------------------------------------------------------ ruler

static QHeaderView* hv(const item* i) { return static_cast<QHeaderView*>(i->widget()); }
int ruler::columns() const { return defined_; }
std::string ruler::title(int col) const {
  auto& t = list_->model_->titles;
  return col >= 0 && col < (int)t.size() ? ss(t[col]) : "";
}
void ruler::set_title(int col, const std::string& t) {
  if (col < 0) return;
  auto& v = list_->model_->titles;
  // A title may be set for a column the list does not have yet: the titles between are filled with
  // empty ones, and the column shows its title once it exists.
  if ((int)v.size() <= col) v.resize(col + 1);
  v[col] = qs(t);
  emit list_->model_->headerDataChanged(Qt::Horizontal, col, col);
}
int ruler::column_width(int col) const { return hv(this)->sectionSize(col); }
// Goes through the list, so on_drag is not called, unlike for user_drag.
void ruler::set_column_width(int col, int w) { list_->set_column_width(col, w); }
int ruler::title_width(int col) const { return hv(this)->sectionSizeHint(col); }

void ruler::user_drag(int col, int w) {
  QHeaderView* h = hv(this);
  QWidget* vp = h->viewport();
  // The edge is the last pixel of the section, where the header takes hold of it for resizing. A
  // section at 100, 80 wide, has its edge at 179; dragging it to a width of 120 ends at 219. The
  // end point is worked out before the press, from the width at that time.
  int edge = h->sectionViewportPosition(col) + h->sectionSize(col) - 1;
  int y = vp->height() / 2;
  auto send = [&](QEvent::Type t, int x, Qt::MouseButton b, Qt::MouseButtons bs) {
    QPoint p(x, y);
    QMouseEvent e(t, p, vp->mapToGlobal(p), b, bs, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &e);
  };
  int to = edge + (w - h->sectionSize(col));
  send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
  // A move names no button as its cause but has the left one held, as Qt has it in a real drag;
  // the header resizes on this event.
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// ---------------------------------------------------------------- builder

namespace {

// A ruler whose size hint is worked out once per look. Qt's header forgets
// its hint whenever its font, style or sections change and then shapes the
// title of every section again; a list view asks for it some ten times as
// it is built, shown and sized, and every window of a kind has the same
// titles in the same font. The hint depends on nothing else the look
// leaves out, so it is kept by that look for every ruler. The look is
// compared field by field: a text key of the font alone cost more than
// the rest of the look put together.
class ruler_header : public QHeaderView {
 public:
  explicit ruler_header(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
  QSize sizeHint() const override {
    QAbstractItemModel* m = model();
    if (!m) return QHeaderView::sizeHint();
    // The look is gathered in a member, whose vectors keep their memory from one call to the next.
    // It is mutable because sizeHint is const.
    look& k = asked_;
    k.font = font();
    k.style = style();
    k.align = int(defaultAlignment());
    const int n = count();
    k.titles.resize(n);
    k.hidden.assign(n, false);
    for (int i = 0; i < n; i++) {
      k.hidden[i] = isSectionHidden(i);
      k.titles[i] = m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    std::vector<look>& known = looks();
    // The list is short, so it is searched from end to end; Qt's costly hint is asked for only
    // when no look matches.
    for (const look& l : known)
      if (l.same(k)) return l.hint;
    k.hint = QHeaderView::sizeHint();
    // The whole list goes at once; the looks still in use come back one by one as they are asked
    // for. k is a member, not an element of the list, so clearing does not touch it.
    if (known.size() >= 64) known.clear();  // bounded: a few kinds of window and fonts
    known.push_back(k);
    return k.hint;
  }

 private:
  struct look {
    QFont font;
    const QStyle* style = nullptr;
    int align = 0;
    std::vector<QString> titles;
    std::vector<bool> hidden;
    QSize hint;
    // The hint is the result and is not compared. The cheap comparisons stand first and the font
    // last, so most differing looks are told apart early.
    bool same(const look& o) const {
      return style == o.style && align == o.align && hidden == o.hidden && titles == o.titles &&
             font == o.font;
    }
  };
  static std::vector<look>& looks() {
    static std::vector<look> v;
    return v;
  }
  mutable look asked_;
};

}  // namespace


// Builds the view and its model, then the list item, the hidden editing field and, if named, the
// ruler; the signals are connected last, so that the widths set while building reach no hook.
item* dialog_builder::build_list_view(const resources::node& c, item* parent) {
  auto* lv = new list_view;
  auto* t = new table_view(lv);
  // The rulers set before the model, the row header hidden: each change
  // after it makes the view lay out its headers again. The column header
  // the view made goes at the end of the turn, not here: each of its
  // widgets has a polish request pending, and removing a widget that has
  // one looks through every event pending, which a turn opening many
  // windows piles up. By the turn's end the window that took the ruler
  // has dropped those requests (dialog::open), so it goes without the look.
  QHeaderView* made = t->horizontalHeader();
  made->setParent(nullptr);
  made->deleteLater();
  t->setHorizontalHeader(new ruler_header(t));
  t->verticalHeader()->hide();
  lv->model_ = new list_view::model(lv);
  // The view owns the model, so the two are deleted together.
  lv->model_->setParent(t);
  std::vector<std::pair<std::string, int>> cols;
  int cw = char_unit_width();
  // A column's width is in pixels, or else in average characters: 12 chars at 7 pixels make 84. A
  // list without columns gets one untitled column, 30 characters wide by default.
  for (const auto& cc : c.children)
    if (cc->element == "col")
      cols.push_back({cc->text("title"),
                      cc->attr("width") ? cc->number("width", 80) : cc->number("chars", 10) * cw});
  if (cols.empty()) cols.push_back({"", c.number("chars", 30) * cw});
  // Columns and titles are filled in before the view has the model, so no change signals are
  // needed here.
  lv->model_->ncols = (int)cols.size();
  for (const auto& col : cols) lv->model_->titles.push_back(qs(col.first));
  t->setModel(lv->model_);
  t->setShowGrid(false);
  t->setWordWrap(false);
  t->setTextElideMode(Qt::ElideNone);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectItems);
  t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  t->verticalHeader()->hide();
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->verticalHeader()->setMinimumSectionSize(1);
  t->verticalHeader()->setDefaultSectionSize(QFontMetrics(t->font()).height() + 2);
  QHeaderView* h = t->horizontalHeader();
  h->setSectionResizeMode(QHeaderView::Interactive);
  h->setStretchLastSection(false);
  h->setHighlightSections(false);
  // The lower limit of 4 pixels keeps a column wide enough to be grabbed again; the widths below
  // and the size hint use the same limit.
  h->setMinimumSectionSize(4);
  h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (size_t i = 0; i < cols.size(); i++) h->resizeSection((int)i, std::max(4, cols[i].second));
  h->setVisible(c.attr("ruler") || c.flag("header", false));
  std::string sel = c.text("select", "single");
  lv->edit_ = nullptr;
  finish_item(lv, c, kind::list_view, parent, t);
  // Any other word in the resource means single selection.
  lv->set_selection_mode(sel == "none"     ? list_view::selection_mode::none
                         : sel == "multi" ? list_view::selection_mode::multi
                                          : list_view::selection_mode::single);
  // The row count serves the size hint alone and adds no rows to the model.
  int rows = c.number("rows", 10);
  int width = 0;
  for (const auto& col : cols) width += std::max(4, col.second);
  t->setProperty("kit_hint", QSize(c.attr("chars") ? c.number("chars", 30) * cw : width + 24,
                                   rows * t->verticalHeader()->defaultSectionSize() +
                                       (h->isVisible() ? h->sizeHint().height() : 0) + 6));

  // The in-cell editing field lies over the viewport, hidden until used.
  auto* f = new field;
  // The field is a child of the viewport, not of the view, so it shares the coordinates of the
  // cells and is clipped with them.
  auto* fe = new field_edit(f, t->viewport());
  fe->list_overlay = true;
  fe->hide();
  f->name_ = "";
  f->kind_ = kind::field;
  f->dialog_ = d;
  f->parent_ = lv;
  f->w_ = fe;
  kit_internal::add_item(d, f);
  // Both hooks pass the event on to the list's own hooks and do not end the edit: the field stays
  // open until end_edit is called.
  f->on_apply = [lv](field*) {
    if (lv->alive()) call_hook(lv->on_edit_apply, lv);
  };
  f->on_cancel = [lv](field*) {
    if (lv->alive()) call_hook(lv->on_edit_cancel, lv);
  };
  lv->edit_ = f;

  // The attribute gives the ruler item its name. The header flag alone shows the column titles
  // without an item, so such a list has no on_drag.
  if (c.attr("ruler")) {
    auto* r = new ruler;
    r->list_ = lv;
    r->defined_ = (int)cols.size();
    r->name_ = c.text("ruler");
    r->kind_ = kind::ruler;
    r->dialog_ = d;
    r->parent_ = lv;
    r->w_ = h;
    kit_internal::add_item(d, r);
    lv->ruler_ = r;
    // The editing field follows each width change, whether the user's or the program's; only the
    // hook is held back by quiet_.
    QObject::connect(h, &QHeaderView::sectionResized, [r, t](int col, int, int w) {
      t->place_editor();
      if (r->alive() && !r->quiet_) call_hook(r->on_drag, r, col, w);
    });
  }
  // Qt sends this from its own double click handling, so it does not come when on_mouse took the
  // event.
  QObject::connect(t, &QAbstractItemView::doubleClicked, [lv](const QModelIndex& i) {
    if (lv->alive()) call_hook(lv->on_double_click, lv, i.row(), i.column());
  });
  // Taking back a selection signals a change again; the shared flag makes the slot return at once
  // for changes it makes itself.
  auto guard = std::make_shared<bool>(false);
  QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [lv, t, guard](const QItemSelection& selected, const QItemSelection&) {
                     if (*guard || !lv->alive() || !lv->on_select) return;
                     QModelIndexList refuse;
                     auto fn = lv->on_select;
                     // Each newly selected cell is offered to the hook, and false refuses it.
                     // Refused cells are gathered first and deselected after the loop: of three
                     // selected with one refused, two stay. A hook that fails counts as agreeing,
                     // so its cell stays selected.
                     for (const QModelIndex& i : selected.indexes())
                       if (!run_hook(true, [&] { return fn(lv, i.row(), i.column()); }))
                         refuse.push_back(i);
                     *guard = true;
                     for (const QModelIndex& i : refuse)
                       t->selectionModel()->select(i, QItemSelectionModel::Deselect);
                     *guard = false;
                   });
  return lv;
}

}  // namespace kit
