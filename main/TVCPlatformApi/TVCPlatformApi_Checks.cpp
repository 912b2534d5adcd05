// The checks run before the first platform's prepare step: the valid channels, relay or direct
// push, resolution, bit rate, network and watermark.

#include "TVCPlatformApi.h"

#include "profile-output.h"
#include "ResolutionGuidePage.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformBase.h"
#include "TVCServerStreamHandler.h"
#include "TVCVarnoData.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"

#include <obs.hpp>
#include <util/config-file.h>

namespace {

const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";

QDialogButtonBox::StandardButton warn(QWidget *parent, const QString &message)
{
    return TVCAlertView::warning(parent, TVCApplication::LocaleText("Alert.Title"), message, QDialogButtonBox::Ok,
                                 QDialogButtonBox::Ok);
}

QDialogButtonBox::StandardButton warnKey(QWidget *parent, const char *key)
{
    return warn(parent, TVCApplication::LocaleText(key));
}

void openResolutionGuide()
{
    ResolutionGuidePage::showResolutionGuide(TVCMainWindow::Get(), [](bool) {}, true);
}

} // namespace

QSet<QString> TVCPlatformApi::getValidChannels()
{
    const QMap<QString, QVariantMap> selected =
        TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    QSet<QString> valid;
    for (auto it = selected.cbegin(); it != selected.cend(); ++it) {
        const QString uuid = it.value().value(channel_data::g_channelUUID).toString();
        if (!isValidChannel(it.value()))
            continue;
        valid.insert(uuid);
        TVCPlatformBase *platform = getPlatformById(uuid, it.value(), false);
        if (platform && !platform->isActive)
            onActive(uuid);
    }
    return valid;
}

void TVCPlatformApi::checkActivedPlatform(QList<TVCPlatformBase *> &platformActived,
                                          const QSet<QString> &setChannelsFromDashboard)
{
    for (TVCPlatformBase *platform : qAsConst(platformActived))
        if (!setChannelsFromDashboard.contains(platform->getChannelUUID()))
            onInactive(platform->getChannelUUID());
    platformActived = getActivePlatforms();
    for (TVCPlatformBase *platform : qAsConst(platformActived)) {
        const QString uuid = platform->getChannelUUID();
        liveChannelUuids.push_back(uuid);
        TVC_INFO(kModule, "%s %s ActivedPlatform: %p,uuid=%s,name=%s", kPrepare, "TVCPlatformApi::checkActivedPlatform",
                 platform, uuid.toUtf8().constData(), displayNameOf(platform->getServiceType()).toUtf8().constData());
    }
}

void TVCPlatformApi::checkStepState(const QList<TVCPlatformBase *> &platformActived)
{
    if (!isToTalvo)
        return;
    if (platformActived.size() == 1) {
        TVC_INFO(kModule, "%s %s single platform direct push streaming", kPrepare, "TVCPlatformApi::checkStepState");
        isToTalvo = false;
    } else if (!platformActived.isEmpty() && platformActived.first()->getServiceType() == 8) {
        TVC_INFO(kModule, "%s %s contains KeltoShopping", kPrepare, "TVCPlatformApi::checkStepState");
        isToTalvo = false;
    }
}

void TVCPlatformApi::checkPresetRtmpDirectPush()
{
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    if (isToTalvo && active.size() == 1 && TVCVarnoData::instance()->isPresetRtmp(active.first()->getStreamUrlWithKey()))
        isToTalvo = false;
}

void TVCPlatformApi::showResolutionView(bool isRec)
{
    QDialogButtonBox::StandardButton pressed = QDialogButtonBox::Cancel;
    if (isRec || virtualCamActive)
        warnKey(alertParent(), "Live.Check.Internal.Greater.1080.Recording");
    if (!isRec)
        pressed = warnKey(alertParent(), "Live.Check.Multicast.Greater.1080");
    TVC_INFO(kModule, "%s %s present 1080p alert isRecording(%s)", kPrepare, "TVCPlatformApi::showResolutionView",
             recordingActive ? "true" : "false");
    prepareLiveCallback(false);
    if (pressed == QDialogButtonBox::Ok)
        openResolutionGuide();
}

