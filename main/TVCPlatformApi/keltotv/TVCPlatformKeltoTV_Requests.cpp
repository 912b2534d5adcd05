// The TV platform's request layer: signed JSON requests with the channel's login cookies, the
// error envelope and service codes with their alerts, the raw requests and redirects of the
// sign-in, the token and its protected storage, and the batch image downloads. No log line holds
// a query value of the sign-in (client id and secret, code), a token or the cookies.
#include "TVCPlatformKeltoTV.h"

#include "ChannelCommonFunctions.h"
#include "ChannelStatusHandling.h"
#include "KeltoTVLog_p.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCChannelDataAPI.h"
#include "UserDataProtection.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit-platforms.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QJsonParseError>
#include <QPointer>
#include <QUrlQuery>

#include <util/config-file.h>

#include <atomic>
#include <optional>

using namespace keltotv;

namespace {

const char *kTokenSection = "KeltoTVToken";

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformKeltoTV", key);
}

config_t *cookiesConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->CookiesConfig() : nullptr;
}

bool isConnectionError(int networkError)
{
    return networkError >= 1 && networkError <= 99;
}

// The locale key of a service code that has its own message; null for the others.
const char *codeAlertKey(int code)
{
    switch (code) {
    case 10002:
        return "broadcast.invalid.schedule";
    case 10003:
        return "main.message.error.keltotv.service.10003";
    case 10006:
        return "broadcast.no.longer.valid";
    case 10007:
        return "main.message.error.keltotv.service.10007";
    case 10008:
        return "main.message.error.keltotv.service.10008";
    case 10010:
        return "main.message.error.keltotv.service.10010";
    default:
        return nullptr;
    }
}

std::optional<QJsonDocument> parseJson(const QByteArray &body, QString *error = nullptr)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || doc.isNull()) {
        if (error)
            *error = body.isEmpty() ? QStringLiteral("empty body") : parse.errorString();
        return std::nullopt;
    }
    return doc;
}

QString valueText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}

// A text read from a stored token: unprotected, or unchanged when it was kept plain.
QString storedText(config_t *config, const char *key)
{
    const char *stored = config_get_string(config, kTokenSection, key);
    if (!stored || !*stored)
        return {};
    return tvc::platform::unprotectTextForUser(QString::fromUtf8(stored)).value_or(QString());
}

// Every query value of the request and of its URL (code, client secret): none of them reaches
// a log line, the library's or ours.
QStringList queryValues(const QUrl &url, const QVariantMap &query)
{
    QStringList values;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        if (!it.value().toString().isEmpty())
            values << it.value().toString();
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (!item.second.isEmpty())
            values << item.second;
    return values;
}

// A reply's error text names the URL: its query values are hidden, encoded or not.
QByteArray scrubbed(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        text.replace(secret, QStringLiteral("***"));
        text.replace(QString::fromUtf8(QUrl::toPercentEncoding(secret)), QStringLiteral("***"));
    }
    return text.toUtf8();
}

// One failed entry per address, as a download answer starts.
QList<QPair<bool, QString>> failedFiles(int count)
{
    QList<QPair<bool, QString>> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i)
        files.append(qMakePair(false, QString()));
    return files;
}

} // namespace

// ---- the token

TVCPlatformKeltoTV::Token::Token(const QJsonObject &reply)
    : accessToken(reply.value(QStringLiteral("access_token")).toString()),
      refreshToken(reply.value(QStringLiteral("refresh_token")).toString()),
      tokenType(reply.value(QStringLiteral("token_type")).toString())
{
    bool number = false;
    const qint64 seconds = reply.value(QStringLiteral("expires_in")).toString().toLongLong(&number, 10);
    expiresIn = number ? seconds : 0;
}

void TVCPlatformKeltoTV::Token::load()
{
    config_t *config = cookiesConfig();
    if (!config)
        return;
    accessToken = storedText(config, "access_token");
    refreshToken = storedText(config, "refresh_token");
    const char *type = config_get_string(config, kTokenSection, "token_type");
    tokenType = QString::fromUtf8(type ? type : "");
    expiresIn = config_get_int(config, kTokenSection, "expires_in");
}

