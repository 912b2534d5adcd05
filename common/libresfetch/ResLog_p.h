#pragma once
// The library's log entry points: tracelog with the call site and the printf argument count
// filled in. Arguments are printf arguments (texts through qUtf8Printable).

#include "tracelog.h"

#define RES_LOG_NARGS_(_0, _1, _2, _3, _4, _5, _6, _7, _8, N, ...) N
#define RES_LOG_NARGS(...) RES_LOG_NARGS_(0 __VA_OPT__(, ) __VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0)

#define RES_INFO(kr, module, format, ...)                                                          \
    tvc_info(kr, module, __FILE__, __LINE__, RES_LOG_NARGS(__VA_ARGS__), format __VA_OPT__(, ) __VA_ARGS__)
#define RES_WARN(kr, module, format, ...)                                                          \
    tvc_warn(kr, module, __FILE__, __LINE__, RES_LOG_NARGS(__VA_ARGS__), format __VA_OPT__(, ) __VA_ARGS__)
#define RES_ERROR(kr, module, format, ...)                                                         \
    tvc_error(kr, module, __FILE__, __LINE__, RES_LOG_NARGS(__VA_ARGS__), format __VA_OPT__(, ) __VA_ARGS__)

// Log modules of the library.
#define RES_MODULE_DOWNLOAD "resource/download"
#define RES_MODULE_ZIP "Zip/UZip"
#define RES_MODULE_FILTERS "main/filters"
#define RES_MODULE_MGR "ResourceMgr"
#define RES_MODULE_MANAGER "ResourceManager"
