#pragma once
// The scaled ("-scaled") copies of the shopping-live images: which source has which copy. The
// live-info dialog asks on the main thread while the image-scale thread adds copies, so every
// call is safe from any thread.

#include <QMap>
#include <QString>

#include <shared_mutex>

class TVCKeltoShoppingScaledImages {
public:
    // "a.b.png" -> "<folder>/a.b-scaled.png": the whole base name stays.
    static QString scaledPathOf(const QString &path);
    // The copy of path: the cached one, path itself when it is a copy, or the copy on disk
    // (then cached); false when there is none.
    bool find(QString &out, const QString &path);
    void add(const QString &sourcePath, const QString &scaledPath);

private:
    QMap<QString, QString> m_images;
    // Never held twice by one thread: a look-up lets go before it adds.
    std::shared_mutex m_lock;
};
