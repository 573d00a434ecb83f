// Dialogs and windows built from their resource, their items, menus and
// the document area.
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/kit/kit_p.h"
#include "gui/kit/widgets_p.h"

namespace kit {

// ------------------------------------------------------------ frame notes

frame_filter::frame_filter(dialog* d, QObject* parent) : QObject(parent), d_(d) {
  setObjectName("kit_frame_filter");
}

// Takes the note watcher off a frame (when the dialog moves between the
// document area and the desktop).
static void drop_frame_filter(QWidget* frame) {
  if (QObject* f = frame->findChild<QObject*>("kit_frame_filter", Qt::FindDirectChildrenOnly)) {
    frame->removeEventFilter(f);
    delete f;
  }
}

bool frame_filter::eventFilter(QObject* o, QEvent* e) {
  if (!d_->alive() || o != d_->frame()) return false;
  switch (e->type()) {
    case QEvent::Close:
      e->ignore();
      if (d_->on_note)
        kit_internal::note(d_, dialog_note::close_request);
      else
        kit_internal::close_protocol(d_, nullptr);
      return true;
    case QEvent::Show:
      kit_internal::show_held_title(d_);
      kit_internal::note(d_, dialog_note::shown_first);
      break;
    case QEvent::Resize:
      kit_internal::frame_onto_screen(d_, false);
      kit_internal::note(d_, dialog_note::resized);
      break;
    case QEvent::Move:
      kit_internal::frame_onto_screen(d_, false);
      kit_internal::note(d_, dialog_note::moved);
      break;
    case QEvent::WindowActivate:
      kit_internal::frame_onto_screen(d_, false);
      kit_internal::note(d_, dialog_note::activated);
      break;
    case QEvent::Paint:
      kit_internal::frame_onto_screen(d_, false);
      break;
    case QEvent::KeyPress: {
      // What no item took: Escape closes the dialog as its Cancel would,
      // Return presses its default button wherever the keyboard is (a
      // toggle, a list).
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier)
        return kit_internal::escape(d_);
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
          (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        button* b = kit_internal::default_button(d_);
        if (!b || !b->enabled() || !b->visible()) return false;
        b->activate();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void kit_internal::note(dialog* d, dialog_note n) {
  if (n == dialog_note::shown_first) {
    if (d->shown_once_) return;
    d->shown_once_ = true;
  }
  call_hook(d->on_note, d, n);
}

void kit_internal::set_frame_filter(dialog* d, QWidget* frame) {
  auto* f = new frame_filter(d, frame);
  frame->installEventFilter(f);
}

QWidget*& kit_internal::sub(dialog* d) { return d->sub_; }
bool& kit_internal::modal_active(dialog* d) { return d->modal_active_; }

void kit_internal::add_item(dialog* d, item* it) { d->items_.push_back(it); }

void kit_internal::drop_item(dialog* d, item* it) {
  auto& v = d->items_;
  for (size_t i = 0; i < v.size(); i++)
    if (v[i] == it) {
      v.erase(v.begin() + i);
      break;
    }
  d->dropped_.push_back(it);
  it->kill();
}

button* kit_internal::default_button(dialog* d) {
  button* first_ok = nullptr;
  for (item* it : d->items_)
    if (auto* b = dynamic_cast<button*>(it)) {
      auto* pb = qobject_cast<QPushButton*>(b->widget());
      if (pb && pb->isDefault()) return b;
      if (!first_ok && b->role() == role::ok) first_ok = b;
    }
  return first_ok;
}

bool kit_internal::escape(dialog* d) {
  button* found = nullptr;
  int buttons = 0;
  for (role r : {role::cancel, role::close})
    for (item* it : d->items_)
      if (auto* b = dynamic_cast<button*>(it)) {
        if (r == role::cancel) buttons++;
        if (!found && b->role() == r && b->enabled() && b->visible()) found = b;
      }
  if (!found && d->class_ == "notice" && buttons == 1)
    for (item* it : d->items_)
      if (auto* b = dynamic_cast<button*>(it)) found = b;
  if (!found) return false;
  found->activate();
  return true;
}

void kit_internal::end_modal(dialog* d, button* b) {
  if (!d->modal_active_) return;
  d->modal_result_ = b;
  d->modal_active_ = false;
  if (d->modal_loop_) d->modal_loop_->quit();
}

bool kit_internal::close_protocol(dialog* d, button* b) {
  if (d->on_close) {
    auto fn = d->on_close;
    if (run_hook(false, [&] { return fn(d); })) return false;  // refused
  }
  if (d->frame()) d->frame()->hide();
  end_modal(d, b);
  return true;
}

// ---------------------------------------------------------------- dialogs

dialog::dialog() = default;

dialog::~dialog() {
  kill();
  kit_internal::unregister_window(this);
  for (item* it : items_) delete it;
  for (item* it : dropped_) delete it;
}

QWidget* dialog::frame() const { return sub_ ? sub_ : widget_; }

item* dialog::find(const std::string& path) const {
  const item* scope = nullptr;
  size_t p = 0;
  while (true) {
    size_t q = path.find('/', p);
    std::string seg = path.substr(p, q == std::string::npos ? std::string::npos : q - p);
    item* best = nullptr;
    int best_depth = 1 << 30;
    for (item* it : items_) {
      if (it->name() != seg) continue;
      int depth = 0;
      bool inside = scope == nullptr;
      for (item* a = it->parent_; a; a = a->parent_) {
        if (a == scope) inside = true;
        if (!inside) depth++;
      }
      if (!inside) continue;
      if (scope) {
        depth = 0;
        for (item* a = it->parent_; a && a != scope; a = a->parent_) depth++;
      }
      if (depth < best_depth) {
        best = it;
        best_depth = depth;
      }
    }
    if (!best || q == std::string::npos) return best;
    scope = best;
    p = q + 1;
  }
}

item* dialog::item_at(const std::string& path) const {
  if (item* it = find(path)) return it;
  size_t slash = path.rfind('/');
  std::string where = slash == std::string::npos
                          ? std::string("")
                          : " in group \"" + path.substr(0, slash) + "\"";
  throw error("resource " + resource_ + ": dialog \"" + name_ + "\" has no item \"" +
                  path.substr(slash == std::string::npos ? 0 : slash + 1) + "\"" + where,
              __FILE__, __LINE__, dialog_serial(this));
}

void dialog::set_title(const std::string& t) {
  auto held = app().held_titles.find(this);
  if (held != app().held_titles.end())
    held->second = t;
  else if (widget_)
    widget_->setWindowTitle(qs(t));
}
std::string dialog::title() const {
  auto held = app().held_titles.find(this);
  if (held != app().held_titles.end()) return held->second;
  return widget_ ? ss(widget_->windowTitle()) : "";
}
void kit_internal::show_held_title(dialog* d) {
  auto held = app().held_titles.find(d);
  if (held == app().held_titles.end() || app().opening == d) return;
  std::string t = std::move(held->second);
  app().held_titles.erase(held);
  if (d->widget_) d->widget_->setWindowTitle(qs(t));
}

// A document window that becomes the active one comes to the front; the
// document area then also brings forward the window that was active
// before. Only the window itself moves: the others keep their order.
static void to_front_alone(dialog* d, const std::vector<dialog*>& before) {
  doc_area* a = d->area();
  if (!a) return;
  std::vector<dialog*> order;
  for (dialog* o : before)
    if (o != d) order.push_back(o);
  // Each window raised costs the area work over all of them: where the
  // others kept their order, raising this one alone is enough.
  std::vector<dialog*> others;
  for (dialog* o : a->stacking())
    if (o != d) others.push_back(o);
  if (others == order) {
    a->restack({d});
    return;
  }
  order.push_back(d);
  a->restack(order);
}

// A window opened inside a turn of the loop (a command file's lines or a
// layout's records run many to a turn) leaves behind what the loop would
// serve at the turn's end: a polish request posted for each of its widgets
// as it was made, and the zero-time timers its list views start as they
// are set up. The toolkit looks through every request pending whenever it
// posts or drops one for a widget that has one, and through every timer
// whenever it starts or stops one, so that with these piling up a turn
// opening N windows cost N squared. The window serves its own at once:
// polished as the request would have it, and each such timer's work done
// as the loop would do it when it fires. Drawing and layout requests still
// wait for the turn's end.
static void settle(QWidget* f) {
  // Polished whole, hidden parts too, as the requests would have it; the
  // requests pending are then this window's (the one made before it
  // settled in turn), looked for in one pass.
  f->ensurePolished();
  QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
  auto* timers = QAbstractEventDispatcher::instance();
  if (!timers) return;
  for (QAbstractItemView* w : f->findChildren<QAbstractItemView*>()) {
    for (const QAbstractEventDispatcher::TimerInfo& t : timers->registeredTimers(w)) {
      if (t.interval != 0) continue;
      QTimerEvent e(t.timerId);
      QCoreApplication::sendEvent(w, &e);
    }
  }
}

void dialog::open() {
  QWidget* f = frame();
  if (!f || !alive()) return;
  if (!sub_) f->setWindowModality(input_modal_ || modal_active_ ? Qt::ApplicationModal
                                                                : Qt::NonModal);
  if (!sub_) {
    f->show();
    return;
  }
  bool was_open = f->isVisible();
  // The area activates a window it shows only when the window is
  // sensitive. The frame alone is marked insensitive for the moment: its
  // items keep their state and hear of nothing.
  auto* held = area_ ? static_cast<doc_area_widget*>(area_->widget()) : nullptr;
  bool quiet = !was_open && held && held->held_ && f->isEnabled();
  // Shown without an activation, it moves no other window: the stacking
  // need not be read (over all the windows) before and after.
  std::vector<dialog*> before = area_ && !quiet ? area_->stacking() : std::vector<dialog*>{};
  if (quiet) f->setAttribute(Qt::WA_Disabled, true);
  // The frame works its parts out again as it is shown: its title comes
  // once that is done.
  app().opening = this;
  widget_->show();
  f->show();
  app().opening = nullptr;
  if (quiet) {
    f->setAttribute(Qt::WA_Disabled, false);
    held->held_last_ = static_cast<QMdiSubWindow*>(sub_);
    f->raise();
  } else if (!was_open) {
    to_front_alone(this, before);
  }
  if (app().held_titles.count(this)) {
    // Its polish and layout, which the loop would bring before the first
    // paint, work the frame's parts out again too: now, before the title.
    QCoreApplication::sendPostedEvents(widget_, 0);
    QCoreApplication::sendPostedEvents(f, 0);
  }
  kit_internal::show_held_title(this);
  if (!was_open) settle(f);
}

void dialog::close() {
  if (frame()) frame()->hide();
  kit_internal::end_modal(this, nullptr);
}

bool dialog::is_open() const { return frame() && frame()->isVisible(); }

// The area activates a window by deactivating every other one, and each
// of those asks for its frame to be painted again, though only the frame
// of the window active before changes its look: every turn that gave a
// window the keyboard repainted each frame in sight and cost more with
// each window open. The frames that keep their look ignore those requests
// for the moment. Not while a window is minimised or maximised: the area
// then also moves windows (and shows the new one maximised).
class frames_kept_still {
 public:
  frames_kept_still(QMdiArea* a, QWidget* coming) {
    if (!a || a->activeSubWindow() == coming) return;  // nothing to deactivate
    const QList<QMdiSubWindow*> subs = a->subWindowList();
    for (QMdiSubWindow* s : subs)
      if (s->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) return;
    for (QMdiSubWindow* s : subs)
      if (s != coming && s->isVisible() && s->windowState() == Qt::WindowNoState &&
          !s->testAttribute(Qt::WA_UpdatesDisabled)) {
        s->setAttribute(Qt::WA_UpdatesDisabled, true);
        kept_.push_back(s);
      }
  }
  ~frames_kept_still() {
    for (QMdiSubWindow* s : kept_) s->setAttribute(Qt::WA_UpdatesDisabled, false);
  }
  frames_kept_still(const frames_kept_still&) = delete;
  frames_kept_still& operator=(const frames_kept_still&) = delete;

 private:
  std::vector<QMdiSubWindow*> kept_;  // deleted later, not meanwhile
};

void dialog::raise() {
  QWidget* f = frame();
  if (!f) return;
  std::vector<dialog*> before = area_ ? area_->stacking() : std::vector<dialog*>{};
  f->show();
  f->raise();
  if (sub_) {
    if (area_) {
      auto* a = static_cast<doc_area_widget*>(area_->widget());
      {
        frames_kept_still still(a, sub_);
        a->setActiveSubWindow(static_cast<QMdiSubWindow*>(sub_));
      }
      a->held_last_ = nullptr;  // the end of a hold leaves the keyboard here
      to_front_alone(this, before);
    }
  } else {
    f->activateWindow();
  }
}

void dialog::destroy() {
  if (!alive()) return;
  kill();
  for (item* it : items_) it->kill();
  kit_internal::unregister_window(this);
  kit_internal::end_modal(this, nullptr);
  QWidget* f = frame();
  if (f) {
    f->hide();
    f->deleteLater();
  } else {
    delete this;  // the root window has no screen window
  }
}

static void park_keyboard(QWidget* going, QWidget* frame);
static void unpark_keyboard(QWidget* frame);

void dialog::set_sensitive(bool on) {
  if (!widget_) return;
  if (!on && sub_) park_keyboard(widget_, sub_);
  widget_->setEnabled(on);
  if (on && sub_) unpark_keyboard(sub_);
}
bool dialog::sensitive() const { return widget_ && widget_->isEnabled(); }

void dialog::set_input_modal(bool on) {
  input_modal_ = on;
  if (frame() && !sub_ && !frame()->isVisible())
    frame()->setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
}

void dialog::place(place_at h, place_at v, const dialog* ref) {
  QWidget* f = frame();
  if (!f) return;
  // A window not yet shown takes its natural size, unless the resource or
  // the code gave it one.
  if (!f->isVisible() && !shown_once_ && !(widget_ && widget_->property("kit_sized").toBool())) {
    f->adjustSize();
    // The toolkit keeps a window within two thirds of the screen here; the
    // natural size may take the whole of it.
    if (!sub_ && f->sizeHint().isValid()) {
      QScreen* s = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
      QSize room = s ? s->availableGeometry().size() : f->sizeHint();
      f->resize(f->sizeHint().expandedTo(f->size()).boundedTo(room));
    }
  }
  QRect r;
  if (ref && ref->frame()) {
    r = ref->frame()->geometry();
    if (!sub_ && ref->sub_) r.moveTopLeft(ref->frame()->mapToGlobal(QPoint(0, 0)));
  } else if (sub_ && area_) {
    r = static_cast<QMdiArea*>(area_->widget())->viewport()->rect();
  } else {
    QScreen* s = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
    r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  }
  QSize sz = f->frameGeometry().size();
  if (!f->isVisible()) sz = f->size();
  const int step = 24;
  auto pos = [&](place_at p, int start, int len, int size, int cur) {
    switch (p) {
      case place_at::start: return start;
      case place_at::centre: return start + (len - size) / 2;
      case place_at::end: return start + len - size;
      case place_at::offset: return start + step;
      case place_at::keep: break;
    }
    return cur;
  };
  int x = pos(h, r.x(), r.width(), sz.width(), f->x());
  int y = pos(v, r.y(), r.height(), sz.height(), f->y());
  f->move(std::max(x, sub_ ? 0 : r.x()), std::max(y, sub_ ? 0 : r.y()));
}

void dialog::fit_screen() {
  QWidget* f = frame();
  if (!f || sub_) return;
  QScreen* s = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QSize fit = f->size().boundedTo(s->availableGeometry().size()).expandedTo(f->minimumSize());
  if (fit != f->size()) f->resize(fit);
  frame_check_ = true;
}

placement dialog::get_placement() const {
  placement p;
  QWidget* f = frame();
  if (!f) return p;
  QRect g = sub_ ? f->geometry() : f->normalGeometry();
  if (!g.isValid()) g = f->geometry();
  p.x = g.x();
  p.y = g.y();
  p.w = g.width();
  p.h = g.height();
  p.maximised = f->isMaximized();
  return p;
}

void dialog::set_placement(const placement& p) {
  QWidget* f = frame();
  if (!f) return;
  if (p.w > 0 && p.h > 0) widget_->setProperty("kit_sized", true);
  if (sub_) {
    if (p.w > 0 && p.h > 0) f->resize(p.w, p.h);
    f->move(p.x, p.y);
  } else {
    // The inside, as get_placement reads it: a frame position would be
    // taken for the inside's while the window manager has not framed the
    // window yet, and the window would creep by its title bar each time.
    f->setGeometry(p.x, p.y, p.w > 0 ? p.w : f->width(), p.h > 0 ? p.h : f->height());
    frame_check_ = true;
    kit_internal::frame_onto_screen(this, true);
  }
  if (p.maximised) f->showMaximized();
}

// The views of the window f as they are now, its size about to be decided
// by the window manager: the windows whole in them stay whole in a smaller
// view that comes of its answer.
static void keep_views_whole(QWidget* f) {
  for (doc_area_widget* a : f->findChildren<doc_area_widget*>())
    a->keep_whole_from(a->viewport()->size());
}

// Placed by its inside, a window may have its title bar above the screen
// once framed: the frame goes onto the screen's free area, its top-left
// corner first. Done once the frame is known (Qt learns it only after the
// window manager framed the window).
void kit_internal::frame_onto_screen(dialog* d, bool now) {
  QWidget* f = d->frame();
  if (!d->frame_check_ || !f || d->sub_ || !f->isVisible() || f->isMaximized()) return;
  QRect outer = f->frameGeometry(), inner = f->geometry();
  if (outer == inner) return;  // not framed yet, or no window manager
  d->frame_check_ = false;
  QScreen* s = QGuiApplication::screenAt(outer.center());
  if (!s) s = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect a = s->availableGeometry();
  // A frame larger than the area: the inside smaller, as far as it may be.
  QRect to = inner;
  to.setWidth(std::max(std::min(inner.width(), a.width() - (outer.width() - inner.width())),
                       f->minimumWidth()));
  to.setHeight(std::max(std::min(inner.height(), a.height() - (outer.height() - inner.height())),
                        f->minimumHeight()));
  outer.setSize(outer.size() - inner.size() + to.size());
  int dx = 0, dy = 0;
  if (outer.right() > a.right()) dx = a.right() - outer.right();
  if (outer.left() + dx < a.left()) dx = a.left() - outer.left();
  if (outer.bottom() > a.bottom()) dy = a.bottom() - outer.bottom();
  if (outer.top() + dy < a.top()) dy = a.top() - outer.top();
  if (!dx && !dy && to.size() == inner.size()) return;
  to.translate(dx, dy);
  if (to.width() < inner.width() || to.height() < inner.height()) keep_views_whole(f);
  if (now) {
    f->setGeometry(to);
    return;
  }
  // Not from inside the event that told: the window moves after it.
  QPointer<QWidget> guard(f);
  QTimer::singleShot(0, f, [guard, to] {
    if (guard) guard->setGeometry(to);
  });
}

placement dialog::outer_placement() const {
  placement p = get_placement();
  QWidget* f = frame();
  if (!f || sub_) return p;
  QRect g = f->frameGeometry();
  p.x = g.x();
  p.y = g.y();
  p.w = g.width();
  p.h = g.height();
  return p;
}

void dialog::resize(int w, int h) {
  if (widget_) widget_->setProperty("kit_sized", true);
  if (frame()) frame()->resize(std::max(1, w), std::max(1, h));
}
int dialog::grow_height(int dh) {
  QWidget* f = frame();
  if (!f || sub_ || dh <= 0 || f->isMaximized()) return 0;
  QScreen* s = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
  if (!s) return 0;
  QRect room = s->availableGeometry(), fr = f->frameGeometry();
  int gain = std::min(dh, room.height() - fr.height());
  if (gain <= 0) return 0;
  int y = std::min(fr.y(), room.y() + room.height() - fr.height() - gain);
  f->resize(f->width(), f->height() + gain);
  f->move(f->x(), std::max(y, room.y()));
  // The windows placed in the larger view now may get less from the window
  // manager: one that has not framed the window yet may answer with the size
  // it had.
  keep_views_whole(f);
  return gain;
}
int dialog::width() const { return frame() ? frame()->width() : 0; }
int dialog::height() const { return frame() ? frame()->height() : 0; }
int dialog::min_width() const {
  QWidget* f = frame();
  return f ? std::max(f->minimumWidth(), f->minimumSizeHint().width()) : 0;
}
int dialog::min_height() const {
  QWidget* f = frame();
  return f ? std::max(f->minimumHeight(), f->minimumSizeHint().height()) : 0;
}

void dialog::press(button* b) {
  if (!b || !alive()) return;
  switch (b->role()) {
    case role::none:
      break;
    case role::ok: {
      bool ok = true;
      if (on_apply) {
        auto fn = on_apply;
        ok = run_hook(false, [&] { return fn(this); });
      }
      if (ok && alive()) kit_internal::close_protocol(this, b);
      break;
    }
    case role::apply:
      if (on_apply) {
        auto fn = on_apply;
        run_hook(false, [&] { return fn(this); });
      }
      break;
    case role::cancel:
    case role::close:
    case role::alternative:
      kit_internal::close_protocol(this, b);
      break;
  }
}

dialog* dialog_load(const std::string& name, const std::string& cls) {
  const resources& r = app_resources();
  const resources::node* n = r.find(name);
  if (!n) throw KIT_ERROR("resource " + r.path() + ": no dialog \"" + name + "\"");
  std::string c = cls.empty() ? n->text("class") : cls;
  dialog* d = nullptr;
  auto it = app().classes.find(c);
  if (!c.empty() && it != app().classes.end()) d = it->second();
  if (!d) d = new dialog_plain;
  kit_internal::name(d) = name;
  dialog_builder b{d, n->file};
  b.build(*n);
  return d;
}

// ------------------------------------------------------------------ items

item::~item() = default;

std::string item::path() const {
  std::string p = name_;
  for (item* a = parent_; a; a = a->parent_)
    if (a->kind_ == kit::kind::group) p = a->name_ + "/" + p;
  return p;
}

// The area's windows bottom to top, and the same order put back (the
// windows gone since left out).
// Read from the area's view, whose children are in stacking order: the
// area's own list in that order searches all its windows for each one,
// and this runs for every activation change, so that a layout restore,
// which opens its windows one by one, took minutes with many.
static QList<QMdiSubWindow*> stacking_list(QMdiArea* a) {
  QList<QMdiSubWindow*> v;
  for (QObject* c : a->viewport()->children())
    if (auto* s = qobject_cast<QMdiSubWindow*>(c)) v.push_back(s);
  return v;
}
static stacking_snapshot stacking_of(QMdiArea* a) {
  stacking_snapshot v;
  for (QMdiSubWindow* s : stacking_list(a)) v.push_back(s);
  return v;
}
// Puts `top` (bottom to top, each in the area) over the area's other
// windows, in that order, the others keeping theirs. Each window moved
// repaints what of it shows: the windows already in order stay (the most of
// them that can), the others move, each straight to its place. Raising
// them all in turn repainted every window for a change of one, such as the
// Command window taking the keyboard and giving the stacking back.
static void stack_on_top(QMdiArea* a, const std::vector<QMdiSubWindow*>& top) {
  const QList<QMdiSubWindow*> now = stacking_list(a);
  std::unordered_map<QMdiSubWindow*, int> at;
  for (int i = 0; i < int(now.size()); i++) at.emplace(now[i], i);
  // A window named twice ends where it was named last.
  std::unordered_set<QMdiSubWindow*> on_top;
  std::vector<QMdiSubWindow*> raised;
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    if (at.count(*it) && on_top.insert(*it).second) raised.push_back(*it);
  std::vector<QMdiSubWindow*> want;
  for (QMdiSubWindow* s : now)
    if (!on_top.count(s)) want.push_back(s);
  want.insert(want.end(), raised.rbegin(), raised.rend());
  const int n = int(want.size());
  // The longest run of windows (in the wanted order) already in order.
  std::vector<int> tail, tail_at, prev(n, -1);
  for (int i = 0; i < n; i++) {
    const int p = at[want[i]];
    auto it = std::lower_bound(tail.begin(), tail.end(), p);
    const int k = int(it - tail.begin());
    if (it == tail.end()) {
      tail.push_back(p);
      tail_at.push_back(i);
    } else {
      *it = p;
      tail_at[k] = i;
    }
    prev[i] = k ? tail_at[k - 1] : -1;
  }
  if (int(tail.size()) == n) return;
  std::vector<bool> stays(n, false);
  for (int i = tail_at.empty() ? -1 : tail_at.back(); i >= 0; i = prev[i]) stays[i] = true;
  // From the top down, each moved window straight under the one wanted
  // above it, which is in its place already.
  for (int i = n - 1; i >= 0; i--) {
    if (stays[i]) continue;
    if (i == n - 1)
      want[i]->raise();
    else
      want[i]->stackUnder(want[i + 1]);
  }
}

static void put_back(QMdiArea* a, const stacking_snapshot& before) {
  // Sets, not list searches, for the same reason.
  QList<QMdiSubWindow*> now = stacking_list(a);
  std::unordered_set<QMdiSubWindow*> in_now(now.begin(), now.end());
  std::vector<QMdiSubWindow*> kept;
  for (QMdiSubWindow* s : before)
    if (s && in_now.count(s)) kept.push_back(s);
  stack_on_top(a, kept);
}

// The area's own handling of a change, then the windows put back in the
// order they had.
template <class F> static bool keeping_stacking(QMdiArea* a, F&& handle) {
  stacking_snapshot before = stacking_of(a);
  bool taken = handle();
  put_back(a, before);
  return taken;
}

// A widget of the main window, or of a window in its document area, going
// insensitive with the keyboard would lose it: Qt clears it, or hands it
// to the next widget of the main window's chain, often a window of the
// area (their frames stay sensitive), which the area then activates and
// brings to the front; and a main window activated with the keyboard
// nowhere gives it to its first widget. The keyboard waits on the main
// window itself instead, and comes back when the widget (frame: it or the
// document frame around it) is sensitive again, unless it went elsewhere
// meanwhile. The stacking stays as it was.
static void park_keyboard(QWidget* going, QWidget* frame) {
  if (!going->isEnabled()) return;
  QWidget* top = frame->window();
  QWidget* f = top->focusWidget();  // the window's own, active or not
  if (!f || f == top || !(f == frame || frame->isAncestorOf(f))) return;
  if (!top->findChild<QMdiArea*>()) return;  // a dialog's chain stays its own
  app().parked_focus = f;
  top->setFocus(Qt::OtherFocusReason);
}

static void unpark_keyboard(QWidget* frame) {
  QWidget* f = app().parked_focus;
  if (!f || !(f == frame || frame->isAncestorOf(f))) return;
  app().parked_focus = nullptr;
  QWidget* top = frame->window();
  if (top->focusWidget() != top || !f->isEnabled() || !f->isVisible()) return;
  if (auto* area = top->findChild<QMdiArea*>())
    keeping_stacking(area, [f] {
      f->setFocus(Qt::OtherFocusReason);
      return true;
    });
  else
    f->setFocus(Qt::OtherFocusReason);
}

void item::set_enabled(bool on) {
  if (kind_ == kit::kind::menu_item) {
    if (QAction* a = menu_item_action(static_cast<menu_item*>(this))) a->setEnabled(on);
  } else if (kind_ == kit::kind::menu) {
    static_cast<QMenu*>(w_)->menuAction()->setEnabled(on);
  } else if (w_) {
    if (!on) park_keyboard(w_, w_);
    w_->setEnabled(on);
    if (on) unpark_keyboard(w_);
  }
}

bool item::enabled() const {
  if (kind_ == kit::kind::menu_item) {
    QAction* a = menu_item_action(const_cast<menu_item*>(static_cast<const menu_item*>(this)));
    return a && a->isEnabled();
  }
  if (kind_ == kit::kind::menu) return static_cast<QMenu*>(w_)->menuAction()->isEnabled();
  return w_ && w_->isEnabled();
}

bool item::visible() const { return w_ ? !w_->isHidden() : true; }
void item::focus() {
  if (!w_) return;
  // The keyboard going into a document window activates it.
  doc_area* a = dialog_ ? dialog_->area() : nullptr;
  frames_kept_still still(a ? static_cast<QMdiArea*>(a->widget()) : nullptr,
                          a ? kit_internal::sub(dialog_) : nullptr);
  w_->setFocus(Qt::OtherFocusReason);
}
font item::get_font() const {
  if (font_) return font_;
  return w_ ? font_of(w_->font()) : font::system();
}
void item::set_font(const font& f) {
  font_ = f;
  if (!w_) return;
  w_->setFont(f ? qfont_of(f) : QFont());
  if (kind_ == kit::kind::list_view) static_cast<list_view*>(this)->set_row_height(
      static_cast<list_view*>(this)->row_height());
}
int item::width() const { return w_ ? w_->width() : 0; }
int item::height() const { return w_ ? w_->height() : 0; }
void item::set_preferred_size(int w, int h) {
  if (!w_) return;
  w_->setProperty("kit_hint", QSize(w, h));
  w_->updateGeometry();
}
void item::repaint() {
  if (w_) w_->update();
}
void item::repaint(int x, int y, int w, int h) {
  if (w_) w_->update(x, y, w, h);
}

QSize hinted(const QWidget* w, QSize base) {
  QVariant v = w->property("kit_hint");
  if (!v.isValid()) return base;
  QSize h = v.toSize();
  return QSize(h.width() > 0 ? h.width() : base.width(), h.height() > 0 ? h.height() : base.height());
}

// label
void label::set_text(const std::string& t) { static_cast<QLabel*>(w_)->setText(qs(t)); }
std::string label::text() const {
  return ss(static_cast<QLabel*>(w_)->text().remove(QChar(wrap_chance)));
}

// field
field_edit::field_edit(field* f, QWidget* parent) : QLineEdit(parent), f_(f) {}

void field_edit::pass_to_list(QMouseEvent* e) {
  QWidget* list = parentWidget();
  if (!list) return;
  QPointF p = mapToParent(e->position());
  QMouseEvent m(e->type(), p, mapToGlobal(e->position()), e->button(), e->buttons(),
                e->modifiers());
  QCoreApplication::sendEvent(list, &m);
}

void field_edit::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!list_overlay || !fresh) return QLineEdit::mouseDoubleClickEvent(e);
  passing_ = true;
  pass_to_list(e);
}

void field_edit::mouseReleaseEvent(QMouseEvent* e) {
  if (!passing_) return QLineEdit::mouseReleaseEvent(e);
  passing_ = false;
  pass_to_list(e);
}

void field_edit::keyPressEvent(QKeyEvent* e) {
  fresh = false;
  if (!f_->alive()) return QLineEdit::keyPressEvent(e);
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (f_->on_apply) {
      call_hook(f_->on_apply, f_);
    } else if (dialog* d = f_->owner_dialog()) {
      if (button* b = kit_internal::default_button(d)) b->activate();
    }
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    // A field that does not cancel itself leaves Escape to its dialog.
    if (f_->on_cancel)
      call_hook(f_->on_cancel, f_);
    else
      e->ignore();
    return;
  }
  QLineEdit::keyPressEvent(e);
  if (!f_->on_key) return;
  int k = key_other;
  if (e->key() == Qt::Key_Backspace)
    k = key_backspace;
  else if (e->key() == Qt::Key_Delete)
    k = key_delete;
  else if (e->key() == Qt::Key_Left)
    k = key_left;
  else if (e->key() == Qt::Key_Right)
    k = key_right;
  else if (!e->text().isEmpty() && e->text()[0].unicode() >= 32)
    k = e->text()[0].unicode();
  call_hook(f_->on_key, f_, k);
}

static QLineEdit* le(const item* i) { return static_cast<QLineEdit*>(i->widget()); }
std::string field::text() const { return ss(le(this)->text()); }
void field::set_text(const std::string& t) { le(this)->setText(qs(t)); }
int field::int_value() const {
  bool ok = false;
  int v = le(this)->text().trimmed().toInt(&ok);
  return ok ? v : 0;
}
void field::set_int(int v) { le(this)->setText(QString::number(v)); }
int field::cursor() const { return le(this)->cursorPosition(); }
void field::set_cursor(int pos) { le(this)->setCursorPosition(pos); }
int field::selection_end() const {
  QLineEdit* l = le(this);
  return l->hasSelectedText() ? l->selectionEnd() : l->cursorPosition();
}
void field::select_all() { le(this)->selectAll(); }

static void send_key(QWidget* w, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &release);
}
void field::type(const std::string& text) {
  const QString t = qs(text);
  for (QChar c : t) {
    int key = c == ' ' ? (int)Qt::Key_Space : (int)c.toUpper().unicode();
    send_key(w_, key, QString(c));
  }
}
void dialog::key_escape() {
  if (!widget_) return;
  QWidget* w = widget_->focusWidget();
  send_key(w ? w : widget_, Qt::Key_Escape, QString(QChar(27)));
}
void dialog::key_return() {
  if (!widget_) return;
  QWidget* w = widget_->focusWidget();
  send_key(w ? w : widget_, Qt::Key_Return, "\r");
}
void field::key_return() { send_key(w_, Qt::Key_Return, "\r"); }
void field::key_escape() { send_key(w_, Qt::Key_Escape, QString(QChar(27))); }

