#include "TVCPlatformBase.h"
#include "live-objects.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "TVCServerStreamHandler.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QDateTime>

namespace {

const char *kModule = "PlatformService";

const char *const kMqttStatusTexts[] = {"ON_BROADCAST",          "END_BROADCAST",           "CONNECTING_TO_SERVER",
                                        "CANNOT_FIND_SERVER",    "CANNOT_CONNECT_TO_SERVER", "CANNOT_AUTH_TO_SERVER",
                                        "CANNOT_CONNECT_TO_PATH", "WAITING_TO_BROADCAST"};

TVCPlatformApi *coordinator()
{
    return TVCPlatformApi::instance();
}

int liveStatus()
{
    TVCPlatformApi *api = coordinator();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

} // namespace

int mqttStatusFromString(const QString &text)
{
    for (int i = 0; i < int(std::size(kMqttStatusTexts)); ++i)
        if (text == QLatin1String(kMqttStatusTexts[i]))
            return i + 1;
    return 0;
}

TVCPlatformBase::TVCPlatformBase(const QVariantMap &channelInfo, QObject *parent)
    : QObject(parent), channelInfo(channelInfo)
{
}

// The guards of a platform answer invalid while its members and bases go; each platform marks
// itself first in its own destructor too.
TVCPlatformBase::~TVCPlatformBase()
{
    tvc_object_mark_dying(this);
}

void TVCPlatformBase::onActive()
{
    isActive = true;
    activateCallback(true);
}

void TVCPlatformBase::onInactive()
{
    isActive = false;
    deactivateCallback(true);
}

TVCPlatformBase *TVCPlatformBase::nextActivePlatform() const
{
    TVCPlatformApi *api = coordinator();
    if (!api)
        return nullptr;
    const QList<TVCPlatformBase *> active = api->getActivePlatforms();
    const int index = active.indexOf(const_cast<TVCPlatformBase *>(this));
    return index >= 0 && index + 1 < active.size() ? active.at(index + 1) : nullptr;
}

void TVCPlatformBase::onPrepareLive(bool value)
{
    if (liveStatus() != TVCPlatformApi::PrepareLive)
        return;
    if (value && !TVCServerStreamHandler::instance()->isValidWatermark()) {
        TVCAlertView::warning(nullptr, TVCApplication::LocaleText("Alert.Title"),
                              TVCApplication::LocaleText("watermark.resource.is.not.existed.tip"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        TVCPlatformTalvo::instance()->onPrepareLive(false);
        return;
    }
    prepareResult = value;
    if (value) {
        const int type = getServiceType();
        coordinator()->saveStreamSettings(TVCPlatformApi::serviceNameOf(type), QString::fromStdString(streamUrl),
                                          QString::fromStdString(streamKey));
    }
    if (TVCPlatformBase *next = nextActivePlatform())
        next->onPrepareLive(value);
    else
        TVCPlatformTalvo::instance()->onPrepareLive(value);
}

void TVCPlatformBase::onLiveStarted(bool value)
{
    if (liveStatus() != TVCPlatformApi::LiveStarted)
        return;
    liveStartedResult = value;
    if (TVCPlatformBase *next = nextActivePlatform())
        next->onLiveStarted(value);
    else
        TVCPlatformTalvo::instance()->onLiveStarted(value);
}

void TVCPlatformBase::onPrepareFinish()
{
    if (liveStatus() != TVCPlatformApi::PrepareFinish)
        return;
    if (TVCPlatformBase *next = nextActivePlatform())
        next->onPrepareFinish();
    else
        TVCPlatformTalvo::instance()->onPrepareFinish();
}

void TVCPlatformBase::onLiveStopped()
{
    if (liveStatus() != TVCPlatformApi::LiveStopped) {
        onLiveEnded();
        return;
    }
    if (TVCPlatformBase *next = nextActivePlatform())
        next->onLiveStopped();
    else
        TVCPlatformTalvo::instance()->onLiveStopped();
}

void TVCPlatformBase::onLiveEnded()
{
    if (liveStatus() != TVCPlatformApi::LiveEnded)
        return;
    liveStartedResult = false;
    if (TVCPlatformBase *next = nextActivePlatform())
        next->onLiveEnded();
    else
        TVCPlatformTalvo::instance()->onLiveEnded();
}

QJsonObject TVCPlatformBase::getWebChatParams()
{
    return {{QStringLiteral("name"), TVCPlatformApi::serviceIdOf(getServiceType())},
            {QStringLiteral("accessToken"), getChannelToken()}};
}

QJsonObject TVCPlatformBase::getChatWriteParams()
{
    return {{QStringLiteral("accessToken"), getChannelToken()}};
}

QJsonObject TVCPlatformBase::getLiveStartParams()
{
    return {{QStringLiteral("accessToken"), getChannelToken()}};
}

void TVCPlatformBase::reloadScheduleList()
{
    selectedSchedule.clear();
    if (isValidChannelStatus())
        updateScheduleList();
    else
        emit scheduleListUpdateFinished();
}

QVariantList &TVCPlatformBase::getScheduleList()
{
    scheduleList.clear();
    if (!isValidChannelStatus() || !selectedSchedule.isEmpty())
        return scheduleList;
    fillScheduleList();
    for (QVariant &entry : scheduleList) {
        QVariantMap schedule = entry.toMap();
        const qint64 seconds = schedule.value(channel_data::g_timeStamp).toLongLong();
        schedule.insert(channel_data::g_createTime, QDateTime::fromSecsSinceEpoch(seconds).toString(Qt::TextDate));
        entry = schedule;
    }
    return scheduleList;
}

void TVCPlatformBase::refreshTokenBeforeRequest(int refreshType, const std::function<void()> &request,
                                                QObject *receiver, const std::function<void(int, int)> &failed)
{
    Q_UNUSED(refreshType)
    Q_UNUSED(receiver)
    Q_UNUSED(failed)
    if (request)
        request();
}

QVariantMap TVCPlatformBase::getInitData() const
{
    QMutexLocker locker(&channelInfoLock);
    return channelInfo;
}

QVariant TVCPlatformBase::channelValue(const QString &key, const QVariant &defaultValue) const
{
    QMutexLocker locker(&channelInfoLock);
    return channelInfo.value(key, defaultValue);
}

void TVCPlatformBase::setInitData(const QVariantMap &info)
{
    {
        QMutexLocker locker(&channelInfoLock);
        if (!info.isSharedWith(channelInfo))
            channelInfo = info;
    }
    onInitDataChanged();
}

void TVCPlatformBase::changeInitData(const std::function<void(QVariantMap &)> &change)
{
    QMutexLocker locker(&channelInfoLock);
    change(channelInfo);
}

QVariantMap TVCPlatformBase::syncChannelInfo()
{
    const QVariantMap stored = TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID());
    QMutexLocker locker(&channelInfoLock);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        channelInfo.insert(it.key(), it.value());
    return channelInfo;
}

QString TVCPlatformBase::getChannelUUID() const
{
    return channelValue(channel_data::g_channelUUID).toString();
}

QString TVCPlatformBase::getChannelName() const
{
    return channelValue(channel_data::g_channelName).toString();
}

QString TVCPlatformBase::getChannelToken() const
{
    return channelValue(QStringLiteral("access_token")).toString();
}

QString TVCPlatformBase::getChannelCookie() const
{
    return channelValue(QStringLiteral("cookie")).toString();
}

QString TVCPlatformBase::getChannelRefreshToken() const
{
    return channelValue(channel_data::g_refreshToken).toString();
}

int TVCPlatformBase::getChannelDataType() const
{
    return channelValue(channel_data::g_data_type).toInt();
}

int TVCPlatformBase::getChannelDisplayOrder() const
{
    return channelValue(channel_data::g_displayOrder).toInt();
}

bool TVCPlatformBase::isValidChannelStatus() const
{
    return TVCChannelDataAPI::getInstance()->getChannelStatus(getChannelUUID()) == ChannelData::Valid;
}

QString TVCPlatformBase::getStreamUrlWithKey() const
{
    return QString::fromStdString(streamUrl) + QLatin1Char('/') + QString::fromStdString(streamKey);
}

void TVCPlatformBase::setMqttStatus(const QString &text)
{
    setMqttStatusCode(mqttStatusFromString(text));
}

void TVCPlatformBase::setMqttStatusCode(int code)
{
    if (code == 1 && !mqttBroadcastStarted) {
        mqttBroadcastStarted = true;
        onMqttBroadcastStarted();
    }
    if (code != mqttStatus)
        onMqttStatusChanged(code);
    mqttStatus = code;
}

QWidget *TVCPlatformBase::getAlertParent() const
{
    if (liveInfoDialog)
        return liveInfoDialog.data();
    return TVCMainWindow::Get();
}

void TVCPlatformBase::activateCallback(bool value)
{
    reportActivation(true, value);
}

void TVCPlatformBase::deactivateCallback(bool value)
{
    reportActivation(false, value);
}

void TVCPlatformBase::reportActivation(bool activate, bool value)
{
    const char *name = activate ? "activateCallback" : "deactivateCallback";
    const QByteArray channel = getChannelName().toUtf8();
    const QByteArray uuid = getChannelUUID().toUtf8();
    TVCPlatformApi *api = coordinator();
    const bool pending = api && (activate ? api->activatePending : api->deactivatePending);
    TVC_INFO(kModule, "TVCPlatformBase::%s%s: %p %d type=%d, name=%s, uuid=%s", name, pending ? "" : ".not", this, value,
             getChannelDataType(), channel.constData(), uuid.constData());
    if (!pending)
        return;
    if (activate)
        TVCPlatformTalvo::instance()->onActive(this, value);
    else
        TVCPlatformTalvo::instance()->onInactive(this, value);
}

int TVCPlatformBase::getServiceType() const
{
    if (getChannelDataType() != ChannelData::PlatformChannel)
        return 0;
    for (int type = 1; type < 9; ++type)
        if (getChannelName() == TVCPlatformApi::displayNameOf(type))
            return type;
    return 0;
}
