/*
 * Finds the scaled copy of an image, first in a locked map and then on disk, and remembers what
 * the disk gave.
 */
#include "TVCKeltoShoppingScaledImages.h"

#include <QFileInfo>

#include <mutex>

QString TVCKeltoShoppingScaledImages::scaledPathOf(const QString &path)
{
    const QFileInfo info(path);
    // The three-argument arg() fills all places at once, so a "%1" within a file name isn't
    // replaced in turn.
    return QStringLiteral("%1/%2-scaled.%3").arg(info.absolutePath(), info.completeBaseName(), info.suffix());
}

bool TVCKeltoShoppingScaledImages::find(QString &out, const QString &path)
{
    {
        std::shared_lock<std::shared_mutex> locker(m_lock);
        const auto found = m_images.constFind(path);
        if (found != m_images.constEnd()) {
            out = found.value();
            return true;
        }
        // Copies are the map's values, so this takes a walk through all entries.
        for (const QString &scaled : qAsConst(m_images))
            if (scaled == path) {
                out = path;
                return true;
            }
    }
    const QString scaled = scaledPathOf(path);
    if (!QFileInfo::exists(scaled))
        return false;
    add(path, scaled);
    out = scaled;
    return true;
}

void TVCKeltoShoppingScaledImages::add(const QString &sourcePath, const QString &scaledPath)
{
    std::unique_lock<std::shared_mutex> locker(m_lock);
    m_images.insert(sourcePath, scaledPath);
}
