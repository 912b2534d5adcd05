#include "TVCPlatformApi.h"

#include "TVCBasic.h"
#include "TVCStudioAPI.h"

#include <QCoreApplication>

TVCPlatformApi *TVCPlatformApi::instance()
{
    static TVCPlatformApi *api = nullptr;
    if (!api)
        api = new TVCPlatformApi;
    return api;
}

void TVCPlatformApi::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    if (TVCBasic *main = TVCBasic::Get())
        main->api()->addEventCallback(
            [](int, const QVariantList &, void *) {
                // Broadcast coordination arrives with the channels; nothing to prepare here yet.
            },
            this, {});
}
