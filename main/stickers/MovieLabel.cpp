/*
 * Shows a sticker's thumbnail as an animation and fetches the original when clicked. SetData asks
 * the downloader for the thumbnail; downloadCallback receives the results of all labels and picks
 * its own by userObject, which is the label itself for the thumbnail and requestObject for the
 * original. The frames are decoded into memory and stepped by a timer, dropped while the label
 * cannot be seen, and decoded again from the cached file later. A click ends in
 * OriginalDownloaded, straight from the cache or after a download.
 */
#include "MovieLabel.h"

#include "GiphyDownloader.h"
#include "TVCDpiHelper.h"
#include "TVCLoadingEvent.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
const char *kModule = "main/giphy-sticker";
std::atomic<quint64> g_sourcePointer{0};
// A QPointer turns null when the label is destroyed, so the next click does not reach a dead
// widget.
QPointer<MovieLabel> g_lastClicked;
} // namespace

MovieLabel::MovieLabel(QWidget *parent) : QLabel(parent)
{
    tvc_register_giphy_types();
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    tvc_flush_style(this, "useDefaultIcon", true);
    spinner = new QLabel(this);
    spinner->setObjectName(QStringLiteral("labelIconLoading"));
    spinner->hide();
    GiphyDownloader *downloader = GiphyDownloader::instance();
    // Both connections are queued, so the download runs on the downloader's thread and the
    // callback on the label's.
    connect(downloader, &GiphyDownloader::downloadResult, this, &MovieLabel::downloadCallback, Qt::QueuedConnection);
    connect(this, &MovieLabel::excuteTask, downloader, &GiphyDownloader::excuteTask, Qt::QueuedConnection);
}

MovieLabel::~MovieLabel()
{
    if (loadingEvent)
        loadingEvent->deleteLater();
    timer.stop();
    frames.clear();
}

void MovieLabel::setSourcePointer(quint64 pointer)
{
    g_sourcePointer = pointer;
}

quint64 MovieLabel::sourcePointer()
{
    return g_sourcePointer;
}

MovieLabel *MovieLabel::lastClicked()
{
    return g_lastClicked.data();
}

void MovieLabel::SetData(const GiphyData &data)
{
    sticker = data;
    requestThumbnail();
}

void MovieLabel::SetClicked(bool value)
{
    clicked = value;
    tvc_flush_style(this, "clicked", value);
}

void MovieLabel::requestThumbnail()
{
    DownloadTaskData task;
    task.taskKey = sticker.id;
    task.url = sticker.previewUrl;
    task.userIndex = 0;
    // The size travels with the task and comes back in the result, where downloadCallback derives
    // the display size from it.
    task.userSize = sticker.previewSize;
    task.userObject = this;
    emit excuteTask(task);
}

QSize MovieLabel::displaySizeFor(const QSize &size)
{
    if (size.width() <= kMaxThumbnailSide && size.height() <= kMaxThumbnailSide)
        return size;
    // The longer side sets the factor, which keeps the proportions: at twice the limit wide and
    // once the limit high it is 0.5, giving the full limit by half of it. Equal sides take the
    // height branch, with the same result.
    const float factor = size.height() < size.width() ? float(kMaxThumbnailSide) / float(size.width())
                                                      : float(kMaxThumbnailSide) / float(size.height());
    return QSize(int(float(size.width()) * factor), int(float(size.height()) * factor));
}

QVector<int> MovieLabel::keptFrames(int count)
{
    QVector<int> kept;
    // From 7 frames on every second one is kept, to hold fewer pixmaps: 7 gives 0, 2, 4, 6, while
    // 6 keeps all of 0 to 5.
    for (int i = 0; i < count; i += count >= 7 ? 2 : 1)
        kept << i;
    return kept;
}

void MovieLabel::downloadCallback(TaskResponData result)
{
    if (result.taskData.userObject == this) {
        if (result.resultCode == 1) {
            tvc_error(false, kModule, __FILE__, __LINE__, -1, "sticker download error,use default icon");
            emit DownLoadError();
            tvc_flush_style(this, "useDefaultIcon", true);
        } else if (!result.filePath.isEmpty() && QFileInfo::exists(result.filePath)) {
            thumbnail = result;
            hasThumbnail = true;
            tvc_flush_style(this, "useDefaultIcon", false);
            // The order counts: updateDisplayRect reads display, and the timer needs the delay
            // that loadFrames sets.
            display = displaySizeFor(result.taskData.userSize);
            updateDisplayRect();
            loadFrames();
            if (delay > 0)
                timer.start(delay, this);
        } else {
            tvc_error(false, kModule, __FILE__, __LINE__, -1, "sticker file name is not exsit,use default icon");
            tvc_flush_style(this, "useDefaultIcon", true);
        }
        return;
    }
    // Results for other labels end here, as do all originals before this label has requested one.
    if (!requestObject || result.taskData.userObject != requestObject)
        return;
    setSpinnerVisible(false);
    SetClicked(false);
    if (result.resultCode == 1) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "original sticker download error");
        emit DownLoadError();
    } else if (!result.filePath.isEmpty()) {
        emit OriginalDownloaded(sticker, result.filePath, result.taskData.userData);
    } else {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "original sticker file name is empty");
    }
}

