// The TV platform's records and its steps of a broadcast: started (a scheduled live opens), the
// status poll and the live-status MQTT, the end, and what the coordinator reads of it.
#include "TVCPlatformKeltoTV.h"

#include "KeltoTVLog_p.h"
#include "ChannelPlatformHandlers.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoKeltoTV.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformTalvo.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-platforms.h"
#include "frontkit.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QPointer>

using namespace keltotv;

namespace {

const TVCPlatformKindRegistrar g_keltoTvKind(TVCPlatformKind{
    5, QStringLiteral("KELTO TV"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformKeltoTV); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoKeltoTV(uuid, record, parent);
    }});

// The channel store's refresh of a TV channel runs through its platform object.
const bool g_refreshRegistered = [] {
    TVCKeltoTVDataHandler::setRefresh(refreshThroughPlatform(&TVCPlatformKeltoTV::getChannelList));
    return true;
}();

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformKeltoTV", key);
}

QString remoteStopText()
{
    return text("LiveInfo.live.error.stoped.byRemote").replace(QStringLiteral("%1"), QStringLiteral("KELTO TV"));
}

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

QString jsonText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

TVCPlatformKeltoTV::Intervals TVCPlatformKeltoTV::intervals;

QList<TVCPlatformKeltoTV *> TVCPlatformApi::getPlatformKeltoTVList()
{
    QList<TVCPlatformKeltoTV *> list;
    for (TVCPlatformBase *platform : getPlatformsByType(5))
        if (auto *tv = qobject_cast<TVCPlatformKeltoTV *>(platform))
            list.append(tv);
    return list;
}

// ---- records

TVCPlatformKeltoTV::LiveInfo::LiveInfo(const QJsonObject &object)
    : isScheduled(true), liveNo(object.value(QStringLiteral("liveNo")).toInt()),
      oliveId(object.value(QStringLiteral("oliveId")).toInt()),
      startDate(qint64(object.value(QStringLiteral("startDate")).toDouble())),
      endDate(qint64(object.value(QStringLiteral("endDate")).toDouble())), title(jsonText(object, "title")),
      status(jsonText(object, "status")), channelId(jsonText(object, "channelId")),
      categoryCode(jsonText(object, "categoryCode")), openYn(jsonText(object, "openYn")),
      notice(jsonText(object, "notice")), thumbnailImageUrl(jsonText(object, "thumbnailImageUrl"))
{
    if (!thumbnailImageUrl.isEmpty() && !thumbnailImageUrl.contains(QLatin1String("?type=")))
        thumbnailImageUrl += QStringLiteral("?type=f880_495");
}

// ---- the object

TVCPlatformKeltoTV::TVCPlatformKeltoTV() = default;

TVCPlatformKeltoTV::~TVCPlatformKeltoTV()
{
    tvc_object_mark_dying(this);
}

void TVCPlatformKeltoTV::onActive()
{
    isActive = true;
    activateCallback(true);
    QObject *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    const tvc::GuardedPtr<TVCPlatformKeltoTV> guard = tvc_object_guard(this);
    if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(guard))
        return;
    // Never inside the activation itself: the notice may run a modal dialog.
    tvc_async_invoke(app, [appGuard, guard]() {
        if (tvc_object_is_valid(appGuard) && tvc_object_is_valid(guard))
            guard->onShowScheLiveNotice();
    });
}

int TVCPlatformKeltoTV::showLiveInfo(QWidget *parent)
{
    TVCLiveInfoKeltoTV dialog(this, syncChannelInfo(), parent);
    return dialog.exec();
}

int showLiveInfoKeltoTV(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    auto *platform = qobject_cast<TVCPlatformKeltoTV *>(api ? api->getPlatformById(uuid, record, false) : nullptr);
    if (!platform)
        return 0;
    TVCLiveInfoKeltoTV dialog(platform, record, parent);
    return dialog.exec();
}

