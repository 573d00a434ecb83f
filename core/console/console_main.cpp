#include <cstdio>
#include <cstdlib>

#include "core/fe.h"

namespace DSP_NS {
int fe_mode = 0;

[[noreturn]] void console_main(int, char**) {
  printf("TAVRIK DSP81000 ZELT:  VERSION 6.3.0  07-21-1999\n");
  exit(0);
}
}  // namespace DSP_NS
