// The go-live and record checks that the store's machines call on the main window, the rules
// that keep one exclusive channel and one sub-channel per multi-channel platform switched on,
// the launcher's schedule choice and the messages to the launch wizard.

#include "ChannelOperations.h"
#include "ChannelOperations_p.h"

#include "ChannelCommonFunctions.h"
#include "TVCAlertView.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCLaunchWizardView.h"
#include "channel-data.h"
#include "channels-startup.h"
#include "frontkit-channels.h"
#include "log-setup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QVariantHash>

using namespace channel_data;

namespace ChannelData {

using namespace operations;

namespace {

// The slot's answer; false, with the error line, when the main window refused or was not reached.
bool askMainWindow(const char *slot, bool hasResult = true)
{
    const bool ok = store()->invokeMainWindow(slot, hasResult);
    if (!ok)
        logCallError(slot);
    return ok;
}

} // namespace

Qt::ConnectionType connectionTypeForMainWindow()
{
    QObject *target = TVCChannelDataAPI::mainWindowTarget();
    return target && QThread::currentThread() == target->thread() ? Qt::AutoConnection
                                                                   : Qt::BlockingQueuedConnection;
}

bool runOnMainWindow(const std::function<bool()> &fun)
{
    return store()->callOnMainWindow(fun);
}

bool startStreamingCheck()
{
    if (!checkChannelsBeforeLive())
        return false;
    return askMainWindow("startStreamingCheck") && askMainWindow("CheckHevcEncoder");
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
    return askMainWindow("StartStreaming");
}

bool toStartRecord()
{
    return askMainWindow("StartRecording");
}

bool toStopBroadcast()
{
    return askMainWindow("StopStreaming", false);
}

bool toStopRecord()
{
    return askMainWindow("StopRecording");
}

bool checkChannelsBeforeLive()
{
    if (!runOnMainWindow([]() { return checkSelectedPlatformsVersion(); }))
        return false;
    if (store()->currentSelectedCount() != 0)
        return true;
    runOnMainWindow([]() {
        showEmptyChannelWarning();
        return true;
    });
    return false;
}

bool checkSelectedPlatformsVersion()
{
    QStringList names;
    const TVCChannelDataAPI::ChannelsMap selected = store()->getCurrentSelectedChannels(PlatformChannel);
    for (const QVariantMap &record : selected)
        names.append(getInfo(record, g_channelName));
    return checkPlatformsVersion(names, nullptr);
}

void showEmptyChannelWarning()
{
    TVCAlertView::warning(TVCMainWindow::Get(), tr("Alert.Title"), tr("Channels.ErrorEmptyChannelMessage"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

bool isExclusiveChannel(const QVariantMap &record)
{
    if (g_exclusivePlatform.contains(getInfo(record, g_channelName).trimmed()))
        return true;
    const QString url = getInfo(record, g_channelRtmpUrl);
    if (url.isEmpty())
        return false;
    const QString pattern = g_exclusiveRtmpUrl();
    if (pattern.isEmpty())
        return false;
    const QRegularExpression exclusive(pattern, QRegularExpression::CaseInsensitiveOption);
    return exclusive.isValid() && exclusive.match(url).hasMatch();
}

bool isExclusiveChannel(const QString &uuid)
{
    return isExclusiveChannel(store()->getChannelInfo(uuid));
}

QString findSelectedExclusiveChannel()
{
    const TVCChannelDataAPI::ChannelsMap selected = store()->getCurrentSelectedChannels();
    for (auto it = selected.cbegin(); it != selected.cend(); ++it) {
        if (isExclusiveChannel(it.value()))
            return it.key();
    }
    return QString();
}

void deselectAllChannels()
{
    const QStringList uuids = store()->getAllChannelInfo().keys();
    for (const QString &uuid : uuids)
        store()->setChannelUserStatus(uuid, Disabled, true);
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

void keepSingleSelectedSubChannel(const QString &uuid)
{
    TVCChannelDataAPI *channels = store();
    const QVariantMap info = channels->getChannelInfo(uuid);
    const QString platform = getInfo(info, g_channelName);
    if (!channels->isPlatformMultiChildren(platform))
        return;
    const int type = getInfo(info, g_data_type, 0);
    const QList<QVariantMap> records = channels->getChanelInfosByPlatformName(platform);
    for (const QVariantMap &record : records) {
        const QString other = getInfo(record, g_channelUUID);
        if (other != uuid && getInfo(record, g_data_type, 0) == type
            && getInfo(record, g_channelUserStatus, Disabled) == Enabled)
            channels->setChannelUserStatus(other, Disabled, true);
    }
}

void requestResolutionTips(const QString &platformName)
{
    QWidget *view = tvc_get_main_view();
    if (!view)
        return;
    QMetaObject::invokeMethod(view, "showResolutionTips", Qt::QueuedConnection, Q_ARG(QString, platformName));
}

int getReplyCode(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isNull() || document.object().isEmpty())
        return 0;
    return document.object().value(QStringLiteral("code")).toInt(0);
}

bool isModalWindowShown()
{
    return QGuiApplication::modalWindow() != nullptr;
}

void selectScheduleFromLauncher(const QJsonObject &msg)
{
    TVCChannelDataAPI *channels = store();
    const QString uuid = msg.value(g_channelUUID).toString();
    QVariantMap record = channels->getChannelInfo(uuid);
    if (record.isEmpty())
        return;
    const QVariant schedule = QVariant::fromValue(msg);
    record[g_displayState] = true;
    record[g_channelUserStatus] = static_cast<int>(Enabled);
    record[g_selectedSchedule] = schedule;
    channels->setChannelInfos(record, true);
    showLiveInfoOfChannel(uuid);
    channels->changeChannelInfo(uuid, [schedule](QVariantMap &stored) { stored[g_selectedSchedule] = schedule; });
}

void sendMessageToLaunchWizard(const QVariantMap &map, int type)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const QVariantHash message{{QStringLiteral("type"), type}, {QStringLiteral("msg"), QJsonObject::fromVariantMap(map)}};
    QMetaObject::invokeMethod(app, [message]() { TVCLaunchWizardView::instance()->receiveMessage(message); },
                              Qt::QueuedConnection);
}

void sendScheduleToLaunchWizard(const QVariantMap &schedule)
{
    sendMessageToLaunchWizard(schedule, 1);
}

void sendTalvoStateToLaunchWizard(bool busy)
{
    sendMessageToLaunchWizard({{g_talvoState, busy ? 0 : 1}}, 5);
}

} // namespace ChannelData