// toggle
static QAbstractButton* ab(const item* i) { return static_cast<QAbstractButton*>(i->widget()); }
bool toggle::on() const { return ab(this)->isChecked(); }
void toggle::set_on(bool on) { ab(this)->setChecked(on); }
std::string toggle::text() const { return ss(ab(this)->text()); }
choice* toggle::group_of() const { return dynamic_cast<choice*>(parent_); }

// choice
int choice::index() const {
  for (size_t i = 0; i < toggles_.size(); i++)
    if (toggles_[i]->on()) return (int)i;
  return -1;
}
void choice::set_index(int i) {
  if (i >= 0 && i < (int)toggles_.size()) {
    toggles_[i]->set_on(true);
    return;
  }
  for (toggle* t : toggles_) {
    auto* b = ab(t);
    if (b->group()) b->group()->setExclusive(false);
    b->setChecked(false);
    if (b->group()) b->group()->setExclusive(true);
  }
}
toggle* choice::toggle_named(const std::string& name) const {
  for (toggle* t : toggles_)
    if (t->name() == name) return t;
  return nullptr;
}

// button
std::string button::text() const { return ss(ab(this)->text()); }
bool button::activate() {
  if (!alive() || !enabled()) return false;
  call_hook(on_activate, this);
  if (alive() && dynamic_cast<palette*>(parent_)) command_issue(name_);
  if (alive() && dialog_ && dialog_->alive()) dialog_->press(this);
  return true;
}

