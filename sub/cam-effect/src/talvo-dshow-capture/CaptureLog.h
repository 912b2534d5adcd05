#pragma once
// The capture library's log lines (module "module_dshow_capture") and its process-wide trace
// switch, which gates the detail lines of device activations and libdshowcapture's messages.

#include "tracelog.h"

#include <atomic>

namespace capture {

inline constexpr const char *kLogModule = "module_dshow_capture";

// On at load; off during activations that a retry did not start.
extern std::atomic<bool> traceDeviceLog;

} // namespace capture

#define CAPTURE_LOG(level, ...) tvc_log(false, level, capture::kLogModule, __FILE__, __LINE__, -1, __VA_ARGS__)
#define CAPTURE_INFO(...) CAPTURE_LOG(TVC_LOG_INFO, __VA_ARGS__)
#define CAPTURE_WARN(...) CAPTURE_LOG(TVC_LOG_WARN, __VA_ARGS__)
#define CAPTURE_ERROR(...) CAPTURE_LOG(TVC_LOG_ERROR, __VA_ARGS__)
#define CAPTURE_DEBUG(...) CAPTURE_LOG(TVC_LOG_DEBUG, __VA_ARGS__)
#define CAPTURE_TRACE(level, ...)                                                                  \
    do {                                                                                           \
        if (capture::traceDeviceLog.load())                                                        \
            CAPTURE_LOG(level, __VA_ARGS__);                                                       \
    } while (0)
