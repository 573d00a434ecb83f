/*
 * Gives the fuzz targets a private folder on disk, counts open descriptors through /proc/self/fd,
 * and expands the compact state-file text. The folder's path is shared state that init_scratch
 * sets once, so it has to run before put, get, clear_scratch or in_scratch, which build on that
 * path. Helpers that cannot do their work mostly end in fail, which aborts the process, so callers
 * get no error code to test.
 */
#include "fuzz/fuzz_util.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace fuzz {

namespace {

std::string scratch;

void remove_scratch() {
  std::error_code ec;
  // Nothing is removed while the path is empty, and the error_code overload keeps a failed removal
  // from throwing during exit.
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

}  // namespace

void init_scratch() {
  if (!scratch.empty()) return;
  // Memory-backed where there is one: every input writes and truncates files.
  const char* tmp = getenv("TMPDIR");
  if (!tmp || !*tmp) tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(tmp) + "/dspfuzzXXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable, NUL-terminated copy of the
  // template.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  if (!mkdtemp(name.data())) fail("no scratch folder", tmpl);
  scratch = std::string(name.data()) + "/";
  atexit(remove_scratch);
  // Nothing an input names may start a program: the shell the system
  // command runs is one that does not exist.
  setenv("ComSpec", "/nonexistent/shell-of-the-fuzz-targets", 1);
}

const std::string& dir() { return scratch; }

void clear_scratch() {
  std::error_code ec;
  // Only the entries go; the folder itself stays, so the stored path remains valid for the next
  // put.
  for (const auto& e : std::filesystem::directory_iterator(scratch, ec))
    std::filesystem::remove_all(e.path(), ec);
}

std::string put(const char* name, const uint8_t* data, size_t size) {
  std::string path = scratch + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) fail("cannot write", path);
  if (size && fwrite(data, 1, size, f) != size) fail("cannot write", path);
  fclose(f);
  return path;
}

std::string put(const char* name, const std::string& bytes) {
  return put(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string get(const char* name) {
  std::string out;
  FILE* f = fopen((scratch + name).c_str(), "rb");
  if (!f) return "(missing)";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

in_scratch::in_scratch() {
  // With a null buffer getcwd allocates the result, hence the free below.
  char* here = getcwd(nullptr, 0);
  back = here ? here : "/";
  free(here);
  if (chdir(scratch.c_str()) != 0) fail("cannot enter", scratch);
}

in_scratch::~in_scratch() {
  if (chdir(back.c_str()) != 0) fail("cannot go back to", back);
}

int open_fds() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) fail("cannot list /proc/self/fd");
  int n = 0;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') n++;
  closedir(d);
  return n - 1;  // the listing's own
}

std::string open_fd_names() {
  std::string out;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char link[512];
    std::string path = std::string("/proc/self/fd/") + e->d_name;
    ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    // readlink adds no terminator; the byte held back above leaves room for it, and a failed call
    // gives an empty name.
    link[n > 0 ? n : 0] = 0;
    out += std::string(" ") + e->d_name + "=" + link;
  }
  closedir(d);
  return out;
}

constexpr size_t MAX_EXPANDED = 8u << 20;

bool state_text(const uint8_t* data, size_t size, std::string* out) {
  std::string in(reinterpret_cast<const char*>(data), size);
  // A name that climbs out of the folder; ".." alone, as in an address
  // range x:$0..$10, names nothing.
  for (const char* out_of_folder : {"^/", "^\\", "../", "..\\", "/..", "\\.."})
    if (in.find(out_of_folder) != std::string::npos) return false;
  out->clear();
  size_t at = 0;
  while (at < in.size()) {
    size_t end = in.find('\n', at);
    if (end == std::string::npos) end = in.size();
    // One to seven characters after the '@', so N is at most 9999999 and n * 16 cannot overflow.
    // Anything else is copied as an ordinary line.
    if (in[at] == '@' && end - at > 1 && end - at < 9) {
      size_t n = 0;
      bool digits = true;
      for (size_t i = at + 1; i < end; i++) {
        if (in[i] < '0' || in[i] > '9') digits = false;
        n = n * 10 + size_t(in[i] - '0');
      }
      if (digits) {
        // Each line is 16 bytes with its newline, so "@3" adds 48. Testing before the loop refuses
        // a huge N without building it.
        if (out->size() + n * 16 > MAX_EXPANDED) return false;
        for (size_t k = 0; k < n; k++) out->append("0 0 0 0 0 0 0 0\n");
        at = end + 1;
        continue;
      }
    }
    // Takes the newline along; on a last line without one, append stops at the end of the input.
    out->append(in, at, end + 1 - at);
    if (out->size() > MAX_EXPANDED) return false;
    at = end + 1;
  }
  return true;
}

void fail(const char* what, const std::string& detail) {
  fprintf(stderr, "\nfuzz target: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  fflush(stderr);
  abort();
}

}  // namespace fuzz
