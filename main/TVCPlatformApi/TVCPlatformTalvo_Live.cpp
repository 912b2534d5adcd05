// The broadcast at the own live service: the three start forms, their answers and failures, the
// heartbeat of a direct live, the end, the start summary and the live's title.
#include "TVCPlatformTalvo.h"

#include "profile-output.h"
#include "HttpFunctions.h"
#include "LoginUserInfo.h"
#include "Reply.h"
#include "TVCAction.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCServerStreamHandler.h"
#include "TVCVarnoData.h"
#include "account-urls.h"
#include "channel-data.h"
#include "frontkit-masking.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <obs.hpp>
#include <util/config-file.h>

#include <algorithm>
#include <vector>

namespace {

// Carries the service's side of a broadcast through the state machine of TVCPlatformApi.
// onPrepareLive picks a start request, the answer is brought to the main thread by onMain, and
// prepareLiveCallback reports the outcome. The number in videoSeq ties the parts together: the
// start answer sets it, the heartbeat and end paths are built from it, and zero means there is
// nothing to end. onLiveEnded closes the broadcast and lets the state return to normal. Steps that
// advance the state first compare liveStatus, so a late answer cannot push it from the wrong
// place.
const char *kModule = "PlatformService";
const char *kFlow = "LiveStatus";
const char *kAbortStartApi = "live abort because live start call api error";
const char *kAbortStartNotJson = "live abort because live start api data is not json object";
const char *kAbortDirectApi = "live abort because live direct start call api error";
const char *kAbortDirectNotJson = "live abort because live direct start is not json object";

// Tags a message with the live's current number. The bytes are kept in a local because the log
// call takes a raw pointer into them. The file and line logged are those of this helper, so find a
// caller by its message text.
template<typename... Args>
void flowLog(tvc_log_level_t level, const char *format, const Args &...args)
{
    const QByteArray seq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    tvc_log_flow_video_seq_args(false, level, kModule, kFlow, seq.constData(), __FILE__, __LINE__, format, args...);
}

// Like flowLog, but at error level and with a separate fixed reason, so aborted starts can be
// grouped by reason whatever the URL or status in the text.
template<typename... Args>
void abortLog(const char *reason, const char *format, const Args &...args)
{
    const QByteArray seq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    tvc_log_flow_video_seq_abort_args(false, TVC_LOG_ERROR, kModule, kFlow, seq.constData(), reason, __FILE__,
                                      __LINE__, format, args...);
}

// Runs fn on the main thread while the application object and every guarded object still exist;
// the guards are taken when the request is made, not when its answer comes.
void onMain(const QList<tvc::ObjectGuard> &guards, const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    if (!app)
        return;
    // The guards and fn are captured by value because the caller's guard list is a temporary and
    // its handler may have returned before this runs. Validity is tested inside the call, since an
    // object can disappear while the call waits in the queue.
    tvc_async_invoke(app, [appGuard, guards, fn]() {
        if (!tvc_object_is_valid(appGuard))
            return;
        for (const tvc::ObjectGuard &guard : guards)
            if (!tvc_object_is_valid(guard))
                return;
        fn();
    });
}

QString localeText(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// The defaults are what the requests carry when there is no main window: size 0x0 at 30 frames per
// second.
struct OutputFormat {
    uint32_t cx = 0;
    uint32_t cy = 0;
    uint32_t fps = 30;
};

// Reads the output size from the profile and the frame rate from the main window. Without a
// profile the size stays zero, but the rate is still read.
OutputFormat outputFormat()
{
    OutputFormat format;
    if (TVCMainWindow *main = TVCMainWindow::Get()) {
        if (config_t *profile = main->GetProfileConfig()) {
            format.cx = static_cast<uint32_t>(config_get_uint(profile, "Video", "OutputCX"));
            format.cy = static_cast<uint32_t>(config_get_uint(profile, "Video", "OutputCY"));
        }
        uint32_t num = 30, den = 1;
        main->GetConfigFPS(num, den);
        // Integer division drops the fraction: 60/1 gives 60 and 30000/1001 gives 29. A zero
        // denominator falls back to 30 instead of dividing by it.
        format.fps = den ? num / den : 30;
    }
    return format;
}

// Custom RTMP platforms after the others, otherwise by the first letter of the service id.
std::vector<TVCPlatformBase *> orderedPlatforms()
{
    std::vector<TVCPlatformBase *> list;
    for (TVCPlatformBase *platform : TVCPlatformApi::instance()->getActivePlatforms())
        list.push_back(platform);
    // The sort is stable, so platforms whose ids share a first letter keep their order from the
    // active list. An order that changed between calls could change which platform supplies the
    // live's title.
    std::stable_sort(list.begin(), list.end(), [](TVCPlatformBase *a, TVCPlatformBase *b) {
        const bool customA = a->getServiceType() == 0, customB = b->getServiceType() == 0;
        // When exactly one of the two is custom, a goes first only if b is the custom one. Two
        // custom platforms fall through to the letter comparison like the others.
        if (customA != customB)
            return customB;
        const QString idA = a->getServiceIdText(), idB = b->getServiceIdText();
        // An empty id has no front character to read, so a null QChar stands in; it sorts before
        // every letter.
        const QChar firstA = idA.isEmpty() ? QChar() : idA.front();
        const QChar firstB = idB.isEmpty() ? QChar() : idB.front();
        return firstA < firstB;
    });
    return list;
}

// One string for server and key together. It serves both the preset RTMP test and the search for
// duplicate destinations, so the two agree on what a destination is.
QString destinationOf(const TVCPlatformBase *platform)
{
    return platform->getStreamUrlWithKey();
}

void sendFailAction()
{
    tvc_send_action_event(ActionEvent(QStringLiteral("app"), QStringLiteral("live"), QStringLiteral("fail"), QString()));
}

// Shows the request URL in the tray, on the development server only.
void trayNotify(const QString &url)
{
    if (!tvc_is_dev_server())
        return;
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->SysTrayNotify(url, QSystemTrayIcon::Information, true);
}

} // namespace

// Both values go in with one arg call, so a percent sequence inside the base is not taken for the
// second placeholder. An empty base gives an empty URL, not a bare path.
QString TVCPlatformTalvo::buildApiUrl(const QString &path)
{
    const QString base = tvc_account_url("TALVO_API_BASE_ACT");
    return base.isEmpty() ? QString() : QStringLiteral("%1%2").arg(base, path);
}

// Common ground of the start, heartbeat and end requests: a JSON POST with an HMAC-signed URL and
// the login cookies. Callers add the body and handlers they need and send it themselves.
tvc::http::Request TVCPlatformTalvo::buildLiveRequest(const QString &url, const QObject *receiver) const
{
    // No time-out of its own: the HTTP client's default applies.
    tvc::http::Request request = tvc::http::requestFor(receiver);
    request.method(tvc::http::Method::Post)
        .jsonContentType()
        .hmacUrl(QUrl(url), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8());
    tvc_add_login_cookies(request);
    return request;
}

// ---- chain ends

void TVCPlatformTalvo::prepareLiveCallback(bool value)
{
    // Every start path ends here, successful or not. An answer that comes after the prepare step
    // was left is dropped, so it can neither start nor fail a broadcast that is no longer being
    // prepared.
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (api->liveStatus != TVCPlatformApi::PrepareLive)
        return;
    flowLog(TVC_LOG_INFO, "%s %s value(%s)", "prepare status: ", "TVCPlatformTalvo::prepareLiveCallback",
            value ? "true" : "false");
    api->prepareLiveCallback(value);
}

// A false value means an earlier step already failed, so no request is sent and the failure is
// passed on. Otherwise the relay choice is settled first, because it decides both the start path
// and the body.
void TVCPlatformTalvo::onPrepareLive(bool value)
{
    if (!value) {
        prepareLiveCallback(false);
        return;
    }
    resetTokenStates();
    TVCPlatformApi *api = TVCPlatformApi::instance();
    bool relay = api->isToTalvo;
    const auto active = api->getActivePlatforms();
    // A single preset RTMP destination is sent to directly, without the relay. The flag in the API
    // object is changed along with the local copy because onLiveEnded reads it later to choose the
    // end path; with only the local one changed, a direct live would be ended as a relayed one.
    if (relay && active.size() == 1 && TVCVarnoData::instance()->isPresetRtmp(destinationOf(active.front()))) {
        api->isToTalvo = false;
        relay = false;
    }
    if (api->isZorbiSelected())
        requestDirectStart();
    else
        requestLiveStart(relay);
}

// There is no request of this service to make at this step, so the result is passed straight on.
// The same holds for onPrepareFinish and onLiveStopped below, each tied to its own state.
void TVCPlatformTalvo::onLiveStarted(bool value)
{
    if (TVCPlatformApi::instance()->liveStatus == TVCPlatformApi::LiveStarted)
        TVCPlatformApi::instance()->onLiveStartedByAll(value);
}

void TVCPlatformTalvo::onPrepareFinish()
{
    if (TVCPlatformApi::instance()->liveStatus == TVCPlatformApi::PrepareFinish)
        TVCPlatformApi::instance()->prepareFinishToStop();
}

void TVCPlatformTalvo::onLiveStopped()
{
    if (TVCPlatformApi::instance()->liveStatus == TVCPlatformApi::LiveStopped)
        TVCPlatformApi::instance()->liveStoppedToEnded();
}

// Chooses the end that belongs to the start used: the direct handler for a Zorbi live, otherwise
// the relay or direct path. The selection and isToTalvo must therefore still hold their values
// from the start.
void TVCPlatformTalvo::onLiveEnded()
{
    resetTokenStates();
    if (TVCPlatformApi::instance()->isZorbiSelected())
        endDirectLive();
    else
        requestLiveEnd(TVCPlatformApi::instance()->isToTalvo);
}

// ---- starts

void TVCPlatformTalvo::requestLiveStart(bool relay)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const auto first = api->getActivePlatforms();
    if (first.empty()) {
        prepareLiveCallback(false);
        return;
    }
    // Example: 1920x1080 at 30 gives HORIZONTAL and simul_1080p30fps. 1080x1920 gives VERTICAL
    // with the same preset, since the preset takes the shorter side. A square output counts as
    // HORIZONTAL.
    const OutputFormat format = outputFormat();
    QJsonObject body{
        {"title", QString::fromStdString(getLiveTitle())},
        {"screenOrientation", format.cx < format.cy ? "VERTICAL" : "HORIZONTAL"},
        {"preset", QStringLiteral("simul_%1p%2fps").arg(std::min(format.cx, format.cy)).arg(format.fps)},
        {"resolution", QStringLiteral("%1x%2").arg(format.cx).arg(format.cy)},
        {"framerate", static_cast<int>(format.fps)},
        {"abpFlag", isAbrRateControl()},
    };

