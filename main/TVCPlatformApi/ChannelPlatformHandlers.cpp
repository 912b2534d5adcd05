#include "ChannelPlatformHandlers.h"
#include "TwitchDataHandler.h"

#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QMetaObject>
#include <QPointer>

namespace {

TVCPlatformRefresh &keltoTvRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

TVCPlatformRefresh &cirkloRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

// What one platform's refresh logs and which platform objects it takes.
struct RefreshTarget {
    int type;
    const char *module;
    const char *where;
    const char *service;
};

// The record's platform object runs the refresh on its thread; false, with the record reported
// at "channel_status" 0, when there is no such object or no registered refresh.
bool refreshThroughPlatform(const RefreshTarget &target, const TVCPlatformRefresh &refresh, const QString &name,
                            const QVariantMap &record, const ChannelDataBaseHandler::UpdateCallback &callback)
{
    const char *prepare = "prepare status: ";
    QVariantMap failed = record;
    failed.insert(channel_data::g_channelStatus, 0);
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    if (uuid.isEmpty()) {
        TVC_ERROR(target.module, "%s %s %s refresh failed, channel's UUID is empty.", prepare, target.where,
                  target.service);
        callback({failed});
        return false;
    }
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform || platform->getServiceType() != target.type || !refresh) {
        TVC_ERROR(target.module, "%s %s %s refresh failed, platform not exists", prepare, target.where,
                  target.service);
        callback({failed});
        return false;
    }
    TVC_INFO(target.module, "%s %s channelUUID(%s) %s platform(%p) refresh", prepare, target.where,
             uuid.toUtf8().constData(), target.service, static_cast<void *>(platform));
    const QPointer<TVCPlatformBase> guard(platform);
    QMetaObject::invokeMethod(platform, [guard, refresh, name, record, callback]() {
        // The flag is read now: the user may have confirmed meanwhile.
        if (guard)
            refresh(guard.data(), name, record, callback, TVCChannelDataAPI::getInstance()->refreshByUser);
    });
    return true;
}

} // namespace

void TVCKeltoTVDataHandler::setRefresh(const Refresh &refresh)
{
    keltoTvRefresh() = refresh;
}

bool TVCKeltoTVDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    return refreshThroughPlatform({5, "PlatformService", "TVCKeltoTVDataHandler::tryToUpdate", "KeltoTV"},
                                  keltoTvRefresh(), getPlatformName(), record, callback);
}

void TVCCirkloDataHandler::setRefresh(const TVCPlatformRefresh &refresh)
{
    cirkloRefresh() = refresh;
}

bool TVCCirkloDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    return refreshThroughPlatform({6, "Platform/Cirklo", "TVCCirkloDataHandler::tryToUpdate", "Cirklo"},
                                  cirkloRefresh(), getPlatformName(), record, callback);
}

// Declared with the handler layer in main/channels; the handlers themselves live up here.
void ChannelData::registerChannelHandlers()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    store->registerHandler(new TVCAfreecaTVDataHandler);
    store->registerHandler(new TwitchDataHandler);
    store->registerHandler(new YoutubeHandler);
    store->registerHandler(new TVCKeltoTVDataHandler);
    store->registerHandler(new TVCZorbiDataHandler);
    store->registerHandler(new TVCCirkloDataHandler);
    store->registerHandler(new TVCFacebookDataHandler);
    store->registerHandler(new TVCKeltoShoppingLIVEDataHandler);
}
