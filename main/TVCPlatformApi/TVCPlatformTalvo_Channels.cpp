// Channels switched on or off while a broadcast runs (the relay stop), and tokens that run out
// during it.
#include "TVCPlatformTalvo.h"

#include "ChannelCommonFunctions.h"
#include "HttpFunctions.h"
#include "Reply.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

namespace {

const char *kModule = "PlatformService";
const char *kFlow = "LiveStatus";

// Tags the line with the current video number, which is empty outside a broadcast. The text is
// passed as an argument to "%s", so a percent sign in a URL is not taken for a format.
void flowLog(tvc_log_level_t level, const QString &text)
{
    const QByteArray seq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    const QByteArray bytes = text.toUtf8();
    tvc_log_flow_video_seq_args(false, level, kModule, kFlow, seq.constData(), __FILE__, __LINE__, "%s",
                                bytes.constData());
}

} // namespace

void TVCPlatformTalvo::onActive(TVCPlatformBase *platform, bool value)
{
    notifyActivated(platform, value);
}

// Only an activation the coordinator still waits for is finished; otherwise the result is dropped.
void TVCPlatformTalvo::notifyActivated(TVCPlatformBase *platform, bool value)
{
    if (TVCPlatformApi::instance()->activatePending)
        TVCPlatformApi::instance()->finishActivation(platform, value);
}

// During a relayed live the service has to stop this channel's relay first, and its answer, not
// value, decides the result. When not live, or with a direct push, the deactivation is reported at
// once.
void TVCPlatformTalvo::onInactive(TVCPlatformBase *platform, bool value)
{
    if (TVCChannelDataAPI::getInstance()->isLiving() && TVCPlatformApi::instance()->isToTalvo)
        requestSimulcastStop(platform);
    else
        notifyDeactivated(platform, value);
}

void TVCPlatformTalvo::notifyDeactivated(TVCPlatformBase *platform, bool value)
{
    if (TVCPlatformApi::instance()->deactivatePending)
        TVCPlatformApi::instance()->finishDeactivation(platform, value);
}

// Asks the service to end the relay of one channel while the others go on, and reports the
// deactivation only when the answer arrives: true after success, false after failure.
void TVCPlatformTalvo::requestSimulcastStop(TVCPlatformBase *platform)
{
    // Without a relay number there is nothing to stop at the service, so this counts as a success
    // without a request.
    if (platform->simulcastSeq == 0) {
        notifyDeactivated(platform, true);
        return;
    }
    // For video number 42 the path is "/live/42/simulcast".
    const QString url = buildApiUrl(QStringLiteral("/live/%1/simulcast").arg(videoSeq));
    tvc::http::Request request = buildLiveRequest(url, this);
    request.body(QJsonObject{{"simulcastSeq", platform->simulcastSeq}, {"livePlatform", platform->getServiceIdText()}})
        .allowAbort(false);

    // The continuation needs the platform; when it is gone the coordinator stops waiting.
    const tvc::GuardedPtr<TVCPlatformBase> guard = tvc_object_guard(platform);
    // Copied now, so that the failure path can restore the channel's status without reaching
    // through the platform.
    const QString uuid = platform->getChannelUUID();
    const tvc::ObjectGuard self = tvc_object_guard(this);
    // Posts the rest of the work to the application object and checks the objects there, when it
    // runs. If the client has gone, nothing happens; if only the platform has gone, the pending
    // flag is cleared, since there is no platform left to report; otherwise fn runs.
    const auto continueOnMain = [self, guard](const std::function<void()> &fn) {
        QCoreApplication *app = QCoreApplication::instance();
        const tvc::ObjectGuard appGuard = tvc_object_guard(app);
        if (!app)
            return;
        tvc_async_invoke(app, [self, appGuard, guard, fn]() {
            if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(self))
                return;
            if (!tvc_object_is_valid(guard)) {
                TVCPlatformApi::instance()->deactivatePending = false;
                return;
            }
            fn();
        });
    };
    request.okResult([this, url, guard, continueOnMain](const tvc::http::Reply &) {
        flowLog(TVC_LOG_INFO, QStringLiteral("request url:%1 success").arg(url));
        continueOnMain([this, guard]() {
            guard->onLiveStopped();
            // The platform's own end may have deleted it.
            if (tvc_object_is_valid(guard))
                notifyDeactivated(guard.data(), true);
            else
                TVCPlatformApi::instance()->deactivatePending = false;
        });
    });
    request.failResult([this, url, uuid, guard, continueOnMain](const tvc::http::Reply &reply) {
        // Status and body are copied out because the continuation runs later, apart from this
        // handler's reply.
        const int status = reply.statusCode();
        const QByteArray data = reply.data();
        continueOnMain([this, url, uuid, guard, status, data]() {
            logRequestError(url, status, data);
            showAlert(TVCApplication::LocaleText("Live.Check.message.error.broadcast.temporary2"));
            // The stop was not confirmed, so the channel is switched back to enabled before false
            // is reported. The guard is tested again afterwards, as the platform may have gone
            // during the alert.
            TVCChannelDataAPI::getInstance()->setChannelUserStatus(uuid, ChannelData::Enabled, true);
            if (tvc_object_is_valid(guard))
                notifyDeactivated(guard.data(), false);
            else
                TVCPlatformApi::instance()->deactivatePending = false;
        });
    });
    flowLog(TVC_LOG_INFO, QStringLiteral("stop single live request url:%1").arg(url));
    tvc::http::request(request);
}

