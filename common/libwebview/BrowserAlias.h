#pragma once
// A browser that finishes through its own onDone, which every concrete browser implements.

#include "Browser.h"

namespace tvc::browser {

class LIBWEBVIEW_API BrowserAlias : public Browser {
public:
    ~BrowserAlias() override;

    void done(int code) override;
    virtual void onDone(int code) = 0;
};

} // namespace tvc::browser
