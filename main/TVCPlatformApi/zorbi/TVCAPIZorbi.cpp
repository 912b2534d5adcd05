#include "TVCAPIZorbi.h"

#include "ChannelCommonFunctions.h"
#include "frontkit-channels.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

const char *kModule = "PlatformService";

// The address as the plain log line may show it: no query, no user.
QString logTextOf(const QUrl &url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

void sendDownload(QObject *receiver, const QString &url, bool forceRefresh, const TVCAPIZorbi::DownloadCallback &done)
{
    const QUrl address(url);
    tvc::http::Request request;
    request.url(address)
        .method(tvc::http::Method::Get)
        .forDownload(true)
        .saveDir(ChannelData::getTmpCacheDir())
        .timeout(TALVO_NET_DOWNLOAD_TIMEOUT)
        .receiver(receiver)
        .workInMainThread()
        .withLog(logTextOf(address));
    if (forceRefresh) {
        request.rawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store, max-age=0"))
            .rawHeader(QByteArrayLiteral("If-Modified-Since"), QByteArray(""));
    }
    request.okResult([done](const tvc::http::Reply &reply) { done(true, reply.downloadFilePath()); })
        .failResult([done](const tvc::http::Reply &reply) { done(false, reply.downloadFilePath()); });
    tvc::http::request(request);
}

} // namespace

void TVCAPIZorbi::downloadImageAsync(QObject *receiver, const QString &url, const DownloadCallback &callback,
                                     bool forceRefresh)
{
    if (url.isEmpty()) {
        TVC_INFO(kModule, "%s", "TVCAPIZorbi::downloadImageAsync url is empty");
        if (callback)
            callback(false, QString());
        return;
    }
    sendDownload(receiver, url, forceRefresh, [callback](bool ok, const QString &path) {
        if (callback)
            callback(ok, path);
    });
}

QPair<bool, QString> TVCAPIZorbi::downloadImageSync(QObject *receiver, const QString &url)
{
    if (url.isEmpty()) {
        TVC_INFO(kModule, "%s", "TVCAPIZorbi::downloadImageSync url is empty");
        return {false, QString()};
    }
    // Shared with the callback, which may come after this call returned (a late answer).
    auto result = std::make_shared<QPair<bool, QString>>(false, QString());
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    sendDownload(receiver, url, false, [result, finished, guard](bool ok, const QString &path) {
        *result = {ok, path};
        *finished = true;
        if (guard)
            guard->quit();
    });
    // A request dropped with its receiver never answers: the wait ends with the receiver, or
    // after the download's own time-out at the latest.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(TALVO_NET_DOWNLOAD_TIMEOUT + 1000);
    QMetaObject::Connection gone;
    if (receiver)
        gone = QObject::connect(receiver, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (!*finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(gone);
    return *finished ? *result : QPair<bool, QString>(false, QString());
}
