#pragma once
// What the modal view stacks call to close a dialog as if it had been dismissed without a button.

#include "libcommonutil_global.h"

namespace tvc {

// Exported so that its type information is one across libraries (the stacks cast to it).
class LIBCOMMONUTIL_API ICloseWidget {
public:
    virtual ~ICloseWidget() = default;
    virtual void closeNoButton() = 0;
};

} // namespace tvc
