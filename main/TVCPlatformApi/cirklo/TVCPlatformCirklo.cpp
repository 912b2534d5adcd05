// The community platform's steps of a broadcast: the dialog while it prepares, the checks and the
// two-hour limit while it runs, the end on the service; its registration and the channel refresh.
#include "TVCPlatformCirklo.h"
#include "live-objects.h"

#include "ChannelPlatformHandlers.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoCirklo.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformTalvo.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// A key without a translation comes back as the key itself, which is what Qt's translate does, so
// the user sees the key and not an empty text.
QString localeText(const char *key)
{
    return QCoreApplication::translate("TVCPlatformCirklo", key);
}

const char *kModule = "Platform/Cirklo";
const char *kPrepare = "prepare status: ";

// Registers during static initialisation, before main runs. The first lambda makes the platform
// object for type 6, and the second opens its dialog.
const TVCPlatformKindRegistrar g_cirkloKind(TVCPlatformKind{
    6, QStringLiteral("CIRKLO"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformCirklo); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoCirklo(uuid, record, parent);
    }});

// The channel store's refresh of a community channel runs through its platform object.
const bool g_refreshRegistered = [] {
    TVCCirkloDataHandler::setRefresh(refreshThroughPlatform<TVCPlatformCirklo>(
        [](TVCPlatformCirklo *cirklo, const QString &, const QVariantMap &record,
           const ChannelDataBaseHandler::UpdateCallback &callback, bool clear) {
            cirklo->refreshChannel(record, callback, clear);
        }));
    return true;
}();

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

// Without a Talvo platform the result is an empty array, whose constData is still a valid empty
// string for the log macros.
QByteArray videoSeq()
{
    TVCPlatformTalvo *talvo = TVCPlatformTalvo::instance();
    return talvo ? talvo->getVideoSeq().toUtf8() : QByteArray();
}

} // namespace

// Shared by all community platforms. The lengths are read when a timer starts, so a change does
// not reach one that is already running.
TVCPlatformCirklo::Intervals TVCPlatformCirklo::intervals;

// This timer is a child that lives as long as the platform, so the other methods stop it without a
// null check; the two limit timers are made anew for each broadcast.
TVCPlatformCirklo::TVCPlatformCirklo()
{
    validateTimer = new QTimer(this);
    validateTimer->setInterval(intervals.validateMs);
    connect(validateTimer, &QTimer::timeout, this, &TVCPlatformCirklo::checkLiveValidate);
}

TVCPlatformCirklo::~TVCPlatformCirklo()
{
    tvc_object_mark_dying(this);
}