void TVCPlatformKeltoTV::Token::save() const
{
    config_t *config = cookiesConfig();
    if (!config)
        return;
    const std::optional<QString> access = tvc::platform::protectForUser(accessToken);
    const std::optional<QString> refresh = tvc::platform::protectForUser(refreshToken);
    if (!access || !refresh) {
        static std::atomic<bool> logged{false};
        if (!logged.exchange(true))
            TVC_WARN(kModule, "%s", "Kelto TV token not saved: no Secret Service to protect it, it lasts this run");
        // Nothing stays in clear: a token saved before protection goes too.
        remove();
        return;
    }
    config_set_string(config, kTokenSection, "access_token", access->toUtf8().constData());
    config_set_string(config, kTokenSection, "refresh_token", refresh->toUtf8().constData());
    config_set_string(config, kTokenSection, "token_type", tokenType.toUtf8().constData());
    config_set_int(config, kTokenSection, "expires_in", expiresIn);
    config_save_safe(config, "tmp", nullptr);
}

void TVCPlatformKeltoTV::Token::remove()
{
    config_t *config = cookiesConfig();
    if (!config)
        return;
    for (const char *key : {"access_token", "refresh_token", "token_type", "expires_in"})
        config_remove_value(config, kTokenSection, key);
    config_save_safe(config, "tmp", nullptr);
}

// ---- small helpers

QString TVCPlatformKeltoTV::getDisplayName() const
{
    return channelValue(channel_data::g_nickName).toString();
}

QString TVCPlatformKeltoTV::getSubChannelId() const
{
    return channelValue(channel_data::g_subChannelId).toString();
}

QString TVCPlatformKeltoTV::stringOrNull(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("null") : value;
}

bool TVCPlatformKeltoTV::isBlank(const QString &value)
{
    return value.trimmed().isEmpty();
}

void TVCPlatformKeltoTV::post(const tvc::ObjectGuard &receiver, const std::function<void()> &call)
{
    QObject *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    const tvc::ObjectGuard self = tvc_object_guard(this);
    const auto alive = [appGuard, self, receiver]() {
        return tvc_object_is_valid(appGuard) && tvc_object_is_valid(self)
               && tvc_object_is_null_or_valid(receiver, nullptr);
    };
    if (!alive())
        return;
    tvc_async_invoke(app, [alive, call]() {
        if (alive())
            call();
    });
}

