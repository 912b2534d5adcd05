#include "frontkit-update.h"

#include "frontkit-channels.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace {

const char *kModule = "frontkit/update";
constexpr int kTimeoutMs = 15000;

} // namespace

int tvc_update_check_app_version(bool &forced, QString &version, QString &fileUrl, QString &infoUrl)
{
    QString address = tvc_get_service_value(QStringLiteral("APP_UPDATE_URL_ACT"));
    // "%1" stands for the gateway of the remote configuration's connection.
    if (address.contains(QLatin1String("%1")))
        address = address.arg(tvc_get_varno_connection().gatewayUrl);
    if (address.isEmpty())
        return TVC_UPDATE_NOT_CONFIGURED;
    int result = TVC_UPDATE_UNDECIDED;
    QEventLoop loop;
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(address), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .urlParam(QStringLiteral("platformType"), QStringLiteral("LINUX64"))
        .urlParam(QStringLiteral("version"), QStringLiteral(TVC_VERSION_TEXT))
        .withLog(QUrl(address).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
        .workInMainThread()
        .receiver(&loop)
        .timeout(kTimeoutMs)
        .okResult([&](const tvc::http::Reply &reply) {
            const QJsonObject offer = reply.object();
            version = offer.value(QStringLiteral("version")).toString();
            fileUrl = offer.value(QStringLiteral("fileUrl")).toString();
            const QJsonArray infoUrls = offer.value(QStringLiteral("updateInfoUrlList")).toArray();
            infoUrl = infoUrls.isEmpty() ? offer.value(QStringLiteral("updateInfoUrl")).toString()
                                         : infoUrls.first().toObject().value(QStringLiteral("url")).toString();
            if (infoUrl.isEmpty() && !infoUrls.isEmpty())
                infoUrl = infoUrls.first().toString();
            forced = offer.value(QStringLiteral("updateType")).toString().compare(QStringLiteral("FORCE"),
                                                                                   Qt::CaseInsensitive)
                     == 0;
            result = version.isEmpty() ? TVC_UPDATE_UNDECIDED : forced ? TVC_UPDATE_FORCED : TVC_UPDATE_OPTIONAL;
            loop.quit();
        })
        .failResult([&](const tvc::http::Reply &reply) {
            // The service answers 404 with code 1002 when nothing newer exists.
            if (reply.statusCode() == 404 && reply.object().value(QStringLiteral("code")).toInt() == 1002)
                result = TVC_UPDATE_LATEST;
            else
                tvc_warn(false, kModule, __FILE__, __LINE__, 2, "update check failed: status %d %s", reply.statusCode(),
                         reply.errors().toUtf8().constData());
            loop.quit();
        });
    tvc::http::request(request);
    loop.exec();
    return result;
}
