/*
 * Runs downloads on one worker thread and reports their outcome through the task's callbacks and
 * the downloadResult signal. Get queues excuteTask, which answers from disk or goes on to
 * startDownload; the HTTP library's callbacks copy what they saw and post it through Guard to the
 * worker, where finished judges it and deliver reports it. The running requests are handled on the
 * worker without a lock, while the retry list is guarded by m_mutex because other threads use it
 * too. Losing the network moves running tasks that may retry into that list, and regaining it runs
 * them again.
 */
#include "TVCFileDownloader.h"

#include "TVCNetworkMonitor.h"
#include "file-helpers.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <obs.h>

namespace {

constexpr char kModule[] = "main/fileDownloader";
constexpr char kThreadName[] = "FileDownloaderThread";

QUrl taskUrl(const DownloadTaskData &task)
{
    // The string is taken as already percent-encoded, so a "%20" in it stays an escape and is not
    // encoded a second time.
    return QUrl::fromEncoded(task.url.toLocal8Bit());
}

// The name of the file: fileName with the suffix of the URL's file, or the URL's file name.
QString fileNameFor(const DownloadTaskData &task, const QUrl &url)
{
    const QString urlName = url.fileName();
    if (task.fileName.isEmpty()) {
        return urlName;
    }
    // suffix() is what follows the last dot, and the query is not part of the URL's file name:
    // fileName "cat" with a URL ending in "/a.tar.gz?v=2" gives "cat.gz".
    const QString suffix = QFileInfo(urlName).suffix();
    // A URL without a suffix would otherwise leave a name ending in ".".
    return suffix.isEmpty() ? task.fileName : task.fileName + QLatin1Char('.') + suffix;
}

QString filePathFor(const DownloadTaskData &task, const QUrl &url)
{
    // The disk lookup in excuteTask and the save in finished both take their path from here; if
    // they differed, saved files would never be found again. cleanPath folds the double slash when
    // savePath already ends in "/".
    return QDir::cleanPath(task.savePath + QLatin1Char('/') + fileNameFor(task, url));
}

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not counted here; finished reports them as a failed HTTP
    // status.
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

bool sameRetryTask(const DownloadTaskData &a, const DownloadTaskData &b)
{
    // Callbacks, timeout and user fields are left out, so two requests for the same file count as
    // one even when their callbacks differ.
    return a.taskKey == b.taskKey && a.url == b.url && a.savePath == b.savePath && a.fileName == b.fileName;
}

} // namespace

// One request in flight on the worker thread.
struct TVCFileDownloader::Running {
    tvc::http::Request request;
    DownloadTaskData task;
};

// What the library's callback saw, carried to the worker thread.
struct TVCFileDownloader::Outcome {
    // These are plain copies taken while the library's callback runs, so the worker never has to
    // touch the reply itself.
    bool timedOut = false;
    bool aborted = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    int status = 0;
    QByteArray body;
    // Stays -1 when the reply has no Content-Length header; finished then skips its length check.
    qint64 contentLength = -1;
    bool tooLarge = false;
};

// Lets the library's threads post to the downloader only while it exists.
struct TVCFileDownloader::Guard {
    QMutex mutex;
    TVCFileDownloader *owner = nullptr;

    // fn(owner) runs on the worker thread; Qt drops it if the owner is gone by then.
    template<typename Fn> void post(Fn fn)
    {
        // The lock is held until the call is queued. The destructor clears owner under the same
        // mutex, so the object cannot go away between the test and invokeMethod.
        QMutexLocker locker(&mutex);
        if (TVCFileDownloader *self = owner) {
            QMetaObject::invokeMethod(self, [self, fn] { fn(self); }, Qt::QueuedConnection);
        }
    }
};

