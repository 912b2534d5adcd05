#include "TVCPlatformTalvo.h"

#include "HttpFunctions.h"
#include "TVCAction.h"
#include "frontkit.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace {

constexpr int kNetworkTimeoutMs = 15000;
// The action address is this path under the live service's status address.
const QString kActionPath = QStringLiteral("/talvopc/action");
QPointer<TVCPlatformTalvo> g_instance;

// The shell services below post their statistics through this client.
[[maybe_unused]] const bool g_registered = [] {
    tvc_register_status_client(
        [](const QString &path, const QString &body) { TVCPlatformTalvo::instance()->postStatus(path, body); },
        [](const QString &path) { return TVCPlatformTalvo::instance()->buildStatusRequest(path); });
    tvc_register_action_sender([](const QString &text) { TVCPlatformTalvo::instance()->sendAction(text); },
                               [] { return !tvc_get_service_setting(QStringLiteral("StatusAddress")).isEmpty(); });
    return true;
}();

} // namespace

TVCPlatformTalvo::TVCPlatformTalvo() = default;

TVCPlatformTalvo *TVCPlatformTalvo::instance()
{
    if (!g_instance) {
        auto *client = new TVCPlatformTalvo;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            client->moveToThread(app->thread());
            QObject::connect(app, &QCoreApplication::aboutToQuit, client, &QObject::deleteLater);
        }
        g_instance = client;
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
        .timeout(kNetworkTimeoutMs)
        .allowAbort(false);
    if (!address.isEmpty())
        request.hmacUrl(QUrl(address + path), key);
    return request;
}

void TVCPlatformTalvo::postStatus(const QString &path, const QString &body)
{
    if (tvc_get_service_setting(QStringLiteral("StatusAddress")).isEmpty()) {
        if (!m_notConfiguredLogged) {
            m_notConfiguredLogged = true;
            tvc_warn(false, "PlatformService", __FILE__, __LINE__, 0,
                     "status service is not configured (StatusAddress): statistics are not sent");
        }
        return;
    }
    tvc::http::Request request = buildStatusRequest(path);
    request.body(body.toUtf8()).withLog(path);
    tvc::http::request(request);
}

void TVCPlatformTalvo::sendAction(const QString &text)
{
    postStatus(kActionPath, text);
}
