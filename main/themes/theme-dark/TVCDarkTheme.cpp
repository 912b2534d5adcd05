#include "TVCDarkTheme.h"

// The resource tree registers itself in the library's static initialisation (rcc's initializer)
// and unregisters when the library is unloaded; no plug-in entry point is needed for either.
