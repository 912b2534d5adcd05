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

// Implemented by the tiles. Called on the main thread for an immediate answer and on the
// thumbnail thread otherwise.
class TVCResourcesThumbnailProcessFinished {
public:
    virtual ~TVCResourcesThumbnailProcessFinished() = default;
    virtual void thumbnailProcessFinished(QThread *thread, const QString &itemId, const QPixmap &normalPixmap,
                                          const QPixmap &selectedPixmap) = 0;
};

class TVCResourcesThumbnailProcessor : public QObject {
    Q_OBJECT

public:
    // Builds the two pixmaps of the record for the kind and hands them to the receiver.
    void process(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md, bool kind);
    // False (two empty pixmaps) when the geometry or the thumbnail file does not allow them.
    static bool makeThumbnails(QPixmap &normal, QPixmap &selected, const MotionData &md, bool kind);
};
