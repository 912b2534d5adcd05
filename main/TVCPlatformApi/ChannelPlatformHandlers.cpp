#include "ChannelPlatformHandlers.h"
#include "TwitchDataHandler.h"

#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace {

TVCKeltoTVDataHandler::Refresh &keltoTvRefresh()
{
    static TVCKeltoTVDataHandler::Refresh refresh;
    return refresh;
}

// A refresh's answer to the store, given exactly once: dropped unanswered (the platform went
// with the closures that held it), its last copy answers with "channel_status" 0.
class AnswerOnce {
public:
    AnswerOnce(const QVariantMap &record, const ChannelDataBaseHandler::UpdateCallback &callback)
        : m_record(record), m_callback(callback)
    {
    }
    ~AnswerOnce()
    {
        if (m_answered)
            return;
        m_record.insert(channel_data::g_channelStatus, 0);
        m_callback({m_record});
    }
    AnswerOnce(const AnswerOnce &) = delete;
    AnswerOnce &operator=(const AnswerOnce &) = delete;

    void answer(const QList<QVariantMap> &records)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_callback(records);
    }

private:
    QVariantMap m_record;
    ChannelDataBaseHandler::UpdateCallback m_callback;
    bool m_answered = false;
};

TVCFacebookDataHandler::Refresh &facebookRefresh()
{
    static TVCFacebookDataHandler::Refresh refresh;
    return refresh;
}

TVCAfreecaTVDataHandler::Refresh &afreecaTvRefresh()
{
    static TVCAfreecaTVDataHandler::Refresh refresh;
    return refresh;
}

} // namespace

void TVCAfreecaTVDataHandler::setRefresh(const Refresh &refresh)
{
    afreecaTvRefresh() = refresh;
}

bool TVCAfreecaTVDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
{
    const char *prepare = "prepare status: ";
    const char *where = "TVCAfreecaTVDataHandler::tryToUpdate";
    // The channel's own object, which its broadcasts use too: a second one built by type alone
    // would take part in the go-live beside it.
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    TVCPlatformBase *platform = api && !uuid.isEmpty() ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform || platform->getServiceType() != 7 || !afreecaTvRefresh()) {
        TVC_ERROR("PlatformService", "%s %s afreecatv refresh failed, platform not exists", prepare, where);
        QVariantMap failed = record;
        failed.insert(channel_data::g_channelStatus, 0);
        callback({failed});
        return false;
    }
    TVC_INFO("PlatformService", "%s %s channelUUID(%s) afreecatv platform(%p) refresh", prepare, where,
             uuid.toUtf8().constData(), static_cast<void *>(platform));
    const QPointer<TVCPlatformBase> target(platform);
    const Refresh refresh = afreecaTvRefresh();
    const auto once = std::make_shared<AnswerOnce>(record, callback);
    const UpdateCallback answer = [once](const QList<QVariantMap> &records) { once->answer(records); };
    // The record copy is set there too: the platform's fields belong to the main thread.
    QMetaObject::invokeMethod(platform, [target, refresh, record, answer]() {
        if (target)
            refresh(target.data(), record, answer, TVCChannelDataAPI::getInstance()->refreshByUser);
    });
    return true;
}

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
