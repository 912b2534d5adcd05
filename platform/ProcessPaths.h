#pragma once
// Where the running program and the libraries it has loaded lie on disk.

#include "tvcplatform_global.h"

#include <QString>

#include <string>

namespace tvc::platform {

// Full path of the running executable (from /proc/self/exe); empty when it cannot be read.
TVCPLATFORM_API QString executablePath();
// The same in the file system's own bytes, without Qt: for code that may run before the
// application object exists, on a thread of its own.
TVCPLATFORM_API std::string executablePathNative();

// Full path of a loaded shared library found by its base name: "libfoo", "libfoo.so" and
// "libfoo.dll" all find libfoo.so or libfoo.so.N. Empty when no such library is loaded.
TVCPLATFORM_API QString loadedModulePath(const QString &moduleName);

} // namespace tvc::platform
