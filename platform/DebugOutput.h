#pragma once
// Diagnostic text for a developer: to the debugger's console when one is attached, else stdout.

#include "tvcplatform_global.h"

namespace tvc::platform {

// True when a tracer (a debugger) is attached to this process (TracerPid in /proc/self/status).
TVCPLATFORM_API bool debuggerAttached();

// Writes the text as UTF-8, verbatim and without a line end: to stderr when a debugger is
// attached, otherwise to stdout. A null pointer writes nothing.
TVCPLATFORM_API void writeDebugText(const char16_t *text);

} // namespace tvc::platform