void TVCPlatformApi::unsupportedResolution(const QString &message)
{
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    const bool zorbi = std::any_of(active.cbegin(), active.cend(), [](TVCPlatformBase *p) { return p->getServiceType() == 4; });
    QDialogButtonBox::StandardButton pressed = QDialogButtonBox::Cancel;
    if (recordingActive)
        warn(alertParent(), message);
    else if (zorbi)
        pressed = warnKey(alertParent(), "Live.Check.Internal.Zorbi.Fps.Error");
    else
        pressed = warn(alertParent(), message);
    if (tvc_get_app_exiting())
        return;
    TVCServerStreamHandler *handler = TVCServerStreamHandler::instance();
    TVC_INFO(kModule, "%s %s resolution(%s) and fps(%s) not support, isRecording(%s)", kPrepare,
             "TVCPlatformApi::onPrepareLive", handler->getOutputResolution().toUtf8().constData(),
             handler->getOutputFps().toUtf8().constData(), recordingActive ? "true" : "false");
    prepareLiveCallback(false);
    if (pressed == QDialogButtonBox::Ok)
        openResolutionGuide();
}

int TVCPlatformApi::getCurrentVideoBitrate()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    return ProfileOutput::StreamVideoBitrate(main ? main->GetProfileConfig() : nullptr);
}

void TVCPlatformApi::checkBitrate(bool &retflag)
{
    retflag = true;
    const int max = TVCVarnoData::instance()->getMultiplePlatformMaxBitrate();
    const int current = getCurrentVideoBitrate();
    if (max < current) {
        TVC_INFO(kModule, "%s %s max bitrate error, current bitrate: %d, max bitrate: %d", kPrepare,
                 "TVCPlatformApi::checkBitrate", current, max);
        const auto pressed = warn(alertParent(), TVCApplication::LocaleText("Broadcast.Bitrate.Too.High").arg(max));
        prepareLiveCallback(false);
        if (pressed == QDialogButtonBox::Ok)
            if (TVCMainWindow *main = TVCMainWindow::Get())
                QMetaObject::invokeMethod(main, "showSettingVideo");
        return;
    }
    retflag = false;
}

void TVCPlatformApi::checkNetwork(bool &retflag)
{
    retflag = true;
    if (!tvc_get_network_state()) {
        TVC_INFO(kModule, "%s %s current network environment diabled", kPrepare, "TVCPlatformApi::checkNetwork");
        warnKey(alertParent(), "login.check.note.network");
        prepareLiveCallback(false);
        return;
    }
    retflag = false;
}

void TVCPlatformApi::updatePlatformsStep(const QList<TVCPlatformBase *> &platformActived)
{
    for (TVCPlatformBase *platform : platformActived) {
        if (platform->getServiceType() != 0)
            platform->stepNumber = ++stepCount;
        platform->simulcastSeq = 0;
        platform->setMqttStatusCode(0);
        platform->mqttBroadcastStarted = false;
        platform->tokenRefreshState = 0;
    }
}

bool TVCPlatformApi::checkWaterMark()
{
    TVCServerStreamHandler *handler = TVCServerStreamHandler::instance();
    if (handler->isValidWatermark() && handler->isValidOutro())
        return true;
    warnKey(nullptr, "watermark.resource.is.not.existed.tip");
    prepareLiveCallback(false);
    return false;
}

bool TVCPlatformApi::hasSelectedZorbiChannel()
{
    const QMap<QString, QVariantMap> selected =
        TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    return std::any_of(selected.cbegin(), selected.cend(), [](const QVariantMap &record) {
        return record.value(channel_data::g_data_type).toInt() == ChannelData::PlatformChannel
               && record.value(channel_data::g_channelName).toString() == QLatin1String("ZORBI");
    });
}

bool TVCPlatformApi::hasActiveAfreecaTVOrShoppingLive()
{
    return isActivePlatformType(7) || isActivePlatformType(8);
}
