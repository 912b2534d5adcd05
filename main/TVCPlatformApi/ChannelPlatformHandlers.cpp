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

#include <QCoreApplication>
#include <QHash>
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

// The record's platform object runs the refresh on its thread. Without such an object or a
// registered refresh the record is answered at "channel_status" 0 at once, so the card shows the
// failure; the answer is the refresh's one finish, so this still returns true.
bool refreshThroughPlatform(const RefreshTarget &target, const TVCPlatformRefresh &refresh, const QString &name,
                            const QVariantMap &record, const ChannelDataBaseHandler::UpdateCallback &callback)
{
    const char *prepare = "prepare status: ";
    // Answered once: by the platform, by the failures below, or by the store when the platform's
    // object goes (the channel was removed) or the refresh passes its deadline.
    const ChannelData::RefreshAnswer answer(record, callback);
    QVariantMap failed = record;
    failed.insert(channel_data::g_channelStatus, 0);
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    if (uuid.isEmpty()) {
        TVC_ERROR(target.module, "%s %s %s refresh failed, channel's UUID is empty.", prepare, target.where,
                  target.service);
        answer({failed});
        return true;
    }
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform || platform->getServiceType() != target.type || !refresh) {
        TVC_ERROR(target.module, "%s %s %s refresh failed, platform not exists", prepare, target.where,
                  target.service);
        answer({failed});
        return true;
    }
    TVC_INFO(target.module, "%s %s channelUUID(%s) %s platform(%p) refresh", prepare, target.where,
             uuid.toUtf8().constData(), target.service, static_cast<void *>(platform));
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
        // The picture the card shows already stays until a new one has come.
        if (!record.contains(channel_data::g_userIconCachePath) && stored.contains(channel_data::g_userIconCachePath))
            record.insert(channel_data::g_userIconCachePath, stored.value(channel_data::g_userIconCachePath));
        applyProfileToRecord(record, readProfileFromRecord(stored));
    }
}

ZorbiProfile TVCZorbiDataHandler::readProfileFromRecord(const QVariantMap &record)
{
    const QVariant stored = record.value(channel_data::g_zorbiProfileData);
    if (!stored.isValid())
        return {};
    return ZorbiProfile(QJsonObject::fromVariantMap(stored.toMap()));
}

void TVCZorbiDataHandler::applyProfileToRecord(QVariantMap &record, const ZorbiProfile &profile)
{
    const QString url = profile.profileImageUrl.isEmpty() ? record.value(channel_data::g_userIconThumbnailUrl).toString()
                                                          : profile.profileImageUrl;
    loadChannelIcon(record.value(channel_data::g_subChannelId).toString(), url);
    const QString channelName = record.value(channel_data::g_zorbiNormalChannelName).toString();
    if (profile.isChosen()) {
        record.insert(channel_data::g_displayLine1, profile.nickname);
        record.insert(channel_data::g_displayLine2, channelName);
    } else {
        record.insert(channel_data::g_displayLine1, channelName);
        record.insert(channel_data::g_displayLine2, QString());
    }
}

void TVCZorbiDataHandler::loadChannelIcon(const QString &subChannelId, const QString &url)
{
    if (subChannelId.isEmpty() || url.isEmpty())
        return;
    // Queued on the store's thread, so it comes after the refresh that stores the channel; only
    // the stored picture changes, whatever else changed meanwhile.
    const auto storePath = [subChannelId](const QString &path) {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QMetaObject::invokeMethod(
            store,
            [store, subChannelId, path]() {
                const QString uuid = store->getChannelInfoByNameAndSubId(subChannelId, QStringLiteral("ZORBI"))
                                         .value(channel_data::g_channelUUID)
                                         .toString();
                bool changed = false;
                store->changeChannelInfo(uuid, [&changed, &path](QVariantMap &stored) {
                    changed = stored.value(channel_data::g_userIconCachePath).toString() != path;
                    stored.insert(channel_data::g_userIconCachePath, path);
                });
                if (changed)
                    emit store->channelModified(uuid);
            },
            Qt::QueuedConnection);
    };
    // The picture cache and the download's answer belong to the main thread, which never waits
    // for the download: the card shows the default picture until it has come.
    QObject *app = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        app,
        [app, url, storePath]() {
            const QString cached = tvc_schedule_image_cache().value(url);
            if (!cached.isEmpty()) {
                storePath(cached);
                return;
            }
            // One download per address: who asks meanwhile waits for the same answer.
            static QHash<QString, QList<std::function<void(const QString &)>>> waiting;
            const bool running = waiting.contains(url);
            waiting[url].append(storePath);
            if (running)
                return;
            TVCAPIZorbi::downloadImageAsync(app, url, [url](bool ok, const QString &path) {
                const QList<std::function<void(const QString &)>> done = waiting.take(url);
                if (!ok || path.isEmpty())
                    return;
                tvc_schedule_image_cache().insert(url, path);
                for (const auto &store : done)
                    store(path);
            });
        },
        Qt::QueuedConnection);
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
