#include "GiphyDownloader.h"

#include "tracelog.h"

#include <QMetaObject>

namespace {
const char *kModule = "main/sticker";
}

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
    result.resultCode = -1;
    result.errorString = QStringLiteral("the sticker service is not configured");
    tvc_warn(false, kModule, __FILE__, __LINE__, 1, "sticker download refused: %s",
             result.errorString.toUtf8().constData());
    emit downloadResult(result);
}