void MovieLabel::loadFrames()
{
    frames.clear();
    // The cached file may have gone since the download. The default icon stands in, and the new
    // request leads back here through downloadCallback.
    if (!QFileInfo::exists(thumbnail.filePath)) {
        tvc_flush_style(this, "useDefaultIcon", true);
        requestThumbnail();
        return;
    }
    QImageReader reader(thumbnail.filePath);
    reader.setQuality(30);
    const int count = reader.imageCount();
    const QVector<int> kept = keptFrames(count);
    for (int index = 0; index < count; ++index) {
        // Each read() moves the reader on by one frame, so skipped frames have to be read as well
        // to keep index in step.
        const QImage image = reader.read();
        if (!kept.contains(index) || image.isNull())
            continue;
        frames << QPixmap::fromImage(image);
    }
    delay = reader.nextImageDelay();
}

void MovieLabel::updateDisplayRect()
{
    const QSize size = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), display);
    // Centres the picture: in a label 100 wide, a picture 60 wide starts at x = 20.
    displayRect = QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void MovieLabel::timerEvent(QTimerEvent *event)
{
    // A label scrolled out of sight gets no hide event, so its frames are released here. The timer
    // keeps running, and the first tick after it is visible again reloads them.
    if (visibleRegion().isEmpty()) {
        frames.clear();
        return;
    }
    if (frames.isEmpty() && hasThumbnail)
        loadFrames();
    if (event->timerId() == timer.timerId()) {
        // Wraps at the end, so with 4 frames index 3 is followed by 0; with no frames it stays at
        // 0.
        frameIndex = frameIndex + 1 >= frames.size() ? 0 : frameIndex + 1;
        update();
    }
}

void MovieLabel::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel paints, since a widget allows one active
        // painter at a time. QLabel's own content thus lands on top of the frame.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (frameIndex >= 0 && frameIndex < frames.size())
            painter.drawPixmap(displayRect, frames.at(frameIndex));
    }
    QLabel::paintEvent(event);
}

void MovieLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    // hideEvent has cleared the frames; the first tick of this timer loads them again. A delay of
    // 0 means there is nothing to animate.
    if (delay > 0 && !timer.isActive())
        timer.start(delay, this);
}

void MovieLabel::hideEvent(QHideEvent *event)
{
    QLabel::hideEvent(event);
    timer.stop();
    frames.clear();
}

void MovieLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
    updateDisplayRect();
}

void MovieLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    tvc_ui_step(false, kModule, "Sticker movie label", "Click", __FILE__, __LINE__);
    if (g_lastClicked && g_lastClicked != this)
        g_lastClicked->SetClicked(false);
    SetClicked(true);
    g_lastClicked = this;
    QLabel::mousePressEvent(event);
    requestOriginal();
}

void MovieLabel::requestOriginal()
{
    DownloadTaskData task;
    task.taskKey = sticker.id;
    task.url = sticker.originalUrl;
    task.userIndex = 1;
    task.userSize = sticker.originalSize;
    // The value is taken at the time of the click, so a later setSourcePointer does not change
    // where this sticker is headed.
    task.userData = QVariant::fromValue(quint64(g_sourcePointer));
    task.retryOnFailure = false;
    QString path;
    // With the file in the cache no download starts. The answer still comes 200 ms later, and the
    // clicked look lasts until then; the timer is bound to this label and dies with it.
    if (GiphyDownloader::cachedFilePath(task, path)) {
        const QVariant extra = task.userData;
        QTimer::singleShot(200, this, [this, path, extra] {
            SetClicked(false);
            emit OriginalDownloaded(sticker, path, extra);
        });
        return;
    }
    // A separate receiver object lets downloadCallback tell the original from the thumbnail; it is
    // made once and reused for later clicks.
    if (!requestObject)
        requestObject = new QObject(this);
    setSpinnerVisible(true);
    task.userObject = requestObject;
    emit excuteTask(task);
}

bool MovieLabel::spinnerVisible() const
{
    // isHidden() asks about the spinner's own state, whereas isVisible() would also be false while
    // a parent is hidden.
    return !spinner->isHidden();
}

void MovieLabel::setSpinnerVisible(bool visible)
{
    if (visible) {
        if (!loadingEvent)
            loadingEvent = new TVCLoadingEvent(this);
        loadingEvent->startLoadingTimer(spinner, 100);
    } else if (loadingEvent) {
        loadingEvent->stopLoadingTimer();
        loadingEvent->deleteLater();
    }
    // No layout places the spinner, so it is centred here as well as in resizeEvent.
    spinner->move((width() - spinner->width()) / 2, (height() - spinner->height()) / 2);
    spinner->setVisible(visible);
    spinner->raise();
}