void TVCPlatformKeltoTV::onPrepareLive(bool value)
{
    clearLive();
    if (!value) {
        TVCPlatformBase::onPrepareLive(false);
        return;
    }
    TVC_INFO(kModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformKeltoTV::onPrepareLive", "true");
    const bool accepted = showLiveInfo(TVCMainWindow::Get()) == 1;
    TVC_INFO(kModule, "%s %s liveinfo closed value(%s)", kPrepare, "TVCPlatformKeltoTV::onPrepareLive",
             accepted ? "true" : "false");
    // Read before the chain goes on: it may replace the record copy.
    const QString uuid = getChannelUUID();
    const bool rehearsal = isRehearsal();
    TVCPlatformBase::onPrepareLive(accepted);
    if (!accepted)
        return;
    QVariantMap record = store()->getChannelInfo(uuid);
    if (record.isEmpty())
        return;
    if (rehearsal)
        record.remove(channel_data::g_viewers);
    else
        record.insert(channel_data::g_viewers, QStringLiteral("0"));
    store()->setChannelInfos(record, true, false);
    if (rehearsal)
        emit store()->rehearsalBegin();
}

void TVCPlatformKeltoTV::onAllPrepareLive(bool ok)
{
    if (ok || getOpenedLiveId() < 0 || isRehearsal() || getPrepareLiveInfo().isScheduled)
        return;
    // The new live the quick start made goes again, without a word to the user.
    store()->setValueOfChannel(getChannelUUID(), channel_data::g_shareUrl, QString());
    closeLive([](bool) {});
}

void TVCPlatformKeltoTV::onLiveStarted(bool value)
{
    const int selected = store()->currentSelectedCount();
    if (isRehearsal() || !getPrepareLiveInfo().isScheduled) {
        TVCPlatformBase::onLiveStarted(selected <= 1 ? true : value);
        return;
    }
    QPointer<TVCPlatformKeltoTV> guard(this);
    startScheduledLive(
        [guard, selected, value](bool ok, int) {
            if (!guard)
                return;
            if (selected <= 1) {
                if (!ok) {
                    if (TVCPlatformApi *api = TVCPlatformApi::instance())
                        api->showEndView(false, false);
                    guard->clearLive();
                }
                guard->TVCPlatformBase::onLiveStarted(ok);
                return;
            }
            if (!ok) {
                guard->clearLive();
                store()->setChannelStatus(guard->getChannelUUID(), ChannelData::Error);
            }
            guard->TVCPlatformBase::onLiveStarted(value);
        },
        false, false);
}

void TVCPlatformKeltoTV::onCheckStatus()
{
    QPointer<TVCPlatformKeltoTV> guard(this);
    getLiveStatus([guard](bool ok, qint64, qint64, qint64, bool closed) {
        if (guard && ok && closed)
            guard->onLiveClosedByService();
    });
}

void TVCPlatformKeltoTV::onLiveClosedByService()
{
    publishingRetryCount = 0;
    stopTimers();
    const QByteArray seq = TVCPlatformTalvo::instance() ? TVCPlatformTalvo::instance()->getVideoSeq().toUtf8() : "";
    const Personal name = personal(getDisplayName());
    clearLiveInfo();
    clearLive();
    tvc_log_flow_video_seq_args(true, TVC_LOG_INFO, kModule, "LiveStatus", seq.isEmpty() ? nullptr : seq.constData(),
                                __FILE__, __LINE__, "FinishedBy Kelto TV server end live, channel: %s",
                                name.plain.constData());
    tvc_log_flow_video_seq_abort_args(false, TVC_LOG_INFO, "PlatformService", "LiveStatus",
                                      seq.isEmpty() ? nullptr : seq.constData(),
                                      "live abort because live platform stop", __FILE__, __LINE__,
                                      "FinishedBy Kelto TV server end live, channel: %s", name.masked.constData());
    // The broadcast stops first, so nothing goes on streaming while the alert waits for the user.
    if (TVCPlatformApi *api = TVCPlatformApi::instance()) {
        api->sendLiveResultLog(false, QStringLiteral("live abort because keltotv stop streaming"), 9021);
        api->stopStreamingWithReason(QStringLiteral("end live because Kelto TV server end live"), 3);
    }
    TVCAlertView::information(nullptr, text("Alert.Title"), remoteStopText(), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
}

void TVCPlatformKeltoTV::onMqttStatusChanged(int status)
{
    if (status != 2)
        return;
    KTV_INFO("Kelto TV live end by mqtt, channel: %s", personal(getDisplayName()));
    liveEndedByRemote = true;
    if (store()->currentSelectedCount() > 1) {
        store()->setChannelStatus(getChannelUUID(), ChannelData::Error);
        tvc_toast_message(TVC_TOAST_WARNING, remoteStopText(), 5000);
    }
}

void TVCPlatformKeltoTV::onLiveEnded()
{
    store()->setValueOfChannel(getChannelUUID(), channel_data::g_shareUrl, QString());
    publishingRetryCount = 0;
    stopTimers();
    if (isRehearsal() || getOpenedLiveId() < 0) {
        // The chosen live stays, so that a rehearsal can be followed by the real broadcast.
        TVCPlatformBase::onLiveEnded();
        clearLive();
        return;
    }
    if (liveEndedByRemote) {
        TVCPlatformBase::onLiveEnded();
        clearLiveInfo();
        clearLive();
        return;
    }
    QPointer<TVCPlatformKeltoTV> guard(this);
    closeLive([guard](bool) {
        if (!guard)
            return;
        guard->TVCPlatformBase::onLiveEnded();
        guard->clearLiveInfo();
    });
}

void TVCPlatformKeltoTV::clearLive()
{
    KTV_INFO("Kelto TV clear live, channel: %s", personal(getDisplayName()));
    liveEndedByRemote = false;
    openedLiveInfo.reset();
}

bool TVCPlatformKeltoTV::isRehearsal() const
{
    return prepareLiveInfo && prepareLiveInfo->isRehearsal;
}

bool TVCPlatformKeltoTV::isServiceErrorHandled(int code)
{
    switch (code) {
    case 10001:
    case 10002:
    case 10003:
    case 10006:
    case 10007:
    case 10008:
    case 10010:
    case -10001:
    case kNotConfiguredCode:
        return true;
    default:
        return false;
    }
}

bool TVCPlatformKeltoTV::isSelectedLiveChanged(int liveId)
{
    return liveId != getPrepareLiveInfo().oliveId;
}

bool TVCPlatformKeltoTV::isLiveInfoModified(int liveId, const QString &title, const QString &thumbnailPath)
{
    const LiveInfo &current = getPrepareLiveInfo();
    return !(liveId == current.oliveId && title == current.title && thumbnailPath == current.thumbnailPath);
}

QMap<QString, QString> TVCPlatformKeltoTV::parseCookies(const QString &cookieText)
{
    QMap<QString, QString> cookies;
    for (const QString &line : cookieText.split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString value = line.mid(equals + 1);
        if (!value.isEmpty())
            cookies.insert(line.left(equals), value);
    }
    return cookies;
}

QString TVCPlatformKeltoTV::getShareUrl()
{
    return openedLiveInfo ? openedLiveInfo->pcLiveUrl : QString();
}

QJsonObject TVCPlatformKeltoTV::getWebChatParams()
{
    QJsonObject params{{QStringLiteral("name"), QStringLiteral("KELTOTV")}};
    if (!openedLiveInfo)
        return params;
    const QMap<QString, QString> cookies = parseCookies(getChannelCookie());
    params.insert(QStringLiteral("objectId"), openedLiveInfo->objectId);
    params.insert(QStringLiteral("groupId"), openedLiveInfo->groupId);
    params.insert(QStringLiteral("lang"), QStringLiteral("ko"));
    params.insert(QStringLiteral("ticket"), openedLiveInfo->ticketId);
    params.insert(QStringLiteral("templateId"), openedLiveInfo->templateId);
    params.insert(QStringLiteral("userType"), openedLiveInfo->manager ? QStringLiteral("MANAGER") : QString());
    params.insert(QStringLiteral("GLOBAL_URI"), tvc_get_varno_connection().gatewayUrl);
    params.insert(QStringLiteral("HMAC_SALT"), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT());
    params.insert(QStringLiteral("KID_SES"), cookies.value(QStringLiteral("KID_SES")));
    params.insert(QStringLiteral("kid_inf"), cookies.value(QStringLiteral("kid_inf")));
    params.insert(QStringLiteral("KID_AUT"), cookies.value(QStringLiteral("KID_AUT")));
    params.insert(QStringLiteral("objectUrl"), TVCNetUrlValues::CHANNEL_KELTOTV_SITE_ACT());
    params.insert(QStringLiteral("userId"), openedLiveInfo->idNo);
    params.insert(QStringLiteral("username"), nickName);
    params.insert(QStringLiteral("isRehearsal"), isRehearsal());
    params.insert(QStringLiteral("disable"), getOpenedLiveId() == -1);
    return params;
}

QJsonObject TVCPlatformKeltoTV::getLiveStartParams()
{
    QJsonObject params = TVCPlatformBase::getLiveStartParams();
    params.insert(QStringLiteral("liveId"), getOpenedLiveId());
    params.insert(QStringLiteral("isRehearsal"), isRehearsal());
    params.insert(QStringLiteral("channelId"), getSubChannelId());
    params.insert(QStringLiteral("scheduled"), isScheduled);
    params.insert(QStringLiteral("simulcastChannel"), getDisplayName());
    return params;
}

QMap<QString, QString> TVCPlatformKeltoTV::getDirectEndParams() const
{
    return {{QStringLiteral("serviceLiveLink"), openedLiveInfo ? openedLiveInfo->pcLiveUrl : QString()}};
}

void TVCPlatformKeltoTV::onInitDataChanged()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api)
        return;
    for (TVCPlatformKeltoTV *platform : api->getPlatformKeltoTVList()) {
        if (!platform->isAccountSource)
            continue;
        if (platform != this) {
            token = platform->token;
            nickName = platform->nickName;
            headImageUrl = platform->headImageUrl;
        }
        return;
    }
}

