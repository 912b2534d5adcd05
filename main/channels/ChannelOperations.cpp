// The channel operations as far as the store calls them. The refresh, expiry and dialog flows
// that complete them come with the channel strip.

#include "ChannelOperations.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "TVCChannelDataAPI.h"
#include "TVCLaunchWizardView.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QVariantHash>

namespace ChannelData {

namespace {

const char *kModule = "Channels";

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

void logCheck(const char *what, bool ok)
{
    TVC_INFO(kModule, "Channels :%s %s", what, ok ? "passed" : "refused");
}

bool askMainWindow(const char *slot)
{
    const bool ok = store()->invokeMainWindow(slot);
    logCheck(slot, ok);
    return ok;
}

} // namespace

namespace {

// A refreshed record goes to the store and its status handling; a first refresh ends the add.
void takeRefreshed(QVariantMap record, bool adding)
{
    record[channel_data::g_isUpdated] = true;
    store()->setChannelInfos(record, true);
    handleChannelStatus(record);
    if (adding)
        store()->finishAdding(getInfo(record, channel_data::g_channelUUID));
}

} // namespace

bool tryUpdateChannel(const QString &uuid)
{
    const QVariantMap info = store()->getChannelInfo(uuid);
    if (info.isEmpty())
        return false;
    const bool adding = !getInfo(info, channel_data::g_isUpdated, false);
    if (getInfo(info, channel_data::g_data_type, 0) == RtmpChannel) {
        // The RTMP sync answers through the store once it has started.
        const bool known = !getInfo(info, channel_data::g_rtmpSeq).isEmpty();
        if (known ? updateRTMP(uuid) : addRTMP(uuid))
            return true;
        // least form until the channel strip lands: without the sync the record is taken as it is.
        QVariantMap checked = info;
        checked[channel_data::g_channelStatus] = static_cast<int>(Valid);
        takeRefreshed(checked, adding);
        return true;
    }
    const QSharedPointer<ChannelDataBaseHandler> handler =
        store()->getHandler(getInfo(info, channel_data::g_channelName));
    if (!handler)
        return false;
    store()->beginBusy();
    const bool started = handler->tryToUpdate(info, [adding](const QList<QVariantMap> &records) {
        for (const QVariantMap &record : records)
            takeRefreshed(record, adding);
        store()->endBusy();
    });
    if (!started)
        store()->endBusy();
    return started;
}

void refreshAllChannels()
{
    // least form until the channel strip lands: every stored record is handed on once.
    sendTalvoStateToLaunchWizard(true);
    const QList<QVariantMap> records = store()->channelRecordsList();
    for (const QVariantMap &record : records)
        tryUpdateChannel(getInfo(record, channel_data::g_channelUUID));
}

void acceptChannelStatus(const QString &uuid)
{
    const ChannelStatus status = store()->getChannelStatus(uuid);
    if (status == Error) {
        store()->setChannelStatus(uuid, Valid);
    } else if (status == Expired || status == ExpiredOther) {
        emit store()->sigTryRemoveChannel(uuid, true, false);
    } else {
        emit store()->channelModified(uuid);
    }
}

void acceptAllChannelsStatus()
{
    const QList<QVariantMap> records = store()->channelRecordsList();
    for (const QVariantMap &record : records) {
        const int type = getInfo(record, channel_data::g_data_type, 0);
        if (type == PlatformChannel || type == RtmpChannel)
            acceptChannelStatus(getInfo(record, channel_data::g_channelUUID));
    }
}

void handleChannelExpired(const QString &uuid, bool ask)
{
    // least form until the channel strip lands: the channel goes, its platform signs in again.
    const QString name = store()->getValueOfChannel(uuid, channel_data::g_channelName, QString());
    emit store()->sigTryRemoveChannel(uuid, true, false);
    reloginExpiredChannel(name, ask);
}

void reloginExpiredChannel(const QString &platformName, bool ask)
{
    Q_UNUSED(ask)
    TVC_WARN(kModule, "Channels :%s %s", "sign-in needed again for", platformName.toUtf8().constData());
}

void onTalvoTokenExpired()
{
    TVC_WARN(kModule, "Channels :%s ", "the maker's session token expired");
}

bool startStreamingCheck()
{
    TVCChannelDataAPI *channels = store();
    const bool ok = channels->invokeMainWindow("startStreamingCheck") && channels->invokeMainWindow("CheckHevcEncoder");
    logCheck("start streaming check", ok);
    return ok;
}

bool stopStreamingCheck()
{
    return askMainWindow("stopStreamingCheck");
}

bool startRecordCheck()
{
    return askMainWindow("startRecordCheck");
}

bool stopRecordCheck()
{
    return askMainWindow("stopRecordCheck");
}

bool toStartBroadcast()
{
    return store()->invokeMainWindow("StartStreaming");
}

bool toStartRecord()
{
    return store()->invokeMainWindow("StartRecording");
}

bool toStopBroadcast()
{
    return store()->invokeMainWindow("StopStreaming", false);
}

bool toStopRecord()
{
    return store()->invokeMainWindow("StopRecording");
}

bool isExclusiveChannel(const QVariantMap &record)
{
    const QString name = getInfo(record, channel_data::g_channelName);
    if (channel_data::g_exclusivePlatform.contains(name))
        return true;
    if (getInfo(record, channel_data::g_data_type, 0) != RtmpChannel)
        return false;
    const QString platform = guessPlatformFromRTMP(getInfo(record, channel_data::g_channelRtmpUrl));
    return channel_data::g_exclusivePlatform.contains(platform);
}

QString findSelectedExclusiveChannel()
{
    const auto selected = store()->getCurrentSelectedChannels();
    for (auto it = selected.cbegin(); it != selected.cend(); ++it) {
        if (isExclusiveChannel(it.value()))
            return it.key();
    }
    return QString();
}

void deselectAllChannels()
{
    const auto selected = store()->getCurrentSelectedChannels();
    for (auto it = selected.cbegin(); it != selected.cend(); ++it)
        store()->setChannelUserStatus(it.key(), Disabled, true);
}

void applyExclusiveSelection(const QVariantMap &record)
{
    if (isExclusiveChannel(record)) {
        deselectAllChannels();
        return;
    }
    const QString exclusive = findSelectedExclusiveChannel();
    if (!exclusive.isEmpty())
        store()->setChannelUserStatus(exclusive, Disabled, true);
}

void requestResolutionTips(const QString &platformName)
{
    TVC_INFO(kModule, "Channels :%s %s", "resolution tips for", platformName.toUtf8().constData());
}

void sendMessageToLaunchWizard(const QVariantMap &map, int type)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QVariantHash message{{QStringLiteral("type"), type},
                               {QStringLiteral("msg"), QJsonObject::fromVariantMap(map)}};
    QMetaObject::invokeMethod(app, [message]() { TVCLaunchWizardView::instance()->receiveMessage(message); },
                              Qt::QueuedConnection);
}

void sendScheduleToLaunchWizard(const QVariantMap &schedule)
{
    sendMessageToLaunchWizard(schedule, 1);
}

void sendTalvoStateToLaunchWizard(bool busy)
{
    sendMessageToLaunchWizard({{channel_data::g_talvoState, busy ? 0 : 1}}, 5);
}

} // namespace ChannelData
