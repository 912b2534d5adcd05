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

TVCPlatformRefresh &shoppingRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

// The texts of one platform's refresh lines.
struct RefreshTexts {
    const char *module;
    const char *where;
    const char *platform;      // as the failure lines name it
    const char *platformShort; // as the refresh line names it
    int serviceType;
};

// Hands the record to the channel's platform object, on that object's thread; false, with the
// record already reported at "channel_status" 0, when there is nothing to refresh it.
bool startPlatformRefresh(const RefreshTexts &texts, const TVCPlatformRefresh &refresh, const QString &name,
                          const QVariantMap &record, const ChannelDataBaseHandler::UpdateCallback &callback)
{
    const char *prepare = "prepare status: ";
    QVariantMap failed = record;
    failed.insert(channel_data::g_channelStatus, 0);
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    if (uuid.isEmpty()) {
        TVC_ERROR(texts.module, "%s %s %s refresh failed, channel's UUID is empty.", prepare, texts.where,
                  texts.platform);
        callback({failed});
        return false;
    }
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform || platform->getServiceType() != texts.serviceType || !refresh) {
        TVC_ERROR(texts.module, "%s %s %s refresh failed, platform not exists", prepare, texts.where, texts.platform);
        callback({failed});
        return false;
    }
    TVC_INFO(texts.module, "%s %s channelUUID(%s) %s platform(%p) refresh", prepare, texts.where,
             uuid.toUtf8().constData(), texts.platformShort,
             static_cast<void *>(platform));
    const QPointer<TVCPlatformBase> target(platform);
    QMetaObject::invokeMethod(platform, [target, refresh, name, record, callback]() {
        // The flag is read now: the user may have confirmed meanwhile.
        if (target)
            refresh(target.data(), name, record, callback, TVCChannelDataAPI::getInstance()->refreshByUser);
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
    return startPlatformRefresh({"PlatformService", "TVCKeltoTVDataHandler::tryToUpdate", "KeltoTV", "KeltoTV", 5},
                                keltoTvRefresh(), getPlatformName(), record, callback);
}

void TVCKeltoShoppingLIVEDataHandler::setRefresh(const TVCPlatformRefresh &refresh)
{
    shoppingRefresh() = refresh;
}

bool TVCKeltoShoppingLIVEDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    return startPlatformRefresh({"Platform/KeltoShoppingLIVE", "TVCKeltoShoppingLIVEDataHandler::tryToUpdate",
                                 "Kelto Shopping LIVE", "KeltoShopping", 8},
                                shoppingRefresh(), getPlatformName(), record, callback);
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
