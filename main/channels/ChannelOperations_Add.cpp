// The main-thread side of adding channels: the add limit, the platforms' sign-in, the custom
// RTMP editor, expired channels and their re-login, the maker's expired session, the error
// alert and the version check of the platforms.

#include "ChannelOperations.h"
#include "ChannelOperations_p.h"

#include "ChannelCommonFunctions.h"
#include "TVCAlertView.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

using namespace channel_data;
namespace keys = channel_transactions_keys;

namespace ChannelData {

using namespace operations;

namespace {

constexpr int kMaxChannels = 100;
bool addInProgress = false;

void addFlowLine(const QString &text)
{
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, g_addChannelStep.toUtf8().constData(), "%s", text.toUtf8().constData());
}

void callMainWindow(const char *slot)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main || !QMetaObject::invokeMethod(main, slot))
        logCallError(slot);
}

} // namespace

void loginAndAddChannel(const QString &platformName)
{
    if (addInProgress) {
        addFlowLine(QStringLiteral("run add channel twice......") + platformName);
        return;
    }
    addInProgress = true;
    TVCChannelDataAPI *channels = store();
    if (channels->channelCount() >= kMaxChannels) {
        TVCAlertView::warning(TVCMainWindow::Get(), tr("Alert.Title"), tr("Channels.MaxChannels"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
    } else if (platformName == QLatin1String("Custom RTMP")) {
        channels->setTransactionValue(keys::g_CMDType, static_cast<int>(AddChannelCMD));
        addFlowLine(QStringLiteral(" show UI add RTMP "));
        showAddRtmpChannel();
    } else if (channels->getChannelInfoByName(platformName, PlatformChannel).isEmpty()
               && checkPlatformsVersion(platformName, nullptr)
               && gDefaultPlatform.contains(platformName, Qt::CaseInsensitive)) {
        channels->setTransactionValue(keys::g_CMDType, static_cast<int>(AddChannelCMD));
        addFlowLine(QStringLiteral(" show %1 login page ").arg(platformName));
        const QJsonObject initial = QJsonObject::fromVariantMap(createDefaultChannelInfoMap(platformName, 1));
        tvc_channel_login_async(
            [initial](bool ok, const QJsonObject &result) {
                if (!ok)
                    return;
                QJsonObject record = initial;
                for (auto it = result.constBegin(); it != result.constEnd(); ++it)
                    record.insert(it.key(), it.value());
                addLoggedInChannel(record);
            },
            platformName, tvc_get_main_view());
    }
    addInProgress = false;
}

void addLoggedInChannel(const QJsonObject &result)
{
    store()->addChannelInfo(result.toVariantMap(), true);
}

void showAddRtmpChannel()
{
    QVariantMap record = createDefaultChannelInfoMap(QStringLiteral("Select"), RtmpChannel);
    if (openChannelDialog(QStringLiteral("TVCRtmpChannelView"), record, TVCMainWindow::Get()) != 1)
        return;
    record[g_displayLine1] = record.value(g_nickName);
    record[g_channelStatus] = static_cast<int>(Valid);
    store()->addChannelInfo(record, true);
}

void handleChannelExpired(const QString &uuid, bool ask)
{
    TVCChannelDataAPI *channels = store();
    const QVariantMap info = channels->getChannelInfo(uuid);
    if (!channels->initialized.load()) {
        if (info.isEmpty())
            return;
        channels->addExpiredChannel(info);
        channels->tryRemoveChannel(uuid, true, false);
        return;
    }
    // During a broadcast the channel only keeps its status; it goes once the broadcast has ended.
    if (channels->isLiving() || channels->isLiveStateChanging()) {
        channels->setChannelStatus(uuid, Expired);
        return;
    }
    if (info.isEmpty())
        return;
    channels->tryRemoveChannel(uuid, true, false);
    reloginExpiredChannel(getInfo(info, g_channelName), ask);
}

void reloginExpiredChannel(const QString &platformName, bool ask)
{
    if (ask) {
        const QString text = tr("Channels.expiredQuestion").arg(translatePlatformName(platformName));
        const auto answer = TVCAlertView::warning(TVCMainWindow::Get(), tr("Channels.Confirm"), text,
                                                  TVCAlertView::ButtonTexts{{QDialogButtonBox::Yes, tr("OK")}},
                                                  QDialogButtonBox::NoButton);
        if (answer != QDialogButtonBox::Yes)
            return;
    }
    // The add starts once the alert has closed.
    QTimer::singleShot(500, QCoreApplication::instance(), [platformName]() { loginAndAddChannel(platformName); });
}

void onTalvoTokenExpired()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    TVCAlertView::warning(main, tr("Alert.Title"), tr("main.message.talvo.login.session.expired"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    if (main)
        main->noExitConfirmation = true;
    tvc_talvo_change_over_login_view();
}

void showChannelErrorAlert()
{
    TVCChannelDataAPI *channels = store();
    if (!channels->initialized.load())
        return;
    if (channels->hasErrorInfos() && channels->isIdle()) {
        const QVariantMap error = channels->takeLastErrorInfo();
        while (channels->hasErrorInfos())
            channels->takeLastErrorInfo();
        // Held while the alert is open, so that requests ending meanwhile do not run the tasks.
        channels->beginBusy();
        TVCAlertView::warning(TVCMainWindow::Get(), getInfo(error, g_errorTitle), getInfo(error, g_errorString),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        channels->endBusy();
    }
    emit channels->holdOnChannelArea(false);
}

bool checkPlatformsVersion(const QStringList &platformNames, QWidget *parent)
{
    bool forced = false;
    QStringList unsupported;
    for (const QString &name : platformNames) {
        const QPair<bool, bool> check = store()->checkPlatformVersion(name);
        forced = forced || check.first;
        if (!check.second)
            unsupported.append(name);
    }
    if (unsupported.isEmpty())
        return true;
    std::sort(unsupported.begin(), unsupported.end(), isPlatformOrderLessThan);
    for (QString &name : unsupported)
        name = translatePlatformName(name);
    const QString names = unsupported.join(QLatin1Char(','));
    const QString text = forced ? tr("Channels.needUpdate").arg(names) : tr("Channels.suggestUpdate").arg(names);
    const auto answer = TVCAlertView::question(parent, tr("Alert.Title"), text,
                                               QDialogButtonBox::Yes | QDialogButtonBox::Cancel,
                                               QDialogButtonBox::NoButton);
    if (answer == QDialogButtonBox::Yes) {
        callMainWindow("CheckAppUpdate");
        callMainWindow("startForceUpdate");
        return false;
    }
    return !forced;
}

bool checkPlatformsVersion(const QString &platformName, QWidget *parent)
{
    return checkPlatformsVersion(QStringList{platformName}, parent);
}

} // namespace ChannelData
