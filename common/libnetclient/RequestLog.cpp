/*
 * Turns a request or its reply into log lines in which the request's listed secrets are replaced.
 * beforeLog and afterLog return callbacks that keep their own copies of the arguments and do their
 * work when they are called with a request or reply. Both go through logTextOf to get a full and a
 * shown form of the URL, then through scrubbed. The time-out and abort functions log at once
 * through debugLine, which asks the request itself for its log-text function.
 */
#include "RequestLog_p.h"

#include "Reply.h"
#include "Request.h"
#include "RequestImpl_p.h"

#include "tracelog.h"

#include <QUrl>

namespace tvc::http {

namespace {

const char *const kModule = "libnetclient";

// What an unflagged line may show of a URL.
QUrl withoutSecrets(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

struct LogText {
    QString full;   // the unmasked URL text
    QString shown;  // what the unflagged line shows
    // True only when the log-text function supplied shown; false when shown is the stripped URL.
    bool masked = false;
};

// An absent function and one that returns an empty string end the same way: masked stays false and
// shown falls back to the stripped URL.
LogText logTextOf(const QUrl &url, const LogTextFn &fn)
{
    LogText text;
    text.full = url.toString();
    if (fn) {
        text.shown = fn(text.full);
    }
    text.masked = !text.shown.isEmpty();
    if (!text.masked) {
        text.shown = withoutSecrets(url).toString();
    }
    return text;
}

// Every form of each secret, plain and percent-encoded, as "***".
QString scrubbed(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // The plain form goes first. A secret such as "a b" is then also looked for as "a%20b",
        // the form it takes in an encoded URL.
        text.replace(secret, QLatin1String("***"));
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QLatin1String("***"));
    }
    return text;
}

QByteArray scrubbed(const QByteArray &text, const QStringList &secrets)
{
    // Without secrets the bytes are returned untouched; the round trip through QString would alter
    // a body that isn't valid UTF-8.
    return secrets.isEmpty() ? text : scrubbed(QString::fromUtf8(text), secrets).toUtf8();
}

bool isTextual(const QString &contentType)
{
    for (const char *type : {"application/json", "text/html", "text/plain", "application/javascript"}) {
        // A substring match, because the header may carry parameters: "application/json;
        // charset=utf-8" counts as textual. The comparison is case-sensitive, and an empty content
        // type is not textual.
        if (contentType.contains(QLatin1String(type))) {
            return true;
        }
    }
    return false;
}

// One debug line: the masked (or stripped) URL, and the fully encoded URL in a flagged line.
void debugLine(const char *file, int line, const char *format, const RequestImpl &r)
{
    const QUrl url = r.builtUrl();
    const QByteArray full = url.toEncoded(QUrl::FullyEncoded);
    QByteArray shown;
    if (const LogTextFn fn = r.logTextFunction()) {
        shown = fn(url.toString()).toUtf8();
    }
    const bool masked = !shown.isEmpty();
    if (!masked) {
        // Encoded the same way as full, so that the comparison below differs only when something
        // was really stripped, not because of the encoding.
        shown = withoutSecrets(url).toEncoded(QUrl::FullyEncoded);
    }
    tvc_debug(false, kModule, file, line, 1, format, scrubbed(shown, r.logSecrets).constData());
    // With nothing masked or stripped, the flagged line would only repeat the first one, so it is
    // left out.
    if (masked || shown != full) {
        tvc_debug(true, kModule, file, line, 1, format, scrubbed(full, r.logSecrets).constData());
    }
}

} // namespace

BeforeFn RequestLog::beforeLog(const LogTextFn &logText)
{
    return [logText](QNetworkAccessManager *, const Request &request) {
        const LogText text = logTextOf(request->builtUrl(), logText);
        const QByteArray method = request->methodText();
        const QStringList &secrets = request->logSecrets;
        tvc_info(false, kModule, __FILE__, __LINE__, 2, "http request start: %s, url = %s.", method.constData(),
                 scrubbed(text.shown, secrets).toUtf8().constData());
        if (text.masked || text.shown != text.full) {
            tvc_info(true, kModule, __FILE__, __LINE__, 2, "http request start: %s, url = %s.", method.constData(),
                     scrubbed(text.full, secrets).toUtf8().constData());
        }
    };
}

