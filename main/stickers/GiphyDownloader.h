#pragma once
// The Giphy sticker downloader: on its own thread "GiphyDownloaderThread" it fetches the stickers'
// GIF files into the user's sticker cache, answers from the cache when the file is there, parks
// retryable tasks while the network is down and retries them when it returns.

// The task and result records are the file downloader's: one definition of each in the program.
// A Giphy task: taskKey the Giphy id, url the file's address, userIndex the kind (0 thumbnail,
// 1 original), userObject the receiver, retryOnFailure the retry flag; the rest is carried.
#include "GiphyData.h"
#include "TVCFileDownloader.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

class GiphyDownloader : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxBodyBytes = 32 * 1024 * 1024;
    static constexpr int kMaxRetryTasks = 256;

    static GiphyDownloader *instance();
    ~GiphyDownloader() override;

    bool isStarted() const { return m_started; }
    bool isRunning() const { return m_started; }
    // Moves the downloader to its own thread and starts it, once.
    void Start();
    // Queues the task on the downloader's thread.
    void postTask(const DownloadTaskData &task);

    static QString cacheFolder();
    // The cache file's name: "<id>_<kind>.<suffix>" for a safe id and suffix, the URL's own safe
    // file name without an id, else a hash of the URL, so that no name leaves the folder.
    static QString cacheFileName(const QUrl &url, const DownloadTaskData &task);
    // The task's cache path and whether that file exists.
    static bool cachedFilePath(const DownloadTaskData &task, QString &path);
    // The retry list's size, from any thread.
    int retryCount() const { return m_retryCount; }

public slots:
    void excuteTask(DownloadTaskData taskData);
    void downloadFinished(QNetworkReply *reply);
    void OnNetworkAccessChanged(bool accessible);

signals:
    void downloadResult(TaskResponData result);
    void downloadProgress(TaskResponData result, qlonglong bytesReceived, qlonglong bytesTotal);

private:
    GiphyDownloader();
    void addRetry(const DownloadTaskData &task);
    bool saveToCache(QString &fileName, QNetworkReply *reply);
    void dropReplies();

    QNetworkAccessManager *m_manager = nullptr;
    QHash<QNetworkReply *, DownloadTaskData> m_running;
    QList<DownloadTaskData> m_retryList;
    QThread m_thread;
    std::atomic_bool m_started{false};
    std::atomic_int m_retryCount{0};
};