TVCFileDownloader::TVCFileDownloader(QObject *parent)
    : QObject(parent), m_running(new QHash<quint64, Running>), m_guard(std::make_shared<Guard>())
{
    // Queued calls and signals copy their arguments through Qt's meta-type system, which has to
    // know both types by name.
    qRegisterMetaType<DownloadTaskData>("DownloadTaskData");
    qRegisterMetaType<TaskResponData>("TaskResponData");
    m_guard->owner = this;
    m_thread.setObjectName(QString::fromLatin1(kThreadName));
    // From here on, queued calls to this object run on m_thread and wait until Get starts it. Qt
    // refuses to move an object that has a parent, so parent has to be null.
    moveToThread(&m_thread);
    // started is emitted by the new thread itself, so with a direct connection currentThread() is
    // the worker.
    connect(&m_thread, &QThread::started, this, [] {
        QThread::currentThread()->setObjectName(QString::fromLatin1(kThreadName));
        blog(LOG_INFO, "Thread is started. [%s : %u]", kThreadName, 13u);
    }, Qt::DirectConnection);

    // The network's accessibility comes from the system's connectivity monitor; changes reach
    // the worker thread in order with the tasks queued there.
    TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
    m_accessible = monitor->IsInternetAvailable() ? Accessible : NotAccessible;
    connect(monitor, &TVCNetworkMonitor::OnNetWorkStateChanged, this,
            [this](bool connected) { OnNetworkAccessChanged(connected ? Accessible : NotAccessible); });
}

TVCFileDownloader::~TVCFileDownloader()
{
    {
        // The owner is cleared before stopping, so library callbacks that arrive from now on post
        // nothing.
        QMutexLocker locker(&m_guard->mutex);
        m_guard->owner = nullptr;
    }
    StopInner();
    // Only valid once the worker has ended, which StopInner waits for when it is called from
    // another thread.
    delete m_running;
}

TVCFileDownloader *TVCFileDownloader::instance()
{
    static TVCFileDownloader downloader(nullptr);
    return &downloader;
}

void TVCFileDownloader::Get(const DownloadTaskData &task, bool forceDownload)
{
    // Get comes from any thread: exactly one caller starts the worker.
    if (!m_started.exchange(true)) {
        m_stopping = false;
        m_thread.start(QThread::InheritPriority);
    }
    // Get returns before any work is done, and the task's callbacks later run on the worker
    // thread. Qt looks the slot up by this string at run time, so it must match the slot's
    // spelling exactly.
    QMetaObject::invokeMethod(this, "excuteTask", Qt::QueuedConnection, Q_ARG(DownloadTaskData, task),
                              Q_ARG(bool, forceDownload));
}

void TVCFileDownloader::abortTask(const DownloadTaskData &task)
{
    // Queued like Get, so an abort sent after a Get from the same thread is handled after that
    // task has been started.
    QMetaObject::invokeMethod(this, "abortTaskInner", Qt::QueuedConnection, Q_ARG(DownloadTaskData, task));
}

