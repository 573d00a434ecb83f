// Converter start-up: the start-up pulse, the bit-serial bootstrap, and the
// download of the built-in monitor or of a monitor file named by CC81000.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/dsp_value.h"
#include "base/paths.h"
#include "link/board.h"

namespace DSP_NS {

// Bit 2 of port 0, read after the start-up pulse, picks the path: set means the bootstrap and a
// monitor are sent, clear means waiting for the converter to report itself. The low three bits of
// dev land in bits 4 to 6, so dev 3 writes 0x30, 0xB4 and 0x34. The download functions answer 1 or
// 0, which is turned here into 0 or -1.
int hib_init_converter(int dev) {
  uint8_t sel = uint8_t((dev & 7) << 4);
  hib_select(dev);
  hib_out(2, 128);
  hib_out(0, sel);
  hib_out(0, sel | 0x84);
  hib_wait_timeout();
  hib_out(0, sel | 4);
  hib_wait_timeout();
  int r = 0;
  if (hib_in(0) & 4) {
    // a converter without a monitor asks for one
    hib_core_scale = 2;
    hib_tesk_scale = 1;
    // The bootstrap has to go first. It is clocked out with no acknowledgement, while the monitor
    // download after it checks the result of every byte.
    hib_bootstrap_shift(dev, HIB_BOOT_ADDRESS, HIB_BOOT_WORDS, hib_bootstrap_image.data());
    const char* file = getenv("CC81000");
    if (file && *file)
      r = hib_load_monitor_file(dev, file) ? 0 : -1;
    else
      r = hib_download(dev, 0, HIB_MONITOR_WORDS, 0, hib_monitor_image.data()) ? 0 : -1;
  } else {
    hib_core_scale = 6;
    hib_tesk_scale = 3;
    int keep = hib_timeout_s;
    // Only this first status wait gets twice the usual time. The global is put back before
    // hib_wait_ack, and also when the wait failed.
    hib_timeout_s = 2 * keep;
    r = hib_wait_status(1, 1);
    hib_timeout_s = keep;
    if (r == 0) r = hib_wait_ack(dev);
  }
  hib_deselect();
  return r;
}

// Each bit is clocked sixteen times on the control port.
void hib_shift_bit(int bit) {
  for (int i = 0; i < 16; i++) {
    // 128 carries the data bit and 32 is toggled beside it: a 1 writes 160 then 128, a 0 writes 32
    // then 0.
    hib_out(2, bit ? 160 : 32);
    hib_out(2, bit ? 128 : 0);
  }
}

// Start bit 0, eight data bits least significant first, stop bit 1.
void hib_shift_byte(uint8_t byte) {
  // 0x05 goes out as 0, then 1 0 1 0 0 0 0 0, then 1. That is ten bits at 32 port writes each, or
  // 320 writes a byte.
  hib_shift_bit(0);
  for (int i = 0; i < 8; i++) hib_shift_bit((byte >> i) & 1);
  hib_shift_bit(1);
}

// Low byte first, and bits 24 to 31 are dropped: 0x0AF080 goes out as 0x80, 0xF0, 0x0A.
static void shift_word(uint32_t w) {
  hib_shift_byte(uint8_t(w));
  hib_shift_byte(uint8_t(w >> 8));
  hib_shift_byte(uint8_t(w >> 16));
}

void hib_bootstrap_shift(int dev, uint32_t address, uint32_t count, const uint32_t* words) {
  (void)dev;  // the converter started up last is listening
  shift_word(count);
  shift_word(address);
  for (uint32_t i = 0; i < count; i++) shift_word(words[i]);
}

// image is indexed by converter address, so the first word sent is image[first] and the array must
// reach first + count. The head holds 16-bit values, low byte first: a count of 3929 goes out as
// 0x59, 0x0F.
int hib_download(int dev, uint32_t first, uint32_t count, uint32_t start, const uint32_t* image) {
  const uint8_t head[4] = {uint8_t(first), uint8_t(first >> 8), uint8_t(count), uint8_t(count >> 8)};
  for (uint8_t b : head)
    if (hib_send_byte(dev, b) < 0) return 0;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t w = image[first + i];
    if (hib_send_byte(dev, uint8_t(w)) < 0 || hib_send_byte(dev, uint8_t(w >> 8)) < 0 ||
        hib_send_byte(dev, uint8_t(w >> 16)) < 0)
      return 0;
  }
  hib_out(2, 64);
  hib_out(0, uint8_t((dev & 7) << 4));
  if (hib_send_byte(dev, uint8_t(start)) < 0) return 0;
  hib_out(2, 0);
  if (hib_send_byte(dev, uint8_t(start >> 8)) < 0) return 0;
  return 1;
}

// ---- monitor files ----

static const char* const monitor_keywords[] = {"blockdata", "comment", "data", "end", "start",
                                               "symbol"};
// The order must match monitor_keywords, because hib_keyword_index returns the array position and
// parse_monitor switches on it.
enum { KW_BLOCKDATA, KW_COMMENT, KW_DATA, KW_END, KW_START, KW_SYMBOL };

int hib_keyword_index(const char* word) {
  for (int i = 0; i < int(sizeof monitor_keywords / sizeof *monitor_keywords); i++)
    if (strcasecmp(word, monitor_keywords[i]) == 0) return i;
  return -1;
}

