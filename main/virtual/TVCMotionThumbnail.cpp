/*
 * Builds, caches and delivers the normal and selected pixmaps of the motion tiles. A request first
 * records the tile geometry for its kind and looks in the cache; a hit is answered at once, a miss
 * becomes a job for the thumbnail thread. There the processor takes the cached source picture or
 * loads the thumbnail file, renders both pixmaps, stores them and queues the hand-over to the main
 * thread. Cache and geometry are shared between threads, each under its own read-write lock, and a
 * registry of living receivers decides whether a result may still be delivered.
 */
#include "TVCMotionThumbnail.h"

#include "TVCMotionFileManager.h"
#include "TVCMotionResourceThreads.h"

#include "TVCDpiHelper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QReadLocker>
#include <QSet>
#include <QThread>
#include <QWriteLocker>

namespace {

// Guards the set below. Both are function-local statics, so they exist by the time the first
// receiver registers, whatever the order of static initialisation.
QMutex &receiversLock()
{
    static QMutex lock;
    return lock;
}

QSet<const TVCResourcesThumbnailProcessFinished *> &receivers()
{
    static QSet<const TVCResourcesThumbnailProcessFinished *> set;
    return set;
}

bool usable(const ThumbnailGeometry &geometry)
{
    // Also refuses a geometry that was never set: a default QSize is -1 x -1 and the default
    // radius is 0.
    return geometry.size.width() >= 2 && geometry.size.height() >= 2 && geometry.radius > 0;
}

// Normal and selected pixmaps of a source picture for one geometry and kind.
void build(QPixmap &normal, QPixmap &selected, const QImage &source, const ThumbnailGeometry &geometry, bool kind)
{
    // Both pixmaps come from one scaled picture. For the selected one the edge is cut off rather
    // than the picture shrunk, so the image does not shift when a tile is selected: at 100 x 60
    // with margins of 2, the inner part is 96 x 56, drawn at (2, 2).
    const QImage scaled = tvc_motion_scale_to_fill(source, geometry.size);
    normal = QPixmap::fromImage(tvc_motion_rounded_pixmap(scaled, geometry.radius, kind));
    const QImage inner =
        tvc_motion_rounded_pixmap(scaled.copy(scaled.rect().marginsRemoved(geometry.margins)), geometry.radius, kind);
    selected = QPixmap::fromImage(tvc_motion_selected_pixmap(geometry.size, inner, geometry.margins, geometry.radius));
}

} // namespace

TVCResourcesThumbnailProcessFinished::TVCResourcesThumbnailProcessFinished()
{
    QMutexLocker lock(&receiversLock());
    receivers().insert(this);
}

// Runs after the derived tile's own destructor, so isAlive still says true during that one. Tiles
// must therefore be destroyed on the main thread, where the hand-over runs, so that the two cannot
// overlap.
TVCResourcesThumbnailProcessFinished::~TVCResourcesThumbnailProcessFinished()
{
    QMutexLocker lock(&receiversLock());
    receivers().remove(this);
}

// Only compares the address and never follows the pointer, so it may be asked about a receiver
// that is already destroyed.
bool TVCResourcesThumbnailProcessFinished::isAlive(const TVCResourcesThumbnailProcessFinished *receiver)
{
    QMutexLocker lock(&receiversLock());
    return receivers().contains(receiver);
}

void TVCResourcesThumbnailProcessor::process(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md,
                                             bool kind)
{
    QPixmap normal, selected;
    // The result is ignored on purpose of delivery: on failure both pixmaps are empty and the
    // receiver still gets its answer. The cache is filled even when there is no receiver.
    makeThumbnails(normal, selected, md, kind);
    QCoreApplication *app = QCoreApplication::instance();
    if (!receiver || !app)
        return;
    // Never call the tile from this thread: it may be given back or gone. The main thread,
    // where tiles live and die, hands the pictures over while the receiver still exists; the
    // tile drops what is not for the record it shows now.
    const QString itemId = md.itemId;
    QMetaObject::invokeMethod(
        app,
        [receiver, itemId, normal, selected]() {
            if (TVCResourcesThumbnailProcessFinished::isAlive(receiver))
                receiver->thumbnailProcessFinished(QThread::currentThread(), itemId, normal, selected);
        },
        Qt::QueuedConnection);
}

