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
    bool masked = false;
};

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

bool isTextual(const QString &contentType)
{
    for (const char *type : {"application/json", "text/html", "text/plain", "application/javascript"}) {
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
        shown = withoutSecrets(url).toEncoded(QUrl::FullyEncoded);
    }
    tvc_debug(false, kModule, file, line, 1, format, shown.constData());
    if (masked || shown != full) {
        tvc_debug(true, kModule, file, line, 1, format, full.constData());
    }
}

} // namespace

BeforeFn RequestLog::beforeLog(const LogTextFn &logText)
{
    return [logText](QNetworkAccessManager *, const Request &request) {
        const LogText text = logTextOf(request->builtUrl(), logText);
        const QByteArray method = request->methodText();
        tvc_info(false, kModule, __FILE__, __LINE__, 2, "http request start: %s, url = %s.", method.constData(),
                 text.shown.toUtf8().constData());
        if (text.masked || text.shown != text.full) {
            tvc_info(true, kModule, __FILE__, __LINE__, 2, "http request start: %s, url = %s.", method.constData(),
                     text.full.toUtf8().constData());
        }
    };
}

ReplyFn RequestLog::afterLog(const LogTextFn &logText, LogInclude include)
{
    return [logText, include](const Reply &reply) {
        const QUrl url = reply.request()->builtUrl();
        const LogText text = logTextOf(url, logText);
        const bool ok = reply.isOk();
        const bool textual = isTextual(reply.contentType());
        const int statusCode = reply.statusCode();
        const QByteArray shown = text.shown.toUtf8();
        const QByteArray full = text.full.toUtf8();
        const bool stripped = !text.masked && text.shown != text.full;

        if (ok && (include == LogInclude::Success || include == LogInclude::All)) {
            tvc_info(false, kModule, __FILE__, __LINE__, 2, "http response success, url = %s, statusCode = %d",
                     shown.constData(), statusCode);
            if (textual) {
                tvc_info(true, kModule, __FILE__, __LINE__, 3,
                         "http response success, url = %s, statusCode = %d, response data = %s", full.constData(),
                         statusCode, reply.data().constData());
            } else if (stripped) {
                tvc_info(true, kModule, __FILE__, __LINE__, 2, "http response success, url = %s, statusCode = %d",
                         full.constData(), statusCode);
            }
        } else if (!ok && (include == LogInclude::Failed || include == LogInclude::All)) {
            const QString errors = reply.errors();
            QString shownErrors = errors;
            if (text.shown != text.full) {
                shownErrors.replace(text.full, text.shown);
                shownErrors.replace(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)), text.shown);
            }
            const int error = int(reply.error());
            const QByteArray shownErrorsUtf8 = shownErrors.toUtf8();
            tvc_info(false, kModule, __FILE__, __LINE__, 4,
                     "http response failed, url = %s, networkReplyError = %d, statusCode = %d, Qt error: %s",
                     shown.constData(), error, statusCode, shownErrorsUtf8.constData());
            if (stripped) {
                tvc_info(true, kModule, __FILE__, __LINE__, 4,
                         "http response failed, url = %s, networkReplyError = %d, statusCode = %d, Qt error: %s",
                         full.constData(), error, statusCode, errors.toUtf8().constData());
            }
            if (textual) {
                tvc_info(true, kModule, __FILE__, __LINE__, 5,
                         "http response failed, url = %s, networkReplyError = %d, statusCode = %d, Qt error: %s, "
                         "response data = %s",
                         shown.constData(), error, statusCode, shownErrorsUtf8.constData(), reply.data().constData());
            }
        }
    };
}

void RequestLog::timeout(const RequestImpl &request)
{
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