    // Of two equal destinations the earlier one in the list stays.
    std::vector<TVCPlatformBase *> list(first.begin(), first.end());
    // Walks from the last index down to 1, as index 0 has nothing before it. With destinations A,
    // B, A, index 2 is compared with 1, then with 0, where it matches and is switched off. The
    // walk uses a copy of the list, so changing isActive does not disturb the indexes.
    for (size_t i = list.size(); i-- > 1;) {
        for (size_t j = i; j-- > 0;) {
            if (destinationOf(list[i]) == destinationOf(list[j])) {
                list[i]->isActive = false;
                emit api->channelSelected(list[i]->getChannelUUID(), false);
                break;
            }
        }
    }

    // The active platforms are asked for again here, so that those just switched off are left out
    // of the request.
    QJsonArray entries;
    for (TVCPlatformBase *platform : api->getActivePlatforms()) {
        QJsonObject entry{{"platform", platform->getServiceIdText()},
                          {"streamUrl", QString::fromStdString(platform->streamUrl)},
                          {"streamKey", QString::fromStdString(platform->streamKey)}};
        const QString vod = platform->getVodUrl();
        if (!vod.isEmpty())
            entry.insert("serviceLiveLink", vod);
        // The platform's own parameters go in last and replace an entry of the same name, such as
        // streamUrl.
        const QJsonObject params = platform->getLiveStartParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            entry.insert(it.key(), it.value());
        if (!relay) {
            publishUrl = platform->streamUrl + "/" + platform->streamKey;
            body.insert("publishUrl", QString::fromStdString(publishUrl));
        }
        entries.append(entry);
    }
    if (relay)
        body.insert("livePlatformList", entries);
    else if (!entries.isEmpty())
        body.insert("livePlatform", entries.first());

