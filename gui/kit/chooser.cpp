// Modal runs, notices, the file and font choosers, and the responder that
// answers modal runs in tests.
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "gui/kit/kit_p.h"
#include "gui/kit/widgets_p.h"

namespace kit {

namespace {

// Runs dialogs modally and supplies the notice, file chooser and font chooser that such runs show.
// Each chooser pairs a kit object with a Qt dialog whose accept and reject are redirected to the
// kit object's choose() and close(). Hooks receive the chosen path or font, and closing ends the
// modal run through kit_internal::end_modal. With a responder installed, run_modal applies its
// answers directly instead of entering a nested event loop, and both routes append to the
// application's log.
class file_dialog : public QFileDialog {
 public:
  explicit file_dialog(file_chooser* fc) : fc_(fc) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);  // the commands ask themselves
  }
  void accept() override {
    const QStringList f = selectedFiles();
    if (f.isEmpty() || !fc_->alive()) return;
    // Open and save go into a folder the user picked instead of offering it.
    if (fc_->get_mode() != file_chooser::mode::directory && QFileInfo(f.first()).isDir()) {
      setDirectory(f.first());
      return;
    }
    fc_->choose(ss(f.first()));
  }
  // Cancelling skips on_choose: the owner sees only that the chooser closed.
  void reject() override {
    if (fc_->alive()) fc_->close();
  }

 private:
  // Not owned. kit_internal::attach queues the chooser's deletion once this widget is destroyed,
  // so the pointer outlives the widget.
  file_chooser* fc_;
};

class font_dialog : public QFontDialog {
 public:
  explicit font_dialog(font_chooser* fc) : fc_(fc) {
    setOption(QFontDialog::DontUseNativeDialog, true);
  }
  // The base accept() is not called; hiding the window is left to choose(), which closes the
  // chooser after its hook.
  void accept() override {
    if (fc_->alive()) fc_->choose(font_of(currentFont()));
  }
  void reject() override {
    if (fc_->alive()) fc_->close();
  }

 private:
  font_chooser* fc_;
};

// The text with a break chance between the characters of each word wider
// than width (a long path): a label wraps at word bounds only, and such a
// word would run past the notice's edge.
QString breakable(const QString& text, const QFontMetrics& fm, int width) {
  QString out;
  qsizetype start = 0;
  // Runs one step past the last character so that a word ending the text is flushed too.
  for (qsizetype i = 0; i <= text.size(); i++) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const QString word = text.mid(start, i - start);
    if (fm.horizontalAdvance(word) <= width) {
      out += word;
    } else {
      for (qsizetype k = 0; k < word.size(); k++) {
        out += word[k];
        // A word of three characters gets two break chances, none after the last. None follows a
        // high surrogate either, as that would split the pair that makes one character.
        if (k + 1 < word.size() && !word[k].isHighSurrogate()) out += QChar(wrap_chance);
      }
    }
    if (i < text.size()) out += text[i];
    start = i + 1;
  }
  return out;
}

}  // namespace

// Gives "" for a null dialog or one without a label named Text.
std::string notice_text(const dialog* d) {
  item* t = d ? d->find("Text") : nullptr;
  auto* l = dynamic_cast<label*>(t);
  return l ? l->text() : "";
}

