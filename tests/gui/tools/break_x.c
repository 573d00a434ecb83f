/* Preloaded by tests: the X connection breaks while the program's main
   thread waits on a reply of its own, and the wait never ends, as where the
   toolkit's reader thread had the connection closed under it (a read the
   heap refused) and the library left the waiter polling a quiet socket.
   Once the file ZELT_TEST_X_BREAK names exists, the main thread's next
   wait for a reply marks the connection broken (a request longer than the
   server takes, which the library refuses by closing the connection, no
   byte written) and then waits for ever. Unset: nothing changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

static int breaks_now(void) {
  const char* file = getenv("ZELT_TEST_X_BREAK");
  return file && *file && gettid() == getpid() && access(file, F_OK) == 0;
}

static void break_and_wait(xcb_connection_t* c) {
  static char head[4];
  struct iovec parts[4];
  parts[2].iov_base = head;
  parts[2].iov_len = sizeof head;
  parts[3].iov_base = head;
  parts[3].iov_len = ((size_t)xcb_get_maximum_request_length(c) + 16) * 4;
  xcb_protocol_request_t request = {2, 0, 127 /* NoOperation */, 1};
  xcb_send_request(c, 0, parts + 2, &request);
  for (;;) pause();
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
  static void* (*next)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "xcb_wait_for_reply");
  if (breaks_now()) break_and_wait(c);
  return next(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
  static void* (*next)(xcb_connection_t*, uint64_t, xcb_generic_error_t**);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "xcb_wait_for_reply64");
  if (breaks_now()) break_and_wait(c);
  return next(c, request, e);
}
