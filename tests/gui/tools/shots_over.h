// Pictures for tests/gui/shots: a box that stands over the main window
// (a notice, a dialog) drawn where it stands over the main window's
// picture, so that the picture shows where it opens.
#pragma once
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

#include "gui/kit/kit.h"

inline void shot_over(kit::dialog* under, kit::dialog* over, const std::string& path) {
  kit::process_events();
  std::string a = path + ".under.png", b = path + ".over.png";
  kit::screenshot(under, a);
  kit::screenshot(over, b);
  QImage base(QString::fromStdString(a)), top(QString::fromStdString(b));
  std::remove(a.c_str());
  std::remove(b.c_str());
  kit::placement u = under->get_placement(), o = over->get_placement();
  {
    QPainter p(&base);
    p.drawImage(o.x - u.x, o.y - u.y, top);
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawRect(o.x - u.x, o.y - u.y, top.width() - 1, top.height() - 1);
  }
  base.save(QString::fromStdString(path), "PNG");
  std::printf("%s\n", path.c_str());
}