// text view
static QPlainTextEdit* te(const item* i) { return static_cast<QPlainTextEdit*>(i->widget()); }
void text_view::clear() { te(this)->clear(); }
void text_view::insert(const std::string& t, const style& s) {
  QTextCharFormat fmt;
  fmt.setForeground(qc(s.fg));
  fmt.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
  QTextCursor c = te(this)->textCursor();
  c.insertText(qs(t), fmt);
  te(this)->setTextCursor(c);
}
void text_view::append(const std::string& t) {
  QTextCursor c(te(this)->document());
  c.movePosition(QTextCursor::End);
  c.insertText(qs(t), QTextCharFormat());
}
std::string text_view::text() const { return ss(te(this)->toPlainText()); }
style text_view::style_at(int pos) const {
  QTextCursor c(te(this)->document());
  c.setPosition(std::min(pos + 1, te(this)->document()->characterCount() - 1));
  QTextCharFormat f = c.charFormat();
  style s;
  QColor col = f.foreground().color();
  s.fg = color{(uint8_t)col.red(), (uint8_t)col.green(), (uint8_t)col.blue()};
  s.bold = f.fontWeight() >= QFont::Bold;
  return s;
}
void text_view::set_cursor_end() {
  QTextCursor c = te(this)->textCursor();
  c.movePosition(QTextCursor::End);
  te(this)->setTextCursor(c);
}
void text_view::scroll_to_top() {
  QTextCursor c = te(this)->textCursor();
  c.movePosition(QTextCursor::Start);
  te(this)->setTextCursor(c);
  te(this)->verticalScrollBar()->setValue(0);
}
void text_view::set_read_only(bool on) { te(this)->setReadOnly(on); }
int text_view::line_count() const { return te(this)->document()->blockCount(); }
int text_view::line_width() const {
  return te(this)->viewport()->width() - 2 * int(te(this)->document()->documentMargin());
}

