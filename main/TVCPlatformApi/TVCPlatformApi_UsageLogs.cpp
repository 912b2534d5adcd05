// Usage statistics of broadcasts, recordings and the panels' effects and widgets.

#include "TVCPlatformApi.h"

#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"
#include "usage-statistics.h"

#include <util/config-file.h>

namespace {

const char *kModule = "PlatformService";
const QString kLiveRecordPath = QStringLiteral("/talvopc/liverecord");

QVariantMap resultFields(bool isSuccess, const QString &failReason, int failCode)
{
    QVariantMap fields{{QStringLiteral("isSuccess"), isSuccess}};
    if (!failReason.isEmpty())
        fields.insert(QStringLiteral("failReason"), failReason);
    if (failCode != 0)
        fields.insert(QStringLiteral("failCode"), failCode);
    return fields;
}

// platform, resolution, fps, sceneCount and sourceCount.
QVariantMap commonFields()
{
    QStringList names;
    const QMap<QString, QVariantMap> selected =
        TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    for (const QVariantMap &record : selected)
        names << record.value(channel_data::g_channelName).toString();
    uint32_t num = 30, den = 1;
    int cx = 0, cy = 0;
    if (TVCMainWindow *main = TVCMainWindow::Get()) {
        main->GetConfigFPS(num, den);
        if (config_t *profile = main->GetProfileConfig()) {
            cx = int(config_get_uint(profile, "Video", "OutputCX"));
            cy = int(config_get_uint(profile, "Video", "OutputCY"));
        }
    }
    int scenes = 0, sources = 0;
    // The counts walk libobs's sources, which exist only while libobs runs.
    if (obs_initialized())
        tvc_get_scene_source_count(scenes, sources);
    return {{QStringLiteral("platform"), names},
            {QStringLiteral("resolution"), QStringLiteral("%1x%2").arg(cx).arg(cy)},
            {QStringLiteral("fps"), int(den ? num / den : 0)},
            {QStringLiteral("sceneCount"), scenes},
            {QStringLiteral("sourceCount"), sources}};
}

void logResult(bool live, const QVariantMap &fields)
{
    const bool isSuccess = fields.value(QStringLiteral("isSuccess")).toBool();
    const int failCode = fields.value(QStringLiteral("failCode")).toInt();
    const QByteArray reason = fields.value(QStringLiteral("failReason")).toString().toUtf8();
    const std::string code = std::to_string(failCode);
    TVC_LOGEX(TVC_LOG_INFO, kModule,
              tvc_log_fields_t({{"isSuccess", isSuccess ? "true" : "false"}, {"failReason", reason.constData()},
                                {"failCode", code.c_str()}}),
              "%s result: success %s, code %d", live ? "live" : "record", isSuccess ? "true" : "false", failCode);
}

} // namespace

void TVCPlatformApi::sendLiveResultLog(bool isSuccess, const QString &failReason, int failCode)
{
    const QVariantMap fields = resultFields(isSuccess, failReason, failCode);
    logResult(true, fields);
    sendLiveRecordUsageLog(fields);
}

void TVCPlatformApi::sendLiveRecordUsageLog(const QVariantMap &fields)
{
    QVariantMap entry = commonFields();
    entry.insert(QStringLiteral("live"), true);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        entry.insert(it.key(), it.value());
    entry.insert(QStringLiteral("liveDirect"), !isToTalvo);
    tvc_send_analog(kLiveRecordPath, entry, true);
}

void TVCPlatformApi::sendRecordResultLog(bool isSuccess, const QString &failReason, int failCode)
{
    const QVariantMap fields = resultFields(isSuccess, failReason, failCode);
    logResult(false, fields);
    QVariantMap entry = commonFields();
    entry.insert(QStringLiteral("live"), false);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        entry.insert(it.key(), it.value());
    tvc_send_analog(kLiveRecordPath, entry, true);
}

void TVCPlatformApi::sendUsageLogByType(int type, const QVariantMap &fields)
{
    static const char *const paths[] = {"/talvopc/effect/virtualbg",  "/talvopc/effect/beauty",
                                        "/talvopc/effect/giphy",      "/talvopc/effect/touchsticker",
                                        "/talvopc/behavior/drawpen",  "/talvopc/source",
                                        "/talvopc/filter",            "/talvopc/talvosource/music",
                                        "/talvopc/virtualcam",        "/talvopc/widget/clock"};
    if (type < 1 || type > int(std::size(paths)))
        return;
    tvc_send_analog(QString::fromLatin1(paths[type - 1]), fields, false);
}
