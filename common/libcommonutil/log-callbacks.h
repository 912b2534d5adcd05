#pragma once
// The four level callbacks through which the library's own log lines reach the host program.

#include "libcommonutil_global.h"

namespace tvc {

// flag (always false here), module, source file, line, number of format arguments, printf-style
// format and its arguments.
using log_cb_t = void (*)(bool flag, const char *module, const char *file, int line, int arg_count,
                          const char *format, ...);

// A null callback stores the do-nothing function of that level. Set them once, before the
// library logs.
LIBCOMMONUTIL_API void set_log_cbs(log_cb_t error, log_cb_t warn, log_cb_t info, log_cb_t debug);

LIBCOMMONUTIL_API log_cb_t log_error_cb();
LIBCOMMONUTIL_API log_cb_t log_warn_cb();
LIBCOMMONUTIL_API log_cb_t log_info_cb();
LIBCOMMONUTIL_API log_cb_t log_debug_cb();

} // namespace tvc