// scroll bar
static QScrollBar* sb(const item* i) { return static_cast<QScrollBar*>(i->widget()); }
void scroll_bar::set_range(int mn, int mx) {
  QSignalBlocker b(sb(this));
  sb(this)->setRange(mn, std::max(mn, mx));
}
int scroll_bar::minimum() const { return sb(this)->minimum(); }
int scroll_bar::maximum() const { return sb(this)->maximum(); }
void scroll_bar::set_value(int v) {
  QSignalBlocker b(sb(this));
  sb(this)->setValue(v);
}
int scroll_bar::value() const { return sb(this)->value(); }
void scroll_bar::set_page_step(int n) { sb(this)->setPageStep(std::max(1, n)); }
void scroll_bar::set_line_step(int n) { sb(this)->setSingleStep(std::max(1, n)); }
void scroll_bar::user_move(int v) { sb(this)->setValue(v); }

// status bar
// A status text that changes faster than the screen shows it (the
// simulator's run counters, at every slice of a run) is laid out and drawn
// at most once a frame: the newest text waits on the label for its timer.
namespace {
constexpr int STATUS_FRAME_MS = 16;
const char* const STATUS_PENDING = "kit_pending_text";
}  // namespace

void status_bar::set_text(const std::string& t) {
  auto* label = static_cast<QLabel*>(w_);
  bool waiting = label->property(STATUS_PENDING).isValid();
  label->setProperty(STATUS_PENDING, qs(t));
  if (waiting) return;
  QTimer::singleShot(STATUS_FRAME_MS, label, [label] {
    QVariant v = label->property(STATUS_PENDING);
    label->setProperty(STATUS_PENDING, QVariant());
    if (v.isValid()) label->setText(v.toString());
  });
}

std::string status_bar::text() const {
  auto* label = static_cast<QLabel*>(w_);
  QVariant v = label->property(STATUS_PENDING);
  return ss(v.isValid() ? v.toString() : label->text());
}

// selection list
list_widget::list_widget(list* l, QWidget* parent) : QListWidget(parent), l_(l) {
  setItemDelegate(new row_delegate(this));
  setUniformItemSizes(true);
}
QSize list_widget::sizeHint() const { return hinted(this, QListWidget::sizeHint()); }
QSize row_delegate::sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const {
  QSize s = QStyledItemDelegate::sizeHint(o, i);
  if (h_ > 0) s.setHeight(h_);
  return s;
}

static list_widget* lw(const item* i) { return static_cast<list_widget*>(i->widget()); }
void list::clear() { lw(this)->clear(); }
void list::append(const std::string& t) { lw(this)->addItem(qs(t)); }
int list::count() const { return lw(this)->count(); }
std::string list::text(int row) const {
  QListWidgetItem* i = lw(this)->item(row);
  return i ? ss(i->text()) : "";
}
void list::set_text(int row, const std::string& t) {
  if (QListWidgetItem* i = lw(this)->item(row)) i->setText(qs(t));
}
int list::selected() const {
  auto r = selected_rows();
  return r.empty() ? -1 : r.front();
}
std::vector<int> list::selected_rows() const {
  std::vector<int> v;
  for (int i = 0; i < count(); i++)
    if (lw(this)->item(i)->isSelected()) v.push_back(i);
  return v;
}
std::string list::selected_text() const {
  int r = selected();
  return r < 0 ? "" : text(r);
}
void list::select(int row, bool on) {
  QListWidgetItem* i = lw(this)->item(row);
  if (!i) return;
  if (!multiple() && on) lw(this)->setCurrentItem(i);
  i->setSelected(on);
}
bool list::select_text(const std::string& t) {
  for (int i = 0; i < count(); i++)
    if (text(i) == t) {
      select(i);
      return true;
    }
  return false;
}
void list::clear_selection() { lw(this)->clearSelection(); }
void list::set_row_height(int h) {
  static_cast<row_delegate*>(lw(this)->itemDelegate())->h_ = std::max(1, h);
  lw(this)->doItemsLayout();
}
void list::user_click(int row) {
  QListWidgetItem* i = lw(this)->item(row);
  if (!i) return;
  QRect r = lw(this)->visualItemRect(i);
  QPoint p = r.center();
  QMouseEvent press(QEvent::MouseButtonPress, p, lw(this)->viewport()->mapToGlobal(p),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(lw(this)->viewport(), &press);
  QMouseEvent rel(QEvent::MouseButtonRelease, p, lw(this)->viewport()->mapToGlobal(p),
                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(lw(this)->viewport(), &rel);
}

// canvas
class canvas_painter : public painter {
 public:
  canvas_painter(QPainter& p, const font& f, const QRegion& r, canvas_widget* w)
      : p_(p), f_(f), r_(r), w_(w) {}
  void fill(int x, int y, int w, int h, color c) override { p_.fillRect(x, y, w, h, qc(c)); }
  void text(int x, int y, const char* s, size_t n, color c) override {
    p_.setPen(qc(c));
    p_.drawStaticText(QPointF(x, y), w_->laid_out(s, n));
  }
  const font& get_font() const override { return f_; }
  bool exposed(int x, int y, int w, int h) const override { return r_.intersects(QRect(x, y, w, h)); }

 private:
  QPainter& p_;
  font f_;
  QRegion r_;
  canvas_widget* w_;
};

void painter::cells(int row, int col, const char* s, size_t n, color fg, color bg) {
  const font& f = get_font();
  int x = col * f.char_width(), y = row * f.line_height();
  fill(x, y, (int)n * f.char_width(), f.line_height(), bg);
  text(x, y, s, n, fg);
}

canvas_widget::canvas_widget(canvas* c, QWidget* parent) : QWidget(parent), c_(c) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}
QSize canvas_widget::sizeHint() const { return hinted(this, QSize(200, 100)); }
void canvas_widget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), qc(bg_));
  if (!c_->alive() || !c_->on_draw) return;
  p.setFont(font());
  canvas_painter cp(p, font_of(font()), e->region(), this);
  try {
    c_->on_draw(c_, cp);
  } catch (const error& err) {
    c_->on_draw = nullptr;
    hook_failed_later(err);
  } catch (const std::bad_alloc&) {
    hook_no_memory_later();  // (drawn again at the next paint)
  }
}
const QStaticText& canvas_widget::laid_out(const char* s, size_t n) {
  key_.assign(s, n);  // no allocation once it holds a row
  auto it = texts_.find(key_);
  if (it != texts_.end()) return it->second;
  // Bounded: a screen of rows many times over.
  if (texts_.size() >= 2048) texts_.clear();
  QStaticText st(QString::fromLatin1(s, (int)n));
  st.setTextFormat(Qt::PlainText);
  st.prepare(QTransform(), font());
  return texts_.emplace(key_, std::move(st)).first->second;
}
void canvas_widget::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) texts_.clear();
  // A canvas draws in its own colours, enabled or not: its window going
  // busy and idle around every command needs no paint of it.
  if (e->type() == QEvent::EnabledChange) return;
  QWidget::changeEvent(e);
}
void canvas_widget::mouse(QMouseEvent* e, mouse_kind t) {
  if (!c_->alive() || !c_->on_mouse) return;
  mouse_event m{t, (int)e->position().x(), (int)e->position().y(),
                e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 3 : 1,
                t == mouse_kind::double_click ? 2 : 1};
  call_hook(c_->on_mouse, c_, m);
}
void canvas_widget::mousePressEvent(QMouseEvent* e) { mouse(e, mouse_kind::press); }
void canvas_widget::mouseReleaseEvent(QMouseEvent* e) { mouse(e, mouse_kind::release); }
void canvas_widget::mouseDoubleClickEvent(QMouseEvent* e) { mouse(e, mouse_kind::double_click); }

