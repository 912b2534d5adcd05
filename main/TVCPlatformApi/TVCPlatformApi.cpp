#include "TVCPlatformApi.h"

#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCStudioAPI.h"
#include "log-setup.h"
#include "usage-statistics.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariantMap>

namespace {

const char *kModule = "PlatformService";

} // namespace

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

void TVCPlatformApi::stopStreamingWithReason(const QString &reason, int source)
{
    setLiveEndReason(reason, source);
    emit TVCChannelDataAPI::getInstance()->toStopBroadcast();
}

void TVCPlatformApi::setLiveEndReason(const QString &reason, int source)
{
    m_liveEndReason = source == 2 ? QStringLiteral("OBS message ") + reason : reason;
    TVC_INFO(kModule, "live end reason: %s", m_liveEndReason.toUtf8().constData());
}

void TVCPlatformApi::onLiveEnded()
{
    // Without platforms there is no end chain: the channel store ends the broadcast (9, then 0).
    TVCChannelDataAPI::getInstance()->setBroadcastState(ChannelData::StreamEnd);
    TVC_INFO(kModule, "live ended");
}

void TVCPlatformApi::sendLiveResultLog(bool isSuccess, const QString &failReason, int failCode)
{
    sendLiveRecordUsageLog(true, isSuccess, failReason, failCode);
}

void TVCPlatformApi::sendRecordResultLog(bool isSuccess, const QString &failReason, int failCode)
{
    sendLiveRecordUsageLog(false, isSuccess, failReason, failCode);
}

void TVCPlatformApi::sendLiveRecordUsageLog(bool live, bool isSuccess, const QString &failReason, int failCode)
{
    QVariantMap fields{{QStringLiteral("live"), live}, {QStringLiteral("isSuccess"), isSuccess}};
    if (!failReason.isEmpty())
        fields.insert(QStringLiteral("failReason"), failReason);
    if (failCode != 0)
        fields.insert(QStringLiteral("failCode"), failCode);
    const QByteArray reason = failReason.toUtf8();
    const std::string code = std::to_string(failCode);
    TVC_LOGEX(TVC_LOG_INFO, kModule,
              tvc_log_fields_t({{"isSuccess", isSuccess ? "true" : "false"}, {"failReason", reason.constData()},
                                {"failCode", code.c_str()}}),
              "%s result: success %s, code %d", live ? "live" : "record", isSuccess ? "true" : "false", failCode);
    tvc_send_analog(QStringLiteral("/talvopc/liverecord"), fields, true);
}

bool TVCPlatformApi::onPrepareLive()
{
    TVCBasic *main = TVCBasic::Get();
    const bool ok = main && main->CheckStreamEncoder();
    if (!ok)
        TVC_WARN("PlatformService", "live prepare failed: the stream encoder is not available");
    emit livePrepared(ok);
    return ok;
}
