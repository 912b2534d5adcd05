#include "ChannelPlatformHandlers.h"
#include "TwitchDataHandler.h"

#include "ChannelRefreshAnswer.h"

#include "TVCAPIZorbi.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCScheduleComboBox.h"
#include "ZorbiRecords.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "log-setup.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>

namespace {

TVCPlatformRefresh &keltoTvRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

TVCPlatformRefresh &facebookRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

TVCPlatformRefresh &afreecaTvRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

TVCPlatformRefresh &cirkloRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

TVCPlatformRefresh &zorbiRefresh()
{
    static TVCPlatformRefresh refresh;
    return refresh;
}

TVCPlatformRefresh &shoppingRefresh()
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
    // Answered once: by the platform, or by the store when the platform's object goes (the
    // channel was removed) or the refresh passes its deadline.
    const ChannelData::RefreshAnswer answer(record, callback);
    const QPointer<TVCPlatformBase> guard(platform);
    // Everything that touches the platform runs on its thread; the store calls from its own.
    QMetaObject::invokeMethod(platform, [guard, refresh, name, record, answer]() {
        if (!guard)
            return;
        answer.watch(guard.data());
        // The flag is read now: the user may have confirmed meanwhile.
        refresh(guard.data(), name, record, answer, TVCChannelDataAPI::getInstance()->refreshByUser);
    });
    return true;
}

} // namespace

void TVCAfreecaTVDataHandler::setRefresh(const Refresh &refresh)
{
    afreecaTvRefresh() = refresh;
}

bool TVCAfreecaTVDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    // The channel's own object, which its broadcasts use too: a second one built by type alone
    // would take part in the go-live beside it.
    return refreshThroughPlatform({7, "PlatformService", "TVCAfreecaTVDataHandler::tryToUpdate", "afreecatv"},
                                  afreecaTvRefresh(), getPlatformName(), record, callback);
}

void TVCFacebookDataHandler::setRefresh(const Refresh &refresh)
{
    facebookRefresh() = refresh;
}

bool TVCFacebookDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    return refreshThroughPlatform({3, "Platform/Facebook", "TVCFacebookDataHandler::tryToUpdate", "Facebook"},
                                  facebookRefresh(), getPlatformName(), record, callback);
}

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

void TVCZorbiDataHandler::setRefresh(const TVCPlatformRefresh &refresh)
{
    zorbiRefresh() = refresh;
}

bool TVCZorbiDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    return refreshThroughPlatform({4, "PlatformService", "TVCZorbiDataHandler::tryToUpdate", "Zorbi"},
                                  zorbiRefresh(), getPlatformName(), record, callback);
}

void TVCZorbiDataHandler::updateChildrenNames(QList<QVariantMap> &records)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    for (QVariantMap &record : records) {
        record.insert(channel_data::g_sortString, record.value(channel_data::g_nickName).toString());
        const QVariantMap stored =
            store->getChannelInfoByNameAndSubId(record.value(channel_data::g_subChannelId).toString(), getPlatformName());
        applyProfileToRecord(record, readProfileFromRecord(stored), tvc_get_main_view());
    }
}

ZorbiProfile TVCZorbiDataHandler::readProfileFromRecord(const QVariantMap &record)
{
    const QVariant stored = record.value(channel_data::g_zorbiProfileData);
    if (!stored.isValid())
        return {};
    return ZorbiProfile(QJsonObject::fromVariantMap(stored.toMap()));
}

void TVCZorbiDataHandler::applyProfileToRecord(QVariantMap &record, const ZorbiProfile &profile, QObject *receiver)
{
    const QString url = profile.profileImageUrl.isEmpty() ? record.value(channel_data::g_userIconThumbnailUrl).toString()
                                                          : profile.profileImageUrl;
    if (!url.isEmpty()) {
        const QString cached = tvc_schedule_image_cache().value(url);
        if (!cached.isEmpty()) {
            record.insert(channel_data::g_userIconCachePath, cached);
        } else {
            const QPair<bool, QString> downloaded = TVCAPIZorbi::downloadImageSync(receiver, url);
            if (downloaded.first && !downloaded.second.isEmpty()) {
                record.insert(channel_data::g_userIconCachePath, downloaded.second);
                tvc_schedule_image_cache().insert(url, downloaded.second);
            }
        }
    }
    const QString channelName = record.value(channel_data::g_zorbiNormalChannelName).toString();
    if (profile.isChosen()) {
        record.insert(channel_data::g_displayLine1, profile.nickname);
        record.insert(channel_data::g_displayLine2, channelName);
    } else {
        record.insert(channel_data::g_displayLine1, channelName);
        record.insert(channel_data::g_displayLine2, QString());
    }
}

void TVCKeltoShoppingLIVEDataHandler::setRefresh(const TVCPlatformRefresh &refresh)
{
    shoppingRefresh() = refresh;
}

bool TVCKeltoShoppingLIVEDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    return refreshThroughPlatform({8, "Platform/KeltoShoppingLIVE", "TVCKeltoShoppingLIVEDataHandler::tryToUpdate",
                                   "Kelto Shopping LIVE"},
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
