#include "TVCMotionThumbnail.h"

#include "TVCMotionFileManager.h"
#include "TVCMotionResourceThreads.h"

#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

// The pixmaps themselves (scaling, rounding, the selection frame) are built by the tiles' side;
// until then every request answers with empty pixmaps and the tiles paint their placeholder.

void TVCResourcesThumbnailProcessor::process(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md,
                                             bool kind)
{
    QPixmap normal, selected;
    makeThumbnails(normal, selected, md, kind);
    if (receiver)
        receiver->thumbnailProcessFinished(QThread::currentThread(), md.itemId, normal, selected);
}

bool TVCResourcesThumbnailProcessor::makeThumbnails(QPixmap &normal, QPixmap &selected, const MotionData &, bool)
{
    normal = QPixmap();
    selected = QPixmap();
    return false;
}

void TVCMotionFileManager::requestThumbnail(TVCResourcesThumbnailProcessFinished *receiver, const MotionData &md,
                                            const QSize &size, double, bool kind)
{
    if (!receiver)
        return;
    QPixmap normal, selected;
    if (size.width() >= 1 && size.height() >= 1 && !cachedThumbnails(normal, selected, md.itemId, size, kind)
        && m_thumbnailThread) {
        m_thumbnailThread->postJob(std::make_tuple(receiver, md, kind));
        return;
    }
    receiver->thumbnailProcessFinished(QThread::currentThread(), md.itemId, normal, selected);
}

void TVCMotionFileManager::cacheSourceThumbnail(const QString &itemId, const QPixmap &picture)
{
    QWriteLocker lock(&m_thumbnailLock);
    ThumbnailCacheEntry entry;
    entry.source = picture;
    m_thumbnails.insert(itemId, entry);
}

bool TVCMotionFileManager::hasCachedThumbnail(const QString &itemId) const
{
    QReadLocker lock(&m_thumbnailLock);
    const auto it = m_thumbnails.constFind(itemId);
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
