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

TVCKeltoTVDataHandler::Refresh &keltoTvRefresh()
{
    static TVCKeltoTVDataHandler::Refresh refresh;
    return refresh;
}

TVCFacebookDataHandler::Refresh &facebookRefresh()
{
    static TVCFacebookDataHandler::Refresh refresh;
    return refresh;
}

} // namespace

void TVCFacebookDataHandler::setRefresh(const Refresh &refresh)
{
    facebookRefresh() = refresh;
}

bool TVCFacebookDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    const char *prepare = "prepare status: ";
    const char *where = "TVCFacebookDataHandler::tryToUpdate";
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api && !uuid.isEmpty() ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform || platform->getServiceType() != 3 || !facebookRefresh()) {
        TVC_ERROR("Platform/Facebook", "%s %s Facebook refresh failed, platform not exists", prepare, where);
        QVariantMap failed = record;
        failed.insert(channel_data::g_channelStatus, 0);
        callback({failed});
        return false;
    }
    TVC_INFO("Platform/Facebook", "%s %s channelUUID(%s) Facebook platform(%p) refresh", prepare, where,
             uuid.toUtf8().constData(), static_cast<void *>(platform));
    const QPointer<TVCPlatformBase> target(platform);
    const Refresh refresh = facebookRefresh();
    // Everything that touches the platform runs on its thread; the store calls from its own.
    QMetaObject::invokeMethod(platform, [target, refresh, record, callback]() {
        if (target) {
            refresh(target.data(), record, callback);
            return;
        }
        QVariantMap failed = record;
        failed.insert(channel_data::g_channelStatus, 0);
        callback({failed});
    });
    return true;
}

void TVCKeltoTVDataHandler::setRefresh(const Refresh &refresh)
{
    keltoTvRefresh() = refresh;
}

bool TVCKeltoTVDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    const char *prepare = "prepare status: ";
    const char *where = "TVCKeltoTVDataHandler::tryToUpdate";
    QVariantMap failed = record;
    failed.insert(channel_data::g_channelStatus, 0);
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    if (uuid.isEmpty()) {
        TVC_ERROR("PlatformService", "%s %s KeltoTV refresh failed, channel's UUID is empty.", prepare, where);
        callback({failed});
        return false;
    }
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform || platform->getServiceType() != 5 || !keltoTvRefresh()) {
        TVC_ERROR("PlatformService", "%s %s KeltoTV refresh failed, platform not exists", prepare, where);
        callback({failed});
        return false;
    }
    TVC_INFO("PlatformService", "%s %s channelUUID(%s) KeltoTV platform(%p) refresh", prepare, where,
             uuid.toUtf8().constData(), static_cast<void *>(platform));
    const QString name = getPlatformName();
    const QPointer<TVCPlatformBase> target(platform);
    const Refresh refresh = keltoTvRefresh();
    QMetaObject::invokeMethod(platform, [target, refresh, name, record, callback]() {
        // The flag is read now: the user may have confirmed meanwhile.
        if (target)
            refresh(target.data(), name, record, callback, TVCChannelDataAPI::getInstance()->refreshByUser);
    });
    return true;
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