void TVCFileDownloader::retryDownload(const std::function<bool(const DownloadTaskData &)> &predicate)
{
    QList<DownloadTaskData> chosen;
    {
        QMutexLocker locker(&m_mutex);
        // A task leaves the list when it is run again and comes back only if that attempt fails.
        for (auto it = m_retryList.begin(); it != m_retryList.end();) {
            // The predicate runs with m_mutex held. It must not call retryTasks or retryDownload,
            // because the mutex is not recursive and the thread would block itself. An empty
            // predicate selects every task.
            if (!predicate || predicate(*it)) {
                chosen.append(*it);
                it = m_retryList.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (chosen.isEmpty()) {
        return;
    }
    qDebug("retry task size=%d,retry download...", int(chosen.size()));
    // Runs after the lock is released. Passing false lets a file that has reached the disk in the
    // meantime answer the task without a request.
    for (const DownloadTaskData &task : chosen) {
        Get(task, false);
    }
}

void TVCFileDownloader::Stop()
{
    StopInner();
}

QList<DownloadTaskData> TVCFileDownloader::retryTasks() const
{
    QMutexLocker locker(&m_mutex);
    return m_retryList;
}

void TVCFileDownloader::excuteTask(DownloadTaskData taskData, bool forceDownload)
{
    // Tasks still queued when stopping begins are dropped without a callback or signal.
    if (m_stopping) {
        return;
    }
    if (!forceDownload) {
        const QString path = filePathFor(taskData, taskUrl(taskData));
        // Only the file's presence counts; its content is not compared with the server's. If it
        // cannot be read for a data callback, the task falls through to a download.
        if (QFileInfo(path).isFile() && deliverLocalCopy(taskData, path)) {
            return;
        }
    }
    startDownload(taskData);
}

bool TVCFileDownloader::deliverLocalCopy(const DownloadTaskData &task, const QString &path)
{
    TaskResponData result;
    result.taskData = task;
    result.filePath = path;
    QByteArray bytes;
    // The file is read only for a data callback; otherwise the path alone is the answer.
    if (task.dataCallback) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            TVC_WARN(kModule, "Open file: %s failed, redownload it.", task.fileName.toUtf8().constData());
            return false;
        }
        bytes = file.readAll();
    }
    // A task with both callbacks gets both here, the data first, whereas a completed download in
    // finished calls only dataCallback.
    deliver(result, true, task.dataCallback ? &bytes : nullptr);
    return true;
}

void TVCFileDownloader::startDownload(const DownloadTaskData &task)
{
    if (m_accessible.load() != Accessible) {
        if (task.retryOnFailure) {
            qDebug("Network is not accessible,add task to retry list, current retry task size is:%d",
                   int(retryTasks().size()));
            // The task is kept for later and still reported as failed below, so a caller can see a
            // failure first and a success for the same task afterwards.
            addRetry(task);
        }
        TaskResponData result;
        result.resultCode = 1;
        result.taskData = task;
        result.errorMsg = QStringLiteral("Network is not accessible");
        // The data callback is called with no bytes here, so it has to look at resultCode to tell
        // this from an empty file. The failures in finished do not call it at all.
        const QByteArray empty;
        deliver(result, true, task.dataCallback ? &empty : nullptr);
        return;
    }

    // The id tells apart two running requests for the same task and lets late callbacks notice
    // that their entry is gone.
    const quint64 id = m_nextId++;
    const QUrl url = taskUrl(task);
    const QString progressName = url.fileName();
    // The library's callbacks hold only a weak reference, so lock() fails once the downloader and
    // its guard are destroyed.
    std::weak_ptr<Guard> guard = m_guard;
    tvc::http::Request request;
    request.url(url)
        .method(tvc::http::Method::Get)
        .timeout(task.timeoutMs)
        // Whole files (sticker packages among them) are kept in memory, up to a download's cap.
        .maxReplyBytes(tvc::http::kDefaultMaxDownloadBytes)
        .withLog(QString())
        // Redirects are refused, never followed.
        .additional([](QNetworkRequest *r) {
            r->setAttribute(QNetworkRequest::RedirectPolicyAttribute, int(QNetworkRequest::ManualRedirectPolicy));
        })
        .progress([guard, id, task, progressName](tvc::http::Reply reply) {
            const qint64 received = reply.downloadedBytes();
            const qint64 total = reply.downloadTotalBytes();
            if (received < 0) {
                return;
            }
            if (auto g = guard.lock()) {
                g->post([id, task, progressName, received, total](TVCFileDownloader *self) {
                    // This runs later than the library's callback, and the request may have
                    // finished or been dropped by then; its progress is no longer reported.
                    if (self->m_stopping || !self->m_running->contains(id)) {
                        return;
                    }
                    // A total below 1 is shown as 0 percent, which also avoids a division by zero;
                    // 50 of 200 bytes gives 25.
                    qDebug("downloading file: %s, %d%%", progressName.toUtf8().constData(),
                           total < 1 ? 0 : int(received * 100 / total));
                    TaskResponData result;
                    result.taskData = task;
                    // In progress reports filePath holds just the URL's file name, not a path on
                    // disk.
                    result.filePath = progressName;
                    emit self->downloadProgress(result, received, total);
                });
            }
        })
        .result([guard, id](tvc::http::Reply reply) {
            Outcome outcome;
            outcome.timedOut = reply.isTimeout();
            outcome.aborted = reply.isAborted();
            outcome.tooLarge = reply.isTooLarge();
            outcome.error = reply.error();
            outcome.status = reply.statusCode();
            if (QNetworkReply *qreply = reply.reply()) {
                outcome.errorText = qreply->errorString();
            } else {
                outcome.errorText = reply.errors();
            }
            const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid()) {
                outcome.contentLength = length.toLongLong();
            }
            outcome.body = reply.data();
            if (auto g = guard.lock()) {
                g->post([id, outcome](TVCFileDownloader *self) { self->finished(id, outcome); });
            }
        });
    // The entry has to exist before a posted result runs, because finished ignores an id it cannot
    // find.
    m_running->insert(id, Running{request, task});
    tvc::http::request(request);
}

