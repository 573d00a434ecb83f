// Driver: command line (with the spliced option file), streams, the block
// loop and the in-place rewrite through a temporary file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "kiv/kiv.h"
#include "kiv/kiv_driver.h"

namespace kiv {

static const char kiv_version[] = "1.27";
static const char kiv_date[] = "Jul 19 1999";

static size_t default_write(const void* p, size_t n, FILE* f) { return fwrite(p, 1, n, f); }
size_t (*kiv_write_hook)(const void* p, size_t n, FILE* f) = default_write;

// The copy of the arguments the driver works on.
static char** kiv_argv = nullptr;

// ---------------------------------------------------------------- getopt

int kiv_optind = 1;
const char* kiv_optarg = nullptr;
int kiv_optend_dashes = 0;
static int kiv_optpos = 0;

void kiv_getopt_reset() {
  kiv_optind = 1;
  kiv_optpos = 0;
  kiv_optarg = nullptr;
  kiv_optend_dashes = 0;
}

int kiv_getopt(int argc, char** argv, const char* opts) {
  kiv_optarg = nullptr;
  if (kiv_optpos == 0) {
    if (kiv_optind >= argc || !argv[kiv_optind] || argv[kiv_optind][0] != '-' ||
        argv[kiv_optind][1] == 0)
      return -1;
    if (strcmp(argv[kiv_optind], "--") == 0) {
      ++kiv_optind;
      kiv_optend_dashes = 1;
      return -1;
    }
    kiv_optpos = 1;
  }
  const char* word = argv[kiv_optind];
  char c = word[kiv_optpos];
  if (kiv_optpos == 1 && c == '-') {
    // A long option ("--help") is unknown as a whole.
    kiv_put_quoted(argv[0], stderr);
    fputs(": unknown option ", stderr);
    kiv_put_quoted(word, stderr);
    fputc('\n', stderr);
    ++kiv_optind;
    kiv_optpos = 0;
    return '?';
  }
  const char* p = c == ':' ? nullptr : strchr(opts, c);
  auto advance = [&]() {
    if (word[++kiv_optpos] == 0) {
      ++kiv_optind;
      kiv_optpos = 0;
    }
  };
  if (!p) {
    kiv_put_quoted(argv[0], stderr);
    fprintf(stderr, ": unknown option -%c\n", c);
    advance();
    return '?';
  }
  if (p[1] != ':') {
    advance();
    return c;
  }
  if (word[kiv_optpos + 1] != 0) {
    kiv_optarg = word + kiv_optpos + 1;
    ++kiv_optind;
    kiv_optpos = 0;
    return c;
  }
  ++kiv_optind;
  kiv_optpos = 0;
  if (kiv_optind >= argc) {
    kiv_put_quoted(argv[0], stderr);
    fprintf(stderr, ": -%c argument missing\n", c);
    return '?';
  }
  kiv_optarg = argv[kiv_optind++];
  return c;
}

int kiv_set_dump_key(char c) {
  if (c == 'c') {
    kiv_dump_chains = 1;
    return 1;
  }
  if (c == 'd') {
    kiv_dump_graph = 1;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- option file

// The end of a run at a line longer than an assembly line can be.
[[noreturn]] static void kiv_line_too_long(const char* file, long line) {
  std::string where = std::string(file) + ":" + std::to_string(line);
  errno = 0;
  kiv_fatal("%s: line too long", where.c_str());
}

// The words of an option file stand on the command line: the file is held
// to what one line may hold, so a file that grows while it is read, or one
// of millions of words, ends the run at once instead of taking all memory
// or running for seconds.
constexpr size_t KIV_OPTION_FILE_MAX = KIV_LINE_MAX;

[[noreturn]] static void kiv_option_file_too_long(const char* file) {
  errno = 0;
  kiv_fatal("%s: option file too long", file);
}

static bool is_option_file_flag(const char* a) { return a && a[0] == '-' && a[1] == 'F'; }

void kiv_expand_option_file(int* argc, char*** argv) {
  int n = *argc;
  char** v = *argv;
  int at = -1;
  for (int i = 1; i < n; ++i)
    if (is_option_file_flag(v[i])) {
      at = i;
      break;
    }
  if (at < 0) return;
  if (at + 1 >= n) kiv_command_line_error("-F option requires file argument", nullptr);
  for (int i = at + 2; i < n; ++i)
    if (is_option_file_flag(v[i]))
      kiv_command_line_error("Only one \"-F\" option allowed: %s", i + 1 < n ? v[i + 1] : v[i]);
  // A file that cannot be read is named, with the system's reason.
  FILE* f = fopen(v[at + 1], "r");
  if (!f) kiv_fatal("Fflag file open: %s", v[at + 1]);
  std::vector<char*> words;
  std::string w;
  int c;
  auto flush_word = [&]() {
    if (!w.empty()) words.push_back(kiv_strdup(w.c_str()));
    w.clear();
  };
  // Lines as long as the assembly lines at most: a device or a file of NULs
  // named here would otherwise grow a word to all memory.
  size_t column = 0, bytes = 0;
  long line = 1;
  while ((c = getc(f)) != EOF) {
    if (c == '\n') {
      column = 0;
      ++line;
    } else if (++column > KIV_LINE_MAX + 1 || (column > KIV_LINE_MAX && c != '\r')) {
      fclose(f);
      kiv_line_too_long(v[at + 1], line);
    }
    if (++bytes > KIV_OPTION_FILE_MAX) {
      fclose(f);
      kiv_option_file_too_long(v[at + 1]);
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') flush_word();
    else w.push_back(static_cast<char>(c));
  }
  flush_word();
  if (ferror(f)) {
    int err = errno;  // (a folder opens, and fails at its first read)
    fclose(f);
    errno = err ? err : EIO;
    kiv_fatal("Fflag file open: %s", v[at + 1]);
  }
  fclose(f);
  int count = n + static_cast<int>(words.size()) - 1;
  char** nv = static_cast<char**>(kiv_malloc(sizeof(char*) * (count + 1)));
  int k = 0;
  for (int i = 0; i < at; ++i) nv[k++] = v[i];
  for (char* s : words) nv[k++] = s;
  for (int i = at + 2; i < n; ++i) nv[k++] = v[i];
  nv[k] = nullptr;
  kiv_free(v[at]);
  kiv_free(v[at + 1]);
  kiv_free(v);
  kiv_argv = nv;
  *argc = k;
  *argv = nv;
}

// ---------------------------------------------------------------- temporary file

std::string kiv_temp_name(const char* path) {
  static std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name;
  if (const char* slash = strrchr(path, '/')) name.assign(path, slash + 1 - path);
  name += "kiv";
  for (int i = 0; i < 5; ++i) name += letters[rng() % (sizeof letters - 1)];
  name += ".tmp";
  return name;
}

namespace {

struct driver_state {
  FILE* in = stdin;
  FILE* out = stdout;
  std::string in_path;      // the input as named
  std::string target;       // the file the in-place rewrite replaces
  std::string out_path;
  bool in_named = false;
  bool in_later = false;    // a named input that is not a regular file, opened after the options
  bool out_named = false;
  bool in_place = false;
  bool beside = false;      // written to a temporary file beside target, renamed when whole
  bool target_known = false;  // target existed: its mode and owner go to the new file
  struct stat target_st {};
  char temp[PATH_MAX + 64] = {0};  // fixed so the signal handler can read it
};
driver_state D;

// Only a regular file is rewritten in place: a rename would put a new file
// in place of a device or a named pipe. Checked before anything is opened
// or made (a name that is gone is not refused).
void refuse_non_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  errno = 0;
  kiv_fatal("Not a regular file: %s", path.c_str());
}

void remove_temp() {
  if (D.temp[0]) {
    unlink(D.temp);
    D.temp[0] = 0;
  }
}

void on_signal(int sig) {
  if (D.temp[0]) unlink(D.temp);
  signal(sig, SIG_DFL);
  raise(sig);
}

// The messages name the file as the user named it: the temporary file is
// ours, not the user's.
FILE* create_temp(const std::string& target, const char* shown) {
  // A file its owner made read-only stays as it is, although its folder
  // would let a rename replace it.
  if (access(target.c_str(), W_OK) != 0 && errno != ENOENT) kiv_fatal("couldn't open output file: %s", shown);
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = kiv_temp_name(target.c_str());
    if (name.size() >= sizeof D.temp) {
      errno = ENAMETOOLONG;
      kiv_fatal("couldn't open output file: %s", shown);
    }
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      kiv_fatal("couldn't open output file: %s", shown);
    }
    memcpy(D.temp, name.c_str(), name.size() + 1);
    kiv_set_cleanup(remove_temp);
    FILE* f = fdopen(fd, "w");
    if (!f) {
      close(fd);
      kiv_fatal("couldn't open output file: %s", shown);
    }
    errno = 0;
    return f;
  }
  kiv_fatal("couldn't open output file: %s", shown);
}

// The file a rewrite puts in place: the one a symbolic link points at, not
// the link.
std::string rewrite_target(const std::string& path) {
  char real[PATH_MAX];
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), real)) return real;
  return path;
}