    const QString url = buildApiUrl(relay ? QStringLiteral("/live/start") : QStringLiteral("/live/direct/v2/start"));
    tvc::http::Request request = buildLiveRequest(url, this);
    request.body(body);
    const tvc::ObjectGuard self = tvc_object_guard(this);
    // The reply is only a reference lent to this handler, so the parsed object and the status are
    // copied into the call queued for the main thread. The members, alerts and state are touched
    // there, and only if this object still exists.
    request.okResult([this, self, relay, url](const tvc::http::Reply &reply) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
        const int status = reply.statusCode();
        if (doc.isObject()) {
            const QJsonObject answer = doc.object();
            onMain({self}, [this, answer, relay, url, status]() { onLiveStartReplied(answer, relay, url, status); });
            return;
        }
        abortLog(kAbortStartNotJson, "request url:%s error: %d", url.toUtf8().constData(), status);
        onMain({self}, [this, status]() {
            sendFailAction();
            showAlert(localeText("Live.Check.message.error.start.broadcast"));
            TVCPlatformApi::instance()->sendLiveResultLog(false, QString::fromLatin1(kAbortStartNotJson), status);
            prepareLiveCallback(false);
        });
    });
    request.failResult([this, self, url](const tvc::http::Reply &reply) {
        const int status = reply.statusCode();
        const int error = static_cast<int>(reply.error());
        const QByteArray data = reply.data();
        abortLog(kAbortStartApi, "request url:%s error: %d", url.toUtf8().constData(), status);
        onMain({self}, [this, error, data, status]() {
            sendFailAction();
            onLiveStartFailed(error, data, status);
        });
    });
    flowLog(TVC_LOG_INFO, "start living url:%s", url.toUtf8().constData());
    tvc::http::request(request);
    trayNotify(url);
}