color canvas::foreground() const { return static_cast<canvas_widget*>(w_)->fg_; }
color canvas::background() const { return static_cast<canvas_widget*>(w_)->bg_; }
int canvas::cols() const { return std::max(1, w_->width() / get_font().char_width()); }
int canvas::rows() const { return std::max(1, w_->height() / get_font().line_height()); }
void canvas::user_click(int x, int y, int clicks) {
  QPoint p(x, y);
  QMouseEvent press(QEvent::MouseButtonPress, p, w_->mapToGlobal(p), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w_, &press);
  QMouseEvent rel(QEvent::MouseButtonRelease, p, w_->mapToGlobal(p), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w_, &rel);
  if (clicks == 2) {
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, w_->mapToGlobal(p), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w_, &dbl);
    QCoreApplication::sendEvent(w_, &rel);
  }
}

// document area
static QMdiArea* mdi(const item* i) { return static_cast<QMdiArea*>(i->widget()); }
void doc_area::adopt(dialog* d) {
  if (!d || d->area_ == this || !d->widget_) return;
  if (d->area_) d->area_->release(d);
  bool shown = d->widget_->isVisible();
  // The size the resource gives the window is its inside's.
  QVariant res_size = d->widget_->property("kit_resource_size");
  drop_frame_filter(d->widget_);
  if (!shown && !d->shown_once_ && !app().held_titles.count(d)) {
    app().held_titles.emplace(d, ss(d->widget_->windowTitle()));
    d->widget_->setWindowTitle(QString());
  }
  // The area places a new window clear of the shown ones that were given
  // a place, weighing every free spot against each of them: a layout
  // restore of many windows took minutes. The caller places what it adopts
  // anyway, so no window counts as placed for the area.
  bool on_top = false;
  for (QMdiSubWindow* o : mdi(this)->subWindowList()) {
    o->setAttribute(Qt::WA_Moved, false);
    on_top = on_top || (o->windowFlags() & Qt::WindowStaysOnTopHint);
  }
  // The area raises a window it takes under those that stay on top by
  // walking every window it holds against its list of them, so that a
  // layout of many took a time that grew with the cube of their number;
  // it skips the walk for a window that stays on top itself. While none
  // does, the new one comes to the top either way: it stays on top only
  // while it is taken (its frame's menu entry for it left unchecked).
  const Qt::WindowFlags flags = on_top ? Qt::WindowFlags() : Qt::SubWindow | Qt::WindowStaysOnTopHint;
  // The frame the area would make for the window, as it makes it.
  auto* frame = new doc_frame(flags);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWidget(d->widget_);
  QMdiSubWindow* s = mdi(this)->addSubWindow(frame, flags);
  if (!on_top) {
    s->overrideWindowFlags(s->windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QMenu* m = s->systemMenu())
      for (QAction* a : m->actions())
        if (a->isCheckable()) a->setChecked(false);
  }
  static_cast<doc_area_widget*>(w_)->watch(s);
  s->setAttribute(Qt::WA_DeleteOnClose, false);
  if (res_size.isValid()) {
    QSize inner = res_size.toSize();
    QMargins m = s->contentsMargins();
    s->resize(inner.width() + m.left() + m.right(), inner.height() + m.top() + m.bottom());
  }
  d->sub_ = s;
  d->area_ = this;
  kit_internal::set_frame_filter(d, s);
  if (shown) s->show();
}
void doc_area::release(dialog* d) {
  if (!d || d->area_ != this) return;
  QWidget* s = d->sub_;
  kit_internal::show_held_title(d);
  drop_frame_filter(s);
  mdi(this)->removeSubWindow(d->widget_);
  d->widget_->setParent(nullptr, Qt::Window);
  d->sub_ = nullptr;
  d->area_ = nullptr;
  s->deleteLater();
  kit_internal::set_frame_filter(d, d->widget_);
}
void doc_area::take_out(dialog* d) {
  if (!d || d->area_ != this || !d->sub_) return;
  d->sub_->hide();
}
void doc_area::hide_for_teardown() { mdi(this)->hide(); }
bool doc_frame::event(QEvent* e) {
  if (e->type() == QEvent::WindowTitleChange && !area_has_title_) {
    if (isMaximized() || windowTitle().contains(QLatin1String("[*]"))) {
      area_has_title_ = true;
    } else {
      // The title bar (above the window's inside) shows the new title.
      update(QRect(0, 0, width(), contentsRect().top()));
      return QWidget::event(e);
    }
  }
  return QMdiSubWindow::event(e);
}

const QString& doc_frame::fitted_title(const QFontMetrics& fm, const QFont& font, int width) {
  const QString t = windowTitle();
  if (width != fitted_width_ || t != fitted_from_ || font != fitted_font_) {
    fitted_ = fm.elidedText(t, Qt::ElideRight, width);
    fitted_from_ = t;
    fitted_font_ = font;
    fitted_width_ = width;
  }
  return fitted_;
}

// The main window or the program gaining or losing the keyboard.
static bool activation_change(const QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
    case QEvent::ApplicationStateChange:
      return true;
    default:
      return false;
  }
}

void doc_area_widget::watch(QMdiSubWindow* s) {
  // After the area's own handling, which raises the window whose state
  // changed: the window that was active goes inactive, then this one
  // becomes the active one.
  connect(s, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates, Qt::WindowStates now) {
            if (restoring_.isEmpty()) return;
            put_back(this, restoring_);
            if (now & Qt::WindowActive) restoring_.clear();
          });
}

void doc_area_widget::resizeEvent(QResizeEvent* e) {
  QMdiArea::resizeEvent(e);
  const QSize was = keep_whole_from_, now = viewport()->size();
  if (!was.isValid() || (now.width() >= was.width() && now.height() >= was.height())) return;
  keep_whole_from_ = QSize();
  const QRect before(QPoint(0, 0), was);
  for (QMdiSubWindow* s : subWindowList()) {
    QRect g = s->geometry();
    if (!s->isVisible() || s->isMinimized() || s->isMaximized() || !before.contains(g)) continue;
    // Smaller (down to its smallest size) before it moves, so that it
    // stays clear of the windows above and left of it: the Command window
    // below the Session window keeps off the session's newest lines.
    const QSize least = s->minimumSize().expandedTo(s->minimumSizeHint());
    g.setWidth(std::min(g.width(), std::max(now.width() - g.left(), least.width())));
    g.setHeight(std::min(g.height(), std::max(now.height() - g.top(), least.height())));
    g.setWidth(std::max(std::min(g.width(), now.width()), s->minimumWidth()));
    g.setHeight(std::max(std::min(g.height(), now.height()), s->minimumHeight()));
    g.moveLeft(std::max(0, std::min(g.left(), now.width() - g.width())));
    g.moveTop(std::max(0, std::min(g.top(), now.height() - g.height())));
    if (g != s->geometry()) s->setGeometry(g);
  }
}

bool doc_area_widget::event(QEvent* e) {
  if (!activation_change(e)) return QMdiArea::event(e);
  return keeping_stacking(this, [&] { return QMdiArea::event(e); });
}

bool doc_area_widget::eventFilter(QObject* o, QEvent* e) {
  // The main window, active again, gives the keyboard back to a widget of
  // one of the windows, which the area then activates at once: that moves
  // no window. A click or the user moving the keyboard does.
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && isAncestorOf(w)) {
      if (e->type() == QEvent::FocusIn &&
          static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason) {
        restoring_ = stacking_of(this);
        QTimer::singleShot(0, this, [this] { restoring_.clear(); });
      } else {
        restoring_.clear();
      }
    }
  }
  // Of what the area sees as the application's filter, only the
  // program's own activation changes move windows; a change of the main
  // window's reaches each of its widgets, and keeping the stacking over all
  // windows for each of those grew with the square of their number.
  if (!activation_change(e) || o->isWidgetType()) return QMdiArea::eventFilter(o, e);
  return keeping_stacking(this, [&] { return QMdiArea::eventFilter(o, e); });
}

// Starts along one direction, each already inside the area, made to rise
// by at least a strip (less where the room before the last start is too
// small for one each), and the one after start `whole` by `whole_gap`, so
// that that window shows whole: going back from the last, each at most the
// next one's less its gap, so that windows moved back inside the area do
// not pile up on one place, and starts already apart stay.
static void keep_apart(std::vector<int>& at, int strip, int whole = -1, int whole_gap = 0) {
  const int n = int(at.size());
  if (n < 2) return;
  if (whole < 0 || whole >= n - 1) whole = -1, whole_gap = 0;
  const int others = n - 1 - (whole < 0 ? 0 : 1);
  const int share = std::max(1, std::min(strip, others ? (at[n - 1] - whole_gap) / others : strip));
  for (int i = n - 2; i >= 0; i--)
    at[i] = std::max(0, std::min(at[i], at[i + 1] - (i == whole ? whole_gap : share)));
}

