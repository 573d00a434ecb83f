// The link to the emulated Zelt hardware for a build without the board and
// converter protocols: every chip answers and is in debug mode. Setting
// ZELT_EMU=off in the environment takes the board away, so that the start-up
// failure can be exercised.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/session.h"
#include "target/link.h"

namespace DSP_NS {

static bool board_address_ok(const char* text) {
  if (!text || !*text) return false;
  unsigned long v = 0;
  for (const char* p = text; *p; p++) {
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
    v = v * 16 + unsigned(isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                 : (tolower(*p) - 'a' + 10));
    if (v > 0xffff) return false;
  }
  return v != 0;
}

int tgt_open_link(const char* address) {
  const char* emu = getenv("ZELT_EMU");
  if (emu && strcmp(emu, "off") == 0) return 0;
  if (!board_address_ok(address)) return 0;
  if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  return ses_shared_ring != nullptr;
}

void tgt_close_link() {
  ses_ring_destroy(ses_shared_ring);
  ses_shared_ring = nullptr;
}

int tgt_connect(int) { return 1; }

int tgt_in_debug_mode(int, int* flag) {
  *flag = 1;
  return 1;
}

}  // namespace DSP_NS