void TVCFileDownloader::finished(quint64 id, const Outcome &outcome)
{
    // Entries dropped by an abort on network loss or by stopping deliver nothing here.
    const auto it = m_running->find(id);
    if (it == m_running->end() || m_stopping) {
        return;
    }
    // Copied because erasing the entry destroys the task it holds. The entry goes before any
    // callback runs, so a callback that stops or aborts no longer meets this request.
    const DownloadTaskData task = it->task;
    m_running->erase(it);

    const QUrl url = taskUrl(task);
    const QByteArray encodedUrl = url.toEncoded();
    TaskResponData result;
    result.taskData = task;

    // The first matching case decides, and a timeout comes before all others. It leaves errorMsg
    // empty, is marked by notTimedOut being 0, and does not enter the retry list.
    if (outcome.timedOut) {
        result.resultCode = 1;
        result.notTimedOut = 0;
        deliver(result, true, nullptr);
        return;
    }
    // Redirects are not put in the retry list either.
    if (isRedirect(outcome.status)) {
        TVC_ERROR(kModule, "Request was redirected.url=%s", encodedUrl.constData());
        result.resultCode = 1;
        result.errorMsg = QStringLiteral("Request was redirected.");
        deliver(result, true, nullptr);
        return;
    }

    QString networkError;
    // Tested ahead of the abort and error cases so that the message names the size limit, whatever
    // else the reply reports.
    if (outcome.tooLarge) {
        networkError = QStringLiteral("the file is larger than %1 bytes").arg(tvc::http::kDefaultMaxDownloadBytes);
    } else if (outcome.aborted || outcome.error != QNetworkReply::NoError) {
        networkError = outcome.errorText;
    } else if (outcome.status < 200 || outcome.status > 299) {
        networkError = QStringLiteral("HTTP status %1").arg(outcome.status);
    } else if (outcome.contentLength >= 0 && outcome.contentLength != outcome.body.size()) {
        // A short body is never served as the whole file.
        TVC_WARN(kModule, "[FILE-DOWNLOAD]%s download finished. Contentlength: %llu, received size: %d",
                 fileNameFor(task, url).toUtf8().constData(),
                 static_cast<unsigned long long>(outcome.contentLength), int(outcome.body.size()));
        // With a Content-Length of 1000 and 600 bytes received, the message reads "incomplete
        // body, 600 of 1000 bytes", and the task may be retried like other network failures.
        networkError = QStringLiteral("incomplete body, %1 of %2 bytes")
                           .arg(outcome.body.size())
                           .arg(outcome.contentLength);
    }
    if (!networkError.isEmpty()) {
        // A file too large stays too large: retrying it would only fetch it again.
        if (task.retryOnFailure && !outcome.tooLarge) {
            addRetry(task);
        }
        const QByteArray text = networkError.toUtf8();
        TVC_ERROR(kModule, "Download of %s failed: %s\n", encodedUrl.constData(), text.constData());
        result.resultCode = 1;
        result.errorMsg = QString::asprintf("Download of %s failed: %s", encodedUrl.constData(), text.constData());
        deliver(result, true, nullptr);
        return;
    }

    // The bytes go straight to the callback: nothing is written to disk, filePath stays empty and
    // resultCallback is not called.
    if (task.dataCallback) {
        deliver(result, false, &outcome.body);
        return;
    }

    const QString name = fileNameFor(task, url);
    const QString path = filePathFor(task, url);
    QDir().mkpath(task.savePath);
    // A failed write leaves the old file whole.
    QString saveError;
    if (tvc_safe_save(path, outcome.body, &saveError)) {
        result.filePath = path;
    } else {
        TVC_ERROR(kModule, "Could not open %s for writing: %s\n", path.toUtf8().constData(),
                  saveError.toUtf8().constData());
        TVC_ERROR(kModule, "Save file to disk failed.File name=%s", name.toUtf8().constData());
        // A failed save is reported but not queued for a retry, which is kept for network
        // failures.
        result.resultCode = 1;
        result.errorMsg = QStringLiteral("Save file to disk failed");
    }
    deliver(result, true, nullptr);
}

