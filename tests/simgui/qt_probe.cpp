// What the kit does not tell the tests, over Qt, apart from the program's
// headers (Qt's keywords would take their field names): the keyboard and
// the window manager (tests/gui/focus_probe.h).
#include "../gui/focus_probe_impl.h"