ReplyFn RequestLog::afterLog(const LogTextFn &logText, LogInclude include)
{
    // The callback outlives this call, so both arguments are captured by value.
    return [logText, include](const Reply &reply) {
        const QUrl url = reply.request()->builtUrl();
        const LogText text = logTextOf(url, logText);
        const bool ok = reply.isOk();
        const bool textual = isTextual(reply.contentType());
        const int statusCode = reply.statusCode();
        const QStringList &secrets = reply.request()->logSecrets;
        const QByteArray shown = scrubbed(text.shown, secrets).toUtf8();
        const QByteArray full = scrubbed(text.full, secrets).toUtf8();
        const QByteArray data = scrubbed(reply.data(), secrets);
        // Marks the case where the fallback removed something from the URL. It stays false for
        // masked text, even though that differs from the full URL as well.
        const bool stripped = !text.masked && text.shown != text.full;

        // Success logs only good replies, Failed only bad ones and All both; with another value
        // neither branch runs.
        if (ok && (include == LogInclude::Success || include == LogInclude::All)) {
            tvc_info(false, kModule, __FILE__, __LINE__, 2, "http response success, url = %s, statusCode = %d",
                     shown.constData(), statusCode);
            // The line with the body already carries the full URL, so the shorter flagged line is
            // needed only for replies that aren't textual.
            if (textual) {
                tvc_info(true, kModule, __FILE__, __LINE__, 3,
                         "http response success, url = %s, statusCode = %d, response data = %s", full.constData(),
                         statusCode, data.constData());
            } else if (stripped) {
                tvc_info(true, kModule, __FILE__, __LINE__, 2, "http response success, url = %s, statusCode = %d",
                         full.constData(), statusCode);
            }
        } else if (!ok && (include == LogInclude::Failed || include == LogInclude::All)) {
            const QString errors = reply.errors();
            QString shownErrors = errors;
            // Qt's error text can quote the URL, which would bring back what shown leaves out.
            // Both the readable and the percent-encoded spelling are replaced, since either may
            // appear.
            if (text.shown != text.full) {
                shownErrors.replace(text.full, text.shown);
                shownErrors.replace(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)), text.shown);
            }
            const int error = int(reply.error());
            // Scrubbing has to follow the URL replacement: with "***" already inside the error
            // text, the full URL would no longer be found there.
            const QByteArray shownErrorsUtf8 = scrubbed(shownErrors, secrets).toUtf8();
            tvc_info(false, kModule, __FILE__, __LINE__, 4,
                     "http response failed, url = %s, networkReplyError = %d, statusCode = %d, Qt error: %s",
                     shown.constData(), error, statusCode, shownErrorsUtf8.constData());
            if (stripped) {
                tvc_info(true, kModule, __FILE__, __LINE__, 4,
                         "http response failed, url = %s, networkReplyError = %d, statusCode = %d, Qt error: %s",
                         full.constData(), error, statusCode, scrubbed(errors, secrets).toUtf8().constData());
            }
            // A body can explain a failure too, so it gets its own flagged line, here with the
            // shown URL and the cleaned error text.
            if (textual) {
                tvc_info(true, kModule, __FILE__, __LINE__, 5,
                         "http response failed, url = %s, networkReplyError = %d, statusCode = %d, Qt error: %s, "
                         "response data = %s",
                         shown.constData(), error, statusCode, shownErrorsUtf8.constData(), data.constData());
            }
        }
    };
}

void RequestLog::timeout(const RequestImpl &request)
{
    // The file and line are passed from here so that the log names this function's position
    // instead of debugLine's.
    debugLine(__FILE__, __LINE__, "request timeout. url: %s", request);
}

void RequestLog::abortNotAllowed(const RequestImpl &request)
{
    debugLine(__FILE__, __LINE__, "request abort not allowed. url: %s", request);
}

void RequestLog::aborted(const RequestImpl &request)
{
    debugLine(__FILE__, __LINE__, "request aborted. url: %s", request);
}

} // namespace tvc::http