void TVCFileDownloader::deliver(const TaskResponData &result, bool callResult, const QByteArray *data)
{
    // No lock is held here: a callback may call back into the downloader.
    if (data && result.taskData.dataCallback) {
        result.taskData.dataCallback(*data, result);
    }
    if (callResult && result.taskData.resultCallback) {
        result.taskData.resultCallback(result);
    }
    emit downloadResult(result);
}

void TVCFileDownloader::addRetry(const DownloadTaskData &task)
{
    QMutexLocker locker(&m_mutex);
    // A task already in the list is replaced at its place, so the newest callbacks win and a file
    // that fails repeatedly does not fill the list with copies.
    for (DownloadTaskData &kept : m_retryList) {
        if (sameRetryTask(kept, task)) {
            kept = task;
            return;
        }
    }
    m_retryList.append(task);
}

void TVCFileDownloader::OnNetworkAccessChanged(int accessible)
{
    m_accessible = accessible;
    if (m_stopping) {
        return;
    }
    if (accessible != Accessible) {
        // Running requests are dropped; those that may retry wait in the list, the others fail now.
        QList<DownloadTaskData> failed;
        for (auto it = m_running->begin(); it != m_running->end(); ++it) {
            // The outcome of this abort is not awaited: the entries are cleared below, and
            // finished ignores results for ids it no longer knows.
            it->request.abort(false);
            if (it->task.retryOnFailure) {
                addRetry(it->task);
            } else {
                failed.append(it->task);
            }
        }
        m_running->clear();
        // Callbacks run only after the loop over m_running has ended and the hash is empty, since
        // one that calls back into the downloader could otherwise change the hash during
        // iteration.
        for (const DownloadTaskData &task : failed) {
            TaskResponData result;
            result.resultCode = 1;
            result.taskData = task;
            result.errorMsg = QStringLiteral("Network is not accessible");
            deliver(result, true, nullptr);
        }
        return;
    }
    // The list is swapped out under the lock and worked through without it, because excuteTask can
    // reach addRetry, which takes the same mutex.
    QList<DownloadTaskData> copy;
    {
        QMutexLocker locker(&m_mutex);
        // Run tasks leave the list; a failed attempt puts its task back.
        copy.swap(m_retryList);
    }
    if (copy.isEmpty()) {
        return;
    }
    qDebug("retry task size=%d,retry download...", int(copy.size()));
    for (const DownloadTaskData &task : copy) {
        // A task that fails again comes back to the list through its failure.
        excuteTask(task, false);
        // Spaces the requests out but holds up the worker: 20 waiting tasks take at least one
        // second, and other queued calls wait that long.
        QThread::msleep(50);
    }
}

void TVCFileDownloader::abortTaskInner(DownloadTaskData taskData)
{
    for (auto it = m_running->begin(); it != m_running->end(); ++it) {
        // Only the first running match of key and URL is aborted; waiting retries are untouched.
        // The entry stays in m_running, so a result that still arrives is handled by finished.
        if (it->task.taskKey == taskData.taskKey && it->task.url == taskData.url) {
            it->request.abort(false);
            return;
        }
    }
}

void TVCFileDownloader::stopOnWorker()
{
    for (auto it = m_running->begin(); it != m_running->end(); ++it) {
        it->request.abort(false);
    }
    // With the entries gone, results that arrive later are dropped and these tasks get no
    // callback.
    m_running->clear();
}

void TVCFileDownloader::StopInner()
{
    // Set before anything is queued, so tasks ahead of the stop call in the worker's queue return
    // at once instead of starting requests.
    m_stopping = true;
    if (m_thread.isRunning()) {
        // On the worker itself a blocking queued call or wait() would wait for its own thread
        // forever, so it only asks the event loop to end; the thread is still running on return.
        if (QThread::currentThread() == &m_thread) {
            stopOnWorker();
            m_thread.quit();
            return;
        }
        // Blocks until the requests are aborted on the thread that uses m_running; only then is
        // the event loop ended and the thread joined.
        QMetaObject::invokeMethod(this, [this] { stopOnWorker(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        // Without a running worker nothing else is using the hash, so it can be cleared directly.
        m_running->clear();
    }
}
