#pragma once
// The library's log lines: tracelog with the module "libwebview", never flagged, with the file,
// the line and the number of printf arguments supplied here.

#include "tracelog.h"

#define WEBVIEW_LOG_ARGC_(format, a1, a2, a3, a4, a5, a6, a7, a8, count, ...) count
#define WEBVIEW_LOG_ARGC(...) WEBVIEW_LOG_ARGC_(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0, end)

#define WEBVIEW_LOG(level, ...)                                                                    \
    tvc_##level(false, "libwebview", __FILE__, __LINE__, WEBVIEW_LOG_ARGC(__VA_ARGS__), __VA_ARGS__)
