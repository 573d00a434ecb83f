// Writes the symbolic-debugging fixture (fx.cld, main.c, util.c) into a
// folder: cld-fixture DIR
#include <cstdio>

#include "tools/cld_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: cld-fixture DIR\n");
    return 2;
  }
  if (!cldw::write_fixture(argv[1])) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