// The dialog's result decides what the base is told: a value of false opens no dialog and passes
// false on, and so does a dialog that is cancelled.
void TVCPlatformCirklo::onPrepareLive(bool value)
{
    bool accepted = false;
    if (value) {
        TVC_INFO(kModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformCirklo::onPrepareLive", "true");
        const QVariantMap record = syncChannelInfo();
        accepted = showLiveInfoCirklo(getChannelUUID(), record, TVCMainWindow::Get()) == 1;
        TVC_INFO(kModule, "%s %s liveinfo closed value(%s)", kPrepare, "TVCPlatformCirklo::onPrepareLive",
                 accepted ? "true" : "false");
    }
    TVCPlatformBase::onPrepareLive(accepted);
}

// The live may already exist on the service when preparation fails as a whole, for example through
// another platform. It is ended here, since no broadcast will follow that would end it.
void TVCPlatformCirklo::onAllPrepareLive(bool ok)
{
    if (!ok && liveCreated)
        requesetLiveEnd(nullptr);
}

// Starts the clocks of a broadcast for an active platform once the start has succeeded; in other
// cases no timer runs.
void TVCPlatformCirklo::onAlLiveStarted(bool started)
{
    if (!started || !isActive)
        return;
    tvc_toast_message(tvc_toast_info_type(3), localeText("Live.Check.Cirklo.Broardcast.Start.Tip"),
                      5000);
    // Both timers count from this moment: 6600000 ms are 110 minutes and 7200000 ms are 120, so
    // the warning leaves ten minutes.
    createTimer(warningTimer, tvc_platform_timer_ms(intervals.warningMs), &TVCPlatformCirklo::onLiveTimeLimitWarning);
    createTimer(limitTimer, tvc_platform_timer_ms(intervals.limitMs), &TVCPlatformCirklo::onLiveTimeLimit);
    // The service is not polled while the broadcast goes to Talvo. A timer that already runs is
    // left alone, so its current interval is not restarted.
    if (!(api() && api()->isToTalvo) && !validateTimer->isActive()) {
        // The constructor set the plain length; the scaled one is applied here, where the setting
        // of the moment counts.
        validateTimer->setInterval(tvc_platform_timer_ms(intervals.validateMs));
        validateTimer->start();
    }
}

// The timers stop first, so that no status check or time limit fires while the end request is
// under way. The base's step waits for that request and runs after success and failure alike,
// unless the platform has been destroyed by then.
void TVCPlatformCirklo::onLiveEnded()
{
    validateTimer->stop();
    liveCreated = false;
    stopLimitTimers();
    const QPointer<TVCPlatformCirklo> guard(this);
    requesetLiveEnd([guard]() {
        if (guard)
            guard->TVCPlatformBase::onLiveEnded();
    });
    // Emptied without waiting for the service's answer, so the next dialog starts with no
    // description.
    setTitle(std::string());
}

// liveId comes from the last create reply, while the other two values come from the channel's
// stored record.
QJsonObject TVCPlatformCirklo::getLiveStartParams()
{
    QJsonObject params = TVCPlatformBase::getLiveStartParams();
    const QVariantMap stored = storedRecord();
    params.insert(QStringLiteral("liveId"), liveId);
    params.insert(QStringLiteral("cirkloKey"), stored.value(channel_data::g_subChannelId).toString());
    params.insert(QStringLiteral("simulcastChannel"), stored.value(channel_data::g_nickName).toString());
    return params;
}

// A receiver that has been destroyed by the time the refresh ends drops the request. The failed
// callback is not used here.
void TVCPlatformCirklo::refreshTokenBeforeRequest(int refreshType, const std::function<void()> &request,
                                                  QObject *receiver, const std::function<void(int, int)> &failed)
{
    Q_UNUSED(failed)
    if (refreshType == 0) {
        if (request)
            request();
        return;
    }
    const QPointer<QObject> target(receiver);
    // Kept apart from the pointer, because a null QPointer alone cannot tell a receiver that was
    // not given from one that has died.
    const bool checkReceiver = receiver != nullptr;
    getCirkloRefreshTokenInfo(
        [request, target, checkReceiver](bool) {
            // A failed refresh goes on with the token the channel has.
            if (request && (!checkReceiver || target))
                request();
        },
        refreshType == 2);
}

void TVCPlatformCirklo::refreshChannel(const QVariantMap &record, const RecordsCallback &callback,
                                       bool clearLiveInformation)
{
    // The reply handlers append to this list, so records of an earlier refresh would otherwise be
    // delivered again.
    results.clear();
    // Makes the record the platform's own copy, which storedRecord falls back to when the store
    // has none for this channel.
    setInitData(record);
    clearCirkloTitles(clearLiveInformation);
    // A channel with an access token goes straight to its communities; one that has just signed in
    // first exchanges its code for tokens.
    if (!record.value(channel_data::g_accessToken).toString().isEmpty())
        getCirkloCategories(record, callback);
    else
        getCirkloTokenInfo(record, callback);
}

// Reaches every platform object of type 6, not just the one being refreshed.
void TVCPlatformCirklo::clearCirkloTitles(bool clear)
{
    if (!clear || !api())
        return;
    for (TVCPlatformBase *platform : api()->getPlatformsByType(6))
        platform->setTitle(std::string());
}

// ---- the end of a broadcast by the service or by time

void TVCPlatformCirklo::createTimer(QTimer *&timer, int ms, void (TVCPlatformCirklo::*slot)())
{
    delete timer;
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, slot);
    timer->start(ms);
}

void TVCPlatformCirklo::stopLimitTimers()
{
    // The loop holds the addresses of the members, so that each can be set to null after its timer
    // is deleted.
    for (QTimer **timer : {&warningTimer, &limitTimer}) {
        if (*timer) {
            (*timer)->stop();
            delete *timer;
            *timer = nullptr;
        }
    }
}

// Decides whether an end here stops the whole stream or drops this one channel; without an API
// object the answer is no.
bool TVCPlatformCirklo::hasOneActivePlatform() const
{
    return api() && api()->getActivePlatforms().count() == 1;
}

