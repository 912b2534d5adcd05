#pragma once
// A label that plays a numbered series of PNG frames, decoded on the thread pool; the first
// frame shows as soon as it is decoded.

#include <QLabel>
#include <QList>
#include <QImage>
#include <QReadWriteLock>

#include <functional>
#include <memory>

class QTimer;

class AnimationLabel : public QLabel {
    Q_OBJECT
public:
    explicit AnimationLabel(QWidget *parent = nullptr);
    // Cancels the loader and waits for it: it never writes into a label that is gone.
    ~AnimationLabel() override;

    // framePath names the folder and the file prefix: ":/skin/install_loop/apngframe".
    void play(const QString &framePath, int intervalMs, bool running);
    void setRunning(bool running);
    void stop();
    void setInterval(int ms);
    void loadImages(const QString &framePath);
    void setFinishedAction(std::function<void()> action);
    int frameCount() const;

signals:
    void firstLoaded();
    void loadFinished();
    void stopped();

private slots:
    void nextFrame();
    void onLoadFinished();

private:
    struct Loader;
    void showFrame(int index);
    void cancelLoader();

    bool m_stopped = false;
    QList<QImage> m_frames;
    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
    QTimer *m_timer = nullptr;
    int m_index = 0;
    std::function<void()> m_finishedAction;
    std::shared_ptr<Loader> m_loader;
};
