/*
 * Draws a sticker's thumbnail scaled into its button, taking the image from a local file, a disk
 * record or the network. LoadThumbnail picks the source; downloaded bytes come back through
 * RefreshDownload, which writes the record and then has the image shown. The URL, version and
 * cache folder must be set before a network load, because the record and its path are built from
 * them. A new image or size leads to UpdatePixmapRect, whose rectangle paintEvent draws.
 */
#include "TVCThumbnailLabel.h"

#include "TVCFileDownloader.h"
#include "file-helpers.h"
#include "frontkit.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTimer>

TVCThumbnailLabel::TVCThumbnailLabel(QWidget *parent) : QPushButton(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    border = new QLabel(this);
    border->setObjectName(QStringLiteral("thunbnailLabelBorder"));
    // The border covers the whole button, so without this it would take the clicks meant for the
    // button.
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(border);
}

void TVCThumbnailLabel::setLoadingIconSize(const QSize &size)
{
    m_loadingIconSize = size;
    loadingRect = QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    update(loadingRect);
}

void TVCThumbnailLabel::setRadio(double value)
{
    m_radio = value;
    UpdatePixmapRect();
}

// The version is not part of the name but is stored in the record, so a newer version replaces the
// old file. The folder is joined as it stands and must end with a slash.
QString TVCThumbnailLabel::GetCachePath() const
{
    const QByteArray digest = QCryptographicHash::hash(url.toString().toUtf8(), QCryptographicHash::Md5).toHex();
    return cacheFolder + QString::fromLatin1(digest) + QStringLiteral(".cache");
}

void TVCThumbnailLabel::UpdatePixmapRect()
{
    if (pixmap.isNull())
        return;
    const int w = pixmap.width(), h = pixmap.height(), tile = width();
    // The longer side is fitted to the tile's width times the ratio. With a 200x100 pixmap, a
    // 100x100 tile and a ratio of 0.5, the scale is 0.25 and the rectangle is 50x25 at (25, 37).
    const float scale = float(m_radio) * float(tile) / float(qMax(w, h));
    const int scaledW = int(float(w) * scale), scaledH = int(float(h) * scale);
    pixmapRect = QRect((tile - scaledW) / 2, (height() - scaledH) / 2, scaledW, scaledH);
    update();
}

void TVCThumbnailLabel::showImage(const QImage &image)
{
    pixmap = QPixmap::fromImage(image);
    tvc_flush_style(this, "useDefault", false);
    UpdatePixmapRect();
    update();
}

void TVCThumbnailLabel::LoadThumbnail(const QString &path, bool fromNetwork, qint64 wanted)
{
    if (!fromNetwork) {
        showImage(QImage(path));
        return;
    }
    QFile cache(GetCachePath());
    if (cache.exists()) {
        qint64 cached = 0;
        if (cache.open(QIODevice::ReadOnly)) {
            QDataStream stream(&cache);
            stream >> cached;
        }
        // A newer record also serves: version 5 on disk satisfies a request for 4 or 5, while 6
        // starts a download.
        if (cached >= wanted && LoadFromCache()) {
            tvc_flush_style(this, "useDefault", false);
            UpdatePixmapRect();
            update();
            return;
        }
    }
    DownloadTaskData task;
    task.url = url.toString();
    task.savePath = cacheFolder;
    task.userValue = wanted;
    task.userObject = this;
    task.retryOnFailure = true;
    QPointer<TVCThumbnailLabel> self(this);
    // The queued call moves the work to the label's own thread. The slot is found by its name as
    // text, so renaming RefreshDownload means changing this string too.
    task.dataCallback = [self](const QByteArray &bytes, const TaskResponData &result) {
        if (self && result.resultCode != 1)
            QMetaObject::invokeMethod(self.data(), "RefreshDownload", Qt::QueuedConnection, Q_ARG(QByteArray, bytes));
    };
    TVCFileDownloader::instance()->Get(task, true);
    tvc_flush_style(this, "useDefault", true);
}

bool TVCThumbnailLabel::LoadFromCache()
{
    QFile cache(GetCachePath());
    if (!cache.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&cache);
    qint64 cached = 0;
    QByteArray bytes;
    // The fields must be read in the order RefreshDownload writes them, version first.
    stream >> cached >> bytes;
    const QByteArray format = QFileInfo(url.path()).suffix().toLatin1();
    pixmap = QPixmap::fromImage(QImage::fromData(bytes, format.isEmpty() ? nullptr : format.constData()));
    return true;
}

void TVCThumbnailLabel::RefreshDownload(QByteArray data)
{
    QDir().mkpath(cacheFolder);
    QByteArray record;
    {
        QDataStream stream(&record, QIODevice::WriteOnly);
        stream << version << data;
    }
    // Replaced whole: the cache never holds a part of a record.
    const bool stored = tvc_safe_save(GetCachePath(), record);
    if (url.isLocalFile()) {
        LoadThumbnail(url.toLocalFile(), false, version);
        return;
    }
    if (!stored) {
        // No cache to reload from: the bytes are shown as they came, not fetched again.
        const QByteArray format = QFileInfo(url.path()).suffix().toLatin1();
        showImage(QImage::fromData(data, format.isEmpty() ? nullptr : format.constData()));
        return;
    }
    // The record just written carries this same version, so the call ends in the cache branch and
    // starts no second download.
    LoadThumbnail(cacheFolder + QFileInfo(url.path()).fileName(), true, version);
}

void TVCThumbnailLabel::SetSelected(bool selected)
{
    tvc_flush_style(border, "select", selected);
}

bool TVCThumbnailLabel::isSelected() const
{
    return border->property("select").toBool();
}

void TVCThumbnailLabel::setLoading(bool value)
{
    loading = value;
    loadingFrame = 1;
    update();
}

void TVCThumbnailLabel::stepLoading()
{
    if (!loading)
        return;
    // Frames run from 1 to 8 and then start again at 1, matching the numbers in the image names.
    loadingFrame = loadingFrame >= 8 ? 1 : loadingFrame + 1;
    update(loadingRect);
}

void TVCThumbnailLabel::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!pixmap.isNull())
            painter.drawPixmap(pixmapRect, pixmap);
        if (loading) {
            renderer.load(QStringLiteral(":/images/loading-%1.svg").arg(loadingFrame));
            renderer.render(&painter, loadingRect);
        }
    }
    QPushButton::paintEvent(event);
}

void TVCThumbnailLabel::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // The icon's rectangle is centred from the current size, so it has to be worked out again
    // after each resize.
    setLoadingIconSize(m_loadingIconSize);
    if (!pixmap.isNull())
        QTimer::singleShot(0, this, &TVCThumbnailLabel::UpdatePixmapRect);
}

void TVCThumbnailLabel::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    QTimer::singleShot(0, this, &TVCThumbnailLabel::UpdatePixmapRect);
}
