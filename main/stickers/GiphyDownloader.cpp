/*
 * Fetches sticker images into a cache folder on a worker thread and reports outcomes by signal.
 * postTask queues a task to excuteTask, which answers from the cache or starts a request;
 * downloadFinished then judges the reply, lets saveToCache write it and emits downloadResult.
 * m_running ties a reply to its task until it is finished or dropped. Tasks that ask for a retry
 * wait in m_retryList until OnNetworkAccessChanged runs them again. Start moves the object to its
 * thread, and as neither container is locked, both belong to that thread.
 */
#include "GiphyDownloader.h"

#include "GiphyWebHandler.h"

#include "TVCNetworkMonitor.h"
#include "file-helpers.h"
#include "frontkit.h"
#include "frontkit-channels.h"
#include "tracelog.h"

#include <util/threading.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {
const char *kModule = "main/giphy-sticker";
const char *kOversize = "tvcOversize";

// The file's address on the configured Giphy media host: the record's path and query, never its
// host, as the record may come from any collection file.
QUrl mediaAddress(const QString &recordUrl)
{
    const QUrl record(recordUrl, QUrl::TolerantMode);
    const QString host = TVCNetUrlValues::GIPHY_MEDIA_ACT();
    if (host.isEmpty() || !record.isValid() || record.path().isEmpty())
        return QUrl();
    // Path and query are passed on percent-encoded, so strict parsing takes them unchanged. The
    // configured host text must bring its own scheme, as excuteTask refuses an address without
    // one.
    QUrl address(host + record.path(QUrl::FullyEncoded), QUrl::StrictMode);
    if (record.hasQuery())
        address.setQuery(record.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return address;
}

QString kindText(int kind)
{
    return kind == 0 ? QStringLiteral("thumbnail") : kind == 1 ? QStringLiteral("original") : QString();
}

bool matches(const QString &text, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

TaskResponData outcome(const DownloadTaskData &task, int code, const QString &path, const QString &error)
{
    TaskResponData result;
    result.resultCode = code;
    result.taskData = task;
    result.filePath = path;
    result.errorMsg = error;
    return result;
}
} // namespace

GiphyDownloader *GiphyDownloader::instance()
{
    // Never destroyed: its thread may outlive the application object at exit.
    static GiphyDownloader *downloader = new GiphyDownloader;
    return downloader;
}

GiphyDownloader::GiphyDownloader()
{
    qRegisterMetaType<DownloadTaskData>("DownloadTaskData");
    qRegisterMetaType<TaskResponData>("TaskResponData");
    m_thread.setObjectName(QStringLiteral("GiphyDownloaderThread"));
}

GiphyDownloader::~GiphyDownloader()
{
    m_thread.quit();
    m_thread.wait();
    dropReplies();
    if (m_manager)
        m_manager->deleteLater();
}

void GiphyDownloader::Start()
{
    // The exchange lets just the first call through, so the thread is started once.
    if (m_started.exchange(true))
        return;
    moveToThread(&m_thread);
    // The direct connection runs the lambda on the new thread itself, which is the one
    // os_set_thread_name has to be called on.
    connect(&m_thread, &QThread::started, this, [] {
        os_set_thread_name("GiphyDownloaderThread");
        tvc_info(false, kModule, __FILE__, __LINE__, -1, "Thread is started. [%s : %u]", "GiphyDownloaderThread",
                 unsigned(__LINE__));
    }, Qt::DirectConnection);
    m_thread.start(QThread::InheritPriority);
}

void GiphyDownloader::postTask(const DownloadTaskData &task)
{
    // The slot is found by its text name, so the spelling must match the method. The queued
    // argument is copied by its meta type, which the constructor registers.
    QMetaObject::invokeMethod(this, "excuteTask", Qt::QueuedConnection, Q_ARG(DownloadTaskData, task));
}

QString GiphyDownloader::cacheFolder()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/sticker/cache/"));
}