bool TVCResourcesThumbnailProcessor::makeThumbnails(QPixmap &normal, QPixmap &selected, const MotionData &md,
                                                    bool kind)
{
    // Cleared first, so every early return leaves two empty pixmaps.
    normal = QPixmap();
    selected = QPixmap();
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    const ThumbnailGeometry geometry = files->thumbnailGeometry(kind);
    if (!usable(geometry))
        return false;
    QPixmap cachedNormal, cachedSelected;
    if (files->cachedThumbnails(cachedNormal, cachedSelected, md.itemId, geometry.size, kind)) {
        normal = cachedNormal;
        selected = cachedSelected;
        return true;
    }
    // A cached source saves reading the file again when only the size or the kind is new.
    QImage source = files->cachedSourceThumbnail(md.itemId).toImage();
    QPixmap loaded;
    if (source.isNull()) {
        if (md.thumbnailPath.isEmpty() || !QFileInfo(md.thumbnailPath).isFile())
            return false;
        if (!source.load(md.thumbnailPath) || source.isNull() || source.size().isEmpty())
            return false;
        // Stays null when the source came from the cache, which tells storeThumbnails to keep the
        // source it has.
        loaded = QPixmap::fromImage(source);
    }
    build(normal, selected, source, geometry, kind);
    files->storeThumbnails(md.itemId, kind, normal, selected, loaded);
    return true;
}

void TVCMotionFileManager::requestThumbnail(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md,
                                            const QSize &size, double dpi, bool kind)
{
    if (!receiver)
        return;
    // The corner radius is 3 and the frame 2 units before scaling by dpi. A size below 1 or a
    // radius of 0 is answered at once with empty pixmaps.
    const int radius = TVCDpiHelper::calculate(dpi, 3);
    if (size.width() < 1 || size.height() < 1 || radius <= 0) {
        receiver->thumbnailProcessFinished(QThread::currentThread(), md.itemId, QPixmap(), QPixmap());
        return;
    }
    // Must precede the job, which carries no size: the worker reads the geometry of the kind when
    // it runs. After a resize, jobs still queued are thus built for the newest size.
    setThumbnailGeometry(size, TVCDpiHelper::calculate(dpi, QMargins(2, 2, 2, 2)), radius, kind);
    QPixmap normal, selected;
    if (cachedThumbnails(normal, selected, md.itemId, size, kind)) {
        receiver->thumbnailProcessFinished(QThread::currentThread(), md.itemId, normal, selected);
        return;
    }
    if (m_thumbnailThread)
        m_thumbnailThread->postJob(std::make_tuple(receiver, md, kind));
}

void TVCMotionFileManager::cacheSourceThumbnail(const QString &itemId, const QPixmap &picture)
{
    {
        // The inner block releases the lock before storeThumbnails takes it again below. Inserting
        // a fresh entry also discards the pixmaps made from an earlier picture of this item.
        QWriteLocker lock(&m_thumbnailLock);
        ThumbnailCacheEntry entry;
        entry.source = picture;
        m_thumbnails.insert(itemId, entry);
    }
    if (picture.isNull() || picture.size().isEmpty())
        return;
    // A new picture is turned into both kinds' pixmaps at once, for the sizes in use.
    const QImage source = picture.toImage();
    for (bool kind : {true, false}) {
        const ThumbnailGeometry geometry = thumbnailGeometry(kind);
        if (!usable(geometry))
            continue;
        QPixmap normal, selected;
        build(normal, selected, source, geometry, kind);
        // The empty last argument leaves the source stored above as it is.
        storeThumbnails(itemId, kind, normal, selected, QPixmap());
    }
}

bool TVCMotionFileManager::hasCachedThumbnail(const QString &itemId) const
{
    QReadLocker lock(&m_thumbnailLock);
    const auto it = m_thumbnails.constFind(itemId);
    // An entry alone is not enough: a null picture may have been cached, and that counts as none.
    return it != m_thumbnails.constEnd() && !it->source.isNull();
}

void TVCMotionFileManager::removeCachedThumbnails(const QString &itemId)
{
    QWriteLocker lock(&m_thumbnailLock);
    m_thumbnails.remove(itemId);
}