void TVCPlatformKeltoTV::showWarning(const QString &message)
{
    TVCAlertView::warning(nullptr, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

TVCPlatformKeltoTV::RequestUrl TVCPlatformKeltoTV::serviceUrl(const QString &pattern, const QString &argument,
                                                              bool maskArgument, bool allowAbort) const
{
    RequestUrl url;
    url.allowAbort = allowAbort;
    if (pattern.isEmpty())
        return url;
    const QString base = tvc_get_varno_connection().gatewayUrl;
    url.url = QUrl(tvc_fill_url_template(pattern, {base, argument}));
    if (maskArgument)
        url.logUrl = tvc_fill_url_template(pattern, {base, tvc_masking_person_info(argument)});
    return url;
}

void TVCPlatformKeltoTV::failNotConfigured(const char *setting, QObject *receiver, bool showAlert,
                                           const FailCallback &fail)
{
    TVC_ERROR(kModule, "Kelto TV not configured: [Services] %s of services.ini is empty", setting);
    const QString key = QString::fromLatin1(setting);
    // Answered after the call, as a sent request would be.
    post(tvc_object_guard(receiver), [this, key, showAlert, fail]() {
        const QPointer<TVCPlatformKeltoTV> self(this);
        if (showAlert)
            showWarning(text("LiveInfo.KeltoTV.NotConfigured").replace(QStringLiteral("%1"), key));
        if (self && fail)
            fail(false, kNotConfiguredCode);
    });
}

// ---- JSON requests

void TVCPlatformKeltoTV::getJson(const RequestUrl &url, const char *logName, const OkCallback &ok,
                                 const FailCallback &fail, QObject *receiver, int otherTextKind,
                                 const QVariantMap &headers, bool notifyExpired, bool showAlert, bool alertOther)
{
    sendJson(false, url, {}, logName, ok, fail, receiver, otherTextKind, headers, notifyExpired, showAlert, alertOther);
}

void TVCPlatformKeltoTV::postJson(const RequestUrl &url, const QJsonObject &body, const char *logName,
                                  const OkCallback &ok, const FailCallback &fail, QObject *receiver, int otherTextKind,
                                  const QVariantMap &headers, bool notifyExpired, bool showAlert, bool alertOther)
{
    sendJson(true, url, body, logName, ok, fail, receiver, otherTextKind, headers, notifyExpired, showAlert, alertOther);
}

void TVCPlatformKeltoTV::sendJson(bool isPost, const RequestUrl &url, const QJsonObject &body, const char *logName,
                                  const OkCallback &ok, const FailCallback &fail, QObject *receiver, int otherTextKind,
                                  const QVariantMap &headers, bool notifyExpired, bool showAlert, bool alertOther)
{
    const QByteArray name(logName);
    // Guarded now: the answer's receiver is the object named here, not one made later in its place.
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    const auto guarded = [target]() { return tvc_object_is_valid(target) ? target.data() : nullptr; };

    tvc::http::Request request;
    request.method(isPost ? tvc::http::Method::Post : tvc::http::Method::Get)
        .hmacUrl(url.url, TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .rawHeaders(headers)
        .cookie(getChannelCookie())
        .jsonContentType()
        .withLog(url.logUrl)
        .receiver(QSet<const QObject *>{this, receiver})
        .onReceiverThread(this);
    if (isPost)
        request.body(body);
    request.allowAbort(url.allowAbort)
        .okResult([this, name, ok, fail, target, guarded, otherTextKind, notifyExpired, showAlert,
                   alertOther](const tvc::http::Reply &reply) {
            QString reason;
            const std::optional<QJsonDocument> doc = parseJson(reply.data(), &reason);
            if (doc) {
                KTV_INFO("%s success, channel: %s", name.constData(), personal(getDisplayName()));
                post(target, [ok, doc]() {
                    if (ok)
                        ok(*doc);
                });
                return;
            }
            KTV_ERROR("%s failed, channel: %s, reason: %s", name.constData(), personal(getDisplayName()),
                      reason.toUtf8().constData());
            const int status = reply.statusCode();
            post(target, [this, fail, guarded, status, otherTextKind, notifyExpired, showAlert, alertOther]() {
                const QPointer<TVCPlatformKeltoTV> self(this);
                bool expired = false;
                const int code = handleServiceError(expired, guarded(), 0, status, -10000, notifyExpired, showAlert,
                                                    alertOther, otherTextKind);
                if (self && fail)
                    fail(false, code);
            });
        })
        .failResult([this, name, fail, target, guarded, otherTextKind, notifyExpired, showAlert,
                     alertOther](const tvc::http::Reply &reply) {
            const int status = reply.statusCode();
            const int error = int(reply.error());
            const std::optional<QJsonDocument> doc = parseJson(reply.data());
            if (doc) {
                post(target, [this, name, doc, fail, guarded, error, status, otherTextKind, notifyExpired, showAlert,
                                alertOther]() {
                    handleFailedReply(name.constData(), *doc, fail, guarded(), error, status, notifyExpired,
                                      showAlert, alertOther, otherTextKind);
                });
                return;
            }
            KTV_ERROR("%s failed, channel: %s, reason: unknown", name.constData(), personal(getDisplayName()));
            post(target, [this, fail, guarded, error, status, otherTextKind, notifyExpired, showAlert, alertOther]() {
                const QPointer<TVCPlatformKeltoTV> self(this);
                bool expired = false;
                const int code = handleServiceError(expired, guarded(), error, status, -10000, notifyExpired,
                                                    showAlert, alertOther, otherTextKind);
                if (self && fail)
                    fail(false, code);
            });
        });
    tvc::http::request(request);
}

void TVCPlatformKeltoTV::handleFailedReply(const char *logName, const QJsonDocument &body, const FailCallback &fail,
                                           QObject *receiver, int networkError, int statusCode, bool notifyExpired,
                                           bool showAlert, bool alertOther, int otherTextKind)
{
    const QJsonObject root = body.object();
    QString reason;
    bool hasReason = true;
    int code = -10000;
    if (root.contains(QStringLiteral("code")) && root.contains(QStringLiteral("message"))) {
        reason = valueText(root.value(QStringLiteral("message")));
        const QJsonValue value = root.value(QStringLiteral("code"));
        code = value.isDouble() ? value.toInt() : 0;
    } else if (root.contains(QStringLiteral("errorCode")) && root.contains(QStringLiteral("errorMessage"))) {
        reason = valueText(root.value(QStringLiteral("errorMessage")));
    } else if (root.contains(QStringLiteral("rtn_cd")) && root.contains(QStringLiteral("rtn_msg"))) {
        reason = valueText(root.value(QStringLiteral("rtn_msg")));
    } else if (root.value(QStringLiteral("header")).isObject()) {
        const QJsonObject header = root.value(QStringLiteral("header")).toObject();
        hasReason = header.contains(QStringLiteral("message")) && header.contains(QStringLiteral("code"));
        if (hasReason)
            reason = valueText(header.value(QStringLiteral("message")));
    } else {
        hasReason = false;
    }
    if (hasReason)
        KTV_ERROR("%s failed, channel: %s, reason: %s", logName, personal(getDisplayName()), reason.toUtf8().constData());
    else
        KTV_ERROR("%s failed, channel: %s, reason: unknown", logName, personal(getDisplayName()));
    const QPointer<TVCPlatformKeltoTV> self(this);
    bool expired = false;
    const int result = handleServiceError(expired, receiver, networkError, statusCode, code, notifyExpired, showAlert,
                                          alertOther, otherTextKind);
    if (self && fail)
        fail(expired, result);
}

int TVCPlatformKeltoTV::handleServiceError(bool &tokenExpired, QObject *receiver, int networkError, int statusCode,
                                           int code, bool notifyExpired, bool showAlert, bool alertOther,
                                           int otherTextKind)
{
    if (isConnectionError(networkError)) {
        selectedSchedule = ChannelData::createDefaultChannelInfo(getChannelName(), 2);
        if (showAlert && tvc_object_is_null_or_valid(receiver, nullptr))
            showWarning(text("login.check.note.network"));
        return -10001;
    }
    if (statusCode == 401 && code == 10001) {
        selectedSchedule = ChannelData::createDefaultChannelInfo(getChannelName(), 1);
        tokenExpired = true;
        const QPointer<TVCPlatformKeltoTV> self(this);
        emit apiRequestFailed(true);
        if (self)
            onTokenExpired(notifyExpired, showAlert);
        return 10001;
    }
    const QPointer<TVCPlatformKeltoTV> self(this);
    emit apiRequestFailed(false);
    if (!self || !showAlert)
        return code;
    if (const char *key = codeAlertKey(code))
        showWarning(text(key));
    else if (alertOther)
        showWarning(text(otherTextKind ? "server.unknown.error" : "main.message.error.keltotv.service.unknown"));
    return code;
}

void TVCPlatformKeltoTV::onTokenExpired(bool notifyExpired, bool showAlert)
{
    const QString uuid = getChannelUUID();
    KTV_INFO("Kelto TV platform token expired, channel: %s, UUID = %s.", personal(getDisplayName()),
             uuid.toUtf8().constData());
    const QPointer<TVCPlatformKeltoTV> self(this);
    bool closedWithoutButton = false;
    if (showAlert) {
        const auto answer = TVCAlertView::warning(nullptr, text("Alert.Title"),
                                                  text("Live.Check.LiveInfo.Refresh.KeltoTV.Expired"),
                                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        closedWithoutButton = answer == QDialogButtonBox::NoButton;
    }
    if (notifyExpired && !closedWithoutButton)
        emit TVCChannelDataAPI::getInstance()->channelExpired(uuid, !showAlert);
    if (self)
        emit closeDialogByExpired();
    // The token held stays until the next sign-in; the saved one goes.
    Token::remove();
}

// ---- raw requests and the sign-in

void TVCPlatformKeltoTV::requestRaw(const QString &url, const char *logName, const RawCallback &callback,
                                    const QVariantMap &query)
{
    const QByteArray name(logName);
    const QUrl address(url);
    const QString logText = tvc_masking_person_info(address.adjusted(QUrl::RemoveQuery).toString());
    const QStringList secrets = queryValues(address, query);
    const auto deliver = [this, callback](bool ok, QNetworkReply::NetworkError error, const QByteArray &body) {
        post(tvc::ObjectGuard(), [callback, ok, error, body]() {
            if (callback)
                callback(ok, error, body);
        });
    };
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(address, TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .cookie(getChannelCookie())
        .jsonContentType()
        .urlParams(query)
        .onReceiverThread(this)
        // The pages and the token reply carry the code and the token: only failures are logged.
        .withBeforeLog(logText)
        .withAfterLog(logText, tvc::http::LogInclude::Failed);
    for (const QString &secret : secrets)
        request.hideInLogs(secret);
    request
        .okResult([this, name, deliver](const tvc::http::Reply &reply) {
            const QByteArray body = reply.data();
            if (!body.contains("error_description")) {
                deliver(true, QNetworkReply::NoError, body);
                return;
            }
            const std::optional<QJsonDocument> doc = parseJson(body);
            if (!doc) {
                deliver(true, QNetworkReply::NoError, body);
                return;
            }
            KTV_ERROR("%s failed, channel: %s, reason: %s", name.constData(), personal(getDisplayName()),
                      valueText(doc->object().value(QStringLiteral("error_description"))).toUtf8().constData());
            deliver(false, QNetworkReply::NoError, {});
        })
        .failResult([this, name, deliver, secrets](const tvc::http::Reply &reply) {
            const QByteArray body = reply.data();
            if (body.isEmpty()) {
                KTV_ERROR("%s failed, channel: %s, reason: %s", name.constData(), personal(getDisplayName()),
                          scrubbed(reply.errors(), secrets).constData());
            } else if (const std::optional<QJsonDocument> doc = parseJson(body)) {
                KTV_ERROR("%s failed, channel: %s, reason: %s", name.constData(), personal(getDisplayName()),
                          valueText(doc->object().value(QStringLiteral("error_description"))).toUtf8().constData());
            } else {
                KTV_ERROR("%s failed, channel: %s, reason: unknown", name.constData(), personal(getDisplayName()));
            }
            deliver(false, reply.error(), {});
        });
    tvc::http::request(request);
}

bool findLocationReplaceUrl(const QByteArray &body, QString &url)
{
    const int at = body.indexOf("location.replace");
    if (at < 0)
        return false;
    const int start = at + 18;
    int end = body.size();
    for (int i = start; i < body.size(); ++i) {
        if (body.at(i) == '"' || body.at(i) == '\'') {
            end = i;
            break;
        }
    }
    url = start < body.size() ? QString::fromUtf8(body.mid(start, end - start)) : QString();
    return true;
}

QString getCodeFromUrl(const QString &url)
{
    const QString query = QUrl(url).query(QUrl::FullyDecoded);
    for (const QString &part : query.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.size() == 2 && pieces.first() == QLatin1String("code"))
            return pieces.last();
    }
    return {};
}

void TVCPlatformKeltoTV::requestToken(const TokenCallback &callback)
{
    QPointer<TVCPlatformKeltoTV> guard(this);
    requestCode(
        [guard, callback](bool ok, QNetworkReply::NetworkError error, const QString &code) {
            if (!guard)
                return;
            if (ok)
                guard->requestTokenByCode(code, callback);
            else if (callback)
                callback(false, error);
        },
        TVCNetUrlValues::CHANNEL_KELTOTV_AUTHORIZE_ACT(), false);
}

void TVCPlatformKeltoTV::requestCode(const CodeCallback &callback, const QString &url, bool follow, int hop)
{
    const QString redirect = TVCNetUrlValues::CHANNEL_KELTOTV_AUTHORIZE_REDIRECT_ACT();
    if (url.isEmpty() || redirect.isEmpty()) {
        TVC_ERROR(kModule, "Kelto TV not configured: [Services] %s of services.ini is empty",
                  url.isEmpty() ? "KeltoTvAuthorizeUrl" : "KeltoTvAuthorizeRedirectUrl");
        post(tvc::ObjectGuard(), [callback]() {
            if (callback)
                callback(false, QNetworkReply::NoError, QString());
        });
        return;
    }
    QVariantMap query;
    if (!follow)
        query = {{QStringLiteral("client_id"), TVCNetUrlValues::CHANNEL_KELTOTV_CLIENT_ID_ACT()},
                 {QStringLiteral("response_type"), QStringLiteral("code")},
                 {QStringLiteral("redirect_url"), redirect}};
    QPointer<TVCPlatformKeltoTV> guard(this);
    requestRaw(
        url, "Kelto TV get code",
        [guard, callback, redirect, hop](bool ok, QNetworkReply::NetworkError error, const QByteArray &body) {
            if (!guard)
                return;
            if (!ok) {
                if (callback)
                    callback(false, error, QString());
                return;
            }
            QString next;
            const bool found = findLocationReplaceUrl(body, next);
            if (found && next.contains(redirect) && next.contains(QLatin1String("code="))) {
                if (callback)
                    callback(true, error, getCodeFromUrl(next));
                return;
            }
            // A chain of redirects longer than the limit ends as a page without one.
            if (!found || hop >= kMaxAuthorizeHops) {
                KTV_ERROR("Kelto TV get code failed, channel: %s, reason: location url not found.",
                          personal(guard->getDisplayName()));
                if (callback)
                    callback(false, error, QString());
                return;
            }
            guard->requestCode(callback, next, true, hop + 1);
        },
        query);
}

void TVCPlatformKeltoTV::requestTokenByCode(const QString &code, const TokenCallback &callback)
{
    const QString url = TVCNetUrlValues::CHANNEL_KELTOTV_TOKEN_ACT();
    if (url.isEmpty()) {
        TVC_ERROR(kModule, "Kelto TV not configured: [Services] %s of services.ini is empty", "KeltoTvTokenUrl");
        post(tvc::ObjectGuard(), [callback]() {
            if (callback)
                callback(false, QNetworkReply::NoError);
        });
        return;
    }
    const QVariantMap query{{QStringLiteral("code"), code},
                            {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                            {QStringLiteral("client_id"), TVCNetUrlValues::CHANNEL_KELTOTV_CLIENT_ID_ACT()},
                            {QStringLiteral("client_secret"), TVCNetUrlValues::CHANNEL_KELTOTV_CLIENT_SECRET_ACT()}};
    QPointer<TVCPlatformKeltoTV> guard(this);
    requestRaw(
        url, "Kelto TV get token",
        [guard, callback](bool ok, QNetworkReply::NetworkError error, const QByteArray &body) {
            if (guard)
                guard->onTokenReply(ok, error, body, callback);
        },
        query);
}

void TVCPlatformKeltoTV::onTokenReply(bool ok, QNetworkReply::NetworkError error, const QByteArray &body,
                                      const TokenCallback &callback)
{
    if (!ok) {
        if (callback)
            callback(false, error);
        return;
    }
    QString reason;
    const std::optional<QJsonDocument> doc = parseJson(body, &reason);
    if (!doc) {
        KTV_ERROR("Kelto TV get token failed, channel: %s, reason: %s", personal(getDisplayName()),
                  reason.toUtf8().constData());
        if (callback)
            callback(false, error);
        return;
    }
    const Token received(doc->object());
    // A reply without a token is no sign-in: the token held and the one saved stay.
    if (received.accessToken.isEmpty()) {
        KTV_ERROR("Kelto TV get token failed, channel: %s, reason: %s", personal(getDisplayName()),
                  "no access_token in the reply");
        if (callback)
            callback(false, error);
        return;
    }
    KTV_INFO("Kelto TV get token success, channel: %s", personal(getDisplayName()));
    token = received;
    token.save();
    if (callback)
        callback(true, error);
}

// ---- image downloads

void TVCPlatformKeltoTV::downloadImages(const QStringList &urls, QObject *receiver, const DownloadCallback &callback)
{
    if (urls.isEmpty()) {
        if (callback)
            callback({});
        return;
    }
    // An empty address is no request: its place in the answer is a failure.
    QList<int> positions;
    tvc::http::Requests batch;
    for (int i = 0; i < urls.size(); ++i) {
        if (urls.at(i).isEmpty())
            continue;
        positions.append(i);
        tvc::http::Request request;
        request.method(tvc::http::Method::Get)
            .url(QUrl(urls.at(i)))
            .cookie(getChannelCookie())
            .forDownload(true)
            .saveDir(ChannelData::getTmpCacheDir())
            .saveFileNamePrefix(QStringLiteral("keltotv-"))
            .withLog(tvc_masking_person_info(urls.at(i)));
        batch.add(request);
    }
    const int count = urls.size();
    const tvc::ObjectGuard target = tvc_object_guard(receiver);
    const auto deliver = [this, target, callback](const QList<QPair<bool, QString>> &files) {
        post(target, [callback, files]() {
            if (callback)
                callback(files);
        });
    };
    if (positions.isEmpty()) {
        deliver(failedFiles(count));
        return;
    }
    batch.receiver(QSet<const QObject *>{this, receiver})
        .onReceiverThread(this)
        .results([positions, count, deliver](const tvc::http::Replies &replies) {
            QList<QPair<bool, QString>> files = failedFiles(count);
            for (int i = 0; i < positions.size(); ++i) {
                const tvc::http::Reply reply = replies.reply(i);
                if (reply.isDownloadOk())
                    files[positions.at(i)] = qMakePair(true, reply.downloadFilePath());
            }
            deliver(files);
        });
    tvc::http::requests(batch);
}