QString GiphyDownloader::cacheFileName(const QUrl &url, const DownloadTaskData &task)
{
    const QString base = url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    const QString suffix = base.contains(QLatin1Char('.')) ? base.section(QLatin1Char('.'), -1) : QString();
    const bool safeSuffix = matches(suffix, "^[A-Za-z0-9]+$");
    // With key "abc", userIndex 1 and a path ending in "/200.gif" the name is "abc_original.gif";
    // without a key it is "200.gif". A key, suffix or base with other characters falls through to
    // the hash, so record text cannot bring a folder separator into the name.
    if (!task.taskKey.isEmpty()) {
        if (matches(task.taskKey, "^[A-Za-z0-9_-]+$") && safeSuffix)
            return task.taskKey + QLatin1Char('_') + kindText(task.userIndex) + QLatin1Char('.') + suffix;
    } else if (matches(base, "^[A-Za-z0-9_-][A-Za-z0-9_.-]*$")) {
        return base;
    }
    // The hash covers the whole record address, query included. An unusable suffix becomes gif,
    // the one type saveToCache accepts.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Md5).toHex());
    const QString kind = kindText(task.userIndex);
    return hash + (kind.isEmpty() ? QString() : QLatin1Char('_') + kind) + QLatin1Char('.')
           + (safeSuffix ? suffix : QStringLiteral("gif"));
}

// Fills path even when it returns false: excuteTask passes it on with the progress signals as the
// place the file will have.
bool GiphyDownloader::cachedFilePath(const DownloadTaskData &task, QString &path)
{
    path = QDir(cacheFolder()).filePath(cacheFileName(QUrl(task.url, QUrl::TolerantMode), task));
    return QFileInfo(path).isFile();
}

void GiphyDownloader::addRetry(const DownloadTaskData &task)
{
    // At the limit the oldest task gives way to the new one, so the list never grows past
    // kMaxRetryTasks here.
    if (m_retryList.size() >= kMaxRetryTasks) {
        tvc_warn(false, kModule, __FILE__, __LINE__, -1, "retry list full, dropping its oldest task");
        m_retryList.removeFirst();
    }
    m_retryList.append(task);
    m_retryCount = m_retryList.size();
}

void GiphyDownloader::excuteTask(DownloadTaskData task)
{
    // Created on the first task instead of in the constructor, so that the manager and its replies
    // belong to the thread that runs the tasks.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, &QNetworkAccessManager::finished, this, &GiphyDownloader::downloadFinished);
        connect(TVCNetworkMonitor::Instance(), &TVCNetworkMonitor::OnNetWorkStateChanged, this,
                &GiphyDownloader::OnNetworkAccessChanged);
    }
    QString path;
    // Looked up before the address and network checks, so a cached sticker is still delivered
    // offline.
    if (cachedFilePath(task, path)) {
        emit downloadResult(outcome(task, 0, path, QString()));
        return;
    }
    const QUrl url = mediaAddress(task.url);
    if (!url.isValid() || url.scheme().isEmpty()) {
        const QString error = TVCNetUrlValues::GIPHY_MEDIA_ACT().isEmpty()
                                  ? QStringLiteral("the Giphy media address is not configured")
                                  : QStringLiteral("the sticker has no download address");
        tvc_warn(false, kModule, __FILE__, __LINE__, -1, "sticker download refused: %s", error.toUtf8().constData());
        emit downloadResult(outcome(task, 1, QString(), error));
        return;
    }
    if (!TVCNetworkMonitor::Instance()->IsInternetAvailable()) {
        // A parked task is reported as failed now as well, so its receiver may get a second result
        // once the retry has run.
        if (task.retryOnFailure) {
            tvc_debug(false, kModule, __FILE__, __LINE__, -1,
                      "Network is not accessible,add task to retry list, current retry task size is:%d",
                      int(m_retryList.size()));
            addRetry(task);
        }
        emit downloadResult(outcome(task, 1, QString(), QStringLiteral("Network is not accessible")));
        return;
    }
    QNetworkRequest request(url);
    // Redirects are not followed, so the request stays on the configured host; a redirect status
    // reaches downloadFinished as a reply without error and is refused there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    m_running.insert(reply, task);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply, task, path](qint64 received, qint64 total) {
        // An unknown total arrives as -1, so the received count has to be tested too. The mark is
        // set before abort because abort emits finished at once, and downloadFinished reads it to
        // tell this case from a network error and not park the task.
        if (received > kMaxBodyBytes || total > kMaxBodyBytes) {
            reply->setProperty(kOversize, true);
            reply->abort();
            return;
        }
        emit downloadProgress(outcome(task, 0, path, QString()), received, total);
    });
}

