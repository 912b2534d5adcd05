#pragma once
// Writing one log line through the level callbacks; for the library's own sources.

#include "log-callbacks.h"

// level is error, warn, info or debug: TVC_LOG0(info, "libcommonutil/network-state", "text").
#define TVC_LOG0(level, module, format)                                                            \
    tvc::log_##level##_cb()(false, module, __FILE__, __LINE__, 0, format)
#define TVC_LOG1(level, module, format, arg)                                                       \
    tvc::log_##level##_cb()(false, module, __FILE__, __LINE__, 1, format, arg)
