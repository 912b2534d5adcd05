#pragma once
// The version numbers and the name of the running operating system.

#include "tvcplatform_global.h"

#include <QString>

namespace tvc::platform {

struct SystemVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    // Windows family only (set through the override); false for this system.
    bool windows = false;
    bool workstation = true;
};

// From the kernel release (uname): "6.1.0-28-amd64" gives 6, 1, 0 and 28 (the first number
// after the dotted part). All zero when it cannot be read. The override, when set, instead.
TVCPLATFORM_API SystemVersion systemVersion();

// The parsing behind systemVersion(); false when the release starts with no number.
TVCPLATFORM_API bool parseKernelRelease(const QString &release, SystemVersion *version);

// The system's own name: PRETTY_NAME of /etc/os-release (or /usr/lib/os-release), else "Linux".
TVCPLATFORM_API QString systemPrettyName();

// Test hook: from now on the platform reports a Windows-family system with these numbers.
TVCPLATFORM_API void setSystemVersionOverride(int major, int minor, int build, int revision,
                                              bool workstation);
TVCPLATFORM_API void clearSystemVersionOverride();

} // namespace tvc::platform
