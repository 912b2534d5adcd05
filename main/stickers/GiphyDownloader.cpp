#include "GiphyDownloader.h"

#include "tracelog.h"

#include <QDir>
#include <QMetaObject>
#include <QRegularExpression>
#include <QUrl>

#include "frontkit.h"
#include "frontkit-channels.h"
#include "libnetclient.h"

namespace {
const char *kModule = "main/sticker";

// The file's address on the configured Giphy media host: the record's path and query, never its
// host, as the record may come from any collection file.
QUrl mediaAddress(const QString &recordUrl)
{
    const QUrl record(recordUrl);
    const QString host = TVCNetUrlValues::GIPHY_MEDIA_ACT();
    if (host.isEmpty() || !record.isValid() || record.path().isEmpty())
        return QUrl();
    QUrl address(host + record.path(QUrl::FullyEncoded), QUrl::StrictMode);
    if (record.hasQuery())
        address.setQuery(record.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return address;
}
} // namespace

GiphyDownloader *GiphyDownloader::instance()
{
    static GiphyDownloader *downloader = new GiphyDownloader;
    return downloader;
}

GiphyDownloader::GiphyDownloader()
{
    qRegisterMetaType<DownloadTaskData>("DownloadTaskData");
    qRegisterMetaType<TaskResponData>("TaskResponData");
    m_thread.setObjectName(QStringLiteral("GiphyDownloader"));
}

GiphyDownloader::~GiphyDownloader()
{
    m_thread.quit();
    m_thread.wait();
}

void GiphyDownloader::Start()
{
    if (m_running)
        return;
    m_running = true;
    moveToThread(&m_thread);
    m_thread.start();
}

void GiphyDownloader::postTask(const DownloadTaskData &task)
{
    QMetaObject::invokeMethod(this, "runTask", Qt::QueuedConnection, Q_ARG(DownloadTaskData, task));
}

void GiphyDownloader::runTask(DownloadTaskData task)
{
    TaskResponData result;
    result.taskData = task;
    const QUrl url = mediaAddress(task.url);
    if (!url.isValid() || url.scheme().isEmpty()) {
        result.resultCode = -1;
        result.errorMsg = TVCNetUrlValues::GIPHY_MEDIA_ACT().isEmpty()
                              ? QStringLiteral("the Giphy media address is not configured")
                              : QStringLiteral("the sticker has no download address");
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "sticker download refused: %s",
                 result.errorMsg.toUtf8().constData());
        emit downloadResult(result);
        return;
    }
    const QString folder = tvc_get_user_path(QStringLiteral("TalvoCast/sticker/cache/"));
    QDir().mkpath(folder);
    // The downloader names the file: the Giphy id, then "original.gif" or "thumbnail.gif".
    const QString safeId = QString(task.taskKey).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString path = QDir(folder).filePath(safeId + (task.userIndex == 1 ? QStringLiteral("_original.gif")
                                                                      : QStringLiteral("_thumbnail.gif")));
    tvc::http::Request request;
    request.url(url)
        .method(tvc::http::Method::Get)
        .forDownload(true)
        .saveFilePath(path)
        .receiver(this)
        .timeout(TALVO_NET_DOWNLOAD_TIMEOUT)
        .withLog(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo))
        .result([this, result](const tvc::http::Reply &reply) mutable {
            if (reply.isOk() && !reply.downloadFilePath().isEmpty()) {
                result.resultCode = 0;
                result.filePath = reply.downloadFilePath();
            } else {
                result.resultCode = -1;
                result.errorMsg = reply.errors();
                tvc_warn(false, kModule, __FILE__, __LINE__, 1, "sticker download failed: %s",
                         result.errorMsg.toUtf8().constData());
            }
            emit downloadResult(result);
        });
    tvc::http::request(request);
}
