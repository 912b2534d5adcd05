#pragma once
// What the modal view stacks call to close a dialog as if it had been dismissed without a button.

namespace tvc {

class ICloseWidget {
public:
    virtual ~ICloseWidget() = default;
    virtual void closeNoButton() = 0;
};

} // namespace tvc
