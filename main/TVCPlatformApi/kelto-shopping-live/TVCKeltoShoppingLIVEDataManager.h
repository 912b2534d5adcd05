#pragma once
// The shopping-live caches in the user folder's "TalvoCast/kelto_shopping/": downloaded images
// (URL to local file, kept in "download_image_cache.json"), answered from the cache first.
// least form until the product lists land: recent products, keywords, tabs, stores and the
// processed-image cache with its load thread are not kept yet, so clearAll has nothing else to clear.

#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <functional>

class TVCKeltoShoppingLIVEDataManager : public QObject {
    Q_OBJECT

public:
    using ReceiverCheck = std::function<bool(const QObject *)>;

    static TVCKeltoShoppingLIVEDataManager *instance();

    // A cached file answers at once on the caller's thread; else the download answers on the main
    // thread while the receiver lives.
    void downloadImage(const QString &url, const std::function<void(bool ok, const QString &path)> &callback,
                       QObject *receiver, const ReceiverCheck &check, int timeoutMs);
    // URL to file of every image found or downloaded; failed ones are absent.
    void downloadImages(const QStringList &urls, const std::function<void(const QMap<QString, QString> &)> &callback,
                        QObject *receiver, const ReceiverCheck &check, int timeoutMs);
    bool getCachedImagePath(QString &path, const QString &url) const;
    void addDownloadImageCache(const QString &url, const QString &path);
    // The download folder "Cache"; its parent is made when missing.
    static QString getCacheDirPath();
    // Forgets the account's data; the download cache stays.
    void clearAll();

private:
    TVCKeltoShoppingLIVEDataManager();
    void loadDownloadCache();
    void saveDownloadCache() const;

    mutable QReadWriteLock m_downloadLock;
    QMap<QString, QString> m_downloads;
};