// Builds the notice from resource nodes made in memory, so it goes through the same builder as
// loaded dialogs. The class "notice" set here is what run_modal and the Escape handling test for.
dialog* notice_new(const std::string& text, const notice_spec& spec) {
  using node = resources::node;
  auto mk = [](const char* e, std::vector<std::pair<std::string, std::string>> a) {
    auto n = std::make_unique<node>();
    n->element = e;
    n->attrs = std::move(a);
    n->file = "(notice)";
    return n;
  };
  auto top = mk("dialog", {{"name", "Notice"}, {"class", "notice"}, {"title", spec.title}});
  top->children.push_back(mk("label", {{"name", "Text"}, {"text", text}}));
  auto row = mk("buttons", {});
  if (spec.ok_button)
    row->children.push_back(
        mk("button", {{"name", "Ok"}, {"text", spec.ok}, {"role", "ok"}, {"default", "1"}}));
  if (!spec.alternative.empty())
    row->children.push_back(mk(
        "button", {{"name", "Alternative"}, {"text", spec.alternative}, {"role", "alternative"}}));
  // Without an OK button a Cancel is added even if not asked for, so a notice has at least one
  // button to end it.
  if (spec.cancel || !spec.ok_button)
    row->children.push_back(
        mk("button", {{"name", "Cancel"}, {"text", spec.cancel_text}, {"role", "cancel"}}));
  top->children.push_back(std::move(row));
  dialog* d = new dialog_plain;
  dialog_builder b{d, "(notice)"};
  b.build(*top);
  auto* l = static_cast<QLabel*>(d->find("Text")->widget());
  l->setMinimumWidth(30 * char_unit_width());
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setContentsMargins(8, 8, 8, 8);
  int w = 0;
  if (app().notice_rule) {
    // The buttons' natural widths plus 6 pixels each: two buttons of 80 give 172.
    int row_w = 0;
    for (item* it : d->items())
      if (it->kind() == kind::button) row_w += it->widget()->sizeHint().width() + 6;
    w = app().notice_rule(l->sizeHint().width(), row_w);
  }
  // Wider than the screen's free area: the text wraps in the width the
  // screen has, less two characters for the window manager's frame, so
  // that the notice and its buttons stay on the screen.
  QScreen* s = QGuiApplication::primaryScreen();
  // Zero when there is no screen, which skips the wrapping below.
  const int room = s ? s->availableGeometry().width() - 2 * char_unit_width() : 0;
  if (room > 0 && std::max(w, d->widget()->sizeHint().width()) > room) {
    // The label as wide as the room leaves beside it, as high as its lines
    // are there: the toolkit would size a window by the text's wrapped
    // width of its own choosing.
    const int beside = d->widget()->sizeHint().width() - l->sizeHint().width();
    l->setWordWrap(true);
    const int lw = std::max(l->minimumWidth(), room - beside);
    const QMargins m = l->contentsMargins();
    // The margins of 8 on each side come off, so 986 leaves 970 for text. The break characters
    // stay in the QLabel, but label::text() strips them, so notice_text still returns the text
    // without them.
    l->setText(breakable(l->text(), l->fontMetrics(), lw - m.left() - m.right()));
    // Must follow setText: the height depends on the breaks just inserted.
    l->setMinimumSize(lw, l->heightForWidth(lw));
    w = room;
  }
  if (w > 0) d->widget()->setMinimumWidth(w);
  return d;
}

void set_notice_width_rule(notice_width_rule rule) { app().notice_rule = std::move(rule); }

// -------------------------------------------------------------- modal runs

button* dialog::run_modal() {
  if (!alive() || !frame()) return nullptr;
  modal_record rec;
  auto* fc = dynamic_cast<file_chooser*>(this);
  auto* ftc = dynamic_cast<font_chooser*>(this);
  rec.kind = fc ? "file" : ftc ? "font" : class_ == "notice" ? "notice" : "dialog";
  rec.name = class_ == "notice" ? "" : name_;
  rec.title = title();
  rec.text = class_ == "notice" ? notice_text(this) : "";
  // Set before open(), which reads it to choose application modality.
  modal_active_ = true;
  modal_result_ = nullptr;
  QWidget* f = frame();
  if (!sub_ && f->windowModality() != Qt::ApplicationModal) {
    // Qt ignores a modality change on a visible window, so it is hidden first and open() shows it
    // again.
    f->hide();
    f->setWindowModality(Qt::ApplicationModal);
  }
  open();
  struct unwind {  // a responder's error must not leave the dialog in its run
    dialog* d;
    ~unwind() { kit_internal::modal_active(d) = false; }
  } guard{this};
  if (app().resp) {
    // A copy, so the responder may replace the installed one while it runs.
    responder r = app().resp;
    // A refused OK leaves the run active and the responder is asked again, each answer logged
    // separately. After 20 rounds the dialog is closed with no button as the result.
    for (int n = 0; n < 20 && modal_active_ && alive(); n++) {
      std::string ans = r(rec, this);
      rec.answer = ans;
      app().log.push_back(rec);
      // The responder may have ended the run itself; its answer is then logged but not applied.
      if (!modal_active_ || !alive()) break;
      if (fc) {
        if (ans.empty())
          close();
        else
          fc->choose(ans);
      } else if (ftc) {
        if (ans.empty())
          close();
        else
          ftc->choose(font::from(ans));
      } else if (ans.empty()) {
        // Same choice as for a close event on the frame: on_note decides if set, otherwise the
        // close protocol runs, which on_close may refuse.
        if (on_note)
          kit_internal::note(this, dialog_note::close_request);
        else
          kit_internal::close_protocol(this, nullptr);
      } else {
        // The answer is an item name or a path such as "Group/Ok", not the button's caption.
        auto* b = dynamic_cast<button*>(find(ans));
        if (!b)
          throw KIT_ERROR("responder: " + rec.kind + " \"" + rec.title + "\" has no button \"" +
                          ans + "\"");
        b->activate();
      }
    }
    if (modal_active_) close();
  } else {
    QEventLoop loop;
    // Lets end_modal quit this loop when a button or close() ends the run.
    modal_loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modal_loop_ = nullptr;
    // Empty for the choosers: they end through close(), which reports no button. Their choice
    // reaches the caller through on_choose.
    rec.answer = modal_result_ ? modal_result_->name() : "";
    app().log.push_back(rec);
  }
  modal_active_ = false;
  if (alive() && !sub_ && frame() && !frame()->isVisible())
    frame()->setWindowModality(input_modal_ ? Qt::ApplicationModal : Qt::NonModal);
  return modal_result_;
}