// Driven by tokenRefreshState. A YouTube platform (type 2) goes from 0 to 1 and then back to 0, or
// to 2 on failure; other types go from 0 straight to 2. At 2 a call gets false at once, without
// another toast or status change.
void TVCPlatformTalvo::refreshPlatformToken(TVCPlatformBase *platform, const std::function<void(bool)> &completion)
{
    if (platform->tokenRefreshState == 2) {
        if (completion)
            completion(false);
        return;
    }
    if (platform->getServiceType() == 2) {
        // One refresh at a time; a request while one runs is answered by none.
        if (platform->tokenRefreshState == 1)
            return;
        // Set before the call, because the answer may come inside it and must be the last to write
        // the state.
        platform->tokenRefreshState = 1;
        const QPointer<TVCPlatformBase> guard(platform);
        // False also arrives when the token was refreshed but the service did not accept it; the
        // channel is marked expired in that case too. If the platform is deleted meanwhile, the
        // completion is not called.
        refreshYoutubeToken(platform, [guard, completion](bool ok) {
            if (!guard)
                return;
            guard->tokenRefreshState = ok ? 0 : 2;
            if (!ok) {
                TVCChannelDataAPI::getInstance()->setChannelStatus(guard->getChannelUUID(), ChannelData::Expired);
                tvc_toast_message(TVC_TOAST_WARNING, TVCApplication::LocaleText("MQTT.Token.Expired").arg(guard->getChannelName()),
                                  5000);
            }
            if (completion)
                completion(ok);
        }, true);
        return;
    }
    // The community service's refresh comes with its platform: until then every other token
    // that runs out marks its channel expired, once per broadcast.
    if (platform->tokenRefreshState == 0) {
        // Marked first, so that further expiry reports in this broadcast skip the toast and the
        // status change.
        platform->tokenRefreshState = 2;
        const QString name = ChannelData::translatePlatformName(platform->getChannelName());
        flowLog(TVC_LOG_WARN, QStringLiteral("token of %1 expired during the live").arg(platform->getChannelName()));
        tvc_toast_message(TVC_TOAST_WARNING, TVCApplication::LocaleText("MQTT.Token.Expired").arg(name), 5000);
        TVCChannelDataAPI::getInstance()->setChannelStatus(platform->getChannelUUID(), ChannelData::Expired);
    }
    if (completion)
        completion(false);
}

// Chains the refresh and the hand-over to the service. A failure of either ends in the same
// lambda, so the completion cannot tell them apart; the log line shows the status and error.
void TVCPlatformTalvo::refreshYoutubeToken(TVCPlatformBase *platform, const std::function<void(bool)> &completion,
                                           bool force)
{
    flowLog(TVC_LOG_INFO, QStringLiteral("start refresh youtube token"));
    const QPointer<TVCPlatformBase> guard(platform);
    const auto succeeded = [completion]() {
        flowLog(TVC_LOG_INFO, QStringLiteral("refresh youtube token success"));
        if (completion)
            completion(true);
    };
    const auto failed = [completion](int status, int error) {
        flowLog(TVC_LOG_ERROR, QStringLiteral("refresh youtube token error: %1-%2").arg(status).arg(error));
        if (completion)
            completion(false);
    };
    // With force the token is refreshed even if it has time left; without it the present token is
    // handed over as it is. If the platform goes before the post, neither lambda runs and the
    // completion stays uncalled.
    platform->refreshTokenBeforeRequest(
        force ? 2 : 0,
        [this, guard, succeeded, failed]() {
            if (guard)
                postPlatformToken(guard, succeeded, failed);
        },
        this, failed);
}

void TVCPlatformTalvo::postPlatformToken(TVCPlatformBase *platform, const std::function<void()> &succeeded,
                                         const std::function<void(int status, int error)> &failed)
{
    const QString url = buildApiUrl(QStringLiteral("/live/%1/token").arg(videoSeq));
    // A relayed platform has its own number; otherwise the number of the direct start is used. A
    // platform with 7 sends 7, one with 0 sends directSimulcastSeq.
    const int seq = platform->simulcastSeq != 0 ? platform->simulcastSeq : directSimulcastSeq;
    // The token goes in the body, never into a log line.
    tvc::http::Request request = buildLiveRequest(url, platform);
    // The token is read only here, after any refresh, so the body carries the new one.
    request.body(QJsonObject{{"simulcastSeq", seq},
                             {"livePlatform", platform->getServiceIdText()},
                             {"accessToken", platform->getChannelToken()}})
        .contentType(QStringLiteral("application/json;charset=UTF-8"))
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .okResult([succeeded](const tvc::http::Reply &) {
            if (succeeded)
                succeeded();
        })
        .failResult([this, url, failed](const tvc::http::Reply &reply) {
            logRequestError(url, reply.statusCode(), reply.data());
            if (failed)
                failed(reply.statusCode(), int(reply.error()));
        });
    flowLog(TVC_LOG_INFO, QStringLiteral("token request url:%1").arg(url));
    tvc::http::request(request);
}
