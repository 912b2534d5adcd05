/*
 * Serves tile thumbnails from a cache shared by the main thread and one worker thread. A request
 * stores the geometry for its kind and is answered directly on a hit; otherwise a job goes to the
 * worker, which renders the pictures, stores them and posts them back to the main thread.
 * Everything cached or built here is a QImage, and the change to QPixmap happens only on delivery,
 * because pixmaps belong to the GUI thread. The cache and the geometries have separate locks that
 * are never held together, and drawing and file reading are done outside both.
 */
#include "TVCMotionThumbnailCache.h"

#include "TVCResourcesProcessThread.h"

#include "TVCDpiHelper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <atomic>

// The thumbnail thread: one job at a time through the processor.
class TVCMotionThumbnailCache::Thread : public TVCResourcesProcessThread<TVCResourcesThumbnailProcessor, ThumbnailJob> {
public:
    // Stops the thread while this class's process() still exists; in the base destructor the
    // override would already be gone.
    ~Thread() override { stop(); }

    void startProcessing()
    {
        if (isRunningFlag())
            return;
        // Set before start(), because process() leaves its loop as soon as it finds the flag
        // false.
        setRunning(true);
        start(QThread::InheritPriority);
    }

    // Jobs posted and not yet processed, including the one being worked on. It can reach 0 while
    // the hand-over still waits in the main thread's event loop.
    std::atomic<int> inFlight{0};

protected:
    void process() override
    {
        while (running) {
            ThumbnailJob job;
            // Without a job the loop goes back to test running, which is how a stop is noticed.
            if (!takeJob(job))
                continue;
            processor()->process(job);
            --inFlight;
        }
    }
};

void TVCResourcesThumbnailProcessor::process(const ThumbnailJob &job)
{
    // When nothing could be built the images are null, and the tile is still answered, with null
    // pixmaps.
    const TVCMotionThumbnailCache::Pictures pictures = TVCMotionThumbnailCache::instance()->makeThumbnails(job.md, job.kind);
    // Never call the tile from here: it may be given back or gone. The main thread hands the
    // pictures over while the tile still lives; the tile drops what is not for its record.
    QPointer<QObject> guard = job.guard;
    TVCResourcesThumbnailProcessFinished *receiver = job.receiver;
    const QString itemId = job.md.itemId;
    const QImage normal = pictures.normal;
    const QImage selected = pictures.selected;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The guard is tested in the same main-thread call that uses the receiver, so the tile cannot
    // be destroyed between the two. The images are captured by value and outlive the job.
    QMetaObject::invokeMethod(
        app,
        [guard, receiver, itemId, normal, selected]() {
            if (!guard)
                return;
            receiver->thumbnailProcessFinished(QThread::currentThread(), itemId, QPixmap::fromImage(normal),
                                               QPixmap::fromImage(selected));
        },
        Qt::QueuedConnection);
}

TVCMotionThumbnailCache *TVCMotionThumbnailCache::instance()
{
    static TVCMotionThumbnailCache cache;
    return &cache;
}

TVCMotionThumbnailCache::TVCMotionThumbnailCache() : thread(std::make_unique<Thread>())
{
    thread->startProcessing();
    // A direct connection stops the worker inside aboutToQuit itself, while the application object
    // still exists. This needs the application to have been created before the first instance()
    // call; otherwise only the destructor stops the thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TVCMotionThumbnailCache::stop, Qt::DirectConnection);
}

TVCMotionThumbnailCache::~TVCMotionThumbnailCache()
{
    stop();
}

void TVCMotionThumbnailCache::stop()
{
    // Can be reached on quitting, from the destructor and once more from the thread's own
    // destructor, so the thread's stop() has to bear repeated calls.
    if (thread)
        thread->stop();
}

int TVCMotionThumbnailCache::pendingJobs() const
{
    return thread ? thread->inFlight.load() : 0;
}

