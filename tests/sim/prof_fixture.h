// Helpers of the profiler report tests: a report written to two files in a
// fresh folder with a fixed time and jitter seed, read back when closed; a
// Ghostscript run over a PostScript file.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "sim/prof/prof_report.h"

namespace DSP_NS {
namespace prof_test {

// Tue Jan  2 03:04:05 2024 UTC.
constexpr time_t fixed_time = 1704164645;

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// A fresh folder under the system's temporary folder.
inline std::string temp_dir() {
  const char* base = getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/proftestXXXXXX";
  if (!mkdtemp(t.data())) return "/tmp";
  return t;
}

inline void fix_clock(uint32_t seed = 1) {
  setenv("TZ", "UTC", 1);
  tzset();
  prof_report_fix_time(true, fixed_time, seed);
}

struct report_files {
  std::string dir, text, ps;
  bool open = false;
  explicit report_files(const char* object = "/work/prog/fir.cld", uint32_t seed = 1) {
    fix_clock(seed);
    dir = temp_dir();
    FILE* t = fopen((dir + "/r.log").c_str(), "w");
    FILE* p = fopen((dir + "/r.ps").c_str(), "wb");
    prof_report_attach(t, p, object);
    open = true;
  }
  void close() {
    if (!open) return;
    prof_report_close();
    open = false;
    text = read_file(dir + "/r.log");
    ps = read_file(dir + "/r.ps");
  }
  ~report_files() {
    close();
    unlink((dir + "/r.log").c_str());
    unlink((dir + "/r.ps").c_str());
    rmdir(dir.c_str());
  }
};

// Ghostscript over a PostScript file: each page rendered to PNG beside it,
// and the ink of each page measured.
struct gs_result {
  bool present = false;   // gs is installed
  int status = -1;        // exit status of the PNG rendering
  int pngs = 0;           // pages rendered
  std::vector<double> ink;  // per page, the sum of the four ink coverages
  std::string log;
};

inline bool gs_present() { return system("gs --version >/dev/null 2>&1") == 0; }

// In CI the renderer must be there; elsewhere a missing one skips.
inline bool gs_required() {
  const char* ci = getenv("CI");
  return ci && *ci;
}

inline gs_result gs_render(const std::string& ps, const std::string& dir) {
  gs_result r;
  r.present = gs_present();
  if (!r.present) return r;
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r40 -sOutputFile='" + dir +
                    "/page%03d.png' '" + ps + "' >'" + dir + "/gs.log' 2>&1";
  int st = system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.log = read_file(dir + "/gs.log");
  for (int i = 1;; ++i) {
    char name[32];
    snprintf(name, sizeof name, "/page%03d.png", i);
    std::string png = read_file(dir + name);
    if (png.size() < 8 || png.compare(1, 3, "PNG") != 0) break;
    ++r.pngs;
    unlink((dir + name).c_str());
  }
  unlink((dir + "/gs.log").c_str());
  std::string ink = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=inkcov -r40 -sOutputFile=- '" + ps +
                    "' 2>/dev/null";
  FILE* p = popen(ink.c_str(), "r");
  if (!p) return r;
  char line[256];
  while (fgets(line, sizeof line, p)) {
    double c, m, y, k;
    if (sscanf(line, "%lf %lf %lf %lf", &c, &m, &y, &k) == 4) r.ink.push_back(c + m + y + k);
  }
  pclose(p);
  return r;
}

// The right edge, in points, of what each page of a PostScript file marks,
// measured by Ghostscript on a page far wider than the report's, so that
// nothing past the report's page is cut away; empty when gs is missing.
inline std::vector<double> gs_right_edges(const std::string& ps) {
  std::vector<double> edges;
  if (!gs_present()) return edges;
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox -dDEVICEWIDTHPOINTS=2000 "
                    "-dDEVICEHEIGHTPOINTS=1000 -dFIXEDMEDIA '" + ps + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return edges;
  char line[256];
  while (fgets(line, sizeof line, p)) {
    double x1, y1, x2, y2;
    if (sscanf(line, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x1, &y1, &x2, &y2) == 4) edges.push_back(x2);
  }
  pclose(p);
  return edges;
}

}  // namespace prof_test
}  // namespace DSP_NS
