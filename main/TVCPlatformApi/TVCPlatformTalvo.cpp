/*
 * Sends statistics and action records to the live service and manages the life of the single
 * client that does so. A static initialiser registers callbacks with the shell services; they
 * reach the client through instance() when called, so registering alone creates nothing. Both
 * senders test StatusAddress first and then share buildStatusRequest, which adds the login cookies
 * and signs the URL.
 */
#include "TVCPlatformTalvo.h"

#include "HttpFunctions.h"
#include "LoginUserInfo.h"
#include "Reply.h"
#include "TVCAction.h"
#include "TVCPlatformApi.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace {

// The action address is this path under the live service's status address.
const QString kActionPath = QStringLiteral("/talvopc/action");
// Turns null by itself when the client is deleted, so instance() never returns a dangling pointer.
QPointer<TVCPlatformTalvo> g_instance;

// The shell services below post their statistics through this client.
[[maybe_unused]] const bool g_registered = [] {
    tvc_register_status_client(
        [](const QString &path, const QString &body) { TVCPlatformTalvo::instance()->postStatus(path, body); },
        [](const QString &path) { return TVCPlatformTalvo::instance()->buildStatusRequest(path); });
    // The second callback tells the shell whether a status address is configured at all.
    tvc_register_action_sender([](const QString &text) { TVCPlatformTalvo::instance()->sendAction(text); },
                               [] { return !tvc_get_service_setting(QStringLiteral("StatusAddress")).isEmpty(); });
    return true;
}();

} // namespace

void tvc_add_login_cookies(const tvc::http::Request &request)
{
    const QByteArray login = tvc_get_talvo_cookie();
    if (!login.isEmpty())
        request.cookie(QString::fromUtf8(login));
    const QByteArray check = LoginUserInfo::instance()->getNeoChk();
    // A text with "=" is already a name and value and goes in unchanged; a bare "abc" is sent
    // under the name NEO_CHK, and an empty one adds no cookie.
    if (check.contains('='))
        request.cookie(QString::fromUtf8(check));
    else if (!check.isEmpty())
        request.cookie(QStringLiteral("NEO_CHK"), QString::fromUtf8(check));
}

TVCPlatformTalvo::TVCPlatformTalvo()
{
    heartbeatTimer = new QTimer(this);
    // Only the interval is set here; the timer is not started by the constructor.
    heartbeatTimer->setInterval(10000);
    connect(heartbeatTimer, &QTimer::timeout, this, &TVCPlatformTalvo::sendHeartbeat);
    tvc_info(false, "PlatformService", __FILE__, __LINE__, 2, "%p %s", static_cast<void *>(this),
             "TVCPlatformTalvo::TVCPlatformTalvo");
}

TVCPlatformTalvo::~TVCPlatformTalvo()
{
    // Its guards answer invalid from here on, while its members still go.
    tvc_object_mark_dying(this);
}

TVCPlatformTalvo *TVCPlatformTalvo::instance()
{
    if (!g_instance) {
        auto *client = new TVCPlatformTalvo;
        // Stored before the calls below, so that code they run which asks for the instance gets
        // this client and does not create a second one.
        g_instance = client;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The first use may happen on another thread. The heartbeat timer is a child of the
            // client and moves with it.
            client->moveToThread(app->thread());
            // The direct connection deletes the client during the signal itself, without needing
            // another turn of the event loop. The guard makes this a harmless delete of null if
            // the client has already gone.
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, app,
                [guard = QPointer<TVCPlatformTalvo>(client)]() { delete guard.data(); }, Qt::DirectConnection);
        }
        TVCPlatformApi *api = TVCPlatformApi::instance();
        // With the client as context the connection ends with it, which is why the lambda may
        // capture the plain pointer. The summary is logged inside the emission, on the emitting
        // thread.
        QObject::connect(
            api, &TVCPlatformApi::liveStarted, client,
            [client](bool value) {
                if (value)
                    client->logLiveStartSummary();
            },
            Qt::DirectConnection);
    }
    return g_instance;
}

tvc::http::Request TVCPlatformTalvo::buildStatusRequest(const QString &path) const
{
    tvc::http::Request request;
    const QString address = tvc_get_service_setting(QStringLiteral("StatusAddress"));
    const QByteArray key = tvc_get_service_setting(QStringLiteral("GatewayKey")).toUtf8();
    request.method(tvc::http::Method::Post)
        .jsonContentType()
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .allowAbort(false);
    tvc_add_login_cookies(request);
    if (!address.isEmpty())
        request.hmacUrl(QUrl(address + path), key);
    return request;
}

void TVCPlatformTalvo::postStatus(const QString &path, const QString &body)
{
    if (tvc_get_service_setting(QStringLiteral("StatusAddress")).isEmpty()) {
        // One warning per client; later posts are dropped silently.
        if (!m_notConfiguredLogged) {
            m_notConfiguredLogged = true;
            tvc_warn(false, "PlatformService", __FILE__, __LINE__, 0,
                     "status service is not configured (StatusAddress): statistics are not sent");
        }
        return;
    }
    tvc::http::Request request = buildStatusRequest(path);
    request.body(body.toUtf8()).withLog(path);
    // The recorder masks the cookie values of the request's headers.
    tvc_fill_runtime_stats_request(TVC_RUNTIME_STATS_POST_STATUS, std::chrono::steady_clock::now(), request);
    tvc::http::request(request);
}

void TVCPlatformTalvo::sendAction(const QString &text)
{
    if (tvc_get_service_setting(QStringLiteral("StatusAddress")).isEmpty()) {
        postStatus(kActionPath, text); // logs once that nothing is sent
        return;
    }
    tvc::http::Request request = buildStatusRequest(kActionPath);
    // The failure line holds the HTTP status and the network error number, not the text of the
    // record.
    request.body(text.toUtf8()).withLog(QString()).failResult([](const tvc::http::Reply &reply) {
        tvc_error(false, "action-log", __FILE__, __LINE__, 2, "send action log failed: %d-%d", reply.statusCode(),
                  static_cast<int>(reply.error()));
    });
    tvc::http::request(request);
}