void GiphyDownloader::downloadFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    const DownloadTaskData task = m_running.value(reply);
    if (!m_running.contains(reply)) {
        // Dropped by a network loss: its task is parked already.
        reply->deleteLater();
        return;
    }
    const QString encoded = QString::fromUtf8(reply->url().toEncoded());
    TaskResponData result;
    if (reply->property(kOversize).toBool()) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Download of %s failed: body over %lld bytes\n",
                  encoded.toUtf8().constData(), static_cast<long long>(kMaxBodyBytes));
        result = outcome(task, 1, QString(), QStringLiteral("Download of %1 failed: the file is too large").arg(encoded));
    } else if (reply->error() != QNetworkReply::NoError) {
        // A task parked here waits for the next accessible signal; no timer runs it.
        if (task.retryOnFailure)
            addRetry(task);
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Download of %s failed: %s\n", encoded.toUtf8().constData(),
                  reply->errorString().toUtf8().constData());
        result = outcome(task, 1, QString(), QStringLiteral("Download of %1 failed: %2").arg(encoded, reply->errorString()));
    } else if (GiphyWebHandler::isRedirectStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Request was redirected.url=%s", encoded.toUtf8().constData());
        result = outcome(task, 1, QString(), QStringLiteral("Request was redirected."));
    } else {
        // Built from the same record address and task as in cachedFilePath, not from the reply's
        // address, so the next lookup finds this file.
        QString fileName = cacheFileName(QUrl(task.url, QUrl::TolerantMode), task);
        if (saveToCache(fileName, reply)) {
            result = outcome(task, 0, fileName, QString());
        } else {
            tvc_error(false, kModule, __FILE__, __LINE__, -1, "Save file to disk failed.File name=%s",
                      QFileInfo(fileName).fileName().toUtf8().constData());
            result = outcome(task, 1, QString(), QStringLiteral("Save file to disk failed"));
        }
    }
    m_running.remove(reply);
    reply->deleteLater();
    emit downloadResult(result);
}

// Takes a bare name in fileName and turns it into the full path, which downloadFinished reports on
// success. The type must equal image/gif apart from case, so a header with parameters is refused
// as well.
bool GiphyDownloader::saveToCache(QString &fileName, QNetworkReply *reply)
{
    const QString type = QString::fromLatin1(reply->rawHeader("Content-Type")).trimmed();
    if (type.compare(QLatin1String("image/gif"), Qt::CaseInsensitive) != 0)
        return false;
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    fileName = QDir(folder).filePath(fileName);
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxBodyBytes)
        return false;
    // Replaced whole: a sticker showing the cached file never reads a part of the new one.
    QString error;
    if (!tvc_safe_save(fileName, body, &error)) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Could not write file:%s: %s\n",
                  QFileInfo(fileName).fileName().toUtf8().constData(), error.toUtf8().constData());
        return false;
    }
    return true;
}

void GiphyDownloader::OnNetworkAccessChanged(bool accessible)
{
    if (accessible) {
        if (m_retryList.isEmpty())
            return;
        const int count = m_retryList.size();
        tvc_debug(false, kModule, __FILE__, __LINE__, -1, "retry task size=%d,retry download...", count);
        // The count is taken beforehand because excuteTask may park a task again at the end of the
        // list; each waiting task thus gets one try per signal instead of looping.
        for (int i = 0; i < count && !m_retryList.isEmpty(); ++i) {
            const DownloadTaskData task = m_retryList.takeFirst();
            m_retryCount = m_retryList.size();
            excuteTask(task);
            // Spaces the requests but holds up this thread's events meanwhile: 20 waiting tasks
            // take at least a second.
            QThread::msleep(50);
        }
        return;
    }
    // Parking comes before dropReplies, which clears the map holding the tasks.
    for (auto it = m_running.begin(); it != m_running.end(); ++it)
        if (it.value().retryOnFailure)
            addRetry(it.value());
    dropReplies();
}

void GiphyDownloader::dropReplies()
{
    // The map is emptied before any abort, since abort calls downloadFinished through the finished
    // signal. That finds the reply unknown and returns without a result, and the copied key list
    // stays valid throughout.
    const QList<QNetworkReply *> replies = m_running.keys();
    m_running.clear();
    for (QNetworkReply *reply : replies) {
        reply->abort();
        reply->deleteLater();
    }
}
