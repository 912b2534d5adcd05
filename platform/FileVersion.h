#pragma once
// The version numbers a file carries on this platform: those in a shared library's real file
// name after ".so." (libQt5Core.so.5.15.8 gives 5, 15, 8, 0).

#include "tvcplatform_global.h"

#include <QString>

namespace tvc::platform {

struct FileVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
};

enum class FileVersionStatus {
    Ok,
    NoFile,     // the path leads to no file
    Unreadable, // the file is there but is not a readable regular file
    NoVersion,  // its real name carries no version numbers
};

// Follows symbolic links to the real file first (libc.so.6 -> libc.so.6, 6, 0, 0, 0).
TVCPLATFORM_API FileVersionStatus readFileVersion(const QString &path, FileVersion *version);

// The numbers after ".so." in a file name; false when there are none. Missing ones are 0;
// numbers past the fourth are ignored.
TVCPLATFORM_API bool parseSharedObjectVersion(const QString &fileName, FileVersion *version);

} // namespace tvc::platform