void catch_signals() {
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  signal(SIGHUP, on_signal);
}

const char* out_name() {
  if (D.in_place) return D.in_path.c_str();
  return D.out_named ? D.out_path.c_str() : "standard output";
}

void write_out(const std::string& s) {
  if (s.empty()) return;
  errno = 0;
  if (kiv_write_hook(s.data(), s.size(), D.out) != s.size()) {
    if (errno == 0) errno = EIO;
    kiv_fatal("error writing output file: %s", out_name());
  }
}

void finish_output() {
  errno = 0;
  if (fflush(D.out) != 0 || ferror(D.out)) {
    if (errno == 0) errno = EIO;
    kiv_fatal("error writing output file: %s", out_name());
  }
  if (D.beside) {
    struct stat st;
    if (D.in_place ? fstat(fileno(D.in), &st) == 0 : D.target_known) {
      if (!D.in_place) st = D.target_st;
      // Keep the old file's permission bits (and owner, where allowed).
      if (fchown(fileno(D.out), st.st_uid, st.st_gid) != 0) errno = 0;
      fchmod(fileno(D.out), st.st_mode & 07777);
    } else {
      // A new file gets the bits an open of its own would have given it.
      mode_t mask = umask(0);
      umask(mask);
      fchmod(fileno(D.out), 0666 & ~mask);
    }
    if (fsync(fileno(D.out)) != 0 && errno != EINVAL && errno != EROFS) {
      kiv_fatal("error writing output file: %s", out_name());
    }
  }
  errno = 0;
  FILE* out = D.out;
  D.out = nullptr;
  if (fclose(out) != 0) {
    if (errno == 0) errno = EIO;
    kiv_fatal("error writing output file: %s", out_name());
  }
  if (D.beside) {
    if (D.in_place) {
      fclose(D.in);
      D.in = nullptr;
    }
    // (in case the name was given to something else meanwhile)
    refuse_non_file(D.target);
    errno = 0;
    if (rename(D.temp, D.target.c_str()) != 0) kiv_fatal("renaming temporary file", nullptr);
    D.temp[0] = 0;
    kiv_set_cleanup(nullptr);
  }
}

