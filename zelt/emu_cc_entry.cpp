// The packet entry the transport library finds in the program, in a file of
// its own: a program that serves the library another way (a test's fake
// converter) defines the entry itself and never pulls this one in.
#include "zelt/emu_cc_face.h"

extern "C" int zelt_emu_cc_command(const unsigned char* request, unsigned char* reply) {
  // The library hands over the caller's request buffer, 8192 bytes long.
  return zelt::emu_cc_command(request, 8192, reply);
}
