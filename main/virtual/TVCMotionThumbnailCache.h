#pragma once
// The rounded and framed thumbnails of motion tiles, built on a worker thread and kept per item
// id, so that a list shown again or a tile reused for another item gets its pictures at once.

#include "MotionData.h"

#include <QImage>
#include <QMap>
#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QReadWriteLock>
#include <QSize>

#include <memory>
#include <tuple>

class QThread;

// What a tile implements to receive its pictures; always called on the main thread.
class TVCResourcesThumbnailProcessFinished {
public:
    virtual ~TVCResourcesThumbnailProcessFinished() = default;
    virtual void thumbnailProcessFinished(QThread *thread, const QString &itemId, const QPixmap &normalPixmap,
                                          const QPixmap &selectedPixmap) = 0;
};

// Pictures are held as images: they are painted on the worker thread.
struct ThumbnailCacheEntry {
    QImage kind0Selected;
    QImage kind0Normal;
    QImage kind1Selected;
    QImage kind1Normal;
    QImage source;
};

struct ThumbnailGeometry {
    QSize size;
    QMargins margins;
    int radius = 0;
};

// A job: the receiver (guarded by its QObject), a copy of the record and the display kind.
struct ThumbnailJob {
    TVCResourcesThumbnailProcessFinished *receiver = nullptr;
    QPointer<QObject> guard;
    MotionData md;
    bool kind = false;
};

// Runs on the thumbnail thread: builds the pictures and hands them to the main thread, where the
// receiver gets them only while it is still alive.
class TVCResourcesThumbnailProcessor : public QObject {
    Q_OBJECT

public:
    void process(const ThumbnailJob &job);
};

class TVCMotionThumbnailCache : public QObject {
    Q_OBJECT

public:
    static TVCMotionThumbnailCache *instance();

    // Main thread; receiver must be a QObject (a tile).
    void requestThumbnail(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md, const QSize &size,
                          double dpi, bool kind);

    struct Pictures {
        QImage normal;
        QImage selected;
        bool ok = false;
    };
    Pictures makeThumbnails(const MotionData &md, bool kind);

    void cacheSourceThumbnail(const QString &itemId, const QImage &picture);
    void removeCachedThumbnails(const QString &itemId);
    bool hasCachedThumbnail(const QString &itemId) const;
    Pictures cachedThumbnails(const QString &itemId, const QSize &size, bool kind) const;

    void setThumbnailGeometry(const QSize &size, const QMargins &margins, int radius, bool kind);
    ThumbnailGeometry thumbnailGeometry(bool kind) const;

    // Jobs posted and not yet finished (tests wait on it).
    int pendingJobs() const;
    // Stops the worker; the job in hand finishes, queued ones are dropped. Runs on aboutToQuit.
    void stop();

    static QImage tvc_motion_scale_to_fill(const QImage &source, const QSize &size);
    static QImage tvc_motion_rounded_pixmap(const QImage &picture, int radius, bool kind);
    static QImage tvc_motion_selected_pixmap(const QSize &size, const QImage &picture, const QMargins &margins,
                                             int radius);

private:
    TVCMotionThumbnailCache();
    ~TVCMotionThumbnailCache() override;
    void storeKind(ThumbnailCacheEntry &entry, bool kind, const Pictures &pictures);
    Pictures build(const QImage &source, const ThumbnailGeometry &geometry, bool kind) const;

    mutable QReadWriteLock cacheLock{QReadWriteLock::Recursive};
    QMap<QString, ThumbnailCacheEntry> cache;
    mutable QReadWriteLock geometryLock{QReadWriteLock::Recursive};
    ThumbnailGeometry geometries[2];
    class Thread;
    std::unique_ptr<Thread> thread;
};
