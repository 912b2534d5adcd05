#pragma once
// The thumbnail pixmaps of the motion tiles: the cache entry per item, the tile geometry per
// display kind (0 the virtual background dialog, 1 a source's property page), the interface a
// tile receives its pixmaps through, and the processor that builds them on the thumbnail thread.

#include "MotionData.h"

#include <QMargins>
#include <QObject>
#include <QPixmap>
#include <QSize>

class QThread;

struct ThumbnailCacheEntry {
    QPixmap kind0Selected;
    QPixmap kind0Normal;
    QPixmap kind1Selected;
    QPixmap kind1Normal;
    QPixmap source;
};

struct ThumbnailGeometry {
    QSize size;
    QMargins margins;
    int radius = 0;
};

// Implemented by the tiles; always called on the main thread. A receiver is known to be alive
// from its construction to its destruction, so pictures built for a receiver that is gone are
// dropped instead of reaching freed memory.
class TVCResourcesThumbnailProcessFinished {
public:
    TVCResourcesThumbnailProcessFinished();
    virtual ~TVCResourcesThumbnailProcessFinished();
    virtual void thumbnailProcessFinished(QThread *thread, const QString &itemId, const QPixmap &normalPixmap,
                                          const QPixmap &selectedPixmap) = 0;

    static bool isAlive(const TVCResourcesThumbnailProcessFinished *receiver);
};

class TVCResourcesThumbnailProcessor : public QObject {
    Q_OBJECT

public:
    // Builds the two pixmaps of the record for the kind on the thumbnail thread and hands them
    // to the receiver through a queued call on the main thread, while it is alive.
    void process(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md, bool kind);
    // False (two empty pixmaps) when the geometry or the thumbnail file does not allow them.
    static bool makeThumbnails(QPixmap &normal, QPixmap &selected, const MotionData &md, bool kind);
};

// The picture scaled to cover size and cropped to it, centred.
QImage tvc_motion_scale_to_fill(const QImage &source, const QSize &size);
// The picture clipped to a rounded rectangle over the kind's dark background.
QImage tvc_motion_rounded_pixmap(const QImage &picture, int radius, bool kind);
// The picture inside a yellow rounded frame of the margins' width.
QImage tvc_motion_selected_pixmap(const QSize &size, const QImage &picture, const QMargins &margins, int radius);
