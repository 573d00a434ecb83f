// Fonts from "family:X-face:Y-size:N" descriptions, with metrics that are
// never 0.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <cmath>

#include "gui/kit/kit_p.h"

namespace kit {

namespace {

// The stand-in for a family the system lacks is the fixed font, kept
// readable: old layouts ask for tiny sizes of bitmap fonts.
constexpr int fallback_min_points = 9;

std::string part(const std::string& desc, const std::string& key) {
  size_t p = 0;
  while ((p = desc.find(key + ":", p)) != std::string::npos) {
    if (p == 0 || desc[p - 1] == '-') break;
    p++;
  }
  if (p == std::string::npos) return "";
  size_t b = p + key.size() + 1, e = desc.size();
  for (const char* k : {"-family:", "-face:", "-size:"}) {
    size_t q = desc.find(k, b);
    if (q != std::string::npos && q < e) e = q;
  }
  return desc.substr(b, e - b);
}

bool have_family(const QString& f) {
  for (const QString& fam : QFontDatabase::families())
    if (fam.compare(f, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

font::impl::impl(const QFont& f) : qfont(f) {
  // A fixed font gets a whole-pixel advance, so that text drawn at
  // character cells lines up with the cells however long the run.
  // (fontconfig does not always call a mono font fixed: compare advances.)
  QFontMetricsF mf(qfont);
  qreal adv = mf.horizontalAdvance(QLatin1Char('M'));
  bool fixed = std::abs(adv - mf.horizontalAdvance(QLatin1Char('i'))) < 0.01;
  cw = std::max(1, (int)std::lround(adv));
  if (fixed) qfont.setLetterSpacing(QFont::AbsoluteSpacing, cw - adv);
  QFontMetrics fm(qfont);
  lh = std::max(1, fm.height());
}

QFont qfont_of(const font& f) { return f ? f.get()->qfont : QApplication::font(); }
font font_of(const QFont& f) { return font(std::make_shared<const font::impl>(f)); }

font font::from(const std::string& desc) {
  if (desc.empty()) return font();
  std::string fam = part(desc, "family"), face = part(desc, "face"), size = part(desc, "size");
  int pts = std::atoi(size.c_str());
  QFont q;
  if (!fam.empty() && have_family(qs(fam))) {
    q = QFont(qs(fam));
    if (pts > 0) q.setPointSize(pts);
  } else {
    q = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    q.setPointSize(std::max(pts > 0 ? pts : 10, fallback_min_points));
  }
  if (face.find("Bold") != std::string::npos || face.find("bold") != std::string::npos)
    q.setBold(true);
  if (face.find("Italic") != std::string::npos || face.find("italic") != std::string::npos)
    q.setItalic(true);
  return font_of(q);
}

font font::fixed() {
  QFont q = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  q.setPointSize(10);
  return font_of(q);
}

font font::system() { return font_of(QApplication::font()); }

bool font::operator==(const font& o) const {
  if (!impl_ || !o.impl_) return impl_ == o.impl_;
  return impl_->qfont == o.impl_->qfont;
}

std::string font::family() const { return impl_ ? ss(QFontInfo(impl_->qfont).family()) : ""; }

std::string font::face() const {
  if (!impl_) return "";
  const QFont& q = impl_->qfont;
  if (q.bold() && q.italic()) return "Bold Italic";
  if (q.bold()) return "Bold";
  if (q.italic()) return "Italic";
  return "Regular";
}

int font::size() const {
  if (!impl_) return 0;
  double p = impl_->qfont.pointSizeF();
  return p > 0 ? (int)(p + 0.5) : QFontInfo(impl_->qfont).pointSize();
}

std::string font::description() const {
  if (!impl_) return "";
  return "family:" + family() + "-face:" + face() + "-size:" + std::to_string(size());
}

int font::char_width() const { return impl_ ? impl_->cw : font::system().char_width(); }
int font::line_height() const { return impl_ ? impl_->lh : font::system().line_height(); }
int font::text_width(const std::string& text) const {
  QFontMetrics fm(qfont_of(*this));
  return fm.horizontalAdvance(qs(text));
}

}  // namespace kit