// Runs on the main thread for any answer that is a JSON object, including a refusal. On success it
// stores what the rest of the broadcast needs before prepareLiveCallback(true) lets the state move
// on.
void TVCPlatformTalvo::onLiveStartReplied(const QJsonObject &answer, bool relay, const QString &url, int status)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // Stored before the error code is looked at, because a refused start can still carry a number
    // that has to be ended.
    videoSeq = answer.value("videoSeq").toInt();
    // The error code decides first: a refused start writes no stream settings, starts no heartbeat,
    // and a number the answer gave is ended at the service at once.
    const int code = answer.value("error_code").toVariant().toString().toInt();
    // The code is read through a string, so 104 and "104" both give 104. A missing code gives 0,
    // which counts as accepted.
    if (code != 0) {
        abortLog(kAbortStartApi, "request url:%s error: %d", url.toUtf8().constData(), status);
        // The last argument leaves the state alone after this end: the failed start is reported
        // through prepareLiveCallback below, not by returning from LiveEnded.
        if (videoSeq > 0)
            sendLiveEnd(videoSeq, relay, QString::fromLatin1(kAbortStartApi), false);
        videoSeq = 0;
        api->sendLiveResultLog(false, QString::fromLatin1(kAbortStartApi), code);
        showAlert(localeText("Live.Check.message.error.start.broadcast"));
        prepareLiveCallback(false);
        return;
    }
    // In the relay form the service decides where to stream, so its address replaces publishUrl,
    // and the server and key split from it are saved as stream settings. publishUrl must be set
    // before the two getters are called.
    if (relay) {
        publishUrl = answer.value("publishUrl").toString().toStdString();
        applyLivePlatformList(answer);
        api->saveStreamSettings(QStringLiteral("Talvo"), QString::fromStdString(getPublishServer()),
                                QString::fromStdString(getPublishKey()));
    } else {
        // A missing field leaves the earlier value in place instead of overwriting it with 0.
        if (answer.contains("simulcastSeq"))
            directSimulcastSeq = answer.value("simulcastSeq").toInt();
        // Started only after videoSeq is set, because the heartbeat path contains that number.
        heartbeatTimer->start();
        const auto active = api->getActivePlatforms();
        // The answer carries one simulcastSeq and no platform name, so it can be assigned only
        // when a single platform is active.
        if (active.size() == 1) {
            const int type = active.front()->getServiceType();
            if (type == 1 || type == 7)
                active.front()->simulcastSeq = answer.value("simulcastSeq").toInt();
        }
    }
    flowLog(TVC_LOG_INFO, "request url:%s success", url.toUtf8().constData());
    prepareLiveCallback(true);
}