void TVCMotionThumbnailCache::requestThumbnail(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md,
                                               const QSize &size, double dpi, bool kind)
{
    if (!receiver)
        return;
    const int radius = TVCDpiHelper::calculate(dpi, 3);
    if (size.width() < 1 || size.height() < 1 || radius <= 0) {
        receiver->thumbnailProcessFinished(QThread::currentThread(), md.itemId, QPixmap(), QPixmap());
        return;
    }
    // Stored before the lookup and the job: a job holds no size, and makeThumbnails reads the
    // geometry of the kind when it runs.
    setThumbnailGeometry(size, TVCDpiHelper::calculate(dpi, QMargins(2, 2, 2, 2)), radius, kind);
    const Pictures hit = cachedThumbnails(md.itemId, size, kind);
    if (hit.ok) {
        receiver->thumbnailProcessFinished(QThread::currentThread(), md.itemId, QPixmap::fromImage(hit.normal),
                                           QPixmap::fromImage(hit.selected));
        return;
    }
    // Once the thread is stopped, a miss is dropped without a callback and without being counted.
    if (!thread || !thread->isRunningFlag())
        return;
    ThumbnailJob job;
    job.receiver = receiver;
    // The interface is not a QObject itself, so the cast goes across to the tile's QObject side. A
    // receiver that is no QObject gives a null guard, and its result would be discarded on
    // delivery.
    job.guard = dynamic_cast<QObject *>(receiver);
    job.md = md;
    job.kind = kind;
    // Counted before posting; otherwise the worker could finish first and take the count below
    // zero.
    ++thread->inFlight;
    thread->postJob(job);
}

TVCMotionThumbnailCache::Pictures TVCMotionThumbnailCache::build(const QImage &source,
                                                                 const ThumbnailGeometry &geometry, bool kind) const
{
    Pictures out;
    // Touches no shared state, so it runs on either thread without a lock. The selected picture is
    // cut from the same scaled image: at 160 x 90 with margins of 2, the inner part is 156 x 86.
    const QImage scaled = tvc_motion_scale_to_fill(source, geometry.size);
    out.normal = tvc_motion_rounded_pixmap(scaled, geometry.radius, kind);
    const QImage inner =
        tvc_motion_rounded_pixmap(scaled.copy(scaled.rect().marginsRemoved(geometry.margins)), geometry.radius, kind);
    out.selected = tvc_motion_selected_pixmap(geometry.size, inner, geometry.margins, geometry.radius);
    out.ok = true;
    return out;
}

// Tries three ways, cheapest first: finished pictures of the right size, the cached source, then
// the thumbnail file. Returns an empty result with ok false when the geometry is unset or too
// small, or the file is missing or unreadable.
TVCMotionThumbnailCache::Pictures TVCMotionThumbnailCache::makeThumbnails(const MotionData &md, bool kind)
{
    const ThumbnailGeometry geometry = thumbnailGeometry(kind);
    if (geometry.size.width() < 2 || geometry.size.height() < 2 || geometry.radius <= 0)
        return {};
    QImage source;
    {
        // The read lock ends with this block. Loading and drawing then do not hold up the main
        // thread, and the write lock below can be taken.
        QReadLocker lock(&cacheLock);
        auto it = cache.constFind(md.itemId);
        if (it != cache.constEnd()) {
            source = it->source;
            const QImage &normal = kind ? it->kind1Normal : it->kind0Normal;
            const QImage &selected = kind ? it->kind1Selected : it->kind0Selected;
            if (!normal.isNull() && !selected.isNull() && normal.size() == geometry.size
                && selected.size() == geometry.size)
                return {normal, selected, true};
        }
    }
    bool loaded = false;
    if (source.isNull()) {
        if (md.thumbnailPath.isEmpty() || !QFileInfo(md.thumbnailPath).isFile())
            return {};
        if (!source.load(md.thumbnailPath) || source.isNull() || source.size().isEmpty())
            return {};
        loaded = true;
    }
    const Pictures pictures = build(source, geometry, kind);
    // If the geometry changed during the build, the pictures stored here have the old size; the
    // size checks then treat them as a miss.
    QWriteLocker lock(&cacheLock);
    ThumbnailCacheEntry &entry = cache[md.itemId];
    // Only a source read from disk is stored, so a newer one cached meanwhile is not replaced by
    // the copy taken earlier.
    if (loaded)
        entry.source = source;
    storeKind(entry, kind, pictures);
    return pictures;
}

// The caller must hold cacheLock for writing. Only the pictures of the given kind are replaced.
void TVCMotionThumbnailCache::storeKind(ThumbnailCacheEntry &entry, bool kind, const Pictures &pictures)
{
    (kind ? entry.kind1Normal : entry.kind0Normal) = pictures.normal;
    (kind ? entry.kind1Selected : entry.kind0Selected) = pictures.selected;
}

