/* Transport library of the emulated command converters. The converters live
   in the program that loads this library, which exports their packet entry;
   without it every packet is answered "no command converter". */
#define _GNU_SOURCE
#include <dlfcn.h>

typedef int (*emu_entry)(const unsigned char* request, unsigned char* reply);

__attribute__((visibility("default"))) int do_command(unsigned char* request,
                                                      unsigned char* reply) {
  static emu_entry entry;
  if (!entry) entry = (emu_entry)dlsym(RTLD_DEFAULT, "zelt_emu_cc_command");
  if (!entry) {
    reply[0] = request[0];
    reply[1] = request[1];
    reply[2] = 0;
    reply[3] = 6;
    return 4;
  }
  return entry(request, reply);
}
