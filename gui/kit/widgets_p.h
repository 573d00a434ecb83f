// The Qt widgets the kit's items are made of.
#pragma once
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPlainTextEdit>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <string>
#include <unordered_map>

#include "gui/kit/kit_p.h"

namespace kit {

QSize hinted(const QWidget* w, QSize base);

// A dialog of no registered class.
struct dialog_plain : dialog {};

// Watches a dialog's frame for close requests, first shows, resizes,
// moves and activation.
class frame_filter : public QObject {
 public:
  frame_filter(dialog* d, QObject* parent);
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  dialog* d_;
};

// A document window's frame. Each time the area activates a window it
// works out the title bar of every other frame, and with it each title
// shaped and cut to the bar's width: a cost per window open for every
// window that took the keyboard. The frame keeps its title from the area's
// own copy, which stays empty, and the kit's style draws the title, cut
// once per title and width (fitted_title). A frame maximised, or whose
// title marks changes ("[*]"), hands its title to the area as before: the
// area then shows it in the main window's title and marks it itself.
class doc_frame : public QMdiSubWindow {
 public:
  explicit doc_frame(Qt::WindowFlags flags) : QMdiSubWindow(nullptr, flags) {}
  // The title cut to fit `width` pixels in the font of `fm`.
  const QString& fitted_title(const QFontMetrics& fm, const QFont& font, int width);
  bool area_has_title() const { return area_has_title_; }

 protected:
  bool event(QEvent* e) override;

 private:
  bool area_has_title_ = false;
  QString fitted_, fitted_from_;
  QFont fitted_font_;
  int fitted_width_ = -1;
};

// The main window's document area. Qt's area brings a window to the front
// whenever it activates it or ends its activation, also when the main
// window or the program gains or loses the keyboard (a notice comes and
// goes, the user turns to another program and back) and when the main
// window gives the keyboard back to the window that had it. Here the
// active window is the one with the keyboard, which need not be the front
// one: those changes leave the stacking as it was.
using stacking_snapshot = QList<QPointer<QMdiSubWindow>>;
class doc_area_widget : public QMdiArea {
 public:
  void watch(QMdiSubWindow* s);  // a window it has just taken

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // The stacking before the main window gave the keyboard back to one of
  // the windows, until that window's activation.
  stacking_snapshot restoring_;

 public:
  // doc_area::hold_activation: the holds standing, and the window opened
  // last meanwhile (none once one was raised on purpose after it).
  int held_ = 0;
  QPointer<QMdiSubWindow> held_last_;
  // The kit is about to make the window holding the area smaller, as the
  // window manager's frame takes room from the place the program gave it,
  // or made it larger, which the window manager may not grant: the windows
  // whole in the view of this size stay whole in a smaller one.
  void keep_whole_from(QSize view) { keep_whole_from_ = view; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QSize keep_whole_from_;
};

class field_edit : public QLineEdit {
 public:
  field_edit(field* f, QWidget* parent);
  QSize sizeHint() const override { return hinted(this, QLineEdit::sizeHint()); }
  // The in-cell field of a list view: a double click that lands on it
  // before anything was typed is the list's (the field came up under the
  // pointer with the first click), and goes to the list with its release.
  bool list_overlay = false;
  bool fresh = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void pass_to_list(QMouseEvent* e);
  field* f_;
  bool passing_ = false;
};

class row_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;
  int h_ = 0;
};

class list_widget : public QListWidget {
 public:
  list_widget(list* l, QWidget* parent);
  QSize sizeHint() const override;

 private:
  list* l_;
};

class text_edit : public QPlainTextEdit {
 public:
  QSize sizeHint() const override { return hinted(this, QPlainTextEdit::sizeHint()); }
};

class canvas_widget : public QWidget {
 public:
  canvas_widget(canvas* c, QWidget* parent);
  QSize sizeHint() const override;
  color fg_ = black, bg_ = white;
  // Texts laid out before: a canvas paints the same rows again and again
  // (every busy and idle turn of its window), and laying a row out costs
  // far more than drawing it.
  const QStaticText& laid_out(const char* s, size_t n);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void mouse(QMouseEvent* e, mouse_kind t);
  canvas* c_;
  std::unordered_map<std::string, QStaticText> texts_;
  std::string key_;
};

// The cells of a list view, row-major. Painting asks only for the cells
// on screen; changes are announced once per turn of the loop.
struct list_view::model : QAbstractTableModel {
  list_view* lv;
  int nrows = 0, ncols = 1;
  std::vector<std::string> cells;
  int dirty_top = -1, dirty_bottom = -1;
  bool flush_posted = false;

  explicit model(list_view* v) : lv(v) {}
  int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : nrows; }
  int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : ncols; }
  QVariant data(const QModelIndex& i, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void mark(int row);
  void flush();
  void resize_rows(int n);
  void resize_cols(int n);
  std::vector<QString> titles;
};

class table_view : public QTableView {
 public:
  explicit table_view(list_view* lv);
  QSize sizeHint() const override { return hinted(this, QTableView::sizeHint()); }
  void place_editor();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  bool mouse(QMouseEvent* e, mouse_kind t);
  list_view* lv_;
};

}  // namespace kit