// ------------------------------------------------------------ file chooser

file_chooser* file_chooser_new(file_chooser::mode m) {
  auto* fc = new file_chooser;
  auto* w = new file_dialog(fc);
  // Must precede set_mode, which works on the widget attached here.
  kit_internal::attach(fc, w, "(file chooser)");
  fc->set_mode(m);
  return fc;
}

void file_chooser::set_mode(mode m) {
  mode_ = m;
  auto* w = static_cast<QFileDialog*>(widget());
  switch (m) {
    case mode::open:
      w->setFileMode(QFileDialog::ExistingFile);
      w->setAcceptMode(QFileDialog::AcceptOpen);
      break;
    case mode::save:
      w->setFileMode(QFileDialog::AnyFile);
      w->setAcceptMode(QFileDialog::AcceptSave);
      break;
    case mode::directory:
      w->setFileMode(QFileDialog::Directory);
      w->setAcceptMode(QFileDialog::AcceptOpen);
      break;
  }
}

void file_chooser::add_filter(const std::string& name) {
  std::string pattern = app_resources().dict("Filter Types", name);
  filters_.push_back(name);
  auto* w = static_cast<QFileDialog*>(widget());
  QStringList l = w->nameFilters();
  // Qt's default filter gives way to the first one added. The name is already in filters_, so a
  // size of 1 means this is the first call; later calls append.
  if (l.size() == 1 && l.first() == QFileDialog::tr("All Files (*)") && filters_.size() == 1)
    l.clear();
  l.push_back(qs(pattern));
  w->setNameFilters(l);
}

void file_chooser::set_dir(const std::string& dir) {
  static_cast<QFileDialog*>(widget())->setDirectory(qs(dir));
}
// Returns false if the hook refused the path, and the chooser then stays open for another choice.
bool file_chooser::choose(const std::string& path) {
  bool ok = true;
  if (on_choose) {
    // Called through a copy, so the hook may reassign on_choose while it runs.
    auto fn = on_choose;
    // A choice its hook failed on ends the chooser.
    ok = run_hook(true, [&] { return fn(this, path); });
  }
  if (ok && alive()) close();
  return ok;
}

// ------------------------------------------------------------ font chooser

font_chooser* font_chooser_new(dialog* owner) {
  auto* fc = new font_chooser;
  auto* w = new font_dialog(fc);
  kit_internal::attach(fc, w, "(font chooser)");
  fc->set_owner(owner);
  return fc;
}

void font_chooser::set_font(const font& f) {
  static_cast<QFontDialog*>(widget())->setCurrentFont(qfont_of(f));
}
void font_chooser::choose(const font& f) {
  if (on_choose) {
    auto fn = on_choose;
    run_hook([&] { fn(this, f); });
  }
  // Unlike a file choice, a font cannot be refused: the chooser closes whatever the hook did,
  // unless the hook already destroyed it.
  if (alive()) close();
}

}  // namespace kit
