/*
 * Declares the download task, its answer and the downloader that connects them. A task goes in
 * through Get and comes back inside TaskResponData, to its own callbacks and to the signals, with
 * its user fields unchanged. Get, abortTask and retryDownload only queue work, while the slots
 * behind them do it on the object's thread.
 */
#pragma once
// The process-wide downloader of small files (sticker images and their lists): tasks run on one
// worker thread, are answered from disk when the file exists, and are kept for a retry when the
// network fails.

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Declared ahead because the task's callbacks take it by reference, while it holds a whole task by
// value.
struct TaskResponData;

struct DownloadTaskData {
    // Together with url it selects the request to abort; the retry list also compares savePath and
    // fileName.
    QString taskKey;
    QString url;
    QString savePath;
    QString fileName;
    qint64 userValue = 0;
    qint32 userIndex = 0;
    QSize userSize;
    // The downloader only carries this pointer along; keeping the object alive is up to the
    // caller.
    QObject *userObject = nullptr;
    QVariant userData;
    bool retryOnFailure = true;
    qint32 timeoutMs = 0;
    std::function<void(const TaskResponData &)> resultCallback;
    // When set, downloaded bytes are handed over here instead of being saved.
    std::function<void(const QByteArray &, const TaskResponData &)> dataCallback;
};
Q_DECLARE_METATYPE(DownloadTaskData)

struct TaskResponData {
    // 0 is success; the failures reported by the downloader set 1.
    qint32 resultCode = 0;
    DownloadTaskData taskData;
    QString filePath;
    QString errorMsg;
    // Becomes 0 only for a timeout.
    qint32 notTimedOut = 1;
};
Q_DECLARE_METATYPE(TaskResponData)

namespace tvc::http {
struct Reply;
}

class TVCFileDownloader : public QObject {
    Q_OBJECT

public:
    // The network manager's accessibility values that OnNetworkAccessChanged takes.
    enum NetworkAccessible { UnknownAccessibility = -1, NotAccessible = 0, Accessible = 1 };
    Q_ENUM(NetworkAccessible)

    explicit TVCFileDownloader(QObject *parent = nullptr);
    ~TVCFileDownloader() override;

    static TVCFileDownloader *instance();

    void Get(const DownloadTaskData &task, bool forceDownload);
    void abortTask(const DownloadTaskData &task);
    void retryDownload(const std::function<bool(const DownloadTaskData &)> &predicate = nullptr);
    // Waits for the worker to end, unless called on the worker itself.
    void Stop();

    // The tasks kept for a later attempt, for inspection.
    QList<DownloadTaskData> retryTasks() const;

public slots:
    // Has to run on the worker, since it reaches m_running without a lock.
    void excuteTask(DownloadTaskData taskData, bool forceDownload);
    void OnNetworkAccessChanged(int accessible);
    void abortTaskInner(DownloadTaskData taskData);
    void StopInner();

signals:
    void downloadResult(TaskResponData result);
    void downloadProgress(TaskResponData result, qlonglong bytesReceived, qlonglong bytesTotal);

private:
    struct Running;
    struct Outcome;
    struct Guard;

    void startDownload(const DownloadTaskData &task);
    bool deliverLocalCopy(const DownloadTaskData &task, const QString &path);
    void finished(quint64 id, const Outcome &outcome);
    void deliver(const TaskResponData &result, bool callResult, const QByteArray *data);
    void addRetry(const DownloadTaskData &task);
    void stopOnWorker();

    // Held by pointer because Running is defined only in the source file.
    QHash<quint64, Running> *m_running = nullptr;
    QList<DownloadTaskData> m_retryList;
    QThread m_thread;
    mutable QMutex m_mutex;
    std::atomic_bool m_started{false};
    std::atomic_bool m_stopping{false};
    std::atomic_int m_accessible{Accessible};
    quint64 m_nextId = 1;
    std::shared_ptr<Guard> m_guard;
};
