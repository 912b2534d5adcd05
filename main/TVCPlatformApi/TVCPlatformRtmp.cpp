/*
 * Takes a custom RTMP channel through its go-live: the prepare step copies the destination from
 * the refreshed channel record before handing on, and the start parameters are built from the
 * platform's own copy of that record.
 */
#include "TVCPlatformRtmp.h"

#include "TVCApplication.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"
#include "frontkit.h"

void TVCPlatformRtmp::onPrepareLive(bool value)
{
    // After an earlier failure the destination stays as it was; the result is handed on either
    // way, so the chain never stops here.
    if (value) {
        const QVariantMap info = syncChannelInfo();
        streamUrl = info.value(channel_data::g_channelRtmpUrl).toString().toStdString();
        streamKey = info.value(channel_data::g_streamKey).toString().toStdString();
    }
    TVCPlatformBase::onPrepareLive(value);
}

void TVCPlatformRtmp::onAlLiveStarted(bool value)
{
    if (!value)
        return;
    // The name is compared exactly, with case; channels of other names get no toast.
    const QString name = getChannelName();
    if (name == QLatin1String("Facebook"))
        tvc_toast_message(tvc_toast_info_type(3), TVCApplication::LocaleText("MQTT.Facebook.OnBroadcast"), 5000);
    else if (name == QLatin1String("CIRKLO"))
        tvc_toast_message(tvc_toast_info_type(3), TVCApplication::LocaleText("Live.Check.Cirklo.Rtmp.Living.Notice"), 5000);
}

QJsonObject TVCPlatformRtmp::getLiveStartParams()
{
    const QVariantMap channelInfo = getInitData();
    QJsonObject params{{QStringLiteral("id"), channelInfo.value(channel_data::g_rtmpUserID).toString()},
                       {QStringLiteral("simulcastChannel"), channelInfo.value(channel_data::g_nickName).toString()}};
    // Only a relay needs the server's password; a direct push never sends it anywhere.
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // The key is present in both cases, with an empty text for a direct push or without a
    // coordinator.
    params.insert(QStringLiteral("password"),
                  api && api->isToTalvo ? channelInfo.value(channel_data::g_password).toString() : QString());
    return params;
}
