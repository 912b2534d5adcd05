#pragma once
// The libraries a shared object names as needed (its DT_NEEDED entries), read from the file
// without loading it. Uses no Qt, so it serves before the application object exists.

#include "tvcplatform_global.h"

#include <string>
#include <vector>

namespace tvc::platform {

// The names in the order the file lists them. False when the file is not an ELF shared object
// or program this machine can read (the list is then empty).
TVCPLATFORM_API bool readNeededLibraries(const std::string &path, std::vector<std::string> *out);

} // namespace tvc::platform
