/* Preloaded by tests: the system refuses every thread a program starts
   after its first ZELT_TEST_THREADS ones, as it does where no room is left
   for a thread's stack (EAGAIN). Unset: every thread starts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>

static atomic_int created;

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static int (*next)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "pthread_create");
  const char* allowed = getenv("ZELT_TEST_THREADS");
  if (allowed && *allowed && atomic_fetch_add(&created, 1) >= atoi(allowed)) return EAGAIN;
  return next(thread, attr, start, arg);
}
