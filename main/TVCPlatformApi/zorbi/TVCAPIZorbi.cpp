#include "TVCAPIZorbi.h"

#include "ChannelCommonFunctions.h"
#include "frontkit-channels.h"
#include "libnetclient.h"
#include "log-setup.h"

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
    tvc::http::Request request = tvc::http::requestFor(receiver);
    request.url(address)
        .method(tvc::http::Method::Get)
        .forDownload(true)
        .saveDir(ChannelData::getTmpCacheDir())
        .timeout(TALVO_NET_DOWNLOAD_TIMEOUT)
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

