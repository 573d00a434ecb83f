// The GUI programs of the sanitizer build end with the status of their
// session: the libraries below the toolkit keep their caches and
// connections for the life of the process (fontconfig's font lists, D-Bus
// on a real display server), which the leak check at exit would report as
// leaks and turn into status 1. Only those libraries are named here; a
// leak of our own is still reported. Built into the GUI programs only, and
// only where the leak checker is compiled in.
#if defined(__SANITIZE_ADDRESS__)
#define DSP_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DSP_LEAK_CHECKED 1
#endif
#endif

#ifdef DSP_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions();

extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
#endif