// Qt's own tiling cuts the area into equal cells whatever the windows'
// smallest sizes, so that windows larger than their cell run past the
// area's edge. Here every window gets a tile of its own, of its row:
// a window wider than a cell (the Command window) takes as many cells of
// its row as it needs, and what does not fit the row goes to the next.
// Where the area holds every window at its smallest size, the grid is the
// one whose cells best hold the largest smallest window, and each row is
// as high as its tallest window needs. Where it does not (seventy windows
// in an area that holds forty), the cells are as narrow as the narrowest
// window allows and the rows as few as that leaves; the row of the window
// with the keyboard, and that of the tallest window, keep their height
// while the others still get a title bar each, and the others share what
// is left alike: their windows are made lower than their smallest size,
// cut at the foot inside their tiles (their lists scroll), each with its
// title bar and buttons whole, none over another, as the tiling of a
// document area does on the platforms where it began. Only where the area
// cannot give each row a title bar do rows overlap: the grid takes the
// windows from the back of the stacking to the front and no window starts
// before the row above it, so that what overlaps a window's top-left
// corner lies behind it and every window shows its bar.
namespace {

struct tile_plan {
  int cols = 1;
  std::vector<int> span, row_of, row_start, row_slots, need;
  int total = 0;  // the rows' needs together
};

// The rows of a grid of cols columns over windows of these smallest sizes.
tile_plan plan_tiles(const std::vector<QSize>& least, QSize view, int cols) {
  tile_plan p;
  const int n = int(least.size());
  p.cols = cols;
  const int cell = std::max(1, view.width() / cols);
  p.span.resize(n);
  p.row_of.resize(n);
  p.row_start.assign(1, 0);
  for (int i = 0, used = 0; i < n; i++) {
    p.span[i] = std::clamp((least[i].width() + cell - 1) / cell, 1, cols);
    if (used + p.span[i] > cols) {
      p.row_slots.push_back(used);
      p.row_start.push_back(i);
      used = 0;
    }
    used += p.span[i];
    p.row_of[i] = int(p.row_start.size()) - 1;
    if (i == n - 1) p.row_slots.push_back(used);
  }
  p.row_start.push_back(n);
  p.need.assign(p.row_slots.size(), 0);
  for (int i = 0; i < n; i++)
    p.need[p.row_of[i]] = std::max(p.need[p.row_of[i]], std::min(least[i].height(), view.height()));
  for (int h : p.need) p.total += h;
  return p;
}

}  // namespace

void doc_area::tile() {
  QMdiArea* a = mdi(this);
  QList<QMdiSubWindow*> subs;
  for (QMdiSubWindow* s : stacking_list(a))
    if (s->isVisible() && !s->isMinimized()) subs.append(s);
  const int n = int(subs.size());
  if (n == 0) return;
  for (QMdiSubWindow* s : subs)
    if (s->isMaximized()) s->showNormal();
  const QSize view = a->viewport()->size();
  std::vector<QSize> least(n);
  int mw = 1, mh = 1, narrow = view.width(), front = -1;
  for (int i = 0; i < n; i++) {
    least[i] = subs[i]->minimumSize().expandedTo(subs[i]->minimumSizeHint());
    mw = std::max(mw, least[i].width());
    mh = std::max(mh, least[i].height());
    narrow = std::min(narrow, std::max(1, least[i].width()));
    if (subs[i] == a->activeSubWindow()) front = i;
  }
  // A strip as high as a title bar, to see and to take each window by, and
  // the least a tile may be high: the bar whole inside its frame.
  QStyle* st = subs[0]->style();
  const int strip = st->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs[0]);
  const int bar = strip + 2 * st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, subs[0]);
  // Of the grids whose rows the area holds, the one whose cells are the
  // largest against the largest smallest size, in the direction where they
  // are smallest; of equals, the one with fewer columns.
  tile_plan plan;
  double best = -1;
  for (int c = 1; c <= n; c++) {
    tile_plan p = plan_tiles(least, view, c);
    if (p.total > view.height()) continue;
    int r = (n + c - 1) / c;
    double fit = std::min(double(view.width() / c) / mw, double(view.height() / r) / mh);
    if (fit > best + 1e-9) {
      best = fit;
      plan = std::move(p);
    }
  }
  const bool fits = best >= 0;
  // Too many for that: the fewest rows of cells no narrower than the
  // narrowest window, so that each row gets the most height.
  if (!fits) {
    const int most = std::clamp(view.width() / std::max(1, narrow), 1, n);
    int fewest = INT_MAX;
    for (int c = 1; c <= most; c++) {
      tile_plan p = plan_tiles(least, view, c);
      if (int(p.row_slots.size()) < fewest) {
        fewest = int(p.row_slots.size());
        plan = std::move(p);
      }
    }
  }
  const std::vector<int>& span = plan.span;
  const std::vector<int>& row_start = plan.row_start;
  const std::vector<int>& row_slots = plan.row_slots;
  const std::vector<int>& need = plan.need;
  const int rows = int(row_slots.size());
  std::vector<int> rh(rows, 0);
  std::vector<bool> fixed(rows, false);
  int tall = -1;  // the row that keeps its height where rows overlap
  bool give_way = false;  // windows lower than their smallest size
  if (fits) {
    // Each row as high as the tallest smallest window in it needs: the
    // rows that need more than an equal share get it, the others share the
    // rest alike, so that no row runs into the next.
    for (bool again = true; again;) {
      again = false;
      int left = view.height(), free_rows = 0;
      for (int r = 0; r < rows; r++) {
        if (fixed[r]) left -= need[r];
        else free_rows++;
      }
      for (int r = 0; r < rows && free_rows; r++)
        if (!fixed[r] && need[r] > left / free_rows) fixed[r] = again = true;
      if (again) continue;
      for (int r = 0, k = 0; r < rows; r++) {
        if (fixed[r]) {
          rh[r] = need[r];
          continue;
        }
        // The last free row takes what division leaves over.
        rh[r] = ++k == free_rows ? left - (free_rows - 1) * (left / free_rows) : left / free_rows;
      }
    }
    // Rows that all need more than a share: the last one takes the rest.
    int used = 0;
    for (int h : rh) used += h;
    rh[rows - 1] += view.height() - used;
  } else {
    // The row of the window with the keyboard, then the row of the
    // tallest window (the Command window, its command line at its foot),
    // keep their height while the rows left still get a title bar each;
    // the others share the rest alike.
    const int front_row = front < 0 ? -1 : plan.row_of[front];
    const int tallest = int(std::max_element(need.begin(), need.end()) - need.begin());
    int left = view.height(), free_rows = rows;
    for (int r : {front_row, tallest}) {
      if (r < 0 || fixed[r] || free_rows <= 1 || need[r] <= left / free_rows) continue;
      if ((left - need[r]) / (free_rows - 1) < bar) continue;
      fixed[r] = true;
      left -= need[r];
      free_rows--;
    }
    give_way = left / free_rows >= bar;
    if (!give_way) {
      // Not even a title bar a row: the row of the window with the
      // keyboard (else the tallest) keeps its height and the others
      // overlap, each window at least its smallest size, moved back inside
      // the area.
      std::fill(fixed.begin(), fixed.end(), false);
      tall = front_row >= 0 ? front_row : tallest;
      if (rows > 1 && need[tall] > view.height() / rows) fixed[tall] = true;
      else tall = -1;
      left = view.height() - (tall < 0 ? 0 : need[tall]);
      free_rows = rows - (tall < 0 ? 0 : 1);
    }
    for (int r = 0, k = 0; r < rows; r++) {
      if (fixed[r]) {
        rh[r] = need[r];
        continue;
      }
      rh[r] = ++k == free_rows ? left - (free_rows - 1) * (left / free_rows) : left / free_rows;
    }
  }
  // Where a window is as high as its tile, the tile is what it takes.
  auto height_of = [&](int r, const QSize& m) {
    return give_way ? rh[r] : std::max(rh[r], std::min(m.height(), view.height()));
  };
  std::vector<int> top(rows, 0);
  for (int r = 1; r < rows; r++) top[r] = top[r - 1] + rh[r - 1];
  for (int r = 0; r < rows; r++)
    top[r] = std::max(0, std::min(top[r], view.height() - (give_way ? rh[r] : std::max(rh[r], need[r]))));
  keep_apart(top, strip, tall, tall < 0 ? 0 : rh[tall]);
  for (int row = 0; row < rows; row++) {
    // The windows of a row share its width by the cells they take.
    const int first = row_start[row], in_row = row_start[row + 1] - first;
    const int cw = view.width() / row_slots[row];
    std::vector<QSize> size(in_row);
    std::vector<int> left(in_row);
    for (int col = 0, slot = 0; col < in_row; slot += span[first + col], col++) {
      const QSize& m = least[first + col];
      const int x = slot * cw, tile_w = col == in_row - 1 ? view.width() - x : span[first + col] * cw;
      int w = std::max(tile_w, std::min(m.width(), view.width()));
      size[col] = QSize(w, height_of(row, m));
      left[col] = std::max(0, std::min(x, view.width() - w));
    }
    keep_apart(left, strip);
    for (int col = 0; col < in_row; col++) {
      const int y = std::max(0, std::min(top[row], view.height() - size[col].height()));
      subs[first + col]->setGeometry(left[col], y, size[col].width(), size[col].height());
    }
  }
}
void doc_area::cascade() { mdi(this)->cascadeSubWindows(); }
// The area itself places and repaints what a window shown, moved or hidden
// changes: repainting the whole area here redrew every window in it for
// each one opened or closed.
void doc_area::layout() {}
std::vector<dialog*> doc_area::adopted() const {
  std::vector<dialog*> v;
  for (dialog* d : app().windows)
    if (d->area_ == this) v.push_back(d);
  return v;
}
int doc_area::view_width() const { return mdi(this)->viewport()->width(); }
int doc_area::view_height() const { return mdi(this)->viewport()->height(); }
static dialog* adopted_of(const doc_area* a, const QWidget* sub) {
  for (dialog* d : app().windows)
    if (d->area() == a && kit_internal::sub(d) == sub) return d;
  return nullptr;
}
std::vector<dialog*> doc_area::stacking() const {
  // The view's children and a map, not the area's stacking list and a
  // search of all windows for each: every window opened reads it, so a
  // layout restore of many windows grew with the cube of their number.
  std::unordered_map<const QWidget*, dialog*> of;
  for (dialog* d : app().windows)
    if (d->area() == this) of.emplace(kit_internal::sub(d), d);
  std::vector<dialog*> v;
  for (QMdiSubWindow* s : stacking_list(mdi(this)))
    if (auto it = of.find(s); it != of.end()) v.push_back(it->second);
  return v;
}
dialog* doc_area::active() const { return adopted_of(this, mdi(this)->activeSubWindow()); }
void doc_area::restack(const std::vector<dialog*>& bottom_to_top) {
  // Raising a document window only changes the stacking; activating one
  // is what moves the keyboard.
  std::vector<QMdiSubWindow*> top;
  for (dialog* d : bottom_to_top)
    if (d && d->alive() && d->area() == this) top.push_back(static_cast<QMdiSubWindow*>(kit_internal::sub(d)));
  stack_on_top(mdi(this), top);
}
void doc_area::hold_activation(bool on) {
  auto* a = static_cast<doc_area_widget*>(mdi(this));
  a->held_ += on ? 1 : -1;
  if (a->held_ > 0) return;
  a->held_ = 0;
  QMdiSubWindow* last = a->held_last_;
  a->held_last_ = nullptr;
  if (last && last->isVisible() && a->activeSubWindow() != last)
    if (dialog* d = adopted_of(this, last)) d->raise();
}

