// The preference store over an INI file. A record is a key prefix; an
// array "A" keeps its length in "A/size" and record i under "A/<i+1>/".
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "gui/kit/kit_p.h"

namespace kit {

namespace {

QSettings& store() {
  QSettings* s = app().settings;
  if (!s) throw KIT_ERROR("the preference store is not open");
  return *s;
}

bool has_group(const std::string& prefix) {
  QSettings& s = store();
  s.beginGroup(qs(prefix));
  bool any = !s.allKeys().isEmpty();
  s.endGroup();
  return any;
}

// The store says only that its write failed: the folder, the file and a
// trial write beside it tell why.
std::string write_failure(const std::string& file) {
  std::string dir = ss(QFileInfo(qs(file)).absolutePath());
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return strerror(errno);
  if (!S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
  if (access(dir.c_str(), W_OK) != 0) return strerror(errno);
  if (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0) return strerror(errno);
  std::string trial = dir + "/.prefs-XXXXXX";
  int fd = mkstemp(trial.data());
  if (fd < 0) return strerror(errno);
  // As much as the file holds, and a block at least: a full disk shows here.
  size_t size = 4096;
  if (stat(file.c_str(), &st) == 0 && size_t(st.st_size) > size) size = size_t(st.st_size);
  std::vector<char> bytes(size, '\n');
  ssize_t n = write(fd, bytes.data(), bytes.size());
  int err = n < 0 ? errno : size_t(n) < bytes.size() ? ENOSPC : 0;
  if (close(fd) != 0 && !err) err = errno;
  unlink(trial.c_str());
  return err ? strerror(err) : "the file could not be replaced";
}

}  // namespace

bool pref_record::has(const std::string& key) const {
  return store().contains(qs(prefix_ + key)) || has_group(prefix_ + key);
}

bool pref_record::get_int(const std::string& key, int* out) const {
  QVariant v = store().value(qs(prefix_ + key));
  if (!v.isValid()) return false;
  bool ok = false;
  int n = v.toString().trimmed().toInt(&ok);
  if (!ok) return false;
  *out = n;
  return true;
}

bool pref_record::get_text(const std::string& key, std::string* out) const {
  QVariant v = store().value(qs(prefix_ + key));
  if (!v.isValid()) return false;
  *out = ss(v.toString());
  return true;
}

void pref_record::set_int(const std::string& key, int v) {
  store().setValue(qs(prefix_ + key), v);
  app().prefs_changed = true;
}

void pref_record::set_text(const std::string& key, const std::string& v) {
  store().setValue(qs(prefix_ + key), qs(v));
  app().prefs_changed = true;
}

pref_record* pref_record::record(const std::string& key, bool create) {
  std::string p = prefix_ + key + "/";
  for (auto& r : records_)
    if (r->prefix() == p) return r.get();
  if (!create && !has_group(prefix_ + key)) return nullptr;
  records_.push_back(std::make_unique<pref_record>(p));
  return records_.back().get();
}

pref_array* pref_record::array(const std::string& key, bool create) {
  std::string p = prefix_ + key;
  if (!create && !store().contains(qs(p + "/size"))) return nullptr;
  for (auto& a : arrays_)
    if (a->prefix() == p) return a.get();
  arrays_.push_back(std::make_unique<pref_array>(p));
  if (!store().contains(qs(p + "/size"))) arrays_.back()->set_length(0);
  return arrays_.back().get();
}

void pref_record::set_placement(const placement& pl) {
  pref_record* r = record(placement_key, true);
  r->set_int("X", pl.x);
  r->set_int("Y", pl.y);
  r->set_int("Width", pl.w);
  r->set_int("Height", pl.h);
  r->set_int("Maximised", pl.maximised ? 1 : 0);
}

bool pref_record::get_placement(placement* out) const {
  std::string p = prefix_ + placement_key + "/";
  pref_record r(p);
  placement pl;
  int m = 0;
  if (!r.get_int("X", &pl.x) || !r.get_int("Y", &pl.y) || !r.get_int("Width", &pl.w) ||
      !r.get_int("Height", &pl.h))
    return false;
  r.get_int("Maximised", &m);
  pl.maximised = m != 0;
  *out = pl;
  return true;
}

int pref_array::length() const {
  bool ok = false;
  int n = store().value(qs(prefix_ + "/size")).toString().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

std::vector<int> pref_array::present(int limit) const {
  QSettings& s = store();
  s.beginGroup(qs(prefix_));
  const QStringList groups = s.childGroups();
  s.endGroup();
  int n = length();
  std::vector<int> v;
  for (const QString& g : groups) {
    bool ok = false;
    int i = g.toInt(&ok);
    if (ok && i >= 1 && i <= n && QString::number(i) == g) v.push_back(i - 1);
  }
  std::sort(v.begin(), v.end());
  if (limit >= 0 && int(v.size()) > limit) v.resize(size_t(limit));
  return v;
}

void pref_array::set_length(int n) {
  if (n < 0) n = 0;
  QSettings& s = store();
  // Records past the new end go, so an old longer array never shows through.
  // Once they are known to end at the length set last, a longer array has
  // none to lose: an array written a record longer at a time walked every
  // key of the store for each record.
  if (known_end_ < 0 || n < known_end_) {
    s.beginGroup(qs(prefix_));
    const QStringList groups = s.childGroups();
    s.endGroup();
    for (const QString& g : groups) {
      bool ok = false;
      int i = g.toInt(&ok);
      if (ok && i > n) s.remove(qs(prefix_) + "/" + g);
    }
  }
  known_end_ = n;
  s.setValue(qs(prefix_ + "/size"), n);
  app().prefs_changed = true;
  recs_.erase(recs_.lower_bound(n), recs_.end());
}

pref_record* pref_array::at(int i) {
  if (i < 0 || i >= length())
    throw KIT_ERROR("preference array " + prefix_ + " has no record " + std::to_string(i));
  auto& r = recs_[i];
  if (!r) r = std::make_unique<pref_record>(prefix_ + "/" + std::to_string(i + 1) + "/");
  return r.get();
}

pref_record* prefs_root() {
  if (!app().root_pref) throw KIT_ERROR("the preference store is not open");
  return app().root_pref.get();
}

void prefs_flush() {
  QSettings& s = store();
  app_state& a = app();
  if (!a.prefs_refused.empty())
    throw KIT_ERROR("cannot write " + a.prefs_file + ": " + a.prefs_refused);
  struct stat before;
  const bool existed = stat(a.prefs_file.c_str(), &before) == 0;
  s.sync();
  // The store keeps the first error it met, also one of reading: a file
  // with a line it could not parse stays "in error" after every write. A
  // write goes to a new file renamed over the old one, so a file that is
  // another one now was written; with nothing to write nothing failed.
  if (s.status() != QSettings::NoError && a.prefs_changed) {
    struct stat after;
    const bool replaced = stat(a.prefs_file.c_str(), &after) == 0 &&
                          (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev);
    if (!replaced) throw KIT_ERROR("cannot write " + a.prefs_file + ": " + write_failure(a.prefs_file));
  }
  a.prefs_changed = false;
}

}  // namespace kit