// Gives each active platform the simulcastSeq of its own entry, which onLiveStartReplied needs in
// place before it reports success. Entries that match no platform are skipped.
void TVCPlatformTalvo::applyLivePlatformList(const QJsonObject &answer)
{
    for (const QJsonValue &value : answer.value("livePlatformList").toArray()) {
        const QJsonObject item = value.toObject();
        const std::string url = item.value("streamUrl").toString().toStdString();
        const std::string key = item.value("streamKey").toString().toStdString();
        for (TVCPlatformBase *platform : TVCPlatformApi::instance()->getActivePlatforms()) {
            // The local URL need only begin with the answered one, so a local URL with an extra
            // trailing slash still matches; the key must be equal. The first match takes the
            // number.
            if (platform->streamUrl.rfind(url, 0) == 0 && platform->streamKey == key) {
                platform->simulcastSeq = item.value("simulcastSeq").toInt();
                break;
            }
        }
    }
}

// Turns a failed request into one message and one result code. An error below 100 is reported as a
// time-out without reading the body. Otherwise the code in the body chooses the text: 106 gives
// the "no longer valid" message, while an unlisted positive code such as 200 gives the general
// one.
void TVCPlatformTalvo::onLiveStartFailed(int networkError, const QByteArray &body, int status)
{
    QString message = localeText("Live.Check.message.error.start.broadcast");
    int code = 9008;
    if (networkError < 100) {
        message = localeText("Live.Check.talvo.muti.timeout.30s");
        code = 9001;
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (doc.isObject()) {
            // 9008 survives only when the body is not a JSON object. An object without a numeric
            // code gives 0 and keeps the default message.
            code = doc.object().value("code").toInt();
            if (code == 104)
                message = localeText("Live.Check.message.mutilive.failed.country");
            else if (code == 106)
                message = localeText("broadcast.no.longer.valid");
            else if (code == 152)
                message = localeText("broadcast.no.valid.platform");
            else if (code == 3000 && status == 401) {
                // The prepare step is failed first, and the session dialog is queued so that it
                // opens after this handler has returned. This path skips the usual alert and
                // result log. Code 3000 with any status other than 401 is handled as a general
                // failure.
                prepareLiveCallback(false);
                QMetaObject::invokeMethod(this, [this]() { onSessionExpired(); }, Qt::QueuedConnection);
                return;
            } else if (code > 0)
                message = localeText("Live.Check.message.mutilive.failed.normal");
        }
    }
    TVCPlatformApi::instance()->sendLiveResultLog(false, message, code);
    showAlert(message);
    prepareLiveCallback(false);
}