bool TVCMotionFileManager::cachedThumbnails(QPixmap &normal, QPixmap &selected, const QString &itemId,
                                            const QSize &size, bool kind) const
{
    QReadLocker lock(&m_thumbnailLock);
    const auto it = m_thumbnails.constFind(itemId);
    if (it == m_thumbnails.constEnd())
        return false;
    const QPixmap &n = kind ? it->kind1Normal : it->kind0Normal;
    const QPixmap &s = kind ? it->kind1Selected : it->kind0Selected;
    // Both pixmaps must match the wanted size exactly, so those built before a resize count as a
    // miss and are built anew. The output arguments are written only on a hit.
    if (n.isNull() || s.isNull() || n.size() != size || s.size() != size)
        return false;
    normal = n;
    selected = s;
    return true;
}

QPixmap TVCMotionFileManager::cachedSourceThumbnail(const QString &itemId) const
{
    QReadLocker lock(&m_thumbnailLock);
    return m_thumbnails.value(itemId).source;
}

void TVCMotionFileManager::storeThumbnails(const QString &itemId, bool kind, const QPixmap &normal,
                                           const QPixmap &selected, const QPixmap &source)
{
    QWriteLocker lock(&m_thumbnailLock);
    // Creates the entry when the item has none; the pixmaps of the other kind are left untouched.
    ThumbnailCacheEntry &entry = m_thumbnails[itemId];
    if (!source.isNull())
        entry.source = source;
    (kind ? entry.kind1Normal : entry.kind0Normal) = normal;
    (kind ? entry.kind1Selected : entry.kind0Selected) = selected;
}

void TVCMotionFileManager::setThumbnailGeometry(const QSize &size, const QMargins &margins, int radius, bool kind)
{
    QWriteLocker lock(&m_geometryLock);
    m_geometry[kind ? 1 : 0] = ThumbnailGeometry{size, margins, radius};
}

ThumbnailGeometry TVCMotionFileManager::thumbnailGeometry(bool kind) const
{
    QReadLocker lock(&m_geometryLock);
    return m_geometry[kind ? 1 : 0];
}

QImage tvc_motion_scale_to_fill(const QImage &source, const QSize &size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    // The wider picture is fitted by height and cropped left and right, the other by width and
    // cropped above and below. For 400 x 200 into 100 x 100: 2.0 >= 1.0, scaled to 200 x 100, x =
    // (200 - 100) / 2 = 50.
    const double sourceAspect = double(source.width()) / double(source.height());
    const double targetAspect = double(size.width()) / double(size.height());
    QImage scaled;
    int x = 0;
    int y = 0;
    if (sourceAspect >= targetAspect) {
        scaled = source.scaledToHeight(size.height(), Qt::FastTransformation);
        x = (int(double(source.width()) * size.height() / source.height()) - size.width()) / 2;
    } else {
        scaled = source.scaledToWidth(size.width(), Qt::FastTransformation);
        y = (int(double(size.width()) * source.height() / source.width()) - size.height()) / 2;
    }
    // The copy has exactly the wanted size, even if rounding left the scaled picture a pixel
    // short; the size check of the cache relies on that.
    return scaled.copy(x, y, size.width(), size.height());
}

QImage tvc_motion_rounded_pixmap(const QImage &picture, int radius, bool kind)
{
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(out.rect()), radius, radius);
    // Clipping comes before both drawing steps, so the corners stay transparent. The dark fill
    // shows only where the picture itself is transparent.
    painter.setClipPath(path);
    painter.fillRect(out.rect(), kind ? QColor(39, 39, 39) : QColor(30, 30, 31));
    painter.drawImage(0, 0, picture);
    return out;
}

QImage tvc_motion_selected_pixmap(const QSize &size, const QImage &picture, const QMargins &margins, int radius)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 0));
    // The whole area is painted yellow first and the picture laid over it, so the frame is what
    // the margins leave free, together with the picture's transparent corners.
    painter.drawRoundedRect(QRectF(out.rect()), radius, radius);
    painter.drawImage(out.rect().marginsRemoved(margins), picture);
    return out;
}
