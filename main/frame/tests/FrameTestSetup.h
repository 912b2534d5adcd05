#pragma once
// The global configuration and a shown main frame, as the frame's tests need them.

#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCMainView.h"
#include "TestWindowWait.h"

#include <memory>

namespace tvc::test {

// The folders the global configuration keeps its files in, then the configuration itself.
inline bool initGlobalConfig()
{
    const QString user = TestEnvironment::userFolder();
    for (const char *folder : {"kelto_shopping", "Cache"})
        if (!QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)))
            return false;
    return App()->InitGlobalConfig();
}

inline std::unique_ptr<TVCMainView> shownFrame()
{
    auto frame = std::make_unique<TVCMainView>(nullptr, TVCDpiHelper());
    frame->show();
    if (!tvc::test::waitForWindowExposed(frame.get()))
        return nullptr;
    return frame;
}

} // namespace tvc::test