// Reached through the queued call in onLiveStartFailed, when the prepare step has already been
// reported as failed. The notice comes before the change to the login view.
void TVCPlatformTalvo::onSessionExpired()
{
    TVCAlertView::warning(TVCMainWindow::Get(), localeText("Alert.Title"), localeText("main.message.talvo.login.session.expired"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    tvc_talvo_change_over_login_view();
}

void TVCPlatformTalvo::showAlert(const QString &message)
{
    TVCAlertView::warning(TVCMainWindow::Get(), localeText("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCPlatformTalvo::requestDirectStart()
{
    // A rehearsal is not announced to the service: preparation succeeds at once and no number is
    // requested.
    if (TVCChannelDataAPI::getInstance()->isRehearsal.load()) {
        prepareLiveCallback(true);
        return;
    }
    const OutputFormat format = outputFormat();
    // startAt is in milliseconds at whole-second precision: second 1700000000 is sent as
    // 1700000000000.
    QJsonObject body{{"startAt", QDateTime::currentSecsSinceEpoch() * 1000},
                     {"resolution", QStringLiteral("%1x%2").arg(format.cx).arg(format.cy)},
                     {"framerate", static_cast<int>(format.fps)},
                     {"abpFlag", isAbrRateControl()}};
    const auto active = TVCPlatformApi::instance()->getActivePlatforms();
    // Only the first active platform is described, as this form publishes to one service. With
    // none active, the body holds just the time and the output format.
    if (!active.empty()) {
        TVCPlatformBase *platform = active.front();
        body.insert("directPublishService", platform->getServiceIdText());
        body.insert("publishUrl", platform->getStreamUrlWithKey());
        body.insert("channel", platform->syncChannelInfo().value(channel_data::g_nickName).toString());
        body.insert("title", QString::fromStdString(platform->title));
        const QString vod = platform->getVodUrl();
        if (!vod.isEmpty())
            body.insert("serviceLiveLink", vod);
        // Inserted last, so a platform can replace any of the general fields above.
        const QJsonObject params = platform->getDirectStartParams();
        for (auto it = params.begin(); it != params.end(); ++it)
            body.insert(it.key(), it.value());
    }
    const QString url = buildApiUrl(QStringLiteral("/live/direct/start"));
    tvc::http::Request request = buildLiveRequest(url, this);
    request.body(body);
    const tvc::ObjectGuard self = tvc_object_guard(this);
    // Shared by the unreadable answer and the failed request. Holding reason as a bare pointer
    // works because callers pass the string constants above, which live as long as the program.
    const auto failed = [this, self](const char *reason, int status) {
        onMain({self}, [reason, status, this]() {
            TVCPlatformApi::instance()->sendLiveResultLog(false, QString::fromLatin1(reason), status);
            prepareLiveCallback(false);
        });
    };
    request.okResult([this, self, url, failed](const tvc::http::Reply &reply) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
        if (!doc.isObject()) {
            abortLog(kAbortDirectNotJson, "request url:%s error: %d", url.toUtf8().constData(), reply.statusCode());
            failed(kAbortDirectNotJson, reply.statusCode());
            return;
        }
        flowLog(TVC_LOG_INFO, "request url:%s success", url.toUtf8().constData());
        // A missing number reads as 0, and endDirectLive then sends no end request.
        const int seq = doc.object().value("videoSeq").toInt();
        onMain({self}, [this, seq]() {
            videoSeq = seq;
            prepareLiveCallback(true);
        });
    });
    request.failResult([url, failed](const tvc::http::Reply &reply) {
        abortLog(kAbortDirectApi, "request url:%s error: %d", url.toUtf8().constData(), reply.statusCode());
        failed(kAbortDirectApi, reply.statusCode());
    });
    flowLog(TVC_LOG_INFO, "start live request url:%s", url.toUtf8().constData());
    tvc::http::request(request);
    trayNotify(url);
}

// ---- during and after the live

void TVCPlatformTalvo::sendHeartbeat()
{
    const QString url = buildApiUrl(QStringLiteral("/live/direct/v2/%1/heartbeat").arg(videoSeq));
    tvc::http::Request request = buildLiveRequest(url, this);
    const tvc::ObjectGuard self = tvc_object_guard(this);
    request.failResult([this, self, url](const tvc::http::Reply &reply) {
        const int status = reply.statusCode();
        const QByteArray data = reply.data();
        onMain({self}, [this, url, status, data]() { logRequestError(url, status, data); });
    });
    tvc::http::request(request);
}

void TVCPlatformTalvo::logRequestError(const QString &url, int status, const QByteArray &body)
{
    flowLog(TVC_LOG_ERROR, "request url:%s error: %d-%s", url.toUtf8().constData(), status, body.constData());
}

void TVCPlatformTalvo::requestLiveEnd(bool relay)
{
    // Stopped before anything else, since sendLiveEnd clears videoSeq and a later beat would be
    // sent for number 0.
    heartbeatTimer->stop();
    // Nothing is open at the service, so no answer will come to finish the state; it is returned
    // to normal here instead.
    if (videoSeq == 0) {
        if (TVCPlatformApi::instance()->liveStatus == TVCPlatformApi::LiveEnded)
            TVCPlatformApi::instance()->resetToNormal();
        return;
    }
    const qint32 seq = videoSeq;
    sendLiveEnd(seq, relay, TVCPlatformApi::instance()->getLiveEndReason(), true);
}

// Serves the normal end and the clean-up of a refused start. resetAfter tells them apart: only the
// normal end returns the state to normal when the answer comes.
void TVCPlatformTalvo::sendLiveEnd(qint32 seq, bool relay, const QString &reason, bool resetAfter)
{
    const QString url = buildApiUrl(relay ? QStringLiteral("/live/%1/end").arg(seq)
                                          : QStringLiteral("/live/direct/v2/%1/end").arg(seq));
    QJsonObject body{{"reason", reason}};
    // A direct broadcast's platform may have read its video link at the end: it goes with the end.
    if (!relay) {
        // The first platform with a link supplies it; the others are not asked.
        for (TVCPlatformBase *platform : TVCPlatformApi::instance()->getActivePlatforms()) {
            const QString vod = platform->getVodUrl();
            if (!vod.isEmpty()) {
                body.insert("serviceLiveLink", vod);
                break;
            }
        }
    }
    // Tied to the main view instead of this object and marked as not abortable, unlike the start
    // and heartbeat requests.
    tvc::http::Request request = buildLiveRequest(url, tvc_get_main_view());
    request.body(body).allowAbort(false);
    const tvc::ObjectGuard self = tvc_object_guard(this);
    const auto finish = [this, self, url, resetAfter](bool ok, int status, const QByteArray &data) {
        onMain({self}, [this, url, ok, status, data, resetAfter]() {
            if (ok)
                flowLog(TVC_LOG_INFO, "request url:%s success", url.toUtf8().constData());
            else
                logRequestError(url, status, data);
            // The state is reset after a failed end too, so an unreachable service does not hold
            // the application in LiveEnded. The check leaves the state alone if it has moved on
            // meanwhile.
            if (resetAfter && TVCPlatformApi::instance()->liveStatus == TVCPlatformApi::LiveEnded)
                TVCPlatformApi::instance()->resetToNormal();
        });
    };
    request.okResult([finish](const tvc::http::Reply &reply) {
        finish(QJsonDocument::fromJson(reply.data()).isObject(), reply.statusCode(), reply.data());
    });
    request.failResult([finish](const tvc::http::Reply &reply) { finish(false, reply.statusCode(), reply.data()); });
    flowLog(TVC_LOG_INFO, "stop living url:%s", url.toUtf8().constData());
    // Cleared before the request goes out, so a second end finds zero and sends nothing. seq keeps
    // the number for this request.
    if (seq == videoSeq)
        videoSeq = 0;
    tvc::http::request(request);
    trayNotify(url);
}

// Hands the end to the stream handler and does not wait for an answer before resetting the state.
// videoSeq is cleared last, because the handler is called without being given the number.
void TVCPlatformTalvo::endDirectLive()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (videoSeq != 0)
        TVCServerStreamHandler::instance()->requestLiveDirectEnd();
    if (api->liveStatus == TVCPlatformApi::LiveEnded)
        api->resetToNormal();
    videoSeq = 0;
}

// Runs when preparation begins and again at the end, so no mark carries over into the next
// broadcast.
void TVCPlatformTalvo::resetTokenStates()
{
    // A failed refresh marks the platform for the rest of one broadcast only.
    for (TVCPlatformBase *platform : TVCPlatformApi::instance()->getActivePlatforms())
        platform->tokenRefreshState = 0;
}

// ---- the summary and the live's description

void TVCPlatformTalvo::logLiveStartSummary()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // The flagged copy is masked as well: it goes to the same log files.
    QString text = QStringLiteral("TALVO Start Live Succeed isToTalvo: %1, videoSeq: %2.\n")
                       .arg(api->isToTalvo ? "true" : "false")
                       .arg(videoSeq);
    for (TVCPlatformBase *platform : api->getActivePlatforms()) {
        const QVariantMap record = TVCChannelDataAPI::getInstance()->getChanelInfoRef(platform->getChannelUUID());
        // A record without a data type is counted as RTMP, because the default equals the value
        // tested for.
        const bool rtmp = record.value(channel_data::g_data_type, 3).toInt() == 3;
        // Each field is formatted separately and then appended, so a percent sequence in a name or
        // title is not filled by a later argument.
        text += QStringLiteral("platformName: %1").arg(record.value(channel_data::g_channelName).toString());
        text += QStringLiteral("\tisRTMP: %1").arg(rtmp ? "true" : "false");
        text += QStringLiteral("\ttitle: %1").arg(tvc_masking_person_info(QString::fromStdString(platform->title)));
        text += QStringLiteral("\twatchUrl: %1").arg(platform->getShareUrlEnc());
        text += QStringLiteral("\tVODUrl: %1").arg(platform->getVodUrlEnc());
        text += QStringLiteral("\tisScheduled: %1").arg(platform->isScheduled ? "true" : "false");
        text += QStringLiteral("\tisRehearsal: %1")
                    .arg(TVCChannelDataAPI::getInstance()->isRehearsal.load() ? "true" : "false");
        text += QStringLiteral("\tsimulcastSeq: %1").arg(platform->simulcastSeq);
        text += QStringLiteral("\tuuid: %1.\n").arg(platform->getChannelUUID());
    }
    const QByteArray bytes = text.toUtf8();
    const QByteArray seq = getVideoSeq().toUtf8();
    // The text is passed as an argument to "%s", not as the format, because titles and encoded
    // links may contain percent signs.
    tvc_log_flow_video_seq_args(false, TVC_LOG_INFO, kModule, kFlow, seq.constData(), __FILE__, __LINE__, "%s",
                                bytes.constData());
    tvc_log_flow_video_seq_args(true, TVC_LOG_INFO, kModule, kFlow, seq.constData(), __FILE__, __LINE__, "%s",
                                bytes.constData());
}

// The first title in the sorted order wins, so a custom RTMP platform supplies it only when no
// other platform has one. The result is never empty.
std::string TVCPlatformTalvo::getLiveTitle() const
{
    for (TVCPlatformBase *platform : orderedPlatforms())
        if (!platform->title.empty())
            return platform->title;
    return "TALVO Live";
}

void TVCPlatformTalvo::fillVideoInfo(QJsonObject &json) const
{
    QString channel;
    // The channel is searched for separately from the title, so the two may come from different
    // platforms. It stays empty if no platform has a nickname.
    for (TVCPlatformBase *platform : orderedPlatforms()) {
        channel = platform->syncChannelInfo().value(channel_data::g_nickName).toString();
        if (!channel.isEmpty())
            break;
    }
    json.insert("video.title", QString::fromStdString(getLiveTitle()));
    json.insert("video.videoSeq", videoSeq);
    json.insert("video.channel", channel);
}

// Without encoder settings the control reads as empty and the answer is false. The string belongs
// to settings, which is released on return, so it is compared before then.
bool TVCPlatformTalvo::isAbrRateControl() const
{
    OBSDataAutoRelease settings = GetDataFromJsonFile(ProfileOutput::kStreamEncoderFile);
    const char *control = settings ? obs_data_get_string(settings, "rate_control") : "";
    return QString::fromUtf8(control).compare(QStringLiteral("ABR"), Qt::CaseInsensitive) == 0;
}

// Everything before the last slash; getPublishKey takes the rest. "host/app/key" splits into
// "host/app" and "key". Without a slash both are empty.
std::string TVCPlatformTalvo::getPublishServer() const
{
    const size_t slash = publishUrl.rfind('/');
    return slash == std::string::npos ? std::string() : publishUrl.substr(0, slash);
}

std::string TVCPlatformTalvo::getPublishKey() const
{
    const size_t slash = publishUrl.rfind('/');
    return slash == std::string::npos ? std::string() : publishUrl.substr(slash + 1);
}
