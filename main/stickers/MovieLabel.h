#pragma once
// One Giphy sticker in a list of the panel: it fetches and plays the thumbnail while visible,
// highlights itself when clicked and fetches the original for the panel to apply.

#include "GiphyData.h"
#include "TVCFileDownloader.h"

#include <QBasicTimer>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVector>

class TVCLoadingEvent;

class MovieLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int kMaxThumbnailSide = 56;
    explicit MovieLabel(QWidget *parent = nullptr);
    ~MovieLabel() override;

    void SetData(const GiphyData &data);
    GiphyData data() const { return sticker; }
    void SetClicked(bool clicked);
    bool isClicked() const { return clicked; }

    // The process-wide source pointer carried by original downloads.
    static void setSourcePointer(quint64 pointer);
    static quint64 sourcePointer();
    static MovieLabel *lastClicked();

    // The thumbnail's drawn size for a given size at 100 %.
    static QSize displaySizeFor(const QSize &thumbnail);
    QSize displaySize() const { return display; }
    // The indices of a file's frames that are kept.
    static QVector<int> keptFrames(int count);
    int frameCount() const { return frames.size(); }
    int frameDelay() const { return delay; }
    bool isPlaying() const { return timer.isActive(); }
    bool spinnerVisible() const;

signals:
    void excuteTask(DownloadTaskData taskData);
    void OriginalDownloaded(GiphyData taskData, QString fileName, QVariant extraData);
    void DownLoadError();

public slots:
    void downloadCallback(TaskResponData responData);

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void requestThumbnail();
    void requestOriginal();
    void loadFrames();
    void updateDisplayRect();
    void setSpinnerVisible(bool visible);

    GiphyData sticker;
    QObject *requestObject = nullptr;
    TaskResponData thumbnail;
    bool hasThumbnail = false;
    bool clicked = false;
    QBasicTimer timer;
    int frameIndex = -1;
    int delay = 0;
    QVector<QPixmap> frames;
    QSize display;
    QRect displayRect;
    QLabel *spinner = nullptr;
    QPointer<TVCLoadingEvent> loadingEvent;
};