void TVCPlatformCirklo::showWarning(QWidget *parent, const char *key)
{
    TVCAlertView::warning(parent, localeText("Alert.Title"), localeText(key),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCPlatformCirklo::onLiveTimeLimitWarning()
{
    showWarning(nullptr, "Live.Check.Cirklo.Broardcast.Time.Limit.Before10");
}

// As the one active platform it stops the whole stream. Beside others it shows a toast and sets
// its own channel to Error, and the stream goes on for the rest.
void TVCPlatformCirklo::onLiveTimeLimit()
{
    const QByteArray seq = videoSeq();
    if (hasOneActivePlatform()) {
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_INFO, "main/end", "LiveStatus", seq.constData(), nullptr, "%s",
                                     "Cirklo platform reaches a maximum of two hours maximum duration");
        // The stop is requested before the alert, so the broadcast does not run on while the alert
        // waits for an answer.
        api()->stopStreamingWithReason(
            QStringLiteral("end live because cirklo platform reaches a maximum of two hours maximum duration"), 3);
        api()->sendLiveResultLog(true, QString(), 0);
        showWarning(TVCMainWindow::Get(), "Live.Check.Cirklo.Broardcast.Time.Limit");
        return;
    }
    TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_INFO, "main/end", "LiveStatus", seq.constData(), nullptr, "%s",
                                 "cirklo platform multi platform show toast because reach 2 hour living");
    tvc_toast_message(TVC_TOAST_WARNING, localeText("Live.Check.Cirklo.Broardcast.Time.Limit"), 5000);
    TVCChannelDataAPI::getInstance()->setChannelStatus(getChannelUUID(), ChannelData::Error);
}

// Called by the status check when the service no longer runs this live. It makes the same choice
// as the time limit: stop everything when alone, else drop just this channel.
void TVCPlatformCirklo::onLiveStoppedByRemote(int resultCode, const QString &message)
{
    if (hasOneActivePlatform()) {
        const QByteArray seq = videoSeq();
        // Held in a local because the log call takes a raw pointer into it.
        const QByteArray text = message.toUtf8();
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(
            TVC_LOG_INFO, "PlatformService", "LiveStatus", seq.constData(), "live abort because live platform stop",
            "FinishedBy cirklo because web stream stop and stop broadcast result code:%d, result message:%s",
            resultCode, text.constData());
        api()->sendLiveResultLog(false, QStringLiteral("live abort because cirklo stop streaming"), 9022);
        // The message is inserted last, so a "%1" inside the service's text is not taken for a
        // placeholder.
        api()->stopStreamingWithReason(QStringLiteral("end live because cirklo web stream stop and stop broadcast "
                                                      "result code is %1 , result message is %2")
                                           .arg(resultCode)
                                           .arg(message),
                                       3);
        const QString alert = localeText("LiveInfo.live.error.stoped.byRemote")
                                  .replace(QStringLiteral("%1"), getChannelName());
        // An open live-info dialog becomes the parent, so the alert appears above it and not
        // behind it.
        QWidget *parent = liveInfoDialog ? liveInfoDialog.data() : static_cast<QWidget *>(TVCMainWindow::Get());
        TVCAlertView::warning(parent, localeText("Alert.Title"), alert, QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        return;
    }
    TVC_INFO("main/end", "%s", "cirklo platform live abort because stop from remote");
    tvc_toast_message(TVC_TOAST_WARNING,
                      localeText("LiveInfo.live.error.stoped.byRemote").replace(QStringLiteral("%1"), getChannelName()),
                      5000);
    TVCChannelDataAPI::getInstance()->setChannelStatus(getChannelUUID(), ChannelData::Error);
}

// ---- the live service client's refresh

void tvc_cirklo_request_refresh_token(TVCPlatformBase *platform, const std::function<void(bool)> &callback, int mode)
{
    // The cast also gives null for a null platform, so both cases answer false without a request.
    auto *cirklo = qobject_cast<TVCPlatformCirklo *>(platform);
    if (!cirklo) {
        if (callback)
            callback(false);
        return;
    }
    const QVariantMap stored = TVCChannelDataAPI::getInstance()->getChannelInfo(cirklo->getChannelUUID());
    // A valid token in the store is enough: it is copied into the platform's own record and counts
    // as success without any request.
    if (mode != 1 && ChannelData::isTokenValid(stored)) {
        const QVariant token = stored.value(channel_data::g_accessToken);
        cirklo->changeInitData([&token](QVariantMap &record) { record.insert(channel_data::g_accessToken, token); });
        if (callback)
            callback(true);
        return;
    }
    cirklo->getCirkloRefreshTokenInfo(
        [callback](bool refreshed) {
            if (callback)
                callback(refreshed);
        },
        mode == 1);
}
