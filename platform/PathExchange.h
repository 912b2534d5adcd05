#pragma once
// Swapping two folders in one step, so that a path never stands empty between two renames.

#include "tvcplatform_global.h"

#include <QString>

namespace tvc::platform {

enum class ExchangeResult {
    Exchanged,
    Unsupported, // the file system cannot swap in one step: nothing moved
    Failed,      // nothing moved (a path is missing, or no right to change them)
};

// Both paths must exist on one file system; afterwards each names what the other named.
TVCPLATFORM_API ExchangeResult exchangePaths(const QString &first, const QString &second);

} // namespace tvc::platform