void TVCMotionThumbnailCache::cacheSourceThumbnail(const QString &itemId, const QImage &picture)
{
    {
        QWriteLocker lock(&cacheLock);
        ThumbnailCacheEntry entry;
        entry.source = picture;
        // Replaces the whole entry, so pictures drawn from an earlier source cannot be served any
        // more. A null picture leaves an entry that hasCachedThumbnail reports as absent.
        cache.insert(itemId, entry);
    }
    if (picture.isNull() || picture.size().isEmpty())
        return;
    for (bool kind : {true, false}) {
        const ThumbnailGeometry geometry = thumbnailGeometry(kind);
        // A kind that no tile has asked for yet has no geometry and is skipped; its pictures are
        // built on the first request.
        if (geometry.size.width() < 2 || geometry.size.height() < 2 || geometry.radius <= 0)
            continue;
        const Pictures pictures = build(picture, geometry, kind);
        // Locked only for storing, once per kind, after the drawing is done.
        QWriteLocker lock(&cacheLock);
        storeKind(cache[itemId], kind, pictures);
    }
}

void TVCMotionThumbnailCache::removeCachedThumbnails(const QString &itemId)
{
    QWriteLocker lock(&cacheLock);
    cache.remove(itemId);
}

bool TVCMotionThumbnailCache::hasCachedThumbnail(const QString &itemId) const
{
    QReadLocker lock(&cacheLock);
    auto it = cache.constFind(itemId);
    return it != cache.constEnd() && !it->source.isNull();
}

TVCMotionThumbnailCache::Pictures TVCMotionThumbnailCache::cachedThumbnails(const QString &itemId, const QSize &size,
                                                                            bool kind) const
{
    QReadLocker lock(&cacheLock);
    auto it = cache.constFind(itemId);
    if (it == cache.constEnd())
        return {};
    const QImage &normal = kind ? it->kind1Normal : it->kind0Normal;
    const QImage &selected = kind ? it->kind1Selected : it->kind0Selected;
    // Any size other than the wanted one is a miss, so a resized tile never gets pictures of its
    // former size.
    if (normal.isNull() || selected.isNull() || normal.size() != size || selected.size() != size)
        return {};
    return {normal, selected, true};
}

void TVCMotionThumbnailCache::setThumbnailGeometry(const QSize &size, const QMargins &margins, int radius, bool kind)
{
    QWriteLocker lock(&geometryLock);
    // One geometry per kind: the latest request sets it for all tiles of that kind.
    geometries[kind ? 1 : 0] = {size, margins, radius};
}

ThumbnailGeometry TVCMotionThumbnailCache::thumbnailGeometry(bool kind) const
{
    QReadLocker lock(&geometryLock);
    return geometries[kind ? 1 : 0];
}

QImage TVCMotionThumbnailCache::tvc_motion_scale_to_fill(const QImage &source, const QSize &size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    const double sourceAspect = double(source.width()) / double(source.height());
    const double targetAspect = double(size.width()) / double(size.height());
    QImage scaled;
    int x = 0;
    int y = 0;
    // Picks the side that makes the scaled picture cover the target. For 1920 x 1080 into 160 x
    // 120: 1.78 >= 1.33, so the height becomes 120, the width int(213.3) = 213, and x = (213 -
    // 160) / 2 = 26.
    if (sourceAspect >= targetAspect) {
        scaled = source.scaledToHeight(size.height(), Qt::FastTransformation);
        x = (int(double(source.width()) * size.height() / source.height()) - size.width()) / 2;
    } else {
        scaled = source.scaledToWidth(size.width(), Qt::FastTransformation);
        y = (int(double(size.width()) * source.height() / source.width()) - size.height()) / 2;
    }
    return scaled.copy(x, y, size.width(), size.height());
}

QImage TVCMotionThumbnailCache::tvc_motion_rounded_pixmap(const QImage &picture, int radius, bool kind)
{
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath path;
    path.addRoundedRect(QRectF(out.rect()), radius, radius);
    // Set before filling and drawing, so that both keep to the rounded shape and the corners stay
    // transparent for the yellow frame beneath.
    painter.setClipPath(path);
    painter.fillRect(out.rect(), kind ? QColor(39, 39, 39) : QColor(30, 30, 31));
    painter.drawImage(0, 0, picture);
    return out;
}

QImage TVCMotionThumbnailCache::tvc_motion_selected_pixmap(const QSize &size, const QImage &picture,
                                                           const QMargins &margins, int radius)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 0));
    painter.drawRoundedRect(QRectF(out.rect()), radius, radius);
    // Drawn into the rectangle inside the margins, over the yellow area. The inner picture from
    // build() already has that size, so it is not scaled again.
    painter.drawImage(out.rect().marginsRemoved(margins), picture);
    return out;
}
