/*
 * Plays a series of images in a label: play() sets the timer and the stopped flag, then
 * loadImages() has one pool task decode the files in name order into m_frames. The interface
 * thread shows frames from that list on each timer tick, even while later ones are still being
 * decoded. m_lock guards the list, and the two signals cross threads through queued connections. A
 * Loader per series carries its cancel flag and its end, so cancelLoader() can wait until the old
 * task no longer touches the label.
 */
#include "AnimationLabel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

// One series being decoded; a newer series or the label's end cancels it.
struct AnimationLabel::Loader {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable doneChanged;
    // Guarded by mutex and tested as the wait condition, so wait() returns at once when finish()
    // ran first.
    bool done = false;

    void finish()
    {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        doneChanged.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> guard(mutex);
        doneChanged.wait(guard, [this] { return done; });
    }
};

AnimationLabel::AnimationLabel(QWidget *parent) : QLabel(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &AnimationLabel::nextFrame);
    // Queued because the signal is emitted on the pool thread, while the slot sets a pixmap and
    // must run in the label's thread.
    connect(this, &AnimationLabel::firstLoaded, this, &AnimationLabel::nextFrame, Qt::QueuedConnection);
    connect(this, &AnimationLabel::loadFinished, this, &AnimationLabel::onLoadFinished, Qt::QueuedConnection);
}

AnimationLabel::~AnimationLabel()
{
    cancelLoader();
}

void AnimationLabel::cancelLoader()
{
    if (!m_loader)
        return;
    {
        // Under the write lock: once set, the loader appends nothing more.
        QWriteLocker locker(&m_lock);
        m_loader->cancelled = true;
    }
    m_loader->wait();
    m_loader.reset();
}

void AnimationLabel::play(const QString &framePath, int intervalMs, bool running)
{
    setInterval(intervalMs);
    setRunning(running);
    // Comes after setRunning(), which may cancel the current loader: the new series gets a fresh
    // Loader, so a label that starts out stopped still loads its frames.
    loadImages(framePath);
}

void AnimationLabel::setRunning(bool running)
{
    m_stopped = !running;
    if (running) {
        m_timer->start();
    } else {
        m_timer->stop();
        // A stopped label ends its load before the next file.
        if (m_loader)
            m_loader->cancelled = true;
    }
}

void AnimationLabel::stop()
{
    setRunning(false);
}

void AnimationLabel::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

void AnimationLabel::setFinishedAction(std::function<void()> action)
{
    m_finishedAction = std::move(action);
}

int AnimationLabel::frameCount() const
{
    QReadLocker locker(&m_lock);
    return m_frames.size();
}

void AnimationLabel::loadImages(const QString &framePath)
{
    cancelLoader();
    {
        QWriteLocker locker(&m_lock);
        // Cleared after the old loader has ended, otherwise one of its frames could land in the
        // new list.
        m_frames.clear();
    }
    auto loader = std::make_shared<Loader>();
    m_loader = loader;
    const QFileInfo info(framePath);
    const QString folder = info.absolutePath();
    // The last suffix is dropped and a wildcard added: ".../apngframe" selects "apngframe*". Names
    // are sorted as text, so frame10 comes before frame2 unless the numbers are zero-padded.
    const QString filter = info.completeBaseName() + QLatin1Char('*');
    QThreadPool::globalInstance()->start([this, loader, folder, filter] {
        const QStringList names = QDir(folder).entryList({filter}, QDir::Files, QDir::Name);
        bool complete = true;
        for (const QString &name : names) {
            if (loader->cancelled) {
                complete = false;
                break;
            }
            // Pixmaps belong to the interface thread: the image is decoded here, shown there.
            const QImage image(folder + QLatin1Char('/') + name);
            int count = 0;
            {
                QWriteLocker locker(&m_lock);
                // Tested again under the write lock, since the decoding above may take long enough
                // for cancelLoader() to have set the flag.
                if (loader->cancelled) {
                    complete = false;
                    break;
                }
                m_frames.append(image);
                count = m_frames.size();
            }
            if (count == 1)
                emit firstLoaded();
        }
        if (complete && !loader->cancelled) {
            emit loadFinished();
            qDebug() << " finished load images ";
        }
        // Has to be the task's last act: once it has run, a waiting destructor goes on and the
        // label may be gone.
        loader->finish();
    });
}

void AnimationLabel::nextFrame()
{
    if (m_stopped || frameCount() == 0)
        return;
    // Wraps at the end and also covers a shorter new series: index 7 with 5 frames starts again at
    // 0.
    if (m_index >= frameCount())
        m_index = 0;
    showFrame(m_index);
    ++m_index;
}

void AnimationLabel::showFrame(int index)
{
    QReadLocker locker(&m_lock);
    if (m_frames.isEmpty())
        return;
    setPixmap(QPixmap::fromImage(m_frames.value(index, m_frames.first())));
}

void AnimationLabel::onLoadFinished()
{
    nextFrame();
    // A copy: the action may replace itself while it runs.
    if (const auto action = m_finishedAction)
        action();
}
