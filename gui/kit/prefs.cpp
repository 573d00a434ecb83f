// The preference store over an INI file. A record is a key prefix; an
// array "A" keeps its length in "A/size" and record i under "A/<i+1>/".
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fcntl.h>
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

// The number of an array's record from its group's name ("1" for record
// 0), or 0 for a name that is none.
int record_number(const QString& g) {
  bool ok = false;
  int i = g.toInt(&ok);
  return ok && i >= 1 && QString::number(i) == g ? i : 0;
}

// The highest record number under an array's prefix, whatever its length
// says (0 for none).
int highest_record(const std::string& prefix) {
  QSettings& s = store();
  s.beginGroup(qs(prefix));
  const QStringList groups = s.childGroups();
  s.endGroup();
  int top = 0;
  for (const QString& g : groups) top = std::max(top, record_number(g));
  return top;
}

// The key the file's last line was cut in: its value is not the one
// written, so it is not read.
bool cut_key(const std::string& key) {
  const std::string& c = app().prefs_cut_key;
  return !c.empty() && c == key;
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
  return (store().contains(qs(prefix_ + key)) && !cut_key(prefix_ + key)) || has_group(prefix_ + key);
}

bool pref_record::get_int(const std::string& key, int* out) const {
  if (cut_key(prefix_ + key)) return false;
  QVariant v = store().value(qs(prefix_ + key));
  if (!v.isValid()) return false;
  bool ok = false;
  int n = v.toString().trimmed().toInt(&ok);
  if (!ok) return false;
  *out = n;
  return true;
}

bool pref_record::get_text(const std::string& key, std::string* out) const {
  if (cut_key(prefix_ + key)) return false;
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
  // An array whose length was lost with the end of a cut file still has
  // the records before the cut.
  if (!create && !store().contains(qs(p + "/size")) && highest_record(p) == 0) return nullptr;
  for (auto& a : arrays_)
    if (a->prefix() == p) return a.get();
  arrays_.push_back(std::make_unique<pref_array>(p));
  if (!store().contains(qs(p + "/size")) && highest_record(p) == 0) arrays_.back()->set_length(0);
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
  QVariant size = store().value(qs(prefix_ + "/size"));
  // Without its length (a file cut short): as long as its records reach.
  if (!size.isValid()) return highest_record(prefix_);
  bool ok = false;
  int n = size.toString().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

std::vector<int> pref_array::present(int limit) const {
  QSettings& s = store();
  s.beginGroup(qs(prefix_));
  const QStringList groups = s.childGroups();
  s.endGroup();
  int n = length();
  // The record the cut went through is left out whole: what it holds
  // before the cut belongs to a window the rest of it no longer describes.
  const std::string& cut = app().prefs_cut_key;
  std::vector<int> v;
  for (const QString& g : groups) {
    int i = record_number(g);
    if (i == 0 || i > n) continue;
    if (!cut.empty() && cut.rfind(prefix_ + "/" + ss(g) + "/", 0) == 0) continue;
    v.push_back(i - 1);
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

// ---- a file cut short ----

namespace {

// The store's name of the key a line of the file sets in its section; ""
// for a line that sets none.
std::string line_key(const std::string& section, std::string line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  line.resize(eq);
  const char* blank = " \t\r";
  size_t a = line.find_first_not_of(blank), b = line.find_last_not_of(blank);
  if (a == std::string::npos) return "";
  std::string key = line.substr(a, b - a + 1);
  std::replace(key.begin(), key.end(), '\\', '/');
  // The keys of the root record stand in the section "General".
  return section.empty() || section == "General" ? key : section + "/" + key;
}

// A copy of the file's bytes beside it, under a name no file has: the
// path, or "" with errno set.
std::string keep_copy(const std::string& file, const QByteArray& bytes) {
  struct stat st;
  mode_t mode = stat(file.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0600;
  for (int n = 1; n <= 100; n++) {
    std::string name = file + ".damaged";
    if (n > 1) {
      name += '-';
      name += std::to_string(n);
    }
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return "";
      // The same file kept at an earlier start (the program has not written
      // over it since) is kept once.
      QFile earlier(qs(name));
      if (earlier.open(QIODevice::ReadOnly) && earlier.size() == bytes.size() &&
          earlier.read(file_size_max + 1) == bytes)
        return name;
      continue;
    }
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    int err = 0;
    while (left > 0 && !err) {
      ssize_t w = write(fd, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        err = w < 0 ? errno : ENOSPC;
        break;
      }
      p += w;
      left -= size_t(w);
    }
    if (close(fd) != 0 && !err) err = errno;
    if (!err) return name;
    unlink(name.c_str());
    errno = err;
    return "";
  }
  errno = EEXIST;
  return "";
}

}  // namespace

void prefs_check_whole() {
  app_state& a = app();
  a.prefs_damage.clear();
  a.prefs_cut_key.clear();
  QFile f(qs(a.prefs_file));
  if (!f.open(QIODevice::ReadOnly)) return;  // none yet
  const QByteArray bytes = f.read(file_size_max + 1);
  f.close();
  // The store writes every line with its end: a last line without one was
  // cut, and so was an array that lost its length (written after its
  // records) with the lines at the file's end.
  bool cut = false;
  if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
    cut = true;
    std::string section;
    qsizetype last = bytes.lastIndexOf('\n') + 1;
    for (qsizetype at = 0; at < last;) {
      qsizetype end = bytes.indexOf('\n', at);
      QByteArray l = bytes.mid(at, end - at).trimmed();
      if (l.startsWith('[') && l.endsWith(']')) section = l.mid(1, l.size() - 2).toStdString();
      at = end + 1;
    }
    a.prefs_cut_key = line_key(section, bytes.mid(last).toStdString());
  }
  QSettings& s = *a.settings;
  for (const QString& g : s.childGroups())
    if (!cut && !s.contains(g + "/size") && highest_record(ss(g)) > 0) cut = true;
  if (!cut) return;
  std::string kept = keep_copy(a.prefs_file, bytes);
  const std::string cut_text = "The preference file was cut short: what could be read of it is used";
  if (!kept.empty()) {
    a.prefs_damage = cut_text + ", and the file as it was is kept as " + kept;
    return;
  }
  // Nowhere to keep it: what could be read serves from memory, and the
  // file is never written over.
  a.prefs_refused = std::string("cut short, and no copy of it could be kept: ") + strerror(errno);
  auto* mem = new QSettings(QString(), QSettings::IniFormat);
  for (const QString& k : s.allKeys()) mem->setValue(k, s.value(k));
  delete a.settings;
  a.settings = mem;
  a.prefs_damage = cut_text + ", and " + a.prefs_file + " is not written over (" + a.prefs_refused + ")";
}

const std::string& prefs_damage() { return app().prefs_damage; }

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
