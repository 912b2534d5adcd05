#pragma once
// The running system's version numbers and name, and the version numbers of a file, for
// diagnostics.

#include "libcommonutil_global.h"

#include <QString>

#include <cstdint>

struct tvc_win_ver_t {
    int32_t major;
    int32_t minor;
    int32_t build;
    int32_t revision;
};

// Filled once per process and cached; all zero when it cannot be read.
LIBCOMMONUTIL_API tvc_win_ver_t tvc_get_win_ver();
// The version numbers in the real file name of a library (libQt5Core.so.5.15.8 gives 5, 15, 8,
// 0); false, with the record untouched, when the file or its numbers are missing.
LIBCOMMONUTIL_API bool tvc_get_win_dll_ver(tvc_win_ver_t &ver, const QString &path);
// The system's name, e.g. "Debian GNU/Linux 12 (bookworm)".
LIBCOMMONUTIL_API QString tvc_get_win_name();
// The name followed, without a blank, by "(x64)" or "(x86)".
LIBCOMMONUTIL_API QString tvc_get_win_name_with_arch();
