#pragma once
// The Giphy sticker downloader: tasks go to its own thread and each ends in one downloadResult.
// Until the sticker service exists every task ends with an error code and its text.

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

struct DownloadTaskData {
    QString uniq;
    QString url;
    QSize size;
    uint64_t source = 0; // the address of the source that asked, as a key
    int kind = 0;        // 1 original
};

struct TaskResponData {
    DownloadTaskData taskData;
    int resultCode = 0; // 0 success
    QString fileName;   // empty on failure
    QString errorString;
};

Q_DECLARE_METATYPE(GiphyData)
Q_DECLARE_METATYPE(DownloadTaskData)
Q_DECLARE_METATYPE(TaskResponData)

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