const char usage_text[] =
    "usage: kiv [-v] [-d c|d] [-e errfile] [-F optfile] [-i infile] [-o outfile]\n"
    "  Repacks DSP assembly into fewer instruction words: reads standard input\n"
    "  (or -i infile) and writes standard output (or -o outfile); -i without -o\n"
    "  rewrites infile in place.\n"
    "  -d c|d      dump the def-use chains (c) or the dependence graph (d)\n"
    "  -e errfile  error stream to errfile\n"
    "  -F optfile  the words of optfile stand in its place on the command line\n"
    "  -v          print the version\n";

void print_usage() { fputs(usage_text, stderr); }

}  // namespace

void kiv_command_line_error(const char* fmt, const char* arg) {
  kiv_set_cleanup(print_usage);
  errno = 0;  // no system error behind it
  kiv_fatal(fmt, arg);
}

namespace {

bool same_file(const char* one, const char* other) {
  struct stat a, b;
  if (stat(one, &a) != 0 || stat(other, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[noreturn]] void kiv_run(int argc, char** argv) {
  kiv_expand_option_file(&argc, &argv);
  errno = 0;
  kiv_getopt_reset();
  int c;
  while ((c = kiv_getopt(argc, argv, "F:d:e:i:o:v")) != -1) {
    const char* arg = kiv_optarg;
    switch (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) {
      case 'D':
        if (!arg || strlen(arg) != 1 || !kiv_set_dump_key(arg[0])) kiv_fatal("invalid dump key: %s", arg);
        break;
      case 'E': {
        FILE* f = fopen(arg, "w");
        if (!f) kiv_fatal("couldn't open error file: %s", arg);
        fflush(stderr);
        dup2(fileno(f), fileno(stderr));
        fclose(f);
        errno = 0;
        break;
      }
      case 'I': {
        if (D.in != stdin) fclose(D.in);
        D.in = stdin;
        D.in_path = arg;
        D.in_named = true;
        // A named pipe or a device is opened once it is known not to be
        // rewritten in place: opening a pipe waits for its writer.
        struct stat st;
        D.in_later = stat(arg, &st) == 0 && !S_ISREG(st.st_mode);
        if (D.in_later) break;
        FILE* f = fopen(arg, "r");
        if (!f) kiv_fatal("couldn't open input file: %s", arg);
        D.in = f;
        errno = 0;
        break;
      }
      case 'O':
        // Opened after all options, so that an output naming the input is
        // seen as an in-place rewrite before anything is truncated.
        D.out_path = arg;
        D.out_named = true;
        break;
      case 'V':
        fprintf(stderr, "kiv version %s -- %s\n", kiv_version, kiv_date);
        break;
      default:
        kiv_command_line_error("unknown option.", nullptr);
    }
  }
  // Words after "--" are ignored. Any other word left is refused: a file
  // named alone would otherwise be passed over for standard input.
  if (kiv_optind < argc && !kiv_optend_dashes)
    kiv_command_line_error("unexpected argument: %s (the input file is named with -i)", argv[kiv_optind]);
  if (D.in_named && (!D.out_named || same_file(D.in_path.c_str(), D.out_path.c_str()))) {
    D.in_place = D.beside = true;
    refuse_non_file(D.in_path);
    D.target = rewrite_target(D.in_path);
    errno = 0;
    catch_signals();
    D.out = create_temp(D.target, D.in_path.c_str());
  } else {
    if (D.in_later) {
      FILE* f = fopen(D.in_path.c_str(), "r");
      if (!f) kiv_fatal("couldn't open input file: %s", D.in_path.c_str());
      D.in = f;
      errno = 0;
    }
    struct stat st;
    if (D.out_named && (stat(D.out_path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode))) {
      // A file is written beside the old one and put in its place only
      // when whole: a failed write (a full disk) leaves the old one as it
      // was. A device or a pipe is written as it is.
      D.beside = true;
      D.target = rewrite_target(D.out_path);
      D.target_known = stat(D.target.c_str(), &D.target_st) == 0;
      errno = 0;
      catch_signals();
      D.out = create_temp(D.target, D.out_path.c_str());
    } else if (D.out_named) {
      FILE* f = fopen(D.out_path.c_str(), "w");
      if (!f) kiv_fatal("couldn't open output file: %s", D.out_path.c_str());
      D.out = f;
      errno = 0;
    }
  }
  kiv_reader reader;
  kiv_reader_init(&reader, D.in);
  std::string text;
  while (kiv_block* b = kiv_read_block(&reader)) {
    kiv_block* o = kiv_optimize_block(b);
    text.clear();
    kiv_format_block(o, text, reader.crlf);
    write_out(text);
    if (o != b) kiv_block_free(o);
    kiv_block_free(b);
  }
  const char* in_name = D.in_named ? D.in_path.c_str() : "standard input";
  if (reader.too_long) kiv_line_too_long(in_name, reader.line);
  if (reader.read_error) {
    errno = errno ? errno : EIO;
    kiv_fatal("error reading input file: %s", in_name);
  }
  // A dump or a message that did not reach the error stream fails the run,
  // and the old output stays.
  if (fflush(stderr) != 0 || ferror(stderr)) kiv_die(1);
  finish_output();
  if (fflush(stderr) != 0 || ferror(stderr)) exit(1);
  exit(0);
}

}  // namespace

int kiv_main(int argc, char** argv) {
  // A write past the file-size limit must fail and be reported (removing
  // the temporary file), not end the process where it stands.
  signal(SIGXFSZ, SIG_IGN);
  char** v = kiv_argv = static_cast<char**>(kiv_malloc(sizeof(char*) * (argc + 1)));
  for (int i = 0; i < argc; ++i) v[i] = kiv_strdup(argv[i]);
  v[argc] = nullptr;
  try {
    kiv_run(argc, v);
  } catch (const std::bad_alloc&) {
    errno = 0;
    kiv_fatal("out of memory", nullptr);
  }
}

}  // namespace kiv
