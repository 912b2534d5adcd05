#pragma once
// The modules (the executable and its shared libraries) loaded in this process, with their
// address ranges.

#include "tvcplatform_global.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tvc::platform {

struct LoadedModule {
    std::uint64_t baseAddress = 0; // lowest address of its loaded segments
    std::uint64_t imageSize = 0;   // from the base to the end of its highest segment
    QString path;                  // the file it was loaded from; the executable's own path first
};

// In load order, the executable first. False when the list cannot be taken.
TVCPLATFORM_API bool listLoadedModules(std::vector<LoadedModule> *out);

} // namespace tvc::platform