// ------------------------------------------------------------------ menus

QAction* menu_item_action(menu_item* mi) { return kit_internal::action(mi); }

static QString with_key(const std::string& title, char key) {
  QString t = qs(title);
  t.replace("&", "&&");
  if (!key) return t;
  int i = t.indexOf(QChar(key), 0, Qt::CaseInsensitive);
  if (i >= 0) t.insert(i, '&');
  return t;
}

// The letter after the one "&" that is no "&&".
static char key_of(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); i++) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return char(text[i + 1].toLower().toLatin1());
    i++;
  }
  return 0;
}

std::string menu_item::title() const {
  QString t = act_->text();
  t.remove(QRegularExpression("&(?!&)"));
  t.replace("&&", "&");
  return ss(t);
}
void menu_item::set_title(const std::string& t, char key) { act_->setText(with_key(t, key)); }
char menu_item::key() const { return key_of(act_->text()); }
bool menu_item::activate() {
  if (!alive() || !act_->isEnabled() || !act_->isVisible()) return false;
  for (item* m = parent_; m; m = m->parent_item())
    if (!m->enabled()) return false;  // a user cannot reach it
  if (!command_find(name_)) return false;
  act_->trigger();
  return true;
}
std::string menu::title() const {
  QString t = static_cast<QMenu*>(w_)->title();
  t.remove(QRegularExpression("&(?!&)"));
  return ss(t);
}
char menu::key() const { return key_of(static_cast<QMenu*>(w_)->title()); }
std::vector<item*> menu::entries() const {
  std::vector<item*> v;
  for (item* it : dialog_->items())
    if (it->parent_item() == this) v.push_back(it);
  return v;
}
// The item of that name and kind somewhere below the menu, or null.
static item* below(const menu* m, const std::string& name, kind k) {
  for (item* it : m->owner_dialog()->items()) {
    if (it->name() != name || it->kind() != k) continue;
    for (item* a = it->parent_item(); a; a = a->parent_item())
      if (a == m) return it;
  }
  return nullptr;
}
menu* menu::submenu(const std::string& name) const {
  return static_cast<menu*>(below(this, name, kit::kind::menu));
}
menu_item* menu::entry(const std::string& name) const {
  return static_cast<menu_item*>(below(this, name, kit::kind::menu_item));
}
void menu::remove(const std::string& name) {
  item* victim = entry(name);
  if (!victim) victim = submenu(name);
  if (!victim)
    throw KIT_ERROR("resource " + file_ + ": menu \"" + name_ +
                    "\" has no entry \"" + name + "\"");
  auto* pm = static_cast<QMenu*>(victim->parent_item()->widget());
  if (victim->kind() == kit::kind::menu_item) {
    QAction* a = menu_item_action(static_cast<menu_item*>(victim));
    pm->removeAction(a);
  } else {
    pm->removeAction(static_cast<QMenu*>(victim->widget())->menuAction());
  }
  // The entry and everything below it leave the dialog.
  std::vector<item*> gone;
  for (item* it : dialog_->items())
    for (item* a = it; a; a = a->parent_item())
      if (a == victim) {
        gone.push_back(it);
        break;
      }
  for (item* it : gone) kit_internal::drop_item(dialog_, it);
}
void menu::set_default(const std::string& name) {
  menu_item* mi = entry(name);
  if (!mi) return;
  if (auto* pm = dynamic_cast<menu*>(mi->parent_item()))
    static_cast<QMenu*>(pm->widget())->setDefaultAction(menu_item_action(mi));
}

std::vector<menu*> menu_bar::menus() const {
  std::vector<menu*> v;
  for (item* it : dialog_->items())
    if (it->parent_item() == this && it->kind() == kit::kind::menu) v.push_back(static_cast<menu*>(it));
  return v;
}
menu* menu_bar::get_menu(const std::string& name) const {
  for (item* it : dialog_->items())
    if (it->name() == name && it->kind() == kit::kind::menu) return static_cast<menu*>(it);
  throw KIT_ERROR("resource " + kit_internal::resource(dialog_) + ": menu bar \"" + name_ +
                  "\" has no menu \"" + name + "\"");
}
menu_item* menu_bar::get_entry(const std::string& name) const {
  for (item* it : dialog_->items())
    if (it->name() == name && it->kind() == kit::kind::menu_item)
      return static_cast<menu_item*>(it);
  throw KIT_ERROR("resource " + kit_internal::resource(dialog_) + ": menu bar \"" + name_ +
                  "\" has no item \"" + name + "\"");
}
void menu_bar::redraw() { w_->update(); }

button* palette::get_button(const std::string& name) const {
  for (button* b : buttons_)
    if (b->name() == name) return b;
  throw KIT_ERROR("resource " + file_ + ": palette \"" + name_ +
                  "\" has no button \"" + name + "\"");
}

// ---------------------------------------------------------------- builder

void dialog_builder::build(const resources::node& n) {
  kit_internal::resource(d) = file;
  d->class_ = n.text("class");
  QBoxLayout* lay = nullptr;
  if (n.element == "window") {
    auto* mw = new QMainWindow;
    d->widget_ = mw;
    auto* central = new QWidget;
    lay = new QVBoxLayout(central);
    lay->setContentsMargins(2, 2, 2, 2);
    mw->setCentralWidget(central);
  } else {
    d->widget_ = new QWidget(nullptr, Qt::Window);
    lay = new QVBoxLayout(d->widget_);
  }
  d->widget_->setWindowTitle(qs(n.text("title")));
  build_children(n, nullptr, lay, nullptr);
  if (n.attr("width") || n.attr("height")) {
    d->widget_->adjustSize();
    d->widget_->resize(n.number("width", d->widget_->width()),
                       n.number("height", d->widget_->height()));
    d->widget_->setProperty("kit_sized", true);
    d->widget_->setProperty("kit_resource_size", d->widget_->size());
  }
  kit_internal::attach(d, d->widget_, file);
}

void kit_internal::attach(dialog* d, QWidget* w, const std::string& resource) {
  d->widget_ = w;
  d->resource_ = resource;
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  // The kit's objects outlive the widgets by one turn of the loop, dead,
  // so that signals from widgets being torn down find nothing to call.
  QObject::connect(w, &QObject::destroyed, [d] {
    d->widget_ = nullptr;
    d->sub_ = nullptr;
    d->kill();
    for (item* it : d->items_) it->kill();
    unregister_window(d);
    QMetaObject::invokeMethod(qApp, [d] { delete d; }, Qt::QueuedConnection);
  });
  set_frame_filter(d, w);
  register_window(d);
}

// Whether a node holds an item that takes the room a window grows by.
static bool grows(const resources::node& n) {
  for (const auto& c : n.children) {
    const std::string& e = c->element;
    if (e == "listview" || e == "canvas" || e == "docarea" || e == "list" ||
        (e == "textview" && c->number("lines", 10) > 1) || grows(*c))
      return true;
  }
  return false;
}

void dialog_builder::build_children(const resources::node& n, item* parent, QBoxLayout* lay,
                                    group* scope) {
  auto* mw = qobject_cast<QMainWindow*>(d->widget_);
  for (const auto& cp : n.children) {
    const resources::node& c = *cp;
    const std::string& e = c.element;
    if (e == "row" || e == "column" || e == "buttons") {
      QBoxLayout* sub = e == "column" ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                      : static_cast<QBoxLayout*>(new QHBoxLayout);
      if (e == "buttons") sub->addStretch(1);
      lay->addLayout(sub, grows(c) ? 1 : 0);
      build_children(c, parent, sub, scope);
      continue;
    }
    if (e == "stretch") {
      lay->addStretch(1);
      continue;
    }
    if (e == "space") {
      lay->addSpacing(c.number("size", 8));
      continue;
    }
    if (e == "separator") {
      auto* line = new QFrame;
      line->setFrameShape(lay->direction() == QBoxLayout::LeftToRight ? QFrame::VLine
                                                                       : QFrame::HLine);
      line->setFrameShadow(QFrame::Sunken);
      lay->addWidget(line);
      continue;
    }
    if (e == "ruler") continue;  // made with its list view
    kind k;
    if (!element_kind(e, c, &k)) continue;
    item* it = build_item(c, k, parent, nullptr);
    QWidget* w = it->widget();
    if (k == kind::menu_bar && mw) {
      mw->setMenuBar(static_cast<QMenuBar*>(w));
      continue;
    }
    if (k == kind::palette && mw) {
      mw->addToolBar(static_cast<QToolBar*>(w));
      continue;
    }
    if (k == kind::status_bar) {
      if (mw)
        mw->setStatusBar(static_cast<QStatusBar*>(w->parentWidget()));
      else
        lay->addWidget(w->parentWidget());
      continue;
    }
    if (k == kind::toggle && parent && parent->kind() == kind::choice) {
      auto* ch = static_cast<choice*>(parent);
      auto* bg = ch->widget()->findChild<QButtonGroup*>();
      bg->addButton(static_cast<QAbstractButton*>(w));
    }
    int stretch = (k == kind::list_view || k == kind::canvas || k == kind::doc_area ||
                   (k == kind::text_view && c.number("lines", 10) > 1) ||
                   k == kind::list || k == kind::multi_list || grows(c))
                      ? 1
                      : 0;
    if (c.attr("label")) {
      auto* row = new QHBoxLayout;
      auto* l = new QLabel(qs(c.text("label")));
      l->setBuddy(w);
      row->addWidget(l);
      row->addWidget(w, k == kind::int_field ? 0 : 1);
      if (k == kind::int_field) row->addStretch(1);
      lay->addLayout(row, stretch);
    } else {
      lay->addWidget(w, stretch);
    }
  }
  (void)scope;
}

namespace {

// The menu bar holds the keyboard only while one of its menus is open, and
// then the open menu has it. The style's keyboard navigation of the bar
// itself would have the bar take the keyboard from the widget that has it
// on a bare Alt, and keep it once one Escape closed a menu: typed letters
// then opened menus and chose their entries, where a typed command line
// must never reach a menu. Without it the keyboard stays on that widget
// whatever opens and closes the menus; Alt with a letter still opens its
// menu, and the keys inside an open menu (the arrows to the menus beside
// it, Return, the entries' letters) work as before.
class menu_bar_style : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// One for every bar, as long as the application lives; drawn as the
// application's own style draws.
QStyle* menu_bar_style_for_app() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new menu_bar_style(QApplication::style()->name());
    style->setParent(qApp);
  }
  return style;
}

}  // namespace