namespace {

constexpr int TOKEN_MAX = 90;

// Reads one blank-separated token of at most TOKEN_MAX characters; 1 token,
// 0 end of file, -1 a token too long.
int next_token(FILE* f, char* tok) {
  int c;
  do c = fgetc(f);
  while (c != EOF && isspace(c));
  if (c == EOF) return 0;
  int n = 0;
  while (c != EOF && !isspace(c)) {
    // Tested before the store, so a buffer of TOKEN_MAX + 1 bytes always has room for the closing
    // zero.
    if (n == TOKEN_MAX) return -1;
    tok[n++] = char(c);
    c = fgetc(f);
  }
  tok[n] = 0;
  return 1;
}

bool hex_value(const char* tok, uint32_t* v) {
  // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow.
  if (!*tok || strlen(tok) > 8) return false;
  uint32_t x = 0;
  for (const char* p = tok; *p; p++) {
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
    x = x * 16 + uint32_t(isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : tolower(*p) - 'a' + 10);
  }
  *v = x;
  return true;
}

struct monitor_file {
  std::vector<uint32_t> image;
  // low starts above the highest valid address and high at 0, so the first noted address sets low.
  // Words at 0x100 and 0x105 give a download of 6 words.
  uint32_t low = HIB_MONITOR_IMAGE_WORDS, high = 0;
  uint32_t start = 0;
  bool any = false;
};

bool is_p(const char* space) { return strcasecmp(space, "p") == 0; }
bool is_l(const char* space) { return strcasecmp(space, "l") == 0; }

void note_p(monitor_file& m, uint32_t a) {
  if (a < m.low) m.low = a;
  if (a > m.high) m.high = a;
  m.any = true;
}

// Parses the file; false on any fault. tok holds the pending token.
bool parse_monitor(FILE* f, monitor_file& m) {
  char tok[TOKEN_MAX + 1];
  int t = next_token(f, tok);
  if (t <= 0 || tok[0] != '_') return false;
  // At the top of each round tok holds a token starting with an underscore, and tok + 1 is the
  // keyword itself.
  while (t > 0) {
    int kw = hib_keyword_index(tok + 1);
    if (kw < 0) return false;
    switch (kw) {
      case KW_DATA: {
        char space[TOKEN_MAX + 1];
        uint32_t addr;
        if (next_token(f, space) <= 0 || next_token(f, tok) <= 0 || !hex_value(tok, &addr))
          return false;
        bool p = is_p(space), l = is_l(space);
        int pair = 0;
        while ((t = next_token(f, tok)) > 0 && tok[0] != '_') {
          uint32_t v;
          if (!hex_value(tok, &v)) return false;
          if (p) {
            if (addr >= HIB_MONITOR_IMAGE_WORDS) return false;
            m.image[addr] = v & WORD24_MASK;
            note_p(m, addr++);
          } else if (l) {
            pair ^= 1;  // long words come in pairs and are skipped
          }
        }
        if (t < 0 || (l && pair)) return false;
        // The loop above has already read the next keyword, so this skips the token read after the
        // switch.
        continue;
      }
      case KW_BLOCKDATA: {
        char space[TOKEN_MAX + 1];
        uint32_t addr, count, v, v2;
        if (next_token(f, space) <= 0 || next_token(f, tok) <= 0 || !hex_value(tok, &addr) ||
            next_token(f, tok) <= 0 || !hex_value(tok, &count) || next_token(f, tok) <= 0 ||
            !hex_value(tok, &v))
          return false;
        if (is_l(space) && (next_token(f, tok) <= 0 || !hex_value(tok, &v2))) return false;
        if (is_p(space)) {
          // The sum is made in 64 bits because addr 0xFFFFFFFF plus 1 would wrap to 0 and pass. A
          // zero count is refused since addr + count - 1 would fall below addr.
          if (count == 0 || uint64_t(addr) + count > HIB_MONITOR_IMAGE_WORDS) return false;
          for (uint32_t i = 0; i < count; i++) m.image[addr + i] = v & WORD24_MASK;
          note_p(m, addr);
          note_p(m, addr + count - 1);
        }
        break;
      }
      case KW_END: {
        uint32_t a;
        if (next_token(f, tok) <= 0 || !hex_value(tok, &a) || a >= HIB_MONITOR_IMAGE_WORDS)
          return false;
        m.start = a;
        break;
      }
      default:  // comment, start, symbol: skipped up to the next keyword
        while ((t = next_token(f, tok)) > 0 && tok[0] != '_') {
        }
        if (t < 0) return false;
        continue;
    }
    t = next_token(f, tok);
    if (t > 0 && tok[0] != '_') return false;
  }
  return t == 0;
}

}  // namespace

// Only the span from the lowest to the highest program address is sent; gaps inside it go out as
// zeros. A file that sets no program word counts as a failure.
int hib_load_monitor_file(int dev, const char* path) {
  FILE* f = path_open_regular(path, "r");
  if (!f) return 0;
  monitor_file m;
  m.image.assign(HIB_MONITOR_IMAGE_WORDS, 0);
  bool ok = parse_monitor(f, m);
  fclose(f);
  if (!ok || !m.any) return 0;
  return hib_download(dev, m.low, m.high - m.low + 1, m.start, m.image.data());
}

}  // namespace DSP_NS