bool TVCPlatformKeltoTV::isMqttChatCanShow(const QJsonObject &item)
{
    Q_UNUSED(item)
    return getOpenedLiveId() > 0;
}

void TVCPlatformKeltoTV::fillScheduleList()
{
    scheduleList.clear();
    for (const LiveInfo &live : qAsConst(liveInfos)) {
        scheduleList.append(QVariantMap{{channel_data::g_timeStamp, qint64(live.startDate / 1000)},
                                        {channel_data::g_nickName, live.title},
                                        {channel_data::g_channelUUID, getChannelUUID()},
                                        {channel_data::g_channelName, QStringLiteral("KELTO TV")}});
    }
}

void TVCPlatformKeltoTV::updateScheduleList()
{
    QPointer<TVCPlatformKeltoTV> guard(this);
    getScheduleList(
        1800, 259200,
        [guard](bool ok, const QList<LiveInfo> &list) {
            if (!guard)
                return;
            if (ok)
                guard->liveInfos = list;
            emit guard->scheduleListUpdateFinished();
        },
        nullptr, false, false, false);
}

void TVCPlatformKeltoTV::startStatusPolling()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // Through the own live service the live-status MQTT watches the live instead.
    if (api && api->isToTalvo)
        return;
    delete liveStatusTimer;
    liveStatusTimer = new QTimer(this);
    connect(liveStatusTimer, &QTimer::timeout, this, &TVCPlatformKeltoTV::onCheckStatus);
    liveStatusTimer->start(tvc_platform_timer_ms(intervals.statusPollMs));
}

void TVCPlatformKeltoTV::stopTimers()
{
    for (QTimer **timer : {&publishingRetryTimer, &liveStatusTimer}) {
        if (!*timer)
            continue;
        (*timer)->stop();
        (*timer)->deleteLater();
        *timer = nullptr;
    }
}
