// What the pictures of tests/gui/shots share between the two programs: a
// box drawn where it stands over the main window's picture, the first
// modal run of a kind caught for a picture, and a font chosen in the
// preferences.
#pragma once
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <memory>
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

// From now on the first modal run whose notice text or dialog name is what
// goes to picture; every modal run is answered with Cancel.
inline void shots_first_modal(const std::string& what, std::function<void(kit::dialog*)> picture) {
  auto seen = std::make_shared<bool>(false);
  kit::set_responder([=](const kit::modal_record& r, kit::dialog* d) {
    if ((r.text == what || r.name == what) && !*seen) {
      *seen = true;
      picture(d);
    }
    return std::string("Cancel");
  });
}

// The preferences' font for the kind of window in that row of its list
// (3: Register windows).
inline void shots_choose_font(int row, const std::string& desc) {
  if (kit::command_issue("M_File_Pref") != 1) return;
  for (kit::dialog* p : kit::windows())
    if (p->name() == "AppPrefs" && p->alive()) {
      p->get<kit::list>("Windows_List")->select(row);
      p->get<kit::button>("Font")->activate();
      if (auto* fc = dynamic_cast<kit::font_chooser*>(kit::windows().back()))
        fc->choose(kit::font::from(desc));
      p->destroy();
      return;
    }
}