item* dialog_builder::build_item(const resources::node& c, kind k, item* parent, QWidget*) {
  item* it = nullptr;
  QWidget* w = nullptr;
  int cw = char_unit_width(), chh = char_unit_height();
  switch (k) {
    case kind::group: {
      auto* g = new group;
      QWidget* gw;
      if (c.attr("title")) {
        gw = new QGroupBox(qs(c.text("title")));
      } else {
        gw = new QWidget;
      }
      QBoxLayout* gl = c.text("layout") == "row" ? static_cast<QBoxLayout*>(new QHBoxLayout(gw))
                                                  : static_cast<QBoxLayout*>(new QVBoxLayout(gw));
      if (!c.attr("title")) gl->setContentsMargins(0, 0, 0, 0);
      it = g;
      w = gw;
      finish_item(it, c, k, parent, w);
      build_children(c, g, gl, g);
      for (item* x : d->items_)
        if (x->parent_ == g) g->children_.push_back(x);
      return it;
    }
    case kind::choice: {
      auto* ch = new choice;
      auto* box = new QGroupBox(qs(c.text("title")));
      auto* bg = new QButtonGroup(box);
      bg->setExclusive(true);
      QBoxLayout* gl = c.text("layout") == "row" ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                                  : static_cast<QBoxLayout*>(new QVBoxLayout(box));
      (void)gl;
      it = ch;
      w = box;
      finish_item(it, c, k, parent, w);
      build_children(c, ch, gl, nullptr);
      for (item* x : d->items_)
        if (x->parent_ == ch && x->kind() == kind::toggle)
          ch->toggles_.push_back(static_cast<toggle*>(x));
      return it;
    }
    case kind::label: {
      auto* l = new QLabel(qs(c.text("text")));
      std::string al = c.text("align", "left");
      l->setAlignment((al == "centre" ? Qt::AlignHCenter : al == "right" ? Qt::AlignRight
                                                                          : Qt::AlignLeft) |
                      Qt::AlignVCenter);
      if (c.attr("chars")) l->setMinimumWidth(c.number("chars", 10) * cw);
      it = new label;
      w = l;
      break;
    }
    case kind::field:
    case kind::int_field: {
      auto* f = new field;
      auto* e = new field_edit(f, nullptr);
      if (k == kind::field) {
        e->setText(qs(c.text("text")));
        if (c.attr("max")) e->setMaxLength(std::max(1, c.number("max", 32767)));
        e->setReadOnly(c.flag("readonly", false));
      } else {
        e->setText(qs(c.text("value", "0")));
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*"), e));
      }
      if (k == kind::field)
        e->setMinimumWidth(c.number("chars", 20) * cw + 12);
      else
        e->setFixedWidth(c.number("chars", 8) * cw + 12);  // numbers need no room to grow
      it = f;
      w = e;
      break;
    }
    case kind::toggle: {
      auto* t = new toggle;
      QAbstractButton* b;
      if (parent && parent->kind() == kind::choice)
        b = new QRadioButton(qs(c.text("text")));
      else
        b = new QCheckBox(qs(c.text("text")));
      b->setChecked(c.flag("on", false));
      QObject::connect(b, &QAbstractButton::toggled, [t](bool) {
        if (t->alive()) call_hook(t->on_change, t);
      });
      it = t;
      w = b;
      break;
    }
    case kind::button: {
      auto* b = new button;
      static const std::pair<const char*, role> roles[] = {
          {"ok", role::ok}, {"apply", role::apply}, {"cancel", role::cancel},
          {"close", role::close}, {"alternative", role::alternative}};
      for (const auto& r : roles)
        if (c.text("role") == r.first) b->role_ = r.second;
      QAbstractButton* qb;
      if (parent && parent->kind() == kind::palette) {
        auto* tb = new QToolButton;
        tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tb->setText(qs(c.text("text")));
        qb = tb;
      } else {
        auto* pb = new QPushButton(qs(c.text("text")));
        pb->setDefault(c.flag("default", false));
        pb->setAutoDefault(false);
        qb = pb;
      }
      QObject::connect(qb, &QAbstractButton::clicked, [b] {
        if (b->alive()) b->activate();
      });
      it = b;
      w = qb;
      break;
    }
    case kind::text_view: {
      auto* t = new text_edit;
      int lines = c.number("lines", 10);
      t->setReadOnly(c.flag("readonly", false));
      t->setLineWrapMode(c.flag("wrap", false) ? QPlainTextEdit::WidgetWidth
                                              : QPlainTextEdit::NoWrap);
      if (lines == 1) {
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setFixedHeight(chh + 2 * t->frameWidth() + 8);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      }
      t->setProperty("kit_hint", QSize(c.number("chars", 40) * cw, lines * chh + 12));
      it = new text_view;
      w = t;
      break;
    }
    case kind::scroll_bar: {
      auto* s = new QScrollBar(c.text("orient", "vertical") == "horizontal" ? Qt::Horizontal
                                                                           : Qt::Vertical);
      s->setRange(c.number("min", 0), c.number("max", 100));
      s->setValue(c.number("value", 0));
      auto* sbi = new scroll_bar;
      QObject::connect(s, &QScrollBar::valueChanged, [sbi](int v) {
        if (sbi->alive()) call_hook(sbi->on_change, sbi, v);
      });
      it = sbi;
      w = s;
      break;
    }
    case kind::status_bar: {
      auto* bar = new QStatusBar;
      auto* l = new QLabel(qs(c.text("text")));
      bar->addWidget(l, 1);
      bar->setSizeGripEnabled(false);
      it = new status_bar;
      w = l;
      break;
    }
    case kind::palette: {
      auto* p = new palette;
      auto* tb = new QToolBar(qs(c.name()));
      tb->setMovable(false);
      tb->setFloatable(false);
      it = p;
      w = tb;
      finish_item(it, c, k, parent, w);
      for (const auto& bc : c.children) {
        if (bc->element == "separator") {
          tb->addSeparator();
          continue;
        }
        item* b = build_item(*bc, kind::button, p, nullptr);
        tb->addWidget(b->widget());
        p->buttons_.push_back(static_cast<button*>(b));
      }
      return it;
    }
    case kind::menu_bar: {
      auto* mb = new menu_bar;
      auto* q = new QMenuBar;
      q->setStyle(menu_bar_style_for_app());
      it = mb;
      w = q;
      finish_item(it, c, k, parent, w);
      for (const auto& mc : c.children) {
        auto* m = new menu;
        auto* qm = new QMenu(with_key(mc->text("title"), mc->text("key")[0]), q);
        finish_item(m, *mc, kind::menu, mb, qm);
        q->addMenu(qm);
        build_menu(m, *mc);
      }
      return it;
    }
    case kind::list:
    case kind::multi_list: {
      auto* l = new list;
      l->kind_ = k;
      auto* q = new list_widget(l, nullptr);
      q->setSelectionMode(k == kind::multi_list ? QAbstractItemView::MultiSelection
                                                : QAbstractItemView::SingleSelection);
      q->setProperty("kit_hint", QSize(c.number("chars", 24) * cw, c.number("rows", 6) * chh + 8));
      QObject::connect(q, &QListWidget::itemSelectionChanged, [l] {
        if (l->alive()) call_hook(l->on_select, l);
      });
      QObject::connect(q, &QListWidget::itemDoubleClicked, [l, q](QListWidgetItem* i) {
        if (l->alive()) call_hook(l->on_double_click, l, q->row(i));
      });
      it = l;
      w = q;
      break;
    }
    case kind::list_view:
      return build_list_view(c, parent);
    case kind::canvas: {
      auto* cv = new canvas;
      auto* q = new canvas_widget(cv, nullptr);
      if (c.attr("fg")) {
        QColor f(qs(c.text("fg")));
        q->fg_ = color{(uint8_t)f.red(), (uint8_t)f.green(), (uint8_t)f.blue()};
      }
      if (c.attr("bg")) {
        QColor b(qs(c.text("bg")));
        q->bg_ = color{(uint8_t)b.red(), (uint8_t)b.green(), (uint8_t)b.blue()};
      }
      font f = c.attr("font") ? font::from(c.text("font")) : font::fixed();
      q->setFont(qfont_of(f));
      cv->font_ = f;
      int pw = c.attr("width") ? c.number("width", 200) : c.number("chars", 40) * f.char_width();
      int ph = c.attr("height") ? c.number("height", 100) : c.number("lines", 10) * f.line_height();
      q->setProperty("kit_hint", QSize(pw, ph));
      it = cv;
      w = q;
      break;
    }
    case kind::doc_area: {
      auto* a = new doc_area_widget;
      a->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      a->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      it = new doc_area;
      w = a;
      break;
    }
    case kind::menu:
    case kind::menu_item:
    case kind::ruler:
      throw KIT_ERROR("resource " + file + ": <" + c.element + "> out of place");
  }
  finish_item(it, c, k, parent, w);
  return it;
}

void dialog_builder::finish_item(item* it, const resources::node& c, kind k, item* parent,
                                 QWidget* w) {
  it->name_ = c.name();
  it->file_ = c.file;
  if (it->kind_ != kind::multi_list) it->kind_ = k;
  it->dialog_ = d;
  it->parent_ = parent;
  it->w_ = w;
  kit_internal::add_item(d, it);
  if (c.attr("font") && k != kind::canvas) it->set_font(font::from(c.text("font")));
  if (!c.flag("enabled", true)) it->set_enabled(false);
  if (!c.flag("visible", true) && w) w->setVisible(false);
}

void dialog_builder::build_menu(menu* m, const resources::node& n) {
  auto* qm = static_cast<QMenu*>(m->widget());
  for (const auto& cp : n.children) {
    const resources::node& c = *cp;
    if (c.element == "separator") {
      qm->addSeparator();
    } else if (c.element == "menu") {
      auto* sm = new menu;
      auto* q = new QMenu(with_key(c.text("title"), c.text("key")[0]), qm);
      finish_item(sm, c, kind::menu, m, q);
      qm->addMenu(q);
      build_menu(sm, c);
    } else if (c.element == "menuitem") {
      make_menu_item(d, m, c);
    }
  }
}

menu_item* dialog_builder::make_menu_item(dialog* d, menu* parent, const resources::node& c) {
  auto* mi = new menu_item;
  auto* qm = static_cast<QMenu*>(parent->widget());
  QAction* a = qm->addAction(with_key(c.text("title"), c.text("key")[0]));
  mi->act_ = a;
  mi->name_ = c.name();
  mi->file_ = c.file;
  mi->kind_ = kind::menu_item;
  mi->dialog_ = d;
  mi->parent_ = parent;
  kit_internal::add_item(d, mi);
  if (!c.flag("enabled", true)) a->setEnabled(false);
  QObject::connect(a, &QAction::triggered, [mi] {
    if (mi->alive()) command_issue(mi->name());
  });
  return mi;
}

}  // namespace kit
