#pragma once
// Log lines go to their files on a writer thread of their own; these hand them over at once, for
// the ways out of a process that skip its exit handlers.

#include "tracelog_global.h"

// Returns when every line logged before the call is in its file; exit and tvc_log_cleanup do
// the same.
TRACELOG_API void tvc_log_flush();
// For a fatal signal's handler, as the process ends: the lines still queued are written on the
// calling thread, best effort; lines logged after it are never written.
TRACELOG_API void tvc_log_flush_on_crash();
