#pragma once
// The Giphy sticker downloader: tasks go to its own thread and each ends in one downloadResult,
// the file saved in the user's sticker cache.

// The task and result records are the file downloader's: one definition of each in the program.
// A Giphy task: taskKey the Giphy id, url the original's address, userSize its size, userValue
// the asking source's address (a key), userIndex the kind (1 original).
#include "TVCFileDownloader.h"

#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <cstdint>

struct GiphyData {
    QString id;
    QString type;
    QString title;
    QString rating;
    QSize previewSize;
    QSize originalSize;
    QString previewUrl;
    QString originalUrl;
};

Q_DECLARE_METATYPE(GiphyData)

class GiphyDownloader : public QObject {
    Q_OBJECT

public:
    static GiphyDownloader *instance();
    ~GiphyDownloader() override;

    bool isRunning() const { return m_running; }
    // Moves the downloader to its own thread and starts it, once.
    void Start();
    // Queues the task on the downloader's thread.
    void postTask(const DownloadTaskData &task);

signals:
    void downloadResult(TaskResponData result);

private:
    GiphyDownloader();
    Q_INVOKABLE void runTask(DownloadTaskData task);

    QThread m_thread;
    bool m_running = false;
};
